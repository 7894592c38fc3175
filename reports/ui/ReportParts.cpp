/*
 * Makes the widgets that the statistic sheets have in common and passes their grids on to export
 * and print preview. The makers give their widgets a Qt parent, which owns them, and hand back
 * pointers for the window to lay out and connect. The clock, the job list and the export come from
 * shared modules that may be absent: the date then falls back to the machine's, and the other two
 * do nothing.
 */
#include "reports/ui/ReportParts.h"

#include "core/PickList.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/frm_DateRangePanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

namespace ReportParts {

QDate CommonToday()
{
    return (dm_Common ? dm_Common->GetNow() : QDateTime::currentDateTime()).date();
}

QTableView* NewResultGrid(QWidget* parent, const QString& objectName, QAbstractItemModel* model)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(objectName);
    grid->setHorizontalHeader(new TBandedHeaderView(grid));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    return grid;
}

Tfrm_DateRangePanel* NewDayRangePanel(QWidget* parent)
{
    auto* dates = new Tfrm_DateRangePanel(parent);
    dates->setObjectName(QStringLiteral("frm_DateRangePanel_Date"));
    dates->Initialize();
    const QDate today = CommonToday();
    dates->SetStartDate(today);
    dates->SetEndDate(today);
    dates->SetRefDate(today);
    dates->Select(TDateRangeChoice::Day);
    return dates;
}

// Appends without clearing, the job id going in as item data. Without the data module the box
// keeps what it had, which after ResetJobList is just the first entry, with id 0.
void AddJobs(QComboBox* box)
{
    if (!dm_DAO)
        return;
    TPickList jobs;
    dm_DAO->FillJobList(jobs);
    for (int i = 0; i < jobs.count(); ++i)
        box->addItem(jobs.textAt(i), jobs.idAt(i));
}

void ResetJobList(QComboBox* box)
{
    // Refilled with the window up: the box widens to its longest job.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Clearing, filling and selecting would each signal a change of index. Listeners hear nothing
    // of the refill, so a caller that depends on the choice must read it afterwards.
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(QStringLiteral("00000.全部"), 0);
    AddJobs(box);
    box->setCurrentIndex(0);
}

QWidget* NewProgressArea(const QString& caption, QProgressBar** bar, QWidget* parent)
{
    auto* area = new QWidget(parent);
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption, area));
    *bar = new QProgressBar(area);
    layout->addWidget(*bar, 1);
    // Hidden explicitly, so the area stays hidden when its parent window is shown; the working
    // code has to show it.
    area->hide();
    return area;
}

// Runs on an early return or an exception too. The guard does not show the area, and the area must
// outlive it.
THideWhenDone::~THideWhenDone()
{
    m_area->hide();
}

void NewSheetCommands(QWidget* parent, QPushButton*& total, QPushButton*& exportButton, QPushButton** classes)
{
    total = new QPushButton(QStringLiteral("提取数据"), parent);
    total->setObjectName(QStringLiteral("Btn_Total"));
    // Made between the other two because Qt's default tab order follows creation; the buttons are
    // not laid out here.
    if (classes) {
        *classes = new QPushButton(QStringLiteral("设置统计大类"), parent);
        (*classes)->setObjectName(QStringLiteral("Btn_SetItemKindCategory"));
    }
    exportButton = new QPushButton(QStringLiteral("导出表格"), parent);
    exportButton->setObjectName(QStringLiteral("Btn_ExportSheet"));
}

void ExportGrid(QTableView* grid)
{
    if (dm_Common)
        dm_Common->ExportGrid(grid);
}

// The footer must not be null: its texts are taken at the moment of the call, so bring it up to
// date first. The second and third title lines stay blank.
void PreviewGrid(QTableView* grid, const QString& title, const TGridFooter* footer, QWidget* parent)
{
    QPrinter printer;
    printer.setPageOrientation(QPageLayout::Landscape);
    TGridPrinter::Preview(&printer, grid, {title, QString(), QString()}, footer->Texts(), parent);
}

} // namespace ReportParts
