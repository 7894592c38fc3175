/*
 * Maps the port numbers of the settings to device paths and opens a QSerialPort with checked line
 * settings.
 */
#include "platform/SerialPortNames.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>

QString SerialPortDevice(int port, const QString& programFolder)
{
    if (port < 1)
        return QString();
    const QString own = QDir(programFolder).filePath(QStringLiteral("COM%1").arg(port));
    const QFileInfo entry(own);
    // exists() follows the link, so a link whose target is absent shows only through isSymLink().
    // It is still chosen; port 3 falls to /dev/ttyS2 only when there is no COM3 entry.
    if (entry.exists() || entry.isSymLink())
        return own;
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

bool OpenSerialPort(QSerialPort& port, const QString& device, int baud, int dataBits, int stopBits,
                    QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Checked first, so the casts below see only 5 to 8 data bits.
    if (device.isEmpty() || baud <= 0 || dataBits < 5 || dataBits > 8 || (stopBits != 1 && stopBits != 2))
        return fail(QStringLiteral("串口参数不对"));
    port.setPortName(device);
    port.setBaudRate(baud);
    port.setDataBits(QSerialPort::DataBits(dataBits));
    port.setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    if (!port.open(QIODevice::ReadWrite))
        return fail(port.errorString());
    return true;
}
