#pragma once

#include <QObject>

// The member model: its share of the Member settings (604, 612-619), read
// when the model is created and written through the settings store by each
// setter. Reached by the rest of the program only through TMemberController.
class TDM_Model_Member : public QObject
{
    Q_OBJECT
public:
    explicit TDM_Model_Member(QObject* parent = nullptr);
    ~TDM_Model_Member() override;

    // Reads the settings into the model (also done on creation).
    void LoadSettings();

    // 604: days ahead of which birthdays are reminded (0).
    int GetBirthdayRemindDays() const { return m_birthdayRemindDays; }
    void SetBirthdayRemindDays(int days);
    // 612: an administrator's password when a card's type changes (off).
    bool GetNeedAdminPswForCardTypeChange() const { return m_needAdminPswForCardTypeChange; }
    void SetNeedAdminPswForCardTypeChange(bool on);
    // 613, 614: package-card times on the sale receipt and in the sale SMS:
    // 0 none, 1 the items of this sale, 2 all (0).
    int GetTimeCardShowModeAfterSale() const { return m_timeCardShowModeAfterSale; }
    void SetTimeCardShowModeAfterSale(int mode);
    int GetTimeCardShowModeForSaleSms() const { return m_timeCardShowModeForSaleSms; }
    void SetTimeCardShowModeForSaleSms(int mode);
    // 615, 616: bounds of the member-credit debt reminded (0 = open).
    double GetRemindCreditBegin() const { return m_remindCreditBegin; }
    void SetRemindCreditBegin(double amount);
    double GetRemindCreditEnd() const { return m_remindCreditEnd; }
    void SetRemindCreditEnd(double amount);
    // 617: SMS after a top-up: 0 none, 1 show the send window, 2 send, 3 send
    // and report (0; a text that is no number reads 0).
    int GetTopUpSmsMode() const { return m_topUpSmsMode; }
    void SetTopUpSmsMode(int mode);
    // 618: card operation results confirmed by the customer (on).
    bool GetCardOperateClientConfirm() const { return m_cardOperateClientConfirm; }
    void SetCardOperateClientConfirm(bool on);
    // 619: the extra-record category a member's list opens on (0).
    int GetExtraRecordDefaultCate() const { return m_extraRecordDefaultCate; }
    void SetExtraRecordDefaultCate(int category);

private:
    int m_birthdayRemindDays = 0;
    bool m_needAdminPswForCardTypeChange = false;
    int m_timeCardShowModeAfterSale = 0;
    int m_timeCardShowModeForSaleSms = 0;
    double m_remindCreditBegin = 0;
    double m_remindCreditEnd = 0;
    int m_topUpSmsMode = 0;
    bool m_cardOperateClientConfirm = true;
    int m_extraRecordDefaultCate = 0;
};

extern TDM_Model_Member* DM_Model_Member;
