#pragma once

#include "cards/CardPasswords.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCardEventOwnerGuard;

// "会员卡密码修改": changes a card's password by its number and old password,
// sets its protection code, and lets a holder who forgot the password set a
// new one after giving the protection code. While open the window owns the
// card device's card events: a swiped card fills the number and the holder
// types the old password on the keypad.
class TfrmMemberCardPSW : public QDialog
{
    Q_OBJECT
public:
    static void ShowChangePassword(const QString& cardNo, QWidget* parent = nullptr);

    explicit TfrmMemberCardPSW(QWidget* parent = nullptr);
    ~TfrmMemberCardPSW() override;

    // Closes the card, empties the four edits and focuses the card number.
    void ClearInput();
    // Looks the card up with the number and the old password; shows the
    // refusal.
    bool FindCard();
    void CardEvent(QObject* sender);

    bool CardOpen() const { return m_cardOpen; }
    const TCardPasswordCard& Card() const { return m_card; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool validateInput();
    void changePassword();
    void setProtectionCode();
    void forgotPassword();
    void showCard();
    void focusNext(QWidget* from, bool forward = true);

    TCardPasswordCard m_card;
    bool m_cardOpen = false;
    QString m_verifiedCode; // the protection code given for a forgotten password
    std::unique_ptr<TCardEventOwnerGuard> m_ownerGuard;

    QLineEdit* DBEh_OldCardNO = nullptr;
    QPushButton* sbtnFindCardNO = nullptr;
    QLineEdit* DBEh_OldPsw = nullptr;
    QPushButton* btn_ForgetPSW = nullptr;
    QLineEdit* DBEh_NewPSW = nullptr;
    QLineEdit* DBEh_NewRePSW = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_statusPanel = nullptr;
    QComboBox* DBCBXEh_Status = nullptr;
    QLineEdit* DBEh_StatusReason = nullptr;
    QPushButton* btn_PSWSafe = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
};
