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

const TKindName kKinds[] = {
    {TBillTemplateItem::Band, "band"}, {TBillTemplateItem::Table, "table"},
    {TBillTemplateItem::Rows, "rows"}, {TBillTemplateItem::Cells, "cells"},
    {TBillTemplateItem::Head, "head"}, {TBillTemplateItem::Line, "line"},
};

std::optional<TBillTemplateItem::Kind> kindOf(QStringView tag)
{
    for (const TKindName& k : kKinds)
        if (tag == QLatin1String(k.tag))
            return k.kind;
    return std::nullopt;
}

double attributeNumber(const QXmlStreamAttributes& a, const char* name, bool* present)
{
    const QString text = a.value(QLatin1String(name)).toString();
    double value = 0;
    *present = !text.isEmpty() && Conversion::TryToFloat(text, &value);
    return value;
}

bool readItem(QXmlStreamReader& xml, TBillTemplateItem& item)
{
    const auto kind = kindOf(xml.name());
    const QXmlStreamAttributes a = xml.attributes();
    item.kind = kind.value_or(TBillTemplateItem::Band);
    item.align = a.value(QLatin1String("align")).toString();
    item.size = a.value(QLatin1String("size")).toInt();
    item.bold = a.value(QLatin1String("bold")) == QLatin1String("1");
    item.ifExpression = a.value(QLatin1String("if")).toString();
    item.unlessExpression = a.value(QLatin1String("unless")).toString();
    item.setting = a.value(QLatin1String("setting")).toString();
    item.dataSet = a.value(QLatin1String("dataset")).toString();
    item.widths = a.value(QLatin1String("widths")).toString();
    item.header = a.value(QLatin1String("header")).toString();
    item.numbered = a.value(QLatin1String("numbered")) == QLatin1String("1");
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            TBillTemplateItem child;
            const bool known = kindOf(xml.name()).has_value();
            if (!readItem(xml, child))
                return false;
            // Elements this version does not know are passed over.
            if (known)
                item.children.append(child);
        } else if (xml.isCharacters()) {
            text += xml.text().toString();
        } else if (xml.isEndElement()) {
            break;
        }
    }
    item.text = item.HoldsRows() ? QString() : text.trimmed();
    return !xml.hasError();
}

void writeItem(QXmlStreamWriter& xml, const TBillTemplateItem& item)
{
    xml.writeStartElement(TBillTemplateItem::KindName(item.kind));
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

QString millimetres(double value)
{
    return TrimmedNumberText(QString::number(value, 'f', 2));
}

} // namespace

bool TBillTemplateItem::operator==(const TBillTemplateItem& o) const
{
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

QString TBillTemplateItem::KindName(Kind kind)
{
    for (const TKindName& k : kKinds)
        if (k.kind == kind)
            return QString::fromLatin1(k.tag);
    return QString();
}

bool TBillTemplate::Parse(const QString& text, TBillTemplate& out, QString* error)
{
    QXmlStreamReader xml(text);
    while (!xml.atEnd() && !xml.isStartElement())
        xml.readNext();
    if (xml.name() != QLatin1String("report")) {
        if (error)
            *error = xml.hasError() ? xml.errorString() : QStringLiteral("没有 report 元素");
        return false;
    }
    TBillTemplate t;
    const QXmlStreamAttributes a = xml.attributes();
    t.name = a.value(QLatin1String("name")).toString();
    if (a.hasAttribute(QLatin1String("size")))
        t.size = a.value(QLatin1String("size")).toInt();
    TBillPaper paper;
    bool width = false, height = false, left = false, right = false, top = false, bottom = false;
    paper.widthMm = attributeNumber(a, "width", &width);
    paper.heightMm = attributeNumber(a, "height", &height);
    paper.leftMm = attributeNumber(a, "left", &left);
    paper.rightMm = attributeNumber(a, "right", &right);
    paper.topMm = attributeNumber(a, "top", &top);
    paper.bottomMm = attributeNumber(a, "bottom", &bottom);
    if (width && height && paper.widthMm > 0 && paper.heightMm > 0)
        t.paper = paper;
    TBillTemplateItem root;
    root.kind = TBillTemplateItem::Rows;
    if (!readItem(xml, root) || xml.hasError()) {
        if (error)
            *error = xml.errorString();
        return false;
    }
    // Nothing may follow the report but comments and white space.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
        if (error)
            *error = xml.errorString();
        return false;
    }
    t.items = root.children;
    out = t;
    return true;
}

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

QStringList TBillTemplate::Formats()
{
    return {QString(),
            QStringLiteral("0.00"),
            QStringLiteral("#,##0.00"),
            QStringLiteral("0.##"),
            QStringLiteral("date"),
            QStringLiteral("datetime")};
}

TBillExpression TBillExpression::Parse(const QString& expression)
{
    TBillExpression e;
    QString expr = expression;
    const qsizetype colon = expr.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        e.format = expr.mid(colon + 1).trimmed();
        expr = expr.left(colon);
    }
    for (const QString& part : expr.split(QLatin1Char('+'))) {
        Term term;
        term.text = part.trimmed();
        QString name = term.text;
        double number = 0;
        if (Conversion::TryToFloat(name, &number)) {
            term.number = true;
            e.terms.append(term);
            continue;
        }
        if (name.startsWith(QLatin1String("SUM("), Qt::CaseInsensitive) && name.endsWith(QLatin1Char(')'))) {
            term.sum = true;
            name = name.mid(4, name.size() - 5).trimmed();
        }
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
    const TBillFieldCatalog& catalog;
    QStringList problems;
    QStringList variables;

    void add(const QString& problem)
    {
        if (!problems.contains(problem))
            problems << problem;
    }

    bool hasField(const QString& set, const QString& field) const
    {
        const auto it = catalog.dataSets.constFind(set);
        return it != catalog.dataSets.constEnd() && it->contains(field);
    }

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
        if (!rowSet.isEmpty() &&
            (hasField(rowSet, t.field) || (numbered && t.field == QLatin1String("Line"))))
            return;
        if (t.sum) {
            add(QStringLiteral("求和的字段“%1”不在数据集里").arg(t.text));
            return;
        }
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
        if (!item.HoldsRows()) {
            text(item.text, rowSet, numbered);
            return;
        }
        QString inner = rowSet;
        bool innerNumbered = numbered;
        if (!item.dataSet.isEmpty()) {
            if (!catalog.dataSets.contains(item.dataSet))
                add(QStringLiteral("数据集“%1”不存在").arg(item.dataSet));
            inner = item.dataSet;
            innerNumbered = item.numbered;
        }
        text(item.header, rowSet, numbered);
        for (const TBillTemplateItem& child : item.children)
            this->item(child, inner, innerNumbered);
    }
};

} // namespace

QStringList TBillTemplate::Check(const TBillFieldCatalog& catalog) const
{
    TExpressionWalk walk{catalog, {}, {}};
    for (const TBillTemplateItem& item : items)
        walk.item(item, QString(), false);
    return walk.problems;
}

QStringList TBillTemplate::Variables(const TBillFieldCatalog& catalog) const
{
    TExpressionWalk walk{catalog, {}, {}};
    for (const TBillTemplateItem& item : items)
        walk.item(item, QString(), false);
    return walk.variables;
}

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

QList<TBillTemplateItem>* TBillTemplate::ListOf(const QList<int>& path)
{
    if (path.isEmpty())
        return nullptr;
    if (path.size() == 1)
        return &items;
    TBillTemplateItem* parent = At(path.mid(0, path.size() - 1));
    return parent ? &parent->children : nullptr;
}
