// A simulated HY14s serial card machine for trying the program without one.
//
//   korvane-sim-hy14s <program folder> [port]
//
// It makes the serial port "COM<port>" of the program folder (a link to a
// pseudo-terminal; port 1 unless given), sits on the other end and answers
// the program as the machine does. The card in its slot is the card image
// file SimSle4442Card.txt in the program folder (create it empty for a new
// blank card, delete it to pull the card out). Lines typed here are keys on
// the machine's keypad: digits, '<' for the backspace key; Enter ends the
// input the program asked for. "q" ends the simulator.
#include "platform/PtyPair.h"
#include "platform/SimHY14sMachine.h"
#include "platform/SimSle4442Reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        out << "usage: korvane-sim-hy14s <program folder> [port]\n";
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
                  folder.filePath(QStringLiteral(".hy14s-line")));
    QString error;
    if (!line.Start(&error)) {
        out << error << "\n";
        return 1;
    }
    TSimSle4442Reader slot;
    slot.SetCardImageFile(folder.filePath(TSimSle4442Reader::CardImageFileName()));
    TSimHY14sMachine machine(slot);
    machine.Trace = [](const QString& line) { QTextStream(stdout) << "  " << line << Qt::endl; };
    if (!machine.Start(line.MachineEnd(), 19200, &error)) {
        out << "the machine end did not open: " << error << "\n";
        return 1;
    }
    out << "HY14s simulator on " << line.ProgramEnd()
        << " (set [CardDevice] CardDeviceType=1, ComPortIndex=" << port << ")\n"
        << "card image: " << slot.CardImageFile() << "\n"
        << "type PIN keys (digits, '<' = backspace) and Enter; q ends\n"
        << Qt::flush;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buf, qsizetype(n));
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray text = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (text == "q") {
                app.quit();
                return;
            }
            QByteArray keys;
            for (char c : text)
                keys += c == '<' ? char(8) : c;
            const bool asked = machine.PinReadPending();
            machine.TypeOnKeypad(keys);
            QTextStream(stdout) << (asked ? "keys sent\n" : "keys kept for the next PIN input\n")
                                << Qt::flush;
        }
    });
    const int code = app.exec();
    machine.Stop();
    line.Stop();
    return code;
}
