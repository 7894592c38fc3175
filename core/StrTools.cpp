/*
 * Keeps name=value pairs in one comma-separated text, where items that would be misread are put in
 * double quotes. Adding a pair parses the whole text, appends the item and writes everything anew;
 * looking one up parses it the same way and takes the first match. SplitToList stands apart and
 * splits on a plain separator without regard to quotes.
 */
#include "core/StrTools.h"

namespace {

const QChar kDelimiter = QLatin1Char(',');
const QChar kQuote = QLatin1Char('"');

// Zero is left out because it ends the list in commaItems instead of separating items.
bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= ' ';
}

QString commaText(const QStringList& items)
{
    // An empty text reads back as no items, so a single empty item is written as two quotes.
    if (items.size() == 1 && items.first().isEmpty())
        return QString(2, kQuote);
    QStringList parts;
    parts.reserve(items.size());
    for (const QString& item : items) {
        bool quote = false;
        for (QChar c : item) {
            if (c.unicode() <= ' ' || c == kQuote || c == kDelimiter) {
                quote = true;
                break;
            }
        }
        if (quote) {
            QString quoted = item;
            quoted.replace(kQuote, QString(2, kQuote));
            // Inner quotes are doubled before the outer ones go on: a"b becomes "a""b".
            parts << kQuote + quoted + kQuote;
        } else {
            parts << item;
        }
    }
    return parts.join(kDelimiter);
}

// A quoted item starting at pos (on the opening quote): its text with
// doubled quotes made single; pos ends after the closing quote, or at the
// end of the text when there is none.
QString quotedItem(const QString& text, qsizetype& pos)
{
    QString item;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text.at(pos++);
        if (c != kQuote) {
            item += c;
        } else if (pos < text.size() && text.at(pos) == kQuote) {
            item += kQuote;
            ++pos;
        } else {
            break;
        }
    }
    return item;
}

// Blanks separate items as commas do: a "b c",d gives a, b c and d.
QStringList commaItems(const QString& text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n && isBlank(text.at(pos)))
        ++pos;
    while (pos < n && text.at(pos).unicode() != 0) {
        if (text.at(pos) == kQuote) {
            items << quotedItem(text, pos);
        } else {
            const qsizetype start = pos;
            while (pos < n && text.at(pos).unicode() > ' ' && text.at(pos) != kDelimiter)
                ++pos;
            items << text.mid(start, pos - start);
        }
        while (pos < n && isBlank(text.at(pos)))
            ++pos;
        if (pos < n && text.at(pos) == kDelimiter) {
            // A comma at the very end stands for one more empty item: "a," gives two.
            if (pos + 1 == n)
                items << QString();
            // Steps over one comma only, so in "a,,b" the second one is met as an empty item.
            do {
                ++pos;
            } while (pos < n && isBlank(text.at(pos)));
        }
    }
    return items;
}

} // namespace

QStringList TStrTools::SplitToList(const QString& text, const QString& separator)
{
    // Qt would split at every character on an empty separator; here the text stays whole.
    if (separator.isEmpty())
        return QStringList{text};
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

// Appends even when the name exists, and GetNameValue then still finds the earlier pair.
void TStrTools::AddNameValue(QString& listText, const QString& name, const QString& value)
{
    QStringList items = commaItems(listText);
    items << name + QLatin1Char('=') + value;
    listText = commaText(items);
}

QString TStrTools::GetNameValue(const QString& listText, const QString& name)
{
    for (const QString& item : commaItems(listText)) {
        // Only the first "=" divides: "a=b=c" has the name a and the value b=c. Items without one
        // are passed over.
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(item).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1);
    }
    return QString();
}
