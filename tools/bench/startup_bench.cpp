// The program's start-up on a salon's database: the time from the start of
// the process until the main window is ready (the first operator logged in
// without the login window, the menu and the navigation window up: the end
// of the main window's deferred show work, with the window on the screen)
// and the resident memory with it open, side by side with a bare Qt
// process whose empty main window is ready the same way (shown, on the
// screen, its deferred work run). The start after a session that did not
// end cleanly is timed the same way, against the normal start, with the
// time its page check takes in the background.
//
//   korvane-bench-startup --dir FOLDER [--rounds R]
//   korvane-bench-startup --dir FOLDER --windows
//
// FOLDER is a program folder the generator filled. Each round starts this
// tool again as a child that runs the program's own start-up sequence (as
// the korvane executable does) and reports on its output when the main
// window is ready, then its resident memory half a second later. The
// rounds run offscreen and, when DISPLAY names an X server, also there.
// Figures are medians of R rounds (default 5).
//
// --windows opens, offscreen above the ready main window, every window the
// main menu offers through the window dispatcher (its rights check
// included), one after the other, and times each from the command to the
// window shown with the events its showing posted handled; the window is
// then closed unsaved (a dialog rejected, as Esc does). The commands that
// back up, restore, empty, compact or cut the database, upload to or
// synchronise with the head office, or drive a card writer or a bank
// terminal are left out: they are actions, not windows to look at.
#include "core/DbPageCheck.h"
#include "core/DbTime.h"
#include "shell/WindowIdTable.h"
#include "shell/ui/AppStartUp.h"
#include "shell/ui/KorvaneApplication.h"
#include "shell/ui/MessageBoxMessenger.h"
#include "shell/ui/dmSystemWin.h"
#include "shell/ui/frmMDIMain.h"
#include "tools/bench/BenchSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace Bench;

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Once the window is on the screen (exposed), writes "ready", then "rss N"
// half a second later, and after the page check too when one runs,
// "checked"; then ends the program.
void reportWhenExposed(QWidget* window, const std::function<bool()>& checkDone)
{
    auto* poll = new QTimer(window);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, window, [poll, window, checkDone] {
        if (!window->windowHandle() || !window->windowHandle()->isExposed())
            return;
        poll->stop();
        poll->deleteLater();
        say("ready");
        QTimer::singleShot(500, window, [window, checkDone] {
            std::printf("rss %ld\n", residentKb());
            std::fflush(stdout);
            if (!checkDone) {
                QCoreApplication::exit(0);
                return;
            }
            auto* wait = new QTimer(window);
            wait->setInterval(20);
            QObject::connect(wait, &QTimer::timeout, window, [wait, checkDone] {
                if (!checkDone())
                    return;
                wait->stop();
                say("checked");
                QCoreApplication::exit(0);
            });
            wait->start();
        });
    });
    poll->start();
}

// Sees the first main window of the kind shown and reports when it is
// ready.
class ReadyWatch : public QObject
{
public:
    ReadyWatch(bool program, TAppStartUp* startUp) : m_program(program), m_startUp(startUp) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (m_seen || e->type() != QEvent::Show)
            return QObject::eventFilter(o, e);
        if (m_program) {
            if (auto* main = qobject_cast<TfrmMDIMain*>(o)) {
                m_seen = true;
                QPointer<TAppStartUp> startUp = m_startUp;
                const std::function<bool()> checkDone =
                    qEnvironmentVariableIsSet("KORVANE_BENCH_UNCLEAN") ? std::function<bool()>([startUp] {
                        return !startUp || !startUp->PageCheck() || startUp->PageCheck()->IsDone();
                    })
                                                                       : std::function<bool()>();
                QObject::connect(main, &TfrmMDIMain::ShowSequenceFinished, main,
                                 [main, checkDone] { reportWhenExposed(main, checkDone); });
            }
        } else if (auto* window = qobject_cast<QMainWindow*>(o)) {
            m_seen = true;
            // The bare window's deferred work is nothing: ready at the next
            // turn of the event loop, as the program's starts there.
            QTimer::singleShot(0, window, [window] { reportWhenExposed(window, {}); });
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool m_program;
    TAppStartUp* m_startUp;
    bool m_seen = false;
};

// The menu commands that are actions on the database, the head office or a
// device rather than windows (see --windows).
bool isAction(int id)
{
    static const QList<int> actions = {315, 322, 429, 430, 612, 706, 707, 708,
                                       709, 712, 713, 714, 715, 716, 902};
    return actions.contains(id);
}

// Opens the menu's windows one after the other once the main window is
// ready; writes "window ID MS CAPTION" per window ("refused" and the reason
// instead of the time when the dispatcher refuses), then ends the program.
class WindowRun : public QObject
{
public:
    explicit WindowRun(QWidget* main) : m_main(main)
    {
        for (const TMenuTemplateItem& top : TWindowIdTable::MainMenu()) {
            if (top.Items.isEmpty() && !top.IsSeparator())
                m_ids << top.Id;
            for (const TMenuTemplateItem& item : top.Items)
                if (!item.IsSeparator() && !isAction(item.Id))
                    m_ids << item.Id;
        }
    }

    void Run()
    {
        qApp->installEventFilter(this);
        for (int id : std::as_const(m_ids)) {
            m_shownMs = -1;
            m_timer.start();
            QString message;
            bool opened = false;
            try {
                opened = dmSystemWin->OpenWindow(id, message);
            } catch (const std::exception& e) {
                message = QString::fromUtf8(e.what());
            }
            // A window shown without a modal loop is closed here.
            closeOthers();
            const QByteArray caption = TWindowIdTable::Caption(id).toUtf8();
            if (m_shownMs >= 0)
                std::printf("window %d %.3f %s\n", id, m_shownMs, caption.constData());
            else
                std::printf("window %d refused %s: %s\n", id, caption.constData(),
                            (opened ? QStringLiteral("no window") : message).toUtf8().constData());
            std::fflush(stdout);
        }
        qApp->removeEventFilter(this);
        say("windows done");
        QCoreApplication::exit(0);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::Show && w && w->isWindow() && w != m_main && !m_seen.contains(w)) {
            m_seen.insert(w);
            QPointer<QWidget> shown(w);
            const bool first = m_shownMs < 0;
            // Shown: timed once the events its showing posted are handled,
            // then closed unsaved.
            QTimer::singleShot(0, w, [this, shown, first] {
                if (first && m_shownMs < 0)
                    m_shownMs = double(m_timer.nsecsElapsed()) / 1e6;
                if (shown)
                    closeWindow(shown);
            });
        } else if (e->type() == QEvent::Hide && w) {
            m_seen.remove(w);
        }
        return QObject::eventFilter(o, e);
    }

private:
    static void closeWindow(QWidget* w)
    {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }

    void closeOthers()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_main && w->isVisible())
                closeWindow(w);
        QCoreApplication::processEvents();
    }

    QWidget* m_main;
    QList<int> m_ids;
    QSet<QWidget*> m_seen;
    QElapsedTimer m_timer;
    double m_shownMs = -1;
};

// Once the main window has finished showing itself, opens the windows.
class WindowsWatch : public QObject
{
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* main = qobject_cast<TfrmMDIMain*>(o);
        if (main && e->type() == QEvent::Show && !m_run) {
            m_run = std::make_unique<WindowRun>(main);
            WindowRun* run = m_run.get();
            QObject::connect(
                main, &TfrmMDIMain::ShowSequenceFinished, main,
                [run] { QTimer::singleShot(200, qApp, [run] { run->Run(); }); }, Qt::SingleShotConnection);
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::unique_ptr<WindowRun> m_run;
};

// Runs the windows child offscreen and prints the slowest twenty.
void measureWindows(const QString& dir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KORVANE_HOME"), QDir(dir).absolutePath());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QFile::remove(QDir(dir).absoluteFilePath(QStringLiteral("Data/KorvaneDB.mdb.open")));
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("windows")});
    QByteArray out;
    while (!out.contains("windows done\n")) {
        if (!p.waitForReadyRead(600000))
            throw std::runtime_error("the windows run did not end: " +
                                     p.readAllStandardError().right(2000).toStdString());
        out += p.readAllStandardOutput();
    }
    if (!p.waitForFinished(60000))
        p.kill();
    struct Opened
    {
        double ms;
        QString what;
    };
    std::vector<Opened> opened;
    QStringList refused;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("window ")))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '));
        bool ok = false;
        const double ms = parts.value(2).toDouble(&ok);
        if (ok)
            opened.push_back({ms, parts.value(1) + QLatin1Char(' ') + parts.mid(3).join(QLatin1Char(' '))});
        else
            refused << line.mid(7);
    }
    std::sort(opened.begin(), opened.end(), [](const Opened& a, const Opened& b) { return a.ms > b.ms; });
    header("every window of the menus opened through the dispatcher (offscreen), the slowest twenty");
    const size_t over =
        size_t(std::count_if(opened.begin(), opened.end(), [](const Opened& o) { return o.ms > 300; }));
    for (size_t i = 0; i < opened.size() && i < 20; ++i) {
        const QByteArray what = opened[i].what.toUtf8();
        figure(what.constData(), opened[i].ms, "<= 300 ms");
    }
    std::printf("%zu windows opened, %zu over 300 ms\n", opened.size(), over);
    for (const QString& r : std::as_const(refused))
        std::printf("  not opened: %s\n", r.toUtf8().constData());
}

// Runs the program's own start-up sequence (as the korvane executable
// does) with the watch made for it looking at the application's events.
int runProgram(int argc, char** argv, const std::function<std::unique_ptr<QObject>(TAppStartUp*)>& makeWatch)
{
    TKorvaneApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norv"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    TKorvaneApplication::InstallQtTranslation();
    MessageBoxMessenger messenger;
    SetMessenger(&messenger);
    int code = 0;
    {
        TAppStartUp startUp;
        const std::unique_ptr<QObject> watch = makeWatch(&startUp);
        app.installEventFilter(watch.get());
        code = startUp.Run(app);
        app.removeEventFilter(watch.get());
    }
    SetMessenger(nullptr);
    return code;
}

int childBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    ReadyWatch watch(false, nullptr);
    app.installEventFilter(&watch);
    // Shown as the program shows its main window: on the whole screen,
    // maximised, so that both paint and hand the same area to the screen.
    QMainWindow window;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return app.exec();
}

struct Round
{
    double ms = 0;
    double rssMb = 0;
    double checkedMs = 0;
};

// Starts the child and waits for its report. kind is "program", "unclean"
// (the program after a session that did not end cleanly) or "bare".
Round runChild(const QString& kind, const QString& dir, const QString& platform)
{
    const QString marker = QDir(dir).absoluteFilePath(QStringLiteral("Data/KorvaneDB.mdb.open"));
    QFile::remove(marker);
    if (kind == QLatin1String("unclean")) {
        QFile f(marker);
        if (!f.open(QIODevice::WriteOnly) || f.write("1") != 1)
            throw std::runtime_error("cannot write the open marker");
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("KORVANE_HOME"), QDir(dir).absolutePath());
    if (kind == QLatin1String("unclean"))
        env.insert(QStringLiteral("KORVANE_BENCH_UNCLEAN"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), kind == QLatin1String("bare") ? kind : QStringLiteral("program")});
    Round r;
    QByteArray out;
    const bool waitCheck = kind == QLatin1String("unclean");
    for (;;) {
        if (r.rssMb > 0 && (!waitCheck || r.checkedMs > 0))
            break;
        if (!p.waitForReadyRead(600000))
            throw std::runtime_error("the " + kind.toStdString() + " start-up did not report: " +
                                     p.readAllStandardError().right(2000).toStdString());
        out += p.readAllStandardOutput();
        const double now = double(timer.nsecsElapsed()) / 1e6;
        if (r.ms == 0 && out.contains("ready\n"))
            r.ms = now;
        if (r.checkedMs == 0 && out.contains("checked\n"))
            r.checkedMs = now;
        const int at = out.indexOf("rss ");
        if (r.rssMb == 0 && at >= 0 && out.indexOf('\n', at) > at)
            r.rssMb = out.mid(at + 4, out.indexOf('\n', at) - at - 4).toDouble() / 1024.0;
    }
    if (!p.waitForFinished(60000))
        p.kill();
    if (QFile::exists(marker))
        throw std::runtime_error("the " + kind.toStdString() + " start left the open marker");
    return r;
}

void measure(const QString& dir, int rounds, const QString& platform, bool unclean)
{
    std::vector<double> ownMs, ownMb, bareMs, bareMb, uncleanMs, checkedMs;
    // A first start of each warms the file cache (not for a single round,
    // which only shows that it works).
    if (rounds > 1) {
        runChild(QStringLiteral("program"), dir, platform);
        runChild(QStringLiteral("bare"), dir, platform);
    }
    for (int r = 0; r < rounds; ++r) {
        const Round own = runChild(QStringLiteral("program"), dir, platform);
        const Round bare = runChild(QStringLiteral("bare"), dir, platform);
        ownMs.push_back(own.ms);
        ownMb.push_back(own.rssMb);
        bareMs.push_back(bare.ms);
        bareMb.push_back(bare.rssMb);
        if (unclean) {
            const Round after = runChild(QStringLiteral("unclean"), dir, platform);
            uncleanMs.push_back(after.ms);
            checkedMs.push_back(after.checkedMs);
        }
    }
    const std::string title =
        "start-up to ready, " + platform.toStdString() + " (the program against an empty Qt main window)";
    header(title.c_str());
    row("start-up to the main window ready (ms)", median(ownMs), median(bareMs), "<= 1.5x the empty window");
    row("resident memory, main window open (MB)", median(ownMb), median(bareMb), "< 120 MB");
    if (unclean) {
        row("after an unclean end, to ready (ms)", median(uncleanMs), median(ownMs),
            "<= the normal start (check in the background)");
        std::printf("%-44s %12.0f ms from the process start, in the background\n",
                    "  page check after an unclean end", median(checkedMs));
    }
}

} // namespace

int main(int argc, char** argv)
{
    DbTime::ReadTimeZoneOnce();
    if (argc == 3 && QByteArray(argv[1]) == "--child") {
        if (QByteArray(argv[2]) == "windows")
            return runProgram(argc, argv, [](TAppStartUp*) { return std::make_unique<WindowsWatch>(); });
        if (QByteArray(argv[2]) == "program")
            return runProgram(
                argc, argv, [](TAppStartUp* startUp) { return std::make_unique<ReadyWatch>(true, startUp); });
        return childBare(argc, argv);
    }

    QCoreApplication app(argc, argv);
    try {
        QString dir;
        int rounds = 5;
        bool windows = false;
        const QStringList args = app.arguments();
        for (int i = 1; i < args.size(); ++i) {
            if (args.at(i) == QLatin1String("--dir") && i + 1 < args.size())
                dir = args.at(++i);
            else if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size())
                rounds = args.at(++i).toInt();
            else if (args.at(i) == QLatin1String("--windows"))
                windows = true;
            else
                throw std::runtime_error(
                    "usage: korvane-bench-startup --dir FOLDER [--rounds R] [--windows]");
        }
        if (dir.isEmpty() || rounds < 1 || !QFile::exists(dir + QStringLiteral("/Data/KorvaneDB.mdb")))
            throw std::runtime_error("--dir must name a program folder with a database (korvane-bench-gen)");
        if (windows) {
            measureWindows(dir);
            return 0;
        }
        measure(dir, rounds, QStringLiteral("offscreen"), true);
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            measure(dir, rounds, QStringLiteral("xcb"), false);
        else
            std::printf("\n(no X server: DISPLAY is not set; run under xvfb-run for the X figures)\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
