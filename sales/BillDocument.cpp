/*
 * Turns a bill template and its print data into a document held in two forms side by side: HTML
 * for display, and a plain list of laid rows with their cells and field names. LayOutBill builds
 * one TScope over the data and hands it to TLayout, which walks the template's elements and starts
 * a further TLayout with its own scope for a table or repeated block. The row list, the TBudget
 * and the text about a figure out of range are shared by these layouts, so a limit reached deep
 * inside ends the whole walk. ToXml writes the rows alone, while ToPrepared writes HTML and rows
 * together for FromPrepared to read back. What writePage and writeRows write must therefore stay
 * in step with what readPage and readRow expect.
 */
#include "sales/BillDocument.h"

#include "core/Conversion.h"
#include "core/DbTime.h"
#include "core/Money.h"
#include "sales/BillMarkup.h"

#include <QDateTime>
#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

// Declared fields win, so a dataset without rows can still name its fields. Otherwise the first
// row speaks for the set, and a key found only in later rows is not listed.
QStringList TPrintDataSet::FieldNames() const
{
    if (!fields.isEmpty())
        return fields;
    return rows.isEmpty() ? QStringList() : rows.first().keys();
}

// Gathers the dataset, field and variable names of this source without their values.
TBillFieldCatalog TRenderSource::Catalog() const
{
    TBillFieldCatalog catalog;
    for (const TPrintDataSet& set : dataSets)
        catalog.dataSets.insert(set.name, set.FieldNames());
    catalog.variables = variables.keys();
    return catalog;
}

namespace {

// The band name of a table's heading row, after the table's.
const QLatin1String kHeadingBand(".Header");

} // namespace

// Both tests are needed: a Head child inside a table also gets the kind "head", and what sets the
// table's own heading apart is the suffix repeat() adds to its band name.
bool TLaidRow::IsHeading() const
{
    return kind == QLatin1String("head") && band.endsWith(kHeadingBand);
}

namespace {

// ---------------------------------------------------------------- values

// Money holds amounts below this (its raw 64 bits at four decimals).
constexpr double kMoneyRange = 9.0e14;

// Gives the printed text of a value. What cannot be read the way its format asks falls back to the
// value's own text instead of failing.
QString formatValue(const QVariant& value, const QString& format)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3, not
    // 0.30000000000000004.
    if (format.isEmpty()) {
        if (value.typeId() == QMetaType::Double)
            return QLocale::c().toString(value.toDouble(), 'g', 15);
        return value.toString();
    }
    if (format == QLatin1String("date") || format == QLatin1String("datetime")) {
        const QDateTime dt = DbTime::fromText(value.toString());
        if (!dt.isValid())
            return value.toString();
        return dt.toString(format == QLatin1String("date") ? QStringLiteral("yyyy-MM-dd")
                                                           : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // A text that is no number, or an infinite result, must leave here, before the range test and
    // the conversion to Money.
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return value.toString();
    // A number past money's range (a card number given a money format)
    // prints as the number it is.
    if (std::abs(d) >= kMoneyRange)
        return QLocale::c().toString(d, 'f', format == QLatin1String("0.##") ? 0 : 2);
    // From here the figure fits money. 1234567.5 under "#,##0.00" prints as 1,234,567.50, whatever
    // the locale of the machine, because the locale is fixed.
    const Money m = Money::fromDouble(d);
    if (format == QLatin1String("0.00"))
        return m.toString(2);
    if (format == QLatin1String("#,##0.00"))
        return QLocale(QLocale::English, QLocale::UnitedStates).toString(m.toDouble(), 'f', 2);
    if (format == QLatin1String("0.##"))
        return TrimmedNumberText(QString::number(m.toDouble(), 'f', 2));
    // A format not named above leaves the value as its own text.
    return value.toString();
}

// A condition holds for a value that is there: not null, not blank, and
// not a zero amount ("0", "0.00"). A text is tested as the text it is: a
// card number of 16 or 19 digits is there, never read as an amount.
bool isEmptyValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong() == 0;
    case QMetaType::Double:
    case QMetaType::Float:
        // Half of money's smallest step of 0.0001 is the border: 0.00004 counts as zero, 0.0001 as
        // an amount that is there.
        return std::abs(v.toDouble()) < 0.00005;
    default:
        break;
    }
    // Texts and the remaining types are judged by their text: blanks are empty, "0.00" is empty,
    // and a text that does not read as a number is there.
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        return true;
    double d = 0;
    return Conversion::TryToFloat(text, &d) && std::abs(d) < 0.00005;
}

// Adds the value to the sum; false, the sum left as it was, where the value
// or the sum is past money's range (about 9.2e14). Money stays at the end of
// its range there, and that end is no figure of the bill.
bool addTo(Money& sum, double value)
{
    // Two different overflows are caught. A value too large by itself shows as an end of the range
    // after fromDouble. Two values that fit alone may still overflow together: 6e14 and 4e14 are
    // 6e18 and 4e18 raw, and their sum of 1e19 is past the 64-bit limit of about 9.22e18.
    const Money add = Money::fromDouble(value);
    std::int64_t raw = 0;
    if (add.raw() == INT64_MAX || add.raw() == INT64_MIN + 1 ||
        __builtin_add_overflow(sum.raw(), add.raw(), &raw))
        return false;
    sum = Money::fromRaw(raw);
    return true;
}

// The template's values: datasets, the current row of a repeated block and
// the variables.
struct TScope
{
    // Borrowed, like the pointers below it: the scope owns nothing, so the source and the row must
    // outlive it.
    const TRenderSource* source = nullptr;
    // Set together with row by repeat(); both are null outside a block that repeats over a
    // dataset.
    const TPrintDataSet* rowSet = nullptr;
    const TPrintRow* row = nullptr;
    // The first field whose figure money cannot hold, said in the system's
    // words; shared by the scopes of one layout.
    QString* outOfRange = nullptr;

    // The first dataset of that name, or null. The pointer leads into the source's own list.
    const TPrintDataSet* dataSet(const QString& name) const
    {
        for (const TPrintDataSet& s : source->dataSets)
            if (s.name == name)
                return &s;
        return nullptr;
    }

    // A term's value; a sum money cannot hold has none and clears held.
    QVariant term(const TBillExpression::Term& t, bool& held) const
    {
        // The order of the cases matters: literal number, sum, dataset field, field of the current
        // row, variable.
        if (t.number) {
            double number = 0;
            Conversion::TryToFloat(t.text, &number);
            return number;
        }
        // A sum without a dataset name runs over the set being repeated, and over the whole of it,
        // not up to the current row. With no set to run over the result is 0. A field that does
        // not convert to a number adds 0.
        if (t.sum) {
            const TPrintDataSet* set = t.dataSet.isEmpty() ? rowSet : dataSet(t.dataSet);
            Money sum;
            if (set)
                for (const TPrintRow& r : set->rows)
                    if (!addTo(sum, r.value(t.field).toDouble())) {
                        // One row too many for money voids the whole sum, since a partial total
                        // would look like a real figure.
                        held = false;
                        return QVariant();
                    }
            return sum.toDouble();
        }
        // Inside the repeat of the same dataset this is the current row's field; elsewhere it is
        // the first row's. Only the innermost repeat counts: within a block over another dataset,
        // a field of the outer one is read from its first row. A dataset without rows gives no
        // value.
        if (!t.dataSet.isEmpty()) {
            if (rowSet && row && rowSet->name == t.dataSet)
                return row->value(t.field);
            if (const TPrintDataSet* set = dataSet(t.dataSet))
                return set->rows.isEmpty() ? QVariant() : set->rows.first().value(t.field);
            // A name with a dot that is no dataset's may be a variable.
        }
        // The row is asked before the variables, and by contains() rather than by value, so a
        // field that is present but null still hides a variable of the same name.
        if (row && row->contains(t.text))
            return row->value(t.text);
        const auto it = source->variables.constFind(t.text);
        return it == source->variables.constEnd() ? QVariant() : QVariant(*it);
    }

    // An expression: terms joined by "+", with an optional ":format".
    QString text(const QString& expression, QVariant* raw = nullptr) const
    {
        // Evaluates one expression and formats it; raw, when given, receives the value before
        // formatting, which is what holds() needs.
        const TBillExpression e = TBillExpression::Parse(expression);
        QVariant value;
        bool held = true;
        // A single term keeps its type, so names and dates pass through. Several terms are added
        // as money, where a text that is no number counts as 0: 12.5 plus an empty field gives
        // 12.5.
        if (e.terms.size() == 1) {
            value = term(e.terms.first(), held);
        } else {
            Money sum;
            for (const TBillExpression::Term& t : e.terms) {
                const QVariant v = term(t, held);
                // Once a term or the running sum cannot be held, nothing more is added and the
                // expression has no value.
                held = held && addTo(sum, v.toDouble());
                if (!held)
                    break;
            }
            value = held ? QVariant(sum.toDouble()) : QVariant();
        }
        // The first failing expression is kept and later ones do not replace it. The field itself
        // prints empty and the layout goes on; LayOutBill reports the text at the end.
        if (!held && outOfRange && outOfRange->isEmpty())
            *outOfRange = QStringLiteral("字段“%1”的数值超出金额范围").arg(expression.trimmed());
        if (raw)
            *raw = value;
        return formatValue(value, e.format);
    }

    // Text with "[expression]" fields.
    QString expand(const QString& source) const
    {
        // The parameter hides the member of the same name here, while text() still reads the
        // member. With x being 5, "A[x]B[" gives "A5B[": the closed field is replaced, and an
        // opening bracket without its partner is copied as it stands along with the rest.
        QString out;
        qsizetype pos = 0;
        while (pos < source.size()) {
            const qsizetype open = source.indexOf(QLatin1Char('['), pos);
            if (open < 0) {
                out += source.mid(pos);
                break;
            }
            const qsizetype close = source.indexOf(QLatin1Char(']'), open);
            if (close < 0) {
                out += source.mid(pos);
                break;
            }
            out += source.mid(pos, open - pos);
            out += text(source.mid(open + 1, close - open - 1));
            pos = close + 1;
        }
        return out;
    }

    // Tests the raw value, not the printed one: 0.001 under the format "0.00" prints as 0.00 and
    // still holds. A sum past money's range has no value, so its condition does not hold.
    bool holds(const QString& condition) const
    {
        QVariant v;
        text(condition, &v);
        return !isEmptyValue(v);
    }
};

int fontSize(int size)
{
    return std::clamp(size, 1, BillLimits::MaxFontSize);
}

// The page takes only the values it knows: an alignment of its three, a
// size within its bounds.
QString styleOf(const TBillTemplateItem& item, int baseSize)
{
    // The alignment goes into the attribute unescaped, which is why only the three known words get
    // through.
    QString style = QStringLiteral("margin:0;");
    if (item.align == QLatin1String("left") || item.align == QLatin1String("center") ||
        item.align == QLatin1String("right"))
        style += QStringLiteral("text-align:%1;").arg(item.align);
    // A size of 0 or less on the element means the size of the surrounding layout.
    style += QStringLiteral("font-size:%1pt;").arg(fontSize(item.size > 0 ? item.size : baseSize));
    if (item.bold)
        style += QStringLiteral("font-weight:bold;");
    return style;
}

// How much one bill may lay out: its lines and the elements visited for
// them. Past either, the layout stops and says why.
struct TBudget
{
    // Counts visited elements and data rows apart from laid lines, because an element hidden by
    // its condition lays no line but still takes time for every row it is repeated over.
    int steps = 0;
    QString exceeded;

    // To be called before each element and each data row. Between two calls at most one line is
    // laid, so the list never grows past MaxLaidRows, which is also the most FromPrepared accepts.
    bool spend(const QList<TLaidRow>& rows)
    {
        // The first reason stays, and each later call fails at once, so the enclosing loops end
        // one after another.
        if (!exceeded.isEmpty())
            return false;
        if (rows.size() >= BillLimits::MaxLaidRows)
            exceeded = QStringLiteral("打印内容超过%1行").arg(BillLimits::MaxLaidRows);
        else if (++steps > BillLimits::MaxLayoutSteps)
            exceeded = QStringLiteral("打印格式的元素重复超过%1次").arg(BillLimits::MaxLayoutSteps);
        return exceeded.isEmpty();
    }
};

// Walks template elements and adds to the HTML and to the row list in the same pass. It keeps
// references, so the scope, the rows and the budget must outlive it; a repeated block gets a new
// TLayout because the scope of an existing one cannot be exchanged.
class TLayout
{
public:
    TLayout(const TScope& scope, int baseSize, QList<TLaidRow>& rows, TBudget& budget)
        : m_scope(scope), m_baseSize(baseSize), m_rows(rows), m_budget(budget)
    {}

    // Lays sibling elements in order. The counters are shared by the siblings so that
    // BillElementName can number them; when the budget is spent, the HTML made so far is returned.
    QString blocks(const QList<TBillTemplateItem>& items, const QString& parent = QString())
    {
        QString html;
        QMap<QString, int> counters;
        for (const TBillTemplateItem& item : items) {
            if (!m_budget.spend(m_rows))
                break;
            html += block(item, BillElementName(parent, item, counters));
        }
        return html;
    }

private:
    // The "if", the "unless" and the setting must all agree. A setting the source does not know
    // counts as switched on.
    bool shown(const TBillTemplateItem& item) const
    {
        if (!item.ifExpression.isEmpty() && !m_scope.holds(item.ifExpression))
            return false;
        if (!item.unlessExpression.isEmpty() && m_scope.holds(item.unlessExpression))
            return false;
        return item.setting.isEmpty() || m_scope.source->settings.value(item.setting, true);
    }

    // Appends an empty line in the base size, tagged with the dataset being repeated. The
    // reference returned is good only until the next line is appended.
    TLaidRow& laid(const QString& band, const QString& kind)
    {
        m_rows.append({band, kind, m_scope.rowSet ? m_scope.rowSet->name : QString(), {}});
        m_rows.last().size = m_baseSize;
        return m_rows.last();
    }

    // A line of text shown in the element's own alignment and weight.
    QString styledLine(const TBillTemplateItem& item, const QString& band)
    {
        // line() has to run first, because it appends the row that last() means below.
        const QString html = line(item, band);
        m_rows.last().align = item.align;
        m_rows.last().bold = item.bold;
        if (item.size > 0)
            m_rows.last().size = item.size;
        return html;
    }

    // One row of a table: "|" between the cells. The first cell (a name or
    // a caption) is on the left and may wrap; the others are values on the
    // right, never broken, kept apart from their neighbours.
    QString cellsRow(const QString& text, const QString& band, const QStringList& widths, bool head)
    {
        // The reference stays good through the loop below, since expand() adds no lines.
        TLaidRow& row = laid(band, head ? QStringLiteral("head") : QStringLiteral("cells"));
        row.bold = head;
        for (const QString& width : widths)
            row.widths.append(width.toInt());
        // Widths that are missing or not numbers become 0. When none is positive the list is
        // emptied, which tells a reader of the row that no widths were given.
        if (std::all_of(row.widths.cbegin(), row.widths.cend(), [](int w) { return w <= 0; }))
            row.widths.clear();
        QString html = QStringLiteral("<tr>");
        // Split before the fields are filled in, so a "|" inside a value does not open another
        // cell.
        const QStringList cells = text.trimmed().split(QLatin1Char('|'));
        // With widths "40,20,20,20" and two cells, the first cell spans one column and the last
        // spans max(1, 4 - 1) = 3, so the row still fills the table.
        for (int i = 0; i < cells.size(); ++i) {
            const QString value = m_scope.expand(cells.at(i));
            // The row keeps the plain text and the names of its fields; escaping concerns the HTML
            // alone.
            row.cells.append({value, BillTextFields(cells.at(i))});
            QString shownText = value.toHtmlEscaped();
            if (head)
                shownText = QStringLiteral("<b>") + shownText + QStringLiteral("</b>");
            // The last cell takes the columns the row does not fill.
            const int span = i == cells.size() - 1 ? std::max<int>(1, int(widths.size()) - i) : 1;
            // The shown text goes in with the last arg() call, so a "%3" inside a value is not
            // mistaken for a place marker.
            html += QStringLiteral("<td width=\"%1%\"%2%3>%4</td>")
                        .arg(widths.value(i).toInt())
                        .arg(span > 1 ? QStringLiteral(" colspan=\"%1\"").arg(span) : QString())
                        .arg(i == 0 ? QStringLiteral(" align=\"left\"")
                                    : QStringLiteral(" align=\"right\" style=\"white-space:nowrap;"
                                                     " padding-left:3px;\""),
                             shownText);
        }
        return html + QStringLiteral("</tr>\n");
    }

    // Lays one line of plain text. Spaces become non-breaking ones so that runs of them keep their
    // width, and this has to follow the escaping, which would otherwise turn the "&" of "&nbsp;"
    // into text.
    QString line(const TBillTemplateItem& item, const QString& band)
    {
        const QString value = m_scope.expand(item.text);
        laid(band, QStringLiteral("band")).cells.append({value, BillTextFields(item.text)});
        return value.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    }

    // Turns one element into HTML, or into nothing when its conditions hide it. Cells and Head
    // found outside a table are laid as plain lines, with any "|" printed as it is.
    QString block(const TBillTemplateItem& item, const QString& band)
    {
        if (!shown(item))
            return QString();
        switch (item.kind) {
        case TBillTemplateItem::Band:
        case TBillTemplateItem::Cells:
        case TBillTemplateItem::Head:
            return QStringLiteral("<p style=\"%1\">%2</p>\n")
                .arg(styleOf(item, m_baseSize), styledLine(item, band));
        case TBillTemplateItem::Table:
        case TBillTemplateItem::Rows:
            return repeat(item, band);
        case TBillTemplateItem::Line:
            laid(band, QStringLiteral("line"));
            return QStringLiteral("<hr/>\n");
        }
        return QString();
    }

    // The children of a table or repeated block once, in the scope given.
    QString children(const TBillTemplateItem& item, const QString& band, const TScope& inner,
                     const QStringList& widths)
    {
        QString html;
        const bool table = item.kind == TBillTemplateItem::Table;
        // Same rows and same budget, another scope: what the children lay lands in the one list,
        // in printing order.
        TLayout rowLayout(inner, m_baseSize, m_rows, m_budget);
        QMap<QString, int> counters;
        for (const TBillTemplateItem& c : item.children) {
            if (!m_budget.spend(m_rows))
                break;
            // The name is taken before the element is tested, so a hidden element still passes
            // through the counters and the names after it do not shift with the data.
            const QString name = BillElementName(band, c, counters);
            if (!rowLayout.shown(c))
                continue;
            // Whatever stands in a table has to be wrapped in a table row; children that are not
            // cells span all its columns.
            if (table && (c.kind == TBillTemplateItem::Cells || c.kind == TBillTemplateItem::Head))
                html += rowLayout.cellsRow(c.text, name, widths, c.kind == TBillTemplateItem::Head);
            else if (table && c.kind == TBillTemplateItem::Line)
                html += QStringLiteral("<tr><td colspan=\"%1\"><hr/></td></tr>\n")
                            .arg(std::max<qsizetype>(widths.size(), 1));
            else if (table)
                html += QStringLiteral("<tr><td colspan=\"%1\">%2</td></tr>\n")
                            .arg(std::max<qsizetype>(widths.size(), 1))
                            .arg(rowLayout.line(c, name));
            else
                html += rowLayout.block(c, name);
        }
        return html;
    }

    // A table or a repeated block. With a dataset its children repeat for
    // every row of it; a table without one shows its rows once.
    QString repeat(const TBillTemplateItem& item, const QString& band)
    {
        // No dataset asked for and a dataset not found both give null here; the branches below
        // tell them apart by item.dataSet.
        const TPrintDataSet* set = item.dataSet.isEmpty() ? nullptr : m_scope.dataSet(item.dataSet);
        const bool table = item.kind == TBillTemplateItem::Table;
        const QStringList widths = item.widths.split(QLatin1Char(','));
        QString html;
        if (table) {
            html +=
                QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"%1\">\n")
                    .arg(styleOf(item, m_baseSize));
            // The heading is the table's head: it repeats at the top of
            // every page the table goes on to.
            if (!item.header.isEmpty())
                html += QStringLiteral("<thead>") + cellsRow(item.header, band + kHeadingBand, widths, true) +
                        QStringLiteral("</thead>\n");
        }
        if (set) {
            int number = 0;
            // Each data row is charged to the budget even if all its children are hidden. A
            // dataset without rows leaves a table with just its heading.
            for (const TPrintRow& r : set->rows) {
                if (!m_budget.spend(m_rows))
                    break;
                // The number goes into a copy because the source is const. "Line" starts at 1,
                // counts rows whose children are hidden too, and takes the place of a field of
                // that name when the element is numbered.
                TPrintRow withNumber = r;
                withNumber.insert(QStringLiteral("Line"), ++number);
                // The copy carries the source and the out-of-range text along; only the current
                // row changes. It points at locals of this pass and must not be kept beyond it.
                TScope inner = m_scope;
                inner.rowSet = set;
                inner.row = item.numbered ? &withNumber : &r;
                html += children(item, band, inner, widths);
            }
        } else if (item.dataSet.isEmpty()) {
            // A dataset that is named but not found shows no children at all, rather than one
            // round of empty fields.
            html += children(item, band, m_scope, widths);
        }
        if (table)
            html += QStringLiteral("</table>\n");
        return html;
    }

    // Held by reference: the scope of LayOutBill for the outer layout, the inner scope of repeat()
    // for the layout of a row.
    const TScope& m_scope;
    int m_baseSize;
    QList<TLaidRow>& m_rows;
    TBudget& m_budget;
};

} // namespace

// Lays out the whole bill. The source must not be null, and the document keeps a share of it. A
// document is returned even when something went wrong, so a caller has to look at its problem
// text.
TBillDocument LayOutBill(const TBillTemplate& tmpl, const std::shared_ptr<const TRenderSource>& source)
{
    TBillDocument doc;
    doc.source = source;
    // The template's own paper goes before the built-in one.
    const TBillPaper paper = tmpl.paper.value_or(source->builtInPaper);
    doc.page.name = source->templateName;
    doc.page.title = source->title;
    doc.page.code = source->code;
    doc.page.widthMm = paper.widthMm;
    // A ticket that grows with its lines stops at the longest paper; its
    // further lines go on further pages.
    doc.page.heightMm =
        std::min(source->heightMm > 0 ? source->heightMm : paper.heightMm, BillLimits::MaxPaperHeightMm);
    // The user's setting replaces the four margins only; width and height still come from the
    // paper chosen above.
    const TBillPaper& margins = source->settingMargins ? source->settingPaper : paper;
    doc.page.leftMm = margins.leftMm;
    doc.page.rightMm = margins.rightMm;
    doc.page.topMm = margins.topMm;
    doc.page.bottomMm = margins.bottomMm;
    doc.page.grows = source->grows;

    TScope scope;
    scope.source = source.get();
    QString outOfRange;
    scope.outOfRange = &outOfRange;
    TBudget budget;
    TLayout layout(scope, tmpl.size, doc.rows, budget);
    doc.html = QStringLiteral("<html><body style=\"font-size:%1pt;\">\n").arg(fontSize(tmpl.size)) +
               layout.blocks(tmpl.items);
    // Read only after blocks() has run, since the walk fills both texts. A figure out of range is
    // reported ahead of a layout that was cut short.
    doc.figureOutOfRange = !outOfRange.isEmpty();
    doc.problem = doc.figureOutOfRange ? outOfRange : budget.exceeded;
    // Blank lines to feed the paper, between 0 and 100. They exist in the HTML only and do not
    // appear among the rows.
    for (int i = 0; i < std::clamp(source->feedLines, 0, 100); ++i)
        doc.html += QStringLiteral("<p style=\"margin:0;\">&nbsp;</p>\n");
    doc.html += QStringLiteral("</body></html>\n");
    return doc;
}

// ---------------------------------------------------------------- names

QString TBillPage::Caption() const
{
    // With one of the two missing, the join leaves a blank at one end that trimmed() removes: no
    // title and code "A1" gives "A1".
    if (title.isEmpty() && code.isEmpty())
        return name;
    return QStringList{title, code}.join(QLatin1Char(' ')).trimmed();
}

QString TBillPage::FileBaseName() const
{
    // Title "Sale" with code "A/1" becomes "Sale_A_1": the underscore joins the two, and
    // characters a file name cannot hold are replaced by one as well.
    QString base = title.isEmpty() || code.isEmpty() ? Caption() : title + QLatin1Char('_') + code;
    for (QChar& ch : base)
        if (ch.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    base = base.trimmed();
    // A name of dots alone names no file.
    if (base.isEmpty() || base.count(QLatin1Char('.')) == base.size())
        return QStringLiteral("单据");
    return base;
}

// ---------------------------------------------------------------- files

namespace {

// Written by ToPrepared and required by FromPrepared; with another name here, documents already
// saved would be refused.
const QLatin1String kPreparedRoot("korvane-prepared-bill");

// Writes attributes onto the element just started, so it must be called before any child or text
// is written. readPage reads the same names back.
void writePage(QXmlStreamWriter& xml, const TBillPage& page)
{
    xml.writeAttribute(QStringLiteral("template"), page.name);
    if (!page.title.isEmpty())
        xml.writeAttribute(QStringLiteral("title"), page.title);
    if (!page.code.isEmpty())
        xml.writeAttribute(QStringLiteral("code"), page.code);
    // QString::number writes a point whatever the locale, and 80.0 comes out as "80".
    const auto mm = [](double v) { return QString::number(v, 'g', 10); };
    xml.writeAttribute(QStringLiteral("width"), mm(page.widthMm));
    xml.writeAttribute(QStringLiteral("height"), mm(page.heightMm));
    xml.writeAttribute(QStringLiteral("left"), mm(page.leftMm));
    xml.writeAttribute(QStringLiteral("right"), mm(page.rightMm));
    xml.writeAttribute(QStringLiteral("top"), mm(page.topMm));
    xml.writeAttribute(QStringLiteral("bottom"), mm(page.bottomMm));
}

// Attributes with their default value are left out; readRow comes to the same defaults when they
// are absent.
void writeRows(QXmlStreamWriter& xml, const QList<TLaidRow>& rows)
{
    for (const TLaidRow& row : rows) {
        xml.writeStartElement(QStringLiteral("band"));
        xml.writeAttribute(QStringLiteral("name"), row.band);
        xml.writeAttribute(QStringLiteral("kind"), row.kind);
        if (!row.dataSet.isEmpty())
            xml.writeAttribute(QStringLiteral("dataset"), row.dataSet);
        if (!row.align.isEmpty())
            xml.writeAttribute(QStringLiteral("align"), row.align);
        if (row.bold)
            xml.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
        if (row.size > 0)
            xml.writeAttribute(QStringLiteral("size"), QString::number(row.size));
        if (!row.widths.isEmpty()) {
            QStringList widths;
            for (int w : row.widths)
                widths << QString::number(w);
            xml.writeAttribute(QStringLiteral("widths"), widths.join(QLatin1Char(',')));
        }
        for (const TLaidCell& cell : row.cells) {
            xml.writeStartElement(QStringLiteral("cell"));
            // The same separator readRow splits at.
            if (!cell.fields.isEmpty())
                xml.writeAttribute(QStringLiteral("fields"), cell.fields.join(QLatin1Char('|')));
            xml.writeCharacters(cell.text);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
}

} // namespace

// The rows as structured data, without the HTML. Its root differs from that of a prepared
// document, so FromPrepared does not accept it.
QByteArray TBillDocument::ToXml() const
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("bill"));
    writePage(xml, page);
    writeRows(xml, rows);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// Stores what is needed to show the bill again without template or data. The source, the problem
// text and the out-of-range mark are not stored.
QByteArray TBillDocument::ToPrepared() const
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(kPreparedRoot);
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    writePage(xml, page);
    if (page.grows)
        xml.writeAttribute(QStringLiteral("grows"), QStringLiteral("1"));
    // The HTML is stored as escaped text, not as child elements, so it comes back as the same
    // string through readElementText().
    xml.writeTextElement(QStringLiteral("html"), html);
    xml.writeStartElement(QStringLiteral("rows"));
    writeRows(xml, rows);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

namespace {

// The page of a prepared document; the problem with it, empty when sound.
QString readPage(const QXmlStreamAttributes& a, TBillPage& page)
{
    QString problem;
    // Keeps the first attribute that is no number and reads on; the caller gets that one problem.
    const auto mm = [&a, &problem](const char* name) {
        double v = 0;
        const QString text = a.value(QLatin1String(name)).toString();
        if (!Conversion::TryToFloat(text, &v) && problem.isEmpty())
            problem = QStringLiteral("%1“%2”不是数字").arg(QLatin1String(name), text);
        return v;
    };
    page.name = a.value(QLatin1String("template")).toString();
    page.title = a.value(QLatin1String("title")).toString();
    page.code = a.value(QLatin1String("code")).toString();
    page.widthMm = mm("width");
    page.heightMm = mm("height");
    page.leftMm = mm("left");
    page.rightMm = mm("right");
    page.topMm = mm("top");
    page.bottomMm = mm("bottom");
    page.grows = a.value(QLatin1String("grows")) == QLatin1String("1");
    if (!problem.isEmpty())
        return problem;
    // The bounds of the paper are judged only when all six measures are numbers.
    return TBillPaper{page.widthMm, page.heightMm, page.leftMm, page.rightMm, page.topMm, page.bottomMm}
        .Problem();
}

// A laid-out line; false when it has more cells than a line can.
bool readRow(QXmlStreamReader& xml, TBillDocument& doc)
{
    TLaidRow row;
    const QXmlStreamAttributes a = xml.attributes();
    row.band = a.value(QLatin1String("name")).toString();
    row.kind = a.value(QLatin1String("kind")).toString();
    row.dataSet = a.value(QLatin1String("dataset")).toString();
    // A document of an earlier version has none of these: the rows show
    // plain, the columns alike.
    row.align = a.value(QLatin1String("align")).toString();
    row.bold = a.value(QLatin1String("bold")) == QLatin1String("1");
    row.size = a.value(QLatin1String("size")).toInt();
    // A size outside the bounds is treated as not given, which is 0.
    if (row.size < 0 || row.size > BillLimits::MaxFontSize)
        row.size = 0;
    for (const auto& width : a.value(QLatin1String("widths")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int w = width.toInt(&ok);
        // One bad width drops them all: "40,x,20" without its middle entry would give the second
        // column the width of the third.
        if (!ok || w < 0 || w > 1000 || row.widths.size() >= BillLimits::MaxColumns) {
            row.widths.clear();
            break;
        }
        row.widths.append(w);
    }
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("cell")) {
            // Checked before the cell is added, so a line of exactly MaxColumns cells is accepted.
            if (row.cells.size() >= BillLimits::MaxColumns)
                return false;
            TLaidCell cell;
            const QString fields = xml.attributes().value(QLatin1String("fields")).toString();
            if (!fields.isEmpty())
                cell.fields = fields.split(QLatin1Char('|'));
            // An element nested in the cell puts the reader into its error state, which
            // FromPrepared finds after its loops.
            cell.text = xml.readElementText();
            row.cells.append(cell);
        } else {
            xml.skipCurrentElement();
        }
    }
    doc.rows.append(row);
    return true;
}

} // namespace

// Reads what ToPrepared wrote. Everything goes into a local document first, so out is untouched
// when false is returned; error may be null.
bool TBillDocument::FromPrepared(const QByteArray& bytes, TBillDocument& out, QString* error)
{
    QXmlStreamReader xml(bytes);
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The size is compared before the first element is parsed, so an oversized input is turned
    // away without reading it.
    if (bytes.size() > BillLimits::MaxPreparedBytes || !xml.readNextStartElement() ||
        xml.name() != kPreparedRoot)
        return fail(QStringLiteral("文件不是预览文档"));
    TBillDocument doc;
    if (const QString problem = readPage(xml.attributes(), doc.page); !problem.isEmpty())
        return fail(QStringLiteral("纸张大小有误（%1）").arg(problem));
    bool hasHtml = false;
    // Elements with other names are skipped, so an addition to the format does not stop the
    // reading.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("html")) {
            doc.html = xml.readElementText();
            hasHtml = true;
        } else if (xml.name() == QLatin1String("rows")) {
            while (xml.readNextStartElement()) {
                if (xml.name() != QLatin1String("band"))
                    xml.skipCurrentElement();
                else if (doc.rows.size() >= BillLimits::MaxLaidRows)
                    return fail(QStringLiteral("预览文档超过%1行").arg(BillLimits::MaxLaidRows));
                else if (!readRow(xml, doc))
                    return fail(QStringLiteral("预览文档的一行超过%1个单元格").arg(BillLimits::MaxColumns));
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // readNextStartElement() returns false at the end of an element and on broken XML alike, so
    // the loops cannot tell the two apart and the error is asked for here. It goes before the test
    // for HTML, so that a truncated file is reported as damaged, with its line.
    if (xml.hasError())
        return fail(QStringLiteral("预览文档已损坏（第%1行）").arg(xml.lineNumber()));
    if (!hasHtml)
        return fail(QStringLiteral("文件不是预览文档"));
    // What the preview shows is checked to be what our layout writes.
    QString problem;
    // Tags or styles newly written by TLayout have to be known to this check as well, or documents
    // saved with them will not open.
    if (!BillMarkup::Check(doc.html, &problem))
        return fail(QStringLiteral("预览文档的内容无法识别（%1）").arg(problem));
    // Assigned last, after every test has passed. A document read this way has no source.
    out = doc;
    return true;
}
