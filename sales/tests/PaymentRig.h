#pragma once

// A program folder with the modules a sale's payment books through (ledger,
// member module, account manager), a logged-in cashier, a fixed clock, a
// simulated bank terminal, and the sale bill's card handlers wired to a
// payment.
#include "cards/dm_AccountMgr.h"
#include "cards/testsupport/SaleBillTestOwner.h"
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/TestHome.h"
#include "devices/dm_BankPosMachine.h"
#include "members/DM_Member.h"
#include "platform/SimPosTerminal.h"
#include "sales/BillMultiPayModel.h"
#include "sales/SaleCardPaymentEvents.h"

#include <memory>

class PaymentRig
{
public:
    PaymentRig()
    {
        TRunDateTime::SetLocalClock([] { return QDateTime(QDate(2025, 3, 5), QTime(10, 0)); });
        home = std::make_unique<TestHome>();
        DMSys = new TDMSys;
        DMSys->SetCurrentUser(
            {QStringLiteral("5"), QStringLiteral("收银员"), QStringLiteral("3"), QString()});
        dm_DAO = new Tdm_DAO;
        dm_DAO->BindConnection(DMSys->Connection());
        DM_Member = new TDM_Member;
        dm_AccountMgr = new Tdm_AccountMgr;
        terminal = std::make_shared<TSimPosTerminal>();
        pos = std::make_unique<Tdm_BankPosMachine>(nullptr, terminal);
        pos->SetMessageTimes(0, 0);
        pos->OnSaveRecord = [](const QString& record) { return dm_DAO->SavePosRecord(record); };
        dm_BankPosMachine = pos.get();
    }
    ~PaymentRig()
    {
        dm_BankPosMachine = nullptr;
        pos.reset();
        delete dm_AccountMgr;
        dm_AccountMgr = nullptr;
        delete DM_Member;
        DM_Member = nullptr;
        delete dm_DAO;
        dm_DAO = nullptr;
        delete DMSys;
        DMSys = nullptr;
        home.reset();
        TRunDateTime::SetLocalClock({});
    }

    // A card of a card type (points ratio in percent, minimum balance) for
    // the member 张三; sale type 1 money, 2 old time card, 3 package card.
    static int NewCard(int saleType, const QString& cardNo, double pointsRatio = 0, double minimum = 0,
                       int times = 0)
    {
        using namespace AccountTest;
        const int type = insert("insert into Member_CardType (vhrName, decJFRate, decAccountMinimumMoney)"
                                " values ('金卡', ?, ?)",
                                {pointsRatio, minimum});
        const int member = insert("insert into Member_Info (vhrCode, vhrName) values ('M1', '张三')");
        return insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intMemberID, intCardTypeID,"
                      " intStatus, decCredit, intTime) values (?, ?, ?, ?, 0, 0, ?)",
                      {saleType, cardNo, member, type, times});
    }

    // The sale bill's handlers on the model's events.
    static void Wire(TBillMultiPayModel& m, TSaleBillTestOwner& o) { WireSaleCardPayments(m, o); }

    // Signs the terminal in; a failed sign-in leaves it in use but not
    // signed in.
    void SignInTerminal(bool approved = true)
    {
        if (!approved) // the exchange itself fails
            pos->CreateWaitView = []() -> std::unique_ptr<IBankPosWaitView> {
                RaiseError(QStringLiteral("终端无响应"));
            };
        pos->SignIn();
        pos->CreateWaitView = nullptr;
    }
    // The terminal refuses its next request with "余额不足".
    void QueueRefusal()
    {
        TSimPosAnswer refuse;
        refuse.kind = TSimPosAnswer::Refuse;
        refuse.message = QStringLiteral("余额不足");
        terminal->QueueAnswer(refuse);
    }
    // Transaction codes of the requests the terminal received.
    QStringList TerminalRequests() const
    {
        QStringList codes;
        for (const QByteArray& r : terminal->Requests())
            codes << QString::fromLatin1(r.left(2));
        return codes;
    }

    std::unique_ptr<TestHome> home;
    std::shared_ptr<TSimPosTerminal> terminal;
    std::unique_ptr<Tdm_BankPosMachine> pos;
};
