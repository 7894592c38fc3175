/*
 * Edits item prices through one TItemPriceTable model shown in two views side by side: the left
 * keeps the item columns in place, the right scrolls the prices. The tabs and the two combo boxes
 * only pass their choice to the model, and each model reset lays the columns out again.
 * ShowItemPrices builds the window, sets the option, loads the data and then runs it modally, in
 * that order. The two menu commands ask first, call the model and show an exception as a critical
 * message.
 */
#include "sales/ui/fm_ItemPriceSetting.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"
#include "sales/ItemPriceTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Index of the first price column, used as a boundary: columns below it belong to the left view,
// this one and those after it to the right view.
constexpr int kFixedColumns = TItemPriceTable::BasePrice;

} // namespace

Tfm_ItemPriceSetting::Tfm_ItemPriceSetting(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("fm_ItemPriceSetting"));
    setWindowTitle(QStringLiteral("设置项目单价"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(980, 620);
    m_table = new TItemPriceTable(db, this);
    m_table->OnError = [](const QString& message) { Messenger().showMessage(message, IMessenger::Critical); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 6);
    auto* menus = new QMenuBar(this);
    QMenu* special = menus->addMenu(QStringLiteral("特别操作"));
    special->addAction(QStringLiteral("初始化当前价格分类的项目价格"), this,
                       [this] { InitCurrentCategory(); });
    special->addAction(QStringLiteral("初始化全部项目价格"), this, [this] { InitAll(); });
    layout->setMenuBar(menus);

    m_tabs = new QTabBar(this);
    m_tabs->addTab(QStringLiteral("1.服务项目"));
    m_tabs->addTab(QStringLiteral("2.产品项目"));
    layout->addWidget(m_tabs);

    auto* bar = new QHBoxLayout;
    m_categoryLabel = new QLabel(QStringLiteral("服务项目分类"), this);
    m_categories = new QComboBox(this);
    m_categories->setObjectName(QStringLiteral("cbbItemCate"));
    m_categories->setMinimumWidth(180);
    m_priceCategories = new QComboBox(this);
    m_priceCategories->setObjectName(QStringLiteral("cbbPriceCate"));
    m_sameAsMember = new QCheckBox(QStringLiteral("修改会员价后是否使会员卡类型价与会员价相同"), this);
    bar->addWidget(m_categoryLabel);
    bar->addWidget(m_categories);
    bar->addSpacing(16);
    bar->addWidget(new QLabel(QStringLiteral("价格分类"), this));
    bar->addWidget(m_priceCategories);
    bar->addSpacing(16);
    bar->addWidget(m_sameAsMember);
    bar->addStretch(1);
    layout->addLayout(bar);

    // The item columns stay in place while the prices scroll.
    auto* grids = new QHBoxLayout;
    grids->setSpacing(0);
    m_fixed = new QTableView(this);
    m_fixed->setObjectName(QStringLiteral("FixedGrid"));
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("PriceGrid"));
    // Both views get the same model and the same row height of 22; with different heights an
    // item's name and its prices would no longer stand on one line.
    for (QTableView* view : {m_fixed, m_grid}) {
        view->setModel(m_table);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(22);
        view->setSelectionBehavior(QAbstractItemView::SelectItems);
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    }
    // Sharing one selection model makes both views follow the same current cell. Qt accepts this
    // only for views of the same model, so it has to come after the loop above; a later setModel
    // on either view would give that view a selection model of its own again.
    m_grid->setSelectionModel(m_fixed->selectionModel());
    // The hidden vertical bar still keeps its range and value, so the links below can scroll the
    // left view through it.
    m_fixed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->setFocusPolicy(Qt::NoFocus);
    // The two links do not chase each other, because setValue emits only on a change: the right
    // bar moves to 5, sets the left to 5, and the left's signal sets the right to 5 again, which
    // does nothing.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, m_fixed->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_fixed->verticalScrollBar(), &QScrollBar::valueChanged, m_grid->verticalScrollBar(),
            &QScrollBar::setValue);
    grids->addWidget(m_fixed);
    grids->addWidget(m_grid, 1);
    layout->addLayout(grids, 1);

    auto* hint =
        new QLabel(QStringLiteral("灰色价格为未设置时使用的价格(零售价或会员价),修改后立即保存."), this);
    hint->setStyleSheet(QStringLiteral("color: #666;"));
    layout->addWidget(hint);

    // The views connected to the model in the loop above and so handle a reset before this slot
    // runs; hiding and widths are therefore applied to the rebuilt columns.
    connect(m_table, &QAbstractItemModel::modelReset, this, [this] { layoutColumns(); });
    // Connected only after the tabs were added, since adding the first tab already emits
    // currentChanged. The model counts data types from 1: tab 0 gives 1, tab 1 gives 2. The
    // category list differs between the tabs and is filled again.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_table->SetDataType(index + 1);
        fillCategoryFilter();
    });
    // activated fires only on a choice by the user, not on setCurrentIndex. Code that fills either
    // combo box must therefore tell the model itself, as Load and fillCategoryFilter do.
    connect(m_categories, &QComboBox::activated, this,
            [this](int index) { m_table->SetItemCategory(m_categories->itemData(index).toInt()); });
    connect(m_priceCategories, &QComboBox::activated, this,
            [this](int index) { m_table->SetPriceCategory(m_priceCategories->itemData(index).toInt()); });
    // toggled also fires on a change made by code, so the option that ShowItemPrices sets before
    // loading reaches the model too.
    connect(m_sameAsMember, &QCheckBox::toggled, this,
            [this](bool on) { m_table->sameCardTypeAsMember = on; });
}

// The option is written back however the window is closed; the result of exec does not matter,
// because the edits do not wait for a confirmation.
void Tfm_ItemPriceSetting::ShowItemPrices(const QSqlDatabase& db, bool& sameCardTypeAsMember, QWidget* parent)
{
    Tfm_ItemPriceSetting window(db, parent);
    window.m_sameAsMember->setChecked(sameCardTypeAsMember);
    window.Load();
    window.exec();
    sameCardTypeAsMember = window.m_sameAsMember->isChecked();
}

void Tfm_ItemPriceSetting::Load()
{
    TPickList categories;
    Tdm_DAO::FillPriceCategoryList(categories);
    m_priceCategories->clear();
    for (int i = 0; i < categories.count(); ++i)
        m_priceCategories->addItem(categories.textAt(i), categories.idAt(i));
    m_priceCategories->setCurrentIndex(0);
    // The model is told directly, because setCurrentIndex does not fire activated. With ids 4 and
    // 7 in the list it gets 4; with an empty list it falls back to 1.
    m_table->SetPriceCategory(categories.isEmpty() ? 1 : categories.idAt(0));
    m_table->Load();
    m_table->SetDataType(m_tabs->currentIndex() + 1);
    fillCategoryFilter();
}

// Rebuilds the category filter for the current tab. Each entry carries its id as item data, with 0
// standing for all categories; without dm_DAO that entry is the only one.
void Tfm_ItemPriceSetting::fillCategoryFilter()
{
    const bool services = m_tabs->currentIndex() == 0;
    m_categoryLabel->setText(services ? QStringLiteral("服务项目分类") : QStringLiteral("产品项目分类"));
    m_categories->clear();
    m_categories->addItem(QStringLiteral("全部"), 0);
    if (dm_DAO) {
        TPickList list;
        dm_DAO->FillItemCategoryList(list, services ? 3 : 4, true);
        for (int i = 0; i < list.count(); ++i)
            m_categories->addItem(list.textAt(i), list.idAt(i));
    }
    m_categories->setCurrentIndex(0);
    // Puts the model back to all categories, so that an id chosen on the other tab does not go on
    // filtering this one.
    m_table->SetItemCategory(0);
}

void Tfm_ItemPriceSetting::layoutColumns()
{
    const int columns = m_table->columnCount();
    for (int c = 0; c < columns; ++c) {
        // Both views see all columns of the model, so each hides exactly those that the other
        // shows.
        m_fixed->setColumnHidden(c, c >= kFixedColumns);
        m_grid->setColumnHidden(c, c < kFixedColumns);
    }
    m_fixed->setColumnWidth(TItemPriceTable::RowNo, 40);
    m_fixed->setColumnWidth(TItemPriceTable::CategoryName, 90);
    m_fixed->setColumnWidth(TItemPriceTable::ItemName, 170);
    m_fixed->setColumnWidth(TItemPriceTable::UnitName, 50);
    // The sum repeats the four widths set above and must change with them: 350 pixels plus the
    // frame on both sides, so 352 with a frame of 1.
    m_fixed->setFixedWidth(40 + 90 + 170 + 50 + 2 * m_fixed->frameWidth());
    for (int c = kFixedColumns; c < columns; ++c)
        m_grid->setColumnWidth(c, 90);
}

// ClearCategory takes no category, so the model's own must match the one named in the question;
// Load and the combo handler keep the two in step.
void Tfm_ItemPriceSetting::InitCurrentCategory()
{
    const QString name = m_priceCategories->currentText();
    if (Messenger().ask(QStringLiteral("确定初始化“") + name + QStringLiteral("”价格分类的价格吗 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    try {
        m_table->ClearCategory();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Critical);
        return;
    }
    Messenger().showMessage(QStringLiteral("“") + name + QStringLiteral("”价格分类初始化完成"));
}

// Follows the steps of InitCurrentCategory; the completion message appears only if ClearAll
// returned without throwing.
void Tfm_ItemPriceSetting::InitAll()
{
    if (Messenger().ask(QStringLiteral("确定初始化全部项目单价 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    try {
        m_table->ClearAll();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Critical);
        return;
    }
    Messenger().showMessage(QStringLiteral("全部项目单价初始化完成"));
}
