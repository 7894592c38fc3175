/*
 * Prints a table view in two stages. Read copies the shown cells, the headings and the footer
 * texts into a TGridSheetLayout; LayOut measures that copy for a paint device, sizes the columns
 * and cuts the rows into pages, and PaintPage draws one page from the results of the last LayOut,
 * which must therefore come first. Because the copy is kept, a preview can lay it out again for
 * other paper without going back to the grid. TGridPrinter joins these stages to the printer, its
 * dialogs and a wait box through which a long print can be stopped.
 */
#include "core/ui/GridPrinter.h"

#include "core/ui/BandedHeaderView.h"
#include "core/ui/GridFigureFit.h"
#include "core/ui/MoneyDelegate.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QTableView>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

// Points at a resolution.
qreal pointsAt(qreal points, int dpi)
{
    // There are 72 points to an inch, so 3 points at 600 dpi are 3 * 600 / 72 = 25 device units.
    return points * dpi / 72.0;
}

// The grid's columns as shown: visible, in their shown order.
QList<int> printedColumns(const QTableView* grid)
{
    QList<int> columns;
    const QHeaderView* header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!grid->isColumnHidden(logical))
            columns << logical;
    }
    return columns;
}

// Gives the number kept in a cell: 0 left, 1 right, 2 centred. Vertical flags are masked off
// first, and other horizontal ones, such as justified, count as left.
quint8 alignOf(Qt::Alignment alignment)
{
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal & (Qt::AlignRight | Qt::AlignTrailing))
        return 1;
    if (horizontal & Qt::AlignHCenter)
        return 2;
    return 0;
}

// A text laid out in lines no wider than the width, broken between words
// or, where a word is wider, anywhere; explicit line breaks are kept.
QStringList wrappedLines(const QString& text, const QFont& font, QPaintDevice* device, qreal width)
{
    // QTextLayout breaks a line at the separator character, not at a newline. One character
    // replaces one, so the positions the layout gives still fit the text.
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A column narrower than its two margins would pass a width of zero or less, so at least 1
        // is used.
        line.setLineWidth(qMax<qreal>(width, 1));
        lines << laid.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // The list has at least one entry, so that an empty heading still takes the height of one
    // line.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

// The widest part of a heading no line can be broken in (a word, a
// character of Chinese), and its width on the lines it has of its own.
QPair<qreal, qreal> headingWidths(const QString& text, const QFont& font, QPaintDevice* device)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    qreal unbroken = 0;
    QTextLayout parts(laid, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    parts.setTextOption(option);
    parts.beginLayout();
    for (QTextLine line = parts.createLine(); line.isValid(); line = parts.createLine()) {
        // No width at all forces a break wherever word wrap allows one. Each line is then one
        // unbreakable part, and its natural width is the size of that part.
        line.setLineWidth(0);
        unbroken = qMax(unbroken, line.naturalTextWidth());
    }
    parts.endLayout();
    const QFontMetricsF metrics(font, device);
    qreal natural = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        natural = qMax(natural, metrics.horizontalAdvance(line));
    // Both are rounded up, 41.2 to 42, so that a column sized by them is not a fraction too
    // narrow.
    return {std::ceil(unbroken), std::ceil(natural)};
}

// The widths of texts of figures (digits and the signs around them, dates
// and times): the sum of their characters' advances, which is what they
// take on a line unless the font kerns them closer. Laying out each of the
// many figures of a long sheet would take longer than drawing it.
class TFigureWidths
{
public:
    explicit TFigureWidths(const QFontMetricsF& metrics)
    {
        // A negative advance marks a character that is no figure; the loop below replaces it for
        // those that are.
        m_advance.fill(-1);
        for (const char* c = kFigureCharacters; *c; ++c)
            m_advance[uchar(*c)] = metrics.horizontalAdvance(QLatin1Char(*c));
    }
    // The text's width, or -1 when it is not all figures.
    qreal Of(const QString& text) const
    {
        qreal width = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // The size is tested first, since a character from 128 up would reach past the table.
            if (u >= m_advance.size() || m_advance[u] < 0)
                return -1;
            width += m_advance[u];
        }
        return width;
    }

private:
    static constexpr const char* kFigureCharacters = "0123456789.,-+%:/ ";
    std::array<qreal, 128> m_advance;
};

// The wait box of a long print: the rows read or the pages done, and 取消.
// It is put up only for a long sheet; between steps the program handles
// its events, so that it keeps painting and the button can be pressed.
class TGridPrintWait
{
public:
    explicit TGridPrintWait(QWidget* parent) : m_parent(parent) {}
    // The box may have gone with its parent; the guarded pointer is then null, and deleting null
    // does nothing.
    ~TGridPrintWait() { delete m_box.data(); }
    TGridPrintWait(const TGridPrintWait&) = delete;
    TGridPrintWait& operator=(const TGridPrintWait&) = delete;

    // Shows how far the work is; false once it is to stop.
    bool Step(const QString& text, int done, int total)
    {
        // A stop is final: later calls neither show the box again nor let the work go on.
        if (m_stopped)
            return false;
        // The box is made at the first step, so a print that reports no steps shows none.
        if (!m_box) {
            m_box = new QProgressDialog(m_parent);
            m_box->setWindowTitle(QStringLiteral("打印"));
            m_box->setCancelButtonText(QStringLiteral("取消"));
            m_box->setWindowModality(Qt::ApplicationModal);
            // Reaching the maximum must not hide the box: Print uses the same one for reading the
            // rows and then for the pages.
            m_box->setAutoClose(false);
            m_box->setAutoReset(false);
            m_box->setMinimumDuration(0);
            m_box->setMinimumWidth(320);
        } else if (done < total && m_last.isValid() && m_last.elapsed() < 40) {
            // Steps within 40 ms of the last one shown are passed over, so that repainting does
            // not slow the work. The final step, where done equals total, is not held back by
            // this.
            return true;
        }
        // The maximum is at least 1, because a bar running from 0 to 0 shows as a busy bar.
        m_box->setMaximum(qMax(1, total));
        m_box->setLabelText(text);
        m_box->setValue(qMin(done, qMax(1, total)));
        if (!m_box->isVisible())
            m_box->show();
        QCoreApplication::processEvents();
        m_last.restart();
        // The events just handled may have deleted the box along with its parent; that counts as a
        // stop, like the button.
        m_stopped = !m_box || m_box->wasCanceled();
        return !m_stopped;
    }
    bool Stopped() const { return m_stopped; }

private:
    QPointer<QWidget> m_parent;
    QPointer<QProgressDialog> m_box;
    QElapsedTimer m_last;
    bool m_stopped = false;
};

} // namespace

// ---------------------------------------------------------------- reading

TGridSheetLayout::TGridSheetLayout() = default;

void TGridSheetLayout::clear()
{
    m_columns.clear();
    m_bands.clear();
    m_cells.clear();
    m_lines.clear();
    m_rows = 0;
    m_hasFooter = false;
    // Zero differs from the resolution of a real device, so the next LayOut measures the new
    // cells.
    m_dpi = 0;
    m_pages = TGridSheetPages();
    m_pageFirst.clear();
}

// Fills the layout from the grid and tells whether the copy is complete. No grid or no model gives
// an empty sheet and true. A stop asked for by the callback, or a grid that lost its model on the
// way, gives false, and the caller must not print what was read.
bool TGridSheetLayout::Read(QTableView* grid, const TGridSheet& sheet, const QStringList& footer,
                            const TGridSheetGoing& going)
{
    clear();
    m_sheet = sheet;
    const QPointer<QAbstractItemModel> model = grid ? grid->model() : nullptr;
    if (!model)
        return true;
    // The grid is read again from its start when its rows change while it
    // is read (the events handled between steps may change them); the
    // reading stops when the grid or its model goes.
    bool changed = true;
    QList<QMetaObject::Connection> links;
    const auto setChanged = [&changed] { changed = true; };
    links << QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, setChanged)
          << QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, setChanged)
          << QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, setChanged)
          << QObject::connect(model, &QAbstractItemModel::rowsInserted, setChanged)
          << QObject::connect(model, &QAbstractItemModel::columnsInserted, setChanged)
          << QObject::connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, setChanged);
    QPointer<QTableView> alive(grid);
    bool read = false;
    while (changed && alive && model && alive->model() == model) {
        changed = false;
        clear();
        m_sheet = sheet;
        // Rows fetched here make the model report inserted rows, which sets the changed flag. With
        // a callback that lets the work go on, the first pass then ends at row 0 and a second one
        // reads the rows, with nothing left to fetch.
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        // A banded header's title "A|B" is split into the levels A and B; under a plain header the
        // bar stays part of the title.
        const bool banded = qobject_cast<TBandedHeaderView*>(grid->horizontalHeader()) != nullptr;
        for (int logical : printedColumns(grid)) {
            Column column;
            column.Logical = logical;
            const QString title = model->headerData(logical, Qt::Horizontal).toString();
            column.Levels = banded ? title.split(QLatin1Char('|')) : QStringList{title};
            m_columns << column;
        }
        findBands();
        read = readRows(grid, going, changed);
        if (!read)
            break;
    }
    // The connected functions write to a local variable of this call and have no receiver that
    // would end them, so they must be taken off before the return.
    for (const QMetaObject::Connection& link : links)
        QObject::disconnect(link);
    if (!read || !alive)
        return false;
    // The footer becomes one more row of cells after the data. It is not counted in m_rows, so its
    // row index is m_rows itself, by which paintRow knows it.
    if (!footer.isEmpty()) {
        m_hasFooter = true;
        int lines = 1;
        for (const Column& column : std::as_const(m_columns)) {
            Cell cell;
            cell.Text = footer.value(column.Logical);
            cell.Align = LooksLikeFigure(cell.Text) ? 1 : 0;
            lines = qMax(lines, int(cell.Text.count(QLatin1Char('\n'))) + 1);
            m_cells << cell;
        }
        // The count of lines is kept in one byte, so a higher count is held at 255.
        m_lines << quint8(qMin(lines, 255));
    }
    return true;
}

// Appends the shown rows to the cells, calling back every 64 rows. False means that the reading is
// to stop; true means that it is finished or that the rows changed under it, and Read tells these
// two apart by the flag. The flag comes by reference because the model's signals set it while the
// callback handles events.
bool TGridSheetLayout::readRows(QTableView* grid, const TGridSheetGoing& going, const bool& changed)
{
    const QPointer<QAbstractItemModel> model = grid->model();
    const int total = model->rowCount();
    // One row more than the model has leaves room for the footer.
    m_cells.reserve(qsizetype(total + 1) * m_columns.size());
    m_lines.reserve(total + 1);
    const QPointer<QTableView> alive(grid);
    for (int r = 0; r < total; ++r) {
        if (going && r % 64 == 0) {
            // The callback may run events that delete the grid or give it another model, so both
            // are tested before they are touched again, the pointers ahead of the call through
            // them.
            if (!going(r, total) || !alive || !model || alive->model() != model)
                return false;
            // Not a failure: Read sees the flag, drops what was copied and starts again.
            if (changed)
                return true;
        }
        // A hidden row leaves no gap in the copy: with model row 1 hidden, model row 3 becomes
        // printed row 2.
        if (grid->isRowHidden(r))
            continue;
        int lines = 1;
        for (const Column& column : std::as_const(m_columns)) {
            // Text, alignment and weight come from the cell's style option, not straight from the
            // model's data.
            const QStyleOptionViewItem option = GridCellOption(grid, model->index(r, column.Logical));
            Cell cell;
            cell.Text = option.text;
            cell.Align = alignOf(option.displayAlignment);
            cell.Bold = option.font.bold();
            lines = qMax(lines, int(cell.Text.count(QLatin1Char('\n'))) + 1);
            m_cells.append(std::move(cell));
        }
        m_work.CellsRead += m_columns.size();
        m_lines << quint8(qMin(lines, 255));
        ++m_rows;
    }
    // The closing step reports all rows as done, so that a stop pressed after the last block of 64
    // still counts.
    return !going || (going(total, total) && alive && model && alive->model() == model);
}

// Titles "A|x", "A|y" and "B|z" give two bands of level 0: A over columns 0 and 1, and B over
// column 2. Equal names that do not stand side by side make separate bands.
void TGridSheetLayout::findBands()
{
    // The bands of each level above the last: runs of neighbouring columns
    // that have the level above their own title and agree down to it.
    int levels = 1;
    for (const Column& column : std::as_const(m_columns))
        levels = qMax(levels, int(column.Levels.size()));
    const auto sameBand = [this](int a, int b, int level) {
        const QStringList& x = m_columns[a].Levels;
        const QStringList& y = m_columns[b].Levels;
        // The last level is the column's own title and belongs to no band, so a column with two
        // levels can share a band at level 0 and no deeper.
        if (x.size() <= level + 1 || y.size() <= level + 1)
            return false;
        // Comparing from the top keeps apart two equal names that stand under different upper
        // bands.
        for (int i = 0; i <= level; ++i)
            if (x[i] != y[i])
                return false;
        return true;
    };
    for (int level = 0; level + 1 < levels; ++level) {
        for (int first = 0; first < m_columns.size();) {
            if (m_columns[first].Levels.size() <= level + 1) {
                ++first;
                continue;
            }
            int last = first;
            while (last + 1 < m_columns.size() && sameBand(first, last + 1, level))
                ++last;
            m_bands << Band{level, first, last, 0, 0};
            first = last + 1;
        }
    }
}

QString TGridSheetLayout::Text(int row, int column) const
{
    return cellAt(row, column).Text;
}

qreal TGridSheetLayout::TextWidth(int row, int column) const
{
    return cellAt(row, column).Width;
}

// A column number out of range gives the width of a default column instead of failing.
qreal TGridSheetLayout::ColumnWidth(int column) const
{
    return m_columns.value(column).Width;
}

QStringList TGridSheetLayout::HeadingLines(int column) const
{
    // The headings are placed bands first, then one cell for each column.
    const qsizetype at = m_bands.size() + column;
    return at < m_heading.size() ? m_heading[at].Lines : QStringList();
}

// ---------------------------------------------------------------- layout

void TGridSheetLayout::measure(QPaintDevice* device)
{
    // The vertical resolution scales the margins and line widths; LayOut compares it to see
    // whether the texts must be measured again.
    m_dpi = device->logicalDpiY();
    m_cellFont = QGuiApplication::font();
    m_cellFont.setPointSizeF(9);
    m_boldFont = m_cellFont;
    m_boldFont.setBold(true);
    m_headingFont = m_boldFont;
    m_pageFont = m_cellFont;
    // The families are tried in order, and the cell font's family stands last for a system that
    // has none of the others.
    m_titleFont = QFont();
    m_titleFont.setFamilies({QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi"),
                             QStringLiteral("AR PL UKai CN"), m_cellFont.family()});
    m_titleFont.setPointSizeF(18);
    m_titleFont.setBold(true);
    m_infoFont = QFont();
    m_infoFont.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), m_cellFont.family()});
    m_infoFont.setPointSizeF(11);

    const QFontMetricsF plain(m_cellFont, device);
    const QFontMetricsF bold(m_boldFont, device);
    m_margin = pointsAt(3, m_dpi);
    m_padding = pointsAt(1.5, m_dpi);
    // Plain and bold rows share the larger line height, so the height of a line does not depend on
    // the weight of its cells.
    m_lineHeight = qMax(plain.lineSpacing(), bold.lineSpacing());
    m_ascent = plain.ascent();
    m_boldAscent = bold.ascent();

    // Figures are summed from their characters; any other text is laid out,
    // each different one once.
    const TFigureWidths plainFigures(plain), boldFigures(bold);
    // The widths are kept apart by weight, since the same text may differ in width between plain
    // and bold.
    QHash<QString, float> plainWidths, boldWidths;
    const auto widthOf = [&](const QString& text, bool strong) -> float {
        ++m_work.TextsMeasured;
        // A line break is not among the figure characters, so a text of several lines gets -1 here
        // and is split below, where its widest line counts.
        const qreal figure = (strong ? boldFigures : plainFigures).Of(text);
        if (figure >= 0)
            return float(std::ceil(figure));
        QHash<QString, float>& known = strong ? boldWidths : plainWidths;
        const auto it = known.constFind(text);
        if (it != known.cend())
            return *it;
        const QFontMetricsF& metrics = strong ? bold : plain;
        qreal widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = qMax(widest, metrics.horizontalAdvance(line));
        const float width = float(std::ceil(widest));
        known.insert(text, width);
        return width;
    };
    const int columns = int(m_columns.size());
    for (Column& column : m_columns)
        column.Widest = 0;
    // Cells lie row after row, so with 4 columns cell 9 belongs to column 1. The footer's cells
    // are among them and widen their columns too. A sheet without columns has no cells, so the
    // remainder is not taken by 0.
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        Cell& cell = m_cells[i];
        cell.Width = cell.Text.isEmpty() ? 0 : widthOf(cell.Text, cell.Bold);
        Column& column = m_columns[i % columns];
        column.Widest = qMax<qreal>(column.Widest, cell.Width);
    }
    // There is a last level even for an empty title, because splitting an empty text gives one
    // empty part.
    for (Column& column : m_columns) {
        const QPair<qreal, qreal> heading = headingWidths(column.Levels.last(), m_headingFont, device);
        column.HeadingMin = heading.first;
        column.HeadingText = heading.second;
    }
    for (Band& band : m_bands) {
        const QPair<qreal, qreal> heading =
            headingWidths(m_columns[band.First].Levels[band.Level], m_headingFont, device);
        band.Min = heading.first;
        band.Text = heading.second;
    }
    ++m_work.Measures;
}

// Shares out the page width among the columns and sets the scale the grid is drawn at. Cells are
// not wrapped, so each column gets at least its widest cell; the headings alone give way.
void TGridSheetLayout::sizeColumns(qreal width)
{
    const qsizetype n = m_columns.size();
    // The least width holds the widest cell and the heading's longest unbreakable part, the wanted
    // one the heading unwrapped. With a cell of 50, a part of 30, a heading of 80 and margins of
    // 3, these are 56 and 86.
    QList<qreal> least(n), wanted(n);
    for (qsizetype c = 0; c < n; ++c) {
        const Column& column = m_columns[c];
        least[c] = qMax(column.Widest, column.HeadingMin) + 2 * m_margin;
        wanted[c] = qMax(column.Widest, column.HeadingText) + 2 * m_margin;
    }
    // A band is at least as wide as the widest part of its title, and
    // wants its whole title on one line.
    for (const Band& band : std::as_const(m_bands)) {
        qreal leastSum = 0, wantedSum = 0;
        for (int c = band.First; c <= band.Last; ++c)
            leastSum += least[c], wantedSum += wanted[c];
        // What a band lacks goes to its last column. A part of 100 with margins of 3 over columns
        // of 40 and 50 adds 106 - 90 = 16 to the second.
        least[band.Last] += qMax<qreal>(0, band.Min + 2 * m_margin - leastSum);
        wanted[band.Last] += qMax<qreal>(0, band.Text + 2 * m_margin - wantedSum);
    }
    qreal leastSum = 0, wantedSum = 0;
    for (qsizetype c = 0; c < n; ++c) {
        // Bands raise the two widths separately, so the wanted one is lifted to the least again;
        // the sharing below needs every difference to be zero or more.
        wanted[c] = qMax(wanted[c], least[c]);
        leastSum += least[c];
        wantedSum += wanted[c];
    }
    // Fits on its own lines: spread over the page. Fits with the headings
    // wrapped: the room left goes to the headings that want it, those that
    // want least first, so that as few as can be are broken. Needs more:
    // laid out wider, up to a quarter more for the headings, drawn smaller.
    qreal target = width;
    // With a page of 700 and a least sum of 800, the target is 1000, or the wanted sum where that
    // is smaller. At 1000 the grid is drawn at 0.7.
    if (leastSum > width)
        target = qMin(wantedSum, leastSum * 1.25);
    // Spare room is shared in proportion: wanted widths of 100 and 200 on a page of 600 become 200
    // and 400. Without columns the loop does not run, so there is no division by a sum of 0.
    if (wantedSum <= target) {
        for (qsizetype c = 0; c < n; ++c)
            m_columns[c].Width = wanted[c] + (target - wantedSum) * wanted[c] / wantedSum;
    } else {
        // With a target of 300, least widths of 100 and 100 and wanted ones of 120 and 200, the
        // room is 100. The first column takes its 20, the second gets the other 80 and ends at
        // 180, so one heading is wrapped instead of two. Columns with equal needs keep their
        // order.
        QList<qsizetype> order(n);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return wanted[a] - least[a] < wanted[b] - least[b];
        });
        qreal room = target - leastSum;
        for (qsizetype c : order) {
            // The target is at least the least sum, so the room starts at zero or more, and this
            // minimum keeps it from falling below.
            const qreal more = qMin(room, wanted[c] - least[c]);
            m_columns[c].Width = least[c] + more;
            room -= more;
        }
    }
    qreal left = 0;
    for (Column& column : m_columns) {
        column.Left = left;
        left += column.Width;
    }
    // The grid is made smaller where it is too wide, but not larger where it is narrow.
    m_pages.Scale = left > width && left > 0 ? width / left : 1;
}

// Wraps and places the headings in the grid's own units, before scaling. A band's rect starts with
// no height, because the height of its level is known once all bands of that level have been
// wrapped; the heights are filled in after that.
void TGridSheetLayout::layOutHeading(QPaintDevice* device)
{
    m_heading.clear();
    const qreal line = m_lineHeight;
    // The heights of the band levels, then where each column's own title
    // starts: under the bands above it.
    int levels = 1;
    for (const Column& column : std::as_const(m_columns))
        levels = qMax(levels, int(column.Levels.size()));
    QList<qreal> levelHeight(levels, 0);
    QList<PlacedText> bands;
    for (const Band& band : std::as_const(m_bands)) {
        const Column& first = m_columns[band.First];
        const Column& last = m_columns[band.Last];
        PlacedText text;
        text.Rect = QRectF(first.Left, 0, last.Left + last.Width - first.Left, 0);
        text.Lines =
            wrappedLines(first.Levels[band.Level], m_headingFont, device, text.Rect.width() - 2 * m_margin);
        text.Align = 2;
        levelHeight[band.Level] = qMax(levelHeight[band.Level], text.Lines.size() * line + 2 * m_padding);
        bands << text;
    }
    // Each level starts where the one above ends: heights of 20, 30 and 0 give tops of 0, 20 and
    // 50. The last level has no bands and so no height here.
    QList<qreal> levelTop(levels, 0);
    for (int i = 1; i < levels; ++i)
        levelTop[i] = levelTop[i - 1] + levelHeight[i - 1];
    m_headingHeight = 0;
    QList<PlacedText> own;
    for (const Column& column : std::as_const(m_columns)) {
        PlacedText text;
        // A column with one level starts at the very top and stands beside the bands; one with two
        // levels starts below level 0.
        const qreal top = levelTop[column.Levels.size() - 1];
        text.Lines = wrappedLines(column.Levels.last(), m_headingFont, device, column.Width - 2 * m_margin);
        text.Rect = QRectF(column.Left, top, column.Width, 0);
        text.Align = 2;
        m_headingHeight = qMax(m_headingHeight, top + text.Lines.size() * line + 2 * m_padding);
        own << text;
    }
    for (qsizetype b = 0; b < bands.size(); ++b) {
        const int level = m_bands[b].Level;
        // setTop moves the upper edge and leaves the lower one, so the height has to be set after
        // it.
        bands[b].Rect.setTop(levelTop[level]);
        bands[b].Rect.setHeight(levelHeight[level]);
    }
    // All own titles are drawn down to the tallest one's end, so the heading has one straight
    // lower edge.
    for (PlacedText& text : own)
        text.Rect.setBottom(m_headingHeight);
    m_heading = bands + own;
}

// Stacks the title, company and condition from the top of the page. They are measured against the
// page width without the grid's scale, since PaintPage draws them before it scales, and a wide
// grid does not make them smaller.
void TGridSheetLayout::layOutTitle(QPaintDevice* device, qreal width)
{
    m_title.clear();
    qreal top = 0;
    const auto add = [&](const QString& text, int font, int align) {
        if (text.isEmpty())
            return;
        PlacedText placed;
        // The font number must be set before fontOf is asked, which chooses by it.
        placed.Font = font;
        placed.Align = align;
        placed.Lines = wrappedLines(text, fontOf(placed), device, width);
        const qreal height = placed.Lines.size() * QFontMetricsF(fontOf(placed), device).lineSpacing();
        placed.Rect = QRectF(0, top, width, height);
        top += height;
        m_title << placed;
    };
    add(m_sheet.Title, 1, 2);
    if (!m_sheet.Title.isEmpty())
        top += pointsAt(6, m_dpi);
    add(m_sheet.CompanyName, 2, 0);
    add(m_sheet.Condition, 2, 0);
    // Without any of the three texts the height is 0, and the grid starts at the top of the page.
    m_titleHeight = top > 0 ? top + pointsAt(6, m_dpi) : 0;
}

// Cuts the rows into pages by their heights. The list starts with 0 and ends with the row total,
// and page p holds the rows from entry p up to entry p + 1: 50 rows at 20 a page give 0, 20, 40,
// 50. A sheet without rows gives 0, 0, which is still one page.
void TGridSheetLayout::cutPages()
{
    const qreal scale = m_pages.Scale;
    // Page heights are divided by the scale to match the unscaled rows: 700 at 0.7 holds 1000. The
    // title block takes its room from the first page alone.
    qreal room = (m_bodyHeight - m_titleHeight) / scale;
    qreal y = m_headingHeight;
    m_pageFirst = {0};
    const int total = m_rows + (m_hasFooter ? 1 : 0);
    for (int r = 0; r < total; ++r) {
        ++m_work.RowsPlaced;
        const qreal height = rowHeight(r);
        // The second test keeps a row that is higher than the page on the page it begins; without
        // it, a page with no rows would be put before that row.
        if (y + height > room && r > m_pageFirst.last()) {
            m_pageFirst << r;
            room = m_bodyHeight / scale;
            y = m_headingHeight;
        }
        y += height;
    }
    m_pageFirst << total;
    m_pages.Pages = int(m_pageFirst.size()) - 1;
}

// May be called again for another page size or device. Texts are measured again when the
// resolution differs; the other steps run each time, and in this order: the headings need the
// column widths, and the page cut needs the scale, the heading height and the title height.
TGridSheetPages TGridSheetLayout::LayOut(QPaintDevice* device, const QSizeF& page)
{
    if (device->logicalDpiY() != m_dpi)
        measure(device);
    m_pageWidth = page.width();
    // Twice the font height is kept at the foot of the page for the line and the page number.
    m_pageFooterHeight = QFontMetricsF(m_pageFont, device).height() * 2;
    m_bodyHeight = page.height() - m_pageFooterHeight;
    sizeColumns(m_pageWidth);
    layOutHeading(device);
    layOutTitle(device, m_pageWidth);
    // The size is given in the grid's units, so at a scale of 0.5 it is twice the body of the
    // paper page.
    m_pages.PageSize = QSizeF(m_pageWidth, m_bodyHeight) / m_pages.Scale;
    cutPages();
    return m_pages;
}

// ---------------------------------------------------------------- painting

const QFont& TGridSheetLayout::fontOf(const PlacedText& text) const
{
    // 1 is the title, 2 the company and condition lines, and any other number a heading.
    return text.Font == 1 ? m_titleFont : text.Font == 2 ? m_infoFont : m_headingFont;
}

void TGridSheetLayout::paintPlaced(QPainter& painter, const PlacedText& text) const
{
    painter.setFont(fontOf(text));
    // Headings use the line height and side margin they were wrapped with; the title block was
    // wrapped without a margin.
    const qreal line = text.Font == 0 ? m_lineHeight : painter.fontMetrics().lineSpacing();
    const qreal inner = text.Font == 0 ? m_margin : 0;
    // Centred in its cell from top to bottom.
    qreal top = text.Rect.top() + (text.Rect.height() - text.Lines.size() * line) / 2;
    for (const QString& lineText : text.Lines) {
        const QRectF rect(text.Rect.left() + inner, top, text.Rect.width() - 2 * inner, line);
        const Qt::Alignment align = text.Align == 2   ? Qt::AlignHCenter
                                    : text.Align == 1 ? Qt::AlignRight
                                                      : Qt::AlignLeft;
        painter.drawText(rect, int(align | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip),
                         lineText);
        top += line;
    }
}

void TGridSheetLayout::paintHeading(QPainter& painter) const
{
    for (const PlacedText& cell : m_heading) {
        // The fill comes first, or it would cover the frame and the text.
        painter.fillRect(cell.Rect, QColor(0xe0, 0xe0, 0xe0));
        painter.drawRect(cell.Rect);
        paintPlaced(painter, cell);
    }
}

void TGridSheetLayout::paintRow(QPainter& painter, int row, qreal top) const
{
    ++m_work.RowsPainted;
    // The row index after the last data row is the footer, which gets its own background.
    // PaintPage calls this with at least one column, so there is a last one to measure to.
    if (row == m_rows)
        painter.fillRect(QRectF(0, top, m_columns.last().Left + m_columns.last().Width, rowHeight(row)),
                         QColor(0xff, 0xff, 0xe1));
    // The painter's font is changed when the weight changes, not for each cell; the flag starts in
    // step with the plain font set here.
    bool bold = false;
    painter.setFont(m_cellFont);
    for (int c = 0; c < m_columns.size(); ++c) {
        const Cell& cell = cellAt(row, c);
        if (cell.Text.isEmpty())
            continue;
        if (cell.Bold != bold) {
            bold = cell.Bold;
            painter.setFont(bold ? m_boldFont : m_cellFont);
        }
        const Column& column = m_columns[c];
        // Text drawn at a point stands on its baseline, so the ascent of the font in use is added
        // to the top of the row.
        qreal baseline = top + m_padding + (bold ? m_boldAscent : m_ascent);
        const QStringList lines = cell.Text.contains(QLatin1Char('\n')) ? cell.Text.split(QLatin1Char('\n'))
                                                                        : QStringList{cell.Text};
        for (const QString& line : lines) {
            // The stored width is that of the widest line. It serves a single line as it is, but
            // with several lines each is measured, or the shorter ones would be aligned wrongly.
            const qreal width =
                lines.size() == 1 ? qreal(cell.Width) : painter.fontMetrics().horizontalAdvance(line);
            qreal x = column.Left + m_margin;
            // In a column at 100 that is 60 wide, with a margin of 3, a text of 20 starts at 137
            // on the right and at 120 when centred.
            if (cell.Align == 1)
                x = column.Left + column.Width - m_margin - width;
            else if (cell.Align == 2)
                x = column.Left + (column.Width - width) / 2;
            painter.drawText(QPointF(x, baseline), line);
            ++m_work.TextsDrawn;
            baseline += m_lineHeight;
        }
    }
}

// Draws one page, counted from 0; a number out of range draws nothing. The painter is restored
// before the page footer, which is therefore placed in page units without the title's shift or the
// grid's scale.
void TGridSheetLayout::PaintPage(QPainter& painter, int page) const
{
    if (page < 0 || page >= m_pages.Pages)
        return;
    painter.save();
    QPen pen(Qt::black);
    pen.setWidthF(pointsAt(0.5, m_dpi));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (page == 0) {
        for (const PlacedText& text : m_title)
            paintPlaced(painter, text);
        // The title block stands on the first page, and the shift puts the grid under it, as
        // cutPages reckoned.
        painter.translate(0, m_titleHeight);
    }
    painter.scale(m_pages.Scale, m_pages.Scale);
    // The scale would thin the lines as well, so the pen is widened by as much: at a scale of 0.5
    // it is one point wide and comes out at half a point.
    pen.setWidthF(pointsAt(0.5, m_dpi) / m_pages.Scale);
    painter.setPen(pen);
    if (!m_columns.isEmpty()) {
        paintHeading(painter);
        const qreal right = m_columns.last().Left + m_columns.last().Width;
        QList<QLineF> lines;
        qreal y = m_headingHeight;
        for (int r = m_pageFirst[page]; r < m_pageFirst[page + 1]; ++r) {
            paintRow(painter, r, y);
            y += rowHeight(r);
            lines << QLineF(0, y, right, y);
        }
        // By now y is the bottom of the page's last row, so the upright lines end there and not at
        // the foot of the page.
        for (const Column& column : m_columns)
            lines << QLineF(column.Left, m_headingHeight, column.Left, y);
        lines << QLineF(right, m_headingHeight, right, y);
        painter.drawLines(lines);
    }
    painter.restore();

    // The page footer: a line, and the page numbers on the right under it.
    painter.save();
    painter.setFont(m_pageFont);
    // With a footer height of 40 the line lies 10 under the body, and the text has the other 30.
    const qreal top = m_bodyHeight + m_pageFooterHeight / 4.0;
    painter.drawLine(QPointF(0, top), QPointF(m_pageWidth, top));
    painter.drawText(QRectF(0, top, m_pageWidth, m_pageFooterHeight * 0.75),
                     Qt::AlignRight | Qt::AlignVCenter, TGridPrinter::PageText(page + 1, m_pages.Pages));
    painter.restore();
}

// ---------------------------------------------------------------- printing

namespace {

// Reads the grid with a callback that reports to the wait box. Up to kWaitRows rows the callback
// answers true without a step, so the box does not come up and the reading runs to its end.
bool readSheet(TGridSheetLayout& layout, QTableView* grid, const TGridSheet& sheet, const QStringList& footer,
               TGridPrintWait& wait)
{
    return layout.Read(grid, sheet, footer, [&wait](int done, int total) {
        return total <= TGridPrinter::kWaitRows ||
               wait.Step(QStringLiteral("正在读取表格：第 %1 行，共 %2 行").arg(done).arg(total), done,
                         total);
    });
}

// Stops a print part way. A print job is abandoned. A preview's pages are
// kept: they belong to the printer, and the preview goes on showing them
// until it closes; abandoning its job would free them under the preview,
// and once more when the printer goes.
void stopPrint(QPrinter* printer, QPainter& painter)
{
    const QPaintEngine* engine = printer->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Picture)
        printer->abort();
    // Ending the painter finishes the job, so a job that is to be dropped has to be aborted before
    // this.
    painter.end();
}

// Lays out and draws all pages and gives their number. Zero means that the printer could not be
// started or the user stopped the work; callers take it as not printed.
int printSheet(QPrinter* printer, TGridSheetLayout& layout, TGridPrintWait& wait)
{
    QPainter painter;
    if (!painter.begin(printer))
        return 0;
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    const int pages = layout.LayOut(printer, page.size()).Pages;
    const bool waiting = layout.RowCount() > TGridPrinter::kWaitRows;
    for (int n = 0; n < pages; ++n) {
        // A new page is asked for between pages, not after the last one, which would leave a blank
        // sheet.
        if (n > 0)
            printer->newPage();
        layout.PaintPage(painter, n);
        if (waiting &&
            !wait.Step(QStringLiteral("正在生成打印页：已完成 %1 页，共 %2 页").arg(n + 1).arg(pages), n + 1,
                       pages)) {
            stopPrint(printer, painter);
            return 0;
        }
    }
    painter.end();
    return pages;
}

} // namespace

QString TGridPrinter::PageText(int page, int pages)
{
    return QStringLiteral("第 %1 页  共 %2 页").arg(page).arg(pages);
}

int TGridPrinter::Print(QPrinter* printer, QTableView* grid, const TGridSheet& sheet,
                        const QStringList& footer)
{
    // One wait box serves the reading and the painting, so a stop in either ends the print. A null
    // grid reads as an empty sheet and still gives one page.
    TGridPrintWait wait(grid ? grid->window() : nullptr);
    TGridSheetLayout layout;
    if (!readSheet(layout, grid, sheet, footer, wait))
        return 0;
    return printSheet(printer, layout, wait);
}

// Prints a sheet that has already been read. The layout is laid out again for this printer, so its
// page results are those of the latest call.
int TGridPrinter::Print(QPrinter* printer, TGridSheetLayout& layout, QWidget* waitParent)
{
    TGridPrintWait wait(waitParent);
    return printSheet(printer, layout, wait);
}

void TGridPrinter::Preview(QPrinter* printer, QTableView* grid, const TGridSheet& sheet,
                           const QStringList& footer, QWidget* parent)
{
    TGridSheetLayout layout;
    {
        // The inner block removes the wait box before the preview opens; an application-modal box
        // left up would keep the user from it.
        TGridPrintWait wait(parent);
        if (!readSheet(layout, grid, sheet, footer, wait))
            return;
    }
    QPrintPreviewDialog dialog(printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    // Runs each time the preview needs its pages. It uses the locals by reference, which holds
    // because exec below returns before they go.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        // The pages shown are gone while they are painted again (for another
        // orientation or paper): the preview is not drawn until the new ones
        // are there.
        auto* view = dialog.findChild<QPrintPreviewWidget*>();
        if (view)
            view->setUpdatesEnabled(false);
        // The pages may be asked for before the dialog is on the screen; the wait box then belongs
        // to the caller's window.
        const int pages = Print(target, layout, dialog.isVisible() ? static_cast<QWidget*>(&dialog) : parent);
        if (view)
            view->setUpdatesEnabled(true);
        // Stopping the painting closes the preview. The call is queued, so that the dialog is not
        // closed in the middle of its own request for pages.
        if (pages == 0)
            QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
    });
    dialog.exec();
}

// The grid is read after the dialog was accepted. False stands for a cancelled dialog as well as
// for a print that was stopped or could not start.
bool TGridPrinter::PrintWithDialog(QPrinter* printer, QTableView* grid, const TGridSheet& sheet,
                                   const QStringList& footer, QWidget* parent)
{
    QPrintDialog dialog(printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return Print(printer, grid, sheet, footer) > 0;
}

// The dialog writes accepted settings into the printer itself, so its result is not needed here.
void TGridPrinter::PageSetup(QPrinter* printer, QWidget* parent)
{
    QPageSetupDialog dialog(printer, parent);
    dialog.exec();
}
