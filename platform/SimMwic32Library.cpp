/*
 * Translates handle-based library calls into operations on one shared SLE4442 slot and turns their
 * results into 0, Failed or BadHandle. auto_init must come first, as the other calls check the
 * handle it gave; ic_exit ends its validity. The mutex guards the handle and the preset init
 * answer, while the card's own state stays in the reader.
 */
#include "platform/SimMwic32Library.h"

#include <cstring>

std::shared_ptr<IMwic32Library> CreateMwic32Library(const QString& programFolder)
{
    TSimSle4442Reader& reader = TSimSle4442Reader::Shared();
    // The two parts are joined as they are, so programFolder must end with a separator for the
    // file to lie inside it.
    reader.SetCardImageFile(programFolder + TSimSle4442Reader::CardImageFileName());
    return std::make_shared<TSimMwic32Library>(reader);
}

void TSimMwic32Library::SetInitAnswer(std::optional<qint16> answer)
{
    QMutexLocker lock(&m_mutex);
    m_initAnswer = answer;
}

bool TSimMwic32Library::isOpen(qint16 handle) const
{
    QMutexLocker lock(&m_mutex);
    // m_handle is 0 while closed, so the test for a positive handle keeps a caller's 0 from
    // passing as open.
    return handle > 0 && handle == m_handle;
}

qint16 TSimMwic32Library::auto_init(int port, int /*baud*/)
{
    QMutexLocker lock(&m_mutex);
    // A preset answer comes before everything else: the handle stays as it was and the open count
    // does not rise, even if the answer is a positive number.
    if (m_initAnswer)
        return *m_initAnswer;
    if (port < 0)
        return qint16(Failed);
    // Port 0 gives handle 1, which keeps 0 free to mean closed. Only one handle is held: opening
    // port 2 after port 0 makes 3 valid and 1 invalid.
    m_handle = qint16(port + 1);
    ++m_openCount;
    return m_handle;
}

int TSimMwic32Library::get_status(qint16 handle, qint16* status)
{
    if (!isOpen(handle))
        return BadHandle;
    if (m_statusFailure) {
        if (status)
            *status = -1;
        return Failed;
    }
    if (status)
        *status = m_reader.CardIn() ? 1 : 0;
    return 0;
}

int TSimMwic32Library::chk_4442(qint16 handle)
{
    if (!isOpen(handle))
        return BadHandle;
    // The slot must be powered before the card type is checked; a card without power fails just
    // like a missing or different card.
    if (!m_reader.IsPowered())
        return Failed;
    const auto card = m_reader.Card();
    return card && card->Atr() == TSimSle4442Card::Sle4442Atr() ? 0 : Failed;
}

int TSimMwic32Library::srd_4442(qint16 handle, int address, int count, quint8* buffer)
{
    // A null buffer is answered with BadHandle too, so that code does not always mean a closed
    // reader.
    if (!isOpen(handle) || !buffer)
        return BadHandle;
    QByteArray bytes;
    if (!m_reader.Read(address, count, bytes))
        return Failed;
    // Copies as many bytes as the reader delivered, so the caller's buffer must have room for
    // them. After a failed read the buffer is left untouched.
    memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    return 0;
}

int TSimMwic32Library::swr_4442(qint16 handle, int address, int count, const quint8* data)
{
    if (!isOpen(handle) || !data || count < 0)
        return BadHandle;
    return m_reader.Write(address, QByteArray(reinterpret_cast<const char*>(data), count)) ? 0 : Failed;
}

int TSimMwic32Library::csc_4442(qint16 handle, int length, const quint8* password)
{
    if (!isOpen(handle) || !password || length < 0)
        return BadHandle;
    return m_reader.Present(QByteArray(reinterpret_cast<const char*>(password), length)) ? 0 : Failed;
}

int TSimMwic32Library::wsc_4442(qint16 handle, int length, const quint8* password)
{
    if (!isOpen(handle) || !password || length < 0)
        return BadHandle;
    return m_reader.WritePsc(QByteArray(reinterpret_cast<const char*>(password), length)) ? 0 : Failed;
}

int TSimMwic32Library::rsct_4442(qint16 handle, qint16* counter)
{
    if (!isOpen(handle))
        return BadHandle;
    int c = 0;
    if (!m_reader.ErrorCounter(c))
        return Failed;
    if (counter)
        *counter = qint16(c);
    return 0;
}

int TSimMwic32Library::turn_on(qint16 handle)
{
    if (!isOpen(handle))
        return BadHandle;
    // An empty answer from PowerOn is the sign of failure.
    return m_reader.PowerOn().isEmpty() ? Failed : 0;
}

int TSimMwic32Library::turn_off(qint16 handle)
{
    if (!isOpen(handle))
        return BadHandle;
    m_reader.PowerOff();
    return 0;
}

int TSimMwic32Library::dv_beep(qint16 handle, int /*time*/)
{
    if (!isOpen(handle))
        return BadHandle;
    m_reader.Beep();
    return 0;
}

int TSimMwic32Library::ic_exit(qint16 handle)
{
    QMutexLocker lock(&m_mutex);
    // The handle is compared here instead of through isOpen, which would lock the same
    // non-recursive mutex again and hang.
    if (handle <= 0 || handle != m_handle)
        return BadHandle;
    m_handle = 0;
    return 0;
}
