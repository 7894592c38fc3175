/*
 * Carries out a card printer library's calls on a simulated printer, which the factory function
 * takes from the program-wide instance together with the Mifare reader. CommOpen has to come
 * first, because the other calls test their handle against m_open. The card calls go through Check
 * and reach the printer only when it answers 0. Track texts cross this interface as GB18030 bytes
 * in fixed-width fields of a plain char buffer.
 */
#include "platform/SimRcpVisualCardLibrary.h"

#include "platform/SimMifareReader.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>

std::shared_ptr<IRcpVisualCardLibrary> CreateRcpVisualCardLibrary(const QString& programFolder)
{
    TSimVisualCardPrinter& printer = TSimVisualCardPrinter::Shared();
    // The file name is appended as it is, so programFolder must end with a path separator.
    printer.SetCardImageFile(programFolder + TSimVisualCardPrinter::CardFileName());
    TSimMifareReader& reader = TSimMifareReader::Shared();
    reader.SetCardImageFile(programFolder + TSimMifareReader::CardImageFileName());
    return std::make_shared<TSimRcpVisualCardLibrary>(printer, &reader);
}

int TSimRcpVisualCardLibrary::CommOpen(int port, int /*baud*/)
{
    if (port < 1 || !m_printer.Attached())
        return 0;
    // Numbers only count up, so a closed handle is not given out again and stays invalid.
    const int handle = m_nextHandle++;
    m_open.insert(handle);
    return handle;
}

bool TSimRcpVisualCardLibrary::CommClose(int handle)
{
    return m_open.remove(handle);
}

int TSimRcpVisualCardLibrary::Check(int handle) const
{
    // The handle is tested first, so a closed handle gives BadHandle even while ForcedResult is
    // set.
    if (!m_open.contains(handle))
        return BadHandle;
    return ForcedResult;
}

int TSimRcpVisualCardLibrary::StatusDemand(int handle)
{
    // This call bypasses Check: an unknown handle gives 255, not BadHandle, and ForcedResult has
    // no effect here.
    if (!m_open.contains(handle))
        return 255;
    if (ForcedStatus >= 0)
        return ForcedStatus;
    return m_printer.HasCard() ? 1 : 0;
}

int TSimRcpVisualCardLibrary::RCPCardInputAuto(int handle)
{
    const int r = Check(handle);
    if (r == 0)
        m_printer.CardIn();
    return r;
}

int TSimRcpVisualCardLibrary::RCPCardOut(int handle)
{
    const int r = Check(handle);
    if (r == 0) {
        m_printer.CardOut();
        if (m_rf)
            m_rf->Eject();
    }
    return r;
}

int TSimRcpVisualCardLibrary::RCPCardSingleErase(int handle)
{
    int r = Check(handle);
    if (r == 0 && !m_printer.Erase())
        r = NoCard;
    return r;
}

int TSimRcpVisualCardLibrary::RCPCleaningAuto(int handle)
{
    const int r = Check(handle);
    if (r == 0)
        m_printer.Clean();
    return r;
}

int TSimRcpVisualCardLibrary::ReadTracks(int handle, char* buffer)
{
    const int r = Check(handle);
    if (r != 0)
        return r;
    // The zero fill supplies the end marks: at most 99 bytes go into a 100-byte field, so its last
    // byte stays 0.
    std::memset(buffer, 0, ReadBufferSize);
    QStringEncoder encode("GB18030");
    const int offsets[] = {0, 100, 200};
    const int sizes[] = {100, 100, 150};
    for (int i = 0; i < 3; ++i) {
        QString text;
        if (!m_printer.ReadTrack(i + 1, text))
            return NoCard;
        const QByteArray bytes = encode(text);
        // A track's text ends at its first zero byte.
        std::memcpy(buffer + offsets[i], bytes.constData(), std::min<qsizetype>(bytes.size(), sizes[i] - 1));
    }
    return 0;
}

int TSimRcpVisualCardLibrary::MagCardReadTrackJis(int handle, char* buffer)
{
    ++JisReads;
    return ReadTracks(handle, buffer);
}

int TSimRcpVisualCardLibrary::MagCardReadTrackIso(int handle, char* buffer)
{
    ++IsoReads;
    return ReadTracks(handle, buffer);
}

int TSimRcpVisualCardLibrary::MagCardWriteTrack_AllAuto(int handle, int writeMode, const char* buffer)
{
    const int r = Check(handle);
    if (r != 0)
        return r;
    // Kept before the mode and card tests, so a write refused by them can still be inspected. The
    // caller must supply WriteBufferSize readable bytes.
    LastWriteBuffer = QByteArray(buffer, WriteBufferSize);
    if (writeMode != 1 || !m_printer.HasCard())
        return NoCard;
    QStringDecoder decode("GB18030");
    for (int i = 0; i < 3; ++i) {
        const char* field = buffer + i * WriteLineSize;
        // A field filled to its last byte has no zero, so the length is capped at WriteLineSize.
        const QByteArray bytes(field, qsizetype(strnlen(field, WriteLineSize)));
        m_printer.WriteTrack(i + 1, decode(bytes));
    }
    return 0;
}
