/*
 * Sends bytes to the pole display over one Qt serial port kept between calls: com_init opens it,
 * com_send writes and com_rest closes.
 */
#include "platform/ApiComLibrary.h"
#include "platform/SerialPortNames.h"

#include <QSerialPort>

namespace {

class TApiComSerial : public IApiComLibrary
{
public:
    explicit TApiComSerial(const QString& programFolder) : m_folder(programFolder) {}

    int com_init(int port, int baud) override
    {
        // Closing first lets a repeated call change the port or baud rate.
        com_rest();
        return OpenSerialPort(m_port, SerialPortDevice(port, m_folder), baud) ? 1 : 0;
    }

    int com_send(const char* data, int length) override
    {
        if (!m_port.isOpen() || length <= 0)
            return 0;
        // write may only queue the bytes, hence the wait of up to one second; on a timeout the
        // answer is 0.
        const qint64 written = m_port.write(data, length);
        if (written <= 0 || !m_port.waitForBytesWritten(1000))
            return 0;
        return int(written);
    }

    int com_rest() override
    {
        if (m_port.isOpen())
            m_port.close();
        return 1;
    }

private:
    QString m_folder;
    QSerialPort m_port;
};

} // namespace

std::shared_ptr<IApiComLibrary> CreateApiComLibrary(const QString& programFolder)
{
    return std::make_shared<TApiComSerial>(programFolder);
}
