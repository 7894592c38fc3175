#include "members/MemberController.h"

#include "members/DM_Model_Member.h"

TMemberController* MemberController = nullptr;

TMemberController::TMemberController(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MemberController"));
}

TMemberController::~TMemberController()
{
    if (MemberController == this)
        MemberController = nullptr;
}

// ---------------------------------------------------------------- Member settings

int TMemberController::GetBirthdayRemindDays() const
{
    return DM_Model_Member->GetBirthdayRemindDays();
}

void TMemberController::SetBirthdayRemindDays(int days)
{
    DM_Model_Member->SetBirthdayRemindDays(days);
}

bool TMemberController::GetNeedAdminPswForCardTypeChange() const
{
    return DM_Model_Member->GetNeedAdminPswForCardTypeChange();
}

void TMemberController::SetNeedAdminPswForCardTypeChange(bool on)
{
    DM_Model_Member->SetNeedAdminPswForCardTypeChange(on);
}

int TMemberController::GetTimeCardShowModeAfterSale() const
{
    return DM_Model_Member->GetTimeCardShowModeAfterSale();
}

void TMemberController::SetTimeCardShowModeAfterSale(int mode)
{
    DM_Model_Member->SetTimeCardShowModeAfterSale(mode);
}

int TMemberController::GetTimeCardShowModeForSaleSms() const
{
    return DM_Model_Member->GetTimeCardShowModeForSaleSms();
}

void TMemberController::SetTimeCardShowModeForSaleSms(int mode)
{
    DM_Model_Member->SetTimeCardShowModeForSaleSms(mode);
}

double TMemberController::GetRemindCreditBegin() const
{
    return DM_Model_Member->GetRemindCreditBegin();
}

void TMemberController::SetRemindCreditBegin(double amount)
{
    DM_Model_Member->SetRemindCreditBegin(amount);
}

double TMemberController::GetRemindCreditEnd() const
{
    return DM_Model_Member->GetRemindCreditEnd();
}

void TMemberController::SetRemindCreditEnd(double amount)
{
    DM_Model_Member->SetRemindCreditEnd(amount);
}

int TMemberController::GetTopUpSmsMode() const
{
    return DM_Model_Member->GetTopUpSmsMode();
}

void TMemberController::SetTopUpSmsMode(int mode)
{
    DM_Model_Member->SetTopUpSmsMode(mode);
}

bool TMemberController::GetCardOperateClientConfirm() const
{
    return DM_Model_Member->GetCardOperateClientConfirm();
}

void TMemberController::SetCardOperateClientConfirm(bool on)
{
    DM_Model_Member->SetCardOperateClientConfirm(on);
}

int TMemberController::GetExtraRecordDefaultCate() const
{
    return DM_Model_Member->GetExtraRecordDefaultCate();
}

void TMemberController::SetExtraRecordDefaultCate(int category)
{
    DM_Model_Member->SetExtraRecordDefaultCate(category);
}
