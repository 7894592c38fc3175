/*
 * Shows the rows of a select as a table model, reading them a page at a time into a small cache.
 * Open reads the ordered keys of a short list or counts the rows of a long one; data then goes
 * through rowValues and page to readPage, which runs queries only for pages not cached. The select
 * is wrapped as a subquery each time, so order and limits are added outside it. Sorting and new
 * columns drop the cached pages.
 */
#include "core/SqlPageModel.h"

#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/QueryCondition.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

// keys and rows run in parallel: entry i of both belongs to the same row of the page.
struct TSqlPageModel::Page
{
    QVariantList keys;
    // The values of the cached fields of each key's row; empty when the row
    // went between the two reads.
    QList<QVariantList> rows;
};

namespace {

const QLatin1String kPageAlias(" pm_a");
// A list up to this long keeps all its keys: a search that finds a few
// thousand rows is then read in one pass over its table, not once a page.
constexpr int kAllKeysLimit = 5000;

// Keys are compared as text, so a key given by the caller matches the same number read back as
// another integer type.
QString keyText(const QVariant& key)
{
    return key.toString();
}

void bindAllPage(QSqlQuery& q, const TSqlPageModel::TParams& params)
{
    for (const auto& [name, value] : params)
        q.bindValue(name, value);
}

} // namespace

TSqlPageModel::TSqlPageModel(QObject* parent) : QAbstractTableModel(parent) {}

TSqlPageModel::~TSqlPageModel() = default;

// Slots are the columns, then the key field if set, then the extra fields; so slot i is column i,
// and data finds the key at slot m_columns.size(). The sort column is dropped because its index
// may now mean another column.
void TSqlPageModel::SetColumns(const QList<TColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    m_sortColumn = -1;
    m_pages.clear();
    m_pageUse.clear();
    m_slotFields.clear();
    for (const TColumn& c : m_columns)
        m_slotFields << c.Field;
    if (!m_keyField.isEmpty())
        m_slotFields << m_keyField;
    m_slotFields << m_extraFields;
    endResetModel();
}

// Goes through SetColumns to rebuild the slots. Keys already read stay as they are, so set the key
// field before Open.
void TSqlPageModel::SetKeyField(const QString& field)
{
    m_keyField = field;
    SetColumns(m_columns);
}

void TSqlPageModel::SetExtraFields(const QStringList& fields)
{
    m_extraFields = fields;
    SetColumns(m_columns);
}

void TSqlPageModel::SetDefaultOrder(const QList<TOrderTerm>& order)
{
    m_defaultOrder = order;
}

void TSqlPageModel::SetPageSize(int rows, int keptPages)
{
    // At least 1 each: the page size divides row numbers, and rowValues needs the page it just
    // read to stay cached. Page numbers change meaning with the size, so the cache is emptied.
    m_pageSize = qMax(1, rows);
    m_keptPages = qMax(1, keptPages);
    m_pages.clear();
    m_pageUse.clear();
}

QSqlDatabase TSqlPageModel::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QList<TSqlPageModel::TOrderTerm> TSqlPageModel::order() const
{
    QList<TOrderTerm> terms;
    if (m_sortColumn >= 0 && m_sortColumn < m_columns.size())
        terms.append({m_columns.at(m_sortColumn).Field, m_sortOrder == Qt::DescendingOrder});
    else
        terms = m_defaultOrder;
    return terms;
}

// reversed flips the order terms and the key. Sorting by Name descending with key Id gives Name
// desc, Id; reversed it gives Name, Id desc. Without a key the columns that break ties stay
// ascending, so only reads with a key may ask for the reverse.
QString TSqlPageModel::orderBy(bool reversed) const
{
    QStringList parts;
    for (const TOrderTerm& t : order())
        parts << TQueryCondition::QuoteField(t.Field) +
                     (t.Descending != reversed ? QLatin1String(" desc") : QLatin1String(""));
    if (!m_keyField.isEmpty()) {
        parts << TQueryCondition::QuoteField(m_keyField) +
                     (reversed ? QLatin1String(" desc") : QLatin1String(""));
    } else if (!parts.isEmpty()) {
        // Rows equal in the chosen order keep one order from page to page.
        for (const TColumn& c : m_columns)
            parts << TQueryCondition::QuoteField(c.Field);
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
}

// Binds the caller's parameters for every statement of the model. The model's own placeholders
// start with pm_, a prefix the caller's names must avoid.
void TSqlPageModel::prepare(QSqlQuery& q, const QString& sql) const
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        RaiseError(q.lastError().text());
    bindAllPage(q, m_params);
}

void TSqlPageModel::count()
{
    QSqlQuery q(connection());
    prepare(q, m_countSelect.isEmpty()
                   ? QStringLiteral("select count(*) from (") + m_select + QLatin1Char(')') + kPageAlias
                   : m_countSelect);
    if (!q.exec() || !q.next())
        RaiseError(q.lastError().text());
    m_rows = q.value(0).toInt();
}

// Reads the keys in display order and, when the whole list fits, takes the row count from them.
// Otherwise m_haveAllKeys stays false, m_rows is left alone and Open has to count.
void TSqlPageModel::loadKeys()
{
    m_allKeys.clear();
    m_haveAllKeys = false;
    if (m_keyField.isEmpty())
        return;
    QSqlQuery keys(connection());
    prepare(keys, QStringLiteral("select ") + TQueryCondition::QuoteField(m_keyField) +
                      QStringLiteral(" from (") + m_select + QLatin1Char(')') + kPageAlias + orderBy() +
                      QStringLiteral(" limit :pm_limit"));
    // One more than the limit tells a full list from a longer one: 5000 keys are kept, 5001 are
    // dropped.
    keys.bindValue(QStringLiteral(":pm_limit"), kAllKeysLimit + 1);
    if (!keys.exec())
        RaiseError(keys.lastError().text());
    while (keys.next())
        m_allKeys << keys.value(0);
    // next() returns false at the end and on an error alike; without this check a broken read
    // would pass for a complete list.
    if (keys.lastError().isValid())
        RaiseError(keys.lastError().text());
    if (m_allKeys.size() > kAllKeysLimit) {
        m_allKeys.clear();
        return;
    }
    m_haveAllKeys = true;
    m_rows = int(m_allKeys.size());
}

void TSqlPageModel::Open(const QSqlDatabase& db, const QString& select, const TParams& params)
{
    Open(db, select, params, QString());
}

// A countSelect that is not empty replaces the count over the select and must give the same
// number, as page positions are worked out from it. On failure the model stays closed with no
// rows, and the reset is ended before the exception goes on, so views are not left inside it. The
// chosen sort column survives, also through Refresh.
void TSqlPageModel::Open(const QSqlDatabase& db, const QString& select, const TParams& params,
                         const QString& countSelect)
{
    beginResetModel();
    m_connectionName = db.connectionName();
    m_select = select;
    m_countSelect = countSelect;
    m_params = params;
    m_pages.clear();
    m_pageUse.clear();
    m_pageReads = 0;
    m_lastError.clear();
    m_open = false;
    m_rows = 0;
    m_allKeys.clear();
    m_haveAllKeys = false;
    try {
        loadKeys();
        if (!m_haveAllKeys)
            count();
        m_open = true;
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

void TSqlPageModel::Refresh()
{
    if (!m_open)
        return;
    const TParams params = m_params;
    Open(connection(), m_select, params, m_countSelect);
}

void TSqlPageModel::Close()
{
    beginResetModel();
    m_open = false;
    m_rows = 0;
    m_pages.clear();
    m_pageUse.clear();
    endResetModel();
}

int TSqlPageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TSqlPageModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// With a key field this takes two steps: find the page's keys in order, then fetch those rows by
// key. An EKorvaneError is not passed on, since views reach this method through data(); the page
// comes back empty and m_lastError holds the text.
std::shared_ptr<TSqlPageModel::Page> TSqlPageModel::readPage(int number) const
{
    auto result = std::make_shared<Page>();
    ++m_pageReads;
    try {
        // The rows before a page are skipped, not read; a page in the
        // second half is found from the end, in the reversed order (the key
        // makes the order total, so reversing it is exact).
        const qint64 first = qint64(number) * m_pageSize;
        const qint64 end = qMin<qint64>(first + m_pageSize, m_rows);
        if (m_keyField.isEmpty()) {
            readRowsInPlace(*result, first);
            return result;
        }
        if (m_haveAllKeys) {
            result->keys = m_allKeys.mid(first, qMax<qint64>(0, end - first));
        } else {
            // With 12050 rows and pages of 100, page 120 covers rows 12000 to 12049. It lies past
            // the middle, so the reversed query skips 12050 - 12050 = 0 rows and takes 50; a limit
            // of 100 there would bring in rows of the page before.
            const bool fromEnd = first > m_rows / 2 && end > first;
            QSqlQuery keys(connection());
            prepare(keys, QStringLiteral("select ") + TQueryCondition::QuoteField(m_keyField) +
                              QStringLiteral(" from (") + m_select + QLatin1Char(')') + kPageAlias +
                              orderBy(fromEnd) + QStringLiteral(" limit :pm_limit offset :pm_offset"));
            keys.bindValue(QStringLiteral(":pm_limit"), fromEnd ? end - first : qint64(m_pageSize));
            keys.bindValue(QStringLiteral(":pm_offset"), fromEnd ? m_rows - end : first);
            if (!keys.exec())
                RaiseError(keys.lastError().text());
            while (keys.next())
                result->keys << keys.value(0);
            if (fromEnd)
                std::reverse(result->keys.begin(), result->keys.end());
        }
        if (result->keys.isEmpty())
            return result;

        QStringList names;
        // A full page of placeholders keeps the statement text the same for short pages. Spare
        // ones are bound to null, which matches no row.
        for (int i = 0; i < m_pageSize; ++i)
            names << QStringLiteral(":pm_k%1").arg(i);
        QSqlQuery rows(connection());
        prepare(rows, QStringLiteral("select * from (") + m_select + QLatin1Char(')') + kPageAlias +
                          QStringLiteral(" where ") + TQueryCondition::QuoteField(m_keyField) +
                          QStringLiteral(" in (") + names.join(QLatin1Char(',')) + QLatin1Char(')'));
        for (int i = 0; i < m_pageSize; ++i)
            rows.bindValue(names.at(i), i < result->keys.size() ? result->keys.at(i) : QVariant());
        if (!rows.exec())
            RaiseError(rows.lastError().text());
        // Positions of the cached fields in the query, found once a page.
        const QList<int> positions = slotPositions(rows.record());
        const int keyPosition = rows.record().indexOf(m_keyField);
        // The "in" list promises no order, so the rows are put back by key. This needs unique
        // keys: of two rows with one key, the later replaces the earlier. A key whose row has gone
        // gets an empty list, which keeps rows level with keys.
        QHash<QString, QVariantList> byKey;
        while (rows.next())
            byKey.insert(keyText(rows.value(keyPosition)), slotValues(rows, positions));
        for (const QVariant& key : result->keys)
            result->rows << byKey.value(keyText(key));
    } catch (const EKorvaneError& e) {
        m_lastError = e.message();
        qWarning().noquote() << "list page" << number << "not read:" << m_lastError;
        result->keys.clear();
        result->rows.clear();
    }
    return result;
}

// Gives -1 for a field the select does not return; slotValues turns that into a null value, so
// later slots do not shift.
QList<int> TSqlPageModel::slotPositions(const QSqlRecord& record) const
{
    QList<int> positions;
    for (const QString& field : m_slotFields)
        positions << record.indexOf(field);
    return positions;
}

QVariantList TSqlPageModel::slotValues(const QSqlQuery& rows, const QList<int>& positions)
{
    QVariantList values;
    values.reserve(positions.size());
    for (int p : positions)
        values << (p >= 0 ? rows.value(p) : QVariant());
    return values;
}

void TSqlPageModel::readRowsInPlace(Page& page, qint64 first) const
{
    QSqlQuery rows(connection());
    prepare(rows, QStringLiteral("select * from (") + m_select + QLatin1Char(')') + kPageAlias + orderBy() +
                      QStringLiteral(" limit :pm_limit offset :pm_offset"));
    rows.bindValue(QStringLiteral(":pm_limit"), qint64(m_pageSize));
    rows.bindValue(QStringLiteral(":pm_offset"), first);
    if (!rows.exec())
        RaiseError(rows.lastError().text());
    const QList<int> positions = slotPositions(rows.record());
    while (rows.next()) {
        // The row number is filed where a key would be: a page starting at 200 gets 200, 201 and
        // so on.
        page.keys << QVariant(first + page.keys.size());
        page.rows << slotValues(rows, positions);
    }
    if (rows.lastError().isValid())
        RaiseError(rows.lastError().text());
}

// m_pageUse holds the same page numbers as m_pages, least recently used first. A page that failed
// to read is cached too, so a repaint does not repeat the failing query until the page is pushed
// out or the cache cleared.
std::shared_ptr<TSqlPageModel::Page> TSqlPageModel::page(int number) const
{
    auto found = m_pages.constFind(number);
    if (found != m_pages.constEnd()) {
        if (m_pageUse.last() != number) {
            m_pageUse.removeOne(number);
            m_pageUse.append(number);
        }
        return found.value();
    }
    auto read = readPage(number);
    m_pages.insert(number, read);
    m_pageUse.append(number);
    while (m_pageUse.size() > m_keptPages)
        m_pages.remove(m_pageUse.takeFirst());
    return read;
}

// The pointer leads into a cached page and holds only until that page is pushed out or the cache
// cleared, so use it before asking for another row. nullptr also covers a row that has gone and a
// page that failed.
const QVariantList* TSqlPageModel::rowValues(int row) const
{
    if (!m_open || row < 0 || row >= m_rows)
        return nullptr;
    const std::shared_ptr<Page> p = page(row / m_pageSize);
    const int at = row % m_pageSize;
    if (at >= p->rows.size() || p->rows.at(at).isEmpty())
        return nullptr;
    return &p->rows.at(at);
}

int TSqlPageModel::slotOf(const QString& field) const
{
    return int(m_slotFields.indexOf(field));
}

QVariant TSqlPageModel::shown(int column, const QVariant& raw) const
{
    const TColumn& c = m_columns.at(column);
    return c.Shown ? c.Shown(raw) : raw;
}

QVariant TSqlPageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    // Other roles leave before a row is looked up, so asking for a font or colour reads no page.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != RawValueRole && role != KeyRole)
        return {};
    const QVariantList* values = rowValues(index.row());
    if (!values)
        return {};
    if (role == KeyRole)
        return m_keyField.isEmpty() ? QVariant() : values->value(m_columns.size());
    const QVariant raw = values->value(index.column());
    return role == RawValueRole ? raw : shown(index.column(), raw);
}

QVariant TSqlPageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const TColumn& c = m_columns.at(section);
    const auto other = c.Header.constFind(role);
    if (other != c.Header.constEnd())
        return other.value();
    switch (role) {
    case Qt::DisplayRole:
        return c.Caption;
    case Qt::ToolTipRole:
        // The condition dialog searches a column on the field in its hint.
        return QLatin1Char('[') + c.Field + QLatin1Char(']');
    case DataSetFields::FieldNameRole:
        return c.Field;
    case DataSetFields::FieldTypeRole:
        return c.TypeCode ? QVariant(c.TypeCode) : QVariant();
    default:
        return {};
    }
}

// A column out of range means the default order, where the direction plays no part. Without the
// complete key list no query runs here; pages are read in the new order when next asked for.
void TSqlPageModel::sort(int column, Qt::SortOrder order)
{
    const int wanted = column >= 0 && column < m_columns.size() ? column : -1;
    if (wanted == m_sortColumn && (wanted < 0 || order == m_sortOrder))
        return;
    beginResetModel();
    m_sortColumn = wanted;
    m_sortOrder = order;
    m_pages.clear();
    m_pageUse.clear();
    if (m_open && m_haveAllKeys) {
        // The keys again, in the new order.
        try {
            loadKeys();
        } catch (const EKorvaneError& e) {
            m_lastError = e.message();
            // loadKeys sets m_rows only on success, so the old count still holds and pages are now
            // found by offset.
            m_haveAllKeys = false;
        }
    }
    endResetModel();
}

QVariant TSqlPageModel::Value(int row, const QString& field) const
{
    const int slot = slotOf(field);
    const QVariantList* values = slot >= 0 ? rowValues(row) : nullptr;
    return values ? values->value(slot) : QVariant();
}

QVariant TSqlPageModel::Key(int row) const
{
    return m_keyField.isEmpty() ? QVariant() : Value(row, m_keyField);
}

// Looks in the complete key list, or else in the cached pages and then the database, where the
// number of rows sorted before the wanted one is its 0-based position.
int TSqlPageModel::RowOfKey(const QVariant& key) const
{
    if (!m_open || key.isNull() || m_keyField.isEmpty())
        return -1;
    const QString wanted = keyText(key);
    if (m_haveAllKeys) {
        for (int i = 0; i < m_allKeys.size(); ++i)
            if (keyText(m_allKeys.at(i)) == wanted)
                return i;
        return -1;
    }
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
        for (int i = 0; i < it.value()->keys.size(); ++i)
            if (keyText(it.value()->keys.at(i)) == wanted)
                return it.key() * m_pageSize + i;

    // The row's order values, then the rows that come before them: the
    // terms of the order in turn, the key last.
    const QList<TOrderTerm> terms = order();
    QStringList fields;
    for (const TOrderTerm& t : terms)
        fields << TQueryCondition::QuoteField(t.Field);
    const QString quotedKey = TQueryCondition::QuoteField(m_keyField);
    QVariantList values;
    {
        QSqlQuery q(connection());
        prepare(q, QStringLiteral("select ") +
                       QStringList(fields + QStringList{quotedKey}).join(QStringLiteral(", ")) +
                       QStringLiteral(" from (") + m_select + QLatin1Char(')') + kPageAlias +
                       QStringLiteral(" where ") + quotedKey + QStringLiteral(" = :pm_key"));
        q.bindValue(QStringLiteral(":pm_key"), key);
        if (!q.exec())
            RaiseError(q.lastError().text());
        if (!q.next())
            return -1;
        for (int i = 0; i < terms.size(); ++i)
            values << q.value(i);
    }
    // In SQLite's order an empty value comes first going up and last going
    // down.
    QString before = quotedKey + QStringLiteral(" < :pm_key");
    // Built from the last term outwards, so that the first term ends up outermost. For A
    // ascending, B descending and key K it reads: (A is null or A < v0) or (A = v0 and (B > v1 or
    // (B = v1 and K < key))).
    for (int i = int(terms.size()) - 1; i >= 0; --i) {
        const QString& f = fields.at(i);
        const QString v = QStringLiteral(":pm_v%1").arg(i);
        const bool null = values.at(i).isNull();
        QString earlier, equal;
        // "=" never holds for null, hence "is null". Going up nothing precedes a null, so earlier
        // is 0 = 1; going down every other value does.
        if (null) {
            earlier = terms.at(i).Descending ? f + QStringLiteral(" is not null") : QStringLiteral("0 = 1");
            equal = f + QStringLiteral(" is null");
        } else {
            earlier = terms.at(i).Descending ? f + QStringLiteral(" > ") + v
                                             : QStringLiteral("(") + f + QStringLiteral(" is null or ") + f +
                                                   QStringLiteral(" < ") + v + QLatin1Char(')');
            equal = f + QStringLiteral(" = ") + v;
        }
        before = QStringLiteral("(") + earlier + QStringLiteral(" or (") + equal + QStringLiteral(" and ") +
                 before + QStringLiteral("))");
    }
    QSqlQuery q(connection());
    prepare(q, QStringLiteral("select count(*) from (") + m_select + QLatin1Char(')') + kPageAlias +
                   QStringLiteral(" where ") + before);
    q.bindValue(QStringLiteral(":pm_key"), key);
    for (int i = 0; i < terms.size(); ++i)
        if (!values.at(i).isNull())
            q.bindValue(QStringLiteral(":pm_v%1").arg(i), values.at(i));
    if (!q.exec() || !q.next())
        RaiseError(q.lastError().text());
    const int row = q.value(0).toInt();
    // A row added since the count can lie past the rows the model knows.
    return row < m_rows ? row : -1;
}

// Runs its own query over the rows in the current order, so it neither fills nor evicts cached
// pages and may see newer data than they hold. The callback gets the columns only, after Shown,
// and stops the pass by returning false. One list is reused for the rows: copy it to keep it.
void TSqlPageModel::ForEachRow(const std::function<bool(const QVariantList& shown)>& callback) const
{
    if (!m_open)
        return;
    QSqlQuery q(connection());
    prepare(q, QStringLiteral("select * from (") + m_select + QLatin1Char(')') + kPageAlias + orderBy());
    if (!q.exec())
        RaiseError(q.lastError().text());
    QList<int> positions;
    for (const TColumn& c : m_columns)
        positions << q.record().indexOf(c.Field);
    QVariantList row;
    while (q.next()) {
        row.clear();
        for (int c = 0; c < positions.size(); ++c)
            row << shown(c, positions.at(c) >= 0 ? q.value(positions.at(c)) : QVariant());
        if (!callback(row))
            return;
    }
    if (q.lastError().isValid())
        RaiseError(q.lastError().text());
}
