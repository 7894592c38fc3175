// A simulated customer pole display for trying the program without one.
//
//   korvane-sim-display <program folder> [port]
//
// It makes the serial port "COM<port>" of the program folder (a link to a
// pseudo-terminal; port 1 unless given), sits on the other end and prints
// what the display would show: the text of each ESC Q A … CR, the lamp of
// each ESC s n, and a clear for FF. Other bytes are printed in hex. "q" (or
// the end of the input) ends it.
#include "platform/PtyPair.h"

#include <QCoreApplication>
#include <QDir>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

namespace {

// Takes every complete command off the front of the buffer and prints it;
// an unfinished one stays for the next bytes.
void PrintCommands(QByteArray& pending, QTextStream& out)
{
    while (!pending.isEmpty()) {
        if (pending.at(0) == '\x0C') {
            out << "clear\n";
            pending.remove(0, 1);
        } else if (pending.startsWith("\x1BQA")) {
            const qsizetype end = pending.indexOf('\r');
            if (end < 0)
                break;
            out << "show: " << QString::fromLatin1(pending.mid(3, end - 3)) << "\n";
            pending.remove(0, end + 1);
        } else if (pending.startsWith("\x1Bs")) {
            // The lamp number is the digits after "s"; it ends where the next
            // command begins.
            qsizetype end = 2;
            while (end < pending.size() && pending.at(end) >= '0' && pending.at(end) <= '9')
                ++end;
            if (end == pending.size())
                break;
            out << "lamp: " << QString::fromLatin1(pending.mid(2, end - 2)) << "\n";
            pending.remove(0, end);
        } else if (pending.at(0) == '\x1B' && pending.size() < 3) {
            break;
        } else {
            out << "byte: " << QString::fromLatin1(pending.left(1).toHex(' ')) << "\n";
            pending.remove(0, 1);
        }
    }
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        out << "usage: korvane-sim-display <program folder> [port]\n";
        return 2;
    }
    const QDir folder(args.at(1));
    bool ok = true;
    const int port = args.size() == 3 ? args.at(2).toInt(&ok) : 1;
    if (!folder.exists() || !ok || port < 1) {
        out << "no such program folder, or the port is not a number from 1 up\n";
        return 2;
    }

    TPtyPair line(folder.filePath(QStringLiteral("COM%1").arg(port)),
                  folder.filePath(QStringLiteral(".display-line")));
    QString error;
    if (!line.Start(&error)) {
        out << error << "\n";
        return 1;
    }
    QSerialPort end;
    end.setPortName(line.MachineEnd());
    if (!end.open(QIODevice::ReadOnly)) {
        out << "the display end did not open: " << end.errorString() << "\n";
        return 1;
    }
    out << "customer display on " << line.ProgramEnd() << " (set [CustomerDisplay] Device=1, Com=" << port
        << ")\nq ends\n"
        << Qt::flush;

    QByteArray pending;
    QObject::connect(&end, &QSerialPort::readyRead, &app, [&] {
        pending += end.readAll();
        PrintCommands(pending, out);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0 || QByteArray(buf, qsizetype(n)).trimmed() == "q")
            app.quit();
    });
    const int code = app.exec();
    end.close();
    line.Stop();
    return code;
}
