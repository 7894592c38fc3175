#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

class QPaintDevice;
class QPainter;
class QPrinter;
class QTableView;
class QWidget;

// What a printed grid sheet carries above the grid.
struct TGridSheet
{
    QString Title;       // centred, bold, 18 point
    QString CompanyName; // 11 point
    QString Condition;   // 11 point
};

// How a sheet lies on its pages: the grid is laid out on pages of PageSize
// (in the device's units) and drawn Scale times as large.
struct TGridSheetPages
{
    qreal Scale = 1;
    QSizeF PageSize;
    int Pages = 1;
};

// The work a sheet's layout has done, counted: it grows with the rows and
// the pages, never faster.
struct TGridSheetWork
{
    qint64 CellsRead = 0;     // shown texts taken from the grid
    qint64 TextsMeasured = 0; // texts measured with their font
    qint64 RowsPlaced = 0;    // rows looked at while cutting the sheet into pages
    qint64 RowsPainted = 0;   // rows looked at while painting pages
    qint64 TextsDrawn = 0;    // texts drawn on pages
    qint64 Measures = 0;      // times the sheet was measured for a device
};

// Told how far a long piece of work is (done of total); answers false to
// stop it.
using TGridSheetGoing = std::function<bool(int done, int total)>;

// A grid's sheet on paper: read from the grid once, measured once for the
// device's resolution, then cut into pages for a page size (again, cheaply,
// for another size) and painted page by page.
//
// Every cell is the text its grid draws (GridCellText: money with its
// decimals and grouping, dates as shown), with the cell's alignment and
// boldness; the footer's texts are printed as given. A column is at least
// as wide as its widest cell and footer text, so no cell is ever broken or
// cut; only the headings wrap. A sheet that fits the page is spread over
// its width; a sheet whose columns need more than the page's width is laid
// out wider (up to a quarter more, so that the headings wrap less) and
// drawn smaller. The headings repeat on every page; the title, the shop's
// name and the condition line stand above the grid on the first page; every
// page ends with the page footer "第 n 页  共 m 页" on the right under a line.
class TGridSheetLayout
{
public:
    TGridSheetLayout();

    // Reads the grid's shown columns (in their shown order), their titles,
    // the shown rows with every cell as the grid draws it, and the footer's
    // texts (by model column; an empty list prints no footer row). going is
    // told the rows read every few rows; false when it stopped the reading.
    bool Read(QTableView* grid, const TGridSheet& sheet, const QStringList& footer,
              const TGridSheetGoing& going = {});

    // Lays the sheet out for pages whose printable area has the size on the
    // device (in its units): measures the texts when the device has another
    // resolution than the last time, sizes the columns and cuts the rows into
    // pages.
    TGridSheetPages LayOut(QPaintDevice* device, const QSizeF& page);
    // Paints a page (from 0) of the last layout, its printable area's top
    // left corner at the painter's origin, in the device's units.
    void PaintPage(QPainter& painter, int page) const;

    int RowCount() const { return m_rows; }
    int ColumnCount() const { return int(m_columns.size()); }
    bool HasFooterRow() const { return m_hasFooter; }
    // A cell's text as printed (row RowCount() is the footer row).
    QString Text(int row, int column) const;
    // The width the cell's text takes, and the column's on paper before the
    // sheet is drawn smaller (device units of the last layout).
    qreal TextWidth(int row, int column) const;
    qreal ColumnWidth(int column) const;
    // The space kept between a cell's text and its lines on either side.
    qreal CellMargin() const { return m_margin; }
    // The lines a column's heading (its last level) is printed in.
    QStringList HeadingLines(int column) const;
    const TGridSheetPages& Pages() const { return m_pages; }
    const TGridSheetWork& Work() const { return m_work; }

private:
    struct Cell
    {
        QString Text;
        float Width = 0;
        quint8 Align = 0; // 0 left, 1 right, 2 centre
        bool Bold = false;
    };
    struct Column
    {
        int Logical = -1;
        QStringList Levels;    // the title's levels, top first
        qreal Widest = 0;      // the widest cell and footer text
        qreal HeadingMin = 0;  // the widest part of the heading no line breaks
        qreal HeadingText = 0; // the heading's width on as few lines as it has
        qreal Width = 0;
        qreal Left = 0;
    };
    // A title over neighbouring columns whose titles share their levels down
    // to this one (see TBandedHeaderView).
    struct Band
    {
        int Level = 0;
        int First = 0;
        int Last = 0;
        qreal Min = 0;  // the widest part of its title no line breaks
        qreal Text = 0; // its title's width on one line
    };
    struct PlacedText
    {
        QRectF Rect;
        QStringList Lines;
        int Font = 0; // 0 heading, 1 title, 2 shop and condition
        int Align = 0;
    };

    void clear();
    bool readRows(QTableView* grid, const TGridSheetGoing& going, const bool& changed);
    void findBands();
    void measure(QPaintDevice* device);
    void sizeColumns(qreal width);
    void layOutHeading(QPaintDevice* device);
    void layOutTitle(QPaintDevice* device, qreal width);
    void cutPages();
    const Cell& cellAt(int row, int column) const
    {
        return m_cells[qsizetype(row) * m_columns.size() + column];
    }
    qreal rowHeight(int row) const { return m_lines[row] * m_lineHeight + 2 * m_padding; }
    const QFont& fontOf(const PlacedText& text) const;
    void paintPlaced(QPainter& painter, const PlacedText& text) const;
    void paintHeading(QPainter& painter) const;
    void paintRow(QPainter& painter, int row, qreal top) const;

    TGridSheet m_sheet;
    QList<Column> m_columns;
    QList<Band> m_bands;
    QList<Cell> m_cells;   // row by row, the footer row last
    QList<quint8> m_lines; // the lines of each row, the footer row last
    int m_rows = 0;
    bool m_hasFooter = false;

    // Measured for the device's resolution.
    int m_dpi = 0;
    QFont m_cellFont, m_boldFont, m_headingFont, m_titleFont, m_infoFont, m_pageFont;
    qreal m_margin = 0, m_padding = 0, m_lineHeight = 0, m_ascent = 0, m_boldAscent = 0;

    // Laid out for a page.
    TGridSheetPages m_pages;
    qreal m_pageWidth = 0, m_bodyHeight = 0, m_pageFooterHeight = 0, m_titleHeight = 0;
    QList<PlacedText> m_title;
    QList<PlacedText> m_heading;
    qreal m_headingHeight = 0;
    QList<int> m_pageFirst; // the first row of each page, then the end
    mutable TGridSheetWork m_work;
};

// Prints grids as sheets (see TGridSheetLayout), to a printer or a PDF
// file, directly or through the print preview. While a long sheet is read,
// laid out or printed, a wait box shows how far it is, the program stays
// alive, and 取消 stops it.
class TGridPrinter
{
public:
    TGridPrinter() = delete;

    // A sheet of more rows than this is read and printed under the wait box.
    static constexpr int kWaitRows = 200;

    // Prints on the printer as it is set up; answers the number of pages,
    // 0 when stopped.
    static int Print(QPrinter* printer, QTableView* grid, const TGridSheet& sheet, const QStringList& footer);
    // Prints a read sheet; the wait box, when the sheet asks for one, is
    // put over waitParent. Answers the number of pages, 0 when stopped.
    static int Print(QPrinter* printer, TGridSheetLayout& layout, QWidget* waitParent = nullptr);
    // The print preview dialog (modal), from which the sheet can be printed.
    // The sheet is read once; a zoom only draws its pages larger.
    static void Preview(QPrinter* printer, QTableView* grid, const TGridSheet& sheet,
                        const QStringList& footer, QWidget* parent);
    // The print dialog, then the print; false when cancelled or stopped.
    static bool PrintWithDialog(QPrinter* printer, QTableView* grid, const TGridSheet& sheet,
                                const QStringList& footer, QWidget* parent);
    // The page set-up dialog of the printer.
    static void PageSetup(QPrinter* printer, QWidget* parent);
    // The page footer text.
    static QString PageText(int page, int pages);
};
