/*
 * The card printer's library is driven through one handle, which Open obtains and Close gives
 * back. Status, card movement, erasing and track access need that handle and raise an error while
 * the device is not open. Track text is converted between QString and GB2312 bytes in fixed-size
 * fields of one buffer.
 */
#include "devices/RCPV11_VCDL.h"

#include "core/DBHelper.h"
#include "core/Errors.h"
#include "core/Gb2312.h"

#include <cstring>
#include <vector>

TRCPV11_VCDL::TRCPV11_VCDL(std::shared_ptr<IRcpVisualCardLibrary> library)
    : m_lib(library ? std::move(library) : CreateRcpVisualCardLibrary(TDBHelper::GetAppPath()))
{}

TRCPV11_VCDL::~TRCPV11_VCDL()
{
    Close();
}

bool TRCPV11_VCDL::Open(int port, int baudRate)
{
    m_port = port;
    m_baudRate = baudRate;
    m_handle = m_lib->CommOpen(port, baudRate);
    // Only a handle above 0 counts as open. Other results are reset to 0, so Close has nothing to
    // release.
    m_opened = m_handle > 0;
    if (!m_opened)
        m_handle = 0;
    return m_opened;
}

void TRCPV11_VCDL::Close()
{
    // The handle is forgotten only when the library reports the port closed; otherwise it stays
    // and Close can be tried again.
    if (m_handle != 0 && m_lib->CommClose(m_handle)) {
        m_handle = 0;
        m_opened = false;
    }
}

void TRCPV11_VCDL::RequireOpened() const
{
    if (!m_opened)
        RaiseError(QStringLiteral("未初始化"));
}

QString TRCPV11_VCDL::StatusText(int status)
{
    // Several codes share one text, and a code not listed, such as 3, gets the unknown-error text.
    switch (status) {
    case 0:
        return QStringLiteral("机器正空闲待机.");
    case 1:
    case 2:
        return QStringLiteral("机器卡片已到位,准备打印.");
    case 4:
        return QStringLiteral("机器卡片已到位,准备进卡.");
    case 17:
        return QStringLiteral("打印机上盖打开.");
    case 33:
    case 34:
    case 35:
    case 36:
        return QStringLiteral("清除机器内卡片时卡住了.");
    case 49:
    case 50:
        return QStringLiteral("机器进卡时卡片卡住了.");
    case 65:
        return QStringLiteral("擦头温度过高.");
    case 66:
        return QStringLiteral("擦头温度过低.");
    case 67:
    case 68:
        return QStringLiteral("机器出卡时卡片卡住了.");
    case 97:
        return QStringLiteral("打印电机故障.");
    case 98:
        return QStringLiteral("位置电机故障.");
    case 113:
        return QStringLiteral("EEPROM错误.");
    case 255:
        return QStringLiteral("机器正忙.");
    default:
        return QStringLiteral("未知错误.");
    }
}

int TRCPV11_VCDL::GetStatus(QString& text)
{
    RequireOpened();
    const int status = m_lib->StatusDemand(m_handle);
    text = StatusText(status);
    return status;
}

bool TRCPV11_VCDL::CardIn()
{
    RequireOpened();
    // The library answers 0 for success here, as in the other card commands below.
    return m_lib->RCPCardInputAuto(m_handle) == 0;
}

bool TRCPV11_VCDL::CardOut()
{
    RequireOpened();
    return m_lib->RCPCardOut(m_handle) == 0;
}

bool TRCPV11_VCDL::Erase()
{
    RequireOpened();
    return m_lib->RCPCardSingleErase(m_handle) == 0;
}

bool TRCPV11_VCDL::Clean()
{
    RequireOpened();
    return m_lib->RCPCleaningAuto(m_handle) == 0;
}

int TRCPV11_VCDL::ReadTracks(bool jis, QString& track1, QString& track2, QString& track3)
{
    RequireOpened();
    std::vector<char> buffer(IRcpVisualCardLibrary::ReadBufferSize, 0);
    const int r = jis ? m_lib->MagCardReadTrackJis(m_handle, buffer.data())
                      : m_lib->MagCardReadTrackIso(m_handle, buffer.data());
    // On failure the library's code is returned and the three track texts keep their old values.
    if (r != 0)
        return r;
    auto track = [&](int offset, int size) {
        const char* p = buffer.data() + offset;
        // A track ends at its first NUL or, when the field is full, at the field size, so reading
        // never runs into the next track. The fields start at 0, 100 and 200 and together take 350
        // bytes.
        return Gb2312::decode(QByteArray(p, qsizetype(strnlen(p, size_t(size)))));
    };
    track1 = track(0, 100);
    track2 = track(100, 100);
    track3 = track(200, 150);
    return 0;
}

void TRCPV11_VCDL::ReadCardNumber(bool jis, QString& text)
{
    QString t1, t2, t3;
    // After a failed read the caller's text stays as it was.
    if (ReadTracks(jis, t1, t2, t3) != 0)
        return;
    // The first track that is not empty wins; when all three are empty the text becomes empty.
    text = !t1.isEmpty() ? t1 : !t2.isEmpty() ? t2 : t3;
}

bool TRCPV11_VCDL::WriteTracks(int writeMode, const QStringList& lines)
{
    RequireOpened();
    constexpr int size = IRcpVisualCardLibrary::WriteLineSize;
    std::vector<char> buffer(IRcpVisualCardLibrary::WriteBufferSize, 0);
    // Lines beyond the third are ignored, and missing lines stay filled with zeros.
    for (int i = 0; i < 3 && i < lines.size(); ++i) {
        // The limit counts encoded bytes, not characters: a Chinese character takes two. The cut
        // keeps each line inside its own field, which for line i starts at i * size.
        const QByteArray bytes = Gb2312::encode(lines.at(i)).left(size);
        std::memcpy(buffer.data() + i * size, bytes.constData(), size_t(bytes.size()));
    }
    return m_lib->MagCardWriteTrack_AllAuto(m_handle, writeMode, buffer.data()) == 0;
}
