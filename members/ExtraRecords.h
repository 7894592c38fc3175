#pragma once

#include "members/ExtraRecordCateEditor.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QStandardItemModel;

// Owner kinds of extra records.
enum class ExtraRecordOwnerKind : int
{
    Shop = 1,
    Member = 2
};

// The records of one owner (a member, or the shop with owner id 0) in one
// category: reading a category with its fields, counting and paging the
// records, and writing and deleting one record with its values. Every
// statement runs on the common module's second connection.
//
// A record is a memory-table row with the fields "intID" (0 for a record
// not stored yet), "dtmCreateTime" and one field "F" + field id per field:
// a number is a double, a date a QDateTime, every other kind a text. An
// empty value has no value row.
class TExtraRecords
{
public:
    static constexpr int ExtraRecordPageSize = 25;

    // On the common module's second connection.
    TExtraRecords();
    explicit TExtraRecords(const QSqlDatabase& db);

    // The category and its fields in position order; false (both emptied)
    // when there is no such category.
    bool LoadCategory(int categoryId, TExtraRecordCategory& category, QList<TExtraRecordField>& fields) const;

    // The record's value field of a category field: "F" + field id.
    static QString FieldName(const TExtraRecordField& field)
    {
        return QStringLiteral("F") + QString::number(field.intID);
    }
    // The fields of a record table for these category fields.
    static QStringList RecordFieldNames(const QList<TExtraRecordField>& fields);
    // An empty record table (fields named, typed for display).
    static QStandardItemModel* CreateRecordTable(const QList<TExtraRecordField>& fields, QObject* parent);

    int CountRecords(int ownerId, int categoryId) const;
    static int PageCount(int recordCount);
    // Empties the table and fills it with page pageIndex (from 0) of the
    // owner's records in the category, in creation order (time, then id).
    void LoadPage(int ownerId, int categoryId, const QList<TExtraRecordField>& fields, int pageIndex,
                  QStandardItemModel* table) const;

    // Writes the record and its values in one transaction: a record with
    // intID 0 is added for the owner and category; a field with a value
    // gets its value row written, a field without one loses its row.
    // Returns the record id; raises the database's message, nothing
    // written, on failure.
    int SaveRecord(int ownerId, int categoryId, const QList<TExtraRecordField>& fields,
                   const QVariantMap& record) const;

    // Deletes the record and its values in one transaction, then the
    // picture files its picture fields held.
    void DeleteRecord(int recordId, const QList<TExtraRecordField>& fields) const;

    // True when the value counts as empty (null, or an empty text).
    static bool IsEmptyValue(const QVariant& value);

private:
    QSqlDatabase Connection() const;

    QString m_connectionName;
};
