#pragma once

#include <QVariant>

// A sum added up outside the database as the database's sum() adds it, so
// that sums of parts read apart, or of rows read one by one, give the figure
// the statement would: empty (a null value) over no values; a whole number
// while every value is one; else every value as a real, in the order added.
// Whole values whose sum goes beyond 64 bits raise "integer overflow" at
// the end, as sum() does.
class TSqlSum
{
public:
    void Add(const QVariant& value);
    // Adds the sum of later values.
    void Add(const TSqlSum& later);
    QVariant Value() const;

private:
    qint64 m_whole = 0; // the whole values up to the first real one
    double m_real = 0;
    bool m_any = false;
    bool m_approx = false;
    bool m_overflow = false;
};
