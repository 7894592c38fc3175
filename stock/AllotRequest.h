#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class Tdm_RemoteSvr;

// The shop's allot request bills to the chain's warehouse. The bills live
// on the server; nothing of them is written locally.
namespace AllotRequest {

enum TStatus
{
    New = 0, // a bill not yet on the server
    Pending = 1,
    Voided = 2,
    Processed = 3,
    Returned = 4
};
// "未处理", "已作废", "已处理", "已退回"; "" for another value.
QString StatusName(int status);
// "状态: ..." of the bill window ("状态: 单创建" for a new bill).
QString StatusLabel(int status);

constexpr int PageLines = 20;

} // namespace AllotRequest

// The list of request bills, one page of 20 at a time. A page is asked for
// with a reply handler; the reply fills the page when it arrives.
class TAllotRequestSheet : public QObject
{
    Q_OBJECT
public:
    struct TRow
    {
        int Index = 0; // the running number over all pages
        QString BillCode;
        QDateTime CreateTime;
        QDateTime CompleteTime;
        int ItemCount = 0;
        double Money = 0;
        int Id = 0;
        int Status = 0;
        int DetailId = 0;
    };

    explicit TAllotRequestSheet(Tdm_RemoteSvr* link, QObject* parent = nullptr);

    // Asks for the current page; returns at once. Raises when the call
    // cannot be made.
    void RequestPage();
    // The reply of a page: fills the rows, or raises the failure or the
    // reply's cause (the rows stay as they were).
    void TakePageReply(bool success, const QString& error, const QString& reply);

    int PageIndex() const { return m_pageIndex; }
    int PageCount() const { return m_pageCount; }
    int StatusFilter() const { return m_status; }
    const QList<TRow>& Rows() const { return m_rows; }

    bool CanFirst() const { return m_pageIndex > 0; }
    bool CanPrior() const { return m_pageIndex > 0; }
    bool CanNext() const { return m_pageIndex < m_pageCount - 1; }
    bool CanLast() const { return m_pageIndex < m_pageCount - 1; }
    bool CanView() const { return !m_rows.isEmpty(); }

    // Each only when allowed; each asks for the page.
    void First();
    void Prior();
    void Next();
    void Last();
    // The status tabs 0 to 4 ("1.全部" ... "5.已退回"): filter 0, 1, 3, 2, 4;
    // the page is asked for again at the same index.
    void SelectTab(int tab);
    static int StatusOfTab(int tab);

signals:
    // A page has arrived (or a request went out): the links may change.
    void PageChanged();
    // A page reply failed; the text is what the program shows.
    void PageFailed(const QString& error);

private:
    Tdm_RemoteSvr* m_link;
    int m_pageIndex = 0;
    int m_pageCount = 0;
    int m_status = 0;
    QList<TRow> m_rows;
};

// One request bill: loaded from the server (or new), edited with products
// of the warehouse's available stock, committed or voided on the server.
class TAllotRequestBill : public QObject
{
    Q_OBJECT
public:
    struct TLine
    {
        int ItemId = 0;   // the local product
        int ItemSID = 0;  // the server's key of the product
        int DetailId = 0; // the server's line id; 0 for a line added here
        double CanAllotAmount = 0;
        double Price = 0;
        double Amount = 0;
        double Money() const { return Amount * Price; }
    };
    struct TAvailable
    {
        int Id = 0;
        int ItemId = 0; // 0 when no local product corresponds
        int ItemCate = 0;
        int ServerItemId = 0;
        double StoreAmountSurplus = 0;
        double AllotLockAmount = 0;
        double AllotPrice = 0;
    };
    struct TPickerRow
    {
        int ItemId = 0;
        QString ItemName;
        QString Unit;
        double ValidAmount = 0;
        double EnterAmount = 0;
        double Price = 0;
        double Money() const { return Price * EnterAmount; }
    };
    struct TProduct
    {
        QString Code;
        QString Name;
        QString CateName;
        QString Unit;
        int Cate = 0;
    };

    // The wait dialog of the create-ready call: ShowWait answers 1 done,
    // 2 failed (with the error), 3 stopped by the operator; Finished ends it.
    struct TWaitDialog
    {
        std::function<int(const QString& content, int delaySec, int minimumSec, QString& error)> ShowWait;
        std::function<void(bool success, const QString& error)> Finished;
    };

    // db: where the local products are read (invalid: the common module's
    // second connection).
    TAllotRequestBill(Tdm_RemoteSvr* link, const QSqlDatabase& db, TWaitDialog wait,
                      QObject* parent = nullptr);

    // Opens the local products and loads the bill (0: a new one); for a new
    // or returned bill the warehouse's available items are fetched behind
    // the wait dialog. Raises on any failure.
    void Load(int billId);
    // The create-ready reply: the bill code and the available items.
    void TakeCreateReadyReply(bool success, const QString& error, const QString& reply);

    int BillId() const { return m_billId; }
    int Status() const { return m_status; }
    QString BillCode() const { return m_billCode; }
    QString CreateTimeText() const { return m_createTime; }
    QString CompleteTimeText() const { return m_completeTime; }
    QString BackCause() const { return m_backCause; }
    bool Result() const { return m_result; }
    bool DataReady() const { return m_dataReady; }
    bool Loading() const { return m_loading; }
    void SetLoading(bool loading) { m_loading = loading; }
    const QList<TLine>& Lines() const { return m_lines; }
    const QList<TAvailable>& Available() const { return m_available; }
    // The local product (an empty one when unknown).
    TProduct Product(int itemId) const;

    bool CanEdit() const { return m_status == AllotRequest::New || m_status == AllotRequest::Returned; }
    bool CanClear() const { return CanEdit() && !m_lines.isEmpty(); }
    bool CanVoid() const { return m_status == AllotRequest::Pending || m_status == AllotRequest::Returned; }

    void RemoveLine(int row);
    void ClearLines();

    // The picker rows of a product category (none for category 0); raises
    // when the available items have not arrived.
    QList<TPickerRow> PickerRows(int category) const;
    // Raises when the requested amount exceeds the available amount.
    static void CheckPickerRow(const TPickerRow& row);
    // Takes the picker's amounts: 0 removes a product, any other amount
    // updates or appends its line.
    void ApplyPicker(const QList<TPickerRow>& rows);

    // Raises when the bill has no line to commit.
    void CheckLinesSet() const;
    // The "AllotItemSet" argument of a commit.
    QString CommitDocument() const;
    // Commit and void on the server; raise on failure, set the result flag
    // on success.
    void Commit();
    void Void();

signals:
    void LinesChanged();

private:
    void openProducts();
    void loadDetails();
    void fetchAvailable();

    Tdm_RemoteSvr* m_link;
    QSqlDatabase m_db;
    TWaitDialog m_wait;
    QHash<int, TProduct> m_products;
    int m_billId = 0;
    int m_status = 0;
    QString m_billCode;
    QString m_createTime;
    QString m_completeTime;
    QString m_backCause;
    bool m_result = false;
    bool m_dataReady = false;
    bool m_loading = false;
    QList<TLine> m_lines;
    QList<TAvailable> m_available;
};
