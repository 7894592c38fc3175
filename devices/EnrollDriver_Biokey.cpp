/*
 * Drives fingerprint enrolment, verification and search on an IFingerprintEngine and reports
 * results through the callbacks the facade sets. The constructor hooks the engine's events, Init
 * starts the engine, and a Begin method arms one job; the rest happens when the engine raises its
 * events. Verification compares a capture with the provider's templates one by one, while search
 * and the duplicate check in enrolment go through an engine-side cache filled from the same
 * provider. m_mode (1 verify, 2 search) decides how a capture is treated, and m_cache holds the
 * current cache handle, 0 for none.
 */
#include "devices/EnrollDriver_Biokey.h"

#include "core/Errors.h"

// A null engine is accepted here: Init then raises, and the other jobs return without doing
// anything.
TEnrollDriver_Biokey::TEnrollDriver_Biokey(IFingerprintEngine* engine) : m_engine(engine)
{
    if (!m_engine)
        return;
    IFingerprintEngine::Events& e = m_engine->events();
    e.OnFeatureInfo = [this](int quality) { onFeatureInfo(quality); };
    e.OnEnroll = [this](bool ok, const QByteArray& t) { onEnroll(ok, t); };
    e.OnCapture = [this](bool ok, const QByteArray& t) { onCapture(ok, t); };
    e.OnImageReceived = [this](bool valid) { onImageReceived(valid); };
    e.OnFingerTouching = [this] { status(EnrollStatus::FingerTouching); };
    e.OnFingerLeaving = [this] { status(EnrollStatus::FingerLeaving); };
}

TEnrollDriver_Biokey::~TEnrollDriver_Biokey()
{
    if (m_engine) {
        if (m_cache > 0)
            m_engine->FreeCache(m_cache);
        // The handlers capture this, so they are replaced by empty ones before the driver goes
        // away; the engine could otherwise call into a destroyed object.
        m_engine->events() = IFingerprintEngine::Events();
    }
}

void TEnrollDriver_Biokey::status(int code)
{
    if (m_onStatus)
        m_onStatus(code);
}

void TEnrollDriver_Biokey::Init()
{
    if (!m_engine)
        RaiseError(QStringLiteral("Biokey Driver Init Failed"));
    m_engine->Setup(0);
    if (m_engine->InitEngine() != 0)
        RaiseError(QStringLiteral("Biokey Driver Init Failed"));
    m_mode = 1;
    // Remembers the engine's press count, which BeginEnroll sets again before each enrolment.
    m_pressCount = m_engine->EnrollCount();
}

void TEnrollDriver_Biokey::Close()
{
    if (!m_engine)
        return;
    if (m_cache > 0)
        m_engine->FreeCache(m_cache);
    m_cache = 0;
    m_engine->EndEngine();
}

void TEnrollDriver_Biokey::BeginEnroll()
{
    if (!m_engine)
        return;
    m_engine->SetEnrollCount(m_pressCount);
    // Drops an enrolment still in progress so that the new one starts from the first press.
    m_engine->CancelEnroll();
    m_engine->BeginEnroll();
    status(EnrollStatus::EnrollStarted);
}

void TEnrollDriver_Biokey::BeginVerify()
{
    if (!m_engine)
        return;
    if (m_engine->IsRegister())
        m_engine->CancelEnroll();
    m_mode = 1;
    status(EnrollStatus::PressFinger);
}

void TEnrollDriver_Biokey::BeginSearch()
{
    if (!m_engine)
        return;
    if (m_engine->IsRegister())
        m_engine->CancelEnroll();
    m_mode = 2;
    rebuildCache();
    status(EnrollStatus::PressFinger);
}

// Replaces the cache with a new one holding what the provider delivers now. Without a provider it
// stays empty.
void TEnrollDriver_Biokey::rebuildCache()
{
    if (m_cache > 0)
        m_engine->FreeCache(m_cache);
    m_cache = m_engine->CreateCache();
    if (!m_nextTemplate)
        return;
    int id = 0;
    QByteArray templ;
    while (m_nextTemplate(id, templ)) {
        // The engine prepares a copy, leaving the provider's template as it was delivered.
        QByteArray copy = templ;
        m_engine->PrepareTemplate(copy, false);
        m_engine->AddToCache(m_cache, id, copy);
        // Both are in-out arguments, so each request starts from 0 and an empty template.
        id = 0;
        templ.clear();
    }
}

// The cache proposes a candidate and a one-to-one comparison with its stored template confirms it.
// With 5 and 9 cached, if 5 is proposed but refuted, it is removed and the nested call may confirm
// 9; 5 is then put back and 9 returned. Each nested call has one entry fewer, and the search ends
// with 0 when nothing is proposed.
int TEnrollDriver_Biokey::Identify(const QByteArray& capture)
{
    if (!m_engine || m_cache <= 0)
        return 0;
    int score = 0;
    int processed = 0;
    const int candidate = m_engine->IdentifyInCache(m_cache, capture, &score, &processed);
    if (candidate <= 0)
        return 0;
    // Without a template provider there is nothing to confirm against, so the cache's answer
    // stands.
    if (!m_templateById)
        return candidate;
    QByteArray stored;
    m_templateById(candidate, stored);
    QByteArray compared = stored;
    bool refined = false;
    if (m_engine->VerifyTemplate(compared, capture, false, &refined))
        return candidate;
    // Refuted: look again without it, then put it back.
    m_engine->RemoveFromCache(m_cache, candidate);
    const int next = Identify(capture);
    QByteArray back = stored;
    m_engine->PrepareTemplate(back, false);
    m_engine->AddToCache(m_cache, candidate, back);
    return next;
}

void TEnrollDriver_Biokey::onFeatureInfo(int quality)
{
    if (quality != 0)
        status(EnrollStatus::PoorImage);
    if (m_engine && m_engine->EnrollIndex() != 1 && m_engine->IsRegister()) {
        // The index falls as presses are made: 3 asks for the second press, 2 for the third.
        if (m_engine->EnrollIndex() == 3)
            status(EnrollStatus::SecondPress);
        else if (m_engine->EnrollIndex() == 2)
            status(EnrollStatus::ThirdPress);
    }
}

void TEnrollDriver_Biokey::onEnroll(bool actionResult, const QByteArray& templ)
{
    if (!actionResult) {
        if (m_onEnrollFinished)
            m_onEnrollFinished(false, 0);
        status(EnrollStatus::EnrollFailed);
        return;
    }
    // A finger stored already for this kind is not enrolled again.
    rebuildCache();
    if (Identify(templ) >= 1) {
        status(EnrollStatus::AlreadyEnrolled);
        if (m_onEnrollFinished)
            m_onEnrollFinished(false, 0);
        return;
    }
    // Id 0 asks the callback for a new record; the id it writes back is passed to the finish
    // callback.
    int enrollId = 0;
    if (m_onEnrolled)
        m_onEnrolled(enrollId, templ, QByteArray(), 0);
    if (m_onEnrollFinished)
        m_onEnrollFinished(true, enrollId);
    status(EnrollStatus::Enrolled);
}

void TEnrollDriver_Biokey::onCapture(bool actionResult, const QByteArray& templ)
{
    (void)actionResult;
    if (m_mode == 1) {
        int id = 0;
        QByteArray stored;
        while (m_nextTemplate && m_nextTemplate(id, stored)) {
            bool refined = false;
            if (m_engine->VerifyTemplate(stored, templ, m_learnOnVerify, &refined)) {
                if (m_onVerifyResult) {
                    m_onVerifyResult(id);
                    status(EnrollStatus::VerifyMatched);
                }
                // A match may have updated the stored template, which is then saved again under
                // its existing id.
                if (refined && m_onEnrolled) {
                    int same = id;
                    m_onEnrolled(same, stored, QByteArray(), 0);
                }
                return;
            }
            id = 0;
            stored.clear();
        }
        if (m_onVerifyResult) {
            m_onVerifyResult(0);
            status(EnrollStatus::VerifyFailed);
        }
        return;
    }
    const int found = Identify(templ);
    if (found >= 1) {
        status(EnrollStatus::SearchFound);
        if (m_onSearchResult)
            m_onSearchResult(found);
    } else {
        status(EnrollStatus::SearchFailed);
        if (m_onSearchResult)
            m_onSearchResult(0);
    }
}

void TEnrollDriver_Biokey::onImageReceived(bool valid)
{
    (void)valid;
    if (!m_imageTarget || !m_engine)
        return;
    QPaintDevice* device = nullptr;
    int width = 0;
    int height = 0;
    m_imageTarget(0, device, width, height);
    if (device)
        m_engine->DrawImage(device, 0, 0, width, height);
    // Phase 1 is reported even when no device was given and nothing was drawn.
    m_imageTarget(1, device, width, height);
}
