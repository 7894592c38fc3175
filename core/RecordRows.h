#pragma once

#include <QList>
#include <QSqlRecord>

// Rows read once into memory, for a look-up whose answer is read a few
// times: cheaper than a query model when the rows are few and asked for
// often (a card read at the front desk).
class TRecordRows
{
public:
    int rowCount() const { return int(m_rows.size()); }
    // The row; an empty record for a row that is not there.
    QSqlRecord record(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row) : QSqlRecord(); }
    void clear() { m_rows.clear(); }
    void append(const QSqlRecord& row) { m_rows.append(row); }

private:
    QList<QSqlRecord> m_rows;
};
