/*
 * Edits commission and turnover settings per item for a job or an employee. The left lists choose
 * the owner and the right filters choose the items; m_settings holds the current owner and card
 * type and answers each cell, while the grid model keeps only the item rows. A change of owner
 * goes through ownerChanged, which tells m_settings first and then reloads the grid with
 * reopenGrid. Switching between commission and turnover loads nothing and only hides or shows
 * columns.
 */
#include "commission/ui/fm_PersGainSetting.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/FrozenColumns.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The model's columns come in three blocks: 0 to 3 describe the item, 4 to 7 are costs, and from 8
// on there is one per descriptor. Column 5 is thus cost column 1, and column 10 is descriptor 2.
constexpr int kFixedColumns = 8; // code, name, share, short code, four cost columns
constexpr int kShareColumn = 2;
constexpr int kFirstCost = 4;

} // namespace

// The item grid: the item rows of the current filters; value and cost
// cells answered and written by the settings.
class TPersGainGridModel : public QAbstractTableModel
{
public:
    // Keeps a reference to the settings, so they must exist whenever a view asks for rows, columns
    // or cells.
    TPersGainGridModel(TPersGainSettings& settings, QObject* parent)
        : QAbstractTableModel(parent), m_settings(settings)
    {}

    // A full reset makes the view ask for the column count again too, which follows the current
    // descriptors and not just the rows.
    void setRows(const QList<TPersGainSettings::ItemRow>& rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    // For a change that leaves the rows alone but alters what the settings answer, such as another
    // card type.
    void refresh()
    {
        beginResetModel();
        endResetModel();
    }
    // Sends no signal itself; the caller reloads the rows afterwards, which redraws the cells in
    // the new colour.
    void setAllJobsShown(bool on) { m_allJobs = on; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    // Read from the settings on each call, so the count is never kept here and can't drift from
    // the descriptors used by caption and cell.
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : kFixedColumns + int(m_settings.Descriptors().size());
    }

    QString caption(int column) const
    {
        switch (column) {
        case 0:
            return QStringLiteral("项目编号");
        case 1:
            return m_settings.NameCaption();
        case 2:
            return QStringLiteral("操作份额 %");
        case 3:
            return QStringLiteral("拼音简码");
        default:
            break;
        }
        if (column < kFixedColumns)
            return m_settings.CostCaption(TPersGainSettings::CostColumn(column - kFirstCost));
        return m_settings.Caption(m_settings.Descriptors().at(column - kFixedColumns));
    }

    // Both roles give the same full caption; vertical headers get nothing.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::DisplayRole || role == Qt::UserRole)
            return caption(section);
        return {};
    }

    // Sorts the column into its block by testing the highest block first; with the tests swapped,
    // descriptor columns would be taken for costs. Only cost and descriptor cells can be
    // inherited, so the item's own columns answer false.
    TPersGainSettings::Cell cell(int row, int column) const
    {
        const TPersGainSettings::ItemRow& r = m_rows.at(row);
        if (column >= kFixedColumns)
            return m_settings.ValueCell(r, m_settings.Descriptors().at(column - kFixedColumns));
        if (column >= kFirstCost)
            return m_settings.CostCell(r, TPersGainSettings::CostColumn(column - kFirstCost));
        switch (column) {
        case 0:
            return {r.ShownCode, false};
        case 1:
            return {r.ShownName, false};
        case 2:
            // A missing share is shown as empty and not as 0. Fifteen significant digits without
            // trailing zeros turn 33.5 into "33.5".
            return {r.OperateRate.isNull() ? QString() : QString::number(r.OperateRate.toDouble(), 'g', 15),
                    false};
        default:
            return {r.ShownShortCode, false};
        }
    }

    // Display and edit share one text, so an editor opens with what the cell shows. A foreground
    // colour is given only for inherited cells, and CellInherited relies on that.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int column = index.column();
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return cell(index.row(), column).Text;
        if (role == Qt::ForegroundRole && column >= kFirstCost && cell(index.row(), column).Inherited)
            return TPersGainSettings::InheritedColor();
        if (role == Qt::BackgroundRole) {
            // The share column is tested before the general rule for item columns, which would
            // otherwise cover it as well.
            if (column == kShareColumn)
                return QApplication::palette().color(QPalette::Button);
            if (column < kFirstCost)
                return QApplication::palette().color(QPalette::Window);
            // Tints the cost and descriptor cells while the entry for all jobs is selected, as a
            // sign that the edit isn't for a single job.
            if (m_allJobs)
                return QColor(192, 220, 192);
        }
        if (role == Qt::TextAlignmentRole && column >= kFirstCost)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }

    // Columns 0 to 3 describe the item and can't be edited; setData applies the same limit for
    // calls that don't come from the view.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.column() >= kFirstCost)
            f |= Qt::ItemIsEditable;
        return f;
    }

    // Passes the typed text unparsed to the settings, which store it for the owner selected there.
    // The model keeps no cell values, so there is nothing to update here besides the view.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid() || index.column() < kFirstCost)
            return false;
        const TPersGainSettings::ItemRow& r = m_rows.at(index.row());
        const QString text = value.toString();
        try {
            if (index.column() >= kFixedColumns)
                m_settings.EditValue(r, m_settings.Descriptors().at(index.column() - kFixedColumns), text);
            else
                m_settings.EditCost(r, TPersGainSettings::CostColumn(index.column() - kFirstCost), text);
        } catch (const std::exception& e) {
            Messenger().showMessage(ErrorText(e));
            // Makes the view read the cell again, so the stored value replaces the refused text.
            emit dataChanged(index, index);
            return false;
        }
        // Redraws the row from the first cost to the last descriptor, so that cells whose answer
        // depends on the edited one don't stay stale.
        emit dataChanged(this->index(index.row(), kFirstCost), this->index(index.row(), columnCount() - 1));
        return true;
    }

private:
    TPersGainSettings& m_settings;
    QList<TPersGainSettings::ItemRow> m_rows;
    bool m_allJobs = false;
};

namespace {

// Used for both the job and the employee list; ownerChanged expects a single selected row.
QTableWidget* listGridPersGainSetting(const QString& nameTitle, QWidget* parent)
{
    auto* grid = new QTableWidget(0, 2, parent);
    grid->setHorizontalHeaderLabels({QStringLiteral("编号"), nameTitle});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Selects the first row, so a filled list has an owner to show straight away. An empty list is
// left without a selection, which ownerChanged takes as no owner.
void fillList(QTableWidget* grid, const QList<TPersGainSettings::Person>& people)
{
    grid->setRowCount(int(people.size()));
    for (int i = 0; i < people.size(); ++i) {
        grid->setItem(i, 0, new QTableWidgetItem(people.at(i).Code));
        grid->setItem(i, 1, new QTableWidgetItem(people.at(i).Name));
    }
    if (!people.isEmpty())
        grid->selectRow(0);
}

} // namespace

// Builds the widgets, loads the data, connects the signals and only then picks the first owner.
// Filling the lists before connecting keeps each of them from reloading the grid.
Tfm_PersGainSetting::Tfm_PersGainSetting(const QSqlDatabase& db, const TPersGainSettings::Options& options,
                                         int settingMode, QWidget* parent)
    : QDialog(parent), m_settings(std::make_unique<TPersGainSettings>(db, options))
{
    setWindowTitle(QStringLiteral("员工(工种)销售提成以及业绩计算设置"));
    resize(1100, 640);
    const TPersGainSettings::Options& o = m_settings->Switches();

    auto* menu = new QMenuBar(this);
    QMenu* special = menu->addMenu(QStringLiteral("特殊操作"));
    special->addAction(QStringLiteral("初始化项目提成设置"), this,
                       &Tfm_PersGainSetting::InitialiseCommission);
    special->addAction(QStringLiteral("初始化项目业绩设置"), this, &Tfm_PersGainSetting::InitialiseTurnover);

    m_commissionMode = new QRadioButton(QStringLiteral("员工项目提成"), this);
    m_turnoverMode = new QRadioButton(QStringLiteral("员工项目业绩"), this);
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_commissionMode);
    modes->addWidget(m_turnoverMode);
    modes->addStretch();

    // Left: jobs and employees.
    m_pages = new QTabWidget(this);
    auto* jobPage = new QGroupBox(QStringLiteral("工种提成设定"), m_pages);
    m_jobs = listGridPersGainSetting(QStringLiteral("工种名称"), jobPage);
    m_push = new QCheckBox(
        QStringLiteral("“工种”提成(或成本)参数改变后“工种”所属“员工”提成参数(或成本)与“工种”相应的参数统一"),
        this);
    // Set before its signal is connected, so the option isn't written back to the settings it came
    // from.
    m_push->setChecked(o.PushToEmployees);
    auto* jobLayout = new QVBoxLayout(jobPage);
    jobLayout->addWidget(m_jobs, 1);
    auto* peoplePage = new QGroupBox(QStringLiteral("员工提成设定"), m_pages);
    m_jobFilter = new QComboBox(peoplePage);
    m_people = listGridPersGainSetting(QStringLiteral("人员姓名"), peoplePage);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("工种过滤"), peoplePage));
    filterRow->addWidget(m_jobFilter, 1);
    auto* peopleLayout = new QVBoxLayout(peoplePage);
    peopleLayout->addLayout(filterRow);
    peopleLayout->addWidget(m_people, 1);
    m_pages->addTab(jobPage, QStringLiteral("1.工种提成"));
    m_pages->addTab(peoplePage, QStringLiteral("2.员工提成"));

    // Right: filters, the grid and the hint.
    auto* right = new QWidget(this);
    m_itemTabs = new QTabBar(right);
    m_itemTabs->addTab(QStringLiteral("1.服务项目提成"));
    m_itemTabs->addTab(QStringLiteral("2.销售商品提成"));
    m_category = new QComboBox(right);
    m_shortCode = new QLineEdit(right);
    m_cardPanel = new QWidget(right);
    m_cardType = new QComboBox(m_cardPanel);
    auto* cardLayout = new QHBoxLayout(m_cardPanel);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(new QLabel(QStringLiteral("划卡卡类型"), m_cardPanel));
    cardLayout->addWidget(m_cardType);
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("项目种类过滤"), right));
    filters->addWidget(m_category, 1);
    filters->addWidget(new QLabel(QStringLiteral("拼音简码过滤"), right));
    filters->addWidget(m_shortCode);
    filters->addWidget(m_cardPanel);

    m_sectionPanel = new QGroupBox(QStringLiteral("增加营业额区段"), right);
    m_lower = new QLineEdit(m_sectionPanel);
    m_upper = new QLineEdit(m_sectionPanel);
    auto* addSection = new QPushButton(QStringLiteral("增加"), m_sectionPanel);
    m_sectionBox = new QComboBox(m_sectionPanel);
    auto* deleteSection = new QPushButton(QStringLiteral("删除本区段"), m_sectionPanel);
    auto* sectionLayout = new QHBoxLayout(m_sectionPanel);
    sectionLayout->addWidget(new QLabel(QStringLiteral("下限"), m_sectionPanel));
    sectionLayout->addWidget(m_lower);
    sectionLayout->addWidget(new QLabel(QStringLiteral("上限"), m_sectionPanel));
    sectionLayout->addWidget(m_upper);
    sectionLayout->addWidget(addSection);
    sectionLayout->addWidget(new QLabel(QStringLiteral("区段集"), m_sectionPanel));
    sectionLayout->addWidget(m_sectionBox, 1);
    sectionLayout->addWidget(deleteSection);
    // The controls for turnover sections are built in any case but shown only when the option is
    // on.
    m_sectionPanel->setVisible(o.TurnoverSections);
    connect(addSection, &QPushButton::clicked, this, &Tfm_PersGainSetting::AddSection);
    connect(deleteSection, &QPushButton::clicked, this, &Tfm_PersGainSetting::DeleteSection);

    m_model = new TPersGainGridModel(*m_settings, this);
    m_grid = new QTableView(right);
    m_grid->setHorizontalHeader(new TBandedHeaderView(m_grid));
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A single click only selects; editing starts with a key press or a double click, so a value
    // isn't opened by accident while moving around.
    m_grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                            QAbstractItemView::EditKeyPressed);

    auto* hint = new QHBoxLayout;
    hint->addWidget(new QLabel(QStringLiteral("注意：“"), right));
    auto* grey = new QLabel(QStringLiteral("灰色"), right);
    grey->setStyleSheet(QStringLiteral("color: rgb(170,170,170)"));
    hint->addWidget(grey);
    m_hint = new QLabel(right);
    hint->addWidget(m_hint, 1);
    hint->setSpacing(0);

    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_itemTabs);
    rightLayout->addLayout(filters);
    rightLayout->addWidget(m_sectionPanel);
    rightLayout->addWidget(m_grid, 1);
    rightLayout->addLayout(hint);

    auto* split = new QSplitter(this);
    split->addWidget(m_pages);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    // The two widths add up to the 1100 given to resize above; the stretch factor then gives extra
    // width to the grid side.
    split->setSizes({260, 840});
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(modes);
    layout->addWidget(split, 1);
    // Below both panes: its caption is wider than the job list.
    layout->addWidget(m_push);

    // Loading, with the window not ready.
    (settingMode == 2 ? m_turnoverMode : m_commissionMode)->setChecked(true);
    // Must come before the loops below, which copy the job filter, card types, sections and lists
    // out of the settings.
    m_settings->Load();
    for (int i = 0; i < m_settings->JobFilter().count(); ++i)
        m_jobFilter->addItem(m_settings->JobFilter().textAt(i), m_settings->JobFilter().idAt(i));
    for (int i = 0; i < m_settings->CardTypes().count(); ++i)
        m_cardType->addItem(m_settings->CardTypes().textAt(i), m_settings->CardTypes().idAt(i));
    m_cardPanel->setVisible(m_settings->Switches().DistCardType);
    m_sectionBox->addItems(m_settings->Sections());
    fillList(m_jobs, m_settings->Jobs());
    // Reads the job filter box, so that box has to be filled first.
    fillPeople();
    fillCategories();

    // The two mode buttons exclude each other, so watching one covers both directions. The rows
    // are the same in both modes, so only the columns are set again.
    connect(m_commissionMode, &QRadioButton::toggled, this, [this] {
        if (m_ready)
            applyColumns();
    });
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { ownerChanged(); });
    connect(m_jobs, &QTableWidget::itemSelectionChanged, this, [this] { ownerChanged(); });
    connect(m_people, &QTableWidget::itemSelectionChanged, this, [this] { ownerChanged(); });
    // fillPeople blocks the list's own signals, so ownerChanged is called here once, after the new
    // people are in place.
    connect(m_jobFilter, &QComboBox::currentIndexChanged, this, [this] {
        fillPeople();
        ownerChanged();
    });
    // The categories differ per item tab and are refilled first, because reopenGrid filters by the
    // category selected there.
    connect(m_itemTabs, &QTabBar::currentChanged, this, [this] {
        fillCategories();
        reopenGrid();
    });
    connect(m_category, &QComboBox::currentIndexChanged, this, [this] { reopenGrid(); });
    // Typing "ab" sets the box to "AB", which fires this signal again; the return leaves the
    // reload to that second call, so the items are read once.
    connect(m_shortCode, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text != text.toUpper()) {
            m_shortCode->setText(text.toUpper());
            return;
        }
        reopenGrid();
    });
    // The card type changes cell answers but not the item rows, so a refresh without a new query
    // is enough.
    connect(m_cardType, &QComboBox::currentIndexChanged, this, [this] {
        m_settings->SetCardType(m_cardType->currentData().toInt());
        m_model->refresh();
    });
    connect(m_push, &QCheckBox::toggled, this, [this](bool on) { m_settings->SetPushToEmployees(on); });

    // The lists were filled before the signals were connected, so the first owner must be passed
    // to the settings here.
    ownerChanged();
    m_ready = true;
}

Tfm_PersGainSetting::~Tfm_PersGainSetting() = default;

// Works on a copy of the options, so the caller's own stay unchanged. The push option and the mode
// go in through references and come back with their state at closing.
void Tfm_PersGainSetting::ShowSettings(const QSqlDatabase& db, const TPersGainSettings::Options& options,
                                       bool& push, int& settingMode, QWidget* parent)
{
    TPersGainSettings::Options o = options;
    o.PushToEmployees = push;
    Tfm_PersGainSetting window(db, o, settingMode, parent);
    window.exec();
    push = window.PushChecked();
    settingMode = window.SettingMode();
}

int Tfm_PersGainSetting::SettingMode() const
{
    return m_turnoverMode->isChecked() ? TPersGainSettings::TurnoverMode : TPersGainSettings::CommissionMode;
}

bool Tfm_PersGainSetting::PushChecked() const
{
    return m_push->isChecked();
}

void Tfm_PersGainSetting::SetSettingMode(int mode)
{
    (mode == TPersGainSettings::TurnoverMode ? m_turnoverMode : m_commissionMode)->setChecked(true);
}

void Tfm_PersGainSetting::ShowPage(int page)
{
    m_pages->setCurrentIndex(page);
}

// Acts on the list of the page that is showing, so ShowPage has to be called first to reach the
// other one.
void Tfm_PersGainSetting::SelectListRow(int row)
{
    (m_pages->currentIndex() == 0 ? m_jobs : m_people)->selectRow(row);
}

void Tfm_PersGainSetting::SetItemTab(int tab)
{
    m_itemTabs->setCurrentIndex(tab);
}

// Reloads the employees of the filtered job. m_shownPeople is kept in step with the grid because
// ownerChanged looks up the id by row number. Signals are blocked, as clearing and reselecting
// would each reload the item grid; the caller follows up with ownerChanged.
void Tfm_PersGainSetting::fillPeople()
{
    m_shownPeople = m_settings->Employees(m_jobFilter->currentData().toInt());
    const QSignalBlocker block(m_people);
    m_people->clearSelection();
    fillList(m_people, m_shownPeople);
}

// Signals are blocked while the box is refilled, or each index change would run reopenGrid with a
// list that isn't complete. The caller reloads once afterwards.
void Tfm_PersGainSetting::fillCategories()
{
    const TPickList list = m_settings->Categories(m_itemTabs->currentIndex());
    const QSignalBlocker block(m_category);
    m_category->clear();
    for (int i = 0; i < list.count(); ++i)
        m_category->addItem(list.textAt(i), list.idAt(i));
    m_category->setCurrentIndex(0);
}

// Makes the selected job or employee the owner that all cells are read and written for. The
// settings must learn of it before the hint and the grid are refreshed, since both take their
// content from them.
void Tfm_PersGainSetting::ownerChanged()
{
    const bool people = m_pages->currentIndex() == 1;
    QTableWidget* list = people ? m_people : m_jobs;
    // A table can keep a current row after its selection is cleared, so both are checked. Without
    // a selection the row is -1 and the id passed on becomes 0.
    const int row = list->currentRow() >= 0 && !list->selectedItems().isEmpty() ? list->currentRow() : -1;
    bool allJobs = false;
    if (people) {
        m_settings->SelectEmployee(row >= 0 && row < m_shownPeople.size() ? m_shownPeople.at(row).Id : 0);
    } else {
        const int id = row >= 0 && row < m_settings->Jobs().size() ? m_settings->Jobs().at(row).Id : 0;
        m_settings->SelectJob(id);
        allJobs = id == TPersGainSettings::AllJobsId;
    }
    m_model->setAllJobsShown(allJobs);
    // Pushing values on to employees concerns job settings only, so the box is hidden on the
    // employee page. Its state is kept.
    m_push->setVisible(!people);
    m_hint->setText(m_settings->HintText());
    updateEnabled();
    reopenGrid();
}

// With no job or employee in the list there is no owner for a value, so the filters and the grid
// are disabled.
void Tfm_PersGainSetting::updateEnabled()
{
    const bool people = m_pages->currentIndex() == 1;
    const bool any = (people ? m_people : m_jobs)->rowCount() > 0;
    m_category->setEnabled(any);
    m_shortCode->setEnabled(any);
    m_grid->setEnabled(any);
}

// Loads the items for the current tab, category and short code. The columns are set up after the
// rows because the reset may have changed how many there are.
void Tfm_PersGainSetting::reopenGrid()
{
    m_model->setRows(m_settings->Items(m_itemTabs->currentIndex(), m_category->currentData().toInt(),
                                       m_shortCode->text()));
    applyColumns();
}

// Shows the columns that belong to the current mode and sets widths and frozen columns. It decides
// for each optional column both ways, so one hidden in the other mode comes back.
void Tfm_PersGainSetting::applyColumns()
{
    const int mode = SettingMode();
    m_grid->setColumnHidden(kShareColumn, !m_settings->Switches().ItemOperations);
    for (int c = 0; c < 4; ++c) {
        const auto column = TPersGainSettings::CostColumn(c);
        m_grid->setColumnHidden(kFirstCost + c, !m_settings->CostColumnVisible(column, mode));
    }
    const auto& descriptors = m_settings->Descriptors();
    for (int i = 0; i < descriptors.size(); ++i) {
        // Descriptors of both modes are present in the model at all times, which keeps column
        // numbers stable; those of the other mode are only hidden.
        m_grid->setColumnHidden(kFixedColumns + i, descriptors.at(i).SettingMode != mode);
        m_grid->setColumnWidth(kFixedColumns + i, 64);
    }
    m_grid->setColumnWidth(0, 64);
    m_grid->setColumnWidth(1, 180);
    // Columns 2 and 3, share and short code, get 64, and the four cost columns get 72.
    for (int c = kShareColumn; c < kFixedColumns; ++c)
        m_grid->setColumnWidth(c, c == kShareColumn || c == kShareColumn + 1 ? 64 : 72);
    // In commission mode code, name, share (with item operations) and short
    // code stay in place when the grid scrolls sideways.
    const int frozen = m_settings->Switches().ItemOperations ? 4 : 3;
    // In turnover mode the count is 0, which also undoes the freezing left from commission mode.
    SetGridFrozenCols(m_grid, mode == TPersGainSettings::CommissionMode ? frozen : 0);
}

// Turns a descriptor's index into its grid column: index 0 is column 8. EditCell, CellText and
// CellInherited expect such grid columns.
int Tfm_PersGainSetting::DescriptorColumn(int descriptorIndex) const
{
    return kFixedColumns + descriptorIndex;
}

// Cost column 0 is grid column 4 and cost column 3 is column 7, just before the descriptors.
int Tfm_PersGainSetting::CostColumnIndex(TPersGainSettings::CostColumn column)
{
    return kFirstCost + int(column);
}

// Takes the same way as typing into the grid, so a refused text shows its message and gives false.
// A column below 4 is turned down without a message.
bool Tfm_PersGainSetting::EditCell(int row, int column, const QString& text)
{
    return m_model->setData(m_model->index(row, column), text, Qt::EditRole);
}

QString Tfm_PersGainSetting::CellText(int row, int column) const
{
    return m_model->cell(row, column).Text;
}

// Asks for the foreground colour, which the model supplies only for an inherited cost or
// descriptor cell, so a valid answer is the mark of inheritance.
bool Tfm_PersGainSetting::CellInherited(int row, int column) const
{
    return m_model->data(m_model->index(row, column), Qt::ForegroundRole).isValid();
}

// Shows the text of a std::exception and returns false, so callers refresh and report success only
// after a command that went through.
bool Tfm_PersGainSetting::run(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return false;
    }
}

// Read-only mode is checked before the question, so the operator isn't asked about something that
// will be turned down. The grid is reloaded before the closing message, so it already shows the
// new state behind it.
void Tfm_PersGainSetting::InitialiseCommission()
{
    if (m_settings->Switches().ReadOnly) {
        Messenger().showMessage(QStringLiteral("不能进行该操作，可能是没有操作权限"));
        return;
    }
    if (Messenger().ask(QStringLiteral("确定将项目提成设置初始化吗?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    if (run([this] { m_settings->InitialiseCommission(); })) {
        reopenGrid();
        Messenger().showMessage(QStringLiteral("项目提成设置初始化完成 !"));
    }
}

// The turnover counterpart of InitialiseCommission, with the same order of check, question, reset
// and reload.
void Tfm_PersGainSetting::InitialiseTurnover()
{
    if (m_settings->Switches().ReadOnly) {
        Messenger().showMessage(QStringLiteral("不能进行该操作，可能是没有操作权限"));
        return;
    }
    if (Messenger().ask(QStringLiteral("确定将项目业绩设置初始化吗?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    if (run([this] { m_settings->InitialiseTurnover(); })) {
        reopenGrid();
        Messenger().showMessage(QStringLiteral("项目业绩设置初始化完成 !"));
    }
}

// Hands both limits over as typed and leaves judging them to the settings. If they refuse, the box
// and the grid stay as they were and the typed limits can be corrected.
void Tfm_PersGainSetting::AddSection()
{
    if (run([this] { m_settings->AddSection(m_lower->text(), m_upper->text()); })) {
        m_sectionBox->clear();
        m_sectionBox->addItems(m_settings->Sections());
        // Needed because the descriptor columns are read from the settings, which have just
        // changed.
        reopenGrid();
    }
}

// Does nothing without a selected section. The question warns that the commission settings of the
// section go with it.
void Tfm_PersGainSetting::DeleteSection()
{
    if (m_sectionBox->currentIndex() < 0)
        return;
    if (Messenger().ask(QStringLiteral("如果删除此营业额区段则相关的提成设置将被清除，确定删除 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    // The section is named by its text in the box, so the entries must stay exactly as Sections()
    // gave them. The box is refilled only after success, which keeps the selection when deletion
    // fails.
    if (run([this] { m_settings->DeleteSection(m_sectionBox->currentText()); })) {
        m_sectionBox->clear();
        m_sectionBox->addItems(m_settings->Sections());
        reopenGrid();
    }
}
