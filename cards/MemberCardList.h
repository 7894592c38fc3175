#pragma once

#include "core/QueryCondition.h"

#include <QList>
#include <QString>
#include <utility>

class TSqlPageModel;

// The member card list of the card management windows: every card with its
// member, type, balance, times and points, filtered by a search part (a
// card type, a quick search or a condition of the find dialog, its values
// always bound) and a status part (usable or stopped cards).
class TMemberCardList
{
public:
    TMemberCardList() = delete;

    // Item data roles of the list model: the raw value of a cell (what a
    // title click orders by) and the card id.
    static constexpr int CardIdRole = Qt::UserRole;
    static constexpr int RawValueRole = Qt::UserRole + 1;

    // The grid's fields and captions, in column order.
    static const QList<std::pair<QString, QString>>& Columns();
    // The column of a field; -1 when the grid has none.
    static int ColumnOf(const QString& field);
    // Gives the list model the grid's columns (each shown as the grid shows
    // it), the card id as its key and the card number order.
    static void SetUp(TSqlPageModel* model);
    // The card type filter; type 0 (the root) filters nothing.
    static TQueryWhere CardTypeCondition(int cardTypeId);
    // The quick search of a lookup condition text (CardNO, CardType,
    // MemberCode, MemberName, PYCode, MobilePhone, IDCard): a like test on
    // the field with the value bound as '%' + value + '%'; a blank value
    // searches nothing.
    static TQueryWhere QuickFindCondition(const QString& lookupCondition);
    // Opens the list model (set up by SetUp) on the cards of the search part
    // that are stopped (showStopped) or usable. A failing query raises
    // EKorvaneError; the model is then empty.
    static void Open(TSqlPageModel* model, const TQueryWhere& search, bool showStopped);
    // The picked card as an argument text: CardID, CardNO, MemberCode,
    // MemberName, SaleType; empty for a row out of range.
    static QString CardChoice(const TSqlPageModel* model, int row);
    // The raw value of a field in a row.
    static QVariant Value(const TSqlPageModel* model, int row, const QString& field);
};
