#pragma once

// Extra-record categories and fields written straight into the test
// database, and a category's fields read back.
#include "core/testsupport/TestSql.h"
#include "members/ExtraRecords.h"

#include <QString>
#include <QVariantList>

namespace ExtraRecordTest {

inline int insert(const QString& sql, const QVariantList& values = {})
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// A category of the owner kind with the form 400 x 300 in 2 columns.
inline int newCategory(int kind, const QString& code, const QString& name)
{
    return insert("insert into ExtraRecord_Category (intKind, vhrCode, vhrName, intFormWidth, intFormHeight,"
                  " intColNumber) values (?, ?, ?, 400, 300, 2)",
                  {kind, code, name});
}

// A field shown in the list, 12 characters wide.
inline int newField(int category, int index, int kind, const QString& name, const QString& items = QString(),
                    const QString& unit = QString())
{
    return insert(
        "insert into ExtraRecord_CateFields (intCateID, intIndex, intDataType, vhrName, vhrLabelName,"
        " vhrItems, vhrUnit, intListWidth, bitListShow) values (?, ?, ?, ?, ?, ?, ?, 12, 1)",
        {category, index, kind, name, name, items, unit});
}

// The category's fields in position order.
inline QList<TExtraRecordField> fieldsOf(int category)
{
    TExtraRecordCategory row;
    QList<TExtraRecordField> fields;
    TExtraRecords().LoadCategory(category, row, fields);
    return fields;
}

// The record field of a field id.
inline QString f(int fieldId)
{
    return QStringLiteral("F%1").arg(fieldId);
}

} // namespace ExtraRecordTest
