#pragma once

#include <QDate>
#include <QString>

class QSqlQueryModel;

// The shop's identified customers ordered by the money of their settled
// sale bills, and the head counts of the member file.
class TMemberRankingList
{
public:
    TMemberRankingList() = delete;

    struct HeadCounts
    {
        int Total = 0;
        int Men = 0;
        int Women = 0;
        int Others() const { return Total - Men - Women; }
    };

    // Fills the model with vhrBuyerCode, vhrBuyerName, intBuyerSex,
    // TotalMoney, SaleCount, by money, most first. All time when all is set
    // or a date is not valid; else the bills dated within the two days.
    // Returns the date caption: "统计日期:所有", "统计日期:从%0到%1" (the
    // dates as dateTexts gives them), or empty for invalid dates.
    static QString Load(QSqlQueryModel* model, bool all, const QDate& begin, const QDate& end,
                        const QString& beginText = QString(), const QString& endText = QString());
    // The live members (intIsDel empty or 0), men and women among them.
    static HeadCounts CountMembers();
};
