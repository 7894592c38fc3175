/*
 * Plays a fingerprint sensor and matcher in memory, with byte strings for fingers and templates.
 * Press drives the event callbacks, called directly or by a timer that polls the press file, and
 * counts only between a successful InitEngine and EndEngine. During an enrolment good presses
 * gather in m_enrollPresses; otherwise each press is reported as a capture. Caches are lists of
 * ids and templates under a handle and are searched in the order of adding.
 */
#include "platform/SimFingerprintEngine.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>

IFingerprintEngine* CreateFingerprintEngine(const QString& programFolder, QObject* owner)
{
    auto* engine = new TSimFingerprintEngine(owner);
    // The name is appended without a separator, so programFolder has to end with one.
    engine->SetPressFile(programFolder + TSimFingerprintEngine::PressFileName());
    return engine;
}

TSimFingerprintEngine::TSimFingerprintEngine(QObject* parent) : IFingerprintEngine(parent) {}

TSimFingerprintEngine::~TSimFingerprintEngine() = default;

QByteArray TSimFingerprintEngine::FingerOf(const QByteArray& templ)
{
    // "Anna#3" gives "Anna", and a name without the mark is returned whole. A template that begins
    // with the mark gives an empty name, which matches nothing.
    const qsizetype mark = templ.indexOf('#');
    return mark < 0 ? templ : templ.left(mark);
}

bool TSimFingerprintEngine::lookAlike(const QByteArray& a, const QByteArray& b) const
{
    // A pair is stored in one order only, so both orders are looked up.
    return m_lookAlikes.contains({a, b}) || m_lookAlikes.contains({b, a});
}

void TSimFingerprintEngine::AddLookAlike(const QByteArray& a, const QByteArray& b)
{
    m_lookAlikes.insert({a, b});
}

void TSimFingerprintEngine::SetPressFile(const QString& path)
{
    m_pressFile = path;
    // The timer is made once; later calls only change the path it polls.
    if (!m_pressTimer) {
        m_pressTimer = new QTimer(this);
        m_pressTimer->setInterval(300);
        connect(m_pressTimer, &QTimer::timeout, this, &TSimFingerprintEngine::pollPressFile);
    }
    // Before the engine is started the timer stays idle, and InitEngine starts it.
    if (m_started && !m_pressFile.isEmpty())
        m_pressTimer->start();
}

void TSimFingerprintEngine::pollPressFile()
{
    QFile file(m_pressFile);
    if (m_pressFile.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // Removed before the press is played, so one file gives one press even if an event handler
    // lets the timer fire again.
    file.remove();
    // value() gives an empty array for a line that is not there, so a file of one line is a good
    // press. A blank first line uses up the file without a press.
    const QByteArray finger = lines.value(0).trimmed();
    const QByteArray kind = lines.value(1).trimmed().toLower();
    if (!finger.isEmpty())
        Press(finger, kind == "poor" ? 1 : 0, kind == "fail");
}

int TSimFingerprintEngine::InitEngine()
{
    ++m_initCalls;
    m_started = m_initResult == 0;
    if (m_started && m_pressTimer && !m_pressFile.isEmpty())
        m_pressTimer->start();
    return m_initResult;
}

void TSimFingerprintEngine::EndEngine()
{
    // The caches and their handles outlive the end of the engine.
    m_started = false;
    m_registering = false;
    if (m_pressTimer)
        m_pressTimer->stop();
}

void TSimFingerprintEngine::BeginEnroll()
{
    m_registering = true;
    m_enrollPresses.clear();
}

void TSimFingerprintEngine::CancelEnroll()
{
    m_registering = false;
    m_enrollPresses.clear();
}

void TSimFingerprintEngine::Press(const QByteArray& finger, int quality, bool fail)
{
    if (!m_started)
        return;
    Events& e = events();
    if (e.OnFingerTouching)
        e.OnFingerTouching();
    // Set before OnImageReceived, so a handler that calls DrawImage gets this press. A poor or
    // failing press leaves a blank image.
    m_imageFinger = quality == 0 && !fail ? finger : QByteArray();
    if (e.OnImageReceived)
        e.OnImageReceived(true);

    const bool good = quality == 0 && !fail;
    // The press is not yet counted here: with an enrol count of 3, EnrollIndex still answers 3 in
    // this handler at the first good press.
    if (e.OnFeatureInfo)
        e.OnFeatureInfo(quality);
    if (m_registering) {
        if (fail) {
            // The enrolment is closed before the event, so a handler may call BeginEnroll at once
            // without having it undone.
            CancelEnroll();
            if (e.OnEnroll)
                e.OnEnroll(false, QByteArray());
        } else if (good) {
            m_enrollPresses.append(finger);
            if (m_enrollPresses.size() >= m_enrollCount) {
                // The presses must all be of one finger.
                const bool same = std::all_of(m_enrollPresses.cbegin(), m_enrollPresses.cend(),
                                              [&](const QByteArray& f) { return f == finger; });
                // Empties the press list, so the comparison above has to come first.
                CancelEnroll();
                if (e.OnEnroll)
                    e.OnEnroll(same, same ? finger : QByteArray());
            }
        }
    } else if (e.OnCapture) {
        e.OnCapture(good, good ? finger : QByteArray());
    }
    if (e.OnFingerLeaving)
        e.OnFingerLeaving();
}

int TSimFingerprintEngine::CreateCache()
{
    // Handles start at 1 and are not reused after FreeCache.
    const int handle = ++m_nextCache;
    m_caches.insert(handle, {});
    return handle;
}

void TSimFingerprintEngine::FreeCache(int handle)
{
    m_caches.remove(handle);
}

void TSimFingerprintEngine::AddToCache(int handle, int id, const QByteArray& templ)
{
    auto it = m_caches.find(handle);
    if (it == m_caches.end())
        return;
    // An id is held once per cache: adding it again replaces its template and moves it to the end
    // of the search order. The iterator stays valid because only the inner list changes, not the
    // map.
    RemoveFromCache(handle, id);
    it->append({id, templ});
}

void TSimFingerprintEngine::RemoveFromCache(int handle, int id)
{
    auto it = m_caches.find(handle);
    if (it == m_caches.end())
        return;
    it->removeIf([id](const QPair<int, QByteArray>& entry) { return entry.first == id; });
}

QList<int> TSimFingerprintEngine::CacheIds(int handle) const
{
    QList<int> ids;
    for (const auto& entry : m_caches.value(handle))
        ids.append(entry.first);
    return ids;
}

int TSimFingerprintEngine::IdentifyInCache(int handle, const QByteArray& capture, int* score, int* processed)
{
    // An unknown handle gives an empty list, hence the answer 0 with score 0 and 0 processed.
    const QList<QPair<int, QByteArray>> cache = m_caches.value(handle);
    const QByteArray finger = FingerOf(capture);
    int count = 0;
    int found = 0;
    int points = 0;
    for (const auto& entry : cache) {
        // Skipped entries and the match itself count too: a match on the third entry reports 3
        // processed.
        ++count;
        const QByteArray stored = FingerOf(entry.second);
        if (finger.isEmpty() || stored.isEmpty())
            continue;
        // The first hit ends the search, even if a real match follows. With a look-alike under id
        // 5 ahead of the finger itself under id 7, the answer is 5 with score 60.
        if (stored == finger || lookAlike(stored, finger)) {
            found = entry.first;
            points = stored == finger ? 100 : 60;
            break;
        }
    }
    if (score)
        *score = points;
    if (processed)
        *processed = count;
    return found;
}

bool TSimFingerprintEngine::VerifyTemplate(QByteArray& stored, const QByteArray& capture, bool learn,
                                           bool* refined)
{
    if (refined)
        *refined = false;
    const QByteArray finger = FingerOf(stored);
    // Look-alikes are left out on purpose of this comparison: only equal, non-empty names pass.
    if (finger.isEmpty() || finger != FingerOf(capture))
        return false;
    if (learn && m_refine) {
        // Changes the caller's template only, not a cached copy. "Anna" becomes "Anna#1", and the
        // next refinement of it "Anna#2"; the counter is shared by all fingers.
        stored = finger + '#' + QByteArray::number(++m_refinements);
        if (refined)
            *refined = true;
    }
    return true;
}

void TSimFingerprintEngine::PrepareTemplate(QByteArray& templ, bool flag)
{
    (void)templ;
    (void)flag;
}

void TSimFingerprintEngine::DrawImage(QPaintDevice* device, int x, int y, int width, int height)
{
    if (!device || width <= 0 || height <= 0)
        return;
    QPainter p(device);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area(x, y, width, height);
    p.fillRect(area, Qt::white);
    if (m_imageFinger.isEmpty())
        return;
    // Ridges: arcs around a centre that depends on the finger.
    const uint seed = qHash(m_imageFinger);
    // Each remainder less 10 shifts the centre by -10 to 10. A seed of 100 gives 16 - 10 = 6
    // across, 3 - 10 = -7 down and a ridge step of 4.
    const QPointF centre(area.center().x() + int(seed % 21) - 10,
                         area.center().y() + int((seed >> 5) % 21) - 10);
    p.setPen(QPen(QColor(40, 40, 40), 1.6));
    p.setClipRect(area);
    const int step = 4 + int((seed >> 10) % 3);
    // The radius runs up to the longer side, so the outer ellipses leave the area and the clip
    // trims them.
    for (int r = 3; r < qMax(width, height); r += step) {
        QPainterPath path;
        path.addEllipse(centre, r, r * 1.3);
        p.drawPath(path);
    }
}
