/*
 * Accepts an HTML string only when its elements, nesting, attributes, styles and character
 * references all belong to the small set listed here. Check runs a TChecker over the text once,
 * from left to right, with tag() and text() taking turns at moving the position on. A stack of
 * open elements decides what may come next, and the helper functions above the class judge names,
 * places and values. The first mismatch ends the run and leaves its reason in problem.
 */
#include "sales/BillMarkup.h"

#include "sales/BillTemplate.h"

#include <QList>
#include <QStringView>
#include <optional>

namespace BillMarkup {

namespace {

enum class Tag
{
    // Not an element but the bottom of the checker's stack, the parent of html. It has no entry in
    // kTags, so no markup can name it.
    Document,
    Html,
    Body,
    P,
    Table,
    THead,
    TBody,
    Tr,
    Td,
    B,
    Hr
};

struct TTagName
{
    Tag tag;
    const char* name;
};

const TTagName kTags[] = {
    {Tag::Html, "html"},   {Tag::Body, "body"}, {Tag::P, "p"},   {Tag::Table, "table"}, {Tag::THead, "thead"},
    {Tag::TBody, "tbody"}, {Tag::Tr, "tr"},     {Tag::Td, "td"}, {Tag::B, "b"},         {Tag::Hr, "hr"}};

std::optional<Tag> tagOf(QStringView name)
{
    // The comparison is exact, so "TABLE" is as unknown as a name not in the table.
    for (const TTagName& t : kTags)
        if (name == QLatin1String(t.name))
            return t.tag;
    return std::nullopt;
}

// Where the layout puts each element: a table only in the body, so never
// inside another table.
bool mayHold(Tag parent, Tag child)
{
    switch (parent) {
    case Tag::Document:
        return child == Tag::Html;
    case Tag::Html:
        return child == Tag::Body;
    case Tag::Body:
        return child == Tag::P || child == Tag::Table || child == Tag::Hr;
    case Tag::Table:
        return child == Tag::THead || child == Tag::TBody || child == Tag::Tr;
    case Tag::THead:
    case Tag::TBody:
        return child == Tag::Tr;
    case Tag::Tr:
        return child == Tag::Td;
    case Tag::Td:
        return child == Tag::B || child == Tag::Hr;
    // P, B and Hr hold no elements. A tag added to the enum also lands here and may hold nothing
    // until it gets a case of its own.
    default:
        return false;
    }
}

// Elsewhere text() lets through nothing but white space, such as line breaks between rows.
bool holdsText(Tag tag)
{
    return tag == Tag::P || tag == Tag::Td || tag == Tag::B;
}

bool wholeNumber(QStringView text, int least, int most)
{
    // Four digits at most keep the value within 9999, so the sum below cannot overflow whatever
    // the length of the input.
    if (text.isEmpty() || text.size() > 4)
        return false;
    int value = 0;
    for (const QChar c : text) {
        // Compared with the ASCII digits rather than by isDigit(), which also takes digits of
        // other scripts; a sign or a blank fails too.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    return value >= least && value <= most;
}

// A number with its unit: "9pt", "3px".
bool measure(QStringView text, QLatin1String unit, int least, int most)
{
    // The unit is cut off only once it is known to be there. "9pt" leaves "9", while a bare "pt"
    // leaves nothing and wholeNumber refuses it.
    return text.endsWith(unit) && wholeNumber(text.chopped(unit.size()), least, most);
}

// The styles the layout sets, and nothing else (no url(), no picture).
bool soundStyle(QStringView style)
{
    for (QStringView declaration : style.split(QLatin1Char(';'))) {
        declaration = declaration.trimmed();
        // Empty pieces are passed over, so a closing semicolon does no harm: "margin:0;" splits
        // into "margin:0" and "".
        if (declaration.isEmpty())
            continue;
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return false;
        const QStringView property = declaration.left(colon).trimmed();
        const QStringView value = declaration.mid(colon + 1).trimmed();
        // Each property is tied to its own values, so a new style in the layout needs a line here
        // too, or bills using it are refused.
        const bool sound =
            (property == QLatin1String("margin") && value == QLatin1String("0")) ||
            (property == QLatin1String("text-align") &&
             (value == QLatin1String("left") || value == QLatin1String("center") ||
              value == QLatin1String("right"))) ||
            (property == QLatin1String("font-size") &&
             measure(value, QLatin1String("pt"), 1, BillLimits::MaxFontSize)) ||
            (property == QLatin1String("font-weight") && value == QLatin1String("bold")) ||
            (property == QLatin1String("white-space") && value == QLatin1String("nowrap")) ||
            (property == QLatin1String("padding-left") && measure(value, QLatin1String("px"), 0, 20));
        if (!sound)
            return false;
    }
    return true;
}

bool soundAttribute(Tag tag, QStringView name, QStringView value)
{
    // Elements that carry no style are ruled out before the style itself is read.
    if (name == QLatin1String("style"))
        return tag != Tag::Html && tag != Tag::Tr && tag != Tag::B && tag != Tag::Hr && soundStyle(value);
    if (name == QLatin1String("width"))
        return (tag == Tag::Table || tag == Tag::Td) && measure(value, QLatin1String("%"), 0, 100);
    if (name == QLatin1String("cellspacing") || name == QLatin1String("cellpadding"))
        return tag == Tag::Table && value == QLatin1String("0");
    if (name == QLatin1String("colspan"))
        return tag == Tag::Td && wholeNumber(value, 1, BillLimits::MaxColumns);
    if (name == QLatin1String("align"))
        return tag == Tag::Td && (value == QLatin1String("left") || value == QLatin1String("center") ||
                                  value == QLatin1String("right"));
    // Any other name ends here, so src, class or onclick is refused on every element.
    return false;
}

// The semicolon is part of each entry, so "&amp" without one is not recognised.
const QLatin1String kEntities[] = {QLatin1String("&amp;"),  QLatin1String("&lt;"),  QLatin1String("&gt;"),
                                   QLatin1String("&quot;"), QLatin1String("&#39;"), QLatin1String("&nbsp;")};

// Good for one run: the position, the stack and the counters start from their initial values and
// are not reset.
class TChecker
{
public:
    // Keeps a reference, not a copy, so the string must outlive the checker.
    explicit TChecker(const QString& html) : m_html(html) {}

    QString problem;

    bool run()
    {
        // With Document at the bottom, m_open.last() has an element to return at every step; end()
        // never takes it off.
        m_open.append(Tag::Document);
        while (m_at < m_html.size()) {
            // Either call moves m_at forward by at least one character or fails, so the loop comes
            // to an end.
            const bool sound = m_html.at(m_at) == QLatin1Char('<') ? tag() : text();
            if (!sound)
                return false;
        }
        // Only Document may be left; anything more is an element still open.
        if (m_open.size() != 1)
            return fail(QStringLiteral("元素没有结束"));
        // Reached by an empty string or one of white space alone, which breaks no other rule.
        if (!m_sawHtml)
            return fail(QStringLiteral("没有内容"));
        return true;
    }

private:
    // Returns false so that a caller can record the reason and give up in one statement.
    bool fail(const QString& what)
    {
        problem = what;
        return false;
    }

    bool text()
    {
        // Without a further "<" the run goes to the end of the string.
        const qsizetype end = m_html.indexOf(QLatin1Char('<'), m_at);
        const QStringView run = QStringView(m_html).mid(m_at, (end < 0 ? m_html.size() : end) - m_at);
        m_at += run.size();
        if (!holdsText(m_open.last()))
            return run.trimmed().isEmpty() || fail(QStringLiteral("有不在段落或单元格里的文字"));
        // Every "&" must begin a known reference: "A &amp; B" passes, "A & B" fails, and the
        // message quotes up to 8 characters from the "&".
        for (qsizetype amp = run.indexOf(QLatin1Char('&')); amp >= 0;
             amp = run.indexOf(QLatin1Char('&'), amp + 1)) {
            bool known = false;
            for (const QLatin1String& entity : kEntities)
                known = known || run.mid(amp).startsWith(entity);
            if (!known)
                return fail(QStringLiteral("有无法识别的字符引用“%1”").arg(run.mid(amp, 8).toString()));
        }
        return true;
    }

    // "<name attr="value" ...>", "</name>" or "<hr/>".
    bool tag()
    {
        // The first ">" ends the tag, even within quotes. An attribute value holding one is cut
        // short, and attributes() then fails for want of the closing quote.
        const qsizetype close = m_html.indexOf(QLatin1Char('>'), m_at);
        if (close < 0)
            return fail(QStringLiteral("标记没有结束"));
        QStringView inside = QStringView(m_html).mid(m_at + 1, close - m_at - 1);
        // Moved on before the tag is examined; the rest works on the view "inside", so no later
        // return has to care for the position.
        m_at = close + 1;
        if (inside.startsWith(QLatin1Char('/')))
            return end(inside.mid(1).trimmed());
        bool selfClosed = false;
        if (inside.endsWith(QLatin1Char('/'))) {
            selfClosed = true;
            inside.chop(1);
        }
        qsizetype nameEnd = 0;
        // The name is the leading run of letters. A comment or a doctype begins with "!", gives an
        // empty name and is refused as unknown.
        while (nameEnd < inside.size() && inside.at(nameEnd).isLetter())
            ++nameEnd;
        const QStringView name = inside.left(nameEnd);
        const auto tag = tagOf(name);
        if (!tag)
            return fail(QStringLiteral("有无法识别的元素“%1”").arg(inside.left(20).toString()));
        if (!mayHold(m_open.last(), *tag))
            return fail(QStringLiteral("元素“%1”的位置不对").arg(name.toString()));
        if (!attributes(*tag, inside.mid(nameEnd)))
            return false;
        if (!count(*tag))
            return false;
        m_sawHtml = true;
        // A rule has no content and is never pushed, so "<hr>" and "<hr/>" come to the same.
        if (*tag == Tag::Hr)
            return true;
        if (selfClosed)
            return fail(QStringLiteral("元素“%1”不能自结束").arg(name.toString()));
        m_open.append(*tag);
        return true;
    }

    bool end(QStringView name)
    {
        const auto tag = tagOf(name);
        // Nothing was pushed for the opening tag, so nothing is taken off here.
        if (tag == Tag::Hr)
            return true;
        // The closing tag must match the innermost open element: in "<td><b>x</td>" the "</td>"
        // fails because b is still open.
        if (!tag || m_open.size() < 2 || m_open.last() != *tag)
            return fail(QStringLiteral("结束标记“%1”不对").arg(name.left(20).toString()));
        m_open.removeLast();
        return true;
    }

    // name="value" pairs, double-quoted, each known for its element.
    bool attributes(Tag tag, QStringView rest)
    {
        while (true) {
            rest = rest.trimmed();
            if (rest.isEmpty())
                return true;
            const qsizetype equals = rest.indexOf(QLatin1Char('='));
            // The length is tested before at(), so a text ending in "=" is refused instead of
            // being read past its end.
            if (equals < 0 || rest.size() < equals + 2 || rest.at(equals + 1) != QLatin1Char('"'))
                return fail(QStringLiteral("属性写法不对"));
            const QStringView name = rest.left(equals).trimmed();
            const qsizetype quote = rest.indexOf(QLatin1Char('"'), equals + 2);
            if (quote < 0)
                return fail(QStringLiteral("属性写法不对"));
            const QStringView value = rest.mid(equals + 2, quote - equals - 2);
            if (!soundAttribute(tag, name, value))
                return fail(QStringLiteral("有无法识别的属性 %1=\"%2\"")
                                .arg(name.left(20).toString(), value.left(40).toString()));
            // Goes on after the closing quote: from width="50%" align="left" the first pass takes
            // width and 50%, the next takes align and left.
            rest = rest.mid(quote + 1);
        }
    }

    // No more lines than a bill has, and no more cells in a row than
    // columns.
    bool count(Tag tag)
    {
        // One counter is enough because mayHold keeps tables out of cells, so no row opens inside
        // another. It counts td elements, not the columns a colspan covers.
        if (tag == Tag::Tr)
            m_cells = 0;
        if (tag == Tag::Td && ++m_cells > BillLimits::MaxColumns)
            return fail(QStringLiteral("一行的单元格超过%1个").arg(BillLimits::MaxColumns));
        // Counted over the whole document; a rule inside a cell adds to its row's count.
        if ((tag == Tag::P || tag == Tag::Tr || tag == Tag::Hr) && ++m_lines > 2 * BillLimits::MaxLaidRows)
            return fail(QStringLiteral("行数超过%1行").arg(2 * BillLimits::MaxLaidRows));
        return true;
    }

    const QString& m_html;
    qsizetype m_at = 0;
    // The open elements, innermost last.
    QList<Tag> m_open;
    bool m_sawHtml = false;
    int m_lines = 0;
    int m_cells = 0;
};

} // namespace

bool Check(const QString& html, QString* problem)
{
    TChecker checker(html);
    if (checker.run())
        return true;
    // The reason is written only on failure and only when asked for; on success the caller's
    // string is left as it was.
    if (problem)
        *problem = checker.problem;
    return false;
}

} // namespace BillMarkup
