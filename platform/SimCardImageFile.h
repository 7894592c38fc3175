#pragma once

#include <QDateTime>
#include <QString>

// The card image file of a simulated card reader: while the file exists a
// card lies on the reader, deleting (or renaming) it takes the card away.
// Refresh tells the reader what to do with its card since the file was last
// seen; Save writes the card back after the program wrote to it. Not
// thread-safe: the reader that owns it locks.
class TSimCardImageFile
{
public:
    enum class Look
    {
        Keep,    // nothing changed (or no file name is set)
        TakeOut, // the card from the file is gone, or the file is unreadable
        Load,    // new or changed: the card is the text handed out (empty:
                 // a new blank card, which the reader saves at once)
    };

    void SetPath(const QString& path);
    QString Path() const { return m_path; }

    Look Refresh(QString* text);
    // The card in the reader came from a test, not from the file.
    void ForgetCard() { m_cardFromFile = false; }
    bool CardFromFile() const { return m_cardFromFile; }
    // Writes the card's text at once (atomically) when the card came from
    // the file; false when it did not or could not be written.
    bool Save(const QString& text);

private:
    void Remember();

    QString m_path;
    bool m_cardFromFile = false;
    bool m_known = false;
    QDateTime m_time;
    qint64 m_size = -1;
};
