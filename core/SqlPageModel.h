#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QVariant>
#include <functional>
#include <memory>

class QSqlQuery;
class QSqlRecord;

// A read-only table over a query that grows with the business (members,
// cards, bills): the rows are counted once when the list opens and read a
// page at a time when a view asks for them, so a list of a few hundred
// thousand rows opens as fast as one of a hundred and holds only the pages
// lately shown. Values are read by their position in the query.
//
// The query is a SELECT without ORDER BY; every value typed by an operator
// is bound by name. Each row has a unique key column. A page is read in two
// steps: the keys of the page in the list's order (the columns the order
// needs are all that is computed for the rows skipped), then the page's rows
// by their keys.
//
// A list without a key column (the rows of a report query) reads each page
// in one step, its rows skipped to the page's start in the query's own
// order, or in a chosen column's order with the other columns breaking
// ties.
class TSqlPageModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The raw value of a cell (what the order and the condition dialog see);
    // Qt::DisplayRole gives the shown text.
    static constexpr int RawValueRole = Qt::UserRole + 1;
    // The row's key, on every column.
    static constexpr int KeyRole = Qt::UserRole;

    struct TColumn
    {
        QString Field;
        QString Caption;
        // The text shown for a raw value; the raw value itself when empty.
        std::function<QVariant(const QVariant&)> Shown;
        // A field type code of DataSetFields for the header (0 unknown).
        int TypeCode = 0;
        // Further header values of the column by role.
        QHash<int, QVariant> Header = {};
    };

    struct TOrderTerm
    {
        QString Field;
        bool Descending = false;
    };

    using TParams = QList<QPair<QString, QVariant>>;

    explicit TSqlPageModel(QObject* parent = nullptr);
    ~TSqlPageModel() override;

    // The columns in their shown order; the key field (none for a list
    // without a key); further fields of the
    // query that callers read by name; the order of the list when no column
    // is chosen (the key always ends the order). Fields are names of the
    // program, never typed text.
    void SetColumns(const QList<TColumn>& columns);
    const QList<TColumn>& Columns() const { return m_columns; }
    void SetKeyField(const QString& field);
    void SetExtraFields(const QStringList& fields);
    void SetDefaultOrder(const QList<TOrderTerm>& order);
    // Rows a page holds (default 200) and pages kept (default 16).
    void SetPageSize(int rows, int keptPages = 16);

    // Opens the rows of the select with its values: counts them and drops
    // every page read before. A failing query raises EKorvaneError with the
    // database's message and leaves the model empty.
    void Open(const QSqlDatabase& db, const QString& select, const TParams& params = {});
    // The same with a cheaper statement of the select's row count, on the
    // same values (e.g. without the joins that give every row one match).
    void Open(const QSqlDatabase& db, const QString& select, const TParams& params,
              const QString& countSelect);
    // Counts and reads the same select again.
    void Refresh();
    // Empties the model; it is closed until the next Open.
    void Close();
    bool IsOpen() const { return m_open; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A column < 0 goes back to the default order. Reads the list again
    // when it is open.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The column the list is ordered by; -1 for the default order.
    int SortColumn() const { return m_sortColumn; }

    // The raw value of a field (a column, the key or an extra field) of a
    // row; invalid outside the rows or for a field the model does not read.
    QVariant Value(int row, const QString& field) const;
    QVariant Key(int row) const;
    // The row of a key in the present order; -1 when the list has none (or
    // no key column).
    int RowOfKey(const QVariant& key) const;

    // Every row of the list in its order, through one query of its own (not
    // the page cache): the shown value of each column in column order. The
    // walk stops when the callback answers false. Raises EKorvaneError when
    // the query fails.
    void ForEachRow(const std::function<bool(const QVariantList& shown)>& callback) const;

    // Pages read from the database since the list was opened.
    int PageReads() const { return m_pageReads; }
    // The message of the last failed page read; empty when none failed.
    QString LastError() const { return m_lastError; }

private:
    struct Page;

    QSqlDatabase connection() const;
    // The list's order; reversed: the exact opposite order.
    QString orderBy(bool reversed = false) const;
    QList<TOrderTerm> order() const;
    void prepare(QSqlQuery& q, const QString& sql) const;
    void count();
    // Reads the keys of a list of a few thousand rows at most in its order,
    // in one statement that also counts it; a longer list is left to count()
    // and to reading the keys page by page.
    void loadKeys();
    std::shared_ptr<Page> page(int number) const;
    std::shared_ptr<Page> readPage(int number) const;
    // The rows of a page of a list without a key, from the row first on.
    void readRowsInPlace(Page& page, qint64 first) const;
    // Where the cached fields stand in a page's query, and one row's values
    // of them (invalid for a field the query lacks).
    QList<int> slotPositions(const QSqlRecord& record) const;
    static QVariantList slotValues(const QSqlQuery& rows, const QList<int>& positions);
    const QVariantList* rowValues(int row) const;
    int slotOf(const QString& field) const;
    QVariant shown(int column, const QVariant& raw) const;

    QList<TColumn> m_columns;
    QString m_keyField;
    QStringList m_extraFields;
    QStringList m_slotFields; // the fields a cached row holds: columns, key, extras
    QList<TOrderTerm> m_defaultOrder;
    int m_pageSize = 200;
    int m_keptPages = 16;

    QString m_connectionName;
    QString m_select;
    QString m_countSelect;
    TParams m_params;
    bool m_open = false;
    int m_rows = 0;
    int m_sortColumn = -1;
    // Every key in the list's order, when the list is short enough.
    QVariantList m_allKeys;
    bool m_haveAllKeys = false;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    mutable QHash<int, std::shared_ptr<Page>> m_pages;
    mutable QList<int> m_pageUse; // least lately used first
    mutable int m_pageReads = 0;
    mutable QString m_lastError;
};
