/*
 * Converts numbered placeholders between two notations and fills them with values. The three
 * public functions share one loop that copies the text between matches and asks a callback for
 * each replacement.
 */
#include "SaleSmsTemplate.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& storedPlaceholderSaleSms()
{
    static const QRegularExpression re(QStringLiteral("%([0-6]):s"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Walks the matches of the original text once, so a placeholder inside an inserted value is not
// expanded again.
template <class Replace>
QString replaceEachSaleSms(const QString& text, const QRegularExpression& re, Replace replace)
{
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += replace(m.captured(1).toInt());
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

} // namespace

namespace SaleSmsTemplate {

QString ToShown(const QString& stored)
{
    return replaceEachSaleSms(stored, storedPlaceholderSaleSms(),
                              [](int n) { return QStringLiteral("[%1]").arg(n + 1); });
}

QString ToStored(const QString& shown)
{
    static const QRegularExpression re(QStringLiteral("\\[([1-7])\\]"));
    // In %%1 the arg call replaces only %1 and leaves the first percent sign: [3] becomes %2:s.
    return replaceEachSaleSms(shown, re, [](int n) { return QStringLiteral("%%1:s").arg(n - 1); });
}

QString Apply(const QString& stored, const QStringList& values)
{
    return replaceEachSaleSms(stored, storedPlaceholderSaleSms(), [&values](int n) { return values.value(n); });
}

} // namespace SaleSmsTemplate
