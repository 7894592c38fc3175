#pragma once

#include "devices/CardEventOwnerGuard.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLineEdit;
class QMenu;
class QToolButton;

// The small frame through which a member-card number is entered in the card
// windows: typed, or taken from a card inserted in or swiped on the card
// device. Mode 1 takes a number for a card being issued (checks that it is
// free and lets the holder set a password on the keypad), mode 2 finds an
// existing card and verifies its password, mode 3 takes any number.
//
// While it lives the frame owns the card device's card events; the owner
// before it gets them back when the frame is destroyed, so frames stack.
class Tfram_MemberCardNO : public QWidget
{
    Q_OBJECT
public:
    enum Mode
    {
        NewCard = 1,
        ExistingCard = 2,
        AnyNumber = 3
    };

    explicit Tfram_MemberCardNO(QWidget* parent = nullptr);
    ~Tfram_MemberCardNO() override;

    // Stores the mode and the edited card, empties the password and the edit
    // and activates the frame. A card being edited in mode 1 makes the edit
    // read-only.
    void Init(int mode, int cardId);

    QString CardNO() const;
    // In mode 1, or with IsToDBCOfReadCard, full-width characters become
    // ASCII first; the password is emptied.
    void SetCardNO(const QString& cardNo);
    // The password the holder entered for the card last taken.
    QString Password() const { return m_password; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    int Mode() const { return m_mode; }
    int CardID() const { return m_cardId; }
    bool Active() const { return m_active; }
    void SetFocus();

    bool IsToDBCOfReadCard = false;
    bool EnterAsTab = true;

    // ---- events (all optional) ----
    std::function<QString()> OnMakeMemberCardNO;
    std::function<void(QObject* sender)> OnCardNOChange;
    std::function<void(QObject* sender)> OnUpdateData;
    std::function<bool(int cardId, const QString& cardNo)> OnCheckMemberSameCardNO;
    std::function<bool(bool check, bool showOk)> OnShowCheckCardNoInfo;
    std::function<bool(const QString& cardNo)> OnLoadMemberCardByCardNO;
    std::function<bool(int cardId)> OnLoadMemberCard;
    std::function<void(bool succeed)> OnAfterInsertCard;

    // The visual-card printer as the frame uses it; the printer's module
    // installs it. Without Usable the menu button stays hidden.
    struct VisualCardHooks
    {
        std::function<bool()> Usable;
        std::function<QString()> ReadCardNumber;
        std::function<bool()> CardIn;
        std::function<bool()> CardOut;
        std::function<bool()> EraseCard;
        std::function<bool()> CleanDevice;
    };
    static VisualCardHooks& VisualCard();

    // The card device's card handler (called with the facade as sender).
    void CardChanged(QObject* sender);

    QLineEdit* Edit() const { return C_CardNO; }
    QToolButton* VisualCardButton() const { return btnVisualCard; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commitEdit();
    void proposeNumber();
    void takeNewCard(const QString& number, bool& taken);
    void takeExistingCard(const QString& number, bool& taken);
    void runVisualCard(const std::function<bool()>& action);
    void updateVisualCardButton();

    QLineEdit* C_CardNO = nullptr;
    QToolButton* btnVisualCard = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* mnuReadVisualCardNO = nullptr;

    int m_mode = NewCard;
    int m_cardId = 0;
    bool m_active = false;
    bool m_readOnly = false;
    bool m_edited = false;
    QString m_password;
    std::unique_ptr<TCardEventOwnerGuard> m_ownerGuard;
};
