#pragma once

#include "cards/MemberCardIssue.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class Tfram_MemberCardNO;
class TFram_SelFundModeSet;
class Tfrm_MultiPersGain;

// The frame in which a member card is issued or edited: number, type, sale
// type, discount, credit limit or time ratio, validity, password, the first
// top-up and the employees who earn commission on the issue.
class TFram_MemberCardInfo : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_MemberCardInfo(QWidget* parent = nullptr);
    ~TFram_MemberCardInfo() override;

    // Prepares the frame for a card (0: a new one of the sale type, with the
    // card type preselected when it is one in use).
    void Load(int cardId, int saleType, int cardTypeId);
    // Raises with the message of the first failed check.
    void Validate();
    // Saves; returns the card id (0 while read-only). message: what to show.
    int Save(QString& message);
    static bool IsCardNoFree(int cardId, const QString& cardNo)
    {
        return TMemberCardIssue::IsCardNoFree(cardId, cardNo);
    }
    void SetReadOnly(bool readOnly);
    void SetMakeCardNoHandler(std::function<QString()> handler);

    // Set by the card dialog.
    void SetMember(int memberId, const QString& memberName);
    void SetTopUpAllowed(bool allowed) { m_topUpAllowed = allowed; }
    // 1 card issue, 2 top-up.
    void SetGainKind(int kind);
    int GainKind() const { return m_gainKind; }
    // The employees who earn commission; the commission grid feeds them
    // before each save.
    void SetEmployeeGains(const QList<TCardEmployeeGain>& gains) { m_gains = gains; }
    const QList<TCardEmployeeGain>& EmployeeGains() const { return m_gains; }
    // The employee's commission setting on the card's type for the kind.
    void GetEmployeeGainRate(int employeeId, double& rate, Money& fixedAmount) const;

    // Handlers of the embedded parts.
    bool ShowCardNoCheck(bool check, bool showOk);
    void AfterInsertCard(bool taken);
    void ApplyCardType(int cardTypeId);
    void SetTopUpAmounts(int fundModeId, Money paid, Money total);
    void RefreshGainBase();

    // The administrator prompt ("验证会员卡类型更换", "验证会员挂账"); the
    // default asks TfrmInputPSW with the operators' passwords.
    TMemberCardIssue::AdminCheck AdminCheck;

    // The card's protection code: the stored form of a loaded card, or a new
    // code the dialog gives (saved with the card).
    bool HasSafeKey() const { return !m_input.safeKey.isEmpty() || !m_newSafeKey.isEmpty(); }
    void SetSafeKey(const QString& code) { m_newSafeKey = code; }

    int CardId() const { return m_input.cardId; }
    int MemberId() const { return m_input.memberId; }
    bool IsReadOnly() const { return m_readOnly; }
    int SaleType() const { return m_input.saleType; }
    int CardTypeId() const { return m_input.cardTypeId; }
    bool Issuing() const { return m_input.cardId == 0; }

    Tfram_MemberCardNO* fram_MemberCardNO1 = nullptr;
    QPushButton* btnCheckCardNO = nullptr;
    QLabel* lbl_CheckCardNo = nullptr;
    QComboBox* C_CardType = nullptr;
    QDoubleSpinBox* DBNEh_Discount = nullptr;
    QComboBox* DBCBEh_SaleType = nullptr;
    QWidget* pnl_Credit = nullptr;
    QSpinBox* DBNEh_Credit = nullptr;
    QWidget* pnl_TimeRate = nullptr;
    QLineEdit* DBNEh_TimeMoney = nullptr;
    QLineEdit* DBNEh_TimeRate = nullptr;
    QWidget* pnl_Time = nullptr;
    QLineEdit* DBNEh_Time = nullptr;
    QWidget* pnl_LiftTerminateTime = nullptr;
    QDateEdit* C_LiftTerminateTime = nullptr;
    QWidget* pnl_Remark = nullptr;
    QLineEdit* DBEh_Remark = nullptr;
    QWidget* pnl_NewCard = nullptr;
    QLineEdit* DBEh_Password = nullptr;
    QLineEdit* DBEh_Password_Re = nullptr;
    QLabel* lblPasswordNote = nullptr;
    QWidget* pnl_SaveMoney = nullptr;
    QLineEdit* cxCE_FUNDMoney = nullptr;
    QLineEdit* cxCE_AccountMoney = nullptr;
    QComboBox* C_PayMode = nullptr;
    QLineEdit* DBNEh_AddDesc = nullptr;
    TFram_SelFundModeSet* Fram_SelFundModeSet1 = nullptr;
    QGroupBox* grp_Emp = nullptr;
    Tfrm_MultiPersGain* frm_MultiPersGain1 = nullptr;
    QLineEdit* cxCE_GainBase = nullptr;
    QRadioButton* rbNewCard = nullptr;
    QRadioButton* rbSaveMoney = nullptr;
    QLabel* lblCreateMan = nullptr;
    QLabel* lblEditMan = nullptr;
    QLabel* lblCreateTime = nullptr;
    QLabel* lblEditTime = nullptr;

private:
    void layoutPanels();
    void collect();
    void paidChanged();

    TCardIssueInput m_input;
    int m_loadedCardTypeId = 0;
    Money m_baseValue;
    QString m_memberName;
    QString m_newSafeKey;
    QLabel* m_addDescLabel = nullptr;
    QList<TCardEmployeeGain> m_gains;
    int m_gainKind = 1;
    bool m_topUpAllowed = true;
    bool m_readOnly = false;
    bool m_active = false;
};
