#pragma once

#include "devices/GSAN_LED8N.h"

#include <QObject>
#include <QString>
#include <memory>

// The customer pole display at the cash desk, which shows the customer the
// amount to pay ([CustomerDisplay] Device 1: the 8-digit LED display). The
// sale bill selects a lamp, shows the amount and clears the display.
// Without a display (or when it did not open) every command sends nothing
// and answers 0, so the sale bill works the same.
class TDM_CustomerDisplay : public QObject
{
    Q_OBJECT
public:
    explicit TDM_CustomerDisplay(QObject* parent = nullptr, std::shared_ptr<IApiComLibrary> library = {});
    // Clears an open display and releases its port.
    ~TDM_CustomerDisplay() override;

    // Keeps the device; for device 1 opens the display on the port. Raises
    // "顾客显示屏 设备初始化失败".
    void Open(int device, int port, int baud);
    bool IsOpened() const { return m_driver && m_driver->IsOpen(); }
    int Device() const { return m_device; }

    // ESC 'Q' 'A' text CR.
    int ShowText(const QString& text);
    // FF.
    int Clear();
    // ESC 's' and the number in decimal digits.
    int SelectLamp(int number);

private:
    int Send(const QByteArray& bytes);

    std::shared_ptr<IApiComLibrary> m_lib;
    int m_device = 0;
    std::unique_ptr<TGSAN_LED8N> m_driver;
};

extern TDM_CustomerDisplay* DM_CustomerDisplay;
