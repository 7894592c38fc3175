/*
 * Keeps the rows of one table in memory, marks what was changed per row and field, and turns the
 * marks into delete, update and insert statements. Open fills the rows, and SetValue, Append and
 * Delete change them in memory without touching the database. WriteChanges sends the changes but
 * leaves the marks standing; AcceptChanges clears them once the caller has committed. No row may
 * be added or removed between those two calls, because the key list is matched to the rows by
 * position. Edits from a grid come in through setData and take the same path as SetValue.
 */
#include "core/BatchDataSet.h"

#include "core/DAOQuery.h"
#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/vx_SQLTools.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QSqlQuery prepared(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    // The rows are read once from first to last, so the driver need not keep those already passed.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        TDAOQuery::raiseSqlError(db, q.lastError());
    return q;
}

void run(const QSqlDatabase& db, QSqlQuery& q)
{
    if (!q.exec())
        TDAOQuery::raiseSqlError(db, q.lastError());
}

} // namespace

TBatchDataSet::TBatchDataSet(const QString& tableName, QObject* parent)
    : QAbstractTableModel(parent), m_table(tableName)
{
    // The table name is later put into SQL texts, where a name cannot be bound as a parameter, so
    // it is checked before anything else uses it.
    Tvx_SQLTools::CheckPlainName(tableName);
}

TBatchDataSet::~TBatchDataSet() = default;

// ---------------------------------------------------------------- open and close

TBatchDataSet::Row TBatchDataSet::readRow(const QSqlRecord& record) const
{
    Row row;
    row.values.resize(m_fields.size());
    row.changed.fill(false, m_fields.size());
    for (int c = 0; c < m_fields.size(); ++c) {
        // The record of the set's own text has its columns in the set's
        // order; with no two names alike that column is the one.
        const int i = m_namesUnique && c < record.count() && record.fieldName(c) == m_fields.at(c)
                          ? c
                          : record.indexOf(m_fields.at(c));
        // A field the record does not have keeps the null value it got from the resize.
        if (i >= 0)
            row.values[c] = record.value(i);
    }
    return row;
}

void TBatchDataSet::Open(const QSqlDatabase& db, const QString& sql, const QVariantMap& params)
{
    if (m_open)
        Close();
    // The statement runs and its columns are checked before any member is filled, so an error up
    // to the reset leaves the set closed.
    QSqlQuery q = prepared(db, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), TDAOQuery::storageValue(it.value()));
    run(db, q);

    const QSqlRecord record = q.record();
    QStringList fields;
    for (int i = 0; i < record.count(); ++i) {
        // Column names go into the update and insert texts of WriteChanges, where they cannot be
        // bound either.
        Tvx_SQLTools::CheckPlainName(record.fieldName(i));
        fields.append(record.fieldName(i));
    }
    // The key is looked up with letter case, so a select that returns "intid" is refused.
    const int key = int(fields.indexOf(KeyField(), 0));
    if (key < 0)
        RaiseError(QStringLiteral("数据集缺少关键字段 %1").arg(KeyField()));

    beginResetModel();
    m_connectionName = db.connectionName();
    // The fields and m_namesUnique must be set before the loop below, since readRow sizes and
    // fills each row by them.
    m_fields = fields;
    QSet<QString> lowered;
    for (const QString& f : fields)
        lowered.insert(f.toLower());
    // Names that differ only in letter case fall together here: "Name" and "name" give one entry
    // for two fields, and the lookups by position are then not used.
    m_namesUnique = lowered.size() == fields.size();
    m_keyColumn = key;
    m_rows.clear();
    m_deletedKeys.clear();
    while (q.next())
        m_rows.append(readRow(q.record()));
    m_open = true;
    m_current = m_rows.isEmpty() ? -1 : 0;
    endResetModel();
}

void TBatchDataSet::Close()
{
    if (!m_open)
        return;
    // Listeners of BeforeClose can still read the rows; by AfterClose they are gone.
    emit BeforeClose();
    beginResetModel();
    m_open = false;
    m_rows.clear();
    m_deletedKeys.clear();
    m_fields.clear();
    m_namesUnique = false;
    m_keyColumn = -1;
    m_current = -1;
    endResetModel();
    emit AfterClose();
}

void TBatchDataSet::Refresh()
{
    if (!m_open)
        return;
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QList<Row> rows;
    for (const Row& old : std::as_const(m_rows)) {
        const qint64 key = keyOf(old);
        // An appended row has no stored record to read again, so it is dropped even when it was
        // given values.
        if (old.state == RowState::Appended || key <= 0)
            continue;
        // Each row is read by its key and not through the select given to Open, so the rows keep
        // their order and records added to the table since then do not appear.
        TDAOQuery q(db, QStringLiteral("select * from %1 where %2 = :key").arg(m_table, KeyField()));
        q.bind(QStringLiteral("key"), key);
        q.open();
        if (q.next())
            rows.append(readRow(q.record()));
    }
    // The new rows are gathered completely before the reset, so a database error in the loop
    // leaves the set as it was.
    beginResetModel();
    replaceRows(std::move(rows));
    endResetModel();
}

// ---------------------------------------------------------------- fields and rows

int TBatchDataSet::FieldIndex(const QString& name) const
{
    // The exact match is a shortcut that holds only for unique names. Otherwise the first match
    // without letter case wins: with the fields "Name" and "name", asking for "name" answers 0.
    if (m_namesUnique) {
        const qsizetype c = m_fields.indexOf(name);
        if (c >= 0)
            return int(c);
    }
    for (int c = 0; c < m_fields.size(); ++c)
        if (m_fields.at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void TBatchDataSet::checkRow(int row) const
{
    // The message counts rows from 1, so index 5 in a set of five rows is reported as row 6.
    if (row < 0 || row >= m_rows.size())
        RaiseError(QStringLiteral("数据集%1没有第%2行").arg(m_table).arg(row + 1));
}

qint64 TBatchDataSet::keyOf(const Row& row) const
{
    // 0 means no stored key: the null key of an appended row converts to 0, and callers take only
    // keys above 0 as stored.
    return m_keyColumn < 0 ? 0 : row.values.value(m_keyColumn).toLongLong();
}

QVariant TBatchDataSet::Value(int row, const QString& field) const
{
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    const int c = FieldIndex(field);
    return c < 0 ? QVariant() : m_rows.at(row).values.at(c);
}

QVariant TBatchDataSet::storedForm(const QString& field, const QVariant& value) const
{
    // A bare date in a "dtm" field gets midnight, so that it has the same form as a date with a
    // time: 2024-03-05 becomes "2024-03-05 00:00:00".
    if (field.startsWith(QLatin1String("dtm"), Qt::CaseInsensitive) && value.typeId() == QMetaType::QDate &&
        value.toDate().isValid())
        return DbTime::toText(QDateTime(value.toDate(), QTime(0, 0)));
    return TDAOQuery::storageValue(value);
}

void TBatchDataSet::SetValue(int row, const QString& field, const QVariant& value)
{
    checkRow(row);
    const int c = FieldIndex(field);
    if (c < 0)
        RaiseError(QStringLiteral("字段'%1'不存在").arg(field));
    if (c == m_keyColumn)
        RaiseError(QStringLiteral("关键字段不能修改"));
    // The value is converted before the comparison, so that a date equal to the text already held
    // counts as no change.
    const QVariant stored = storedForm(m_fields.at(c), value);
    Row& r = m_rows[row];
    const QVariant& old = r.values.at(c);
    // A null of a text type can compare equal to an empty text, so being null is compared
    // separately.
    if (old.isNull() == stored.isNull() && old == stored)
        return;
    const bool firstEdit = r.state == RowState::Unchanged;
    // Only the first edit of a field saves the stored value: going from 5 to 7 to 9 keeps 5, the
    // base StoredConflicts compares with. This must come before the assignment, because old refers
    // to the very value that is replaced.
    if (r.state != RowState::Appended && !r.changed.at(c))
        r.before.insert(c, old);
    r.values[c] = stored;
    // Setting the former value again does not take the mark away; the field is still written.
    r.changed[c] = true;
    if (r.state == RowState::Appended) {
        // Defaults set by OnNewRecord do not count as input, so a row left with nothing but
        // defaults is not written.
        if (!m_inNewRecord)
            r.touched = true;
    } else {
        r.state = RowState::Edited;
    }
    emit dataChanged(index(row, c), index(row, c));
    // Sent after the value and the state are in place, so a listener reads the new value.
    if (firstEdit)
        emit AfterEdit(row);
}

int TBatchDataSet::Append()
{
    if (!m_open)
        RaiseError(QStringLiteral("数据集%1未打开").arg(m_table));
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    Row r;
    r.values.resize(m_fields.size());
    r.changed.fill(false, m_fields.size());
    r.state = RowState::Appended;
    m_rows.append(r);
    endInsertRows();
    m_current = row;
    // The row is already in the set and current when the handler runs, because SetValue needs an
    // existing row.
    if (OnNewRecord) {
        m_inNewRecord = true;
        try {
            OnNewRecord(row);
        } catch (...) {
            // The flag must fall on an error too, or later input would pass for defaults and
            // WriteChanges would leave the row out. The row itself stays in the set, but
            // AfterInsert is not sent.
            m_inNewRecord = false;
            throw;
        }
        m_inNewRecord = false;
    }
    emit AfterInsert(row);
    return row;
}

void TBatchDataSet::Delete(int row)
{
    checkRow(row);
    beginRemoveRows(QModelIndex(), row, row);
    const Row r = m_rows.takeAt(row);
    // Only a stored row needs a delete statement; an appended one just disappears.
    if (r.state != RowState::Appended && keyOf(r) > 0)
        m_deletedKeys.append(keyOf(r));
    endRemoveRows();
    // The current index stays unless it ran past the end: deleting the last of five rows while on
    // it moves from 4 to 3, and an empty set gives -1.
    if (m_current >= m_rows.size())
        m_current = int(m_rows.size()) - 1;
    emit AfterDelete();
}

void TBatchDataSet::SetCurrentRow(int row)
{
    m_current = (row >= 0 && row < m_rows.size()) ? row : -1;
}

// ---------------------------------------------------------------- writing

bool TBatchDataSet::HasChanges() const
{
    if (!m_deletedKeys.isEmpty())
        return true;
    for (const Row& r : m_rows)
        if (r.state == RowState::Edited || (r.state == RowState::Appended && r.touched))
            return true;
    return false;
}

QList<qint64> TBatchDataSet::WriteChanges(const QVariantMap& fixedValues)
{
    QList<qint64> keys;
    if (!m_open)
        return keys;
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    const QString key = KeyField();

    // Deletions go first, so that a new or edited row can take over a unique value that a deleted
    // row held.
    for (qint64 k : std::as_const(m_deletedKeys)) {
        TDAOQuery q(db, QStringLiteral("delete from %1 where %2 = :key").arg(m_table, key));
        q.bind(QStringLiteral("key"), k);
        q.execute();
    }

    // The fixed values by column; a fixed field the set does not have is
    // not written.
    QMap<int, QVariant> fixed;
    for (auto it = fixedValues.cbegin(); it != fixedValues.cend(); ++it) {
        // The key is left out, since updates find their row by it; the other values take the same
        // stored form as in SetValue.
        const int c = FieldIndex(it.key());
        if (c >= 0 && c != m_keyColumn)
            fixed.insert(c, storedForm(m_fields.at(c), it.value()));
    }

    for (const Row& r : std::as_const(m_rows)) {
        // Each row adds exactly one entry to keys, whether it is written or not, so that entry i
        // belongs to row i in AcceptChanges.
        if (r.state == RowState::Unchanged) {
            keys.append(keyOf(r));
            continue;
        }
        if (r.state == RowState::Appended && !r.touched) {
            keys.append(0);
            continue;
        }
        // The fixed values are put in first, and the contains test below keeps the row's own value
        // from replacing them.
        QMap<int, QVariant> values = fixed;
        for (int c = 0; c < m_fields.size(); ++c) {
            if (c == m_keyColumn || values.contains(c))
                continue;
            // An edited row sends its changed fields, nulls included, and so leaves the other
            // columns of the record alone. An appended row sends only what is not null, which
            // leaves the table's own column defaults in force for the rest.
            if (r.state == RowState::Edited ? r.changed.at(c) : !r.values.at(c).isNull())
                values.insert(c, r.values.at(c));
        }
        QStringList names;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            names.append(m_fields.at(it.key()));

        QString sql;
        if (r.state == RowState::Edited) {
            if (values.isEmpty()) {
                keys.append(keyOf(r));
                continue;
            }
            QStringList sets;
            for (int i = 0; i < names.size(); ++i)
                sets.append(QStringLiteral("%1 = :v%2").arg(names.at(i)).arg(i));
            sql = QStringLiteral("update %1 set %2 where %3 = :key")
                      .arg(m_table, sets.join(QStringLiteral(", ")), key);
        } else if (values.isEmpty()) {
            // Reached when the fields of a touched row were all set back to null; SQL accepts no
            // empty column list here.
            sql = QStringLiteral("insert into %1 default values").arg(m_table);
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks.append(QStringLiteral(":v%1").arg(i));
            sql = QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(m_table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        TDAOQuery q(db, sql);
        // The parameters are numbered by position in the map, not by column: values for columns 2
        // and 5 become v0 and v1. The map runs in column order each time, so names and values stay
        // paired.
        int i = 0;
        for (auto it = values.cbegin(); it != values.cend(); ++it, ++i)
            q.bind(QStringLiteral("v%1").arg(i), it.value());
        if (r.state == RowState::Edited)
            q.bind(QStringLiteral("key"), keyOf(r));
        q.execute();
        // The new key is taken from the query that inserted the row, before another statement
        // runs.
        keys.append(r.state == RowState::Edited ? keyOf(r) : q.lastInsertId());
    }
    return keys;
}

void TBatchDataSet::AcceptChanges(const QList<qint64>& keys)
{
    beginResetModel();
    QList<Row> rows;
    for (int i = 0; i < m_rows.size(); ++i) {
        Row r = m_rows.at(i);
        // A list that is too short gives 0 here, so appended rows beyond its end are dropped and
        // nothing is read out of range.
        const qint64 k = keys.value(i);
        if (r.state == RowState::Appended) {
            if (k <= 0)
                continue;
            // With its key in place the row counts as stored, and its next edit becomes an update.
            r.values[m_keyColumn] = k;
        }
        r.state = RowState::Unchanged;
        r.touched = false;
        r.changed.fill(false);
        // The old bases go together with the marks, so that the next edit saves the value just
        // written as its base.
        r.before.clear();
        rows.append(r);
    }
    replaceRows(std::move(rows));
    endResetModel();
}

namespace {

// Whether two values of a field are the same: a number by its value
// whether read as an integer or a real, anything else by its text.
bool sameFieldValue(const QVariant& a, const QVariant& b)
{
    // Null equals only null, so it differs from 0 and from an empty text.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    bool aNumber = false;
    bool bNumber = false;
    const double x = a.toDouble(&aNumber);
    const double y = b.toDouble(&bNumber);
    // Texts are kept out of the number comparison because "007" and "7" are different codes
    // although both read as 7. An integer 5 and a real 5.0 are the same.
    if (aNumber && bNumber && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
        return x == y;
    return a.toString() == b.toString();
}

} // namespace

QStringList TBatchDataSet::StoredConflicts(int row, const QVariantMap& stored) const
{
    checkRow(row);
    const Row& r = m_rows.at(row);
    QStringList fields;
    if (r.state == RowState::Appended)
        return fields;
    for (int c = 0; c < m_fields.size(); ++c) {
        // The names in stored must be spelled as the set spells them, letter case included.
        const auto it = stored.constFind(m_fields.at(c));
        if (!r.changed.at(c) || it == stored.constEnd())
            continue;
        // With 5 before the edit and 7 entered, a stored 5 has not moved and a stored 7 agrees
        // with the edit; a stored 6 is a conflict.
        if (!sameFieldValue(it.value(), r.before.value(c)) && !sameFieldValue(it.value(), r.values.at(c)))
            fields.append(m_fields.at(c));
    }
    return fields;
}

void TBatchDataSet::TakeStored(int row, const QVariantMap& stored)
{
    checkRow(row);
    Row& r = m_rows[row];
    if (r.state == RowState::Appended)
        return;
    for (int c = 0; c < m_fields.size(); ++c) {
        const auto it = stored.constFind(m_fields.at(c));
        if (it == stored.constEnd() || c == m_keyColumn)
            continue;
        // With the new base, the next StoredConflicts does not report the same stored value again.
        if (r.changed.at(c)) {
            // The edit now stands on what is stored.
            r.before.insert(c, it.value());
            continue;
        }
        if (sameFieldValue(r.values.at(c), it.value()))
            continue;
        // Assigned directly, because SetValue would mark the field as changed and the next
        // WriteChanges would send it.
        r.values[c] = it.value();
        emit dataChanged(index(row, c), index(row, c));
    }
}

// The rows as stored now; nothing left to delete.
void TBatchDataSet::replaceRows(QList<Row> rows)
{
    // Callers wrap this in a model reset, since the number of rows may change.
    m_rows = std::move(rows);
    m_deletedKeys.clear();
    if (m_current >= m_rows.size())
        m_current = int(m_rows.size()) - 1;
}

// ---------------------------------------------------------------- table model

int TBatchDataSet::rowCount(const QModelIndex& parent) const
{
    // Cells of a table have no children, so a valid parent answers 0, as Qt expects of table
    // models.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TBatchDataSet::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TBatchDataSet::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_fields.size())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    return m_rows.at(index.row()).values.at(index.column());
}

bool TBatchDataSet::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() == m_keyColumn)
        return false;
    // SetValue reports a refusal by an exception, while a view expects false. A value equal to the
    // current one answers true although nothing changes.
    try {
        SetValue(index.row(), m_fields.at(index.column()), value);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

QVariant TBatchDataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_fields.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    // The field name is also given under the two other roles, so a column can be found by its
    // field and not by its position.
    if (role == Qt::DisplayRole || role == Qt::UserRole || role == DataSetFields::FieldNameRole)
        return m_fields.at(section);
    return QVariant();
}

Qt::ItemFlags TBatchDataSet::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Matches SetValue and setData, which refuse the key column.
    if (index.column() != m_keyColumn)
        f |= Qt::ItemIsEditable;
    return f;
}
