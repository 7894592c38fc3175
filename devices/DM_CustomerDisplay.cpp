/*
 * Drives the customer display through a driver that exists only for device 1. The commands build
 * their bytes and pass through Send, which answers 0 unless that display is open.
 */
#include "devices/DM_CustomerDisplay.h"

#include "core/Errors.h"

TDM_CustomerDisplay* DM_CustomerDisplay = nullptr;

TDM_CustomerDisplay::TDM_CustomerDisplay(QObject* parent, std::shared_ptr<IApiComLibrary> library)
    : QObject(parent), m_lib(std::move(library))
{}

TDM_CustomerDisplay::~TDM_CustomerDisplay()
{
    // Cleared while the driver still exists, since Send goes through it.
    if (IsOpened())
        Clear();
    m_driver.reset();
}

void TDM_CustomerDisplay::Open(int device, int port, int baud)
{
    // The old driver goes first, so that its port is free when the same one is opened again.
    m_driver.reset();
    m_device = device;
    if (device != 1)
        return;
    m_driver = std::make_unique<TGSAN_LED8N>(m_lib);
    if (!m_driver->Open(port, baud))
        RaiseError(QStringLiteral("顾客显示屏 设备初始化失败"));
}

int TDM_CustomerDisplay::Send(const QByteArray& bytes)
{
    if (m_device != 1 || !IsOpened())
        return 0;
    return m_driver->Send(bytes);
}

int TDM_CustomerDisplay::ShowText(const QString& text)
{
    return Send(QByteArray("\x1B"
                           "QA") +
                text.toLatin1() + '\r');
}

int TDM_CustomerDisplay::Clear()
{
    return Send(QByteArray(1, '\x0C'));
}

int TDM_CustomerDisplay::SelectLamp(int number)
{
    return Send(QByteArray("\x1B"
                           "s") +
                QByteArray::number(number));
}
