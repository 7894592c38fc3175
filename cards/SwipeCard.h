#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

// Keeps who wants swiped cards: every card-number owner (the card number
// frame, the sale bill, the employee form, the card password reset) registers
// itself and its card handler while it lives and clears the registration
// when it goes. The newest registration is the current one. The card device
// facade itself holds the one handler it calls; the owners stack on it
// through TCardEventOwnerGuard.
class TSwipeCard : public QObject
{
    Q_OBJECT
public:
    explicit TSwipeCard(QObject* parent = nullptr);
    ~TSwipeCard() override;

    // A second registration of the same owner replaces its handler.
    void Register(QObject* owner, std::function<void(QObject*)> handler);
    void Unregister(QObject* owner);
    // The newest owner still alive, or nullptr.
    QObject* CurrentOwner() const;
    int Count() const;

    // Called by the key-press handler of every card-number edit; a card
    // reader that types like a keyboard needs nothing more from it.
    static void HandleKeyPress(QObject* sender, int key)
    {
        (void)sender;
        (void)key;
    }

private:
    struct Registration
    {
        QPointer<QObject> owner;
        std::function<void(QObject*)> handler;
    };
    QList<Registration> m_registrations;
};

// The registrations of the running program; nullptr in tests that need none.
extern TSwipeCard* SwipeCard;
