#pragma once

#include "core/Money.h"
#include "core/WriteChecks.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <utility>

// The stock module (库存): stock bills of nine types, their audit and
// back-out through first-in-first-out lots, each product's stock, cost
// price and stock money, and the Material settings 401-416. Created once by
// the start-up sequence and reached through the global DM_Material.
class TDM_Material : public QObject
{
    Q_OBJECT
public:
    // Stock bill types (Material_Bill.intBillType).
    enum BillType
    {
        BuyIn = 1,          // purchase in
        SaleOut = 2,        // sale out
        CheckIn = 3,        // stock gain in
        CheckOut = 4,       // stock loss out
        BuyerBackIn = 5,    // customer return in
        CompanyBackOut = 6, // return to supplier out
        UseOut = 7,         // requisition out
        AllotIn = 8,        // allot in from the chain warehouse
        AllotOut = 9        // allot out to the chain warehouse
    };

    explicit TDM_Material(QObject* parent = nullptr);
    ~TDM_Material() override;

    // +1 for the in-types 1, 3, 5 and 8, -1 for every other type.
    static int StockDirection(int billType);
    static bool IsInType(int billType);
    static bool IsOutType(int billType);

    // ---- hooks installed by the start-up sequence ----
    // Rebuilds the daily material summary of the materials (ids as text) for
    // the date in the background.
    std::function<void(const QStringList& materials, const QDate& date)> StartMaterialDayRefresh;
    // Recomputes the business-day figures of a group for the date in the
    // background (group 5: customer returns).
    std::function<void(int group, const QDate& date)> StartBusinessDayRefresh;

    // ---- settings (category "Material") ----
    // Reads 401, 403-407, 409, 410 and 414-416 and keeps them.
    void LoadSettings();
    bool GetIsMaterialOutOfZero() const { return m_isMaterialOutOfZero; }
    void SetIsMaterialOutOfZero(bool on);
    int GetSaleOutPrintFMTNO() const { return m_saleOutPrintFmtNo; }
    void SetSaleOutPrintFMTNO(int value);
    int GetBuyInPrintFMTN() const { return m_buyInPrintFmtN; }
    void SetBuyInPrintFMTN(int value);
    bool GetBuyInPriceFromCost() const { return m_buyInPriceFromCost; }
    void SetBuyInPriceFromCost(bool on);
    bool GetOutAmountFromStock() const { return m_outAmountFromStock; }
    void SetOutAmountFromStock(bool on);
    QString GetAmtAlertSMSTel() const { return m_amtAlertSmsTel; }
    void SetAmtAlertSMSTel(const QString& value);
    int GetUsePrintFMTNO() const { return m_usePrintFmtNo; }
    void SetUsePrintFMTNO(int value);
    bool GetMaterialBillIntellisense() const { return m_materialBillIntellisense; }
    void SetMaterialBillIntellisense(bool on);
    QString GetBillDefaultRemark() const { return m_billDefaultRemark; }
    void SetBillDefaultRemark(const QString& value);
    int GetMaterialUsePriceCalcMode() const { return m_materialUsePriceCalcMode; }
    void SetMaterialUsePriceCalcMode(int value);
    bool GetMaterialBillDateIsReadOnly() const { return m_materialBillDateIsReadOnly; }
    void SetMaterialBillDateIsReadOnly(bool on);
    // Uploading the stock amounts to the server goes with the upload switch
    // (IsUploadMode, installed by the start-up); it is not set here.
    bool GetUploadProductStock() const { return IsUploadMode && IsUploadMode(); }
    void SetUploadProductStock(bool) {}
    std::function<bool()> IsUploadMode;

    // ---- bill printing ----
    // The purchase and sale-out templates of the bill printer ask the
    // module for their variables. The bill window opens the bill it prints
    // (OpenPrintBill) before it renders; the end of the document closes it.
    // "单位名称": the shop name + "(销售出库单)" / "(采购入库单)";
    // "数量合计": the sum of the bill's quantities as a plain decimal text;
    // "金额合计": the sum of its money with two decimals ("2300.00", rounded
    // half away from zero); "大写金额合计": the money sum in Chinese
    // capitals; "联系电话": "联系电话:" + the shop's phone. Any other name
    // keeps the template's value.
    void OpenPrintBill(int billId);
    void ClosePrintBill();
    bool IsPrintBillOpen() const { return m_printBillId > 0; }
    void OnSaleOutPrintGetValue(const QString& name, QString& value);
    void OnBuyInPrintGetValue(const QString& name, QString& value);
    void OnSaleOutPrintEnd() { ClosePrintBill(); }
    void OnBuyInPrintEnd() { ClosePrintBill(); }

    // ---- figures and price lookups ----
    // Each runs on a read-only connection of its own (or on the connection
    // given, which must belong to the calling thread), so the work desk's
    // reminder thread and the business-day workers may call them.
    //
    // The quantity and money of the entries of the audited, valid bills of
    // a type dated from the first to the last day, as an argument text
    // with decAmount and decTotal (empty values when there is none).
    static QString SumBillTypeForDays(int billType, const QDate& first, const QDate& last);
    static QString SumBillTypeForDays(const QSqlDatabase& db, int billType, const QDate& first,
                                      const QDate& last);
    // The number of active products whose stock is below their lower
    // limit; 0 on any error.
    static int CountProductsBelowLimit();
    static int CountProductsBelowLimit(const QSqlDatabase& db);
    // The unit price of the product's newest line in an audited, valid
    // purchase or allot-in bill (per base unit: divided by the line's unit rate when it is
    // above 1, to cents); 0 when there is none.
    static Money GetLastBuyInPrice(int productId);
    // The product's stock cost price, to cents.
    static Money GetStockCostPrice(int productId);
    // The product's cost: decCost, or with the percent flag that percentage
    // of the retail price, to cents.
    static Money GetItemCostPrice(int productId);

    // ---- audit and first-in-first-out lots ----
    // All work that changes stock runs as one unit of work on the main
    // connection (joining the caller's when one is open); the daily summary
    // and business-day requests go out once it has committed.
    //
    // Audits a bill: the stock test (setting 401), the audit stamp, its
    // lots, the totals of its products. False, writing nothing, when the
    // bill does not exist, is audited already or is voided; a shortage
    // raises "%0:s%1:s 库存量不足" (code and name) and writes nothing.
    // With the state a window loaded (TMaterialBillHead::Loaded), raises
    // EChangedElsewhere, writing nothing, when the bill was deleted or its
    // head or entries changed since then: the stock is booked only for the
    // bill the operator saw. A state never taken checks nothing.
    bool AuditBill(int billId, const TLoadedState& loaded = TLoadedState());
    bool IsBillAudited(int billId) const;
    bool IsBillBackedOut(int billId) const;
    // True unless setting 401 is on, the type is an out-type and the
    // product's stock is below the quantity (in base units).
    bool HasEnoughStock(int billType, int productId, double quantity) const;
    // One product of a stock check: summed quantity, code, name, id.
    struct TMaterialBillEntry
    {
        double Amount = 0;
        QString Code;
        QString Name;
        int Id = 0;
    };
    // The stock test of rows (field name to value): lines of one product are
    // tested with their sum; raises at the first shortage.
    void CheckDataSetStock(const QList<QVariantMap>& rows, const QString& productField, int billType,
                           const QString& quantityField, const QString& nameField,
                           const QString& codeField) const;
    static QList<TMaterialBillEntry> SumBillEntries(const QList<QVariantMap>& rows,
                                                    const QString& productField, const QString& quantityField,
                                                    const QString& nameField, const QString& codeField);
    void CheckEntriesStock(const QList<TMaterialBillEntry>& entries, int billType) const;
    // Quantities are positive in every stock bill: raises "%0:s%1:s 数量应该大于0"
    // (code and name) at the first row whose quantity is not above 0. The
    // writers of bills call it before they save, the audit before it books.
    static void CheckDataSetAmounts(const QList<QVariantMap>& rows, const QString& quantityField,
                                    const QString& nameField, const QString& codeField);

    // Out-entries take their quantity (amount x rate, in base units) from
    // what a data clearing left of the product (its opening balance, older
    // than every lot), then from the oldest lots; what none covers stays
    // pending.
    void BookOutBill(int billId);
    bool TakeFromLots(int productId, int outEntryId, double quantity);
    // In-entries open their lots, which serve the product's pending
    // records first.
    void BookInBill(int billId);
    void ServePendingFromLot(int productId, int inEntryId, double lotQuantity);
    // Sets the lot's remainder (or, for lot 0, the out-entry's pending
    // part) and records the use. An equal record is not written twice
    // unless always is set.
    bool WriteLotUse(int productId, int outEntryId, double newStock, double used, int inEntryId,
                     bool always = false);

    // ---- back-out ----
    // Voids a bill and undoes its lots. False, writing nothing, when the
    // bill is not found or is voided already.
    bool BackOutBill(int billId);
    // Backs out every valid stock bill made for one sale (see
    // SaleOutBillsOf); false, writing nothing, when one cannot be backed
    // out.
    bool BackOutBillsOfSale(const QString& saleGuid, const QString& saleBillCode);
    // The valid sale-out bills of one sale, oldest first: those that carry
    // its GUID; only a sale without a GUID is found by its code, among the
    // bills that carry no GUID either. A code alone never reaches another
    // sale's bills.
    QList<int> SaleOutBillsOf(const QString& saleGuid, const QString& saleBillCode) const;
    void UndoInBill(int billId);
    void UndoInEntry(int inEntryId);
    void DecreaseEntryStock(int entryId, double quantity);
    void UndoOutBill(int billId);
    void UndoOutEntry(int outEntryId);
    // The lot of a lot-use record drawn on the opening balance (its lot was
    // removed by a data clearing).
    static constexpr int kOpeningLot = -1;
    // The out-entry of a lot-use record whose out-entry was removed by a
    // data clearing: the demand belongs to the opening balance. Bound to a
    // later lot it keeps that lot's units used; pending (lot 0) it is part
    // of the negative opening amount and the next lot serves it first.
    static constexpr int kOpeningEntry = -1;
    // Adds units (negative: takes them) to the product's opening balance at
    // the given cost per base unit.
    void AddToOpeningBalance(int productId, double amount, double price);
    // Takes up to the quantity from the opening balance for the out-entry,
    // at its cost (the last units take what is left of its money), as a
    // record on kOpeningLot; the quantity taken.
    double DrawOnOpeningBalance(int productId, int outEntryId, double quantity);
    // Gives a record's units back to the product's opening balance, at the
    // cost they left at.
    void ReturnToOpeningBalance(int useRecordId);

    // ---- cost and totals ----
    struct TStockValue
    {
        double Amount = 0;
        Money CostPrice;
        Money StockMoney;
    };
    // The first-in-first-out figures of the lots and pending parts of
    // audited, valid bills dated up to the end (entries up to the limit
    // when it is above 0): the cost price is |money / amount| to cents (a
    // half to the even cent), 0 when either is 0; no amount, no money.
    TStockValue CalcFifoCost(int productId, int entryLimit, const QDateTime& end) const;
    TStockValue CalcProductStockValue(int productId, const QDateTime& end) const;
    // Recomputes and writes the totals of each product.
    void RecalcProducts(const QList<int>& productIds);
    // Writes the lot figures into the product's account and the totals
    // (the lots and the opening balance together) into the product.
    void UpdateProductTotals(int productId, Money stockMoney, Money costPrice, double amount);
    void WriteProductAccount(int productId, Money stockMoney, Money costPrice, double amount);
    // What is left of the opening balance of a data clearing: the units and
    // their money, on the product's first account row (none: all 0).
    struct TOpeningBalance
    {
        int AccountId = 0;
        double Amount = 0;
        Money Value;
    };
    TOpeningBalance GetOpeningBalance(int productId) const;
    double GetOpeningAmount(int productId) const;
    // The lot figures with the opening balance counted as one more lot:
    // units and money add up, the cost price is |money / units| to cents.
    TStockValue AddOpeningBalance(int productId, const TStockValue& lots) const;
    // For data clearing: the stock at a date (opening balance included) and
    // the opening balance of a product (its row id, 0 when none written).
    TStockValue CalcProductStockAt(int productId, const QDate& date) const;
    TStockValue CalcProductStockAt(int productId, const QDateTime& time) const;
    int SetProductOpeningBalance(int productId, double amount, Money costPrice, Money stockMoney,
                                 const QDateTime& beginTime);

    // ---- stock periods and bill codes ----
    // True when exactly one period is the current one.
    bool HasCurrentPeriod() const;
    // Creates the periods after the last one up to December (the whole next
    // year after a December, the program clock's year on an empty table)
    // and makes the first new one current (on an empty table the clock's
    // month). Answers true; database errors raise.
    bool OpenNextPeriod();
    // The next stock bill code under the rule "库房单据号": after the largest
    // code of the bills, or after the begin code of a data clearing while no
    // bill exists; "000001" when the generator gives nothing, "-1" when the
    // rule is missing.
    QString NextBillCode() const;
    // Whether the largest code is read from the begin code (no bill, a begin
    // code kept) instead of the bills.
    bool BillCodeFromBeginCode() const;
    // The begin code and time kept by a data clearing (empty and invalid
    // without them); the setter edits or writes the single row.
    void GetBillCodeStart(QDateTime& beginTime, QString& beginCode) const;
    void SetBillCodeStart(const QString& beginCode, const QDateTime& beginTime);

    // ---- stock bills written for other modules ----
    // A settled sale's product lines as audited one-line sale-out bills (by
    // the sale's GUID when given, else its id), after the bills of an
    // earlier settlement are voided. One unit of work: a shortage raises the
    // stock test's message, a line that cannot be posted (no quantity)
    // raises "结算失败,出库未完成!", and then nothing of the sale's stock
    // bills is written or voided. True when done (also with no product
    // line).
    bool PostSaleOutBill(int saleBillId, const QString& saleGuid = QString());
    // One sale line (the fields of the sale query) as an audited bill;
    // false when it cannot be posted.
    bool PostSaleOutLine(const QVariantMap& line);
    // Voids the valid sale-out bills of a sale (see SaleOutBillsOf).
    void BackOutSaleOutBills(const QString& saleGuid, const QString& saleBillCode);

    // A row of an allot from the chain warehouse: product id, quantity,
    // money, price (0: money / quantity), names, unit and rate.
    struct TAllotRow
    {
        int ItemId = 0;
        double Amount = 0;
        Money TotalMoney;
        Money Price;
        QString ProductName;
        QString ProductCateName;
        QString Unit;
        double UnitChangeRate = 0;
    };
    // Writes an allot bill (8 in, 9 out) for the allot code and audits an
    // allot-in at once; the bill and its audit are one unit of work. An
    // allot code that has an audited, valid allot-in bill already raises
    // "调拨记录%1已经在本店上帐，不能重复上帐" and writes nothing.
    bool PostAllotInBill(const QString& allotCode, const QString& annexCode, const QList<TAllotRow>& rows);
    // Writes the bill and its entries in one unit of work; its id, or 0 when
    // nothing was written (also for a row without quantity and price).
    int WriteAllotBill(int billType, const QString& allotCode, const QList<TAllotRow>& rows,
                       const QString& annexCode);
    // The valid allot bills of the code, newest first.
    QList<int> ListAllotBillIds(const QString& allotCode) const;
    // Voids the allot bills of the code, newest first, stopping at the
    // first failure; shows the message when it is not blank. The last
    // void's answer; false when there was no bill.
    bool BackOutAllotBills(const QString& allotCode, const QString& message);

    // The result bills of a take-stock bill: one gain bill (type 3) of the
    // products counted above their book amount, one loss bill (type 4) of
    // those below, audited when asked; lines of one product count once
    // with their summed difference. One unit of work.
    void WriteTakeStockBills(int takeStockBillId, bool auditNow);
    // A product of a take-stock result: its summed difference and names.
    struct TTakeStockDiff
    {
        int MaterialId = 0;
        double Diff = 0;
        QString Code, Name, Type, Size, Model, UnitName;
        QVariant Unit;
    };
    // Writes (or rewrites) the result bill of the rows (all of one sign);
    // its id, 0 for no rows.
    int WriteTakeStockResultBill(int takeStockBillId, const QList<TTakeStockDiff>& rows, bool auditNow);

    // For data clearing: removes the stock bills and take-stock bills dated
    // up to the cut-off with their entries and lot uses, in one unit of
    // work. Later out-entries that drew on a removed lot keep what they took
    // as drawn from the opening balance, at the lot's price, so a later
    // void gives it back there.
    bool DeleteBillsUpTo(const QDateTime& cutOff);

    // ---- repair ----
    // Runs once per database (setting 402): rebuilds every lot from the
    // bills. Errors are swallowed.
    void ConvertStockData();
    // Rebuilds one product's lots from its bills; false when it failed
    // (nothing is changed then).
    bool RebuildProductLots(int productId);

    // ---- daily material summary ----
    // The date and the material ids (one per entry) of a bill, then the
    // summary of those materials on that date: at once on the calling
    // thread, or in the background through StartMaterialDayRefresh.
    void RebuildBillDaySummary(int billId, bool atOnce);
    // The per-type sums of one material over audited, valid bills dated
    // from the first to the last day: columns intBillType, intMaterialID,
    // decAmount, decToTal; placeholders :nMaterialID, :dFirst, :dAfter (the
    // day after the last one).
    static QString BuildDayTypeSumsSql();
    // The sale-out quantity, money and cost of one material over the same
    // days (same placeholders); each line is costed over all its lot-use
    // records, each at its lot's price per base unit.
    static QString BuildSaleOutCostSql();
    // The price per base unit of an entry (alias): its price over its unit
    // rate (empty or 0 counts as 1).
    static QString EntryUnitPriceSql(const QString& entry);
    // The cost per base unit of the lot a lot-use record (alias) drew on
    // (alias of its in-entry, left-joined): the lot's price over its unit
    // rate, or the price kept on a record drawn on the opening balance.
    static QString LotUnitPriceSql(const QString& use, const QString& lot);
    // "decAmount=..,decTotal=..,decCost=..,decProfit=.." of that query, run
    // on the connection given.
    static QString GetSaleOutCost(const QSqlDatabase& db, int materialId, const QDate& first,
                                  const QDate& last);

private:
    QSqlDatabase connection() const;
    // The bill's product ids, one per entry.
    QList<int> productsOfBill(int billId) const;
    QList<int> entriesOfBill(int billId) const;
    // The product's open lots, oldest first: entry id and remainder.
    QList<std::pair<int, double>> openLots(int productId) const;
    // Resets the product's lots (all products when 0) as their writers
    // stored them and replays the audited, valid out-bills.
    void ReplayLots(int productId);
    void AfterStockChange(int billType, const QDate& billDate, const QList<int>& products);

    bool m_isMaterialOutOfZero = false;
    int m_saleOutPrintFmtNo = 0;
    int m_buyInPrintFmtN = 0;
    bool m_buyInPriceFromCost = false;
    bool m_outAmountFromStock = false;
    QString m_amtAlertSmsTel;
    int m_usePrintFmtNo = 0;
    bool m_materialBillIntellisense = true;
    QString m_billDefaultRemark;
    int m_materialUsePriceCalcMode = 1;
    bool m_materialBillDateIsReadOnly = false;
    int m_printBillId = 0;
    Money m_printMoneySum;
    Money m_printAmountSum;
};

extern TDM_Material* DM_Material;
