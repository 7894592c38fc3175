#pragma once

#include <QDialog>
#include <memory>

class QGroupBox;
class QLineEdit;
class QPushButton;
class TCardEventOwnerGuard;

// "重新设置会员卡密码" (window 314): sets a new 6-digit password of a card
// after the operator has verified the member's mobile phone or ID number.
// Two stages: the verification, then the new password. While open the
// window owns the card device's card events: a swiped card fills the number.
class TfrmMemberCardPSWReSet : public QDialog
{
    Q_OBJECT
public:
    // A preset number cannot be changed in the window. Read only: nothing
    // can be set.
    static void ShowPasswordReset(const QString& cardNo, bool readOnly = false, QWidget* parent = nullptr);

    TfrmMemberCardPSWReSet(const QString& cardNo, bool readOnly = false, QWidget* parent = nullptr);
    ~TfrmMemberCardPSWReSet() override;

    int VerifiedCardID() const { return m_verifiedCardId; }
    bool NewPasswordStage() const;
    void CardEvent(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void check();
    void keypadNewPassword();
    void setPassword();
    void showStage(bool newPassword);

    QString m_presetCardNo;
    QString m_cardNo;
    int m_verifiedCardId = 0;
    bool m_readOnly = false;
    std::unique_ptr<TCardEventOwnerGuard> m_ownerGuard;

    QLineEdit* C_CardNO = nullptr;
    QLineEdit* C_MobilePhone = nullptr;
    QLineEdit* C_SFNO = nullptr;
    QPushButton* btn_Check = nullptr;
    QGroupBox* GB_SetPSW = nullptr;
    QLineEdit* C_PSW = nullptr;
    QLineEdit* C_PSWRe = nullptr;
    QPushButton* btn_OK = nullptr;
};
