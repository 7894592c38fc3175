#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TRecordTable;

// The rows of the stock report windows: the SQL of each list with its bound
// values, the bill types they filter by and the texts of the stock alert.
// The extra condition of a list (from the condition builder, over the
// list's own field names) arrives as text with ":qvN" placeholders and its
// values, and ends up bound; it is appended as " and (" + text + ")".
class TMaterialReports
{
public:
    TMaterialReports() = delete;

    using TParams = QList<QPair<QString, QVariant>>;
    struct TSql
    {
        QString Text;
        TParams Params;
    };

    // Every row of a list's statement, read through a statement kept
    // prepared on the connection into a table: its columns carry the
    // result's field names and the type codes of their names (as the
    // condition dialog reads them off a query), its cells the values a query
    // gives. A failed read raises EKorvaneError.
    static std::unique_ptr<TRecordTable> ReadList(const QSqlDatabase& db, const TSql& sql);

    // Monthly stock statistics: one row per active product with the year
    // (intYear), the month (intMonth), intID, vhrType, vhrCode, vhrName,
    // vhrSpec, vhrUnit and four figures over the lines of audited, valid
    // bills, in base units: decLastAmount (the stock before the month),
    // decInAmount and decOutAmount (the month's in- and out-lines) and
    // decEndAmount (the stock at the month's end), so that last + in - out
    // = end. A product without movements has empty figures. The figures are
    // read from db when the statement is made (the years of lines before
    // the month in parts read at the same time) and travel bound to it;
    // the statement lists the products with them. A failed read raises
    // EKorvaneError.
    static TSql StockStatistics(const QSqlDatabase& db, int year, int month, const QString& condition = {},
                                const TParams& params = {});

    // Product in/out summary over the lines of audited bills not voided
    // (a bill whose void mark is empty counts as voided here) of one type
    // (0: all types) dated from the first to the last day (either invalid:
    // any date). One row per product: intID, vhrBillType (the type's name, or
    // "所有"), vhrName, vhrCode, vhrType, vhrUnit, decInAmount, decInTotal,
    // decOutAmount, decOutTotal, decOutCost, decAmount, decTotal. The cost
    // of an issued line is its quantity times the price of its first lot;
    // with no type chosen a line without a lot price takes the product's
    // cost price instead. The figures are read from db when the statement
    // is made (a long range in parts read at the same time) and travel
    // bound to it; the statement lists the products with them. A failed
    // read raises EKorvaneError.
    static TSql ProductTotals(const QSqlDatabase& db, int billType, const QString& typeName,
                              const QDate& first, const QDate& last);
    // The caption of those conditions, as the list's condition line shows it.
    static QString ProductTotalsCaption(const QString& typeName, const QString& firstText,
                                        const QString& lastText);

    // The active products with their category, unit, producer and provider
    // names (vhrType, vhrUnit, vhrUnitUp, vhrGainType, vhrProducer,
    // vhrProvider) beside every column of the product.
    static TSql StockList(const QString& condition = {}, const TParams& params = {});

    // The products under their lower limit, in code order.
    static TSql StockAlert(const QString& condition = {}, const TParams& params = {});

    // The stock bill types in code order: names (vhrDisplay) and ids.
    static void ListBillTypes(QStringList& names, QStringList& ids);

    // "[name,库存量=3.00,下限=5.00]" (thousands separated, two decimals).
    static QString AlertProductText(const QString& name, double amount, double lowerLimit);
    // One product's alert: its text + "." + the shop name.
    static QString AlertOneText(const QString& productText, const QString& shopName);
    // All products: "库存报警:N个." + the texts joined by ";" with "." after
    // the last + the shop name; empty for no product.
    static QString AlertAllText(const QStringList& productTexts, const QString& shopName);
};
