#pragma once

#include "core/Money.h"
#include "sales/EntryOperations.h"
#include "sales/ISaleBillWindow.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>
#include <Qt>
#include <functional>
#include <memory>

class TBillMultiPay;
class TSaleBillBuyer;
class TSaleBillSettle;
class TSvrItemEntryModel;

// The front-desk sale bill as one document: its state (bill shown, edit
// state, editable, card), the new bill, loading, the bill totals with the
// round-off, the checks before saving and the save itself, over the sale
// data module's bill dataset; it owns the bill's buyer, payment and settle
// (with its card payments). Changes are announced with signals the window
// listens to, never in the middle of a unit of work. The window shows and
// collects; everything it decides is asked of this class, which runs
// without widgets. It stands for the window towards the sale data module
// while it lives.
class TSaleBillController : public QObject, public ISaleBillWindow
{
    Q_OBJECT
public:
    // The fields a failed check puts the focus on.
    enum Field
    {
        NoField,
        DateField,
        AddCodeField,
        BuyerTypeField,
        PreferentialField,
        ServiceGrid,
        ProductGrid
    };
    Q_ENUM(Field)
    // What a save did.
    enum SaveResult
    {
        NothingToSave, // browsed bill: only the list refresh restarted
        BillSaved,
        SaveFailed
    };

    // Registers itself with the sale data module as its bill window.
    explicit TSaleBillController(bool newMode, QObject* parent = nullptr);
    ~TSaleBillController() override;

    // ---- the parts of the bill ----
    // New mode: the item frame's model (not owned).
    // The new mode's item lines (and their commission operations): the
    // bill gives them prices, discounts, stock and payment answers and takes
    // their totals; the payment takes their time-card lines.
    void SetItemModel(TSvrItemEntryModel* model, TEntryOperations* operations = nullptr);
    TSvrItemEntryModel* ItemModel() const { return m_itemModel; }
    // Who buys: the buyer type and the member card.
    TSaleBillBuyer& Buyer() const { return *m_buyer; }
    // The payment of the bill (the payment frame shows it).
    TBillMultiPay& Payment() const { return *m_pay; }
    // Settling the bill; its card providers follow the bill's card.
    TSaleBillSettle& Settlement() const { return *m_settle; }
    // Who answers what only the cashier can (the window; none: nothing is
    // asked and the answer is no).
    void SetCashier(ISaleBillCashier* cashier) { m_cashier = cashier; }
    ISaleBillCashier* Cashier() const { return m_cashier; }
    // Editable bill: the payment starts afresh for the receivable (with the
    // item frame's or the entries' figures).
    void ResetPayment();

    // Employee setting 104: "0" each employee's own parameters, "1" split
    // by shares; the new mode shows no bill with any other value.
    QString calcItemGainType = QStringLiteral("0");

    // ---- ISaleBillWindow ----
    bool IsNewMode() const override { return m_newMode; }
    int GetCardID() const override { return m_cardId; }
    int GetCardTypeID() const override { return m_cardTypeId; }
    QString GetBuyerTypeKey() const override;
    Money GetItemSaleTotal() const override;
    Money GetItemDiscountTotal() const override;
    void SaveItemEntries(int billId) override;
    int GetEditState() const override { return m_editState; }
    void SetEditState(int state) override;
    void SetEditable(bool editable) override;
    // The stored bill changed or went on another workstation: shown as it
    // is now stored (read again, or let go of when it is gone: the window
    // shows no bill and BillDeleted names it), then the message. While a
    // command runs (busy) both wait until it ends.
    bool ShowStoredBill(int billId, const QString& message) override;
    // Another window of this program changed the stored bill shown (its
    // code, its card's number): the window and the bill list show it.
    void StoredBillFollowed() override;

    // ---- state ----
    int BillId() const { return m_billId; }
    bool IsEditable() const { return m_editable; }
    bool IsBusy() const { return m_busy; }
    bool HasBill() const;
    bool IsSettled() const;
    bool IsBackedOut() const;
    void SetCard(int cardId, int cardTypeId, int memberId);
    int MemberId() const { return m_memberId; }
    bool fingerprintIdentified = false;

    // ---- the bill's fields (row of the bill dataset; nothing without one) ----
    QVariant Value(const QString& field) const;
    // Sets a header field typed by the cashier (only while editable).
    void SetValue(const QString& field, const QVariant& value);
    Money MoneyValue(const QString& field) const;

    // ---- showing ----
    // False when the window shows without a bill (new mode with setting
    // 104 neither "0" nor "1").
    bool CanStartBill() const;
    // "开单": the numbered steps of a new bill; false when it stopped.
    bool NewBill();
    void LoadBill(int billId);
    // After the bill dataset moved: the entries, the lock and the payment;
    // without a bill none of them (no entries, no payment, totals 0).
    void ShowLoadedBill();
    // "删除": the bill on screen goes. A new bill is dropped (nothing of it
    // is stored); a stored one is deleted in one unit of work
    // (TSaleBillCommands::DeleteBill). Once that unit committed the window
    // shows no bill (BillShown) and BillDeleted names the stored bill gone.
    // False with the message when the delete was refused or failed; the
    // bill then stays as it was, unless another workstation deleted it
    // already ("单据已被其他工作站删除"): the window then shows no bill.
    bool DeleteBill(QString& message);

    // ---- bill code ----
    // The next code, "000001" when the rule gives none.
    QString NextBillCode() const;
    // A new bill takes the next code; raises "单据号错误" when it is taken.
    void AssignNewBillCode();

    // ---- totals ----
    // New mode: the item frame's totals into the bill (when they differ).
    void TotalsFromItemFrame();
    // Classic mode: the totals of the service and product entries.
    void TotalsFromEntries();
    // "折后合计" changed: round-off, then the receivable.
    void SetDiscountTotal(Money total);
    // "优惠金额" typed.
    void SetPreferentialMoney(Money money);
    void SetGainFactor(const QVariant& value);
    // "顾客类型" chosen: the buyer fields of a walk-in, member or customer
    // without card (while editable, new or edited and not busy).
    void SetBuyerType(int type);
    void ApplyRoundOff();
    void CalcReceivable();

    // ---- what the item frame asks ----
    // The price of an item for the card type on the bill (price category of
    // setting 228): the card-type price, else the member price, both not
    // discountable; without a card type the base price, discountable.
    Money ItemPrice(int itemId, bool& discountable) const;
    // The default discount of an item for the buyer: settings 203 and 204
    // for walk-ins, the card discount (1 when none) otherwise.
    double ItemDefaultDiscount(int itemId) const;
    double DefaultItemDiscount(int itemId) const override { return ItemDefaultDiscount(itemId); }
    // The commission and turnover defaults of an employee for a step of an
    // item, by the bill's kind and card type.
    TEntryOperations::TGainLookup ItemGain(int itemId, int step, bool designated, int employeeId,
                                           int step2) const;
    TEntryOperations::TTurnoverLookup ItemTurnover(int itemId, int step, bool designated, int employeeId,
                                                   int step2) const;
    // The discount of the card on the bill ("享受折扣"); 1 when none.
    double cardDiscount = 1;

    // ---- checks and saving ----
    // The checks in their order; the first failure shows its message, puts
    // the focus on its field and answers false.
    bool ValidateBill();
    // Whether the bill holds unsaved work.
    bool HasUnsavedWork() const;
    // After the merge dialog stored the links of the bill shown (合单,
    // 排除帐单) with the totals they change: the bill is read again as
    // stored; nothing is left to save.
    void ShowMergeStored(int billId);
    // The code of the bill the shown bill is merged into (it is settled
    // with that bill); empty when it is not merged.
    QString MergedIntoCode() const;
    // "保存" with the settle question after a good save.
    SaveResult Save();
    // The save question, before the window closes and before another bill
    // is shown; false only on Cancel, or (unlike the plain save question)
    // when Yes saved nothing because the save failed, so the bill stays on
    // screen. A new bill nobody has touched is let go without the question
    // (it is not saved).
    bool AskSaveCurrent();
    // A new bill as it was started: no line, and each of its fields as the
    // new bill filled it (nothing typed, no buyer or card chosen).
    bool IsUntouchedNewBill() const;
    // "是否结算此单据？" unless the bill is merged into another.
    void AskSettleAfterSave();

    // ---- keys ----
    // Whether a key press is the key of a virtual-key code (letters, digits,
    // the numeric keypad and F1-F12).
    static bool IsVirtualKey(int virtualKey, int qtKey, Qt::KeyboardModifiers modifiers);
    // "新增消费项目输入": refused in the classic mode.
    void ConsumeItemInput();

    // The run-log line of a step ("开单=1").
    static void LogStep(const QString& marker);

    // ---- what the settle asks of the bill ----
    // Busy while a command runs: nothing recalculates the payment. The end
    // of it shows a stored bill that was waiting (ShowStoredBill).
    void SetBusy(bool busy);
    // Saves the bill before it is settled (BillId() then holds its id);
    // false when the save failed. The save's commit does not wait for the
    // disk: the settle's commit makes it durable, or the settle calls
    // TransactionGuard::syncCommitted() when it does not commit.
    bool SaveForSettle();
    // The settled bill is shown: read again (reload) or marked settled in
    // place with its stored payments; then locked.
    void ShowSettled(int billId, bool reload);

signals:
    // Puts the focus on a field after a failed check (column: grid column).
    void FocusField(TSaleBillController::Field field, int column);
    // The bill shown changed (loaded, new, saved, settled): the window reads
    // it again.
    void BillShown();
    // The header values or totals changed.
    void ValuesChanged();
    // Editable changed: the window locks or unlocks its controls.
    void EditableChanged(bool editable);
    // The member card left the bill: the window empties its member area.
    void ClearMember();
    // A new bill or a settled one: the customer display starts blank.
    void ClearCustomerDisplay();
    // A good save: the cashier types the money received ("输入结算金额").
    void InputAccountMoney();
    // "新增消费项目输入": the item input window opens.
    void OpenConsumeItemInput();
    // The bill list refresh (started after a save or a settle).
    void StartListRefresh();
    // A stored bill was deleted and its unit committed: lists let it go.
    void BillDeleted(int billId);
    // The first field of a new bill.
    void SetFirstFocus();

private:
    void showFailure(Field field, const QString& message, int column = -1);
    bool checkEntries(bool service);
    bool checkProductStock();
    void notifyValues();
    void clearMember();
    void setBillValue(const QString& field, const QVariant& value);
    void setBillValue(const QString& field, Money value);
    // The bill's fields now, in the order of the bill's fields.
    QVariantList billFields() const;
    void showWaitingStoredBill();
    // The loaded bill's totals follow its lines where they differ.
    void showLinesTotals();

    bool m_newMode = false;
    // The fields of the new bill as it was started.
    QVariantList m_startedFields;
    TSvrItemEntryModel* m_itemModel = nullptr;
    int m_billId = 0;
    int m_editState = Browse;
    bool m_editable = false;
    bool m_busy = false;
    int m_cardId = 0;
    int m_cardTypeId = 0;
    int m_memberId = 0;
    bool m_inRoundOff = false;
    bool m_closing = false;
    std::unique_ptr<TBillMultiPay> m_pay;
    std::unique_ptr<TSaleBillBuyer> m_buyer;
    std::unique_ptr<TSaleBillSettle> m_settle;
    ISaleBillCashier* m_cashier = nullptr;
    // A stored bill to show once the command running ends, and its message.
    int m_storedToShow = 0;
    QString m_storedMessage;
};
