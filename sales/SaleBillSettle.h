#pragma once

#include "cards/SaleCardPayments.h"
#include "core/Money.h"
#include "core/OwnWrites.h"
#include "sales/ISaleBillWindow.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class TBillMultiPay;
class TSaleBillController;

// Settling ("结算") the bill on the front desk: the checks, the passwords
// the rules ask for, then one transaction that posts the sold products out
// of stock, books and writes the payments, marks the bill and the bills
// merged into it settled; after it the drawer, the receipt, the visual card,
// the after-sale SMS, the next bill and the back calculation. The bill's
// controller owns it; what the window shows or does with its widgets and
// devices is announced with signals (never inside the unit of work), and
// the two answers only the cashier can give are asked through its hooks.
// Runs without widgets.
class TSaleBillSettle : public QObject, private IOwnWriteHolder
{
    Q_OBJECT
public:
    // Puts the bill's card providers on the payment's events.
    TSaleBillSettle(TSaleBillController& bill, TBillMultiPay& pay);
    ~TSaleBillSettle() override;

    // Undoes the card bookings of a stored bill's payments and deletes its
    // payment lines, inside the caller's transaction (back-out and delete).
    // The terminal is not asked: the caller voided the bank-card sales
    // before its transaction (TBillMultiPay::VoidStoredTerminalSales).
    // Raises on failure.
    static void ReverseBillPayments(int billId, const QString& billCode);

    // The card providers the payment books through; they follow the bill.
    TSaleCardPayments& CardPayments() { return m_cards; }

    // The payment is given the bill's card, member and figures and its
    // default pay mode (while the bill is editable and nothing runs):
    // amount and time-item lines are the entries' (0 lines in the classic
    // mode). A payment showing stored lines starts afresh first.
    void FeedPayment(int timeItemLines, double amount);

    // The bill's card was read again after a booking moved it (a top-up
    // made from the bill): the card providers take the row and the payment
    // shows the balances as they are now, amounts kept. Only while the bill
    // is open for payment and no settle runs.
    void FollowCardBalances(const QVariantMap& card);

    // The cashier turns to the payment: the bill's card is read again, as
    // another workstation may have paid from it or topped it up since it
    // was shown, and the bill and its payment show what it holds now, with
    // a note when that moved (naming the balance, what the bill takes from
    // the card and what is missing when the card no longer covers it). A
    // money card that cannot pay its lines is named on every turn, moved or
    // not, with the note a settle gives then ("不能结算，..."). True when it
    // moved. The settle does the same with its own reading of the card and
    // does not settle on that press; a money card that cannot pay its lines
    // stops every settle, before any password, with a note that names what
    // is missing. Neither asks a password or writes anything.
    bool CardBalancesMoved();
    static QString CardBalancesMovedNote() { return QStringLiteral("卡余额已变更，请核对后再结算"); }

    // What only the cashier answers goes to the controller's cashier
    // (ISaleBillCashier).
    using TChecker = ISaleBillCashier::TChecker;

    // ---- the command ----
    // Settles the bill on screen; true when it was settled. Every message
    // is shown; the command is enabled again whatever happened.
    bool Settle();
    bool IsRunning() const { return m_running; }
    // The same rules as the settle without saving, passwords and commit:
    // empty when the bill could be settled, else the reason.
    QString CheckCanSettle();
    // The after-sale SMS of a settled bill (settings 206 and 207).
    void SendAfterSaleSms(int billId);
    // The text of the after-sale SMS ("" when none is due).
    QString AfterSaleSmsText(int billId);

    // "%0:s"-style placeholders (and plain "%s" taken in order, "%%")
    // filled with the arguments; a missing argument fills nothing.
    static QString FormatText(const QString& format, const QStringList& args);

signals:
    // The focus leaves the editor being typed in (posting it).
    void PostEditor();
    // The settle command is enabled or disabled.
    void EnableCommand(bool enabled);
    // The focus into the payment entry, onto the card number, onto "开单".
    void FocusPayment();
    void FocusCardNo();
    void FocusNewBill();
    // After a settle: the drawer, the receipt, the visual card.
    void OpenCashDrawer();
    void PrintReceipt();
    void PrintVisualCard();

private:
    void followOwnBooking(int accountId);
    // Another window of this program writes on the bill's card (a top-up of
    // any kind, 挂失 or 激活, 换卡, a points exchange): the bill and its
    // payment take the card as that write left it, so that the settle does
    // not take it for another workstation's change.
    bool HoldsOneOf(const QSqlDatabase& db, const QList<TOwnRecord>& records) const override;
    bool ReadsAsHeld(const QSqlDatabase& db) override;
    void FollowOwnWrite(const QSqlDatabase& db, const QString& what) override;
    // The bill's card as the bill and its payment show it (empty when they
    // show none).
    QVariantMap heldCard() const;
    struct TCard
    {
        bool found = false;
        int kind = 0; // "消费方式": 1 money, 2 old time card, 3 package card
        int times = 0;
        QString cardNo;
        int memberId = 0;
    };
    bool run();
    bool commit();
    bool checkDiscountTotal();
    bool checkPaymentTotal(bool refresh);
    bool paymentComplete();
    bool discountsChanged() const;
    bool askAdministrator(const QString& action);
    bool cardPasswordPassed(int cardId, const TCard& card);
    void afterSettle(int billId);
    // The card on the bill as the swipe read it (read by id when the bill
    // holds another card).
    TCard card() const;
    static TCard cardOf(const QVariantMap& row);
    QVariantMap cardRow() const;
    int cardKind() const;
    // A step of the settle in the log, when logging is on; whether it is
    // is read once at the start of the settle.
    void log(const QString& step) const;
    void followBill(const QString& billCode, int cardId, const QVariantMap& row = {});
    // The card of the bill as just read shown where it differs from what the
    // bill and the payment show; true when it differed.
    bool showCardAsRead(int cardId, const QVariantMap& row);
    // What the payment's stored-value lines take from the card of a row of
    // the card query (a money card) when its balance cannot give it as the
    // ledger's sale debit counts it: the note naming the balance, the
    // amount and what is missing ("卡余额已变更：..." when the card moved on
    // this reading). Empty when the card covers its lines.
    QString cardShortNote(const QVariantMap& row, bool moved) const;
    // Inside the settle's unit: when the card's stamp moved since it was
    // taken before the card's row was read, the card is read again (into
    // now); when what the cashier saw of it (the row) no longer holds, or
    // the card is gone: EChangedElsewhere with the note the settle gives
    // for a moved card. now is left empty when the card is as read.
    void requireCardAsRead(const QVariantMap& row, const QVariantList& stamp, QVariantMap& now) const;
    // After a settle refused because another workstation changed the bill
    // or the card since the password: the desk shows what is stored now.
    void showChangedElsewhere(int billId, const QString& message, const QVariantMap& cardNow);

    TSaleBillController& m_bill;
    TBillMultiPay& m_pay;
    TSaleCardPayments m_cards;
    bool m_running = false;
    QString m_logFile;
    // The bill was saved for the settle and nothing synced it since.
    bool m_saveUnsynced = false;
};
