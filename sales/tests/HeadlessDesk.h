#pragma once

// The front desk without its window, as the settle and two-desk tests drive
// it: a new-mode bill's controller with its item lines, payment and settle
// wired as the window wires them; the stock module wired into the sale
// module as the start-up wires it; the program's modules of a desk that runs
// as a process of its own; and such processes started together.
#include "cards/dm_AccountMgr.h"
#include "core/DMSys.h"
#include "core/SharedCodes.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "members/DM_Member.h"
#include "sales/BillMultiPay.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillController.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/TimeCardPayOperation.h"
#include "sales/tests/PaymentRig.h"
#include "stock/DM_Material.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>
#include <memory>

namespace SaleTest {

class HeadlessDesk
{
public:
    HeadlessDesk() : items(std::make_unique<TSvrItemEntryModel>())
    {
        bill = std::make_unique<TSaleBillController>(true);
        items->SetConnection(DMSys->Connection());
        items->OnTotalsChanged = [this] { bill->TotalsFromItemFrame(); };
        items->OnGetItemPrice = [this](int itemId, bool& discountable) {
            return bill->ItemPrice(itemId, discountable);
        };
        bill->SetItemModel(items.get());
    }

    // The buyer of the bill is the member of the card, as a swipe sets it.
    void TakeCard(int card)
    {
        using AccountTest::scalar;
        bill->SetBuyerType(3);
        const int member = scalar("select intMemberID from Member_CardInfo where intID = ?", {card}).toInt();
        const int type = scalar("select intCardTypeID from Member_CardInfo where intID = ?", {card}).toInt();
        bill->SetCard(card, type, member);
        bill->SetValue("intBuyerID", member);
        bill->SetValue("vhrBuyerName", QStringLiteral("张三"));
        bill->SetValue("intCardID", card);
        bill->SetValue("vhrBuyerCardCode",
                       scalar("select vhrCardNO from Member_CardInfo where intID = ?", {card}));
    }

    // The lines outlive the bill that uses them.
    std::unique_ptr<TSvrItemEntryModel> items;
    std::unique_ptr<TSaleBillController> bill;
};

// 计次结算 as its dialog completes it on a payment whose first line is a
// counted settlement: the bound package card's items pay every line they
// can. False when there was nothing to pay that way.
inline bool CountItemsAsTheDialogDoes(TBillMultiPay& payment)
{
    TBillMultiPayModel& pay = payment.Model();
    if (pay.LineCount() == 0 || pay.Line(0).intPayMode != int(PayMode::CountedSettlement))
        return false;
    if (pay.TimePayableEntries().isEmpty())
        pay.LoadTimePayableEntries();
    QList<TTimePayableEntry> entries = pay.TimePayableEntries();
    TPayLine line = pay.Line(0);
    TCardPayHandlers handlers;
    handlers.GetCardTimeItems = pay.OnGetCardTimeItems;
    handlers.GetCardSummary = pay.OnGetCardSummary;
    TTimeCardPayOperation counted(line, entries, handlers);
    counted.Open(pay.Totals().intCurrAvailableCardID);
    if (!counted.CanComplete())
        return false;
    counted.Complete();
    if (line.intTimeCardID > 0 && line.intTimeCardID != pay.Line(0).intTimeCardID)
        pay.SetTimeCard(0, line.intTimeCardID);
    payment.ApplyCountedSettlement(0, TTimeCardPayOperation::PaidBy(line, entries));
    return true;
}

// What the lines leave unpaid, paid in cash on a line of its own.
inline void PayTheRestInCash(TBillMultiPay& payment)
{
    TBillMultiPayModel& pay = payment.Model();
    if (payment.IsPayComplete() || !(pay.NonPayMoney() > Money()))
        return;
    const int rest = pay.AppendLine();
    pay.SetPayMode(rest, int(PayMode::Cash));
    pay.SetCashMoney(rest, pay.NonPayMoney());
}

// The stock module posts and backs out the stock bills of a sale.
inline void WireStock()
{
    DM_Sale->PostSaleOutBill = [](int billId, const QString& guid) {
        return DM_Material->PostSaleOutBill(billId, guid);
    };
    DM_Sale->BackOutStockBillsOfSale = [](const QString& guid, const QString& code) {
        return DM_Material->BackOutBillsOfSale(guid, code);
    };
}

// A program folder with the modules a sale's payment books through
// (PaymentRig), a scripted messenger, the sale module and the stock module
// wired into it.
struct SaleStockRig
{
    SaleStockRig()
    {
        DM_Member->LoadSettings();
        DM_Sale = new TDM_Sale;
        DM_Sale->LoadSettings();
        DM_Material = new TDM_Material;
        DM_Material->LoadSettings();
        WireStock();
    }
    ~SaleStockRig()
    {
        delete DM_Material;
        DM_Material = nullptr;
        delete DM_Sale;
        DM_Sale = nullptr;
    }
    SaleStockRig(const SaleStockRig&) = delete;
    SaleStockRig& operator=(const SaleStockRig&) = delete;

    PaymentRig payment;
    ScriptedMessenger messenger;
};

// The modules of a desk run as a process of its own, on the program folder
// KORVANE_HOME names, for the operator with the id.
struct DeskProcessModules
{
    explicit DeskProcessModules(const QString& userId)
    {
        DMSys = new TDMSys;
        DMSys->SetCurrentUser({userId, QStringLiteral("收银员"), QStringLiteral("3"), QString()});
        dm_DAO = new Tdm_DAO;
        dm_DAO->BindConnection(DMSys->Connection());
        DM_Member = new TDM_Member;
        DM_Member->LoadSettings();
        dm_AccountMgr = new Tdm_AccountMgr;
        DM_Sale = new TDM_Sale;
        DM_Sale->LoadSettings();
        DM_Material = new TDM_Material;
        DM_Material->LoadSettings();
        WireStock();
    }
    ~DeskProcessModules()
    {
        delete DM_Material;
        DM_Material = nullptr;
        delete DM_Sale;
        DM_Sale = nullptr;
        delete dm_AccountMgr;
        dm_AccountMgr = nullptr;
        delete DM_Member;
        DM_Member = nullptr;
        delete dm_DAO;
        dm_DAO = nullptr;
        delete DMSys;
        DMSys = nullptr;
    }
    DeskProcessModules(const DeskProcessModules&) = delete;
    DeskProcessModules& operator=(const DeskProcessModules&) = delete;
};

// Runs this test executable as the worker class once per set of variables,
// all at once on the same program folder, and waits for each; what each
// wrote. A desk that fails or does not end within the time fails the
// running test with its last output.
inline void RunDeskProcesses(const char* worker, const QList<QMap<QString, QString>>& variables,
                             int timeoutMs, QList<QByteArray>* outputs = nullptr)
{
    QList<std::shared_ptr<QProcess>> desks;
    for (const auto& set : variables) {
        auto p = std::make_shared<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = set.cbegin(); it != set.cend(); ++it)
            env.insert(it.key(), it.value());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        desks << p;
    }
    for (const auto& p : desks)
        p->start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(worker)});
    for (const auto& p : desks) {
        QVERIFY(p->waitForStarted());
        QVERIFY(p->waitForFinished(timeoutMs));
        const QByteArray out = p->readAll();
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, out.right(4000).constData());
        if (outputs)
            outputs->append(out);
    }
}

} // namespace SaleTest
