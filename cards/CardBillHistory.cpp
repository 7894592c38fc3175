/*
 * Fills item models with the cards that hold a number and with the top-up bills or withdrawals of
 * one card. Each loader empties its model first, so an early return or a search without hits
 * leaves no rows of the search before. LoadCards yields the card id that the two other loaders
 * take. Those two share copyRows, which moves the named columns of each result row into the model.
 */
#include "cards/CardBillHistory.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemoryTable.h"

#include <QSet>
#include <QStandardItemModel>

namespace {

QSqlDatabase db()
{
    return DMSys->Connection();
}

// The optional extra step runs when a row's fields are all copied and before it is appended, so it
// can read them and add values that the query does not return.
void copyRows(TDAOQuery& q, const QStringList& fields, QStandardItemModel* table,
              const std::function<void(QVariantMap&)>& extra = {})
{
    while (q.next()) {
        QVariantMap row;
        for (const QString& f : fields)
            row.insert(f, q.value(f));
        if (extra)
            extra(row);
        MemoryTable::Append(table, row);
    }
}

} // namespace

QStringList TCardBillHistory::CardFields()
{
    return {QStringLiteral("ID"),         QStringLiteral("CardNO"),      QStringLiteral("MemberID"),
            QStringLiteral("MemberName"), QStringLiteral("CardTypeID"),  QStringLiteral("CardTypeName"),
            QStringLiteral("Sex"),        QStringLiteral("MobilePhone"), QStringLiteral("Discount")};
}

void TCardBillHistory::LoadCards(const QString& cardNo, QStandardItemModel* table)
{
    MemoryTable::Empty(table);
    if (cardNo.isEmpty())
        return;
    // The condition is appended with "and", so the shared select has to end inside a where clause
    // and name the card table a. Sorting by card id keeps the order of the cards steady.
    TDAOQuery q(db(),
                TDM_Member::GetMemberCardSql() + QStringLiteral(" and a.vhrCardNO = :no order by a.intID"));
    q.bind(QStringLiteral("no"), cardNo);
    q.open();
    QSet<int> seen;
    while (q.next()) {
        const int id = q.value(QStringLiteral("intID")).toInt();
        // The first row met for a card is the one shown; further rows with the same id are passed
        // over.
        if (seen.contains(id))
            continue; // one row per card, whatever accounts it has
        seen.insert(id);
        MemoryTable::Append(table,
                            {{QStringLiteral("ID"), id},
                             {QStringLiteral("CardNO"), q.value(QStringLiteral("vhrCardNO"))},
                             {QStringLiteral("MemberID"), q.value(QStringLiteral("intMemberID"))},
                             {QStringLiteral("MemberName"), q.value(QStringLiteral("vhrMemberName"))},
                             {QStringLiteral("CardTypeID"), q.value(QStringLiteral("intCardTypeID"))},
                             {QStringLiteral("CardTypeName"), q.value(QStringLiteral("vhrCardTypeName"))},
                             {QStringLiteral("Sex"), q.value(QStringLiteral("vhrSex"))},
                             {QStringLiteral("MobilePhone"), q.value(QStringLiteral("vhrMobilePhone"))},
                             {QStringLiteral("Discount"), q.value(QStringLiteral("decDiscount"))}});
    }
}

QStringList TCardBillHistory::TopUpBillFields()
{
    return TDM_Model_Member::TopUpBillFields();
}

void TCardBillHistory::LoadTopUpBills(int cardId, QStandardItemModel* table)
{
    MemoryTable::Empty(table);
    if (cardId <= 0)
        return;
    TDAOQuery q(db(),
                QStringLiteral("select a.*, (select p.intPayMode from Sale_BillPayDetails p"
                               " where p.intType = 2 and p.intBillID = a.intID order by p.intID limit 1)"
                               " as intPayMode from SaveMoneyBill a where a.intMemberCardID = :card"
                               " order by a.vhrCode"));
    q.bind(QStringLiteral("card"), cardId);
    q.open();
    QStringList fields = TopUpBillFields();
    // The name of the pay mode is no column of this query, so it is left out of the copying and
    // added by the step below.
    fields.removeAll(QStringLiteral("vhrPayMode"));
    copyRows(q, fields, table, [](QVariantMap& row) {
        const QVariant mode = row.value(QStringLiteral("intPayMode"));
        // Null is tested first because toInt would turn it into 0 and a bill without a pay line
        // would be looked up as pay mode 0.
        row.insert(QStringLiteral("vhrPayMode"),
                   mode.isNull() ? QString() : TDMSys::GetPayModeName(mode.toInt()));
    });
}

QStringList TCardBillHistory::WithdrawalFields()
{
    return {QStringLiteral("intID"),
            QStringLiteral("vhrBillCode"),
            QStringLiteral("intCardID"),
            QStringLiteral("vhrCardNO"),
            QStringLiteral("vhrCardType"),
            QStringLiteral("vhrMemberName"),
            QStringLiteral("decMoney"),
            QStringLiteral("decFundSurplus"),
            QStringLiteral("decAccountSurplus"),
            QStringLiteral("intTimeSurplus"),
            QStringLiteral("intSaleType"),
            QStringLiteral("uGUID"),
            QStringLiteral("intCreateManID"),
            QStringLiteral("vhrCreateMan"),
            QStringLiteral("dtmTime")};
}

void TCardBillHistory::LoadWithdrawals(int cardId, QStandardItemModel* table)
{
    MemoryTable::Empty(table);
    TDAOQuery q(db(), QStringLiteral("select * from Card_WithdrawalRecords where intCardID = :card"));
    q.bind(QStringLiteral("card"), cardId);
    q.open();
    // Although the query selects all columns, only those named in WithdrawalFields reach the
    // model.
    copyRows(q, WithdrawalFields(), table);
}
