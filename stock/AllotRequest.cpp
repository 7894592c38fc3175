/*
 * Handles the shop's allot requests on the server: a paged list of bills with a status filter, and
 * a single bill that is loaded, edited and then committed or voided. The list sends its call and
 * returns; TakePageReply fills the rows and signals the result. A bill reads the local products
 * before the available stock, because TakeCreateReadyReply matches one against the other.
 * PickerRows joins that stock with the bill's lines, ApplyPicker writes the entered amounts back,
 * and CommitDocument turns the lines into the XML that Commit sends.
 */
#include "AllotRequest.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/vx_StrTools.h"
#include "core/vx_Tools.h"
#include "online/RecordTable.h"
#include "online/dm_RemoteSvr.h"
#include "online/vx_XMLTools.h"
#include "stock/AllotConfirm.h"

#include <QDomDocument>
#include <QPointer>
#include <QTextStream>
#include <QXmlStreamWriter>
#include <memory>

namespace AllotRequest {

// An unknown status gives an empty string. New has no case here, because StatusLabel words it
// itself.
QString StatusName(int status)
{
    switch (status) {
    case Pending:
        return QStringLiteral("未处理");
    case Voided:
        return QStringLiteral("已作废");
    case Processed:
        return QStringLiteral("已处理");
    case Returned:
        return QStringLiteral("已退回");
    default:
        return QString();
    }
}

QString StatusLabel(int status)
{
    if (status == New)
        return QStringLiteral("状态: 单创建");
    return QStringLiteral("状态: ") + StatusName(status);
}

} // namespace AllotRequest

namespace {

using AllotTables::TField;

// Raised by the list and by the bill when there is no link to call through.
const QString kUnreachableAllotRequest = QStringLiteral("当前主服务器无法访问，请稍后再试");

// Tries the patterns from longest to shortest. A pattern must match the whole text, so a time
// without seconds fails the first and matches the second, and a bare day becomes midnight. The ISO
// form is tried last; if that fails too, the result is invalid.
QDateTime requestDateValue(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString text = value.toString().trimmed();
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime at = QDateTime::fromString(text, QString::fromLatin1(format));
        if (at.isValid())
            return at;
    }
    return QDateTime::fromString(text, Qt::ISODate);
}

// "yyyy-MM-dd HH:mm" of a date attribute; empty when the attribute is, and
// the text as sent when it is no date.
QString requestTimeText(const QString& attribute)
{
    if (attribute.trimmed().isEmpty())
        return QString();
    const QDateTime at = requestDateValue(attribute);
    // Seconds are cut off and not rounded: 08:30:59 becomes 08:30.
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : attribute;
}

// The reply text as a document whose result was checked; raises the
// failure, a text that is no XML or the reply's cause.
QDomDocument checkedRequestReply(bool success, const QString& error, const QString& reply)
{
    // The call's own error comes first, as the reply text of a failed call is not worth parsing.
    if (!success)
        RaiseError(error);
    QDomDocument document;
    QString parseError;
    if (!document.setContent(reply, &parseError))
        RaiseError(parseError.isEmpty() ? QStringLiteral("远程调用失败") : parseError);
    QString cause;
    if (!Tvx_XMLTools::CheckResult(document, cause))
        RaiseError(cause);
    return document;
}

// Uses the form of RemoteCall that returns the reply, for steps that need the answer before they
// go on. A missing link and a refusal by the server both come out as exceptions.
QDomDocument waitingRequestCall(Tdm_RemoteSvr* link, const QString& name, const QString& args)
{
    if (!link)
        throw TRemoteSvrException(kUnreachableAllotRequest);
    const QDomDocument reply = link->RemoteCall(name, args);
    QString cause;
    if (!Tvx_XMLTools::CheckResult(reply, cause))
        RaiseError(cause);
    return reply;
}

// Prefers the connection given to the bill, then that of dm_Common, then that of DMSys.
QSqlDatabase requestProductConnection(const QSqlDatabase& db)
{
    if (db.isValid())
        return db;
    return dm_Common ? dm_Common->Connection() : DMSys->Connection();
}

} // namespace

// ---------------------------------------------------------------- the list

TAllotRequestSheet::TAllotRequestSheet(Tdm_RemoteSvr* link, QObject* parent) : QObject(parent), m_link(link)
{}

// Asks for the page at m_pageIndex under the filter m_status and does not wait for the answer.
// Both members have to be set before the call.
void TAllotRequestSheet::RequestPage()
{
    if (!m_link)
        throw TRemoteSvrException(kUnreachableAllotRequest);
    QString args;
    Tvx_StrTools::SetEncodedParamValue(args, QStringLiteral("Status"), QString::number(m_status));
    // The server gets a row offset and not a page number: page index 2 starts at twice PageLines.
    Tvx_StrTools::SetEncodedParamValue(args, QStringLiteral("StartIndex"),
                                       QString::number(m_pageIndex * AllotRequest::PageLines));
    Tvx_StrTools::SetEncodedParamValue(args, QStringLiteral("PageLines"),
                                       QString::number(AllotRequest::PageLines));
    // The reply can arrive after the sheet has been deleted. The pointer is then null and the
    // reply is dropped.
    const QPointer<TAllotRequestSheet> self(this);
    m_link->RemoteCall(QStringLiteral("Store_GetShopProductAllotReuqestBillSheetPage"), args,
                       [self](bool success, const QString& error, const QString& reply) {
                           if (!self)
                               return;
                           // RequestPage may have returned by now, so its caller cannot catch
                           // anything; an exception is passed on as the PageFailed signal.
                           try {
                               self->TakePageReply(success, error, reply);
                           } catch (const std::exception& e) {
                               emit self->PageFailed(ErrorText(e));
                           }
                       });
    // Lets views follow the new page index right after sending. The rows are replaced later, in
    // TakePageReply.
    emit PageChanged();
}

void TAllotRequestSheet::TakePageReply(bool success, const QString& error, const QString& reply)
{
    const QDomDocument document = checkedRequestReply(success, error, reply);
    const QDomElement set = Tvx_XMLTools::GetNodeByPath(document, QStringLiteral("/AllotRequestSet"));
    bool counted = false;
    const int recordCount = set.attribute(QStringLiteral("RecordCount")).toInt(&counted);
    // A missing or unreadable RecordCount would otherwise count as 0 and pass for an empty list.
    if (set.isNull() || !counted || recordCount < 0)
        RaiseError(QStringLiteral("服务端返回的调拨申请单数据无效"));
    static const QList<TField> fields{
        {"vhrBillCode", DataSetFields::WideString},   {"dtmCreateTime", DataSetFields::DateTime},
        {"dtmCompleteTime", DataSetFields::DateTime}, {"intItemCount", DataSetFields::Integer},
        {"decMoney", DataSetFields::Float},           {"intID", DataSetFields::Integer},
        {"intStatus", DataSetFields::Integer},        {"intDetailID", DataSetFields::Integer}};
    const std::unique_ptr<TRecordTable> table(AllotTables::Read(set, QStringLiteral("RecordSet"), fields));
    // Rounds up so that a remainder gets its own page: with 20 lines a page, 41 records would make
    // 3 pages.
    const int pageCount = Tvx_Tools::DivCeil(recordCount, AllotRequest::PageLines);
    // A status tab keeps the page index; when the new filter has fewer
    // pages the last one is asked for instead of an empty page.
    if (pageCount > 0 && m_pageIndex > pageCount - 1) {
        // With page index 4 and only two pages the index becomes 1 and that page is requested. The
        // rows of this reply are dropped and the earlier ones stay for now. The next reply passes
        // this test unless the count has shrunk again.
        m_pageCount = pageCount;
        m_pageIndex = pageCount - 1;
        RequestPage();
        return;
    }
    if (pageCount == 0)
        m_pageIndex = 0;
    m_pageCount = pageCount;
    QList<TRow> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        TRow row;
        // Numbering runs on across pages: the first row of page index 2 gets 2 * PageLines + 1.
        row.Index = m_pageIndex * AllotRequest::PageLines + r + 1;
        row.BillCode = AllotTables::Value(table.get(), r, "vhrBillCode").toString();
        row.CreateTime = requestDateValue(AllotTables::Value(table.get(), r, "dtmCreateTime"));
        row.CompleteTime = requestDateValue(AllotTables::Value(table.get(), r, "dtmCompleteTime"));
        row.ItemCount = AllotTables::Value(table.get(), r, "intItemCount").toInt();
        row.Money = AllotTables::Value(table.get(), r, "decMoney").toDouble();
        row.Id = AllotTables::Value(table.get(), r, "intID").toInt();
        row.Status = AllotTables::Value(table.get(), r, "intStatus").toInt();
        row.DetailId = AllotTables::Value(table.get(), r, "intDetailID").toInt();
        rows.append(row);
    }
    // Replaced after the reply has been read in full, so a raise further up keeps the earlier
    // rows.
    m_rows = rows;
    emit PageChanged();
}

void TAllotRequestSheet::First()
{
    if (!CanFirst())
        return;
    m_pageIndex = 0;
    RequestPage();
}

void TAllotRequestSheet::Prior()
{
    // Tested before the index moves, because RequestPage sends whatever index it finds without a
    // range check.
    if (!CanPrior())
        return;
    --m_pageIndex;
    RequestPage();
}

void TAllotRequestSheet::Next()
{
    if (!CanNext())
        return;
    ++m_pageIndex;
    RequestPage();
}

void TAllotRequestSheet::Last()
{
    if (!CanLast())
        return;
    // The count comes from the latest reply. If there are fewer pages by now, TakePageReply moves
    // the index back.
    m_pageIndex = m_pageCount - 1;
    RequestPage();
}

int TAllotRequestSheet::StatusOfTab(int tab)
{
    // Indexed by tab position, so a new tab needs its entry at the same place and the bound of 5
    // below has to grow with it. The first tab and a position out of range both give 0.
    static const int statuses[] = {0, AllotRequest::Pending, AllotRequest::Processed, AllotRequest::Voided,
                                   AllotRequest::Returned};
    return tab >= 0 && tab < 5 ? statuses[tab] : 0;
}

void TAllotRequestSheet::SelectTab(int tab)
{
    m_status = StatusOfTab(tab);
    RequestPage();
}

// ---------------------------------------------------------------- one bill

TAllotRequestBill::TAllotRequestBill(Tdm_RemoteSvr* link, const QSqlDatabase& db, TWaitDialog wait,
                                     QObject* parent)
    : QObject(parent), m_link(link), m_db(db), m_wait(std::move(wait))
{}

// Maps local ids to the active products. BaseData is joined twice, once for the unit and once for
// the category. A stopped product is not in the map, so a line with it finds no name or unit.
void TAllotRequestBill::openProducts()
{
    TDAOQuery q(requestProductConnection(m_db),
                QStringLiteral("select a.intID, a.vhrCode, a.vhrName, a.intProItemType,"
                               " b.vhrName as vhrItemUnit, c.vhrName as vhrItemCateName"
                               " from ProductItem a"
                               " left join BaseData b on a.intUnit=b.intID"
                               " left join BaseData c on a.intProItemType=c.intID"
                               " where (a.bitIsStop=0) and (a.intDataType=1)"));
    q.open();
    m_products.clear();
    while (q.next()) {
        TProduct p;
        p.Code = q.value(1).toString();
        p.Name = q.value(2).toString();
        p.Cate = q.value(3).toInt();
        p.Unit = q.value(4).toString();
        p.CateName = q.value(5).toString();
        m_products.insert(q.value(0).toInt(), p);
    }
}

// An id that is not in the map gives a default TProduct and no error.
TAllotRequestBill::TProduct TAllotRequestBill::Product(int itemId) const
{
    return m_products.value(itemId);
}

void TAllotRequestBill::Load(int billId)
{
    // Comes first because TakeCreateReadyReply looks products up in m_products and can run within
    // this call.
    openProducts();
    m_billId = billId;
    // Assumes a new bill, which is what id 0 stands for. For other ids loadDetails puts the stored
    // status in its place before CanEdit is asked.
    m_status = AllotRequest::New;
    m_lines.clear();
    if (billId != 0)
        loadDetails();
    // Makes PickerRows raise until the available stock for this bill has arrived.
    m_dataReady = false;
    if (CanEdit())
        fetchAvailable();
    emit LinesChanged();
}

void TAllotRequestBill::loadDetails()
{
    QString args;
    Tvx_StrTools::SetEncodedParamValue(args, QStringLiteral("BillID"), QString::number(m_billId));
    const QDomDocument reply =
        waitingRequestCall(m_link, QStringLiteral("Store_GetAllotRequestBillDetails"), args);
    const QDomElement root = reply.documentElement();
    m_billCode = root.attribute(QStringLiteral("vhrBillCode"));
    m_createTime = requestTimeText(root.attribute(QStringLiteral("dtmCreateTime")));
    m_completeTime = requestTimeText(root.attribute(QStringLiteral("dtmCompleteTime")));
    m_status = root.attribute(QStringLiteral("intStatus")).toInt();
    // The cause is kept for a returned bill; with another status a cause left from an earlier load
    // is cleared.
    m_backCause =
        m_status == AllotRequest::Returned ? root.attribute(QStringLiteral("vhrBackCause")) : QString();

    static const QList<TField> fields{{"intItemSID", DataSetFields::Integer},
                                      {"decAmount", DataSetFields::Float},
                                      {"decPrice", DataSetFields::Float},
                                      {"intDetailID", DataSetFields::Integer}};
    const std::unique_ptr<TRecordTable> table(AllotTables::Create(fields));
    const QDomElement recordSet = Tvx_XMLTools::GetNodeByPath(root, QStringLiteral("ItemSet/RecordSet"));
    // The pairs name the reply's field first and the table's second. The reply's intItemID is the
    // server's product key and lands in intItemSID; its intID lands in intDetailID.
    if (!recordSet.isNull())
        Tvx_XMLTools::ReadRecordSetMapped(recordSet, table.get(),
                                          {QStringLiteral("intItemID=intItemSID"),
                                           QStringLiteral("decAmount"), QStringLiteral("decPrice"),
                                           QStringLiteral("intID=intDetailID")});
    for (int r = 0; r < table->rowCount(); ++r) {
        TLine line;
        line.ItemSID = AllotTables::Value(table.get(), r, "intItemSID").toInt();
        line.Amount = AllotTables::Value(table.get(), r, "decAmount").toDouble();
        line.Price = AllotTables::Value(table.get(), r, "decPrice").toDouble();
        line.DetailId = AllotTables::Value(table.get(), r, "intDetailID").toInt();
        // Finds the local product for the server's key, or 0 without dm_DAO. CanAllotAmount is not
        // in the reply; ApplyPicker sets it later.
        line.ItemId = dm_DAO ? dm_DAO->GetLocalKey(46, line.ItemSID) : 0;
        m_lines.append(line);
    }
}

// Sends the call with a callback and then, when m_wait has a ShowWait, runs it and turns its
// result into an exception or a normal return. Without ShowWait it returns at once and the data
// arrive later.
void TAllotRequestBill::fetchAvailable()
{
    if (!m_link)
        throw TRemoteSvrException(kUnreachableAllotRequest);
    const QPointer<TAllotRequestBill> self(this);
    m_link->RemoteCall(QStringLiteral("store_shopallotrequestbillcreateready"), QString(),
                       [self](bool success, const QString& error, const QString& reply) {
                           if (!self)
                               return;
                           bool done = false;
                           QString failure;
                           try {
                               self->TakeCreateReadyReply(success, error, reply);
                               done = true;
                           } catch (const std::exception& e) {
                               failure = ErrorText(e);
                           }
                           // Called on success and on failure alike, after the reply has been
                           // taken, so on success m_dataReady is already set when the waiting side
                           // is told.
                           if (self->m_wait.Finished)
                               self->m_wait.Finished(done, failure);
                       });
    if (!m_wait.ShowWait)
        return;
    QString error;
    // Result 2 counts as a failed call, with a general text when error is empty, and 3 as stopped
    // by the user. Both raise, which also ends Load; other results go on.
    const int result = m_wait.ShowWait(QStringLiteral("从服务器下载用于申请调拨的数据"), 0, 3, error);
    if (result == 2)
        RaiseError(error.isEmpty() ? QStringLiteral("远程调用失败") : error);
    if (result == 3)
        RaiseError(QStringLiteral("已手工终止了操作"));
}

void TAllotRequestBill::TakeCreateReadyReply(bool success, const QString& error, const QString& reply)
{
    const QDomDocument document = checkedRequestReply(success, error, reply);
    const QDomElement root = document.documentElement();
    static const QList<TField> fields{{"intID", DataSetFields::Integer},
                                      {"intItemID", DataSetFields::Integer},
                                      {"decStoreAmountSurplus", DataSetFields::Float},
                                      {"decAllotLockAmount", DataSetFields::Float},
                                      {"decAllotPrice", DataSetFields::Float}};
    const std::unique_ptr<TRecordTable> table(
        AllotTables::Read(root, QStringLiteral("AllotVolidItemSet/RecordSet"), fields));
    QList<TAvailable> available;
    for (int r = 0; r < table->rowCount(); ++r) {
        TAvailable item;
        item.Id = AllotTables::Value(table.get(), r, "intID").toInt();
        item.ServerItemId = AllotTables::Value(table.get(), r, "intItemID").toInt();
        item.StoreAmountSurplus = AllotTables::Value(table.get(), r, "decStoreAmountSurplus").toDouble();
        item.AllotLockAmount = AllotTables::Value(table.get(), r, "decAllotLockAmount").toDouble();
        item.AllotPrice = AllotTables::Value(table.get(), r, "decAllotPrice").toDouble();
        const int local = dm_DAO ? dm_DAO->GetLocalKey(46, item.ServerItemId) : 0;
        const auto product = m_products.constFind(local);
        // Stock without an active local product stays in m_available but gets no ItemId or
        // category here. PickerRows passes over entries whose ItemId is below 1.
        if (local >= 1 && product != m_products.cend()) {
            item.ItemId = local;
            item.ItemCate = product->Cate;
        }
        available.append(item);
    }
    // The members change after the whole reply has been read, so a raise further up leaves them as
    // they were. Commit sends this bill code back to the server.
    m_billCode = root.attribute(QStringLiteral("BillCode"));
    m_available = available;
    m_dataReady = true;
}

void TAllotRequestBill::RemoveLine(int row)
{
    // A row outside the list is ignored, without a signal.
    if (row < 0 || row >= m_lines.size())
        return;
    m_lines.removeAt(row);
    emit LinesChanged();
}

void TAllotRequestBill::ClearLines()
{
    m_lines.clear();
    emit LinesChanged();
}

// Builds the rows for choosing amounts in one category. It raises while the stock data are
// missing, so that this is not mistaken for a category without products, which gives an empty
// list.
QList<TAllotRequestBill::TPickerRow> TAllotRequestBill::PickerRows(int category) const
{
    if (!m_dataReady)
        RaiseError(QStringLiteral("操作所需的数据还没有准备好，稍后再试"));
    QList<TPickerRow> rows;
    if (category <= 0)
        return rows;
    for (const TAvailable& item : m_available) {
        if (item.ItemId < 1 || item.ItemCate != category)
            continue;
        TPickerRow row;
        row.ItemId = item.ItemId;
        // A surplus of 30 with 12 locked leaves 18, the upper limit that CheckPickerRow applies.
        row.ValidAmount = item.StoreAmountSurplus - item.AllotLockAmount;
        row.Price = item.AllotPrice;
        const TProduct product = m_products.value(item.ItemId);
        row.ItemName = product.Name;
        row.Unit = product.Unit;
        // Starts from the amount already in the bill. Without this, applying an unchanged picker
        // would enter 0 and remove the line.
        for (const TLine& line : m_lines) {
            if (line.ItemId == item.ItemId) {
                row.EnterAmount = line.Amount;
                break;
            }
        }
        rows.append(row);
    }
    return rows;
}

// Both ends of the range are allowed: with 18 available, 0 and 18 pass and 19 is refused.
void TAllotRequestBill::CheckPickerRow(const TPickerRow& row)
{
    if (row.EnterAmount < 0)
        RaiseError(QStringLiteral("调拨请求数量不能小于0"));
    if (row.EnterAmount > row.ValidAmount)
        RaiseError(QStringLiteral("调拨请求数量不能大于连锁库库存可用数量"));
}

void TAllotRequestBill::ApplyPicker(const QList<TPickerRow>& rows)
{
    // All rows are checked before the first change, so one refused row leaves the bill as it was.
    for (const TPickerRow& row : rows)
        CheckPickerRow(row);
    for (const TPickerRow& row : rows) {
        // The position is searched afresh for each row, because removeAt below shifts the lines
        // behind it.
        qsizetype at = -1;
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (m_lines.at(i).ItemId == row.ItemId) {
                at = i;
                break;
            }
        }
        if (at >= 0) {
            if (row.EnterAmount == 0) {
                m_lines.removeAt(at);
                continue;
            }
            // The entered amount replaces the old one: a line of 5 with 8 entered becomes 8, not
            // 13. Price and DetailId keep their values.
            m_lines[at].CanAllotAmount = row.ValidAmount;
            m_lines[at].Amount = row.EnterAmount;
            continue;
        }
        if (row.EnterAmount == 0)
            continue;
        TLine line;
        line.ItemId = row.ItemId;
        // The reverse of the lookup in loadDetails: the server's key is found from the local id,
        // since the committed document carries the server's key.
        line.ItemSID = dm_DAO ? dm_DAO->GetGlobalKey(46, row.ItemId) : 0;
        line.DetailId = 0;
        line.Price = row.Price;
        line.CanAllotAmount = row.ValidAmount;
        line.Amount = row.EnterAmount;
        m_lines.append(line);
    }
    emit LinesChanged();
}

// Fills a table from the lines, writes it as a record set, parses that text again and moves the
// result under an AllotItemSet root.
QString TAllotRequestBill::CommitDocument() const
{
    // The lines' table as the bill window holds it: the positions of its
    // columns are the Field indexes of the document.
    static const QList<TField> fields{
        {"intIndex", DataSetFields::Integer},        {"vhrItemCateName", DataSetFields::String},
        {"vhrItemCode", DataSetFields::String},      {"vhrItemName", DataSetFields::String},
        {"decCanAllotAmount", DataSetFields::Float}, {"vhrItemUnit", DataSetFields::String},
        {"decPrice", DataSetFields::Float},          {"decAmount", DataSetFields::Float},
        {"decMoney", DataSetFields::Float},          {"intID", DataSetFields::Integer},
        {"intItemID", DataSetFields::Integer},       {"intItemSID", DataSetFields::Integer},
        {"intDetailID", DataSetFields::Integer}};
    const std::unique_ptr<TRecordTable> table(AllotTables::Create(fields));
    QList<QVariant> cells;
    for (int i = 0; i < m_lines.size(); ++i) {
        const TLine& line = m_lines.at(i);
        const TProduct product = m_products.value(line.ItemId);
        // Cells follow one another in the exact order of the fields above, 13 to a line. A column
        // added to one list has to go in at the same place in the other, or the values behind it
        // shift.
        cells << (i + 1) << product.CateName << product.Code << product.Name << line.CanAllotAmount
              << product.Unit << line.Price << line.Amount << line.Money() << (i + 1) << line.ItemId
              << line.ItemSID << line.DetailId;
    }
    table->AppendRows(cells);

    QString part;
    QXmlStreamWriter writer(&part);
    // R is a temporary root that makes the fragment parse as a document; its first child element
    // alone is taken over below.
    writer.writeStartElement(QStringLiteral("R"));
    // Pairs the server's key with the name intItemID, the same name under which loadDetails reads
    // it back.
    Tvx_XMLTools::WriteRecordSet(writer, table.get(),
                                 {QStringLiteral("intItemSID=intItemID"), QStringLiteral("decAmount"),
                                  QStringLiteral("decPrice"), QStringLiteral("intDetailID")},
                                 true, false);
    writer.writeEndElement();
    QDomDocument written;
    QString message;
    if (!written.setContent(part, &message))
        RaiseError(message);
    QDomDocument document =
        Tvx_XMLTools::CreateDocument(nullptr, QStringLiteral("AllotItemSet"), QStringLiteral("GB2312"));
    // The record set belongs to another document, so it has to be imported, together with its
    // children, before it can be appended.
    document.documentElement().appendChild(
        document.importNode(written.documentElement().firstChildElement(), true));
    // The text keeps the declaration as made; the document cannot save
    // itself under an encoding that the XML classes do not write.
    QString declaration;
    const QDomNode first = document.firstChild();
    // Qt's DOM holds the XML declaration as a processing instruction at the front. If there is
    // none, the text simply starts with the root element.
    if (first.isProcessingInstruction()) {
        const QDomProcessingInstruction pi = first.toProcessingInstruction();
        declaration = QStringLiteral("<?%1 %2?>").arg(pi.target(), pi.data());
    }
    QString body;
    QTextStream stream(&body);
    // Saves the root alone, because the declaration is put in front by hand. An indent of -1 adds
    // no line breaks or spaces.
    document.documentElement().save(stream, -1);
    stream.flush();
    return declaration + body;
}

void TAllotRequestBill::CheckLinesSet() const
{
    if (m_lines.isEmpty())
        RaiseError(QStringLiteral("未设置申请调拨的产品项目"));
}

// Sends the lines and waits for the answer; BillID is 0 for a new bill. An empty bill, a missing
// link or a refusal raises before m_result is set, so true means the server accepted.
void TAllotRequestBill::Commit()
{
    CheckLinesSet();
    QString args;
    Tvx_StrTools::SetEncodedParamValue(args, QStringLiteral("BillID"), QString::number(m_billId));
    Tvx_StrTools::SetEncodedParamValue(args, QStringLiteral("BillCode"), m_billCode);
    Tvx_StrTools::SetEncodedParamValue(args, QStringLiteral("AllotItemSet"), CommitDocument());
    waitingRequestCall(m_link, QStringLiteral("Store_AllotReuqestBillCommit"), args);
    m_result = true;
}

// Sends just the bill's id. The lines and m_status stay as loaded, so a bill that remains open has
// to be loaded again to show its new state.
void TAllotRequestBill::Void()
{
    QString args;
    Tvx_StrTools::SetEncodedParamValue(args, QStringLiteral("BillID"), QString::number(m_billId));
    waitingRequestCall(m_link, QStringLiteral("Store_AllotRequestBillCancel"), args);
    m_result = true;
}
