/*
 * Shows the month figures of one year in a grid, with a row per employee or per item category
 * depending on the kind passed in. The constructor loads the rows, and the months are filled only
 * when Calculate runs. The flag m_calculated ties the parts together: Calculate or a change
 * handler sets it and then calls ResetResult, which keeps or clears the months accordingly and
 * lets updateState switch the buttons.
 */
#include "reports/ui/fm_MonthTurnoverContrastSheet.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "reports/TurnoverColumnModel.h"
#include "reports/ui/ReportParts.h"
#include "reports/ui/TurnoverSheetGrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

Tfm_MonthTurnoverContrastSheet::Tfm_MonthTurnoverContrastSheet(TMonthContrastSheet::Kind kind,
                                                               const QSqlDatabase& db, QWidget* parent)
    : TStatisticSheetWindow(db, parent), m_kind(kind)
{
    const bool employees = kind == TMonthContrastSheet::Employees;
    setWindowTitle(employees ? QStringLiteral("员工每月业绩对比表")
                             : QStringLiteral("项目种类月营业额比较表"));
    resize(1100, 600);
    m_model = new TTurnoverColumnModel(this);
    // Only the column list is taken from this temporary, so it gets an empty connection.
    // applyFilter later looks up intJobID or intParentID among these fields.
    m_model->SetFields(TMonthContrastSheet(QSqlDatabase(), kind).Fields());

    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("ComboBox_Year"));
    ReportParts::NewSheetCommands(this, m_total, m_export);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("营业年份"), this));
    top->addWidget(m_year);
    // For item categories both boxes stay null, so code shared by the two kinds has to test m_kind
    // or the pointer before using them.
    if (employees) {
        m_job = new QComboBox(this);
        m_job->setObjectName(QStringLiteral("ComboBox_PersCategory"));
        m_itemKind = new QComboBox(this);
        m_itemKind->setObjectName(QStringLiteral("ComboBox_ItemKind"));
        m_job->setMinimumContentsLength(10);
        m_itemKind->setMinimumContentsLength(10);
        top->addWidget(new QLabel(QStringLiteral("工种过滤"), this));
        top->addWidget(m_job);
        top->addWidget(new QLabel(QStringLiteral("项目类别"), this));
        top->addWidget(m_itemKind);
    }
    top->addStretch(1);
    top->addWidget(m_total);
    top->addWidget(m_export);

    m_grid = new TTurnoverSheetGrid(m_model, 2, this);
    m_grid->View()->setObjectName(QStringLiteral("DBGridEh_Details"));
    m_grid->SetFooterCaption(QStringLiteral("vhrName"), QStringLiteral("总计"));
    m_grid->SetFooterVisible(true);

    m_progressArea = ReportParts::NewProgressArea(QStringLiteral("计算进度"), &m_progress, this);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar_Panel0"));
    auto* bottom = new QHBoxLayout;
    if (!employees) {
        m_tabs = new QTabBar(this);
        m_tabs->setObjectName(QStringLiteral("TabSet_ItemMode"));
        m_tabs->setShape(QTabBar::RoundedSouth);
        m_tabs->addTab(QStringLiteral("0.全部"));
        m_tabs->addTab(QStringLiteral("1.服务项目"));
        m_tabs->addTab(QStringLiteral("2.产品销售"));
        bottom->addWidget(m_tabs);
    }
    bottom->addWidget(m_status, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_progressArea);
    layout->addLayout(bottom);

    // Preparing: years, filters, rows.
    QStringList years;
    // Without the data-access object the year box stays empty, and Calculate then refuses to run.
    if (dm_DAO)
        dm_DAO->ListSaleYears(years);
    m_year->addItems(years);
    const QString thisYear =
        (dm_Common ? dm_Common->GetNow() : QDateTime::currentDateTime()).toString(QStringLiteral("yyyy"));
    // indexOf gives -1 when the current year has no entry; the lower bound of 0 then picks the
    // first year listed.
    m_year->setCurrentIndex(std::max(int(years.indexOf(thisYear)), 0));
    if (employees) {
        m_job->addItem(QStringLiteral("00000.全部"), 0);
        m_itemKind->addItem(QStringLiteral("00000.全部"), 0);
        if (dm_DAO) {
            ReportParts::AddJobs(m_job);
            TPickList kinds;
            dm_DAO->FillItemCategoryList(kinds, 0, true);
            for (int i = 0; i < kinds.count(); ++i)
                m_itemKind->addItem(kinds.textAt(i), kinds.idAt(i));
        }
        m_job->setCurrentIndex(0);
        m_itemKind->setCurrentIndex(0);
    }
    // The rows have to be in the model before applyFilter, which counts the visible ones for the
    // status line.
    run([this] { TMonthContrastSheet(this->db(), m_kind).FillRows(*m_model); });
    applyFilter();
    // The export stays offered until the first computation sets the
    // buttons.
    m_total->setEnabled(true);
    m_export->setEnabled(true);

    // Connected only after the boxes are filled and preset, so the initial choices above do not
    // set off the handlers.
    connect(m_year, &QComboBox::currentIndexChanged, this, [this] {
        m_calculated = false;
        ResetResult();
    });
    if (employees) {
        connect(m_job, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
        // The item category is an input of the calculation, so a change discards the months; the
        // job above only selects among rows already loaded.
        connect(m_itemKind, &QComboBox::currentIndexChanged, this, [this] {
            m_calculated = false;
            ResetResult();
        });
    } else {
        connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
            m_itemMode = index;
            applyFilter();
        });
    }
    connectCommands([this] { Calculate(); });
}

void Tfm_MonthTurnoverContrastSheet::applyFilter()
{
    int value = 0;
    QString field;
    if (m_kind == TMonthContrastSheet::Employees) {
        value = m_job->currentIndex() > 0 ? m_job->currentData().toInt() : 0;
        field = QStringLiteral("intJobID");
    } else {
        // Maps the tab index to the parent category, so the tabs must keep their order: tab 1
        // gives 3, tab 2 gives 4, and tab 0 gives 0 for no filter. With tab 2 chosen, a row whose
        // intParentID is 3 is hidden.
        value = m_itemMode == 1 ? 3 : m_itemMode == 2 ? 4 : 0;
        field = QStringLiteral("intParentID");
    }
    if (value == 0) {
        m_model->SetRowFilter({});
    } else {
        const int column = m_model->FieldIndex(field);
        // The model keeps the filter after this method returns, so the lambda holds its own copies
        // of the pointer, column and value.
        TTurnoverColumnModel* model = m_model;
        m_model->SetRowFilter(
            [model, column, value](int row) { return model->Value(row, column).toInt() == value; });
    }
    m_grid->UpdateFooter();
    m_status->setText((m_kind == TMonthContrastSheet::Employees ? QStringLiteral("员工数：")
                                                                : QStringLiteral("项目种类数：")) +
                      QString::number(m_model->VisibleRowCount()));
}

void Tfm_MonthTurnoverContrastSheet::Calculate()
{
    // An empty or non-numeric text converts to 0 and is refused before the progress area appears.
    const int year = m_year->currentText().toInt();
    if (year <= 0)
        RaiseError(QStringLiteral("未选择营业年份"));
    // 0 stands for all categories. It results both from the first entry and from the missing box
    // of the item category sheet.
    const int itemKind = m_itemKind && m_itemKind->currentIndex() > 0 ? m_itemKind->currentData().toInt() : 0;
    m_progressArea->show();
    // A range of 0 to 0 would turn the Qt bar into a busy indicator, so the upper end is at least
    // 1 even with no visible rows.
    m_progress->setRange(0, std::max(m_model->VisibleRowCount(), 1));
    m_progress->setValue(0);
    // Held until the method ends, so the progress area is also hidden when the calculation throws.
    const ReportParts::THideWhenDone done(m_progressArea);
    TMonthContrastSheet(db(), m_kind).Calculate(*m_model, year, itemKind, [this](int row, int) {
        m_progress->setValue(row);
        // Painted at once, because no paint events are handled while the calculation keeps this
        // thread busy.
        m_progress->repaint();
    });
    // Must come before ResetResult, which would otherwise clear the months just computed. If the
    // calculation throws, this line is not reached and the flag keeps its value.
    m_calculated = true;
    m_grid->View()->scrollToTop();
    ResetResult();
}

// Serves both directions: with the flag false it empties the months, with the flag true it only
// refreshes the footer, buttons and status. Callers therefore set m_calculated first.
void Tfm_MonthTurnoverContrastSheet::ResetResult()
{
    if (!m_calculated)
        TMonthContrastSheet::ClearMonths(*m_model);
    m_grid->UpdateFooter();
    updateState();
}

void Tfm_MonthTurnoverContrastSheet::updateState()
{
    // The two buttons are opposites: figures can be computed while there are none, and exported
    // once there are.
    m_total->setEnabled(!m_calculated);
    m_export->setEnabled(m_calculated);
    m_status->setText((m_kind == TMonthContrastSheet::Employees ? QStringLiteral("员工数：")
                                                                : QStringLiteral("项目种类数：")) +
                      QString::number(m_model->VisibleRowCount()));
}

// The kind is fixed here for the window's lifetime; ItemModeTabs() returns null for this sheet.
Tfm_EmployeeMonthTurnoverContrastSheet::Tfm_EmployeeMonthTurnoverContrastSheet(const QSqlDatabase& db,
                                                                               QWidget* parent)
    : Tfm_MonthTurnoverContrastSheet(TMonthContrastSheet::Employees, db, parent)
{}

void Tfm_EmployeeMonthTurnoverContrastSheet::Execute(const QSqlDatabase& db)
{
    ReportParts::ExecuteModal<Tfm_EmployeeMonthTurnoverContrastSheet>(db);
}

// For this kind JobBox() and ItemKindBox() return null, and the tabs take over the filtering.
Tfm_ItemKindTurnoverMonthContrastSheet::Tfm_ItemKindTurnoverMonthContrastSheet(const QSqlDatabase& db,
                                                                               QWidget* parent)
    : Tfm_MonthTurnoverContrastSheet(TMonthContrastSheet::ItemKinds, db, parent)
{}

void Tfm_ItemKindTurnoverMonthContrastSheet::Execute(const QSqlDatabase& db)
{
    ReportParts::ExecuteModal<Tfm_ItemKindTurnoverMonthContrastSheet>(db);
}
