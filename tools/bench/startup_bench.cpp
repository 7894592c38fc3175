// The program's start-up on a salon's database: the time from the start of
// the process to the main window shown (offscreen, the first operator logged
// in without the login window) and the resident memory with the main window
// open, side by side with a bare Qt process showing an empty main window.
//
//   korvane-bench-startup --dir FOLDER [--rounds R]
//
// FOLDER is a program folder the generator filled. Each round starts this
// tool again as a child that runs the program's own start-up sequence (as
// the korvane executable does) and reports on its output when the main
// window is shown, then its resident memory half a second later. Figures
// are medians of R rounds (default 5).
#include "shell/ui/AppStartUp.h"
#include "shell/ui/KorvaneApplication.h"
#include "shell/ui/MessageBoxMessenger.h"
#include "shell/ui/frmMDIMain.h"
#include "tools/bench/BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <cstdio>

using namespace Bench;

namespace {

// Writes "shown" when the first window of the kind is shown, "rss N" half a
// second later, and ends the program.
class ShownWatch : public QObject
{
public:
    explicit ShownWatch(bool program) : m_program(program) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!m_seen && e->type() == QEvent::Show &&
            (m_program ? qobject_cast<TfrmMDIMain*>(o) != nullptr
                       : qobject_cast<QMainWindow*>(o) != nullptr)) {
            m_seen = true;
            std::printf("shown\n");
            std::fflush(stdout);
            QTimer::singleShot(500, [] {
                std::printf("rss %ld\n", residentKb());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool m_program;
    bool m_seen = false;
};

int childProgram(int argc, char** argv)
{
    TKorvaneApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norv"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    TKorvaneApplication::InstallQtTranslation();
    MessageBoxMessenger messenger;
    SetMessenger(&messenger);
    ShownWatch watch(true);
    app.installEventFilter(&watch);
    int code = 0;
    {
        TAppStartUp startUp;
        code = startUp.Run(app);
    }
    SetMessenger(nullptr);
    return code;
}

int childBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    ShownWatch watch(false);
    app.installEventFilter(&watch);
    QMainWindow window;
    window.resize(1024, 700);
    window.show();
    return app.exec();
}

struct Round
{
    double ms = 0;
    double rssMb = 0;
};

// Starts the child and waits for its report.
Round runChild(const QString& kind, const QString& dir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KORVANE_HOME"), QDir(dir).absolutePath());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind});
    Round r;
    QByteArray out;
    while (r.rssMb == 0) {
        if (!p.waitForReadyRead(120000))
            throw std::runtime_error("the " + kind.toStdString() + " start-up did not report: " +
                                     p.readAllStandardError().right(2000).toStdString());
        out += p.readAllStandardOutput();
        if (r.ms == 0 && out.contains("shown\n"))
            r.ms = double(timer.nsecsElapsed()) / 1e6;
        const int at = out.indexOf("rss ");
        if (at >= 0 && out.indexOf('\n', at) > at)
            r.rssMb = out.mid(at + 4, out.indexOf('\n', at) - at - 4).toDouble() / 1024.0;
    }
    if (!p.waitForFinished(60000))
        p.kill();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return QByteArray(argv[2]) == "program" ? childProgram(argc, argv) : childBare(argc, argv);

    QCoreApplication app(argc, argv);
    try {
        QString dir;
        int rounds = 5;
        const QStringList args = app.arguments();
        for (int i = 1; i < args.size(); ++i) {
            if (args.at(i) == QLatin1String("--dir") && i + 1 < args.size())
                dir = args.at(++i);
            else if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size())
                rounds = args.at(++i).toInt();
            else
                throw std::runtime_error("usage: korvane-bench-startup --dir FOLDER [--rounds R]");
        }
        if (dir.isEmpty() || rounds < 1 || !QFile::exists(dir + QStringLiteral("/Data/KorvaneDB.mdb")))
            throw std::runtime_error("--dir must name a program folder with a database (korvane-bench-gen)");
        std::vector<double> ownMs, ownMb, bareMs, bareMb;
        // A first start of each warms the file cache (not for a single
        // round, which only shows that it works).
        if (rounds > 1) {
            runChild(QStringLiteral("program"), dir);
            runChild(QStringLiteral("bare"), dir);
        }
        for (int r = 0; r < rounds; ++r) {
            const Round own = runChild(QStringLiteral("program"), dir);
            const Round bare = runChild(QStringLiteral("bare"), dir);
            ownMs.push_back(own.ms);
            ownMb.push_back(own.rssMb);
            bareMs.push_back(bare.ms);
            bareMb.push_back(bare.rssMb);
        }
        header("start-up (the program against an empty Qt main window)");
        row("start-up to the main window shown (ms)", median(ownMs), median(bareMs), "< 400 ms");
        row("resident memory, main window open (MB)", median(ownMb), median(bareMb), "< 120 MB");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
