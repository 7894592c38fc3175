/*
 * Shows the items of one kind in a grid beside a category tree, to maintain them or to pick from
 * them. The mode set at construction decides what Enter and a double click do: Browse edits, the
 * two picking modes pick. The tree, the search box and the filter dialog each replace m_condition,
 * and load() then reads the list again and sets up its columns and the stop action. The commands
 * that change items run inside run(), which turns exceptions into messages. Two program-wide
 * hooks, set from outside, can replace the edit window and supply the stock rebuild.
 */
#include "sales/ui/frmProductItemList.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/GridColumnKind.h"
#include "core/ui/GridExport.h"
#include "core/ui/GridFunctions.h"
#include "core/ui/MoneyDelegate.h"
#include "core/ui/fQueryListFind.h"
#include "sales/ui/Fram_ProductTypeTree.h"
#include "sales/ui/frmProductItemEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A hook shared by all list windows. While it is empty, NewItem and EditItem open
// TfrmProductItemEdit themselves.
TfrmProductItemList::TEditor& editor()
{
    static TfrmProductItemList::TEditor e;
    return e;
}

TfrmProductItemList::TLotRebuilder& lotRebuilder()
{
    static TfrmProductItemList::TLotRebuilder r;
    return r;
}

// One grid column: field is looked up in the query's record, so it must match a result column's
// name. kind defaults to Text, which lets plain rows leave it out.
struct ListColumn
{
    const char* field;
    const char* title;
    bool productsOnly;
    TColumnKind kind = TColumnKind::Text;
};

constexpr TColumnKind kMoney = TColumnKind::Money;
constexpr TColumnKind kCount = TColumnKind::Count;

// The order here is the order on screen. The first four are also the ones the constructor freezes,
// so a row added among them changes what stays in place.
const ListColumn kProductItemListColumns[] = {{"vhrCode", "编码", false},
                                              {"vhrName", "名称", false},
                                              {"vhrShortCode", "简码", false},
                                              {"vhrType", "分类", false},
                                              {"vhrUnit", "单位", false},
                                              {"decCost", "成本价", false, kMoney},
                                              {"decOutPrice", "零售价", false, kMoney},
                                              {"vhrGainType", "提成方式", false},
                                              {"decGainValue", "提成参数", false, kCount},
                                              {"decTotalAmount", "库存量", true, kCount},
                                              {"vhrSpec", "规格", true},
                                              {"vhrModel", "型号", true},
                                              {"decLowerLimit", "下限", true, kCount},
                                              {"decUpperLimit", "上限", true, kCount},
                                              {"vhrProducer", "生产商", true},
                                              {"vhrProvider", "供应商", true},
                                              {"vhrProducingArea", "产地", true},
                                              {"intNotSell", "外卖", true},
                                              {"bitIsStop", "是否停用", false},
                                              {"vhrRemark", "说明", false}};

// A flag column shown as words: the text for a set flag, the other for
// one not set.
class TFlagText : public QStyledItemDelegate
{
public:
    TFlagText(QString on, QString off, QObject* parent)
        : QStyledItemDelegate(parent), m_on(std::move(on)), m_off(std::move(off))
    {}
    QString displayText(const QVariant& value, const QLocale&) const override
    {
        // Only the painted text changes. The model keeps the number, which updateStopAction goes
        // on reading; null counts as not set.
        return value.toInt() != 0 ? m_on : m_off;
    }

private:
    QString m_on;
    QString m_off;
};

} // namespace

void TfrmProductItemList::SetEditor(TEditor e)
{
    editor() = std::move(e);
}

void TfrmProductItemList::SetLotRebuilder(TLotRebuilder rebuilder)
{
    lotRebuilder() = std::move(rebuilder);
}

// m_catalogue takes its connection in the initialiser list, so DMSys must exist before the window
// is made. Widgets and connections come first and the first load last, because loading touches the
// grid, the tree and the stop action.
TfrmProductItemList::TfrmProductItemList(int dataType, int mode, QWidget* parent)
    : QDialog(parent), m_dataType(dataType), m_mode(mode), m_catalogue(DMSys->Connection())
{
    setWindowTitle(TProductItemCatalogue::Caption(dataType));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* menu = new QMenuBar(this);
    QMenu* operate = menu->addMenu(QStringLiteral("操作(&O)"));
    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The first text doubles as the object name, which Action() searches by. The label may change
    // later, as 停用 turns to 启用, without breaking that lookup.
    const auto action = [this](const QString& text, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(text);
        connect(a, &QAction::triggered, this, slot);
        m_actions << a;
        return a;
    };
    QAction* add = action(QStringLiteral("新增"), &TfrmProductItemList::NewItem);
    QAction* edit = action(QStringLiteral("修改"), &TfrmProductItemList::EditItem);
    QAction* stop = action(QStringLiteral("停用"), &TfrmProductItemList::StopOrStart);
    // m_search and m_key are created further down; the lambda reads them through this when the
    // action fires, not now.
    QAction* find = action(QStringLiteral("查找"), [this] {
        m_search->setVisible(!m_search->isVisible());
        if (m_search->isVisible())
            m_key->setFocus();
    });
    QAction* filter = action(QStringLiteral("过滤(&F)"), &TfrmProductItemList::Filter);
    QAction* exportAction =
        action(QStringLiteral("导出"), [this] { TGridExport::ExportGridWithDialog(m_grid); });
    QAction* quit = action(QStringLiteral("退出"), &QDialog::reject);
    for (QAction* a : {add, edit, stop, find, filter, exportAction, quit})
        toolBar->addAction(a);
    operate->addAction(QStringLiteral("新增(&N)..."), this, &TfrmProductItemList::NewItem);
    operate->addAction(QStringLiteral("修改(&E)..."), this, &TfrmProductItemList::EditItem);
    operate->addAction(QStringLiteral("快速查找(&F8)"), find, &QAction::trigger);
    operate->addSeparator();
    operate->addAction(action(QStringLiteral("重新计算编码"), &TfrmProductItemList::RecalcCodes));
    operate->addAction(action(QStringLiteral("重新计算简码"), &TfrmProductItemList::RecalcShortCodes));
    if (m_dataType == TProductItemCatalogue::Product) {
        operate->addAction(
            action(QStringLiteral("重新计算当前产品入出库"), &TfrmProductItemList::RebuildCurrentLots));
        operate->addAction(
            action(QStringLiteral("重新计算所有产品入出库"), &TfrmProductItemList::RebuildAllLots));
    }

    m_tree = new TFram_ProductTypeTree(this);
    // Set before Load and SelectFirst, so that a category change they report already finds its
    // handler.
    m_tree->OnCategoryChange = [this] { CategoryChanged(); };
    m_query = new QSqlQueryModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdItems"));
    m_grid->setModel(m_query);
    // Code, name, short code and category stay in place when the grid
    // scrolls sideways.
    SetGridFrozenCols(m_grid, 4);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->installEventFilter(this);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortGridByTitleAdo(m_grid, column); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_mode == Browse)
            EditItem();
        else
            Pick();
    });

    m_search = new QGroupBox(QStringLiteral("关键词"), this);
    m_key = new QLineEdit(m_search);
    m_key->installEventFilter(this);
    auto* query = new QPushButton(QStringLiteral("查询(&Q)"), m_search);
    auto* back = new QPushButton(QStringLiteral("确定返回(&C)"), m_search);
    m_multi = new QCheckBox(QStringLiteral("多选"), m_search);
    m_pickAll = new QPushButton(QStringLiteral("全选"), m_search);
    auto* searchLayout = new QHBoxLayout(m_search);
    searchLayout->addWidget(m_key, 1);
    searchLayout->addWidget(query);
    searchLayout->addWidget(back);
    searchLayout->addWidget(m_multi);
    searchLayout->addWidget(m_pickAll);
    m_search->hide();
    connect(query, &QPushButton::clicked, this, [this] { QuickSearch(m_key->text()); });
    connect(m_key, &QLineEdit::textEdited, this, [this](const QString& key) { QuickSearch(key); });
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_mode == Browse)
            m_search->hide();
        else
            Pick();
    });
    // clicked, unlike toggled, is not raised by setChecked. Showing the stored setting below and
    // the setChecked in SetMultiSelect therefore do not call back.
    connect(m_multi, &QCheckBox::clicked, this, &TfrmProductItemList::SetMultiSelect);
    connect(m_pickAll, &QPushButton::clicked, this, &TfrmProductItemList::PickAll);
    m_multi->setVisible(mode == PickMany);
    m_pickAll->setVisible(mode == PickMany);
    if (mode == PickMany) {
        m_multiSelect = TProductItemCatalogue::ProductMultiSelect();
        m_multi->setChecked(m_multiSelect);
    }

    m_stoppedBox = new QCheckBox(QStringLiteral("显示禁用项目"), this);
    connect(m_stoppedBox, &QCheckBox::toggled, this, &TfrmProductItemList::SetShowStopped);
    toolBar->addWidget(m_stoppedBox);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_search);
    rightLayout->addWidget(m_grid, 1);
    auto* split = new QSplitter(this);
    split->addWidget(m_tree);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 720});
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(toolBar);
    layout->addWidget(split, 1);
    resize(1000, 620);

    // setModel gives the view a new selection model, so this must follow the setModel call above.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmProductItemList::updateStopAction);
    run([this] {
        m_tree->Load(m_dataType);
        m_tree->SelectFirst();
    });
    if (m_mode != Browse) {
        load();
        m_search->show();
    }
}

void TfrmProductItemList::ShowItems(int dataType, QWidget* parent)
{
    TfrmProductItemList list(dataType, Browse, parent);
    list.exec();
}

// itemId is cleared at once, so after a cancel the caller finds 0 and not its earlier value.
bool TfrmProductItemList::SelectItem(int dataType, int& itemId, QWidget* parent)
{
    TfrmProductItemList list(dataType, PickOne, parent);
    itemId = 0;
    if (list.exec() == QDialog::Accepted && list.PickedId() > 0)
        itemId = list.PickedId();
    return itemId > 0;
}

// The callback has to be in place before exec(), since Pick and PickAll do nothing here without
// one. It is called while the window is still open.
void TfrmProductItemList::SelectItems(int dataType, const TItemCallback& callback, QWidget* parent)
{
    TfrmProductItemList list(dataType, PickMany, parent);
    list.SetCallback(callback);
    list.exec();
}

// Compares object names, not labels, and gives a null pointer for an unknown text.
// updateStopAction relies on 停用 being among the names.
QAction* TfrmProductItemList::Action(const QString& text) const
{
    for (QAction* a : m_actions) {
        if (a->objectName() == text)
            return a;
    }
    return nullptr;
}

// True means that no exception came out. A command that returns early, say because the user
// cancelled, also counts as true.
bool TfrmProductItemList::run(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return false;
    }
}

void TfrmProductItemList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown && m_mode != Browse)
        m_key->setFocus();
    m_shown = true;
}

// The order matters: the columns are worked out from the record the new query brought, and the
// stop label from the row that is current afterwards.
void TfrmProductItemList::load()
{
    m_catalogue.LoadList(m_query, m_dataType, m_showStopped, m_condition);
    applyColumns();
    updateStopAction();
}

void TfrmProductItemList::applyColumns()
{
    const QSqlRecord record = m_query->record();
    const bool products = m_dataType == TProductItemCatalogue::Product;
    const bool seeCost = DMSys->CanCurrentUserSeeCost();
    QHeaderView* header = m_grid->horizontalHeader();
    // All columns are hidden first, so a result field missing from the table, such as intID, stays
    // out of sight but can still be read through the model.
    for (int c = 0; c < record.count(); ++c)
        m_grid->setColumnHidden(c, true);
    int visual = 0;
    for (const ListColumn& col : kProductItemListColumns) {
        const int c = record.indexOf(QString::fromLatin1(col.field));
        if (c < 0)
            continue;
        m_query->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(col.title));
        const QString field = QString::fromLatin1(col.field);
        // Hidden for three reasons: a product column in a service list, cost for a user without
        // the right to see it, and the two gain columns for everyone.
        const bool hidden = (col.productsOnly && !products) ||
                            (field == QLatin1String("decCost") && !seeCost) ||
                            field == QLatin1String("vhrGainType") || field == QLatin1String("decGainValue");
        m_grid->setColumnHidden(c, hidden);
        // Moves the section on screen only; logical numbers stay. If intID is column 0 and vhrCode
        // column 1, vhrCode goes to place 0 and intID moves right, while index(row, 0) still reads
        // intID. Hidden columns use up a place too.
        header->moveSection(header->visualIndex(c), visual++);
        // load() comes through here again and again. A view does not own its column delegates, so
        // without this test each load would leave one more TFlagText behind until the grid is
        // destroyed.
        if (field == QLatin1String("bitIsStop") && !m_grid->itemDelegateForColumn(c))
            m_grid->setItemDelegateForColumn(
                c, new TFlagText(QStringLiteral("是"), QStringLiteral("否"), m_grid));
        else if (field == QLatin1String("intNotSell") && !m_grid->itemDelegateForColumn(c))
            m_grid->setItemDelegateForColumn(c, new TFlagText(QStringLiteral("禁止"), QString(), m_grid));
        else if (col.kind == kMoney)
            ShowMoneyColumn(m_grid, c);
        GridColumns::SetKind(m_grid, c, col.kind);
    }
}

// Reads by row through the grid's own model, so the id belongs to the row as displayed. 0 means no
// current row or no intID column, and callers treat it as nothing selected.
int TfrmProductItemList::CurrentItemId() const
{
    const QModelIndex at = m_grid->currentIndex();
    const int c = m_query->record().indexOf(QStringLiteral("intID"));
    if (!at.isValid() || c < 0)
        return 0;
    return m_grid->model()->index(at.row(), c).data().toInt();
}

// Finds the row again by id, as its number may differ after a reload. An item that is no longer
// listed leaves the selection alone.
void TfrmProductItemList::goToItem(int itemId)
{
    const int c = m_query->record().indexOf(QStringLiteral("intID"));
    QAbstractItemModel* shown = m_grid->model();
    for (int r = 0; r < shown->rowCount(); ++r) {
        if (shown->index(r, c).data().toInt() == itemId) {
            m_grid->selectRow(r);
            return;
        }
    }
}

// The label names what the action would do: 启用 on a stopped item, 停用 on a running one or with no
// row.
void TfrmProductItemList::updateStopAction()
{
    const int c = m_query->record().indexOf(QStringLiteral("bitIsStop"));
    const QModelIndex at = m_grid->currentIndex();
    const bool stopped = at.isValid() && c >= 0 && m_grid->model()->index(at.row(), c).data().toInt() != 0;
    Action(QStringLiteral("停用"))->setText(stopped ? QStringLiteral("启用") : QStringLiteral("停用"));
}

void TfrmProductItemList::CategoryChanged()
{
    // One condition at a time: choosing a category drops an earlier search or filter.
    m_condition = TProductItemCatalogue::CategoryCondition(m_tree->GetSelectedCategoryId());
    run([this] { load(); });
    if (m_grid->isVisible())
        m_grid->setFocus();
}

// The key's condition takes the place of the category's, so a search is not limited to the
// category selected in the tree.
void TfrmProductItemList::QuickSearch(const QString& key)
{
    m_condition = TProductItemCatalogue::QuickSearchCondition(key);
    run([this] { load(); });
}

void TfrmProductItemList::Filter()
{
    m_condition = {};
    TQueryWhere where;
    if (!TfQueryListFind::Execute(m_grid, where, m_rows, this))
        return;
    // Filtering by cost would let hidden cost values be told from which rows remain. The test goes
    // by the caption, so it depends on the column title 成本价 in the table above.
    if (!DMSys->CanCurrentUserSeeCost() && where.Caption.contains(QStringLiteral("成本价"))) {
        Messenger().showMessage(QStringLiteral("你没有权力查询成本价"));
        return;
    }
    if (where.Text.trimmed().isEmpty())
        return;
    m_condition = TProductItemCatalogue::FilterCondition(where);
    run([this] { load(); });
}

void TfrmProductItemList::NewItem()
{
    run([this] {
        // The return value is not used, so a refusal has to come as an exception; run() shows it
        // and no window opens.
        TProductItemCatalogue::CheckWriteRight(m_dataType);
        if (m_query->rowCount() == 0)
            load();
        const int category = m_tree->GetSelectedCategoryId();
        if (editor())
            editor()(windowTitle(), TfrmProductItemEdit::NewState, 0, m_dataType, category);
        else
            TfrmProductItemEdit::Edit(windowTitle(), TfrmProductItemEdit::NewState, 0, m_dataType, category,
                                      this);
        load();
        if (m_query->rowCount() > 0)
            m_grid->selectRow(m_query->rowCount() - 1);
    });
}

void TfrmProductItemList::EditItem()
{
    run([this] {
        TProductItemCatalogue::CheckWriteRight(m_dataType);
        // Kept in a variable because the reload may clear the current row, and goToItem needs the
        // id afterwards.
        const int id = CurrentItemId();
        if (id <= 0)
            return;
        if (editor())
            editor()(windowTitle(), TfrmProductItemEdit::EditState, id, m_dataType, 0);
        else
            TfrmProductItemEdit::Edit(windowTitle(), TfrmProductItemEdit::EditState, id, m_dataType, 0, this);
        load();
        goToItem(id);
    });
}

void TfrmProductItemList::StopOrStart()
{
    run([this] {
        TProductItemCatalogue::CheckWriteRight(m_dataType);
        const int id = CurrentItemId();
        if (id <= 0)
            return;
        // The state comes from the catalogue and not from the grid row, which may be out of date.
        const QString question = m_catalogue.IsStopped(id) ? QStringLiteral("确定启用该项目吗?")
                                                           : QStringLiteral("确定停用该项目吗?");
        if (Messenger().ask(question, IMessenger::Ok | IMessenger::Cancel) != IMessenger::Ok)
            return;
        m_catalogue.StopOrStart(id);
        load();
    });
}

// PickOne refuses a stopped item, otherwise stores the id and closes, and SelectItem reads it.
// PickMany hands the id to the callback instead; the success message appears just with
// multi-select on, where the window stays open and would otherwise give no sign.
void TfrmProductItemList::Pick()
{
    const int id = CurrentItemId();
    if (m_mode == PickOne) {
        if (m_query->rowCount() == 0 || id <= 0)
            return;
        if (m_catalogue.IsStopped(id)) {
            Messenger().showMessage(QStringLiteral("该项目已经停用!"));
            return;
        }
        m_picked = id;
        accept();
        return;
    }
    if (m_mode != PickMany || id <= 0 || !m_callback)
        return;
    try {
        if (!m_callback(id))
            Messenger().showMessage(QStringLiteral("选择失败."));
        else if (m_multiSelect)
            Messenger().showMessage(QStringLiteral("选择成功."));
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    // With multi-select off the window closes after one try, whether or not the callback took the
    // item.
    if (!m_multiSelect)
        accept();
}

void TfrmProductItemList::PickAll()
{
    if (!m_callback)
        return;
    const int c = m_query->record().indexOf(QStringLiteral("intID"));
    // Goes through the rows in grid order. An exception is shown and the next row still gets its
    // turn; a false answer is passed over.
    for (int r = 0; r < m_grid->model()->rowCount(); ++r) {
        try {
            m_callback(m_grid->model()->index(r, c).data().toInt());
        } catch (const std::exception& e) {
            Messenger().showMessage(ErrorText(e));
        }
    }
    accept();
}

void TfrmProductItemList::RecalcCodes()
{
    run([this] {
        TProductItemCatalogue::CheckWriteRight(m_dataType);
        if (Messenger().ask(QStringLiteral("确定要重新计算编码吗?"), IMessenger::Ok | IMessenger::Cancel) !=
            IMessenger::Ok)
            return;
        // The grid is reloaded before the message so the new codes are on view behind it. If a
        // step throws, run() reports the error and the success message is skipped.
        m_catalogue.RecalcCodes(m_dataType);
        load();
        Messenger().showMessage(QStringLiteral("操作成功"));
    });
}

void TfrmProductItemList::RecalcShortCodes()
{
    run([this] {
        TProductItemCatalogue::CheckWriteRight(m_dataType);
        if (Messenger().ask(QStringLiteral("确定要重新计算简码吗?"), IMessenger::Ok | IMessenger::Cancel) !=
            IMessenger::Ok)
            return;
        m_catalogue.RecalcShortCodes(m_dataType);
        load();
        Messenger().showMessage(QStringLiteral("操作成功"));
    });
}

void TfrmProductItemList::RebuildCurrentLots()
{
    run([this] {
        TProductItemCatalogue::CheckWriteRight(m_dataType);
        const QModelIndex at = m_grid->currentIndex();
        if (!at.isValid() || CurrentItemId() <= 0)
            return;
        rebuildLots({at.row()});
    });
}

void TfrmProductItemList::RebuildAllLots()
{
    run([this] {
        TProductItemCatalogue::CheckWriteRight(m_dataType);
        // QSqlQueryModel may fetch its rows in blocks. Without this loop, rows not yet fetched
        // would be missing from the count below and their products would not be rebuilt.
        while (m_query->canFetchMore())
            m_query->fetchMore();
        QList<int> rows;
        for (int row = 0; row < m_grid->model()->rowCount(); ++row)
            rows << row;
        if (rows.isEmpty())
            return;
        rebuildLots(rows);
    });
}

// Must be called inside run(), which shows the errors raised here. The check for the hook comes
// first, so a missing one stops the work before a product is touched.
void TfrmProductItemList::rebuildLots(const QList<int>& rows)
{
    if (!lotRebuilder())
        RaiseError(QStringLiteral("库存管理模块不可用，不能重新计算产品入出库"));
    const QSqlRecord record = m_query->record();
    const int idColumn = record.indexOf(QStringLiteral("intID"));
    const int codeColumn = record.indexOf(QStringLiteral("vhrCode"));
    QList<QPair<int, QString>> products;
    const QAbstractItemModel* shown = m_grid->model();
    for (int row : rows)
        products << qMakePair(shown->index(row, idColumn).data().toInt(),
                              shown->index(row, codeColumn).data().toString());
    QStringList failed;
    for (const auto& [id, code] : std::as_const(products))
        if (id > 0 && !lotRebuilder()(id))
            failed << code;
    // Reloaded before failures are raised, so the grid shows the new figures either way. With
    // codes A01 and A07 failed, the message ends in "A01, A07".
    load();
    if (!failed.isEmpty())
        // Each product is rebuilt on its own: the others stay rebuilt.
        RaiseError(QStringLiteral("以下产品重新计算入出库失败：%1").arg(failed.join(QStringLiteral(", "))));
    Messenger().showMessage(QStringLiteral("操作成功"));
}

// Called by the check box and by code. A call from code ticks the box, whose toggled signal comes
// back here; by then both agree, so it goes no further than one level.
void TfrmProductItemList::SetShowStopped(bool on)
{
    m_showStopped = on;
    if (m_stoppedBox->isChecked() != on)
        m_stoppedBox->setChecked(on);
    run([this] { load(); });
}

void TfrmProductItemList::SetMultiSelect(bool on)
{
    m_multiSelect = on;
    m_multi->setChecked(on);
    // Stores the choice for later windows, which read it in the constructor. If storing fails,
    // this window still uses the new value.
    run([on] { TProductItemCatalogue::SetProductMultiSelect(on); });
}

bool TfrmProductItemList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter moves from the key to the grid, so a second Enter there picks or edits the current
        // row.
        if (watched == m_key && enter) {
            m_grid->setFocus();
            return true;
        }
        // CaretStep is asked for the key box only; for the grid the step is 0 and arrows keep
        // moving the row.
        if (const int step = watched == m_key ? TfrmProductItemEdit::CaretStep(key, m_key) : 0) {
            step < 0 ? focusPreviousChild() : focusNextChild();
            return true;
        }
        if (watched == m_grid && (enter || key->key() == Qt::Key_Space)) {
            if (m_mode == Browse)
                EditItem();
            else
                Pick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
