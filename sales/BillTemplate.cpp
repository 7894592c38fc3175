/*
 * Turns bill templates into XML text and back, and checks them before use. Reading goes through
 * TBillTemplate::Parse, which takes the report's own values first, lets the recursive TReader
 * build the tree of elements, and fills the caller's template only when the whole text was
 * accepted. ToXml writes the same tags and attributes that the reader looks for, so both sides
 * must change together. Check goes over a finished tree twice, once for the values of each element
 * and once for the field expressions, which TBillExpression::Parse and BillTextFields take apart.
 * At and ListOf reach elements by a path of child indexes, for code that changes the tree.
 */
#include "sales/BillTemplate.h"

#include "core/Conversion.h"

#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

struct TKindName
{
    TBillTemplateItem::Kind kind;
    const char* tag;
};

// Serves both directions: kindOf looks up the tag when reading and KindName looks up the kind when
// writing. A kind without a row here would be passed over on reading and written with an empty
// element name.
const TKindName kKinds[] = {
    {TBillTemplateItem::Band, "band"}, {TBillTemplateItem::Table, "table"},
    {TBillTemplateItem::Rows, "rows"}, {TBillTemplateItem::Cells, "cells"},
    {TBillTemplateItem::Head, "head"}, {TBillTemplateItem::Line, "line"},
};

// The match is case-sensitive, so "Band" is not the tag "band". No value means an unknown element,
// which the reader passes over instead of failing.
std::optional<TBillTemplateItem::Kind> kindOf(QStringView tag)
{
    for (const TKindName& k : kKinds)
        if (tag == QLatin1String(k.tag))
            return k.kind;
    return std::nullopt;
}

// A reading fault: the element and the line it is on, and what is wrong.
QString elementProblem(const QXmlStreamReader& xml, const QString& problem)
{
    // Name and problem go in through one arg call, so a "%1" inside the problem's text is not
    // taken for a place to fill.
    return QStringLiteral("第%1行的<%2>元素: %3").arg(xml.lineNumber()).arg(xml.name().toString(), problem);
}

// A number of millimetres; "absent" when the attribute is not there, an
// error when it is there and is no number.
bool attributeNumber(const QXmlStreamAttributes& a, const char* name, double* value, bool* present,
                     QString* problem)
{
    // An attribute that is empty or only white space counts as absent. The value is then not
    // touched, so the caller's default stays.
    const QString text = a.value(QLatin1String(name)).toString().trimmed();
    *present = !text.isEmpty();
    if (*present && !Conversion::TryToFloat(text, value)) {
        *problem = QStringLiteral("%1“%2”不是数字").arg(QLatin1String(name), text);
        return false;
    }
    return true;
}

// A size in points: none (0), or a whole number.
bool attributeSize(const QXmlStreamAttributes& a, int* size, QString* problem)
{
    const QString text = a.value(QLatin1String("size")).toString().trimmed();
    // Without a size the target is left alone and the call succeeds, so whatever default the
    // caller set remains in force.
    if (text.isEmpty())
        return true;
    bool ok = false;
    *size = text.toInt(&ok);
    if (!ok)
        *problem = QStringLiteral("字号“%1”不是整数").arg(text);
    return ok;
}

// Reads elements by recursion over one shared stream, so each call must leave the stream at the
// end tag of its own element. The first fault returns false through all levels. When false comes
// back with an empty problem, the XML itself was malformed and the stream holds the message.
class TReader
{
public:
    explicit TReader(QXmlStreamReader& xml) : m_xml(xml) {}

    QString problem;

    // Reads the element the reader is at into item, and its children, down
    // to BillLimits::MaxDepth; repeated is set inside a block that repeats
    // for a dataset's rows.
    bool item(TBillTemplateItem& item, int depth, bool repeated)
    {
        // Kind and attributes are taken before the first readNext, because moving on replaces the
        // stream's current name and attributes.
        const auto kind = kindOf(m_xml.name());
        const QXmlStreamAttributes a = m_xml.attributes();
        // An unknown element is still read, under a placeholder kind, since its whole subtree has
        // to be consumed before the caller can drop it. A size that is no whole number is a fault
        // even there.
        item.kind = kind.value_or(TBillTemplateItem::Band);
        item.align = a.value(QLatin1String("align")).toString();
        if (!attributeSize(a, &item.size, &problem))
            return fault(problem);
        item.bold = a.value(QLatin1String("bold")) == QLatin1String("1");
        item.ifExpression = a.value(QLatin1String("if")).toString();
        item.unlessExpression = a.value(QLatin1String("unless")).toString();
        item.setting = a.value(QLatin1String("setting")).toString();
        item.dataSet = a.value(QLatin1String("dataset")).toString();
        item.widths = a.value(QLatin1String("widths")).toString();
        item.header = a.value(QLatin1String("header")).toString();
        item.numbered = a.value(QLatin1String("numbered")) == QLatin1String("1");
        // Depth 0 is the report element, whose values readReport has already checked. Unknown
        // elements skip these checks as they are not kept.
        if (depth > 0 && kind) {
            if (const QString wrong = item.ValueProblem(); !wrong.isEmpty())
                return fault(wrong);
            if (item.Repeats() && repeated)
                return fault(QStringLiteral("按数据集重复的元素不能放在另一个按数据集重复的元素里"));
        }
        const bool inner = repeated || item.Repeats();
        QString text;
        // A nested start tag is consumed by the recursive call together with its end tag, so an
        // end tag seen in this loop belongs to this element.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement()) {
                // Tested before descending, which also bounds the recursion on deeply nested text.
                // The report's direct children have depth 1, the same count valueProblems uses.
                if (depth + 1 > BillLimits::MaxDepth)
                    return fault(QStringLiteral("元素嵌套超过%1层").arg(BillLimits::MaxDepth));
                TBillTemplateItem child;
                // Must be asked before the recursive call: afterwards the stream stands further
                // on.
                const bool known = kindOf(m_xml.name()).has_value();
                if (!this->item(child, depth + 1, inner))
                    return false;
                // Elements this version does not know are passed over.
                if (known)
                    item.children.append(child);
            } else if (m_xml.isCharacters()) {
                // Text can arrive in several pieces, for instance around a comment or a child
                // element, so the pieces are joined and trimmed only at the end.
                text += m_xml.text().toString();
            } else if (m_xml.isEndElement()) {
                break;
            }
        }
        // Elements that hold rows drop their text, which gets rid of the line breaks and
        // indentation between their children.
        item.text = item.HoldsRows() ? QString() : text.trimmed();
        // The loop also ends when the stream fails, so the error state tells a finished element
        // from a broken one.
        return !m_xml.hasError();
    }

private:
    bool fault(const QString& what)
    {
        problem = elementProblem(m_xml, what);
        return false;
    }

    QXmlStreamReader& m_xml;
};

// The report element's own values: its size and paper.
bool readReport(QXmlStreamReader& xml, TBillTemplate& t, QString* problem)
{
    const QXmlStreamAttributes a = xml.attributes();
    t.name = a.value(QLatin1String("name")).toString();
    QString wrong;
    // A report without a size keeps the template's default. Unlike an element, where 0 means no
    // size of its own, the report needs at least 1, so size="0" is refused.
    if (a.hasAttribute(QLatin1String("size"))) {
        if (!attributeSize(a, &t.size, &wrong))
            return *problem = elementProblem(xml, wrong), false;
        if (t.size < 1 || t.size > BillLimits::MaxFontSize)
            return *problem = elementProblem(
                       xml,
                       QStringLiteral("字号%1应在 1 到 %2 之间").arg(t.size).arg(BillLimits::MaxFontSize)),
                   false;
    }
    TBillPaper paper;
    bool width = false, height = false, left = false, right = false, top = false, bottom = false;
    // The chain stops at the first attribute that is no number, and wrong then holds the message
    // for that one. Margins that are absent keep the defaults of TBillPaper.
    if (!attributeNumber(a, "width", &paper.widthMm, &width, &wrong) ||
        !attributeNumber(a, "height", &paper.heightMm, &height, &wrong) ||
        !attributeNumber(a, "left", &paper.leftMm, &left, &wrong) ||
        !attributeNumber(a, "right", &paper.rightMm, &right, &wrong) ||
        !attributeNumber(a, "top", &paper.topMm, &top, &wrong) ||
        !attributeNumber(a, "bottom", &paper.bottomMm, &bottom, &wrong))
        return *problem = elementProblem(xml, wrong), false;
    // Paper counts only when both width and height are given. With just one of them the margins
    // are dropped too and the template's paper is left as it was, though each attribute still had
    // to be a number.
    if (width && height) {
        if (const QString p = paper.Problem(); !p.isEmpty())
            return *problem = elementProblem(xml, p), false;
        t.paper = paper;
    }
    return true;
}

// Writes one element and, by recursion, its children. All attributes must come before the first
// child or text, because the stream writer accepts them only directly after the start tag.
void writeItem(QXmlStreamWriter& xml, const TBillTemplateItem& item)
{
    xml.writeStartElement(TBillTemplateItem::KindName(item.kind));
    // Empty values are left out; the reader gives an empty string for a missing attribute, so
    // nothing is lost.
    const auto attribute = [&xml](const char* name, const QString& value) {
        if (!value.isEmpty())
            xml.writeAttribute(QLatin1String(name), value);
    };
    attribute("dataset", item.dataSet);
    attribute("widths", item.widths);
    attribute("header", item.header);
    if (item.numbered)
        attribute("numbered", QStringLiteral("1"));
    attribute("align", item.align);
    if (item.size > 0)
        attribute("size", QString::number(item.size));
    if (item.bold)
        attribute("bold", QStringLiteral("1"));
    attribute("if", item.ifExpression);
    attribute("unless", item.unlessExpression);
    attribute("setting", item.setting);
    for (const TBillTemplateItem& child : item.children)
        writeItem(xml, child);
    if (!item.text.isEmpty())
        xml.writeCharacters(item.text);
    xml.writeEndElement();
}

// Keeps at most two decimals: 57.986 becomes 57.99. A finer value therefore compares unequal after
// being written and read again.
QString millimetres(double value)
{
    return TrimmedNumberText(QString::number(value, 'f', 2));
}

} // namespace

bool TBillTemplateItem::operator==(const TBillTemplateItem& o) const
{
    // The child counts must be compared before std::equal runs, since it reads as many elements
    // from the other list as this one has. That call comes back to this operator for each pair, so
    // whole subtrees are compared.
    if (kind != o.kind || text != o.text || align != o.align || size != o.size || bold != o.bold ||
        ifExpression != o.ifExpression || unlessExpression != o.unlessExpression || setting != o.setting ||
        dataSet != o.dataSet || widths != o.widths || header != o.header || numbered != o.numbered ||
        children.size() != o.children.size())
        return false;
    return std::equal(children.cbegin(), children.cend(), o.children.cbegin());
}

bool TBillTemplate::operator==(const TBillTemplate& o) const
{
    return name == o.name && size == o.size && paper == o.paper && items.size() == o.items.size() &&
           std::equal(items.cbegin(), items.cend(), o.items.cbegin());
}

// Returns the first problem found, or an empty string when the measures are acceptable.
QString TBillPaper::Problem() const
{
    using namespace BillLimits;
    // Written as a negated range so that a NaN, for which every comparison is false, is refused as
    // well. The size checks below use the same form.
    for (const double margin : {leftMm, rightMm, topMm, bottomMm})
        if (!(margin >= 0 && margin <= MaxMarginMm))
            return QStringLiteral("纸张的边距%1毫米应在 0 到 %2 毫米之间").arg(margin).arg(MaxMarginMm);
    // Equality is refused too: 58 mm of width with margins of 29 and 29 would leave nothing to
    // print on.
    if (widthMm <= leftMm + rightMm || heightMm <= topMm + bottomMm)
        return QStringLiteral("纸张的宽度应大于左右边距之和，高度应大于上下边距之和");
    if (!(widthMm >= MinPaperMm && widthMm <= MaxPaperWidthMm))
        return QStringLiteral("纸张的宽度%1毫米应在 %2 到 %3 毫米之间")
            .arg(widthMm)
            .arg(MinPaperMm)
            .arg(MaxPaperWidthMm);
    if (!(heightMm >= MinPaperMm && heightMm <= MaxPaperHeightMm))
        return QStringLiteral("纸张的高度%1毫米应在 %2 到 %3 毫米之间")
            .arg(heightMm)
            .arg(MinPaperMm)
            .arg(MaxPaperHeightMm);
    return QString();
}

// Judges the element's own values only, not its children or expressions. The reader and Check both
// use it, so a template built in memory meets the same rules as one that was parsed.
QString TBillTemplateItem::ValueProblem() const
{
    if (!align.isEmpty() && align != QLatin1String("left") && align != QLatin1String("center") &&
        align != QLatin1String("right"))
        return QStringLiteral("对齐方式“%1”无法识别（应为 left、center 或 right）").arg(align);
    // 0 passes, as it stands for an element without a size of its own.
    if (size < 0 || size > BillLimits::MaxFontSize)
        return QStringLiteral("字号%1应在 1 到 %2 之间").arg(size).arg(BillLimits::MaxFontSize);
    if (!widths.isEmpty()) {
        // Blanks around a number are allowed, as in "30, 70", but "30,,70" is refused because the
        // empty part is no number. A width of 0 is accepted.
        const QStringList parts = widths.split(QLatin1Char(','));
        bool sound = parts.size() <= BillLimits::MaxColumns;
        for (const QString& part : parts) {
            bool ok = false;
            const int width = part.trimmed().toInt(&ok);
            sound = sound && ok && width >= 0 && width <= 100;
        }
        if (!sound)
            return QStringLiteral("列宽“%1”应是用逗号分开的 0 到 100 的整数，至多 %2 列")
                .arg(widths)
                .arg(BillLimits::MaxColumns);
    }
    return QString();
}

QString TBillTemplateItem::KindName(Kind kind)
{
    for (const TKindName& k : kKinds)
        if (k.kind == kind)
            return QString::fromLatin1(k.tag);
    return QString();
}

// Returns false with the message in error, which may be null, and leaves out untouched on failure.
bool TBillTemplate::Parse(const QString& text, TBillTemplate& out, QString* error)
{
    QXmlStreamReader xml(text);
    // Skips the XML declaration, comments and the like before the first element. Empty or broken
    // text ends the loop as well and is caught by the name test that follows.
    while (!xml.atEnd() && !xml.isStartElement())
        xml.readNext();
    if (xml.name() != QLatin1String("report")) {
        if (error)
            *error = xml.hasError() ? xml.errorString() : QStringLiteral("没有 report 元素");
        return false;
    }
    TBillTemplate t;
    QString problem;
    // Has to run before the reader: both need the stream to stand on the report's start tag, and
    // readReport does not move it.
    if (!readReport(xml, t, &problem)) {
        if (error)
            *error = problem;
        return false;
    }
    // Stands for the report element during the recursion; only its children are kept.
    TBillTemplateItem root;
    root.kind = TBillTemplateItem::Rows;
    TReader reader(xml);
    if (!reader.item(root, 0, false) || xml.hasError()) {
        if (error)
            *error = reader.problem.isEmpty() ? xml.errorString() : reader.problem;
        return false;
    }
    // Nothing may follow the report but comments and white space.
    while (!xml.atEnd())
        xml.readNext();
    // The report element was already closed without an error here, so text that merely ends early
    // is tolerated while other errors still refuse it.
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
        if (error)
            *error = xml.errorString();
        return false;
    }
    t.items = root.children;
    out = t;
    return true;
}

// Writes the template as it stands without checking it, so one that Check complains about may be
// refused when it is parsed again.
QString TBillTemplate::ToXml() const
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("report"));
    xml.writeAttribute(QStringLiteral("name"), name);
    xml.writeAttribute(QStringLiteral("size"), QString::number(size));
    // No paper means no paper attributes at all, which the reader turns back into a template
    // without paper.
    if (paper) {
        xml.writeAttribute(QStringLiteral("width"), millimetres(paper->widthMm));
        xml.writeAttribute(QStringLiteral("height"), millimetres(paper->heightMm));
        xml.writeAttribute(QStringLiteral("left"), millimetres(paper->leftMm));
        xml.writeAttribute(QStringLiteral("right"), millimetres(paper->rightMm));
        xml.writeAttribute(QStringLiteral("top"), millimetres(paper->topMm));
        xml.writeAttribute(QStringLiteral("bottom"), millimetres(paper->bottomMm));
    }
    for (const TBillTemplateItem& item : items)
        writeItem(xml, item);
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

// The formats an expression may name after its colon, matched exactly. The null entry stands for
// an expression without a format.
QStringList TBillTemplate::Formats()
{
    return {QString(),
            QStringLiteral("0.00"),
            QStringLiteral("#,##0.00"),
            QStringLiteral("0.##"),
            QStringLiteral("date"),
            QStringLiteral("datetime")};
}

// Splits an expression into terms and a format: "Items.Price+Fee:0.00" gives the format "0.00",
// the field Price of dataset Items and the plain field Fee. It never fails; incomplete or unknown
// names are left for TExpressionWalk to report.
TBillExpression TBillExpression::Parse(const QString& expression)
{
    TBillExpression e;
    QString expr = expression;
    const qsizetype colon = expr.lastIndexOf(QLatin1Char(':'));
    // The format is cut off before the split at "+", so its characters never reach the terms. A
    // colon in first place is no separator and stays in the name.
    if (colon > 0) {
        e.format = expr.mid(colon + 1).trimmed();
        expr = expr.left(colon);
    }
    for (const QString& part : expr.split(QLatin1Char('+'))) {
        Term term;
        term.text = part.trimmed();
        QString name = term.text;
        double number = 0;
        // Numbers are recognised before the search for a dot, otherwise "1.5" would become field
        // "5" of dataset "1".
        if (Conversion::TryToFloat(name, &number)) {
            term.number = true;
            e.terms.append(term);
            continue;
        }
        // A sum wraps a single term, as "+" has already split the expression. For
        // "SUM(Items.Qty)", 14 characters long, mid(4, 9) leaves "Items.Qty".
        if (name.startsWith(QLatin1String("SUM("), Qt::CaseInsensitive) && name.endsWith(QLatin1Char(')'))) {
            term.sum = true;
            name = name.mid(4, name.size() - 5).trimmed();
        }
        // Only the first dot separates, so "A.B.C" is field "B.C" of dataset "A". "Sale." gives an
        // empty field, which the check reports as incomplete.
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot > 0) {
            term.dataSet = name.left(dot);
            term.field = name.mid(dot + 1);
        } else {
            term.field = name;
        }
        e.terms.append(term);
    }
    return e;
}

// Builds names such as "Table1.Row2", counting from 1 for each kind. Callers need a fresh counter
// map for each list of siblings and must name every sibling in order, or the numbers shift.
QString BillElementName(const QString& parent, const TBillTemplateItem& item, QMap<QString, int>& counters)
{
    QString kind;
    switch (item.kind) {
    case TBillTemplateItem::Band:
        kind = QStringLiteral("Band");
        break;
    case TBillTemplateItem::Table:
        kind = QStringLiteral("Table");
        break;
    case TBillTemplateItem::Rows:
        kind = QStringLiteral("Rows");
        break;
    case TBillTemplateItem::Cells:
    // Cells and head share one counter, so a head followed by cells gives Row1 and Row2.
    case TBillTemplateItem::Head:
        kind = QStringLiteral("Row");
        break;
    case TBillTemplateItem::Line:
        kind = QStringLiteral("Line");
        break;
    }
    const QString name = kind + QString::number(++counters[kind]);
    return parent.isEmpty() ? name : parent + QLatin1Char('.') + name;
}

// Returns what stands between brackets: "[Code] x [Qty:0.00]" gives "Code" and "Qty:0.00". A "["
// without its "]" ends the search and sets unbalanced, with the fields before it kept; a stray "]"
// is plain text.
QStringList BillTextFields(const QString& text, bool* unbalanced)
{
    QStringList fields;
    if (unbalanced)
        *unbalanced = false;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char(']'), open);
        if (close < 0) {
            if (unbalanced)
                *unbalanced = true;
            break;
        }
        fields << text.mid(open + 1, close - open - 1);
        pos = close + 1;
    }
    return fields;
}

namespace {

// Walks every expression of a template with the dataset whose rows it is
// read in ("" outside a repeated table) and whether line numbers are there.
struct TExpressionWalk
{
    // Held by reference, so the catalog must outlive the walk. Check and Variables fill this
    // struct by position, which makes the order of the members matter.
    const TBillFieldCatalog& catalog;
    QStringList problems;
    QStringList variables;

    void add(const QString& problem)
    {
        // The same fault in several places is listed once, where it was first met.
        if (!problems.contains(problem))
            problems << problem;
    }

    bool hasField(const QString& set, const QString& field) const
    {
        const auto it = catalog.dataSets.constFind(set);
        return it != catalog.dataSets.constEnd() && it->contains(field);
    }

    // Resolves a term in a fixed order: number, named dataset, field of the current row, then
    // variable. The first that applies decides.
    void term(const TBillExpression::Term& t, const QString& rowSet, bool numbered)
    {
        if (t.number)
            return;
        if (t.field.isEmpty()) {
            add(QStringLiteral("字段“%1”不完整").arg(t.text));
            return;
        }
        if (!t.dataSet.isEmpty()) {
            if (!catalog.dataSets.contains(t.dataSet))
                add(QStringLiteral("数据集“%1”不存在（字段“%2”）").arg(t.dataSet, t.text));
            else if (!hasField(t.dataSet, t.field))
                add(QStringLiteral("数据集“%1”没有字段“%2”").arg(t.dataSet, t.field));
            return;
        }
        // A field of the current row hides a variable of the same name, which then does not count
        // as used. "Line" is known only where rows are numbered.
        if (!rowSet.isEmpty() &&
            (hasField(rowSet, t.field) || (numbered && t.field == QLatin1String("Line"))))
            return;
        if (t.sum) {
            add(QStringLiteral("求和的字段“%1”不在数据集里").arg(t.text));
            return;
        }
        // Noted before the catalog is asked, so Variables also returns names the catalog does not
        // have.
        if (!variables.contains(t.field))
            variables << t.field;
        if (catalog.variables.contains(t.field))
            return;
        add(rowSet.isEmpty() ? QStringLiteral("字段“%1”不存在").arg(t.field)
                             : QStringLiteral("数据集“%1”没有字段“%2”").arg(rowSet, t.field));
    }

    void expression(const QString& text, const QString& rowSet, bool numbered)
    {
        const TBillExpression e = TBillExpression::Parse(text);
        if (!TBillTemplate::Formats().contains(e.format))
            add(QStringLiteral("字段“%1”的格式“%2”无法识别").arg(text, e.format));
        for (const TBillExpression::Term& t : e.terms)
            term(t, rowSet, numbered);
    }

    void text(const QString& source, const QString& rowSet, bool numbered)
    {
        bool unbalanced = false;
        for (const QString& f : BillTextFields(source, &unbalanced))
            expression(f, rowSet, numbered);
        if (unbalanced)
            add(QStringLiteral("“%1”中的“[”没有对应的“]”").arg(source));
    }

    void item(const TBillTemplateItem& item, const QString& rowSet, bool numbered)
    {
        // The conditions are read where the element stands.
        if (!item.ifExpression.isEmpty())
            expression(item.ifExpression, rowSet, numbered);
        if (!item.unlessExpression.isEmpty())
            expression(item.unlessExpression, rowSet, numbered);
        // Elements that hold no rows are finished after their text; the others go on with their
        // header and children.
        if (!item.HoldsRows()) {
            text(item.text, rowSet, numbered);
            return;
        }
        QString inner = rowSet;
        bool innerNumbered = numbered;
        if (!item.dataSet.isEmpty()) {
            if (!catalog.dataSets.contains(item.dataSet))
                add(QStringLiteral("数据集“%1”不存在").arg(item.dataSet));
            // An unknown dataset still becomes the row set, so plain fields below it that are no
            // variables are reported against it too. Numbering is replaced along with the dataset,
            // not inherited from the block around it.
            inner = item.dataSet;
            innerNumbered = item.numbered;
        }
        // The header is read in the surrounding row set, so it reaches fields of the element's own
        // dataset only by their full name.
        text(item.header, rowSet, numbered);
        for (const TBillTemplateItem& child : item.children)
            this->item(child, inner, innerNumbered);
    }
};

// The values of the elements that reach the page, each problem with the
// element's name: its own values, repeated blocks inside repeated blocks and
// elements nested too deep.
void valueProblems(const QList<TBillTemplateItem>& items, const QString& parent, int depth, bool repeated,
                   QStringList& problems)
{
    QMap<QString, int> counters;
    for (const TBillTemplateItem& item : items) {
        const QString name = BillElementName(parent, item, counters);
        // The element is named first so that its siblings keep their numbers; its children are not
        // visited, which ends the recursion.
        if (depth > BillLimits::MaxDepth) {
            problems << QStringLiteral("元素“%1”: 元素嵌套超过%2层").arg(name).arg(BillLimits::MaxDepth);
            continue;
        }
        if (const QString wrong = item.ValueProblem(); !wrong.isEmpty())
            problems << QStringLiteral("元素“%1”: %2").arg(name, wrong);
        if (item.Repeats() && repeated)
            problems
                << QStringLiteral("元素“%1”: 按数据集重复的元素不能放在另一个按数据集重复的元素里").arg(name);
        valueProblems(item.children, name, depth + 1, repeated || item.Repeats(), problems);
    }
}

} // namespace

// Collects all problems instead of stopping at the first, values before expressions. An empty list
// means none was found.
QStringList TBillTemplate::Check(const TBillFieldCatalog& catalog) const
{
    QStringList problems;
    if (size < 1 || size > BillLimits::MaxFontSize)
        problems << QStringLiteral("字号%1应在 1 到 %2 之间").arg(size).arg(BillLimits::MaxFontSize);
    if (paper)
        if (const QString wrong = paper->Problem(); !wrong.isEmpty())
            problems << wrong;
    valueProblems(items, QString(), 1, false, problems);
    TExpressionWalk walk{catalog, {}, {}};
    for (const TBillTemplateItem& item : items)
        walk.item(item, QString(), false);
    return problems + walk.problems;
}

// Runs the same walk as Check and discards the problems. The catalog is needed to tell row fields
// from variables.
QStringList TBillTemplate::Variables(const TBillFieldCatalog& catalog) const
{
    TExpressionWalk walk{catalog, {}, {}};
    for (const TBillTemplateItem& item : items)
        walk.item(item, QString(), false);
    return walk.variables;
}

// The path {1, 0} means the first child of the second top element. An empty path or an index out
// of range gives null. The pointer holds only until a list on the way is changed.
TBillTemplateItem* TBillTemplate::At(const QList<int>& path)
{
    // Through the lists' own non-const access: a copy of the template that
    // shares its lists gets lists of its own before it is changed.
    QList<TBillTemplateItem>* list = &items;
    TBillTemplateItem* found = nullptr;
    for (int index : path) {
        if (index < 0 || index >= list->size())
            return nullptr;
        found = &(*list)[index];
        list = &found->children;
    }
    return found;
}

const TBillTemplateItem* TBillTemplate::At(const QList<int>& path) const
{
    // Read access through at() does not detach, so looking up an element leaves lists shared
    // between copies shared.
    const QList<TBillTemplateItem>* list = &items;
    const TBillTemplateItem* found = nullptr;
    for (int index : path) {
        if (!list || index < 0 || index >= list->size())
            return nullptr;
        found = &list->at(index);
        list = &found->children;
    }
    return found;
}

// Gives the list in which the path's last element stands, for inserting or removing there. The
// last index is not checked, so it may point one past the end; null comes back for an empty path
// or a parent that does not exist.
QList<TBillTemplateItem>* TBillTemplate::ListOf(const QList<int>& path)
{
    if (path.isEmpty())
        return nullptr;
    if (path.size() == 1)
        return &items;
    TBillTemplateItem* parent = At(path.mid(0, path.size() - 1));
    return parent ? &parent->children : nullptr;
}
