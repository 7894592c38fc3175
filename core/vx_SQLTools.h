#pragma once

#include <QString>
#include <QStringList>

// Rewriting of SQL texts: macros written "<#" + name + "#>" are filled in,
// and parameters written as an at sign followed by a name are turned into
// the ":" parameters that the query layer binds (core/DAOQuery.h), a
// repeated name getting a "$" and a number. Also the checks and the few
// SQLite-only conditions that other code puts into SQL texts.
class Tvx_SQLTools
{
public:
    Tvx_SQLTools() = delete;

    // In every line, the first "<#" + name + "#>" (exact letter case) is
    // replaced by the value; later ones in the same line stay.
    static void ReplaceMacro(QStringList& lines, const QString& name, const QString& value);

    // Every "@name" becomes "(:_name)", from the first at sign on. A name is
    // the longest run of ASCII letters, digits and "_"; an at sign without a
    // name leaves the rest of the text as it is. A name met before (since the
    // last reset; letter case not counting) takes the first free suffix
    // "$1", "$2", ... The names met are kept for the whole process until the
    // next call with reset.
    static QString ConvertAtParams(const QString& sql, bool reset);

    // True for a name that may stand in SQL text as a table or column name:
    // an ASCII letter or "_", then letters, digits or "_".
    static bool IsPlainName(const QString& name);
    // Raises "表名或字段名无效" unless IsPlainName.
    static void CheckPlainName(const QString& name);

    // A condition that holds when the column's text is one or more decimal
    // digits and nothing else.
    static QString DigitsOnlyCondition(const QString& column);

    // Typed text searched with LIKE: the pattern of values that hold the
    // text anywhere, matching it literally ("%", "_" and the escape
    // character "\" in it escaped). The LIKE that takes the pattern is
    // followed by LikeEscape(), " escape '\'".
    static QString LikeContaining(const QString& text);
    static QString LikeEscape();
};
