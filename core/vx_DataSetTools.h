#pragma once

#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QSqlRecord;

// Copying values between records and argument texts. A record being edited
// is a QSqlRecord (the current row of a query or table model); a memory
// table is a plain model whose fields are described by DataSetFields.
class Tvx_DataSetTools
{
public:
    Tvx_DataSetTools() = delete;

    // For each field, in field order, the value stored under the field's name
    // in the argument text (name=value pairs, URL-coded, ';'-separated) is
    // assigned as text when it is not empty; fields without a value keep
    // theirs. A value the field cannot take throws EKorvaneError with the
    // conversion message ("'x' is not a valid integer value", ...).
    static void FillFieldsFromParams(const QString& params, QSqlRecord& record);
    static void FillFieldsFromParams(const QString& params, QAbstractItemModel* table, int row);

    // Copies the values of the source's fields into the same-named fields of
    // the destination (nulls included). With a non-empty include list only
    // the fields named in it are copied; otherwise every field not named in
    // the exclude list. Names are compared without regard to letter case; a
    // field the destination does not have is skipped.
    static void CopyRecord(const QSqlRecord& source, QSqlRecord& destination, const QStringList& includeNames,
                           const QStringList& excludeNames);
};
