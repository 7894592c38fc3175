/*
 * Rewrites SQL texts by plain scanning and builds small conditions from checked names.
 * ConvertAtParams shares one set of names over the whole process, guarded by a mutex for the
 * length of a call; pass reset with the first text of a group and not with later ones whose
 * parameters must stay distinct from it.
 */
#include "core/vx_SQLTools.h"

#include "core/Errors.h"

#include <QMutex>
#include <QRegularExpression>

namespace {

QMutex g_namesLock;
// A comma, then each lower-cased name met followed by a comma.
QString g_namesMet = QStringLiteral(",");

bool isNameCharSQLTools(QChar c)
{
    return c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetterOrNumber());
}

bool isMet(const QString& lowerName)
{
    // The commas on both sides keep "id" from being found inside ",idx,".
    return g_namesMet.contains(QLatin1Char(',') + lowerName + QLatin1Char(','));
}

} // namespace

void Tvx_SQLTools::ReplaceMacro(QStringList& lines, const QString& name, const QString& value)
{
    const QString macro = QStringLiteral("<#") + name + QStringLiteral("#>");
    for (QString& line : lines) {
        const int at = int(line.indexOf(macro));
        if (at >= 0)
            line.replace(at, macro.size(), value);
    }
}

QString Tvx_SQLTools::ConvertAtParams(const QString& sql, bool reset)
{
    QMutexLocker lock(&g_namesLock);
    if (reset)
        g_namesMet = QStringLiteral(",");
    QString out;
    int from = 0;
    const int n = int(sql.size());
    while (true) {
        const int at = int(sql.indexOf(QLatin1Char('@'), from));
        if (at < 0)
            break;
        int end = at + 1;
        while (end < n && isNameCharSQLTools(sql.at(end)))
            ++end;
        if (end == at + 1)
            break; // an at sign without a name: the rest stays as written
        const QString name = sql.mid(at + 1, end - at - 1);
        QString chosen = name;
        // "@id, @ID" becomes "(:_id), (:_ID$1)": the output keeps the letter case, the comparison
        // ignores it, and the suffixed name is recorded too.
        if (isMet(name.toLower())) {
            for (int k = 1;; ++k) {
                chosen = name + QLatin1Char('$') + QString::number(k);
                if (!isMet(chosen.toLower()))
                    break;
            }
        }
        g_namesMet += chosen.toLower() + QLatin1Char(',');
        out += sql.mid(from, at - from) + QStringLiteral("(:_") + chosen + QLatin1Char(')');
        from = end;
    }
    return out + sql.mid(from);
}

bool Tvx_SQLTools::IsPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

void Tvx_SQLTools::CheckPlainName(const QString& name)
{
    if (!IsPlainName(name))
        RaiseError(QStringLiteral("表名或字段名无效"));
}

QString Tvx_SQLTools::DigitsOnlyCondition(const QString& column)
{
    CheckPlainName(column);
    // The test for '' is needed because an empty text holds no non-digit and would pass the glob
    // part.
    return QStringLiteral("(%1 <> '' and %1 not glob '*[^0-9]*')").arg(column);
}

QString Tvx_SQLTools::LikeContaining(const QString& text)
{
    // Only the outer percent signs act as wildcards: "5%" gives "%5\%%".
    QString pattern = QStringLiteral("%");
    pattern.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern + QLatin1Char('%');
}

QString Tvx_SQLTools::LikeEscape()
{
    // LIKE in SQLite has no escape character by default, so the backslashes from LikeContaining
    // count only with this clause.
    return QStringLiteral(" escape '\\'");
}
