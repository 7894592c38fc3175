#pragma once

#include <QObject>

// The facade through which forms, the work desk, the reminder thread, the
// SMS queue, the reports and the sale bill reach the member model. Each
// operation forwards to the one model instance (DM_Model_Member).
class TMemberController : public QObject
{
    Q_OBJECT
public:
    explicit TMemberController(QObject* parent = nullptr);
    ~TMemberController() override;

    // ---- Member settings held by the model (values as loaded) ----
    int GetBirthdayRemindDays() const;
    void SetBirthdayRemindDays(int days);
    bool GetNeedAdminPswForCardTypeChange() const;
    void SetNeedAdminPswForCardTypeChange(bool on);
    int GetTimeCardShowModeAfterSale() const;
    void SetTimeCardShowModeAfterSale(int mode);
    int GetTimeCardShowModeForSaleSms() const;
    void SetTimeCardShowModeForSaleSms(int mode);
    double GetRemindCreditBegin() const;
    void SetRemindCreditBegin(double amount);
    double GetRemindCreditEnd() const;
    void SetRemindCreditEnd(double amount);
    int GetTopUpSmsMode() const;
    void SetTopUpSmsMode(int mode);
    bool GetCardOperateClientConfirm() const;
    void SetCardOperateClientConfirm(bool on);
    int GetExtraRecordDefaultCate() const;
    void SetExtraRecordDefaultCate(int category);
};

extern TMemberController* MemberController;
