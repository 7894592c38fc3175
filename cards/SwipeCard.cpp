/*
 * Keeps swipe-card registrations in order of arrival, the last one with a living owner being the
 * current one; entries of destroyed owners are skipped when reading and dropped at the next
 * Register or Unregister.
 */
#include "cards/SwipeCard.h"

TSwipeCard* SwipeCard = nullptr;

TSwipeCard::TSwipeCard(QObject* parent) : QObject(parent) {}

TSwipeCard::~TSwipeCard()
{
    if (SwipeCard == this)
        SwipeCard = nullptr;
}

void TSwipeCard::Register(QObject* owner, std::function<void(QObject*)> handler)
{
    if (!owner)
        return;
    // Removing the old entry first also moves an owner that registers again to the end, so it
    // becomes the current one.
    Unregister(owner);
    m_registrations.append({owner, std::move(handler)});
}

void TSwipeCard::Unregister(QObject* owner)
{
    m_registrations.removeIf([owner](const Registration& r) { return r.owner.isNull() || r.owner == owner; });
}

QObject* TSwipeCard::CurrentOwner() const
{
    for (auto it = m_registrations.crbegin(); it != m_registrations.crend(); ++it)
        if (!it->owner.isNull())
            return it->owner;
    return nullptr;
}

int TSwipeCard::Count() const
{
    int n = 0;
    for (const Registration& r : m_registrations)
        n += r.owner.isNull() ? 0 : 1;
    return n;
}
