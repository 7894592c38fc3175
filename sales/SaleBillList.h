#pragma once

#include "core/Money.h"

#include <QDate>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TSqlPageModel;

// The sale bills the bill list frame shows: found by fill date, settled
// state and void state, or by a part of the extra code alone. The condition
// stays until the next search or Clear, so that the list can be read again
// and counted with it. Typed values are bound, never written into the SQL.
// The list reads its rows a page at a time as the grid shows them; its
// count and totals come from one query of their own.
class TSaleBillList : public QObject
{
    Q_OBJECT
public:
    // What the settled-state box asks for (its keys).
    enum SettledState
    {
        Unsettled = 1,
        Settled = 2,
        AllStates = 3
    };

    struct TFilter
    {
        // Both dates valid, or no date condition.
        QDate from;
        QDate to;
        // "结算" checked: the settled state counts.
        bool bySettled = true;
        int settledState = Unsettled;
        // "作废" checked: only backed-out bills, else only live ones.
        bool backOut = false;
    };

    explicit TSaleBillList(QObject* parent = nullptr);

    void SetConnection(const QSqlDatabase& db) { m_connectionName = db.connectionName(); }

    // The condition of "开始查找".
    void SetFilter(const TFilter& filter);
    // The condition of "查找附加号": bills whose extra code contains the
    // text, any date and state. "%" and "_" in the text are matched as
    // themselves.
    void SetAddCodeSearch(const QString& text);
    void ClearCondition();
    // The condition text (fixed SQL, values bound by name) and its values.
    QString Condition() const { return m_condition; }
    QVariantMap ConditionValues() const { return m_values; }

    // Opens the list with the condition, in the order of the extra code and
    // the bill code, with its totals. Database errors raise EKorvaneError;
    // the list is then empty.
    void Load();
    TSqlPageModel* Model() const { return m_model; }
    int ShownCount() const;
    // The bills that match the condition now.
    int CountMatching() const;
    // The bill id of a row of the model; 0 outside the rows.
    int BillIdAt(int row) const;
    // The sums of the listed bills' sale totals and discounted totals.
    Money SaleTotal() const { return m_saleTotal; }
    Money DiscountTotal() const { return m_discountTotal; }

    // Bill list columns, in the grid's order, and their captions.
    static const QStringList& Fields();
    static QStringList Captions();

private:
    QSqlDatabase connection() const;
    QString whereClause() const;
    void addCondition(const QString& clause);

    QString m_connectionName;
    QString m_condition;
    QVariantMap m_values;
    TSqlPageModel* m_model;
    Money m_saleTotal;
    Money m_discountTotal;
};
