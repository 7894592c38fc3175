/*
 * Models the memory, password and attempt counter of a contact card, and converts them to and from
 * a text image. Present sets m_verified, which Write and WritePsc require; PowerOff or a wrong
 * password clears it. The Set methods skip these rules and adjust bad input, while the card's own
 * operations refuse it whole. The verified state and the presentation count are not part of the
 * image, so a loaded card starts unverified.
 */
#include "platform/SimSle4442Card.h"

#include <QStringList>

// Even the answer to reset is 0xFF here; Blank and Foreign put theirs over the first four bytes.
TSimSle4442Card::TSimSle4442Card() : m_memory(MemorySize, char(0xFF)), m_psc(3, char(0xFF)) {}

TSimSle4442Card TSimSle4442Card::Blank()
{
    TSimSle4442Card card;
    card.SetMemory(0, Sle4442Atr());
    return card;
}

TSimSle4442Card TSimSle4442Card::Foreign()
{
    TSimSle4442Card card;
    card.SetMemory(0, QByteArray::fromHex("3B021453"));
    return card;
}

void TSimSle4442Card::SetMemory(int address, const QByteArray& bytes)
{
    // Bytes outside the memory are dropped one by one: four bytes at address 254 store only the
    // first two.
    for (int i = 0; i < bytes.size() && address + i < MemorySize; ++i)
        if (address + i >= 0)
            m_memory[address + i] = bytes[i];
}

void TSimSle4442Card::SetPsc(const QByteArray& psc)
{
    // A short password is filled up with 0xFF and a long one cut, so m_psc keeps its 3 bytes.
    m_psc = psc.left(3).leftJustified(3, char(0xFF));
}

void TSimSle4442Card::SetErrorCounter(int counter)
{
    m_counter = qBound(0, counter, MaxAttempts);
}

bool TSimSle4442Card::Read(int address, int count, QByteArray& out) const
{
    // The end is exclusive: 6 bytes from 250 reach 256 and pass, 7 fail. On failure out is left as
    // it was.
    if (address < 0 || count < 0 || address + count > MemorySize)
        return false;
    out = m_memory.mid(address, count);
    return true;
}

bool TSimSle4442Card::Present(const QByteArray& psc)
{
    ++m_presentations;
    // At zero even the right password is refused, so presenting can't bring the counter back.
    if (m_counter == 0)
        return false;
    if (psc != m_psc) {
        // From 3, two wrong passwords leave 1; a right one then restores 3, a third wrong one
        // locks the card.
        --m_counter;
        m_verified = false;
        return false;
    }
    m_counter = MaxAttempts;
    m_verified = true;
    return true;
}

bool TSimSle4442Card::Write(int address, const QByteArray& bytes)
{
    // Tested here because SetMemory would clip the range and store a part of it. Address 32 is the
    // first one writable.
    if (!m_verified || address < ProtectedSize || address + bytes.size() > MemorySize)
        return false;
    SetMemory(address, bytes);
    return true;
}

bool TSimSle4442Card::WritePsc(const QByteArray& psc)
{
    if (!m_verified || psc.size() != 3)
        return false;
    // m_verified stays set, so writing can go on without presenting the new password.
    m_psc = psc;
    return true;
}

QString TSimSle4442Card::ToImageText() const
{
    QString text =
        QStringLiteral("# Simulated SLE4442 card: password, attempts left, 256 bytes from address 0\n");
    text += QStringLiteral("PSC=%1\n").arg(QString::fromLatin1(m_psc.toHex().toUpper()));
    text += QStringLiteral("COUNTER=%1\n").arg(m_counter);
    for (int a = 0; a < MemorySize; a += 16)
        text += QString::fromLatin1(m_memory.mid(a, 16).toHex().toUpper()) + QLatin1Char('\n');
    return text;
}

namespace {

std::optional<QByteArray> hexBytes(const QString& text, int size)
{
    if (text.size() != 2 * size)
        return std::nullopt;
    // QByteArray::fromHex skips characters that are not hex digits, so they must be refused
    // beforehand.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

} // namespace

std::optional<TSimSle4442Card> TSimSle4442Card::FromImageText(const QString& text)
{
    TSimSle4442Card card;
    bool hasPsc = false;
    bool hasCounter = false;
    QByteArray memory;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString upper = line.toUpper();
        if (upper.startsWith(QLatin1String("PSC="))) {
            const auto psc = hexBytes(line.mid(4).trimmed(), 3);
            if (!psc)
                return std::nullopt;
            card.m_psc = *psc;
            hasPsc = true;
        } else if (upper.startsWith(QLatin1String("COUNTER="))) {
            bool ok = false;
            const int counter = line.mid(8).trimmed().toInt(&ok);
            if (!ok || counter < 0 || counter > MaxAttempts)
                return std::nullopt;
            card.m_counter = counter;
            hasCounter = true;
        } else {
            const auto bytes = hexBytes(line, 16);
            // A 17th memory line is refused, as 16 lines of 16 bytes already fill the 256.
            if (!bytes || memory.size() >= MemorySize)
                return std::nullopt;
            memory += *bytes;
        }
    }
    if (!hasPsc || !hasCounter || memory.size() != MemorySize)
        return std::nullopt;
    card.m_memory = memory;
    return card;
}
