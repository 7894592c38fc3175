/*
 * Text reaches the pole display through the serial library, and a non-zero com_init result is what
 * counts as open.
 */
#include "devices/GSAN_LED8N.h"

#include "core/DBHelper.h"

TGSAN_LED8N::TGSAN_LED8N(std::shared_ptr<IApiComLibrary> library)
    : m_lib(library ? std::move(library) : CreateApiComLibrary(TDBHelper::GetAppPath()))
{}

TGSAN_LED8N::~TGSAN_LED8N()
{
    Close();
}

bool TGSAN_LED8N::Open(int port, int baud)
{
    // A port opened earlier is released first, so opening again is allowed.
    Close();
    m_openResult = m_lib->com_init(port, baud);
    return IsOpen();
}

int TGSAN_LED8N::Send(const QByteArray& text)
{
    if (!IsOpen())
        return 0;
    // Example: "12", NUL, "3" sends two bytes.
    const qsizetype nul = text.indexOf('\0');
    const QByteArray bytes = nul >= 0 ? text.left(nul) : text;
    return m_lib->com_send(bytes.constData(), int(bytes.size()));
}

void TGSAN_LED8N::Close()
{
    if (!IsOpen())
        return;
    m_lib->com_rest();
    m_openResult = 0;
}
