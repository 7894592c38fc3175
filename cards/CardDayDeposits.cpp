/*
 * Lists the top-ups and withdrawals of one day in a single table and changes the pay mode of a
 * listed top-up. Load runs one query for each kind, brings both to the same field names, sorts
 * them together and then fills the model. A row from that list is what ChangePayMode and
 * ChangedDay work on, so the field names and the row type tie the steps together. The change and
 * its upload entry share one transaction, and the upload function is held in a static that is set
 * from outside.
 */
#include "cards/CardDayDeposits.h"

#include "cards/dm_AccountMgr.h"
#include "core/DAOQuery.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "members/MemoryTable.h"

#include <QStandardItemModel>
#include <algorithm>

// These names are also the keys of the row maps: Load writes them and ChangePayMode and ChangedDay
// read them back, so a renamed field has to be changed in all of these places.
QStringList TCardDayDeposits::Fields()
{
    return {
        QStringLiteral("intType"),         QStringLiteral("intDetailID"),    QStringLiteral("intPayDetailID"),
        QStringLiteral("intCardDetailID"), QStringLiteral("intCardID"),      QStringLiteral("intMemberID"),
        QStringLiteral("vhrCardNo"),       QStringLiteral("vhrCardType"),    QStringLiteral("vhrMemberName"),
        QStringLiteral("vhrBillCode"),     QStringLiteral("dtmTime"),        QStringLiteral("dtmBillDate"),
        QStringLiteral("decInMoney"),      QStringLiteral("decInFundMoney"), QStringLiteral("intPayMode"),
        QStringLiteral("decOutMoney")};
}

void TCardDayDeposits::Load(const QSqlDatabase& db, const QDate& day, QStandardItemModel* table)
{
    MemoryTable::Empty(table);
    if (!day.isValid())
        return;
    // The day is a half-open range: for the 5th it runs from the 5th 00:00 up to but not including
    // the 6th 00:00, so midnight belongs to one day only. The limits are made with DbTime::toText
    // because the columns are compared with them as text.
    const QString begin = DbTime::toText(QDateTime(day, QTime(0, 0)));
    const QString end = DbTime::toText(QDateTime(day.addDays(1), QTime(0, 0)));
    QList<QVariantMap> rows;

    // An empty bill date is stored either as null or as an empty text; nullif makes both null, and
    // coalesce then falls back to the creation time. The left joins keep bills that have no pay
    // line or whose card is not found. A bill with two pay lines of type 2 gives two rows, each
    // with its own intPayDetailID.
    TDAOQuery t(
        db,
        QStringLiteral("select a.intID, a.vhrCode, a.intMemberCardID, a.vhrMemberCardNO, a.vhrMemberCardType,"
                       " a.vhrMemberName, a.dtmCreateTime, a.dtmBillDate, a.decAccountMoney, a.decFUNDMoney,"
                       " p.intID as intPayDetailID, p.intPayMode, p.intCardDetailID, c.intMemberID"
                       " from SaveMoneyBill a"
                       " left join Sale_BillPayDetails p on p.intBillID = a.intID and p.intType = 2"
                       " left join Member_CardInfo c on c.intID = a.intMemberCardID"
                       " where coalesce(nullif(a.dtmBillDate, ''), a.dtmCreateTime) >= :begin"
                       " and coalesce(nullif(a.dtmBillDate, ''), a.dtmCreateTime) < :end"));
    t.bind(QStringLiteral("begin"), begin);
    t.bind(QStringLiteral("end"), end);
    t.open();
    while (t.next()) {
        // The same fallback as in the query's condition, so the date shown is the one that placed
        // the bill in this day.
        const QVariant billDate = t.value(QStringLiteral("dtmBillDate"));
        rows << QVariantMap{{QStringLiteral("intType"), int(TopUpRow)},
                            {QStringLiteral("intDetailID"), t.value(QStringLiteral("intID"))},
                            {QStringLiteral("intPayDetailID"), t.value(QStringLiteral("intPayDetailID"))},
                            {QStringLiteral("intCardDetailID"), t.value(QStringLiteral("intCardDetailID"))},
                            {QStringLiteral("intCardID"), t.value(QStringLiteral("intMemberCardID"))},
                            {QStringLiteral("intMemberID"), t.value(QStringLiteral("intMemberID"))},
                            {QStringLiteral("vhrCardNo"), t.value(QStringLiteral("vhrMemberCardNO"))},
                            {QStringLiteral("vhrCardType"), t.value(QStringLiteral("vhrMemberCardType"))},
                            {QStringLiteral("vhrMemberName"), t.value(QStringLiteral("vhrMemberName"))},
                            {QStringLiteral("vhrBillCode"), t.value(QStringLiteral("vhrCode"))},
                            {QStringLiteral("dtmTime"), t.value(QStringLiteral("dtmCreateTime"))},
                            {QStringLiteral("dtmBillDate"), billDate.toString().isEmpty()
                                                                ? t.value(QStringLiteral("dtmCreateTime"))
                                                                : billDate},
                            {QStringLiteral("decInMoney"), t.value(QStringLiteral("decAccountMoney"))},
                            {QStringLiteral("decInFundMoney"), t.value(QStringLiteral("decFUNDMoney"))},
                            {QStringLiteral("intPayMode"), t.value(QStringLiteral("intPayMode"))}};
    }
    t.close();

    TDAOQuery w(db, QStringLiteral("select * from Card_WithdrawalRecords"
                                   " where coalesce(nullif(dtmBillDate, ''), dtmTime) >= :begin"
                                   " and coalesce(nullif(dtmBillDate, ''), dtmTime) < :end"));
    w.bind(QStringLiteral("begin"), begin);
    w.bind(QStringLiteral("end"), end);
    w.open();
    while (w.next()) {
        // Pay line, pay mode and bill date stay unset here. ChangePayMode refuses the row by its
        // intType before it would read any of them.
        rows << QVariantMap{{QStringLiteral("intType"), int(WithdrawalRow)},
                            {QStringLiteral("intDetailID"), 0},
                            {QStringLiteral("intCardID"), w.value(QStringLiteral("intCardID"))},
                            {QStringLiteral("vhrCardNo"), w.value(QStringLiteral("vhrCardNO"))},
                            {QStringLiteral("vhrCardType"), w.value(QStringLiteral("vhrCardType"))},
                            {QStringLiteral("vhrMemberName"), w.value(QStringLiteral("vhrMemberName"))},
                            {QStringLiteral("vhrBillCode"), w.value(QStringLiteral("vhrBillCode"))},
                            {QStringLiteral("dtmTime"), w.value(QStringLiteral("dtmTime"))},
                            {QStringLiteral("decOutMoney"), w.value(QStringLiteral("decMoney"))}};
    }
    // The order follows dtmTime, not the bill date, so a bill dated to this day but entered later
    // stands by its time of entry. Times are compared as text, which relies on a format that sorts
    // by time. The sort is stable: at equal times top-ups stay ahead of withdrawals, as they were
    // added first.
    std::stable_sort(rows.begin(), rows.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value(QStringLiteral("dtmTime")).toString() > b.value(QStringLiteral("dtmTime")).toString();
    });
    for (const QVariantMap& row : rows)
        MemoryTable::Append(table, row);
}

// The old pay mode, the member and the amount are taken from the row as passed and are not read
// again here, so the row has to match what is stored.
void TCardDayDeposits::ChangePayMode(const QVariantMap& row, int newPayMode)
{
    if (row.value(QStringLiteral("intType")).toInt() != TopUpRow)
        RaiseError(QStringLiteral("当前记录不是存款记录"));
    // A bill without a pay line has a null id from the left join, which toInt reads as 0, so it is
    // stopped here before a transaction is opened.
    if (row.value(QStringLiteral("intPayDetailID")).toInt() <= 0)
        RaiseError(QStringLiteral("该存款没有结算记录,不能修改结算方式"));
    // The changed pay line goes to head office through the upload queue: its
    // entry is written in the change's unit, and a queue that cannot be
    // written takes the change back.
    const QSqlDatabase db = dm_DAO->Connection();
    TransactionGuard unit(db);
    // The credit charge is the money paid, as when a top-up is paid by
    // member credit.
    dm_AccountMgr->ChangeTopUpPayMode(
        row.value(QStringLiteral("intDetailID")).toInt(), row.value(QStringLiteral("intPayMode")).toInt(),
        row.value(QStringLiteral("vhrBillCode")).toString(), row.value(QStringLiteral("intMemberID")).toInt(),
        row.value(QStringLiteral("intCardDetailID")).toInt(),
        Money::fromVariant(row.value(QStringLiteral("decInFundMoney"))), newPayMode);
    // An empty function counts as false, so without an installed queue the change is still made
    // and committed. With one, the entry is written before the commit, so an error raised by it
    // leaves the change uncommitted.
    if (UploadQueue())
        UploadQueue()(db, QStringLiteral("savemoneybill_paydetails"), QString(),
                      row.value(QStringLiteral("intPayDetailID")).toInt(), 1, false);
    unit.commit();
}

QDate TCardDayDeposits::ChangedDay(const QVariantMap& row)
{
    const QDateTime billDate = DbTime::fromText(row.value(QStringLiteral("dtmBillDate")).toString());
    // A valid bill date is used as it is; only the plain time is converted to a business date. If
    // dm_Common is not set, the calendar date of that time is used.
    if (billDate.isValid())
        return billDate.date();
    const QDateTime time = DbTime::fromText(row.value(QStringLiteral("dtmTime")).toString());
    return dm_Common ? dm_Common->GetBusinessDate(time) : time.date();
}

TCardDayDeposits::TEnqueueRecord& TCardDayDeposits::UploadQueue()
{
    // The static starts out empty at the first call and is returned by reference, so assigning to
    // UploadQueue() installs the function for all later changes.
    static TEnqueueRecord queue;
    return queue;
}
