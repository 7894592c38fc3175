/*
 * Edits card issue and top-up commission for one owner at a time, a job or an employee picked in
 * the list on the left. A change of page, job filter or list row ends in ownerChanged(), which
 * tells the settings object who is selected and redraws the value cells. An edited cell goes the
 * other way: itemChanged leads to EditCell(), which hands the text to the settings object and then
 * redraws from it. The flag m_filling keeps the two directions apart, so that redrawing is not
 * taken for typing.
 */
#include "commission/ui/fm_CardOperateGainSetting2.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Three columns describe the card type, so grid column 3 holds value column 1 and grid column 6
// holds value column 4.
constexpr int kFirstValue = 3;
}

// The settings are loaded before the grid is made because the card types fix its rows. The signals
// are connected only after the widgets are filled, so that building them runs no handler.
Tfm_CardOperateGainSetting2::Tfm_CardOperateGainSetting2(const QSqlDatabase& db, bool readOnly, bool push,
                                                         const QStringList* cardTypeLines, QWidget* parent)
    : QDialog(parent), m_settings(std::make_unique<TCardOperateGainSettings>(db, readOnly))
{
    setWindowTitle(QStringLiteral("会员卡办卡、充值员工提成设置"));
    resize(900, 520);
    m_settings->SetPushToEmployees(push);
    m_settings->Load(cardTypeLines);

    auto* menu = new QMenuBar(this);
    menu->addMenu(QStringLiteral("特殊操作"))
        ->addAction(QStringLiteral("初始化会员卡办卡、充值员工提成设置"), this,
                    &Tfm_CardOperateGainSetting2::Initialise);

    auto* left = new QWidget(this);
    m_pages = new QTabBar(left);
    m_pages->addTab(QStringLiteral("1.工种提成"));
    m_pages->addTab(QStringLiteral("2.员工提成"));
    m_filterRow = new QWidget(left);
    m_jobFilter = new QComboBox(m_filterRow);
    auto* filter = new QHBoxLayout(m_filterRow);
    filter->setContentsMargins(0, 0, 0, 0);
    filter->addWidget(new QLabel(QStringLiteral("工种过滤"), m_filterRow));
    filter->addWidget(m_jobFilter, 1);
    // The entry for all jobs carries id 0; fillList() passes the id of the chosen entry to
    // Employees().
    m_jobFilter->addItem(QStringLiteral("00000.全部"), 0);
    TPickList jobs;
    dm_DAO->FillJobList(jobs);
    for (int i = 0; i < jobs.count(); ++i)
        m_jobFilter->addItem(jobs.textAt(i), jobs.idAt(i));
    m_list = new QTableWidget(0, 2, left);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_pages);
    leftLayout->addWidget(m_filterRow);
    leftLayout->addWidget(m_list, 1);

    auto* right = new QWidget(this);
    m_grid = new QTableWidget(int(m_settings->CardTypes().size()), 7, right);
    QStringList titles = {QStringLiteral("会员卡种类\n编号"), QStringLiteral("会员卡种类\n名称"),
                          QStringLiteral("会员卡种类\n卡种")};
    // The captions separate their levels with "|"; this grid keeps the plain header, so each level
    // becomes a line of the title instead.
    for (int c = 1; c <= 4; ++c)
        titles << TCardOperateGainSettings::Caption(c).replace(QLatin1Char('|'), QLatin1Char('\n'));
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int r = 0; r < m_settings->CardTypes().size(); ++r) {
        const auto& t = m_settings->CardTypes().at(r);
        const QStringList texts = {t.Code, t.Name, t.SaleTypeName};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(texts.at(c));
            // Leaving out the editable flag protects the card type's texts; the value items below
            // keep the default flags and can be typed into.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_grid->setItem(r, c, item);
        }
        for (int c = kFirstValue; c < kFirstValue + 4; ++c) {
            // showValues() writes into these items without testing for null, so each value cell
            // needs its item before the first call.
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, c, item);
        }
    }
    auto* note = new QHBoxLayout;
    note->setSpacing(0);
    note->addWidget(new QLabel(QStringLiteral("注意："), right));
    note->addWidget(new QLabel(QStringLiteral("“"), right));
    // This word has a label of its own so that it alone appears in grey. The colour has to match
    // the one showValues() gives to inherited values.
    auto* grey = new QLabel(QStringLiteral("灰色"), right);
    grey->setStyleSheet(QStringLiteral("color: rgb(170,170,170)"));
    note->addWidget(grey);
    note->addWidget(new QLabel(QStringLiteral("”数值的提成数据是“员工”从所属“工种”继"), right));
    note->addWidget(new QLabel(QStringLiteral("承的提成数据。"), right));
    note->addStretch();
    m_push = new QCheckBox(QStringLiteral("“工种”提成参数改变后“工种”所属“员工”提成参数与“工种”提成参数统一"),
                           right);
    m_push->setChecked(push);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_grid, 1);
    rightLayout->addLayout(note);
    rightLayout->addWidget(m_push);

    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    split->setSizes({240, 660});
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(split);

    // fillList() blocks the list's signals, so the new owner has to be taken over by calling
    // ownerChanged() after it.
    connect(m_pages, &QTabBar::currentChanged, this, [this] {
        fillList();
        ownerChanged();
    });
    connect(m_jobFilter, &QComboBox::currentIndexChanged, this, [this] {
        fillList();
        ownerChanged();
    });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { ownerChanged(); });
    connect(m_push, &QCheckBox::toggled, this, [this](bool on) { m_settings->SetPushToEmployees(on); });
    // EditCell() counts the value columns from 1: a change in grid column 5 is passed on as 5 - 3
    // + 1 = 3.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_filling && item->column() >= kFirstValue)
            EditCell(item->row(), item->column() - kFirstValue + 1, item->text());
    });
    // The signals were connected after the pages were added, so the first list, owner and values
    // are set up by direct calls.
    fillList();
    ownerChanged();
}

Tfm_CardOperateGainSetting2::~Tfm_CardOperateGainSetting2() = default;

// The push state is read back however the window was closed, since the result of exec() is not
// looked at.
void Tfm_CardOperateGainSetting2::ShowSettings(const QSqlDatabase& db, bool readOnly, bool& push,
                                               const QStringList* cardTypeLines, QWidget* parent)
{
    Tfm_CardOperateGainSetting2 window(db, readOnly, push, cardTypeLines, parent);
    window.exec();
    push = window.PushBox()->isChecked();
}

void Tfm_CardOperateGainSetting2::ShowPage(int page)
{
    m_pages->setCurrentIndex(page);
}

// The values follow through the selection signal; selecting the row that is already selected
// changes nothing.
void Tfm_CardOperateGainSetting2::SelectListRow(int row)
{
    m_list->selectRow(row);
}

void Tfm_CardOperateGainSetting2::fillList()
{
    const bool people = m_pages->currentIndex() == 1;
    m_filterRow->setVisible(people);
    m_shown = people ? m_settings->Employees(m_jobFilter->currentData().toInt()) : m_settings->Jobs();
    // Without the block, clearing and selecting would run ownerChanged() while the rows are still
    // being replaced. The callers run it once when the list is complete.
    const QSignalBlocker block(m_list);
    m_list->clearSelection();
    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("编号"), people ? QStringLiteral("员工姓名") : QStringLiteral("工种名")});
    m_list->setRowCount(int(m_shown.size()));
    for (int i = 0; i < m_shown.size(); ++i) {
        m_list->setItem(i, 0, new QTableWidgetItem(m_shown.at(i).Code));
        m_list->setItem(i, 1, new QTableWidgetItem(m_shown.at(i).Name));
    }
    if (!m_shown.isEmpty())
        m_list->selectRow(0);
}

void Tfm_CardOperateGainSetting2::ownerChanged()
{
    // currentRow() can still name a row after the selection was cleared, so the selection is
    // tested first. With no row chosen, as in an empty list, the id becomes 0.
    const int row = m_list->selectedItems().isEmpty() ? -1 : m_list->currentRow();
    const int id = row >= 0 && row < m_shown.size() ? m_shown.at(row).Id : 0;
    if (m_pages->currentIndex() == 1)
        m_settings->SelectEmployee(id);
    else
        m_settings->SelectJob(id);
    showValues();
}

void Tfm_CardOperateGainSetting2::showValues()
{
    // setText() and setForeground() raise itemChanged; without this flag each redrawn value would
    // be stored again as if the user had typed it.
    m_filling = true;
    for (int r = 0; r < m_settings->CardTypes().size(); ++r) {
        const int type = m_settings->CardTypes().at(r).Id;
        for (int c = 1; c <= 4; ++c) {
            const auto cell = m_settings->Value(type, c);
            QTableWidgetItem* item = m_grid->item(r, kFirstValue + c - 1);
            item->setText(cell.Text);
            item->setForeground(cell.Inherited ? QBrush(QColor(170, 170, 170))
                                               : palette().brush(QPalette::Text));
        }
    }
    m_filling = false;
}

// The row must be a valid index into the card types, as it is not checked here.
bool Tfm_CardOperateGainSetting2::EditCell(int row, int column, const QString& text)
{
    bool ok = true;
    try {
        m_settings->Edit(m_settings->CardTypes().at(row).Id, column, text);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        ok = false;
    }
    // Redrawn after success and refusal alike: a refused entry gives way to the stored value, and
    // an accepted one also gets the right colour.
    showValues();
    return ok;
}

// Checks the right to write before asking, and redraws the values only when the settings object
// has finished without an exception.
void Tfm_CardOperateGainSetting2::Initialise()
{
    if (m_settings->ReadOnly()) {
        Messenger().showMessage(QStringLiteral("不能进行该操作，可能是因为没有该操作的权限"));
        return;
    }
    if (Messenger().ask(QStringLiteral("确定初始化会员卡办卡、充值员工提成设置 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    try {
        m_settings->Initialise();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    Messenger().showMessage(QStringLiteral("提成设置初始化完成 !"));
    showValues();
}
