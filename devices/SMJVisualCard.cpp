/*
 * Runs numbered commands on a serial card printer, each one a full round of opening the port,
 * claiming the device, executing, waiting, releasing and closing. Open must come first, since it
 * stores the settings and creates the control that Execute works on. The card operations go
 * through Run, which checks for that and raises the text of a non-zero result; WriteTracks also
 * calls Execute directly for the loads whose result it ignores.
 */
#include "devices/SMJVisualCard.h"

#include "core/DBHelper.h"
#include "core/Errors.h"

#include <QCoreApplication>
#include <QThread>

TSMJVisualCard::TSMJVisualCard(ControlFactory factory) : m_factory(std::move(factory))
{
    // The default factory looks up the application path when Open calls it, not here.
    if (!m_factory)
        m_factory = [] { return CreateSMJVisualCardControl(TDBHelper::GetAppPath()); };
}

TSMJVisualCard::~TSMJVisualCard() = default;

int TSMJVisualCard::BaudCode(int baudRate)
{
    // The codes do not follow the order of the speeds: 19200 gives 1 but 38400 gives 5. A rate
    // outside the list gives 0.
    switch (baudRate) {
    case 2400:
        return 4;
    case 4800:
        return 3;
    case 9600:
        return 2;
    case 19200:
        return 1;
    case 38400:
        return 5;
    default:
        return 0;
    }
}

int TSMJVisualCard::DataBitsCode(int dataBits)
{
    return dataBits == 8 ? 1 : dataBits == 7 ? 2 : 0;
}

QString TSMJVisualCard::ErrorText(int code)
{
    QString text;
    // Some codes share a text, so the number added at the end tells them apart: 6 and 107 both
    // read as a time-out. The -1 that Execute can return falls to the default text.
    switch (code) {
    case 0:
        return QStringLiteral("操作成功.");
    case 1:
        text = QStringLiteral("通讯关闭.");
        break;
    case 2:
        text = QStringLiteral("通讯状态很好.");
        break;
    case 3:
        text = QStringLiteral("通讯正忙.");
        break;
    case 4:
        text = QStringLiteral("报告一个错误, 应用必须重新获得通讯.");
        break;
    case 5:
    case 106:
        text = QStringLiteral("清除与设备的通讯.");
        break;
    case 6:
    case 107:
        text = QStringLiteral("与设备通讯超时.");
        break;
    case 101:
        text = QStringLiteral("试图访问已关闭的通讯装置.");
        break;
    case 102:
        text = QStringLiteral("试图访问没有声明的装置.");
        break;
    case 103:
        text = QStringLiteral("试图用设备执行一个非法的或不支持的操作或使用了一个无效的参数值.");
        break;
    case 104:
        text = QStringLiteral("装置不能通讯.");
        break;
    case 105:
    case 110:
        text = QStringLiteral("设备不能连接到系统.");
        break;
    case 108:
        text = QStringLiteral("设备通讯正忙.");
        break;
    case 109:
        text = QStringLiteral("不能与设备通讯.");
        break;
    default:
        text = QStringLiteral("未知错误.");
        break;
    }
    return text + QStringLiteral("返回值=") + QString::number(code);
}

bool TSMJVisualCard::Open(int port, int baudRate, int parity, int dataBits)
{
    m_port = port;
    m_baudRate = baudRate;
    m_baudCode = BaudCode(baudRate);
    m_parity = parity;
    m_dataBits = dataBits;
    m_dataBitsCode = DataBitsCode(dataBits);
    // A second Open replaces the control. The opened flag is set only after the factory has
    // returned, so a factory that throws on the first Open leaves the device unopened.
    m_control = m_factory();
    m_control->OnCommunicationEvent = [](int, int) {};
    m_opened = true;
    return true;
}

quintptr TSMJVisualCard::Handle() const
{
    return m_control ? m_control->WindowHandle() : 0;
}

void TSMJVisualCard::RequireOpened() const
{
    if (!m_opened)
        RaiseError(QStringLiteral("未初始化"));
}

int TSMJVisualCard::Execute(int command, const QString& text, QString* reply)
{
    // The wait below lets the user interface run: a second command started
    // from there would interleave with this exchange on the same port.
    if (m_busy)
        RaiseError(QStringLiteral("可视卡打印机正在执行上一个操作,请稍候再试."));
    m_busy = true;
    ISMJVisualCardControl& c = *m_control;
    int result = c.OpenPort(m_port, m_baudCode, m_parity, m_dataBitsCode);
    if (result == 0)
        result = c.ClaimDevice(TimeOut);
    if (result == 0) {
        const int executed = c.ExecuteCommand(command, text, TimeOut, DsrCheck);
        while (c.State() == 3) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        // A communication error outranks the status, and the command's own result counts only when
        // the status is 32. Any other status becomes -1, even if the command returned 0.
        if (c.CommunicationResult() != 0)
            result = c.CommunicationResult();
        else if (c.Status() != 32)
            result = -1;
        else
            result = executed;
        if (result == 0 && reply)
            *reply = c.RxString();
    }
    // Reached after a failed open or claim too, so the command is ended and the port closed on
    // those paths as well; only the release depends on the claim.
    c.EndCommand();
    if (c.Claimed())
        c.ReleaseDevice();
    c.ClosePort();
    m_busy = false;
    return result;
}

QString TSMJVisualCard::Run(int command, const QString& text)
{
    RequireOpened();
    QString reply;
    const int result = Execute(command, text, &reply);
    if (result != 0)
        RaiseError(ErrorText(result));
    return reply;
}

QString TSMJVisualCard::ReadTrack(int track)
{
    // Any track number other than 1 or 2 reads with command 35.
    return Run(track == 1 ? 33 : track == 2 ? 34 : 35);
}

bool TSMJVisualCard::WriteTracks(int trackSet, const QString& text)
{
    RequireOpened();
    // Bit i selects load command 56 + i. A set of 5 loads the same text with 56 and 58, then
    // command 49 gets "5".
    for (int i = 0; i < 3; ++i)
        if (trackSet & (1 << i))
            Execute(56 + i, text, nullptr); // the load result is not looked at
    Run(49, QString::number(trackSet));
    return true;
}

void TSMJVisualCard::EndTrackOperation()
{
    Run(95);
}

bool TSMJVisualCard::CardIn()
{
    Run(81);
    return true;
}

bool TSMJVisualCard::CardOut()
{
    Run(80, QStringLiteral("1"));
    return true;
}

bool TSMJVisualCard::Erase()
{
    Run(72, QStringLiteral("1"));
    return true;
}

bool TSMJVisualCard::Clean()
{
    Run(82);
    return true;
}
