/*
 * Passes member work on to the member model and adds the little that does not belong there:
 * operator rights, the top-up SMS text, the program clock and the last extra-record category. An
 * operation goes either to the DM_Model_Member instance, which must exist by then, or to a static
 * function of TDM_Model_Member. The counts and the birthday mobile list run through
 * onOwnConnection, which opens a connection, hands it to one callback and drops it again. Their
 * loading counterparts use the model instance and let its exceptions through to the caller.
 */
#include "members/MemberController.h"

#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemoryTable.h"

#include <QAtomicInt>
#include <QLocale>
#include <QSqlDatabase>
#include <QStandardItemModel>
#include <exception>
#include <functional>
#include <memory>

TMemberController* MemberController = nullptr;

namespace {

// Runs the work on a connection of its own to the program's database,
// closed again afterwards; 0 on any error.
int onOwnConnection(const std::function<int(const QSqlDatabase&)>& work)
{
    // The counter is atomic, so two threads calling at once get different names, such as
    // MemberCount0 and MemberCount1. Qt would replace an open connection if a second one were
    // added under the same name.
    static QAtomicInt serial;
    const QString name = QStringLiteral("MemberCount%1").arg(serial.fetchAndAddRelaxed(1));
    int result = 0;
    try {
        // Leaves before a connection name is registered, so there is nothing to remove on this
        // path.
        if (!DMSys)
            return 0;
        // Declared inside the try block on purpose: this handle must be destroyed before
        // removeDatabase runs below. The callback must not keep a copy of it or a query on it
        // either.
        QSqlDatabase db = TDBHelper::OpenConnection(DMSys->ConnectionString(), name, 5000, true);
        result = work(db);
        db.close();
    } catch (const std::exception&) {
        // A failed open and a failed query both end here, so a caller cannot tell a result of 0
        // from an error.
        result = 0;
    }
    // Runs after success and after an exception alike. When the work threw, close() was skipped,
    // and dropping the connection here is what closes it.
    QSqlDatabase::removeDatabase(name);
    return result;
}

QDateTime programNow()
{
    // Falls back to the computer's clock while there is no system data module. Counts and lists
    // both take their time from here, so they agree on what today is.
    return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
}

} // namespace

TMemberController::TMemberController(QObject* parent) : QObject(parent)
{
    // Construction does not set the global MemberController; whoever creates the facade assigns
    // it.
    setObjectName(QStringLiteral("MemberController"));
}

TMemberController::~TMemberController()
{
    // Clears the global pointer only if it points to this object, so destroying a second instance
    // leaves the one in use reachable.
    if (MemberController == this)
        MemberController = nullptr;
}

// ---------------------------------------------------------------- Member settings

int TMemberController::GetBirthdayRemindDays() const
{
    // The settings getters and setters from here on keep no copy: a value set through the facade
    // is at once the one the model holds. None of them tests DM_Model_Member, so the model has to
    // be created first.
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
    // The two credit bounds are separate settings with separate setters. After changing only one
    // of them, the model pairs the new bound with the old other one.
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

// ---------------------------------------------------------------- extra records

std::function<void(int, const QString&, int, bool, bool, int&)> TMemberController::ExtraRecordsWindow;

namespace {

// A read-only right lets the operator look, never write.
bool mayWrite(int purviewId)
{
    // Compares with exactly RightWrite, so any other right value refuses, and so does a missing
    // system data module.
    return DMSys && DMSys->GetCurrentUserRight(purviewId) == TDMSys::RightWrite;
}

} // namespace

void TMemberController::ShowMemberExtraRecords(int memberId)
{
    // An empty std::function throws when called, so without an installed window the request is
    // dropped and the stored category stays as it was.
    if (!ExtraRecordsWindow)
        return;
    int category = GetExtraRecordDefaultCate();
    // Owner kind 2 is ExtraRecordOwnerKind::Member. The category goes in as the one to open on and
    // is passed by reference, so the window has to put the final choice there before it returns;
    // the next line stores it.
    ExtraRecordsWindow(2, QStringLiteral("会员"), memberId, mayWrite(329), mayWrite(330), category);
    SetExtraRecordDefaultCate(category);
}

void TMemberController::ShowShopExtraRecords()
{
    if (!ExtraRecordsWindow || !DMSys)
        return;
    // The shop's category is kept by the system data module, not by the member model, so the two
    // lists remember their choices apart.
    int category = DMSys->GetExtraRecordDefaultCate();
    // Owner kind 1 is ExtraRecordOwnerKind::Shop, whose records all carry owner id 0.
    ExtraRecordsWindow(1, QStringLiteral("店铺"), 0, mayWrite(614), mayWrite(615), category);
    DMSys->SetExtraRecordDefaultCate(category);
}

// ---------------------------------------------------------------- reminders

int TMemberController::CountTodayReminders() const
{
    // The day is fixed before the connection is opened and captured by value, so a slow open
    // around midnight does not change which day is counted.
    const QDate today = programNow().date();
    return onOwnConnection(
        [today](const QSqlDatabase& db) { return TDM_Model_Member::CountDueReminders(db, today); });
}

void TMemberController::LoadReminders(int memberId, QStandardItemModel* table, const QDate& day) const
{
    DM_Model_Member->LoadReminders(memberId, table, day);
}

int TMemberController::SaveReminder(const QStandardItemModel* table, int row) const
{
    // Only the values of this one row go to the model; the other rows of the table are not stored.
    return DM_Model_Member->SaveReminder(MemoryTable::Row(table, row));
}

int TMemberController::DeleteReminder(int reminderId) const
{
    return DM_Model_Member->DeleteReminder(reminderId);
}

// ---------------------------------------------------------------- birthdays

QDateTime TMemberController::GetBirthdayRemindDate() const
{
    // Moves by calendar days and keeps the time of day: with 3 lead days, 27 February 2024 10:00
    // gives 1 March 2024 10:00.
    return programNow().addDays(DM_Model_Member->GetBirthdayRemindDays());
}

void TMemberController::BuildBirthdayCondition(QString& condition, QVariantMap& values, const QDate& begin,
                                               const QDate& end) const
{
    // The condition text does not depend on the dates; begin and end go only into the values. A
    // caller must use both results together, or the placeholders stay unbound.
    condition = TDM_Model_Member::BuildBirthdayCondition();
    values = TDM_Model_Member::BirthdayBounds(begin, end);
}

int TMemberController::CountBirthdayMembers(const QDate& begin, const QDate& end) const
{
    return onOwnConnection(
        [&](const QSqlDatabase& db) { return TDM_Model_Member::CountBirthdayMembers(db, begin, end); });
}

void TMemberController::ListBirthdayMobiles(QStringList& list, const QDate& day) const
{
    // The callback has to return a number, so 0 here means nothing. An error is swallowed by
    // onOwnConnection, and the list then holds whatever it had at that moment.
    onOwnConnection([&](const QSqlDatabase& db) {
        TDM_Model_Member::ListBirthdayMobiles(db, list, day);
        return 0;
    });
}

// ---------------------------------------------------------------- low balances, absence, credit

int TMemberController::CountLowBalanceCards(int kind, double lower, double upper) const
{
    return onOwnConnection([&](const QSqlDatabase& db) {
        return TDM_Model_Member::CountLowBalanceCards(db, kind, lower, upper);
    });
}

void TMemberController::LoadLowBalanceCards(int kind, QStandardItemModel* cardTable, double lower,
                                            double upper) const
{
    // Works on the model instance, unlike the count above, so it does not share the count's
    // freedom to run on any thread.
    DM_Model_Member->LoadLowBalanceCards(kind, cardTable, lower, upper);
}

int TMemberController::CountAbsentMembers(int fewest, int most) const
{
    // One moment is taken for the whole count, so every member's absence is measured against the
    // same time.
    const QDateTime now = programNow();
    return onOwnConnection(
        [&](const QSqlDatabase& db) { return TDM_Model_Member::CountAbsentMembers(db, fewest, most, now); });
}

void TMemberController::LoadAbsentMembers(int fewest, int most, QStandardItemModel* table) const
{
    DM_Model_Member->LoadAbsentMembers(fewest, most, table, programNow());
}

int TMemberController::CountCreditMembers(double lower, double upper) const
{
    return onOwnConnection(
        [&](const QSqlDatabase& db) { return TDM_Model_Member::CountCreditMembers(db, lower, upper); });
}

void TMemberController::LoadCreditMembers(QStandardItemModel* table, double lower, double upper, int page,
                                          int pageSize) const
{
    DM_Model_Member->LoadCreditMembers(table, lower, upper, page, pageSize);
}

// ---------------------------------------------------------------- members and card types

bool TMemberController::IsMemberCodeFree(int memberId, const QString& code) const
{
    return DM_Model_Member->IsMemberCodeFree(memberId, code);
}

bool TMemberController::IsMemberNameFree(int memberId, const QString& name) const
{
    return DM_Model_Member->IsMemberNameFree(memberId, name);
}

void TMemberController::GetMemberMobilePhone(int memberId, QString& mobile) const
{
    // The caller's text is replaced by whatever the model returns, so an earlier number does not
    // survive the call.
    mobile = DM_Model_Member->GetMemberMobilePhone(memberId);
}

void TMemberController::GetCardOwnerMobilePhone(int cardId, QString& mobile) const
{
    mobile = DM_Model_Member->GetCardOwnerMobilePhone(cardId);
}

void TMemberController::FillCardTypeLists(int stopFilter, int saleType, QStringList& ids,
                                          QStringList& names) const
{
    DM_Model_Member->FillCardTypeLists(stopFilter, saleType, ids, names);
}

bool TMemberController::HasPublicCardAdjustRight() const
{
    // Any right above 0 is enough here, while mayWrite asks for the write right itself. Without a
    // system data module the answer is no.
    return DMSys && DMSys->GetCurrentUserRight(327) > 0;
}

bool TMemberController::IsSharedCardProperty(const QString& property)
{
    // The length is tested first because at(1) needs a second character. "12" is shared; "21" and
    // "2" are not.
    return property.size() >= 2 && property.at(1) == QLatin1Char('2');
}

// ---------------------------------------------------------------- points and gifts

int TMemberController::ApplyPointsOperation(int kind, int cardId, const QString& cardNo,
                                            const QString& memberName, const QString& cardTypeName,
                                            Money points, Money cardPoints) const
{
    // A static call, so this operation works without DM_Model_Member, while clearing the points
    // accounts below needs the instance.
    return TDM_Model_Member::ApplyPointsOperation(kind, cardId, cardNo, memberName, cardTypeName, points,
                                                  cardPoints);
}

void TMemberController::ClearCardPointsAccount(int cardId) const
{
    DM_Model_Member->ClearCardPointsAccount(cardId);
}

void TMemberController::ClearAllPointsAccounts() const
{
    DM_Model_Member->ClearAllPointsAccounts();
}

void TMemberController::LoadPointsOperations(const QString& condition, QStandardItemModel* table) const
{
    DM_Model_Member->LoadPointsOperations(condition, table);
}

void TMemberController::GetGiftSql(QString& sql) const
{
    // Hands out only the statement's text; running it is left to the caller.
    sql = TDM_Model_Member::GetGiftSql();
}

void TMemberController::GetCentConvertGiftSql(QString& sql) const
{
    sql = TDM_Model_Member::GetCentConvertGiftSql();
}

bool TMemberController::DeleteGift(int giftId) const
{
    return DM_Model_Member->DeleteGift(giftId);
}

bool TMemberController::IsGiftUsedInConversion(int giftId) const
{
    return DM_Model_Member->IsGiftUsedInConversion(giftId);
}

void TMemberController::GetGiftPointsAndStock(int giftId, Money& points, Money& stock) const
{
    DM_Model_Member->GetGiftPointsAndStock(giftId, points, stock);
}

void TMemberController::DecreaseGiftStock(int giftId, Money quantity) const
{
    DM_Model_Member->DecreaseGiftStock(giftId, quantity);
}

void TMemberController::FillGiftLists(QStringList& names, QStringList& ids) const
{
    DM_Model_Member->FillGiftLists(names, ids);
}

void TMemberController::LoadCardAccountHistory(int cardId, int accountId, QStandardItemModel* table,
                                               int& kind, TPickList& accounts) const
{
    DM_Model_Member->LoadCardAccountHistory(cardId, accountId, table, kind, accounts);
}

// ---------------------------------------------------------------- top-up bill and SMS, withdrawal

void TMemberController::LoadTopUpBill(int billId, QStandardItemModel* table) const
{
    DM_Model_Member->LoadTopUpBill(billId, table);
}

QString TMemberController::TopUpSmsText(Money credited, const QDateTime& time, Money balance, int timeSurplus,
                                        const QString& shopName)
{
    // A fixed locale keeps the amounts the same on every computer, whatever its regional settings:
    // 1234.5 becomes "1,234.50".
    const QLocale numbers(QLocale::English, QLocale::UnitedStates);
    QString text =
        QStringLiteral("尊敬的客户,本次成功充值%1元, ").arg(numbers.toString(credited.toDouble(), 'f', 2)) +
        QStringLiteral("本次充值时间是:%1,").arg(time.toString(QStringLiteral("yy-M-d H:m")));
    // Money comes before times: a card with both a balance of 50 and 3 times left mentions only
    // the 50.00. With neither above zero, the text ends after the top-up time.
    if (balance > Money())
        text += QStringLiteral("截止本次充值时间,你的余额为%1元.")
                    .arg(numbers.toString(balance.toDouble(), 'f', 2));
    else if (timeSurplus > 0)
        text += QStringLiteral("截止本次充值时间,你的剩余次数为%1次.").arg(timeSurplus);
    // Keeps the shop name from appearing twice. An empty name counts as contained, so no stray
    // space is added.
    if (!text.contains(shopName))
        text += QLatin1Char(' ') + shopName;
    return text;
}

bool TMemberController::SendTopUpSms(int billId, bool showDialog, QString& result) const
{
    // The table is a scratch copy of the bill, owned here and freed on every way out.
    std::unique_ptr<QStandardItemModel> bill(MemoryTable::Create(TDM_Model_Member::TopUpBillFields()));
    DM_Model_Member->LoadTopUpBill(billId, bill.get());
    auto field = [&](const char* name) { return MemoryTable::Value(bill.get(), 0, QLatin1String(name)); };
    // Without a card there is no owner to write to; result is left untouched on this path.
    const int cardId = field("intMemberCardID").toInt();
    if (cardId <= 0)
        return false;
    QStringList mobiles{DM_Model_Member->GetCardOwnerMobilePhone(cardId)};
    const QString text = TopUpSmsText(Money::fromVariant(field("decAccountMoney")),
                                      DbTime::fromText(field("dtmCreateTime").toString()),
                                      Money::fromVariant(field("decAccountSurplus")),
                                      field("intTimeSurplus").toInt(), DMSys->GetShopName());
    // The return value is that of SendSms, so false can mean a failed send as well as a bill
    // without a card.
    return DMSys->SendSms(mobiles, text, QString(), showDialog, result);
}

int TMemberController::AddWithdrawalDetail(int cardId, const QString& billCode, QString& message,
                                           Money amount) const
{
    // Cleared before the model call, so an old message is gone even when that call throws.
    message.clear();
    return DM_Model_Member->AddWithdrawalDetail(cardId, billCode, amount);
}

void TMemberController::SumDepositsAndWithdrawals(const QString& cardNo, const QVariant& beginDate,
                                                  const QVariant& endDate, Money& paid, Money& coupon,
                                                  Money& memberCredit, Money& freeBill, Money& cash,
                                                  Money& bankCard, Money& withdrawn) const
{
    // The model fills one struct, which is then spread over the caller's seven amounts. They are
    // assigned only after the sums are complete, so an exception leaves all of them as they were.
    TDM_Model_Member::TCardMoneySums sums;
    TDM_Model_Member::SumDepositsAndWithdrawals(cardNo, beginDate, endDate, sums);
    paid = sums.paid;
    coupon = sums.coupon;
    memberCredit = sums.memberCredit;
    freeBill = sums.freeBill;
    cash = sums.cash;
    bankCard = sums.bankCard;
    withdrawn = sums.withdrawn;
}

void TMemberController::SumCreditRepayments(const QDate& begin, const QDate& end, Money& cash,
                                            Money& bankCard, Money& freeBill) const
{
    TDM_Model_Member::SumCreditRepayments(begin, end, cash, bankCard, freeBill);
}

void TMemberController::LoadCardTypeTotals(QStandardItemModel* table) const
{
    TDM_Model_Member::LoadCardTypeTotals(table);
}

void TMemberController::ListTopUpTotalsByDate(const QString& condition, QStringList& list) const
{
    // The condition is passed on unchanged in this and the following report lists, so it must
    // already be in the form the model function expects.
    TDM_Model_Member::ListTopUpTotalsByDate(condition, list);
}

void TMemberController::ListTopUpBills(const QString& condition, QStringList& list) const
{
    TDM_Model_Member::ListTopUpBills(condition, list);
}

void TMemberController::ListWithdrawalTotalsByDate(const QString& condition, QStringList& list) const
{
    TDM_Model_Member::ListWithdrawalTotalsByDate(condition, list);
}

void TMemberController::ListWithdrawals(const QString& condition, QStringList& list) const
{
    TDM_Model_Member::ListWithdrawals(condition, list);
}

void RefreshCardMoneyFigures(const QDate& date)
{
    // Does nothing when the member data module does not exist, so windows may hold this callback
    // regardless. The day is passed as its midnight: 3 May becomes 3 May 00:00.
    if (DM_Member)
        DM_Member->StartBusinessDayRefresh(2, QDateTime(date, QTime(0, 0)));
}
