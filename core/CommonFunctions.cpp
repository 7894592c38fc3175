/*
 * Collects helpers for pick lists, date checks, number conversion and Chinese text. The text
 * conversions walk a string through forEachCharacter and work on the bytes of Gb2312::encode,
 * where two bytes give the row and cell of a character. The date checks bring typed values and
 * typed text to one QDateTime before judging them. FillPickListFromSql reads from the main
 * connection and raises on failure, while ShowDbErrorAndAbort shows the error itself and then ends
 * the operation silently.
 */
#include "core/CommonFunctions.h"

#include "core/Abort.h"
#include "core/Conversion.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Gb2312.h"
#include "core/Messenger.h"
#include "core/PickList.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <cmath>
#include <limits>

namespace {

// Pinyin initials of the GB2312 level-1 characters (rows 16 to 55, which are
// in pinyin order): the codes row * 100 + cell from..to of each letter. I, U
// and V have no range.
struct PinyinRange
{
    char letter;
    int from;
    int to;
};

// The ranges do not overlap, so the first hit is the only one. A letter without a range has a
// start above its end, which no code can match.
constexpr PinyinRange kPinyinRanges[] = {
    {'A', 1601, 1636}, {'B', 1637, 1832}, {'C', 1833, 2077}, {'D', 2078, 2273}, {'E', 2274, 2301},
    {'F', 2302, 2432}, {'G', 2433, 2593}, {'H', 2594, 2786}, {'I', 9999, 0},    {'J', 2787, 3105},
    {'K', 3106, 3211}, {'L', 3212, 3471}, {'M', 3472, 3634}, {'N', 3635, 3722}, {'O', 3723, 3729},
    {'P', 3730, 3857}, {'Q', 3858, 4026}, {'R', 4027, 4085}, {'S', 4086, 4389}, {'T', 4390, 4557},
    {'U', 9999, 0},    {'V', 9999, 0},    {'W', 4558, 4683}, {'X', 4684, 4924}, {'Y', 4925, 5248},
    {'Z', 5249, 5589},
};

// The characters of a text one by one (a surrogate pair counts as one).
template <typename F> void forEachCharacter(const QString& text, F&& f)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype n = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            n = 2;
        f(QStringView(text).mid(i, n));
        // The loop's own step covers one unit; for a surrogate pair this skips the second half.
        i += n - 1;
    }
}

// An integer written in a short text: leading spaces, an optional sign, then
// only digits.
bool readSmallInt(const QString& text, int& value)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d+$"));
    const QString rest = text.mid(i);
    if (!re.match(rest).hasMatch())
        return false;
    // toInt answers 0 for a number too large for an int, but the callers pass at most two
    // characters.
    value = rest.toInt();
    return true;
}

// A typed date "yyyy-M-d", with the flag optionally followed by a time
// "H:m[:s]".
QDateTime parseTypedDate(const QString& text, bool withTime)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch() || (!withTime && m.capturedLength(4) > 0))
        return QDateTime();
    // The pattern checks only the shape: 2023-02-30 matches it and gives an invalid QDate.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Without seconds the sixth capture is empty and reads as 0, so "8:05" becomes 08:05:00.
    const QTime t = m.capturedLength(4) > 0
                        ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt())
                        : QTime(0, 0);
    return DbTime::wallClock(d, t);
}

} // namespace

QString GetAppPath()
{
    return TDBHelper::GetAppPath();
}

void FillPickListFromSql(IPickList& list, const TConstSql& sql, const QString& displayField,
                         const QString& keyField, bool append, const QVariantMap& bindValues)
{
    QSqlQuery q(QSqlDatabase::database(TDMSys::MainConnectionName(), false));
    q.setForwardOnly(true);
    if (!q.prepare(sql.toString()))
        RaiseError(q.lastError().text());
    // Parameter names may come with or without their colon.
    for (auto it = bindValues.cbegin(); it != bindValues.cend(); ++it)
        q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(),
                    it.value());
    if (!q.exec())
        RaiseError(q.lastError().text());

    const QSqlRecord rec = q.record();
    const int display = rec.indexOf(displayField);
    const int key = keyField.isEmpty() ? -1 : rec.indexOf(keyField);
    if (display < 0)
        RaiseError(QStringLiteral("Field '%1' not found").arg(displayField));
    if (!keyField.isEmpty() && key < 0)
        RaiseError(QStringLiteral("Field '%1' not found").arg(keyField));

    // The query has run and both fields were found before the list is touched, so an error up to
    // here leaves the old items in place.
    if (!append)
        list.Clear();
    // Starts with the items already there, so that appended texts are also told apart from them.
    QStringList listed = list.Items();
    while (q.next()) {
        const QVariant shown = q.value(display);
        if (shown.isNull() || shown.toString().trimmed().isEmpty())
            continue;
        QString text = shown.toString();
        // A repeated text gets its key in brackets, or without a key field the number of items so
        // far: a second "Box" with key 12 becomes "Box(12)", and without keys as the fourth item
        // "Box(3)".
        if (listed.contains(text))
            text = QStringLiteral("%1(%2)").arg(text, key >= 0 ? q.value(key).toString()
                                                               : QString::number(listed.size()));
        list.AddItem(text);
        listed << text;
        // Added right after its item, so that keys and items stay in the same order; rows skipped
        // above add neither.
        if (key >= 0)
            list.AddKey(q.value(key).toString());
    }
}

bool IsValidDateValue(const QVariant& value, bool withTime)
{
    if (!value.isValid() || value.isNull())
        return false;
    QDateTime dt;
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        dt = value.toDate().startOfDay();
        break;
    case QMetaType::QDateTime:
        dt = value.toDateTime();
        break;
    default:
        dt = parseTypedDate(value.toString(), withTime);
        break;
    }
    if (!dt.isValid())
        return false;
    // With a time allowed, being a valid date is enough; the limit on the year below is for plain
    // dates.
    if (withTime)
        return true;
    // The short date text "yyyy-MM-dd" must not begin with "0" and its first
    // two digits must exceed 18: the years from 1900 on.
    const QString shortDate = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return !shortDate.startsWith(QLatin1Char('0')) && shortDate.left(2).toInt() > 18;
}

bool IsValidMonthDay(const QString& text)
{
    if (text.trimmed().isEmpty())
        return false;
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0 || text.size() < 2)
        return false;
    int month = 0;
    int day = 0;
    // The month is the two characters after the first dash and the day the last two of the text:
    // "2024-03-15" gives 3 and 15.
    if (!readSmallInt(text.mid(dash + 1, 2), month) || !readSmallInt(text.right(2), day))
        return false;
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool IsDigitChar(QChar c)
{
    // Accepts ASCII digits only, where QChar::isDigit would also take full-width ones.
    return c.unicode() >= '0' && c.unicode() <= '9';
}

QDateTime NowOrToday(bool dateOnly)
{
    return dateOnly ? QDate::currentDate().startOfDay() : QDateTime::currentDateTime();
}

qint64 FloatIntPart(double value)
{
    if (!std::isfinite(value))
        return 0;
    // The sign is dropped: -3.7 gives 3.
    const double whole = std::trunc(std::fabs(value));
    // Converting a double beyond the range of qint64 is undefined in C++, so values from just
    // below 2^63 on answer the largest qint64.
    if (whole >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    return qint64(whole);
}

double VariantToFloat(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    // Number types convert directly; other types go through their text, and ToFloatOrRaise decides
    // whether it reads as a number.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        break;
    }
    return Conversion::ToFloatOrRaise(value.toString());
}

char PinyinInitialOfCode(int code)
{
    for (const PinyinRange& r : kPinyinRanges)
        if (code >= r.from && code <= r.to)
            return r.letter;
    // The zero character counts as false, so GetPinyinInitials adds nothing for such a code.
    return '\0';
}

QString GetPinyinInitials(const QString& text)
{
    // The GB2312 bytes of the text; characters GB2312 has not got add nothing.
    QByteArray bytes;
    forEachCharacter(text, [&](QStringView c) {
        bool ok = false;
        const QByteArray b = Gb2312::encode(c.toString(), &ok);
        if (ok)
            bytes += b;
    });
    QString out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b1 = uchar(bytes.at(i));
        // A byte without a second half, such as an ASCII letter or digit, goes into the result as
        // it is.
        if (b1 < 0xA0 || i + 1 >= bytes.size() || uchar(bytes.at(i + 1)) < 0xA0) {
            out += QLatin1Char(char(b1));
            continue;
        }
        // Less 0xA0, the two bytes are row and cell: B0 A1 gives 16 and 1, code 1601, which is
        // "A". The increment also steps over the second byte.
        const auto b2 = uchar(bytes.at(++i));
        if (const char letter = PinyinInitialOfCode((b1 - 0xA0) * 100 + (b2 - 0xA0)))
            out += QLatin1Char(letter);
    }
    return out;
}

void ShowDbErrorAndAbort(const QSqlError& error, QString& message)
{
    // The database's own text is preferred. It is stored before the message is shown and the
    // exception thrown, so a caller that catches EAbort can still read it.
    message = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    Messenger().showMessage(message, IMessenger::Information);
    throw EAbort();
}

QString NewGuidString()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString FullWidthToAscii(const QString& text)
{
    QString out;
    out.reserve(text.size());
    forEachCharacter(text, [&](QStringView c) {
        if (c.size() == 1 && c.at(0).unicode() < 0x80) {
            out += c;
            return;
        }
        bool ok = false;
        const QByteArray b = Gb2312::encode(c.toString(), &ok);
        if (ok && b.size() == 2) {
            const auto b1 = uchar(b.at(0));
            const auto b2 = uchar(b.at(1));
            // The full-width space lies outside the A3 row handled below, so it has its own case
            // and becomes three spaces.
            if (b1 == 0xA1 && b2 == 0xA1) {
                out += QStringLiteral("   ");
                return;
            }
            if (b1 == 0xA3) {
                // Taking 0x80 off the second byte gives the ASCII character: the full-width "A" is
                // A3 C1, and C1 less 80 is 41, a plain "A".
                out += QLatin1Char(char(b2 - 0x80));
                return;
            }
        }
        // Other characters, including those GB2312 cannot encode, stay unchanged.
        out += c;
    });
    return out;
}

QString TextBetween(const QString& text, QChar startDelimiter, QChar endDelimiter)
{
    if (text.trimmed().isEmpty())
        return QString();
    const qsizetype start = text.indexOf(startDelimiter);
    if (start < 0)
        return QString();
    // The search begins behind the first delimiter, so both may be the same character: "#ab#"
    // gives "ab".
    const qsizetype end = text.indexOf(endDelimiter, start + 1);
    if (end < 0)
        return QString();
    return text.mid(start + 1, end - start - 1);
}
