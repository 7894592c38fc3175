// Every window the program offers, opened as the operator opens it on a
// 1024x768 screen: it lies inside the screen, no button is outside it, and
// Esc as well as the window's close command (alt+F4) close it.
#include "core/DMSys.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "shell/WindowIdTable.h"
#include "shell/tests/OfferedWindows.h"
#include "shell/tests/StartedProgram.h"
#include "shell/ui/AppStartUp.h"
#include "shell/ui/frmMDIMain.h"
#include "staff/DM_Employee.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

namespace tst_EveryWindowFits_unit {

namespace {

QString describe(const QWidget* w)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
}

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Whether a button can be seen: inside each of its parents up to the
// window; a button in a scrolling area needs only to be inside the area.
QString buttonOutside(QWidget* window, QAbstractButton* b)
{
    QRect r(QPoint(0, 0), b->size());
    QWidget* child = b;
    for (QWidget* p = b->parentWidget(); p; p = p->parentWidget()) {
        r.translate(child->pos());
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
            area && area->viewport() == p) {
            r = QRect(QPoint(0, 0), area->size());
            child = area;
            p = area;
            if (p == window)
                break;
            continue;
        }
        if (!QRect(QPoint(0, 0), p->size()).contains(r))
            return QStringLiteral("button \"%1\" at %2 outside %3 %4 (%5x%6)")
                .arg(b->text(), rectText(r), QString::fromLatin1(p->metaObject()->className()),
                     p->objectName())
                .arg(p->width())
                .arg(p->height());
        if (p == window)
            break;
        child = p;
    }
    return QString();
}

// The window's frame inside the free area of its screen, and each of its
// visible buttons inside it.
QStringList windowProblems(QWidget* w)
{
    QStringList problems;
    const QRect frame = w->frameGeometry();
    const QRect screen = w->screen()->availableGeometry();
    if (!screen.contains(frame))
        problems << QStringLiteral("frame %1 outside the screen %2").arg(rectText(frame), rectText(screen));
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(w) || b->window() != w || b->size().isEmpty())
            continue;
        if (const QString outside = buttonOutside(w, b); !outside.isEmpty())
            problems << outside;
    }
    return problems;
}

} // namespace

// Walks through the windows an opening shows: each is checked when it comes
// up, then closed with Esc or with its close command (a chooser in front of
// a window is accepted instead, so that the window behind it comes up too).
class WindowWalker : public QObject
{
public:
    enum Closing
    {
        Escape,
        CloseCommand
    };

    WindowWalker(const QString& label, Closing closing) : m_label(label), m_closing(closing)
    {
        // The wage window opens behind the month chooser of a new wage
        // sheet.
        m_passThrough = {"TfrmWageAccountPeriod"};
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                m_baseline << w;
        m_timer.start();
    }

    QStringList problems;
    QStringList seen;
    bool Seen(const QString& className) const
    {
        return std::any_of(seen.cbegin(), seen.cend(),
                           [&](const QString& s) { return s.startsWith(className); });
    }
    bool AllClosed() const
    {
        return std::all_of(m_steps.cbegin(), m_steps.cend(),
                           [](const auto& p) { return !p.first || !p.first->isVisible(); });
    }

private:
    void tick()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->isVisible() && !m_baseline.contains(t) &&
                    (t->windowType() == Qt::Window || t->windowType() == Qt::Dialog))
                    w = t;
        }
        if (!w)
            return;
        auto it = std::find_if(m_steps.begin(), m_steps.end(), [w](const auto& p) { return p.first == w; });
        if (it == m_steps.end()) {
            m_steps.append({QPointer<QWidget>(w), 0});
            seen << QStringLiteral("%1 %2x%3").arg(describe(w)).arg(w->width()).arg(w->height());
            for (const QString& p : windowProblems(w))
                problems << describe(w) + ": " + p;
            return;
        }
        // The window has had a moment to paint and settle (a longer one
        // for a screenshot).
        const QString shots = m_closing == Escape ? qEnvironmentVariable("KORVANE_SCREENSHOTS") : QString();
        const int actAt = shots.isEmpty() ? 2 : 15;
        const int step = ++it->second;
        if (step == actAt) {
            if (!shots.isEmpty())
                w->screen()->grabWindow(0).save(QStringLiteral("%1/%2-%3-%4.png")
                                                    .arg(shots, m_label)
                                                    .arg(m_steps.size())
                                                    .arg(QString::fromLatin1(w->metaObject()->className())));
            act(w);
        } else if (step == actAt + 3) {
            problems << describe(w) +
                            (m_closing == Escape ? ": Esc does not close it" : ": alt+F4 does not close it");
            w->hide();
        } else if (step == actAt + 60) {
            problems << describe(w) + ": cannot be closed";
            qWarning().noquote() << problems;
        }
    }

    void act(QWidget* w)
    {
        if (m_passThrough.contains(QString::fromLatin1(w->metaObject()->className()))) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->accept();
            return;
        }
        if (m_closing == CloseCommand) {
            w->close();
            return;
        }
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != w)
            target = w;
        QTest::keyClick(target, Qt::Key_Escape);
    }

    QString m_label;
    Closing m_closing;
    QStringList m_passThrough;
    QTimer m_timer;
    QList<QWidget*> m_baseline;
    QList<QPair<QPointer<QWidget>, int>> m_steps;
};

class tst_EveryWindowFits : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mainWindowAndGuideFit();
    void everyOfferedWindowFitsAndCloses_data();
    void everyOfferedWindowFitsAndCloses();

private:
    std::unique_ptr<StartedProgram> m_program;
};

void tst_EveryWindowFits::init()
{
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1024, 768));
    m_program = std::make_unique<StartedProgram>();
    QVERIFY(m_program->Start());
}

void tst_EveryWindowFits::cleanup()
{
    m_program.reset();
}

void tst_EveryWindowFits::mainWindowAndGuideFit()
{
    QStringList problems = windowProblems(frmMDIMain);
    // On every page each picture's caption shows whole: the tiles wrap to
    // the width of the page instead of running past its right edge.
    for (int page = 0; page < 8; ++page) {
        frmNavigation_Alder->ShowPage(page);
        QCoreApplication::processEvents();
        for (auto* stack : frmNavigation_Alder->findChildren<QStackedWidget*>()) {
            auto* scroll = qobject_cast<QScrollArea*>(stack->currentWidget());
            if (!scroll)
                continue;
            scroll->widget()->layout()->activate();
            const QRect view(QPoint(0, 0), scroll->viewport()->size());
            for (TClickLabel* l : scroll->findChildren<TClickLabel*>()) {
                if (l->text().isEmpty() || !l->isVisibleTo(scroll))
                    continue;
                const QRect at(l->mapTo(scroll->viewport(), QPoint(0, 0)), l->size());
                if (at.right() > view.right() || l->height() < l->heightForWidth(l->width()))
                    problems << QStringLiteral("page %1: \"%2\" cut at %3 in %4")
                                    .arg(page)
                                    .arg(l->text(), rectText(at), rectText(view));
            }
        }
    }
    frmNavigation_Alder->ShowPage(5);
    if (const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS"); !dir.isEmpty()) {
        QTest::qWait(200);
        frmMDIMain->screen()->grabWindow(0).save(dir + "/main.png");
    }

    // The guide lists each first step once; the front-desk flow ends at the
    // front desk's report.
    WindowWalker walker("guide", WindowWalker::Escape);
    QTimer::singleShot(0, [&] {
        auto* guide = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(guide);
        QList<int> firstSteps;
        int below = 0;
        const QLabel* exit = nullptr;
        for (QLabel* l : guide->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("退出"))
                exit = l;
        for (QPushButton* b : guide->findChildren<QPushButton*>()) {
            const int id = TdmSystemWin::TagOf(b);
            if (id <= 0)
                continue;
            if (b->y() > exit->y())
                ++below;
            else
                firstSteps << id;
        }
        QVERIFY(exit);
        QCOMPARE(below, 1);
        QCOMPARE(firstSteps.count(507), 1);
        QCOMPARE(QSet<int>(firstSteps.cbegin(), firstSteps.cend()).size(), firstSteps.size());
    });
    dmSystemWin->ShowOperationGuide();
    QVERIFY(walker.Seen("TfrmOPNavigation"));
    problems << walker.problems;
    for (const QString& p : problems)
        qWarning().noquote() << p;
    QVERIFY2(problems.isEmpty(), qPrintable(QString::number(problems.size()) + " problems, listed above"));
}

void tst_EveryWindowFits::everyOfferedWindowFitsAndCloses_data()
{
    QTest::addColumn<int>("closing");
    QTest::newRow("Esc") << int(WindowWalker::Escape);
    QTest::newRow("alt+F4") << int(WindowWalker::CloseCommand);
}

void tst_EveryWindowFits::everyOfferedWindowFitsAndCloses()
{
    QFETCH(int, closing);
    const QMap<int, QString> offered = OfferedWindowIds();
    QVERIFY(offered.size() > 50);
    LogInWithRightsTo(offered);

    QStringList problems;
    QStringList seen;
    const auto walk = [&](int id, const QString& where) {
        WindowWalker walker(QString::number(id), WindowWalker::Closing(closing));
        QString message;
        try {
            dmSystemWin->OpenWindow(id, message);
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY(walker.AllClosed());
        seen << walker.seen;
        qDebug().noquote() << id << where << "->" << walker.seen.join(" / ") << message;
        for (const QString& p : walker.problems)
            problems << QStringLiteral("%1 (%2) %3").arg(id).arg(where, p);
    };
    // KORVANE_WINDOW_IDS=203,610 looks at those windows only (for
    // screenshots).
    const QStringList only = qEnvironmentVariable("KORVANE_WINDOW_IDS").split(',', Qt::SkipEmptyParts);
    if (!only.isEmpty()) {
        for (const QString& id : only)
            walk(id.toInt(), "chosen");
        for (const QString& p : problems)
            qWarning().noquote() << p;
        QSKIP("only the chosen windows");
    }
    for (auto it = offered.cbegin(); it != offered.cend(); ++it)
        walk(it.key(), it.value());
    // The windows that the employee settings choose: the commission
    // details by item category (209) and the two turnover commission
    // windows by category (206).
    DM_Employee->SetTurnoverGainItemKind(true);
    walk(209, "by item category");
    DM_Employee->SetTurnoverGainItemKindSection(false);
    walk(206, "by item category");
    DM_Employee->SetTurnoverGainItemKindSection(true);
    walk(206, "by item category, in sections");
    const auto wasSeen = [&](const QString& className) {
        return std::any_of(seen.cbegin(), seen.cend(),
                           [&](const QString& s) { return s.startsWith(className); });
    };
    QVERIFY(wasSeen("Tfm_EmployeeTurnoverGainCalcDetails"));
    QVERIFY(wasSeen("Tfm_PersGainTurnoverSetting2"));
    QVERIFY(wasSeen("Tfm_PersGainTurnoverSetting3"));
    // The wage window behind the month chooser was reached.
    QVERIFY(wasSeen("TfrmEmployeeWage"));
    for (const QString& p : problems)
        qWarning().noquote() << p;
    QVERIFY2(problems.isEmpty(), qPrintable(QString::number(problems.size()) + " problems, listed above"));
}

KORVANE_TEST_SCREEN(tst_EveryWindowFits, 1024, 768)
KORVANE_TEST_MAIN(tst_EveryWindowFits)

} // namespace tst_EveryWindowFits_unit

#include "tst_EveryWindowFits.moc"
