/*
 * Shows the top-up bills of one card number as a variant of the shared bill history window. The
 * base class gets the window's name, title, kind of receipt and text for an empty list, while the
 * overrides here supply the bills and the print mode. The constructor swaps the base's table for
 * one with the top-up fields, and loadBills later fills that same table. A button for sending the
 * top-up SMS of the current bill is added to the base's button bar.
 */
#include "cards/ui/frmSaveMoneyBill.h"

#include "cards/CardBillHistory.h"
#include "cards/CardReceipts.h"
#include "cards/ui/CardMoneyGrids.h"
#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/ui/MoneyDelegate.h"
#include "members/MemberController.h"
#include "members/MemoryTable.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <exception>

void TfrmSaveMoneyBill::ShowTopUpBills(const QString& cardNo, QWidget* parent)
{
    // The window lives on the stack: exec blocks until it is closed, and it is destroyed when this
    // method returns, before its parent.
    TfrmSaveMoneyBill window(cardNo, parent);
    window.exec();
}

TfrmSaveMoneyBill::TfrmSaveMoneyBill(const QString& cardNo, QWidget* parent)
    : TCardBillHistoryWindow({"frmSaveMoneyBill", QStringLiteral("会员卡充值账单"), CardReceipts::TopUpBill,
                              QStringLiteral("没有充值账单数据")},
                             cardNo, parent)
{
    delete m_bills;
    // The new table belongs to the window. It must be set on the grid before the columns are
    // chosen, because they are picked by the field names of this table.
    m_bills = MemoryTable::Create(TCardBillHistory::TopUpBillFields(), this);
    BillGrid->setModel(m_bills);
    CardMoneyGrids::ShowColumns(BillGrid, {{QStringLiteral("vhrCode"), QStringLiteral("单据号")},
                                           {QStringLiteral("vhrMemberCardNO"), QStringLiteral("卡号")},
                                           {QStringLiteral("vhrMemberCardType"), QStringLiteral("卡类型")},
                                           {QStringLiteral("vhrMemberName"), QStringLiteral("姓名")},
                                           {QStringLiteral("decFUNDMoney"), QStringLiteral("存款实收")},
                                           {QStringLiteral("decAccountMoney"), QStringLiteral("充值金额")},
                                           {QStringLiteral("intTime"), QStringLiteral("充值次数")},
                                           {QStringLiteral("decAccountSurplus"), QStringLiteral("余额")},
                                           {QStringLiteral("intTimeSurplus"), QStringLiteral("剩余次数")},
                                           {QStringLiteral("vhrCreateMan"), QStringLiteral("制单人")},
                                           {QStringLiteral("dtmCreateTime"), QStringLiteral("制单时间")},
                                           {QStringLiteral("vhrPayMode"), QStringLiteral("结算方式")}});
    ShowMoneyFields(BillGrid, {QStringLiteral("decFUNDMoney"), QStringLiteral("decAccountMoney"),
                               QStringLiteral("decAccountSurplus")});
    btnSendSMS = new QPushButton(QStringLiteral("发送短信"), ButtonBar());
    btnSendSMS->setObjectName(QStringLiteral("btnSendSMS"));
    // Position 1 makes this the second item of the bar. The cast relies on the bar being laid out
    // by a QHBoxLayout.
    static_cast<QHBoxLayout*>(ButtonBar()->layout())->insertWidget(1, btnSendSMS);
    connect(btnSendSMS, &QPushButton::clicked, this, &TfrmSaveMoneyBill::btnSendSMSClick);
}

void TfrmSaveMoneyBill::loadBills(int cardId)
{
    TCardBillHistory::LoadTopUpBills(cardId, m_bills);
}

int TfrmSaveMoneyBill::printMode() const
{
    // Without the DMSys module the print mode is 0.
    return DMSys ? DMSys->GetMemberSaveMoneyPrintMode() : 0;
}

void TfrmSaveMoneyBill::btnSendSMSClick()
{
    // An id of zero or less counts as no bill, and the click then does nothing.
    const int billId = CurrentBillId();
    if (billId <= 0 || !MemberController)
        return;
    // The exception is turned into a message here because it must not leave a slot and run through
    // the Qt event loop.
    try {
        QString result;
        MemberController->SendTopUpSms(billId, true, result);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
}
