#include "reports/MemberMoneyReports.h"

#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "members/MemoryTable.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <algorithm>
#include <numeric>

namespace {

// Income as it is, everything else negative.
QString expenseSignedMoney()
{
    return QStringLiteral("b.decPayMoney * (case when a.intBillType = 2 then 1 else -1 end)");
}

QString expenseLiveBills()
{
    return QStringLiteral("from Expense_Bill a left join Expense_BillEntry b on a.intID = b.intBillID"
                          " where (a.intIsDel is null or a.intIsDel = 0) and (a.dtmBackOutTime is null)");
}

// The first payment line of a deposit in one pay mode; link ties the line
// to the deposit. The lines of a ledger row are found by their extra id's
// index: most pay lines have none, and the statistics then make a scan of
// every pay line per row look cheaper.
QString memberMoneyPayColumns(const QString& link)
{
    const QString lines =
        link == QLatin1String("z.intExtraID")
            ? QStringLiteral("Sale_BillPayDetails z indexed by IX_Sale_BillPayDetails_Extra")
            : QStringLiteral("Sale_BillPayDetails z");
    struct PayColumn
    {
        int mode;
        const char* name;
    };
    static const PayColumn columns[] = {
        {1, "现金收入"}, {6, "银行卡收入"}, {10, "会员挂账"}, {8, "免单"}, {5, "优惠券"}};
    QString sql;
    for (const PayColumn& c : columns)
        sql += QStringLiteral(", (select z.decPayMoney from %4 where %1 = a.intID"
                              " and z.intPayMode = %2 and z.intType = 2 order by z.intID limit 1) as %3")
                   .arg(link)
                   .arg(c.mode)
                   .arg(QString::fromUtf8(c.name), lines);
    return sql;
}

// A ledger row's account, card, member and card type.
QString memberMoneyLedgerJoins()
{
    return QStringLiteral(" left join Member_Account b on a.intAccountID = b.intID"
                          " left join Member_CardInfo c on b.intMemberCardID = c.intID"
                          " left join Member_Info d on c.intMemberID = d.intID"
                          " left join Member_CardType e on c.intCardTypeID = e.intID");
}

QString memberMoneyLedgerFrom(const QString& access = QString())
{
    return QStringLiteral(" from Member_AccountDetail a") + access + memberMoneyLedgerJoins() +
           QStringLiteral(" where (a.intDataType = 1 or a.intDataType = 2)"
                          " and exists (select 1 from Member_Account where intID = a.intAccountID and "
                          "(intType is null or intType = 1))");
}

QString memberMoneyWhen(int dataType, const QString& value, const QString& otherwise = QStringLiteral("null"))
{
    return QStringLiteral("(case when a.intDataType = %1 then %2 else %3 end)")
        .arg(dataType)
        .arg(value, otherwise);
}

} // namespace

// ---------------------------------------------------------------- expense

QString TExpenseReports::EntrySql()
{
    return QStringLiteral(
               "select a.intID, a.vhrBillCode, a.dtmBillDate, a.vhrDoMan, a.intBillType, b.vhrItemName, ") +
           expenseSignedMoney() + QStringLiteral(" as decPayMoney, a.vhrFillMan, a.vhrRemark ") +
           expenseLiveBills();
}

QString TExpenseReports::ItemTotalSql()
{
    return QStringLiteral("select b.vhrItemName, sum(") + expenseSignedMoney() +
           QStringLiteral(") as PayMoney ") + expenseLiveBills() +
           QStringLiteral(" %s group by b.vhrItemName");
}

QStringList TExpenseReports::ItemNames(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select distinct vhrItemName from Expense_BillEntry")))
        RaiseError(query.lastError().text());
    QStringList names;
    while (query.next()) {
        const QString name = query.value(0).toString();
        if (!name.trimmed().isEmpty())
            names << name;
    }
    return names;
}

void TExpenseReports::AppendAudit(TReportCondition& condition, AuditState state)
{
    if (state == NotAudited)
        condition.Append(QStringLiteral(" and a.dtmAuditTime is null"));
    else if (state == Audited)
        condition.Append(QStringLiteral(" and a.dtmAuditTime is not null"));
}

void TExpenseReports::AppendBillDates(TReportCondition& condition, const QDate& first, const QDate& last)
{
    condition.AppendDateRange(QStringLiteral("a.dtmBillDate"), first, last);
}

void TExpenseReports::AppendItem(TReportCondition& condition, const QString& itemName)
{
    condition.AppendEquals(QStringLiteral("b.vhrItemName"), itemName);
}

void TExpenseReports::AppendBillType(TReportCondition& condition, const QString& typeCode)
{
    condition.AppendEquals(QStringLiteral("a.intBillType"), typeCode.toInt());
}

// ---------------------------------------------------------------- member money

void TMemberMoneyReports::Conditions::Clear()
{
    sales.Clear();
    ledger.Clear();
    bills.Clear();
    withdrawals.Clear();
    days = 0;
    oneCard = false;
}

void TMemberMoneyReports::Conditions::AppendKind(Kind kind)
{
    if (kind == Deposits) {
        ledger.Append(QStringLiteral(" and (a.intDataType = 1)"));
        withdrawals.Append(QStringLiteral(" and (a.intID < 0)"));
    } else if (kind == Withdrawals) {
        ledger.Append(QStringLiteral(" and (a.intDataType = 2)"));
        bills.Append(QStringLiteral(" and (a.intID < 0)"));
    }
}

void TMemberMoneyReports::Conditions::AppendDates(const QDate& first, const QDate& last)
{
    sales.AppendDateRange(QStringLiteral("a.dtmFillDate"), first, last);
    ledger.AppendDateRange(QStringLiteral("a.dtmOPDateTime"), first, last);
    bills.AppendDateRange(QStringLiteral("a.dtmCreateTime"), first, last);
    withdrawals.AppendDateRange(QStringLiteral("a.dtmTime"), first, last);
    days = int(first.daysTo(last)) + 1;
}

void TMemberMoneyReports::Conditions::AppendCardNO(const QString& cardNO)
{
    sales.AppendEquals(QStringLiteral("a.vhrBuyerCardCode"), cardNO);
    ledger.AppendEquals(QStringLiteral("c.vhrCardNO"), cardNO);
    bills.AppendEquals(QStringLiteral("a.vhrMemberCardNO"), cardNO);
    withdrawals.AppendEquals(
        QStringLiteral("(select z.vhrCardNO from Member_CardInfo z where z.intID = a.intCardID limit 1)"),
        cardNO);
    oneCard = true;
}

QStringList TMemberMoneyReports::InOutFields()
{
    return {QStringLiteral("DataType"),
            QStringLiteral("Time"),
            QStringLiteral("MemberCardNO"),
            QStringLiteral("CardType"),
            QStringLiteral("MemberName"),
            QStringLiteral("BillCode"),
            QStringLiteral("SaveAccountMoney"),
            QStringLiteral("SaveFundMoney"),
            QStringLiteral("SaveMoney_Cash"),
            QStringLiteral("SaveMoney_Bank"),
            QStringLiteral("SaveMoney_Credit"),
            QStringLiteral("SaveMoney_Free"),
            QStringLiteral("SaveMoney_Ticket"),
            QStringLiteral("Withdrawal"),
            QStringLiteral("TotalMoney"),
            QStringLiteral("TotalFundMoney"),
            QStringLiteral("OpMan")};
}

namespace {

// The money report's columns of a ledger row.
QString inOutLedgerColumns()
{
    return QStringLiteral("select (case when a.intDataType = 1 then '存款' else '取款' end) as 类型,"
                          " a.dtmOPDateTime, c.vhrCardNO, e.vhrName, d.vhrName, a.vhrOPKey, ") +
           memberMoneyWhen(1, QStringLiteral("a.decAccountMoney")) + QStringLiteral(" as 充值金额, ") +
           memberMoneyWhen(1, QStringLiteral("a.decFundMoney")) + QStringLiteral(" as 实收金额") +
           memberMoneyPayColumns(QStringLiteral("z.intExtraID")) + QStringLiteral(", ") +
           memberMoneyWhen(2, QStringLiteral("a.decAccountMoney")) + QStringLiteral(" as 取款金额, ") +
           memberMoneyWhen(1, QStringLiteral("a.decAccountMoney"), QStringLiteral("0")) +
           QStringLiteral(" - ") +
           memberMoneyWhen(2, QStringLiteral("a.decAccountMoney"), QStringLiteral("0")) +
           QStringLiteral(" as 合计, ") +
           memberMoneyWhen(1, QStringLiteral("a.decFundMoney"), QStringLiteral("0")) + QStringLiteral(" - ") +
           memberMoneyWhen(2, QStringLiteral("a.decAccountMoney"), QStringLiteral("0")) +
           QStringLiteral(" as 实收合计, a.vhrOPMan");
}

} // namespace

QString TMemberMoneyReports::InOutLedgerSql()
{
    return inOutLedgerColumns() + memberMoneyLedgerFrom();
}

QString TMemberMoneyReports::InOutBillSql()
{
    return QStringLiteral(
               "select '存款', a.dtmCreateTime, a.vhrMemberCardNO, a.vhrMemberCardType, a.vhrMemberName,"
               " a.vhrCode, a.decAccountMoney, a.decFUNDMoney") +
           memberMoneyPayColumns(QStringLiteral("z.intBillID")) +
           QStringLiteral(", null, a.decAccountMoney, a.decFUNDMoney, a.vhrCreateMan"
                          " from SaveMoneyBill a where a.intSaleType = 3");
}

QString TMemberMoneyReports::InOutWithdrawalSql()
{
    return QStringLiteral(
        "select '取款', a.dtmTime, a.vhrCardNO, a.vhrCardType, a.vhrMemberName, a.vhrBillCode,"
        " null, null, null, null, null, null, null, a.decMoney, -a.decMoney, -a.decMoney, ''"
        " from Card_WithdrawalRecords a where a.intSaleType = 3");
}

QStringList TMemberMoneyReports::HistoryFields()
{
    return {QStringLiteral("DataType"),      QStringLiteral("CardType"),
            QStringLiteral("CardNO"),        QStringLiteral("MemberName"),
            QStringLiteral("Time"),          QStringLiteral("BillCode"),
            QStringLiteral("ItemName"),      QStringLiteral("Amount"),
            QStringLiteral("DiscountTotal"), QStringLiteral("SaveAccountMoney"),
            QStringLiteral("SaveFUNDMoney"), QStringLiteral("WithdrawalMoney"),
            QStringLiteral("OPMan")};
}

QString TMemberMoneyReports::HistorySaleSql()
{
    return QStringLiteral(
        "select '消费', (select vhrCardTypeName from Member_CardInfo where intMemberID = a.intBuyerID"
        " and vhrCardNO = a.vhrBuyerCardCode order by intID desc limit 1) as 会员卡类型,"
        " a.vhrBuyerCardCode, a.vhrBuyerName, a.dtmFillDate, a.vhrBillCode, b.vhrItemName, b.decAmount,"
        " b.decDiscountTotal, 0, 0, 0, b.vhrEmployeeName"
        " from Sale_Bill a left join Sale_BillEntry b on a.intID = b.intBillID"
        " where (a.intIsAccount = 1) and (a.intBackOut is null or a.intBackOut <> 1) and (a.intBuyerType = "
        "3)");
}

QString TMemberMoneyReports::HistoryLedgerSql()
{
    return QStringLiteral(
               "select (case when a.intDataType = 1 then '存款' else '取款' end) as 类型,"
               " e.vhrName, c.vhrCardNO, d.vhrName, a.dtmOPDateTime, a.vhrOPKey, '', null, null, ") +
           memberMoneyWhen(1, QStringLiteral("a.decAccountMoney")) + QStringLiteral(", ") +
           memberMoneyWhen(1, QStringLiteral("a.decFundMoney")) + QStringLiteral(", ") +
           memberMoneyWhen(2, QStringLiteral("a.decAccountMoney")) + QStringLiteral(", a.vhrOPMan") +
           memberMoneyLedgerFrom();
}

QString TMemberMoneyReports::HistoryBillSql()
{
    return QStringLiteral(
        "select '存款', a.vhrMemberCardType, a.vhrMemberCardNO, a.vhrMemberName, a.dtmCreateTime,"
        " a.vhrCode, '', null, null, a.decAccountMoney, a.decFUNDMoney, null, a.vhrCreateMan"
        " from SaveMoneyBill a where a.intSaleType = 3");
}

QString TMemberMoneyReports::HistoryWithdrawalSql()
{
    return QStringLiteral(
        "select '取款', a.vhrCardType, a.vhrCardNO, a.vhrMemberName, a.dtmTime, a.vhrBillCode,"
        " '', null, null, null, null, a.decMoney, ''"
        " from Card_WithdrawalRecords a where a.intSaleType = 3");
}

namespace {

// The money report's sources with their conditions, each condition's
// placeholders renamed apart (":s1c1", ...) so that one statement or one
// list can take the values of all of them.
QList<QPair<QString, QString>> inOutSources(const TMemberMoneyReports::Conditions& c, QVariantMap& values)
{
    const QList<QPair<QString, const TReportCondition*>> sources{
        {TMemberMoneyReports::InOutLedgerSql(), &c.ledger},
        {TMemberMoneyReports::InOutBillSql(), &c.bills},
        {TMemberMoneyReports::InOutWithdrawalSql(), &c.withdrawals}};
    static const QRegularExpression placeholder(QStringLiteral(":c([0-9]+)\\b"));
    QList<QPair<QString, QString>> out;
    for (int i = 0; i < sources.size(); ++i) {
        const QString prefix = QStringLiteral(":s%1c").arg(i + 1);
        QString condition = sources.at(i).second->Text();
        condition.replace(placeholder, prefix + QStringLiteral("\\1"));
        const QVariantMap own = sources.at(i).second->Values();
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            values.insert(prefix + it.key().mid(2), it.value());
        out.append({sources.at(i).first, condition});
    }
    return out;
}

// The SQL's columns named as the fields, in order.
QString namedColumns(const QString& sql, const QStringList& fields)
{
    return QStringLiteral("with t(") + fields.join(QStringLiteral(", ")) + QStringLiteral(") as (") + sql +
           QStringLiteral(") select * from t");
}

} // namespace

void TMemberMoneyReports::OpenInOutList(TStreamedTable* table, const Conditions& conditions,
                                        const QSqlDatabase& db)
{
    QVariantMap values;
    const QList<QPair<QString, QString>> sources = inOutSources(conditions, values);
    // The ledger rows of years run to hundreds of thousands: their ids are
    // put in order first and each row's columns worked out only as the list
    // reads it ("limit -1" keeps the ordered ids a list of their own, read
    // in their order). The ids of a range of days come from the date index;
    // those of more than a year of all cards are read in the order written,
    // so that the first rows show without ordering them all.
    const bool inOrderWritten = !conditions.oneCard && (conditions.days <= 0 || conditions.days > 366);
    QStringList parts{
        namedColumns(inOutLedgerColumns() + QStringLiteral(" from (select a.intID") +
                         memberMoneyLedgerFrom(inOrderWritten ? QStringLiteral(" not indexed") : QString()) +
                         sources.at(0).second +
                         QStringLiteral(" order by a.intID limit -1) k"
                                        " cross join Member_AccountDetail a on a.intID = k.intID") +
                         memberMoneyLedgerJoins(),
                     InOutFields())};
    for (int i = 1; i < sources.size(); ++i)
        parts << namedColumns(
            sources.at(i).first + sources.at(i).second + QStringLiteral(" order by a.intID"), InOutFields());
    table->Open(db, parts, values);
}

QStringList TMemberMoneyReports::InOutSumFields()
{
    return {QStringLiteral("SaveAccountMoney"), QStringLiteral("SaveFundMoney"),
            QStringLiteral("SaveMoney_Cash"),   QStringLiteral("SaveMoney_Bank"),
            QStringLiteral("SaveMoney_Credit"), QStringLiteral("SaveMoney_Free"),
            QStringLiteral("SaveMoney_Ticket"), QStringLiteral("Withdrawal"),
            QStringLiteral("TotalMoney"),       QStringLiteral("TotalFundMoney")};
}

TMemberMoneyReports::InOutTotals TMemberMoneyReports::InOutTotalsOf(const Conditions& conditions,
                                                                    const QSqlDatabase& db)
{
    QVariantMap values;
    QStringList all;
    for (const auto& [sql, condition] : inOutSources(conditions, values))
        all << sql + condition;
    const QStringList fields = InOutSumFields();
    // Each value at the four decimals of an amount, as the footers of the
    // other lists sum them.
    QStringList expressions{QStringLiteral("count(*)")};
    for (const QString& f : fields)
        expressions << QStringLiteral("sum(round(t.%1, 4))").arg(f);
    const QVariantList sums = TReportSql::Aggregates(
        db, namedColumns(all.join(QStringLiteral(" union all ")), InOutFields()), values, expressions);
    InOutTotals totals;
    totals.rows = sums.value(0).toLongLong();
    for (int i = 0; i < fields.size(); ++i)
        totals.sums.insert(fields.at(i), Money::fromVariant(sums.value(i + 1)));
    return totals;
}

void TMemberMoneyReports::Gather(QStandardItemModel* table, const QList<Source>& sources,
                                 const QSqlDatabase& db, const std::function<void()>& step)
{
    QStringList fields;
    for (int c = 0; c < table->columnCount(); ++c)
        fields << table->headerData(c, Qt::Horizontal, DataSetFields::FieldNameRole).toString();
    for (const Source& source : sources) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // Each source's rows in the order they were written (a bill's entries
        // after it), whichever index finds them.
        const QString sql = TReportSql::Build(source.sql, TReportSqlMode::Append, source.condition->Text()) +
                            (source.sql.contains(QStringLiteral("Sale_BillEntry b"))
                                 ? QStringLiteral(" order by a.intID, b.intID")
                                 : QStringLiteral(" order by a.intID"));
        if (!query.prepare(sql))
            RaiseError(query.lastError().text());
        const QVariantMap values = source.condition->Values();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            query.bindValue(it.key(), it.value());
        if (!query.exec())
            RaiseError(query.lastError().text());
        if (step)
            step();
        while (query.next()) {
            QVariantMap row;
            const int count = std::min<int>(int(fields.size()), query.record().count());
            for (int c = 0; c < count; ++c) {
                const QVariant v = query.value(c);
                if (!v.isNull())
                    row.insert(fields.at(c), v);
            }
            MemoryTable::Append(table, row);
            if (step)
                step();
        }
    }
}

void TMemberMoneyReports::SortByField(QStandardItemModel* table, const QString& field)
{
    // The rows' own cells are moved into the order: nothing is copied.
    const int column = DataSetFields::fieldIndex(table, field, Qt::CaseSensitive);
    const int rows = table->rowCount();
    if (column < 0 || rows < 2)
        return;
    QStringList keys;
    keys.reserve(rows);
    for (int r = 0; r < rows; ++r)
        keys << table->data(table->index(r, column)).toString();
    QList<int> order(rows);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys.at(a) < keys.at(b); });
    QList<QList<QStandardItem*>> cells(rows);
    for (int r = rows - 1; r >= 0; --r)
        cells[r] = table->takeRow(r);
    for (int r : std::as_const(order))
        table->appendRow(cells.at(r));
}

QString TMemberMoneyReports::CardListSql()
{
    // Neither the card's password nor its safety key is read.
    return QStringLiteral(
        "select a.intID, a.vhrCardNO, a.intMemberID, c.vhrCode as vhrMemberCode, c.vhrName as vhrMemberName,"
        " c.vhrShortCode, c.vhrSex, c.vhrCardID, c.vhrAddress, c.vhrPostCode, c.dtmBirthday, c.vhrTel,"
        " c.vhrMobilePhone, c.vhrBirthday, c.intIsCNBirth, c.vhrIntroducer, a.intCardTypeID,"
        " b.vhrCode as vhrCardTypeCode, b.vhrName as vhrCardTypeName, b.decJFRate, a.decDiscount, "
        "a.decCredit,"
        " a.intStatus, a.vhrStatusReason, a.txtRemark, a.vhrCreateMan, a.dtmCreateTime, a.vhrEditMan,"
        " a.dtmEditTime, a.intSaleType, a.decTimeMoney, a.decTimeRate, a.intTime,"
        " (select intID from Member_Account where intMemberCardID = a.intID order by intID limit 1) as "
        "intAccountID,"
        " (case when a.intSaleType = 3 then"
        " (select round(sum(y.decFundSurplus), 2) from Card_AccountSet z"
        " left join Member_Account y on z.intAccountID = y.intID"
        " where z.intCardID = a.intID and (z.intAccountCate = 1 or z.intAccountCate = 3))"
        " else (select round(sum(w.decAccountMoney * w.intProperty), 2) from Member_AccountDetail w"
        " inner join Member_Account v on w.intAccountID = v.intID where v.intMemberCardID = a.intID"
        " and (v.intType is null or v.intType = 1))"
        " end) as Balance,"
        " (select decMoneySurplus from Member_Account where intID = a.intCentAccountID limit 1) as JF,"
        " c.decCreditLimitMoney,"
        " (select decMoneySurplus from Member_Account where intID = c.intMemberCreditAccountID limit 1)"
        " as decMoneySurplus"
        " from Member_CardInfo a"
        " left join Member_CardType b on a.intCardTypeID = b.intID"
        " left join Member_Info c on a.intMemberID = c.intID"
        " where (a.vhrStatusReason is null"
        " or (a.vhrStatusReason <> '退卡' and a.vhrStatusReason <> '顾客信息删除'))");
}

QString TMemberMoneyReports::CardListOrder()
{
    return QStringLiteral(" order by a.vhrCardNO");
}

void TMemberMoneyReports::AppendCardType(TReportCondition& condition, qintptr cardTypeId)
{
    condition.AppendEquals(QStringLiteral("a.intCardTypeID"), cardTypeId);
}

void TMemberMoneyReports::AppendCardListCardNO(TReportCondition& condition, const QString& cardNO)
{
    condition.AppendEquals(QStringLiteral("a.vhrCardNO"), cardNO);
}

void TMemberMoneyReports::AppendCreateDates(TReportCondition& condition, const QDate& first,
                                            const QDate& last)
{
    condition.AppendDateRange(QStringLiteral("a.dtmCreateTime"), first, last);
}

QList<QPair<qintptr, QString>> TMemberMoneyReports::CardTypes(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select intID, vhrName from Member_CardType where (intIsStop is null)"
                                   " or (intIsStop = 0) order by intShowNO, vhrCode")))
        RaiseError(query.lastError().text());
    QList<QPair<qintptr, QString>> types;
    while (query.next())
        types.append({qintptr(query.value(0).toLongLong()), query.value(1).toString()});
    return types;
}

// ---------------------------------------------------------------- gifts

QString TGiftReports::EntrySql()
{
    return QStringLiteral(
        "select a.*, b.vhrName as vhrGiftName"
        " from CentConvertGift a left join Gift b on a.intGiftID = b.intID where a.intID > 0");
}

QString TGiftReports::TotalSql()
{
    return QStringLiteral("select coalesce(b.vhrName, '') as vhrGiftName, sum(a.decAmount) as decAmount,"
                          " sum(a.decTotalCent) as decTotalCent"
                          " from CentConvertGift a left join Gift b on a.intGiftID = b.intID"
                          " where a.intID > 0 [sLookUp] group by coalesce(b.vhrName, '')");
}

void TGiftReports::AppendDates(TReportCondition& condition, const QDate& first, const QDate& last)
{
    condition.AppendDateRange(QStringLiteral("a.dtmCreateTime"), first, last);
}

void TGiftReports::AppendCardNO(TReportCondition& condition, const QString& cardNO)
{
    condition.AppendEquals(QStringLiteral("a.vhrMemberCardNO"), cardNO);
}
