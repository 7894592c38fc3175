#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A simulated SLE4442 contact card: 256 bytes of main memory, a 3-byte
// programmable security code (the card password) and its error counter of
// 3 attempts. The answer to reset is the first four bytes of the memory
// (A2 13 10 91 on an SLE4442). Bytes 0-31 are the maker's and cannot be
// written.
//
// As the card behaves: reading is always allowed; writing the memory or a
// new password needs the password presented since the card was powered.
// A wrong presentation uses one attempt, a right one restores all three;
// with no attempt left nothing is accepted any more. Powering the card off
// (or resetting it) forgets the presented password.
//
// Image text (the card image file of the simulated readers):
//   PSC=FFFFFF        the password, 6 hex digits
//   COUNTER=3         attempts left, 0-3
//   16 lines of 32 hex digits: the memory, address 0 first
// Empty lines and lines starting with '#' are ignored.
class TSimSle4442Card
{
public:
    static constexpr int MemorySize = 256;
    static constexpr int ProtectedSize = 32;
    static constexpr int MaxAttempts = 3;

    static QByteArray Sle4442Atr() { return QByteArray::fromHex("A2131091"); }

    // A new card: the SLE4442 answer to reset, every other byte 0xFF,
    // password FF FF FF, three attempts.
    static TSimSle4442Card Blank();
    // A card of another kind: its answer to reset is not the SLE4442's.
    static TSimSle4442Card Foreign();

    QByteArray Atr() const { return m_memory.left(4); }
    QByteArray Memory() const { return m_memory; }
    QByteArray Psc() const { return m_psc; }
    int ErrorCounter() const { return m_counter; }
    // How many times a password was presented (right or wrong).
    int Presentations() const { return m_presentations; }
    bool IsVerified() const { return m_verified; }

    // Direct changes a real card does not allow (tests, card images).
    void SetMemory(int address, const QByteArray& bytes);
    void SetPsc(const QByteArray& psc);
    void SetErrorCounter(int counter);

    // ---- the card's own operations ----
    void PowerOff() { m_verified = false; }
    // false (nothing read) when the range leaves the memory.
    bool Read(int address, int count, QByteArray& out) const;
    bool Present(const QByteArray& psc);
    bool Write(int address, const QByteArray& bytes);
    bool WritePsc(const QByteArray& psc);

    QString ToImageText() const;
    // Nothing when the text is not a complete card image.
    static std::optional<TSimSle4442Card> FromImageText(const QString& text);

    // The card as stored (the session state does not count).
    bool operator==(const TSimSle4442Card& other) const
    {
        return m_memory == other.m_memory && m_psc == other.m_psc && m_counter == other.m_counter;
    }

private:
    TSimSle4442Card();

    QByteArray m_memory;
    QByteArray m_psc;
    int m_counter = MaxAttempts;
    int m_presentations = 0;
    bool m_verified = false;
};
