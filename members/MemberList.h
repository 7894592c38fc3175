#pragma once

#include "core/QueryCondition.h"

#include <QString>

class QStandardItemModel;

// The member list of the customer management window and the member chooser:
// the live members with their card count and credit balance, searched by a
// condition whose values are always bound.
class TMemberList
{
public:
    TMemberList() = delete;

    // The grid's fields and captions, in column order.
    static const QList<std::pair<QString, QString>>& Columns();
    // Captions of the grid's columns, each with its field as the hint.
    static void SetHeaders(QStandardItemModel* model);
    // The quick find condition of a lookup condition text: for each
    // non-blank value of MemberCode, MemberName, PYCode, MobilePhone a like
    // test with the value bound as '%' + value + '%'.
    static TQueryWhere QuickFindCondition(const QString& lookupCondition);
    // Fills the model (one row a live member, ordered by code; the member id
    // in Qt::UserRole of column 0) under the condition.
    static void Load(QStandardItemModel* model, const TQueryWhere& where);
    // "总顾客数：N人；　男顾客数：M人；　女顾客数：W人；　其它：R人".
    static QString CountsText();
    // Gives every live member (intIsDel 0 or empty) a new code from the
    // numbering rule, in id order, in one unit.
    static void RegenerateCodes();
    // The MemberChoice text of a member.
    static QString MemberChoice(int id, const QString& code, const QString& name);
};
