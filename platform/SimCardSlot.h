#pragma once

#include "platform/SimCardImageFile.h"

#include <QMutex>
#include <functional>
#include <optional>

// The card slot (or field) of a simulated card reader: at most one card,
// put in by tests or read from the reader's card image file
// (SimCardImageFile.h), and every change of the card saved back to that
// file. TCard is the card type: it offers ToImageText() and a static
// FromImageText(text). All calls are thread-safe; the reader's own card
// operations lock m_mutex and call RefreshFromFileLocked first.
template <class TCard> class TSimCardSlot
{
public:
    TSimCardSlot() = default;
    virtual ~TSimCardSlot() = default;
    TSimCardSlot(const TSimCardSlot&) = delete;
    TSimCardSlot& operator=(const TSimCardSlot&) = delete;

    // ---- the card in the slot (tests) ----
    void InsertCard(const TCard& card)
    {
        QMutexLocker lock(&m_mutex);
        ChangeCardLocked(card);
        m_image.ForgetCard();
    }
    void RemoveCard()
    {
        QMutexLocker lock(&m_mutex);
        ChangeCardLocked(std::nullopt);
        m_image.ForgetCard();
    }
    bool HasCard()
    {
        QMutexLocker lock(&m_mutex);
        RefreshFromFileLocked();
        return m_card.has_value();
    }
    std::optional<TCard> Card()
    {
        QMutexLocker lock(&m_mutex);
        RefreshFromFileLocked();
        return m_card;
    }
    void ModifyCard(const std::function<void(TCard&)>& change)
    {
        QMutexLocker lock(&m_mutex);
        RefreshFromFileLocked();
        if (!m_card)
            return;
        change(*m_card);
        SaveToFileLocked();
    }

    // ---- the card image file (empty: none) ----
    void SetCardImageFile(const QString& path)
    {
        QMutexLocker lock(&m_mutex);
        if (path == m_image.Path())
            return;
        if (m_image.CardFromFile())
            ChangeCardLocked(std::nullopt);
        m_image.SetPath(path);
    }
    QString CardImageFile() const
    {
        QMutexLocker lock(&m_mutex);
        return m_image.Path();
    }

protected:
    // The card of an empty image file.
    virtual TCard NewBlankCard() const = 0;
    // Another card (or none) has taken the slot.
    virtual void OnCardChangedLocked() {}

    void ChangeCardLocked(std::optional<TCard> card)
    {
        m_card = std::move(card);
        OnCardChangedLocked();
    }
    void RefreshFromFileLocked()
    {
        QString text;
        switch (m_image.Refresh(&text)) {
        case TSimCardImageFile::Look::Keep:
            return;
        case TSimCardImageFile::Look::TakeOut:
            ChangeCardLocked(std::nullopt);
            return;
        case TSimCardImageFile::Look::Load:
            break;
        }
        if (text.trimmed().isEmpty()) {
            ChangeCardLocked(NewBlankCard());
            SaveToFileLocked();
            return;
        }
        ChangeCardLocked(TCard::FromImageText(text));
    }
    void SaveToFileLocked()
    {
        if (m_card)
            m_image.Save(m_card->ToImageText());
    }

    mutable QMutex m_mutex;
    std::optional<TCard> m_card;
    TSimCardImageFile m_image;
};
