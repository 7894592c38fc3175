/*
 * Holds what a card table row said about a card and checks it against the database when an
 * operation is about to write. The constructor copies the row, and RequireStatus reads the same
 * values again and returns them. It compares the status and its reason only; a caller that depends
 * on the times or the balance compares the returned state with Loaded() itself and can word a
 * refusal with the two text helpers.
 */
#include "cards/LoadedCard.h"

#include "core/DMSys.h"
#include "core/SharedCodes.h"
#include "core/WriteChecks.h"
#include "core/dm_DAO.h"
#include "core/dm_DAO_LedgerBook.h"
#include "members/MemoryTable.h"

#include <QStandardItemModel>
#include <exception>

namespace {

const QString kCard = QStringLiteral("会员卡");

} // namespace

TLoadedCard::TLoadedCard(const QStandardItemModel* card, int row)
{
    // Without a usable row the id stays 0 and the state keeps its defaults.
    if (!card || row < 0 || row >= card->rowCount())
        return;
    auto field = [&](const char* name) { return MemoryTable::Value(card, row, QLatin1String(name)); };
    m_id = field("ID").toInt();
    m_loaded.status = field("Status").toInt();
    m_loaded.reason = field("StatusReason").toString();
    m_loaded.times = field("Time").toInt();
    m_loaded.balance = Money::fromVariant(field("Balance"));
}

TLoadedCard::TState TLoadedCard::RequireStatus() const
{
    static const QString sql =
        QStringLiteral("select a.intStatus, a.vhrStatusReason, a.intTime, a.intSaleType, ") +
        TLedgerBook::CardBalance(QStringLiteral("a.intID"), QStringLiteral("a.intSaleType")) +
        QStringLiteral(" from Member_CardInfo a where a.intID = ?");
    const QVariantList row =
        WriteCheck::Row(DMSys->Connection(), sql, {m_id}, WriteCheck::DeletedText(kCard));
    TState now;
    now.status = row.value(0).toInt();
    now.reason = row.value(1).toString();
    now.times = row.value(2).toInt();
    // The ledger balance in column 4 is passed over for a package card, whose loaded balance is
    // the paid part, so that both states measure the same thing.
    now.balance = row.value(3).toInt() == toInt(CardSaleType::Package) ? PackagePaidPart(m_id)
                                                                       : Money::fromVariant(row.value(4));
    WriteCheck::Require(now.status == m_loaded.status && now.reason == m_loaded.reason,
                        WriteCheck::ModifiedText(kCard));
    return now;
}

Money TLoadedCard::PackagePaidPart(int cardId)
{
    Money paid;
    try {
        const int account = dm_DAO->GetCardMoneyAccountID(cardId);
        if (account > 0)
            dm_DAO->GetAccountMoneySurplus(account, &paid);
    } catch (const std::exception&) {
        // A failed lookup counts as a balance of 0; the reset also drops an amount set before the
        // failure.
        paid = Money();
    }
    return paid;
}

QString TLoadedCard::ChangedText(const QString& now, const QString& rest)
{
    return QStringLiteral("卡余额已变更：") + now + QStringLiteral("，") + rest;
}

QString TLoadedCard::BalanceChangedText(Money now, const QString& rest)
{
    return ChangedText(QStringLiteral("卡上余额") + now.toString(2), rest);
}
