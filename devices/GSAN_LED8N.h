#pragma once

#include "platform/ApiComLibrary.h"

#include <QByteArray>
#include <memory>

// The driver of the 8-digit LED customer pole display on a serial port,
// through the serial library api_com.
class TGSAN_LED8N
{
public:
    // Without a library the workstation's is used.
    explicit TGSAN_LED8N(std::shared_ptr<IApiComLibrary> library = {});
    ~TGSAN_LED8N();
    TGSAN_LED8N(const TGSAN_LED8N&) = delete;
    TGSAN_LED8N& operator=(const TGSAN_LED8N&) = delete;

    // false when the port did not open.
    bool Open(int port, int baud);
    bool IsOpen() const { return m_openResult != 0; }
    // Sends the bytes up to the first NUL; answers the library's result, 0
    // when the driver is not open.
    int Send(const QByteArray& text);
    // Releases the port when it was opened.
    void Close();

private:
    std::shared_ptr<IApiComLibrary> m_lib;
    int m_openResult = 0;
};
