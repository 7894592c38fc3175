#include "reports/MemberMoneyReports.h"

#include "core/Errors.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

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
    // Named as the money report's fields: cash, bank card, member credit,
    // free and coupon.
    static const PayColumn columns[] = {{1, "SaveMoney_Cash"},
                                        {6, "SaveMoney_Bank"},
                                        {10, "SaveMoney_Credit"},
                                        {8, "SaveMoney_Free"},
                                        {5, "SaveMoney_Ticket"}};
    QString sql;
    for (const PayColumn& c : columns)
        sql += QStringLiteral(", (select z.decPayMoney from %4 where %1 = a.intID"
                              " and z.intPayMode = %2 and z.intType = 2 order by z.intID limit 1) as %3")
                   .arg(link)
                   .arg(c.mode)
                   .arg(QString::fromLatin1(c.name), lines);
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

// The money rows of the ledger of money accounts (an account whose type is
// empty or 1). With the joins the account is joined by its id (its own and
// only row); without them (a sum over the rows, nothing asked of the card,
// member or type) the account's type is read from its index, which the
// query planner does not pick itself over the account's row.
QString memberMoneyLedgerFrom(const QString& access = QString(), bool joins = true)
{
    const QString rows = QStringLiteral(" where (a.intDataType = 1 or a.intDataType = 2)");
    if (joins)
        return QStringLiteral(" from Member_AccountDetail a") + access +
               QStringLiteral(" join Member_Account b on a.intAccountID = b.intID"
                              " left join Member_CardInfo c on b.intMemberCardID = c.intID"
                              " left join Member_Info d on c.intMemberID = d.intID"
                              " left join Member_CardType e on c.intCardTypeID = e.intID") +
               rows + QStringLiteral(" and (b.intType is null or b.intType = 1)");
    return QStringLiteral(" from Member_AccountDetail a") + access + rows +
           QStringLiteral(" and exists (select 1 from Member_Account indexed by IX_Member_Account_IdType"
                          " where intID = a.intAccountID and (intType is null or intType = 1))");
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

// The money report's summed columns (InOutSumFields) of a ledger row, of a
// deposit bill and of a withdrawal, named as its fields (the list reads its
// columns by these names); the texts are made once.
QString inOutLedgerMoney()
{
    static const QString text =
        memberMoneyWhen(1, QStringLiteral("a.decAccountMoney")) + QStringLiteral(" as SaveAccountMoney, ") +
        memberMoneyWhen(1, QStringLiteral("a.decFundMoney")) + QStringLiteral(" as SaveFundMoney") +
        memberMoneyPayColumns(QStringLiteral("z.intExtraID")) + QStringLiteral(", ") +
        memberMoneyWhen(2, QStringLiteral("a.decAccountMoney")) + QStringLiteral(" as Withdrawal, ") +
        memberMoneyWhen(1, QStringLiteral("a.decAccountMoney"), QStringLiteral("0")) + QStringLiteral(" - ") +
        memberMoneyWhen(2, QStringLiteral("a.decAccountMoney"), QStringLiteral("0")) +
        QStringLiteral(" as TotalMoney, ") +
        memberMoneyWhen(1, QStringLiteral("a.decFundMoney"), QStringLiteral("0")) + QStringLiteral(" - ") +
        memberMoneyWhen(2, QStringLiteral("a.decAccountMoney"), QStringLiteral("0")) +
        QStringLiteral(" as TotalFundMoney");
    return text;
}

QString inOutBillMoney()
{
    static const QString text =
        QStringLiteral("a.decAccountMoney as SaveAccountMoney, a.decFUNDMoney as SaveFundMoney") +
        memberMoneyPayColumns(QStringLiteral("z.intBillID")) +
        QStringLiteral(", null as Withdrawal, a.decAccountMoney as TotalMoney,"
                       " a.decFUNDMoney as TotalFundMoney");
    return text;
}

QString inOutWithdrawalMoney()
{
    return QStringLiteral("null as SaveAccountMoney, null as SaveFundMoney, null as SaveMoney_Cash,"
                          " null as SaveMoney_Bank, null as SaveMoney_Credit, null as SaveMoney_Free,"
                          " null as SaveMoney_Ticket, a.decMoney as Withdrawal, -a.decMoney as TotalMoney,"
                          " -a.decMoney as TotalFundMoney");
}

QString inOutBillFrom()
{
    return QStringLiteral(" from SaveMoneyBill a where a.intSaleType = 3");
}

QString inOutWithdrawalFrom()
{
    return QStringLiteral(" from Card_WithdrawalRecords a where a.intSaleType = 3");
}

// The money report's columns of a ledger row.
QString inOutLedgerColumns()
{
    static const QString text =
        QStringLiteral("select (case when a.intDataType = 1 then '存款' else '取款' end) as DataType,"
                       " a.dtmOPDateTime as Time, c.vhrCardNO as MemberCardNO, e.vhrName as CardType,"
                       " d.vhrName as MemberName, a.vhrOPKey as BillCode, ") +
        inOutLedgerMoney() + QStringLiteral(", a.vhrOPMan as OpMan");
    return text;
}

} // namespace

QString TMemberMoneyReports::InOutLedgerSql()
{
    return inOutLedgerColumns() + memberMoneyLedgerFrom();
}

QString TMemberMoneyReports::InOutBillSql()
{
    return QStringLiteral(
               "select '存款' as DataType, a.dtmCreateTime as Time, a.vhrMemberCardNO as MemberCardNO,"
               " a.vhrMemberCardType as CardType, a.vhrMemberName as MemberName, a.vhrCode as BillCode, ") +
           inOutBillMoney() + QStringLiteral(", a.vhrCreateMan as OpMan") + inOutBillFrom();
}

QString TMemberMoneyReports::InOutWithdrawalSql()
{
    return QStringLiteral(
               "select '取款' as DataType, a.dtmTime as Time, a.vhrCardNO as MemberCardNO,"
               " a.vhrCardType as CardType, a.vhrMemberName as MemberName, a.vhrBillCode as BillCode, ") +
           inOutWithdrawalMoney() + QStringLiteral(", '' as OpMan") + inOutWithdrawalFrom();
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

namespace {

// The history's sources, each as its columns and the rest of its statement.
QString historySaleColumns()
{
    return QStringLiteral(
        "select '消费', (select vhrCardTypeName from Member_CardInfo where intMemberID = a.intBuyerID"
        " and vhrCardNO = a.vhrBuyerCardCode order by intID desc limit 1) as 会员卡类型,"
        " a.vhrBuyerCardCode, a.vhrBuyerName, a.dtmFillDate, a.vhrBillCode, b.vhrItemName, b.decAmount,"
        " b.decDiscountTotal, 0, 0, 0, b.vhrEmployeeName");
}

QString historySaleFrom()
{
    return QStringLiteral(
        " from Sale_Bill a left join Sale_BillEntry b on a.intID = b.intBillID"
        " where (a.intIsAccount = 1) and (a.intBackOut is null or a.intBackOut <> 1) and (a.intBuyerType = "
        "3)");
}

QString historyLedgerColumns()
{
    return QStringLiteral(
               "select (case when a.intDataType = 1 then '存款' else '取款' end) as 类型,"
               " e.vhrName, c.vhrCardNO, d.vhrName, a.dtmOPDateTime, a.vhrOPKey, '', null, null, ") +
           memberMoneyWhen(1, QStringLiteral("a.decAccountMoney")) + QStringLiteral(", ") +
           memberMoneyWhen(1, QStringLiteral("a.decFundMoney")) + QStringLiteral(", ") +
           memberMoneyWhen(2, QStringLiteral("a.decAccountMoney")) + QStringLiteral(", a.vhrOPMan");
}

QString historyBillColumns()
{
    return QStringLiteral(
        "select '存款', a.vhrMemberCardType, a.vhrMemberCardNO, a.vhrMemberName, a.dtmCreateTime,"
        " a.vhrCode, '', null, null, a.decAccountMoney, a.decFUNDMoney, null, a.vhrCreateMan");
}

QString historyBillFrom()
{
    return QStringLiteral(" from SaveMoneyBill a where a.intSaleType = 3");
}

QString historyWithdrawalColumns()
{
    return QStringLiteral(
        "select '取款', a.vhrCardType, a.vhrCardNO, a.vhrMemberName, a.dtmTime, a.vhrBillCode,"
        " '', null, null, null, null, a.decMoney, ''");
}

QString historyWithdrawalFrom()
{
    return QStringLiteral(" from Card_WithdrawalRecords a where a.intSaleType = 3");
}

} // namespace

QString TMemberMoneyReports::HistorySaleSql()
{
    return historySaleColumns() + historySaleFrom();
}

QString TMemberMoneyReports::HistoryLedgerSql()
{
    return historyLedgerColumns() + memberMoneyLedgerFrom();
}

QString TMemberMoneyReports::HistoryBillSql()
{
    return historyBillColumns() + historyBillFrom();
}

QString TMemberMoneyReports::HistoryWithdrawalSql()
{
    return historyWithdrawalColumns() + historyWithdrawalFrom();
}

namespace {

// The conditions' texts, each one's placeholders renamed apart (":s1c1",
// ...) so that one statement or one list can take the values of all of them.
QStringList renamedConditions(const QList<const TReportCondition*>& conditions, QVariantMap& values)
{
    static const QRegularExpression placeholder(QStringLiteral(":c([0-9]+)\\b"));
    QStringList out;
    for (int i = 0; i < conditions.size(); ++i) {
        const QString prefix = QStringLiteral(":s%1c").arg(i + 1);
        QString condition = conditions.at(i)->Text();
        condition.replace(placeholder, prefix + QStringLiteral("\\1"));
        const QVariantMap own = conditions.at(i)->Values();
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            values.insert(prefix + it.key().mid(2), it.value());
        out << condition;
    }
    return out;
}

// The money report's sources with their conditions renamed apart.
QList<QPair<QString, QString>> inOutSources(const TMemberMoneyReports::Conditions& c, QVariantMap& values)
{
    const QStringList conditions = renamedConditions({&c.ledger, &c.bills, &c.withdrawals}, values);
    return {{TMemberMoneyReports::InOutLedgerSql(), conditions.at(0)},
            {TMemberMoneyReports::InOutBillSql(), conditions.at(1)},
            {TMemberMoneyReports::InOutWithdrawalSql(), conditions.at(2)}};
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
    // The sources' columns are named as the table's fields. The ids are
    // found without the card, member and type unless a card number asks for
    // them.
    QStringList parts;
    if (conditions.days == 1)
        // A day's rows: put in order with their columns, in one simpler
        // statement.
        parts << sources.at(0).first + sources.at(0).second + QStringLiteral(" order by a.intID");
    else
        parts << inOutLedgerColumns() + QStringLiteral(" from (select a.intID") +
                     memberMoneyLedgerFrom(inOrderWritten ? QStringLiteral(" not indexed") : QString(),
                                           conditions.oneCard) +
                     sources.at(0).second +
                     QStringLiteral(" order by a.intID limit -1) k"
                                    " cross join Member_AccountDetail a on a.intID = k.intID") +
                     memberMoneyLedgerJoins();
    for (int i = 1; i < sources.size(); ++i)
        parts << sources.at(i).first + sources.at(i).second + QStringLiteral(" order by a.intID");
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

namespace {

// The row count and the sums of the fields over the rows of the sources
// (each a statement whose columns are named as the fields), in one
// statement: each source counted and summed on its own and the results
// added, so that no row passes from one statement to another. Each value
// at the four decimals of an amount, as the footers of the other lists sum
// them.
TMemberMoneyReports::Totals totalsOf(const QSqlDatabase& db, const QStringList& sources,
                                     const QVariantMap& values, const QStringList& fields)
{
    QStringList each{QStringLiteral("count(*) as n")}, all{QStringLiteral("sum(t.n)")};
    for (int i = 0; i < fields.size(); ++i) {
        each << QStringLiteral("sum(round(s.%1, 4)) as s%2").arg(fields.at(i)).arg(i);
        all << QStringLiteral("sum(t.s%1)").arg(i);
    }
    QStringList parts;
    for (const QString& source : sources)
        parts << QStringLiteral("select ") + each.join(QStringLiteral(", ")) + QStringLiteral(" from (") +
                     source + QStringLiteral(") s");
    const QVariantList sums =
        TReportSql::Aggregates(db, parts.join(QStringLiteral(" union all ")), values, all);
    TMemberMoneyReports::Totals totals;
    totals.rows = sums.value(0).toLongLong();
    for (int i = 0; i < fields.size(); ++i)
        totals.sums.insert(fields.at(i), Money::fromVariant(sums.value(i + 1)));
    return totals;
}

// The totals of a list whose rows are all read, from its rows.
TMemberMoneyReports::Totals totalsOfRows(const TStreamedTable& list, const QStringList& fields)
{
    TMemberMoneyReports::Totals totals;
    totals.rows = list.rowCount();
    for (const QString& f : fields)
        totals.sums.insert(f, TReportSql::Sum(&list, f));
    return totals;
}

} // namespace

TMemberMoneyReports::Totals TMemberMoneyReports::InOutTotalsOf(const TStreamedTable& list,
                                                               const Conditions& conditions,
                                                               const QSqlDatabase& db)
{
    return list.canFetchMore(QModelIndex()) ? InOutTotalsOf(conditions, db)
                                            : totalsOfRows(list, InOutSumFields());
}

TMemberMoneyReports::Totals TMemberMoneyReports::HistoryTotalsOf(const TStreamedTable& list,
                                                                 const Conditions& conditions,
                                                                 const QSqlDatabase& db)
{
    return list.canFetchMore(QModelIndex()) ? HistoryTotalsOf(conditions, db)
                                            : totalsOfRows(list, HistorySumFields());
}

TMemberMoneyReports::Totals TMemberMoneyReports::InOutTotalsOf(const Conditions& conditions,
                                                               const QSqlDatabase& db)
{
    QVariantMap values;
    const QStringList c =
        renamedConditions({&conditions.ledger, &conditions.bills, &conditions.withdrawals}, values);
    // Only the summed columns of each source, and the ledger's card, member
    // and type only when a card number asks for them.
    const QStringList arms{QStringLiteral("select ") + inOutLedgerMoney() +
                               memberMoneyLedgerFrom(QString(), conditions.oneCard) + c.at(0),
                           QStringLiteral("select ") + inOutBillMoney() + inOutBillFrom() + c.at(1),
                           QStringLiteral("select ") + inOutWithdrawalMoney() + inOutWithdrawalFrom() +
                               c.at(2)};
    return totalsOf(db, arms, values, InOutSumFields());
}

void TMemberMoneyReports::OpenHistoryList(TStreamedTable* table, const Conditions& conditions,
                                          const QSqlDatabase& db)
{
    QVariantMap values;
    const QStringList c = renamedConditions({&conditions.sales, &conditions.ledger, &conditions.ledger,
                                             &conditions.bills, &conditions.withdrawals},
                                            values);
    // The rows of every source in the order of their time, those of one time
    // in the order of the sources and, within one, in the order written (a
    // bill's entries after it). Each source reads its rows in time order
    // from its date index and the sources are merged as they are read, so
    // that the first rows of years show without ordering them all; the
    // ledger is read as its deposits and its withdrawals, each in the order
    // of the type and time index.
    const QStringList arms{
        historySaleColumns() + QStringLiteral(", 1, a.intID, b.intID") + historySaleFrom() + c.at(0),
        historyLedgerColumns() + QStringLiteral(", 2, a.intID, null") + memberMoneyLedgerFrom() +
            QStringLiteral(" and a.intDataType = 1") + c.at(1),
        historyLedgerColumns() + QStringLiteral(", 2, a.intID, null") + memberMoneyLedgerFrom() +
            QStringLiteral(" and a.intDataType = 2") + c.at(2),
        historyBillColumns() + QStringLiteral(", 3, a.intID, null") + historyBillFrom() + c.at(3),
        historyWithdrawalColumns() + QStringLiteral(", 4, a.intID, null") + historyWithdrawalFrom() +
            c.at(4)};
    const QString columns =
        (HistoryFields() +
         QStringList{QStringLiteral("SourceNO"), QStringLiteral("RowKey"), QStringLiteral("LineKey")})
            .join(QStringLiteral(", "));
    QStringList with, read;
    for (int i = 0; i < arms.size(); ++i) {
        with << QStringLiteral("h%1(%2) as (%3)").arg(i + 1).arg(columns, arms.at(i));
        read << QStringLiteral("select * from h%1").arg(i + 1);
    }
    table->Open(db,
                QStringLiteral("with ") + with.join(QStringLiteral(", ")) + QLatin1Char(' ') +
                    read.join(QStringLiteral(" union all ")) +
                    QStringLiteral(" order by Time, SourceNO, RowKey, LineKey"),
                values);
}

QStringList TMemberMoneyReports::HistorySumFields()
{
    return {QStringLiteral("Amount"), QStringLiteral("DiscountTotal"), QStringLiteral("SaveAccountMoney"),
            QStringLiteral("SaveFUNDMoney"), QStringLiteral("WithdrawalMoney")};
}

TMemberMoneyReports::Totals TMemberMoneyReports::HistoryTotalsOf(const Conditions& conditions,
                                                                 const QSqlDatabase& db)
{
    QVariantMap values;
    const QStringList c = renamedConditions(
        {&conditions.sales, &conditions.ledger, &conditions.bills, &conditions.withdrawals}, values);
    // Only the summed columns of each source (a bill line's amounts from
    // the line index alone), and the ledger's card, member and type only
    // when a card number asks for them.
    const QStringList arms{
        QStringLiteral(
            "select b.decAmount as Amount, b.decDiscountTotal as DiscountTotal, 0 as SaveAccountMoney,"
            " 0 as SaveFUNDMoney, 0 as WithdrawalMoney") +
            historySaleFrom() + c.at(0),
        QStringLiteral("select null as Amount, null as DiscountTotal, ") +
            memberMoneyWhen(1, QStringLiteral("a.decAccountMoney")) +
            QStringLiteral(" as SaveAccountMoney, ") + memberMoneyWhen(1, QStringLiteral("a.decFundMoney")) +
            QStringLiteral(" as SaveFUNDMoney, ") + memberMoneyWhen(2, QStringLiteral("a.decAccountMoney")) +
            QStringLiteral(" as WithdrawalMoney") + memberMoneyLedgerFrom(QString(), conditions.oneCard) +
            c.at(1),
        QStringLiteral("select null as Amount, null as DiscountTotal, a.decAccountMoney as SaveAccountMoney,"
                       " a.decFUNDMoney as SaveFUNDMoney, null as WithdrawalMoney") +
            historyBillFrom() + c.at(2),
        QStringLiteral("select null as Amount, null as DiscountTotal, null as SaveAccountMoney,"
                       " null as SaveFUNDMoney, a.decMoney as WithdrawalMoney") +
            historyWithdrawalFrom() + c.at(3)};
    return totalsOf(db, arms, values, HistorySumFields());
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
