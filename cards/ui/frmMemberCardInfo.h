#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TFram_MemberCardInfo;
class TFram_MemberInfo;

// "会员卡信息": a card issued to a member or an existing card viewed and
// edited, together with its member. The upper half is the member frame, the
// lower half the card issue frame.
class TfrmMemberCardInfo : public QDialog
{
    Q_OBJECT
public:
    // cardId 0 issues a new card; memberId 0 starts without a member.
    TfrmMemberCardInfo(int cardId, int memberId, int saleType, int cardTypeId, QWidget* parent = nullptr);

    // Shows the dialog modally; the card's id when closed with OK, else 0.
    static int EditCard(int cardId, int memberId, int saleType, int cardTypeId = 0);

    // The number proposed for a new card left blank: made of the time when
    // enrolment is available, setting 602 is on and a finger is ticked in
    // the member frame; otherwise empty.
    QString MakeCardNo() const;

    void Ok();
    void SelectMember();
    void NewMember();
    void AskProtectionCode();
    void ShowPackageBalance();

    bool CardReadOnly() const { return m_cardReadOnly; }
    bool MemberReadOnly() const { return m_memberReadOnly; }
    // The card id after OK, 0 otherwise.
    int Result() const { return m_result; }

    TFram_MemberInfo* Fram_MemberInfo1 = nullptr;
    TFram_MemberCardInfo* Fram_MemberCardInfo1 = nullptr;
    QPushButton* btn_PSWSafe = nullptr;
    QLabel* lbl_Shop = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    QPushButton* btnPublicCardBalance = nullptr;
    QPushButton* btnSelMember = nullptr;
    QPushButton* btnNewMember = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showProtectionState();
    void markMemberButtons(bool newMember);
    // After a save refused because another workstation changed the member:
    // the member as it is stored now; a member deleted meanwhile leaves the
    // form of a new card, which then starts a new member.
    void showMemberAsStored();
    // Opens at the form's size, bounded by the screen.
    void fitToScreen();

    QWidget* m_form = nullptr;
    int m_saleType = 0;
    bool m_cardReadOnly = false;
    bool m_memberReadOnly = false;
    int m_result = 0;
};
