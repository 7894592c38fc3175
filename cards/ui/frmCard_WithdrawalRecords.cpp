/*
 * Lists the withdrawal bills of a card by giving TCardBillHistoryWindow what is special to them:
 * texts, receipt kind, columns, loading and print mode. The constructor replaces the base's bill
 * model, and loadBills later fills the replacement.
 */
#include "cards/ui/frmCard_WithdrawalRecords.h"

#include "cards/CardBillHistory.h"
#include "cards/CardReceipts.h"
#include "cards/ui/CardMoneyGrids.h"
#include "core/DMSys.h"
#include "core/ui/MoneyDelegate.h"
#include "members/MemoryTable.h"

#include <QStandardItemModel>
#include <QTableView>

void TfrmCard_WithdrawalRecords::ShowWithdrawalRecords(const QString& cardNo, QWidget* parent)
{
    TfrmCard_WithdrawalRecords window(cardNo, parent);
    window.exec();
}

TfrmCard_WithdrawalRecords::TfrmCard_WithdrawalRecords(const QString& cardNo, QWidget* parent)
    : TCardBillHistoryWindow({"frmCard_WithdrawalRecords", QStringLiteral("取款账单"),
                              CardReceipts::WithdrawalRecord, QStringLiteral("没有取款账单数据")},
                             cardNo, parent)
{
    // The base has already created a model by now. Deleting it while the grid may still show it is
    // allowed, because a Qt view lets go of a destroyed model by itself; m_bills and the grid must
    // then both get the new one.
    delete m_bills;
    m_bills = MemoryTable::Create(TCardBillHistory::WithdrawalFields(), this);
    BillGrid->setModel(m_bills);
    CardMoneyGrids::ShowColumns(BillGrid, {{QStringLiteral("vhrBillCode"), QStringLiteral("单据号")},
                                           {QStringLiteral("vhrCardNO"), QStringLiteral("卡号")},
                                           {QStringLiteral("vhrCardType"), QStringLiteral("卡类型")},
                                           {QStringLiteral("vhrMemberName"), QStringLiteral("姓名")},
                                           {QStringLiteral("decMoney"), QStringLiteral("取款金额")},
                                           {QStringLiteral("decAccountSurplus"), QStringLiteral("余额")},
                                           {QStringLiteral("vhrCreateMan"), QStringLiteral("制单人")},
                                           {QStringLiteral("dtmTime"), QStringLiteral("制单时间")}});
    ShowMoneyFields(BillGrid, {QStringLiteral("decMoney"), QStringLiteral("decAccountSurplus")});
}

void TfrmCard_WithdrawalRecords::loadBills(int cardId)
{
    TCardBillHistory::LoadWithdrawals(cardId, m_bills);
}

int TfrmCard_WithdrawalRecords::printMode() const
{
    // Without DMSys the print mode is 0.
    return DMSys ? DMSys->GetCardWithdrawalPrintMode() : 0;
}
