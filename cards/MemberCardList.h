#pragma once

#include "core/QueryCondition.h"

#include <QList>
#include <QString>
#include <utility>

class QStandardItemModel;

// The member card list of the card management windows: every card with its
// member, type, balance, times and points, filtered by a search part (a
// card type, a quick search or a condition of the find dialog, its values
// always bound) and a status part (usable or stopped cards).
class TMemberCardList
{
public:
    TMemberCardList() = delete;

    // Item data roles of the loaded model: the raw value of a cell (what a
    // title click sorts by) and, on column 0, the card id.
    static constexpr int CardIdRole = Qt::UserRole;
    static constexpr int RawValueRole = Qt::UserRole + 1;

    // The grid's fields and captions, in column order.
    static const QList<std::pair<QString, QString>>& Columns();
    // The column of a field; -1 when the grid has none.
    static int ColumnOf(const QString& field);
    static void SetHeaders(QStandardItemModel* model);
    // The card type filter; type 0 (the root) filters nothing.
    static TQueryWhere CardTypeCondition(int cardTypeId);
    // The quick search of a lookup condition text (CardNO, CardType,
    // MemberCode, MemberName, PYCode, MobilePhone, IDCard): a like test on
    // the field with the value bound as '%' + value + '%'; a blank value
    // searches nothing.
    static TQueryWhere QuickFindCondition(const QString& lookupCondition);
    // Fills the model (ordered by card number) with the cards of the search
    // part that are stopped (showStopped) or usable.
    static void Load(QStandardItemModel* model, const TQueryWhere& search, bool showStopped);
    // The picked card as an argument text: CardID, CardNO, MemberCode,
    // MemberName, SaleType; empty for a row out of range.
    static QString CardChoice(const QStandardItemModel* model, int row);
    // The raw value of a field in a row.
    static QVariant Value(const QStandardItemModel* model, int row, const QString& field);
};
