/*
 * Tracks a card image file by its time stamp and size and tells the caller whether to keep, load
 * or take out the card. Save replaces the file only while the card came from it.
 */
#include "platform/SimCardImageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

void TSimCardImageFile::SetPath(const QString& path)
{
    m_path = path;
    m_known = false;
    m_cardFromFile = false;
}

void TSimCardImageFile::Remember()
{
    const QFileInfo info(m_path);
    m_known = true;
    m_time = info.lastModified();
    m_size = info.size();
}

TSimCardImageFile::Look TSimCardImageFile::Refresh(QString* text)
{
    if (m_path.isEmpty())
        return Look::Keep;
    const QFileInfo info(m_path);
    if (!info.exists()) {
        // With the stamp forgotten, a file renamed away and back loads again, though its time and
        // size are the same.
        m_known = false;
        const bool had = m_cardFromFile;
        m_cardFromFile = false;
        return had ? Look::TakeOut : Look::Keep;
    }
    // Unchanged (or taken out by the reader and not touched since).
    if (m_known && info.lastModified() == m_time && info.size() == m_size)
        return Look::Keep;
    // Stamped before reading, so an unreadable file gives TakeOut once, then Keep until it
    // changes.
    Remember();
    m_cardFromFile = true;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return Look::TakeOut;
    if (text)
        *text = QString::fromUtf8(f.readAll());
    return Look::Load;
}

bool TSimCardImageFile::Save(const QString& text)
{
    if (m_path.isEmpty() || !m_cardFromFile)
        return false;
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toUtf8());
    if (!f.commit())
        return false;
    // Keeps the next Refresh from loading our own write as a change.
    Remember();
    return true;
}
