#pragma once

#include "core/QueryCondition.h"

#include <QString>

class TSqlPageModel;

// The member list of the customer management window and the member chooser:
// the live members with their card count and credit balance, searched by a
// condition whose values are always bound.
class TMemberList
{
public:
    TMemberList() = delete;

    // The grid's fields and captions, in column order.
    static const QList<std::pair<QString, QString>>& Columns();
    // Gives the list model the grid's columns (each shown as text, the
    // lunar flag as "农历"), the member id as its key and the code order.
    static void SetUp(TSqlPageModel* model);
    // The quick find condition of a lookup condition text: for each
    // non-blank value of MemberCode, MemberName, PYCode, MobilePhone a like
    // test with the value bound as '%' + value + '%'.
    static TQueryWhere QuickFindCondition(const QString& lookupCondition);
    // The live members with their card count and credit balance under the
    // condition (its values bound by name), without an order.
    static QString SelectText(const TQueryWhere& where);
    // Opens the list model (set up by SetUp) on the members of the
    // condition. A failing query raises EKorvaneError; the model is then
    // empty.
    static void Open(TSqlPageModel* model, const TQueryWhere& where);
    // "总顾客数：N人；　男顾客数：M人；　女顾客数：W人；　其它：R人".
    static QString CountsText();
    // Gives every live member (intIsDel 0 or empty) a new code from the
    // numbering rule, in id order, in one unit.
    static void RegenerateCodes();
    // The MemberChoice text of a member.
    static QString MemberChoice(int id, const QString& code, const QString& name);
};
