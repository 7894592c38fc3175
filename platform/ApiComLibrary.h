#pragma once

#include <QString>
#include <memory>

// The calls the program makes to the serial library of the customer pole
// display (api_com).
class IApiComLibrary
{
public:
    virtual ~IApiComLibrary() = default;

    // Opens serial port number `port` (1 is the first, SerialPortNames.h) at
    // the baud rate; non-zero when it opened.
    virtual int com_init(int port, int baud) = 0;
    // Sends the bytes; answers how many went out (0 when the port is not
    // open or the send failed).
    virtual int com_send(const char* data, int length) = 0;
    // Releases the port.
    virtual int com_rest() = 0;
};

// The library of this workstation: the bytes go out through Qt's serial
// port on the port of the program folder.
std::shared_ptr<IApiComLibrary> CreateApiComLibrary(const QString& programFolder);
