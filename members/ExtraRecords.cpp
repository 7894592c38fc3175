/*
 * Reads, pages, saves and deletes the extra records an owner has in a category. A record is a row
 * in ExtraRecord_Records, while its field values lie in four value tables chosen by field kind and
 * keyed by record and field id; SaveRecord keeps no row for an empty value. LoadCategory delivers
 * the field list that paging, saving and deleting work from, without kinds that have no value
 * table. CreateRecordTable builds the memory table that LoadPage fills.
 */
#include "members/ExtraRecords.h"

#include "core/DAOQuery.h"
#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/dm_Common.h"
#include "core/vx_Tools.h"
#include "members/MemoryTable.h"
#include "members/dmImageOperate.h"

#include <QStandardItemModel>

namespace {

// Both names go into the SQL text as they are, since table and column names cannot be bound.
struct ValueTable
{
    const char* table;
    const char* column;
};

// Where a field kind keeps its values; no table for a kind that does not
// exist.
const ValueTable* valueTableOf(int kind)
{
    // Static, so the pointers handed out stay valid. Check boxes and pictures share the varchar
    // table with short texts, and DeleteRecord reads the picture names from there.
    static const ValueTable varchar{"ExtraRecord_Values_varchar", "vhrValue"};
    static const ValueTable number{"ExtraRecord_Values_Number", "decValue"};
    static const ValueTable dateTime{"ExtraRecord_Value_DateTime", "dtmValue"};
    static const ValueTable text{"ExtraRecord_Value_Text", "txtValue"};
    switch (ExtraFieldKind(kind)) {
    case ExtraFieldKind::ShortText:
    case ExtraFieldKind::CheckBox:
    case ExtraFieldKind::Picture:
        return &varchar;
    case ExtraFieldKind::Number:
        return &number;
    case ExtraFieldKind::Date:
        return &dateTime;
    case ExtraFieldKind::LongText:
        return &text;
    }
    // Reached when the number matches no kind. LoadCategory drops such fields, so the lists it
    // returns have a table for each field.
    return nullptr;
}

int displayTypeOf(int kind)
{
    switch (ExtraFieldKind(kind)) {
    case ExtraFieldKind::Number:
        return DataSetFields::Float;
    case ExtraFieldKind::Date:
        return DataSetFields::DateTime;
    case ExtraFieldKind::LongText:
        return DataSetFields::Memo;
    default:
        return DataSetFields::String;
    }
}

QVariant memoryValue(int kind, const QVariant& stored)
{
    // A missing value stays an invalid QVariant, so an unfilled number is not mistaken for 0.
    if (stored.isNull())
        return {};
    switch (ExtraFieldKind(kind)) {
    case ExtraFieldKind::Number:
        return stored.toDouble();
    case ExtraFieldKind::Date:
        return DbTime::fromText(stored.toString());
    default:
        return stored.toString();
    }
}

// Shared by CountRecords and LoadPage, so the count covers the same records as the pages. A query
// using it must give ExtraRecord_Records the alias a and bind both ids.
const QString kCondition = QStringLiteral(" where (a.intOwnerID=:intOwnerID) and (a.intCateID=:intCateID)");

} // namespace

TExtraRecords::TExtraRecords() : m_connectionName(Tdm_Common::ConnectionName()) {}

TExtraRecords::TExtraRecords(const QSqlDatabase& db) : m_connectionName(db.connectionName()) {}

QSqlDatabase TExtraRecords::Connection() const
{
    // The common module hands out its own connection when the name matches; otherwise Qt's
    // registry is asked, with false so that a closed connection is not opened here.
    if (m_connectionName == Tdm_Common::ConnectionName() && dm_Common)
        return dm_Common->Connection();
    return QSqlDatabase::database(m_connectionName, false);
}

bool TExtraRecords::IsEmptyValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    // An empty text counts as no value, while 0, false and a text of blanks count as values.
    return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

bool TExtraRecords::LoadCategory(int categoryId, TExtraRecordCategory& category,
                                 QList<TExtraRecordField>& fields) const
{
    // Both results are reset first, so on false the caller has a default category with intID 0 and
    // no fields.
    category = TExtraRecordCategory();
    fields.clear();
    const QSqlDatabase db = Connection();
    TDAOQuery c(db, QStringLiteral("select * from ExtraRecord_Category where intID=:intCateID"));
    c.bind(QStringLiteral("intCateID"), categoryId);
    c.open();
    if (!c.next())
        return false;
    // Members not read here, such as the creation time and the modify flag, keep their defaults.
    category.intID = c.value(QStringLiteral("intID")).toInt();
    category.vhrCode = c.value(QStringLiteral("vhrCode")).toString();
    category.vhrName = c.value(QStringLiteral("vhrName")).toString();
    category.intFormWidth = c.value(QStringLiteral("intFormWidth")).toInt();
    category.intFormHeight = c.value(QStringLiteral("intFormHeight")).toInt();
    category.intColNumber = c.value(QStringLiteral("intColNumber")).toInt();
    c.close();

    TDAOQuery f(db, QStringLiteral("select * from ExtraRecord_CateFields where intCateID=:intCateID"
                                   " order by intIndex, intID"));
    f.bind(QStringLiteral("intCateID"), categoryId);
    f.open();
    while (f.next()) {
        TExtraRecordField field;
        field.intIndex = f.value(QStringLiteral("intIndex")).toInt();
        // Fields removed from the category keep no position.
        if (field.intIndex <= 0)
            continue;
        field.intID = f.value(QStringLiteral("intID")).toInt();
        field.intDataType = f.value(QStringLiteral("intDataType")).toInt();
        field.vhrName = f.value(QStringLiteral("vhrName")).toString();
        field.vhrLabelName = f.value(QStringLiteral("vhrLabelName")).toString();
        field.vhrItems = f.value(QStringLiteral("vhrItems")).toString();
        field.vhrUnit = f.value(QStringLiteral("vhrUnit")).toString();
        field.intListWidth = f.value(QStringLiteral("intListWidth")).toInt();
        field.intImageWidth = f.value(QStringLiteral("intImageWidth")).toInt();
        field.intImageHeight = f.value(QStringLiteral("intImageHeight")).toInt();
        field.bitListShow = f.value(QStringLiteral("bitListShow")).toInt() != 0;
        if (valueTableOf(field.intDataType))
            fields.append(field);
    }
    f.close();
    return true;
}

QStringList TExtraRecords::RecordFieldNames(const QList<TExtraRecordField>& fields)
{
    // These two names come first, so field i of the list is column i + 2; CreateRecordTable counts
    // on that order.
    QStringList names{QStringLiteral("intID"), QStringLiteral("dtmCreateTime")};
    for (const TExtraRecordField& field : fields)
        names << TExtraRecords::FieldName(field);
    return names;
}

QStandardItemModel* TExtraRecords::CreateRecordTable(const QList<TExtraRecordField>& fields, QObject* parent)
{
    QStandardItemModel* table = MemoryTable::Create(RecordFieldNames(fields), parent);
    table->setHeaderData(0, Qt::Horizontal, DataSetFields::Integer, DataSetFields::FieldTypeRole);
    table->setHeaderData(1, Qt::Horizontal, QStringLiteral("记录时间"), Qt::DisplayRole);
    table->setHeaderData(1, Qt::Horizontal, DataSetFields::DateTime, DataSetFields::FieldTypeRole);
    for (int i = 0; i < fields.size(); ++i) {
        const TExtraRecordField& field = fields.at(i);
        table->setHeaderData(i + 2, Qt::Horizontal, field.vhrLabelName, Qt::DisplayRole);
        table->setHeaderData(i + 2, Qt::Horizontal, displayTypeOf(field.intDataType),
                             DataSetFields::FieldTypeRole);
    }
    return table;
}

int TExtraRecords::CountRecords(int ownerId, int categoryId) const
{
    TDAOQuery q(Connection(),
                QStringLiteral("select count(*) as intCount from ExtraRecord_Records a") + kCondition);
    q.bind(QStringLiteral("intOwnerID"), ownerId);
    q.bind(QStringLiteral("intCateID"), categoryId);
    q.open();
    const int count = q.next() ? q.value(0).toInt() : 0;
    q.close();
    return count;
}

int TExtraRecords::PageCount(int recordCount)
{
    return Tvx_Tools::DivCeil(recordCount, ExtraRecordPageSize);
}

// Builds one select with a sub-select per field, so a record comes back as one row, and a field
// without a stored value yields null instead of dropping the record.
void TExtraRecords::LoadPage(int ownerId, int categoryId, const QList<TExtraRecordField>& fields,
                             int pageIndex, QStandardItemModel* table) const
{
    MemoryTable::Empty(table);
    QString sql = QStringLiteral("select a.intID, a.dtmCreateTime");
    for (const TExtraRecordField& field : fields) {
        const ValueTable* values = valueTableOf(field.intDataType);
        // A field with id 12 gets the placeholder :f12, bound below under the same name. This
        // needs stored ids, as the minus sign of a temporary one cannot be part of a placeholder.
        sql += QStringLiteral(
                   ",(select z.%1 from %2 z where (z.intRecordID=a.intID) and (z.intFieldID=:f%3)) as %4")
                   .arg(QLatin1String(values->column), QLatin1String(values->table),
                        QString::number(field.intID), TExtraRecords::FieldName(field));
    }
    // One order for every page: creation time, then id (two records of one
    // second keep the order they were added in).
    sql += QStringLiteral(" from ExtraRecord_Records a") + kCondition +
           QStringLiteral(" order by a.dtmCreateTime, a.intID limit :pageSize offset :skip");
    TDAOQuery q(Connection(), sql);
    for (const TExtraRecordField& field : fields)
        q.bind(QStringLiteral("f") + QString::number(field.intID), field.intID);
    q.bind(QStringLiteral("intOwnerID"), ownerId);
    q.bind(QStringLiteral("intCateID"), categoryId);
    q.bind(QStringLiteral("pageSize"), ExtraRecordPageSize);
    // Page 0 skips nothing and page 2 skips two full pages; a negative index is read as page 0.
    q.bind(QStringLiteral("skip"), qMax(0, pageIndex) * ExtraRecordPageSize);
    q.open();
    while (q.next()) {
        QVariantMap row;
        row.insert(QStringLiteral("intID"), q.value(QStringLiteral("intID")).toInt());
        row.insert(QStringLiteral("dtmCreateTime"),
                   DbTime::fromText(q.value(QStringLiteral("dtmCreateTime")).toString()));
        for (const TExtraRecordField& field : fields)
            row.insert(TExtraRecords::FieldName(field),
                       memoryValue(field.intDataType, q.value(TExtraRecords::FieldName(field))));
        MemoryTable::Append(table, row);
    }
    q.close();
}

// Writes the values, and for a new record its row first, as one unit and returns the record's id.
// A field missing from the map counts as empty, so saving an existing record with a partial map
// deletes the stored values of the fields left out.
int TExtraRecords::SaveRecord(int ownerId, int categoryId, const QList<TExtraRecordField>& fields,
                              const QVariantMap& record) const
{
    const QSqlDatabase db = Connection();
    TransactionGuard unit(db);
    int recordId = record.value(QStringLiteral("intID")).toInt();
    // A map without intID also gives 0 and so adds a record. The creation time is written in this
    // case alone; an existing record keeps its own.
    const bool isNew = recordId == 0;
    if (isNew) {
        TDAOQuery add(db,
                      QStringLiteral("insert into ExtraRecord_Records (intOwnerID, intCateID, dtmCreateTime)"
                                     " values (:intOwnerID, :intCateID, :dtmCreateTime)"));
        add.bind(QStringLiteral("intOwnerID"), ownerId);
        add.bind(QStringLiteral("intCateID"), categoryId);
        QDateTime created = record.value(QStringLiteral("dtmCreateTime")).toDateTime();
        // A valid time from the caller is kept; otherwise the common module's clock is used, or
        // the local one when that module does not exist.
        if (!created.isValid())
            created = dm_Common ? dm_Common->GetNow() : QDateTime::currentDateTime();
        add.bind(QStringLiteral("dtmCreateTime"), created);
        add.execute();
        recordId = int(add.lastInsertId());
    }
    for (const TExtraRecordField& field : fields) {
        const ValueTable* values = valueTableOf(field.intDataType);
        const QVariant value = record.value(TExtraRecords::FieldName(field));
        const QString table = QLatin1String(values->table);
        const QString column = QLatin1String(values->column);
        if (IsEmptyValue(value)) {
            // A new record has no value rows yet, so there is nothing to delete.
            if (isNew)
                continue;
            TDAOQuery drop(
                db, QStringLiteral("delete from %1 where intRecordID=:intRecordID and intFieldID=:intFieldID")
                        .arg(table));
            drop.bind(QStringLiteral("intRecordID"), recordId);
            drop.bind(QStringLiteral("intFieldID"), field.intID);
            drop.execute();
            continue;
        }
        // A number entered as the text "12.50" is bound as the double 12.5.
        QVariant stored = value;
        if (field.intDataType == int(ExtraFieldKind::Number))
            stored = value.toDouble();
        // Inserts the value or overwrites the one already there, which needs a unique key over
        // intRecordID and intFieldID in the value table.
        TDAOQuery put(db, QStringLiteral("insert into %1 (intRecordID, intFieldID, %2) values (:intRecordID,"
                                         " :intFieldID, :value) on conflict (intRecordID, intFieldID)"
                                         " do update set %2=excluded.%2")
                              .arg(table, column));
        put.bind(QStringLiteral("intRecordID"), recordId);
        put.bind(QStringLiteral("intFieldID"), field.intID);
        put.bind(QStringLiteral("value"), stored);
        put.execute();
    }
    // Reached only when all statements have run, so an error raised earlier leaves the unit
    // uncommitted.
    unit.commit();
    return recordId;
}

// The field list serves to find the picture names; value rows are deleted by record id alone, so
// values of fields missing from the list go as well.
void TExtraRecords::DeleteRecord(int recordId, const QList<TExtraRecordField>& fields) const
{
    const QSqlDatabase db = Connection();
    QStringList pictures;
    {
        TransactionGuard unit(db);
        for (const TExtraRecordField& field : fields) {
            if (field.intDataType != int(ExtraFieldKind::Picture))
                continue;
            // The names must be read before the deletes below remove the rows that hold them.
            TDAOQuery q(db, QStringLiteral("select vhrValue from ExtraRecord_Values_varchar"
                                           " where intRecordID=:intRecordID and intFieldID=:intFieldID"));
            q.bind(QStringLiteral("intRecordID"), recordId);
            q.bind(QStringLiteral("intFieldID"), field.intID);
            q.open();
            if (q.next() && !q.value(0).isNull())
                pictures << q.value(0).toString();
            q.close();
        }
        // All four tables are cleared, whatever kinds the fields have; this list has to match the
        // tables in valueTableOf.
        for (const char* table : {"ExtraRecord_Values_varchar", "ExtraRecord_Values_Number",
                                  "ExtraRecord_Value_DateTime", "ExtraRecord_Value_Text"}) {
            TDAOQuery q(
                db,
                QStringLiteral("delete from %1 where intRecordID=:intRecordID").arg(QLatin1String(table)));
            q.bind(QStringLiteral("intRecordID"), recordId);
            q.execute();
        }
        TDAOQuery q(db, QStringLiteral("delete from ExtraRecord_Records where intID=:intRecordID"));
        q.bind(QStringLiteral("intRecordID"), recordId);
        q.execute();
        unit.commit();
    }
    // The files go only once the rows that named them are gone for good.
    if (dm_ImageOperate)
        for (const QString& name : pictures)
            dm_ImageOperate->DeleteImage(name);
}
