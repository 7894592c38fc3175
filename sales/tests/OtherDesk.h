#pragma once

// Another workstation on the same database file: a connection and a ledger
// of its own, which moves a card while a bill of this desk has it open.
#include "core/DBHelper.h"
#include "core/Money.h"
#include "core/dm_DAO.h"

#include <QSqlDatabase>
#include <memory>

class OtherDesk
{
public:
    OtherDesk()
    {
        QSqlDatabase db = TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), kName, 20000);
        m_dao = std::make_unique<Tdm_DAO>();
        m_dao->BindConnection(db);
    }
    ~OtherDesk()
    {
        m_dao.reset();
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
    }
    OtherDesk(const OtherDesk&) = delete;
    OtherDesk& operator=(const OtherDesk&) = delete;

    // Above 0 a top-up onto the card, below 0 a sale charged to it.
    void Move(int card, Money amount)
    {
        if (amount > Money())
            m_dao->DepositToCardMoney(card, "K900", amount, amount);
        else
            m_dao->ChargeCardMoneyForSale(card, -amount, "Y900", QStringLiteral("收银员乙"));
    }

    // A query of what a settle on the card would have written (the ledger's
    // rows, the payment lines, the settled bills and the card's row), for
    // the card's id bound: the same before and after a settle that was
    // refused.
    static constexpr const char* StoredForCard =
        "select (select group_concat(intID || ':' || intProperty || ':' || decAccountMoney)"
        " from Member_AccountDetail),"
        " (select count(*) from Sale_BillPayDetails),"
        " (select count(*) from Sale_Bill where intIsAccount = 1),"
        " c.* from Member_CardInfo c where c.intID = ?";

private:
    static constexpr const char* kName = "other_desk";
    std::unique_ptr<Tdm_DAO> m_dao;
};
