#pragma once

#include "stock/DM_Material.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractItemModel;
class QDomElement;
class Tdm_RemoteSvr;
class TRecordTable;

// Memory tables of the chain-warehouse exchanges: the rows of a server
// answer are read into a table whose header names and types its fields.
namespace AllotTables {
struct TField
{
    const char* Name;
    int Type; // DataSetFields::TypeCode
};
TRecordTable* Create(const QList<TField>& fields);
// The value of a field in a row; invalid when the table lacks the field.
QVariant Value(const QAbstractItemModel* table, int row, const char* field);
// Reads the RecordSet at the path below the document element into a new
// table of the fields (an absent RecordSet gives no rows).
TRecordTable* Read(const QDomElement& root, const QString& path, const QList<TField>& fields);
} // namespace AllotTables

// Allots of the chain's warehouse to this shop that the shop has not yet
// confirmed: they are fetched from the server with their product lines, and
// confirming one books its goods as an audited allot-in stock bill (through
// the posting action) before the server is told; when the server refuses,
// the rollback action undoes the booking.
class TAllotConfirm
{
public:
    struct TRecord
    {
        int Id = 0; // the server's id of the allot operation
        QString BillCode;
        QString AnnexCode;
        QDateTime BillDate;
        int ProductCount = 0;
        double TotalMoney = 0;
        bool Complete = false;
    };
    struct TLine
    {
        int Id = 0;
        int ServerItemId = 0; // the product's key on the server
        int ItemId = 0;       // the local product; 0 when none corresponds
        QString ProductCateName;
        QString ProductName;
        double Amount = 0;
        QString Unit;
        double Money = 0;
        int WHOptId = 0;
        double UnitChangeRate = 0;
        // Money over amount; invalid for an amount of 0.
        QVariant Price() const;
    };

    // (bill code, annex code, lines): books the allot; true when done.
    using TPostAction =
        std::function<bool(const QString&, const QString&, const QList<TDM_Material::TAllotRow>&)>;
    // (bill code, error text): undoes the booking and shows the text when
    // it is not empty; true when undone.
    using TRollbackAction = std::function<bool(const QString&, const QString&)>;

    enum TConfirmResult
    {
        Confirmed,
        NotPosted,  // the posting action refused
        RolledBack, // the server refused and the booking was undone
    };

    // db: where the product names are read (invalid: the common module's
    // second connection).
    TAllotConfirm(Tdm_RemoteSvr* link, const QSqlDatabase& db, TPostAction post, TRollbackAction rollback);

    // Reads the local product names.
    void OpenProducts();
    // Fetches the open allots and their lines; raises on a failed call or a
    // reply that cannot be read, and then keeps no rows.
    void Load();

    // The records not yet confirmed, in server order.
    QList<TRecord> Records() const;
    // The lines of a record.
    QList<TLine> LinesOf(int recordId) const;
    bool CanConfirm() const;

    // Why the lines cannot be booked ("" when they can): a line without a
    // local product or without a positive amount.
    static QString CheckLines(const QList<TLine>& lines);
    static QList<TDM_Material::TAllotRow> PostingRows(const QList<TLine>& lines);

    // Books the record and confirms it on the server, after the caller's
    // question. Lines that cannot be booked raise their reason before
    // anything is written. An error after the booking goes to the rollback
    // action; when it is not undone the error is raised.
    TConfirmResult Confirm(int recordId);

private:
    TRecord* findRecord(int recordId);

    Tdm_RemoteSvr* m_link;
    QSqlDatabase m_db;
    TPostAction m_post;
    TRollbackAction m_rollback;
    struct TNames
    {
        QString Name;
        QString CateName;
    };
    QHash<int, TNames> m_products;
    QList<TRecord> m_records;
    QList<TLine> m_lines;
};
