// Rights of the operators, the current operator and the numbering rules of
// the system data module.
#include "core/DMSys.h"

#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/PasswordHash.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <limits>

namespace {

const QString kNoRights = QStringLiteral("没有操作权限");

// Widens but never cuts: pad(5, 2) gives 05, while a value longer than the width comes back whole.
QString pad(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// A date format of the numbering rules, written the way the rule editor
// shows it: y/yy two-digit year, yyy/yyyy four-digit year, m/mm month (the
// minute right after an hour), mmm/mmmm month names, d/dd day, ddd/dddd day
// names, h/hh hour, n/nn minute, s/ss second, z/zzz millisecond, text in
// single or double quotes as it is; every other character is copied.
QString formatRuleDate(const QString& format, const QDateTime& dt)
{
    // Fixed to Chinese, so month and day names do not depend on the language of the machine.
    static const QLocale names(QLocale::Chinese, QLocale::China);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    QChar lastToken;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = format.at(i);
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            qsizetype j = format.indexOf(ch, i + 1);
            // An unclosed quote takes the rest of the format as text. lastToken is left alone, so
            // a quoted text between hour and m still lets m mean the minute.
            if (j < 0)
                j = n;
            out += format.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        const QChar lc = ch.toLower();
        qsizetype j = i;
        // A run of the same letter forms one token whatever its case, so "Yy" counts as yy.
        while (j < n && format.at(j).toLower() == lc)
            ++j;
        const int count = int(j - i);
        QChar token = lc;
        switch (lc.unicode()) {
        case 'y':
            out += count <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            break;
        case 'm':
            // In "hh:mm mm" the first mm is the minute. It is then remembered as n, so the second
            // mm is the month again.
            if (lastToken == QLatin1Char('h')) {
                token = QLatin1Char('n');
                out += count == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            } else if (count <= 2) {
                out += count == 1 ? QString::number(d.month()) : pad(d.month(), 2);
            } else {
                out += names.monthName(d.month(), count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            }
            break;
        case 'd':
            if (count <= 2)
                out += count == 1 ? QString::number(d.day()) : pad(d.day(), 2);
            else
                out += names.dayName(d.dayOfWeek(), count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'h':
            out += count == 1 ? QString::number(t.hour()) : pad(t.hour(), 2);
            break;
        case 'n':
            out += count == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            break;
        case 's':
            out += count == 1 ? QString::number(t.second()) : pad(t.second(), 2);
            break;
        case 'z':
            out += count >= 3 ? pad(t.msec(), 3) : QString::number(t.msec());
            break;
        default:
            out += format.mid(i, count);
            // Separators keep the last token, so the m in "h:m" is still a minute. A copied letter
            // replaces it: in "hxm" the m is the month.
            if (!lc.isLetter())
                token = lastToken;
            break;
        }
        lastToken = token;
        i = j;
    }
    return out;
}

} // namespace

// GetUserRight grants these ids full access before it looks at the rights table, so rows for them
// have no effect.
bool TDMSys::IsAlwaysAllowedPurview(int purviewId)
{
    return purviewId == 429 || purviewId == 430 || purviewId == 901 || purviewId == 902;
}

int TDMSys::GetUserRight(const QString& purviewId, const QString& userId) const
{
    const QString purviewText = purviewId.trimmed();
    const QString userText = userId.trimmed();
    // An empty user is refused before the always allowed ids are considered, so those ids still
    // need some user id.
    if (purviewText.isEmpty() || userText.isEmpty())
        return RightRefused;
    bool purviewOk = false;
    const int purview = purviewText.toInt(&purviewOk);
    if (purviewOk && IsAlwaysAllowedPurview(purview))
        return RightWrite;
    bool userOk = false;
    const int user = userText.toInt(&userOk);
    // A text that is no number names no rights row.
    if (!purviewOk || !userOk)
        return RightRefused;

    // If a user has several rows for one right, the one with the lowest intID decides.
    QSqlQuery q(Connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT bitRefuse, bitWrite FROM BasicData_UserPurview "
                             "WHERE intPurviewID = :purview AND intUserID = :user ORDER BY intID"));
    q.bindValue(QStringLiteral(":purview"), purview);
    q.bindValue(QStringLiteral(":user"), user);
    if (!q.exec())
        RaiseError(q.lastError().text());
    if (!q.next())
        return RightRefused;
    // Refusal is tested first and wins over a set bitWrite.
    if (q.value(0).toInt() != 0)
        return RightRefused;
    if (q.value(1).toInt() != 0)
        return RightWrite;
    // Neither refused nor writing: read only (bitRead is not consulted).
    return RightReadOnly;
}

int TDMSys::GetCurrentUserRight(int purviewId) const
{
    // With no current operator id, GetUserRight sees an empty text and refuses.
    return GetUserRight(QString::number(purviewId), m_currentUser.UserID);
}

void TDMSys::CheckCurrentUserRight(int purviewId) const
{
    // Read-only access passes here; a caller that is about to write has to ask GetCurrentUserRight
    // for RightWrite.
    if (GetCurrentUserRight(purviewId) == RightRefused)
        RaiseError(kNoRights);
}

bool TDMSys::IsAdminUser() const
{
    return m_currentUser.UserID == QLatin1String("11");
}

bool TDMSys::CanCurrentUserSeeCost() const
{
    // A lost connection, a missing user, a NULL flag or an id that is no number all hide the cost;
    // nothing is raised to the caller.
    try {
        bool ok = false;
        const int user = m_currentUser.UserID.trimmed().toInt(&ok);
        if (!ok)
            return false;
        QSqlQuery q(Connection());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT bitShowCost FROM BasicData_SysUser WHERE intID = :id"));
        q.bindValue(QStringLiteral(":id"), user);
        if (!q.exec() || !q.next())
            return false;
        return q.value(0).toInt() != 0;
    } catch (...) {
        return false;
    }
}

bool TDMSys::IsSingleUserWithoutPassword() const
{
    try {
        QSqlQuery q(Connection());
        q.setForwardOnly(true);
        if (!q.exec(
                QStringLiteral("SELECT vhrName, vhrPassword FROM BasicData_SysUser WHERE bitIsStoped = 0")))
            return false;
        if (!q.next())
            return false;
        const QString name = q.value(0).toString();
        const QString password = q.value(1).toString();
        // A second row means more than one active user. The answer is true only for exactly one,
        // who has a name and an empty stored password.
        if (q.next())
            return false;
        return password.isEmpty() && !name.isEmpty();
    } catch (...) {
        return false;
    }
}

bool TDMSys::CheckUserPassword(const QString& userId, const QString& password) const
{
    // Errors are answered like a wrong password, unlike in CheckLoginPassword, where a failed
    // query raises.
    try {
        bool ok = false;
        const int user = userId.trimmed().toInt(&ok);
        if (!ok)
            return false;
        QSqlQuery q(Connection());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT vhrPassword FROM BasicData_SysUser WHERE intID = :id"));
        q.bindValue(QStringLiteral(":id"), user);
        if (!q.exec() || !q.next())
            return false;
        return TPasswordHash::Verify(q.value(0).toString(), password);
    } catch (...) {
        return false;
    }
}

void TDMSys::MarkCurrentUserLoggedOut()
{
    // Without a logged-in operator there is no row to mark. The current user in memory is not
    // cleared here.
    if (!m_currentUser.IsLoggedIn())
        return;
    bool ok = false;
    const int user = m_currentUser.UserID.trimmed().toInt(&ok);
    if (!ok)
        return;
    QSqlQuery q(Connection());
    q.prepare(QStringLiteral("UPDATE BasicData_SysUser SET vhrUserState = :state WHERE intID = :id"));
    q.bindValue(QStringLiteral(":state"), QStringLiteral("未登陆"));
    q.bindValue(QStringLiteral(":id"), user);
    if (!q.exec())
        RaiseError(q.lastError().text());
    // Announced only after the update has succeeded; the signal itself waits for the commit.
    AnnounceUserChanged(Connection(), user);
}

QString TDMSys::GenerateCode(const TConstSql& maxCodeSql, const QString& ruleName, const QString& middle,
                             const QString& prefix) const
{
    return GenerateCodeAt(GetNow(), maxCodeSql, ruleName, middle, prefix);
}

// Builds head + middle + counter by the named rule. "-1" means that no rule fits: none stored, no
// segment count, or a middle part that does not match the segments. An empty text means failure,
// since every exception is caught at the end. Callers must test for both before using the result
// as a code.
QString TDMSys::GenerateCodeAt(const QDateTime& now, const TConstSql& maxCodeSql, const QString& ruleName,
                               const QString& middle, const QString& prefix) const
{
    const QString noRule = QStringLiteral("-1");
    try {
        QString dateFormat;
        QString countText;
        QString lengthsText;
        {
            // The block ends the rule query before the query for the largest code is opened.
            TDAOQuery q(Connection(),
                        QStringLiteral("SELECT vhrValue, vhrValue1, vhrExplanation FROM BasicData_SystemProfile "
                                       "WHERE vhrCategory = 'USERSET' AND vhrKey = :rule ORDER BY intID"));
            q.bind(QStringLiteral("rule"), ruleName);
            q.open();
            if (!q.next())
                return noRule;
            dateFormat = q.value(0).toString();
            countText = q.value(1).toString();
            lengthsText = q.value(2).toString();
        }
        if (countText.isEmpty())
            return noRule;
        const int segments = Conversion::ToIntOrRaise(countText);
        QList<int> lengths;
        // "2-3-4" gives the lengths 2, 3 and 4, so the segment count must be 3. A part that is no
        // number raises and ends in an empty result.
        for (const QString& part : lengthsText.split(QLatin1Char('-')))
            lengths.append(Conversion::ToIntOrRaise(part));
        if (segments < 1 || lengths.size() != segments)
            RaiseError(QStringLiteral("numbering rule '%1' is incomplete").arg(ruleName));

        // The segment that counts: the first without a middle part, else the
        // one after the segments the middle part fills.
        int position = 0;
        // With lengths 2-3-4, the middle "AB" fills the first segment and the counter takes the
        // second, 3 wide. "ABCDE" leaves "CDE", which fits the second segment exactly, so the
        // counter takes the third, 4 wide. "ABCD" leaves "CD", too short for 3, and gives "-1".
        if (!middle.isEmpty()) {
            position = 1;
            QString rest = middle;
            for (int i = 0; i < segments; ++i) {
                if (lengths[i] > 0)
                    rest.remove(0, lengths[i]);
                if (rest.isEmpty())
                    break;
                ++position;
                // Must come before the next line, which reads the length of the following segment.
                if (i + 1 >= segments)
                    RaiseError(QStringLiteral("middle part '%1' is too long").arg(middle));
                if (rest.size() != lengths[i + 1])
                    return noRule;
            }
        }
        // Reached when the middle part fills the last segment too, as "AB" does with the single
        // length 2.
        if (position >= segments)
            RaiseError(QStringLiteral("numbering rule '%1' has no counter segment").arg(ruleName));
        const int width = lengths[position];

        QString largest;
        {
            // The statement has to return the bare counter, not the whole code: the value is
            // converted to a number below, and a date head would be counted as part of it.
            TDAOQuery q(Connection(), maxCodeSql.toString());
            q.open();
            if (q.next() && !q.value(0).isNull())
                largest = q.value(0).toString();
        }
        QString counter;
        // The first code of a series: width 4 gives 0001.
        if (largest.isEmpty()) {
            counter =
                width > 1 ? QString(width - 1, QLatin1Char('0')) + QLatin1Char('1') : QStringLiteral("1");
        } else {
            const qint64 value = Conversion::ToInt64OrRaise(largest);
            // Tested before adding 1, because signed overflow is undefined.
            if (value == std::numeric_limits<qint64>::max())
                return QString();
            const QString next = QString::number(value + 1);
            // A counter that has outgrown its segment makes no code at all
            // (never the bare prefix, which callers would take for a code).
            if (next.size() > width)
                return QString();
            // With width 4, 0041 becomes 0042, while 9999 becomes 10000 and has already returned
            // empty above.
            counter = next.rightJustified(width, QLatin1Char('0'));
        }

        // No date format means no head, even if a prefix was passed. Otherwise a prefix replaces
        // the date. Format yymmdd on 5 March 2024, without prefix or middle and with counter 0042,
        // gives 2403050042.
        QString head;
        if (dateFormat.isEmpty() || dateFormat == QStringLiteral("无"))
            head.clear();
        else if (ClassifyText(dateFormat) == 3) // Chinese text and the like
            head = prefix;
        else
            head = !prefix.isEmpty() ? prefix : formatRuleDate(dateFormat, now);
        return head + middle + counter;
    } catch (...) {
        return QString();
    }
}

// A text that is too long gives an empty result instead of being cut, since a cut number could
// repeat an existing code: "12345" at width 4 gives "".
QString TDMSys::PadLeftZeros(const QString& text, int width)
{
    if (text.size() > width)
        return QString();
    return text.rightJustified(width, QLatin1Char('0'));
}

// At width 4, an empty code starts at 0001, 0041 gives 0042 and 9999 gives an empty text. A code
// that is no number raises here, whereas GenerateCodeAt turns that into an empty result.
QString TDMSys::IncrementCode(const QString& code, int width)
{
    if (code.isEmpty())
        return PadLeftZeros(QStringLiteral("1"), width);
    const qint64 value = Conversion::ToInt64OrRaise(code);
    if (value == std::numeric_limits<qint64>::max())
        return QString();
    return PadLeftZeros(QString::number(value + 1), width);
}
