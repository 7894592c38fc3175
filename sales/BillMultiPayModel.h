#pragma once

#include "core/Money.h"
#include "core/PickList.h"
#include "core/StringObjectList.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TArgRecord;

// How one sale bill is paid, in several pay modes at once: the totals, the
// payment lines, the line reference used by the duplicate checks, the bill
// entries a time item may pay and the entries paid with time items. The
// rules of every line live here so that they run without widgets; the
// payment frame and its dialog show and edit this model.
//
// Refused changes raise EKorvaneError with the message to show. The line
// stays as it was, except where a rule puts the previous amount back or
// resets the amount to 0 (that is done before raising).

// The totals of the payment (exactly one record).
struct TPayTotals
{
    Money decShouldPayMoney;       // money to collect
    double decShouldPayAmount = 0; // quantity of the bill's entries
    Money decBeforePreferentMoney; // total before discount and preferential amount
    Money decPayedMoney;           // sum of the lines' pay money
    int intCurrMoneyCardID = 0;
    int intCurrTimeCardID = 0;
    int intCurrAvailableCardID = 0;
    int intShouldPayTime_Old = 0; // times to settle on the old time card
    int intPayedTime = 0;
    Money decRealMoney;
    Money decAddCent;
    Money decBandCardMoney;
    int intBandCardTime = 0;
    Money decItemTimePayMoney;
    int intShouldItemTimePayItems = 0; // entries only a time item can pay
    Money decBandCardMoneyAcountMoney;
};

// One payment line.
struct TPayLine
{
    int intID = 0;
    int intIndex = 0;
    int intPayMode = 0; // 0: none chosen yet
    std::optional<Money> decCashMoney;
    std::optional<Money> decPayMoney;
    std::optional<double> decPayTime;
    std::optional<int> intPayTime;
    int intInputPayTime = 0;
    int intCorrItemID = 0;
    int intCardDetailID = 0;
    int intMoneyCardID = 0;
    int intTimeCardID = 0;
    int intAvailableCardID = 0;
    QString vhrAfterPayTimeCardSurplus;
    QString vhrCardCode;
    QString vhrMemberName;
    Money decCardSurplusMoney;
    Money decMoneyCardCreditMoney;
    int intCardSurplusTime = 0;
    Money decCentSurplus;
    int intCreditMemberID = 0;
    Money decMemberCreditAccountSurplus;
    std::optional<Money> decMemberCreditAccountLimit; // empty: no limit
    int intShouldCheckAuthor = 0;
    bool bitPayComplete = false;
    Money decRealMoney;
    Money decAccountMoney;
    Money decAddCent;

    Money PayMoney() const { return decPayMoney.value_or(Money()); }
    // Change given back: the amount typed less the pay money, never negative.
    Money CashBackMoney() const;
};

// A posted line as the duplicate checks see it.
struct TPayLineRef
{
    int intID = 0;
    int intPayMode = 0;
    int intCardID = 0;
    int intMemberID = 0;
};

// A bill entry that a time item of the bound package card may pay.
struct TTimePayableEntry
{
    int intItemID = 0;
    int intItemDetailID = 0; // the bill entry
    int intPayDetailID = 0;  // the line paying it; 0: unpaid
    QString vhrItemName;
    int intPayItemID = 0;
    QString vhrPayItemName;
    Money decPayMoney;
    double decRate = 0;
    double decAmount = 0;
    bool bitShouldPay = true;
    int intCardID = 0;
    bool bitCurrCardCanPay = false;
    double decShouldPayTime = 0;
    int intAccountID = 0;
    double decCardPayItemSurplus = 0;

    bool bitPayed() const { return intPayDetailID > 0; }
};

// An entry paid with a time item.
struct TPaidEntry
{
    int intID = 0;
    int intPayDetailID = 0;
    int intItemDetailID = 0; // negative: an entry not saved yet
    int intItemID = 0;
    Money decPayMoney;
    double decPayTime = 0;
    double decTimeSurplus = 0;
    int intAccountID = 0;
    int intAccountDetailID = 0;
    Money decFundMoney;
    Money decAccountMoney;
    int intItemTimePayOnly = 0;
};

class TBillMultiPayModel
{
public:
    TBillMultiPayModel();

    // ---- owner events (a missing one skips its step) ----
    std::function<QString(int cardId)> OnGetCardSummary;
    std::function<int(const QString& cardNo)> OnFindCardByNumber;
    std::function<bool(int cardId, const QString& password)> OnCheckCardPassword;
    std::function<std::optional<QStringList>()> OnGetTimeCardPayItems;
    std::function<std::optional<TStringObjectList>(int cardId)> OnGetCardTimeItems;
    std::function<int(bool checkOnly, int cardId, Money* realMoney, Money payMoney)> OnPayStoredValue;
    std::function<int(bool checkOnly, int cardId, Money* realMoney, int times)> OnPayTimeCard;
    std::function<int(bool checkOnly, int cardId, Money points)> OnPayPoints;
    std::function<int(bool checkOnly, int cardId, QStringList& lines, const QString& billCode)>
        OnPayTimeItems;
    std::function<void(int memberId, QString& text)> OnGetMemberCreditInfo;
    std::function<int(bool checkOnly, int memberId, Money* realMoney, Money payMoney)> OnPayMemberCredit;
    std::function<int(bool checkOnly, int payMode, Money* points, Money realMoney, Money payMoney,
                      int cardId)>
        OnAwardPoints;
    std::function<void(int payMode, int detailId, int times, Money money)> OnCancelPayment;
    std::function<void(int detailId, Money points)> OnCancelAwardedPoints;
    std::function<void()> OnTimeItemPaymentsChanged;
    std::function<int(int entryId)> OnGetSaleEntryID;

    // ---- settings ----
    // Money value of one point (1 until set).
    double pointsRate = 1;
    // A coupon is worth its face value scaled by the discount of the bill.
    bool couponConversion = true;
    int billMemberId = 0;
    bool readOnly = false;
    // Amounts (and an old time card's times) fill in by themselves when a
    // mode, card or credit member is chosen; off only while the cashier
    // starts a payment again.
    bool autoAmounts = true;

    // ---- the payment ----
    // Starts afresh: new totals with the bill's figures, no cards bound, one
    // empty line, no payable or paid entries; the model is ready.
    void Reset(Money shouldPayMoney, double shouldPayAmount, Money beforePreferentMoney,
               int shouldPayTimeOld = 0);
    bool IsReady() const { return m_ready; }
    // Binding one kind of card clears the other two (0 binds none).
    void BindMoneyCard(int cardId);
    void BindTimeCard(int cardId);
    void BindAvailableCard(int cardId);
    void SetShouldItemTimePayItems(int count) { m_totals.intShouldItemTimePayItems = count; }
    // The bill's figures, the bound cards and lines left as they are.
    void SetBillFigures(Money shouldPayMoney, double shouldPayAmount, Money beforePreferentMoney,
                        int shouldPayTimeOld);
    // Balances of the bound card as last read (or as a saved bill kept them).
    void SetBandCardMoney(Money money, Money ownAccountMoney);
    void SetBandCardTime(int times) { m_totals.intBandCardTime = times; }
    // The balances the lines show of their cards and credit members are
    // read again (a booking moved them since): amounts, modes and cards stay.
    // Nothing while read-only.
    void RefreshBalances();
    // Starts the lines again with one empty line; the payable and paid
    // entries are emptied. Totals and bound cards stay.
    void ResetLines();
    // A saved payment: its lines (their keys kept) and paid entries, the
    // money to collect being what they paid. No rule runs; the model is
    // ready afterwards.
    void LoadSavedLines(const QList<TPayLine>& lines, const QList<TPaidEntry>& paid);

    const TPayTotals& Totals() const { return m_totals; }
    Money NonPayMoney() const;
    std::optional<Money> FirstPayMoney() const;
    Money OtherPayMoney() const;
    int NonPayTimeOld() const { return m_totals.intShouldPayTime_Old - m_totals.intPayedTime; }

    // ---- the pay modes ----
    // The mode list in its order.
    const TPickList& PayModes() const { return m_payModes; }
    QString PayModeName(int mode) const;
    // The modes the pay-mode box offers now.
    TPickList OfferedPayModes() const;

    // ---- the lines (by position) ----
    int LineCount() const { return int(m_lines.size()); }
    const TPayLine& Line(int i) const { return m_lines.at(i); }
    int IndexOfLine(int lineId) const;
    int AppendLine();
    void DeleteLine(int i);
    const QList<TPayLineRef>& LineRefs() const { return m_refs; }
    // What this line may settle without paying twice.
    Money LineMaximum(int i) const;

    void SetPayMode(int i, int mode);
    void SetMoneyCard(int i, int cardId);
    void SetAvailableCard(int i, int cardId);
    void SetTimeCard(int i, int cardId);
    void SetCreditMember(int i, int memberId);
    // The amount the cashier types.
    void SetCashMoney(int i, Money amount);
    // Times typed for an old time card.
    void SetInputPayTime(int i, int times);

    // ---- calculated line fields ----
    Money AfterPayCardSurplusMoney(int i) const;
    Money AfterPayCardCreditSurplus(int i) const;
    int AfterPayTimeCardSurplusTime(int i) const;
    double CentDesc(int i) const;
    double AfterPayCentSurplus(int i) const;
    Money AfterPayCentSurplusMoney(int i) const;
    Money AfterPayMCASurplus(int i) const;
    // Money value of a points balance: truncated toward zero to cents.
    Money PointsValue(Money points) const;

    // ---- entries paid with time items ----
    // Loads the payable entries from the owner (EntryPayLine records).
    void LoadTimePayableEntries();
    const QList<TTimePayableEntry>& TimePayableEntries() const { return m_payable; }
    // Records an entry paid by a counted-settlement line; the payable entry
    // of the same bill entry is marked paid by that line.
    void AddPaidEntry(TPaidEntry entry);
    const QList<TPaidEntry>& PaidEntries() const { return m_paid; }
    // A confirmed counted settlement on line i: the entries it pays are
    // added for that line, whose money and times become their sums.
    void SetCountedSettlement(int i, QList<TPaidEntry> entries);
    // What booking a paid entry gave, and the saved entry it belongs to.
    void SetPaidEntryBooking(int paidId, int accountDetailId, Money fundMoney, Money accountMoney);
    void SetPaidEntryItemDetail(int paidId, int itemDetailId);

    bool IsPayComplete() const;

private:
    TPayLine& line(int i);
    // The entries a counted-settlement line paid are unpaid again.
    void releasePaidEntries(int lineId);
    // What a line paid in times (and, in a counted settlement, the money of
    // its entries) is let go of.
    void releaseTimes(TPayLine& l);
    void loadMoneyCard(int i, int cardId, bool package);
    // The balances of a card summary on the line and on the bound card's
    // totals.
    void takeCardBalances(TPayLine& l, const TArgRecord& summary, bool package);
    bool cardUsedByOtherLine(int lineId, int mode, int cardId) const;
    Money availableStoredValue(const TPayLine& l) const;
    void setAutoAmount(TPayLine& l, Money amount);
    void post(int i);
    void refreshRef(const TPayLine& l);
    void refreshSums();

    TPayTotals m_totals;
    QList<TPayLine> m_lines;
    QList<TPayLineRef> m_refs;
    QList<TTimePayableEntry> m_payable;
    QList<TPaidEntry> m_paid;
    TPickList m_payModes;
    int m_nextLineId = 1;
    int m_nextPaidId = 1;
    bool m_ready = false;
};
