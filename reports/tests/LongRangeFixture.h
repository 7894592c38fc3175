#pragma once

#include "core/ParallelRead.h"

#include <QDate>
#include <QList>
#include <QString>

// More than a year of days, which a long read takes in four parts at once:
// the largest number of parts is set for the test (set it back to 0 in the
// test's cleanup).
struct TLongRange
{
    QDate first = QDate::currentDate().addDays(-400);
    QDate last = QDate::currentDate();
    QList<ParallelRead::Part> parts;

    TLongRange()
    {
        ParallelRead::SetMaxPartsForTesting(4);
        parts = ParallelRead::Split(first, last);
    }

    // A moment of a day as it is stored.
    static QString At(const QDate& day, const char* time)
    {
        return day.toString("yyyy-MM-dd") + QLatin1Char(' ') + QLatin1String(time);
    }
};
