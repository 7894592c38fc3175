#pragma once

#include "core/ConstSql.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class IPickList;
class QSqlError;

// Free functions the forms of every subsystem share: the program folder,
// plausibility tests for typed dates, number and text conversions, pinyin
// initials and the handler for database errors. The grid, combo box and tree
// functions are in core/ui/GridFunctions.h.

// The record attached to each node of the system's tree views (column 0,
// Qt::UserRole, as a QVariant holding a TTreeVRec).
struct TTreeVRec
{
    qint32 Id = 0;   // record id (for base data BaseData.intID)
    QString Code;    // code of the entry
    QString Name;    // display name
    qint32 Kind = 0; // kind of the entry (for base data BaseData.intType; 1 = system data)
};
Q_DECLARE_METATYPE(TTreeVRec)

// The program folder, with a trailing separator.
QString GetAppPath();

// Fills a pick list (a combo box's items, through its pick-list view) from a
// query of the program's own on the main connection: the item texts from the
// display field and, when a key field is given, the keys beside them. Rows
// whose display text is null or blank are skipped; a text already in the
// list becomes "text(key)" (or "text(n)" with n the number of items so far
// when there is no key field). Without the append flag the list is emptied
// first. Values for ":name" placeholders come from bindValues. An SQL error
// throws EKorvaneError. Data modules call it with their own SQL; windows get
// their lists from the data modules.
void FillPickListFromSql(IPickList& list, const TConstSql& sql, const QString& displayField,
                         const QString& keyField, bool append, const QVariantMap& bindValues = {});

// A null value is not valid. A date or date-time value is converted as it
// is; a text must be a date "yyyy-MM-dd" (without the flag) or a date with an
// optional time "yyyy-MM-dd HH:mm[:ss]" (with the flag). With the flag every
// converted value is valid; without it the year must be 1900 or later.
bool IsValidDateValue(const QVariant& value, bool withTime);
// A birthday text "yyyy-MM-dd" whose year may be blank: valid when it is not
// blank, the two characters after its first '-' are a month 1 to 12 and its
// last two characters a day 1 to 31 (days per month are not checked).
bool IsValidMonthDay(const QString& text);
// True for '0' to '9' only.
bool IsDigitChar(QChar c);
// Today at 00:00 when the flag is set, else the current date and time
// (local clock).
QDateTime NowOrToday(bool dateOnly);
// The whole part of the value's magnitude (-3.7 gives 3).
qint64 FloatIntPart(double value);
// 0 for a null value; otherwise its text read as a number. A text that is
// not a number throws EKorvaneError "'x' is not a valid floating point value".
double VariantToFloat(const QVariant& value);
// The pinyin initials of a text: ASCII characters are kept, each GB2312
// level-1 character adds its upper-case initial, any other character (symbols,
// full-width letters and digits, level-2 characters) adds nothing.
QString GetPinyinInitials(const QString& text);
// The pinyin initial letter of a GB2312 row-and-cell code (row * 100 + cell,
// both counted from 1); '\0' when no level-1 range holds it.
char PinyinInitialOfCode(int code);
// Shows the error's message in a box titled "提示", gives it back in message
// and ends the current operation with the silent abort (throws EAbort).
[[noreturn]] void ShowDbErrorAndAbort(const QSqlError& error, QString& message);
// A new GUID "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case.
QString NewGuidString();
// Full-width characters to ASCII: the full-width space becomes three spaces,
// the full-width ASCII characters (GB2312 row 3) their ASCII counterparts;
// every other character is kept.
QString FullWidthToAscii(const QString& text);
// The text between the first start delimiter and the first end delimiter
// after it; empty when the text is blank or a delimiter is missing.
QString TextBetween(const QString& text, QChar startDelimiter, QChar endDelimiter);
