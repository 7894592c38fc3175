#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// What a bill may ask for. A template or a prepared document past these is
// refused with its file named; a page that grows stops at the longest paper
// and goes on on further pages.
namespace BillLimits {
// Paper: a large sheet (A0 is 841 x 1189 mm) and a long continuous receipt.
constexpr double MinPaperMm = 10;
constexpr double MaxPaperWidthMm = 1200;
constexpr double MaxPaperHeightMm = 5000;
constexpr double MaxMarginMm = 200;
// Elements inside elements (a report, a repeated block, a table, a row).
constexpr int MaxDepth = 6;
constexpr int MaxFontSize = 72;
constexpr int MaxColumns = 50;
// The laid-out lines of one bill, and the elements visited to lay it out.
constexpr int MaxLaidRows = 20000;
constexpr int MaxLayoutSteps = 400000;
// The files: a template and a prepared document.
constexpr qint64 MaxTemplateBytes = 1 << 20;
constexpr qint64 MaxPreparedBytes = 64 << 20;
} // namespace BillLimits

// The paper of a template, in millimetres.
struct TBillPaper
{
    double widthMm = 0;
    double heightMm = 0;
    double leftMm = 0, rightMm = 0, topMm = 0, bottomMm = 0;

    bool operator==(const TBillPaper&) const = default;

    // What is wrong with the paper against BillLimits ("纸张的宽度…"); empty
    // when it is sound.
    QString Problem() const;
};

// One element of a bill template.
//  - a band: one line of text with "[…]" fields;
//  - a table: rows of cells ("|" between the cells) in columns of the given
//    widths (percent), repeated for every row of its dataset when it names
//    one, with an optional header row;
//  - a repeated block ("rows"): its children once for every row of its
//    dataset;
//  - a row of a table ("cells"), a bold row ("head"), a line.
// The conditions: "if" shows the element when the expression has a value,
// "unless" when it has none, "setting" when the named print option is on.
struct TBillTemplateItem
{
    enum Kind
    {
        Band,
        Table,
        Rows,
        Cells,
        Head,
        Line
    };

    Kind kind = Band;
    QString text;
    QString align; // "", "left", "center" or "right"
    int size = 0;  // points; 0 takes the report's size
    bool bold = false;
    QString ifExpression;
    QString unlessExpression;
    QString setting;
    QString dataSet;
    QString widths; // "40,12,24,24"
    QString header; // "消费项目|数量|金额"
    bool numbered = false;
    QList<TBillTemplateItem> children;

    bool operator==(const TBillTemplateItem& other) const;

    static QString KindName(Kind kind);
    // What is wrong with the element's own values (align, size, widths);
    // empty when they are sound.
    QString ValueProblem() const;
    // A table or a repeated block holds rows; the others hold text.
    bool HoldsRows() const { return kind == Table || kind == Rows; }
    // A table or repeated block with a dataset repeats for its rows.
    bool Repeats() const { return HoldsRows() && !dataSet.isEmpty(); }
};

// What a template can name: its datasets with their fields, and the
// variables the print answers.
struct TBillFieldCatalog
{
    QMap<QString, QStringList> dataSets;
    QStringList variables;
};

// A bill template: the paper, the base font size and the elements in print
// order. Read from and written to the template files (XML, the root element
// "report"); the print, the designer and the field check share it.
class TBillTemplate
{
public:
    QString name;
    int size = 9;
    // The paper the file names; without it the print takes the template's
    // built-in paper.
    std::optional<TBillPaper> paper;
    QList<TBillTemplateItem> items;
    // The file the template was read from; empty for a built-in one. Not
    // part of the template's value.
    QString fileName;

    bool operator==(const TBillTemplate& other) const;

    // Reads a template; false with the reason in error for text that is not
    // a template, or that asks for what BillLimits does not allow (the
    // element and its line named).
    static bool Parse(const QString& xml, TBillTemplate& out, QString* error = nullptr);
    QString ToXml() const;

    // The formats a field may name after its last ":".
    static QStringList Formats();

    // Every problem of the template against the catalog, each in a line
    // naming the field, dataset or format: fields that no dataset or
    // variable has, datasets that are unknown, formats that do not parse and
    // "[" without "]"; and each value the page cannot take (an alignment, a
    // size, column widths, a repeated block inside a repeated block, the
    // paper), naming its element. Empty when the template is sound.
    QStringList Check(const TBillFieldCatalog& catalog) const;

    // The names of the variables the template asks for (terms that name no
    // dataset field).
    QStringList Variables(const TBillFieldCatalog& catalog) const;

    // Finds an element by its path (indexes from the top, then into the
    // children); nullptr when there is none.
    TBillTemplateItem* At(const QList<int>& path);
    const TBillTemplateItem* At(const QList<int>& path) const;
    // The list that holds the element at the path (the top list or a
    // table's children).
    QList<TBillTemplateItem>* ListOf(const QList<int>& path);
};

// An expression of a field or a condition, split into its terms and format:
// "收银单主表.应收:0.00", "SUM(折扣金额)", "a + b".
struct TBillExpression
{
    struct Term
    {
        QString text;     // as written, trimmed
        bool sum = false; // SUM(...)
        QString dataSet;  // before the ".", empty for a bare name
        QString field;    // the field or variable name; empty for a number
        bool number = false;
    };
    QList<Term> terms;
    QString format;

    static TBillExpression Parse(const QString& expression);
};

// The name of an element in its list ("Band3" at the top, "Table2.Row1"
// inside), counting the elements of its kind before it in counters.
QString BillElementName(const QString& parent, const TBillTemplateItem& item, QMap<QString, int>& counters);

// The "[…]" fields of a text, in order; unbalanced is set when a "[" has no
// "]".
QStringList BillTextFields(const QString& text, bool* unbalanced = nullptr);
