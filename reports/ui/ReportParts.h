#pragma once

#include <QDate>
#include <QString>
#include <utility>

class QAbstractItemModel;
class QComboBox;
class QProgressBar;
class QPushButton;
class QTableView;
class QWidget;
class TGridFooter;
class Tfrm_DateRangePanel;

// The parts the statistic sheet windows share: their result grid, the day
// range and job choosers, the progress line and the export and print
// commands.
namespace ReportParts {

// Shows a window modally: the static Execute of every report window.
template <class Form, class... Args> void ExecuteModal(Args&&... args)
{
    Form form(std::forward<Args>(args)...);
    form.exec();
}

// Today by the common module's clock, or the machine's without it.
QDate CommonToday();

// A read-only result grid over the model: banded titles ("a|b"), whole
// rows selected, no row numbers.
QTableView* NewResultGrid(QWidget* parent, const QString& objectName, QAbstractItemModel* model);

// The day range panel, set to today.
Tfrm_DateRangePanel* NewDayRangePanel(QWidget* parent);

// Adds the jobs to the box.
void AddJobs(QComboBox* box);
// Refills the box, quietly: "00000.全部" first, then the jobs; the first is
// chosen. The box is as wide as its longest job.
void ResetJobList(QComboBox* box);

// A caption with a progress bar beside it, hidden except while working.
QWidget* NewProgressArea(const QString& caption, QProgressBar** bar, QWidget* parent);

// Hides a progress area however the work ends.
class THideWhenDone
{
public:
    explicit THideWhenDone(QWidget* area) : m_area(area) {}
    ~THideWhenDone();
    THideWhenDone(const THideWhenDone&) = delete;
    THideWhenDone& operator=(const THideWhenDone&) = delete;

private:
    QWidget* m_area;
};

// The commands of a statistic sheet: "提取数据" and "导出表格", with
// "设置统计大类" between them where asked for.
void NewSheetCommands(QWidget* parent, QPushButton*& total, QPushButton*& exportButton,
                      QPushButton** classes = nullptr);

// Exports the grid through the common module's export.
void ExportGrid(QTableView* grid);
// The print preview of the grid, landscape, under the title, with the
// footer row.
void PreviewGrid(QTableView* grid, const QString& title, const TGridFooter* footer, QWidget* parent);

} // namespace ReportParts
