#pragma once

#include <QString>

class QSerialPort;

// Serial ports are numbered as the settings number them (1 is the first
// port). On this platform port n is the device that the program folder's
// entry "COM<n>" links to, when it has one (a link to /dev/ttyUSB0, or the
// pseudo-terminal of a simulated machine), else /dev/ttyS<n-1>. Empty for a
// number below 1.
QString SerialPortDevice(int port, const QString& programFolder);

// Opens the port on the device for reading and writing with the settings
// (data bits 5-8, stop bits 1 or 2); false with the reason.
bool OpenSerialPort(QSerialPort& port, const QString& device, int baud, int dataBits = 8, int stopBits = 1,
                    QString* error = nullptr);
