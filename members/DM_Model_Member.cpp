/*
 * Keeps the member settings in memory in step with the settings store. Creating the model reads
 * the stored values into its fields, and the getters then answer from those fields without going
 * back to the store. Each setter writes to the store first and to its field second, so a write
 * that raises leaves the old value in place. A value changed in the store by other means is seen
 * only after LoadSettings runs again.
 */
#include "members/DM_Model_Member.h"

#include "core/Model_BasicData_SystemProfile.h"

// The constructor does not set this pointer, so creating a model does not by itself make it
// reachable here.
TDM_Model_Member* DM_Model_Member = nullptr;

namespace {

const QString kCategory = QStringLiteral("Member");

// LoadSettings and the setters share these ids, so a value is read back under the number it was
// written with. Changing a number would cut the model off from what is already stored under the
// old one.
enum SettingIdMember
{
    BirthdayRemindDaysId = 604,
    NeedAdminPswForCardTypeChangeId = 612,
    TimeCardShowModeAfterSaleId = 613,
    TimeCardShowModeForSaleSmsId = 614,
    RemindCreditBeginId = 615,
    RemindCreditEndId = 616,
    TopUpSmsModeId = 617,
    CardOperateClientConfirmId = 618,
    ExtraRecordDefaultCateId = 619
};

} // namespace

TDM_Model_Member::TDM_Model_Member(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_Model_Member"));
    LoadSettings();
}

TDM_Model_Member::~TDM_Model_Member()
{
    // Clears the global only when it points to this object, so destroying a second instance leaves
    // the one in use reachable.
    if (DM_Model_Member == this)
        DM_Model_Member = nullptr;
}

void TDM_Model_Member::LoadSettings()
{
    const TDM_Model_BasicData_SystemProfile s;
    m_birthdayRemindDays = s.GetInteger(BirthdayRemindDaysId, 0);
    m_needAdminPswForCardTypeChange = s.GetBool(NeedAdminPswForCardTypeChangeId, false);
    m_timeCardShowModeAfterSale = s.GetInteger(TimeCardShowModeAfterSaleId, 0);
    m_timeCardShowModeForSaleSms = s.GetInteger(TimeCardShowModeForSaleSmsId, 0);
    m_remindCreditBegin = s.GetFloat(RemindCreditBeginId, 0);
    m_remindCreditEnd = s.GetFloat(RemindCreditEndId, 0);
    m_topUpSmsMode = s.GetInteger(TopUpSmsModeId, 0);
    // The only switch whose fallback is on, matching the field's initial value in the header; the
    // other fallbacks are 0 or false.
    m_cardOperateClientConfirm = s.GetBool(CardOperateClientConfirmId, true);
    m_extraRecordDefaultCate = s.GetInteger(ExtraRecordDefaultCateId, 0);
}

void TDM_Model_Member::SetBirthdayRemindDays(int days)
{
    // The category and the text name are passed only on writing; LoadSettings finds the value by
    // its id alone.
    TDM_Model_BasicData_SystemProfile().SetInteger(BirthdayRemindDaysId, kCategory,
                                                   QStringLiteral("BeforeMemberBirthRemindDays"), days);
    m_birthdayRemindDays = days;
}

void TDM_Model_Member::SetNeedAdminPswForCardTypeChange(bool on)
{
    TDM_Model_BasicData_SystemProfile().SetBool(NeedAdminPswForCardTypeChangeId, kCategory,
                                                QStringLiteral("NeedAdminPSWForModifyCardType"), on);
    m_needAdminPswForCardTypeChange = on;
}

void TDM_Model_Member::SetTimeCardShowModeAfterSale(int mode)
{
    TDM_Model_BasicData_SystemProfile().SetInteger(TimeCardShowModeAfterSaleId, kCategory,
                                                   QStringLiteral("PCardTimeShowModeAfterSale"), mode);
    m_timeCardShowModeAfterSale = mode;
}

void TDM_Model_Member::SetTimeCardShowModeForSaleSms(int mode)
{
    TDM_Model_BasicData_SystemProfile().SetInteger(TimeCardShowModeForSaleSmsId, kCategory,
                                                   QStringLiteral("PCardTimeShowModeForSaleSMS"), mode);
    m_timeCardShowModeForSaleSms = mode;
}

void TDM_Model_Member::SetRemindCreditBegin(double amount)
{
    // Each bound is written on its own and not compared with the other, so between setting the
    // begin and the end a reader sees the new begin with the old end.
    TDM_Model_BasicData_SystemProfile().SetFloat(RemindCreditBeginId, kCategory,
                                                 QStringLiteral("RemindMemberCreditBegin"), amount);
    m_remindCreditBegin = amount;
}

void TDM_Model_Member::SetRemindCreditEnd(double amount)
{
    TDM_Model_BasicData_SystemProfile().SetFloat(RemindCreditEndId, kCategory,
                                                 QStringLiteral("RemindMemberCreditEnd"), amount);
    m_remindCreditEnd = amount;
}

void TDM_Model_Member::SetTopUpSmsMode(int mode)
{
    TDM_Model_BasicData_SystemProfile().SetInteger(TopUpSmsModeId, kCategory,
                                                   QStringLiteral("SaveMoneySendSMSMode"), mode);
    m_topUpSmsMode = mode;
}

void TDM_Model_Member::SetCardOperateClientConfirm(bool on)
{
    TDM_Model_BasicData_SystemProfile().SetBool(CardOperateClientConfirmId, kCategory,
                                                QStringLiteral("CanCardOperateClientAffirm"), on);
    m_cardOperateClientConfirm = on;
}

void TDM_Model_Member::SetExtraRecordDefaultCate(int category)
{
    TDM_Model_BasicData_SystemProfile().SetInteger(ExtraRecordDefaultCateId, kCategory,
                                                   QStringLiteral("ExtraRecordDefaultCate"), category);
    m_extraRecordDefaultCate = category;
}
