/*
 * Lets an operator maintain operation kinds with their operations and choose the default kind of
 * each item category or item. Every read and write of that data goes through m_kinds; the widgets
 * hold only copies, in m_shownOperations and m_rows, whose indexes match the grid rows. Most
 * commands run through run(), which turns an exception into a message, and then refill what they
 * may have changed. One pair of buttons serves both browsing and editing an operation, switched by
 * m_editing, while m_filling silences the combo boxes during a refill. Closing the window in any
 * way through done() runs the clean-up of m_kinds.
 */
#include "commission/ui/fm_ItemOperateKindSetting.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Builds a grid for display only: cells can't be typed into and a click picks one whole row, so
// currentRow() is enough to tell which record a command means.
QTableWidget* readOnlyGrid(const QStringList& titles, QWidget* parent)
{
    auto* grid = new QTableWidget(0, int(titles.size()), parent);
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// The tooltip background is the same colour that setEditing gives to locked boxes, so read-only
// text looks alike on both sides of the window. The colour comes from the given widget's palette;
// the caller hands the cell to a grid, which then owns it.
QTableWidgetItem* infoCell(const QString& text, QWidget* palette)
{
    auto* cell = new QTableWidgetItem(text);
    cell->setBackground(palette->palette().color(QPalette::ToolTipBase));
    return cell;
}

} // namespace

// Builds all the widgets first, connects signals next and loads data last, because the refill
// methods write to widgets from both halves of the window.
Tfm_ItemOperateKindSetting::Tfm_ItemOperateKindSetting(const QSqlDatabase& db, bool viewOnly,
                                                       int fallbackKind, QWidget* parent)
    : QDialog(parent), m_kinds(std::make_unique<TItemOperateKinds>(db, viewOnly, fallbackKind))
{
    setWindowTitle(viewOnly ? QStringLiteral("定制项目缺审操作种类(仅查看)")
                            : QStringLiteral("定制项目缺审操作种类"));

    auto* menu = new QMenuBar(this);
    QMenu* special = menu->addMenu(QStringLiteral("特殊操作"));
    special->addAction(QStringLiteral("初始化项目(或项目种类)缺审操作种类设置"), this,
                       &Tfm_ItemOperateKindSetting::Initialise);

    // Left: the kinds and their operations.
    auto* left = new QGroupBox(QStringLiteral("管理项目操作种类"), this);
    m_kindCode = new QLineEdit(left);
    m_kindCode->setReadOnly(true);
    m_kindName = new QLineEdit(left);
    m_addKind = new QPushButton(QStringLiteral("新增操作种类"), left);
    m_deleteKind = new QPushButton(QStringLiteral("删除当前种类"), left);
    auto* newKind = new QHBoxLayout;
    newKind->addWidget(new QLabel(QStringLiteral("编号"), left));
    newKind->addWidget(m_kindCode);
    newKind->addWidget(new QLabel(QStringLiteral("名称"), left));
    newKind->addWidget(m_kindName, 1);
    auto* kindButtons = new QHBoxLayout;
    kindButtons->addWidget(m_addKind);
    kindButtons->addWidget(m_deleteKind);
    m_kindBox = new QComboBox(left);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("操作种类"), left));
    kindRow->addWidget(m_kindBox, 1);
    m_operations = readOnlyGrid({QStringLiteral("编号"), QStringLiteral("操作名称"),
                                 QStringLiteral("操作比率"), QStringLiteral("成本前提")},
                                left);
    m_opCode = new QLineEdit(left);
    m_opCode->setReadOnly(true);
    m_opName = new QLineEdit(left);
    m_opRate = new QLineEdit(left);
    // The validator has no range set, so it only keeps text that can't be a number from being
    // typed. Limits on the rate are left to SaveOperation, which gets the text as it stands.
    m_opRate->setValidator(new QDoubleValidator(m_opRate));
    m_opBefore = new QCheckBox(QStringLiteral("该操作是否在成本前提成"), left);
    auto* editor = new QFormLayout;
    editor->addRow(QStringLiteral("操作编号"), m_opCode);
    editor->addRow(QStringLiteral("操作名称"), m_opName);
    auto* rate = new QHBoxLayout;
    rate->addWidget(m_opRate);
    rate->addWidget(new QLabel(QStringLiteral("%"), left));
    editor->addRow(QStringLiteral("操作比率"), rate);
    editor->addRow(m_opBefore);
    m_addOp = new QPushButton(QStringLiteral("新增操作"), left);
    m_editOp = new QPushButton(QStringLiteral("修改信息"), left);
    m_deleteOp = new QPushButton(QStringLiteral("删除操作"), left);
    auto* opButtons = new QHBoxLayout;
    opButtons->addWidget(m_addOp);
    opButtons->addWidget(m_editOp);
    opButtons->addWidget(m_deleteOp);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addLayout(newKind);
    leftLayout->addLayout(kindButtons);
    leftLayout->addLayout(kindRow);
    leftLayout->addWidget(m_operations, 1);
    leftLayout->addLayout(editor);
    leftLayout->addLayout(opButtons);

    // Right: the defaults.
    auto* right = new QWidget(this);
    m_services = new QRadioButton(QStringLiteral("服务项目"), right);
    m_products = new QRadioButton(QStringLiteral("销售产品"), right);
    // Checked before the toggled signal is connected below, so this doesn't start a refill while
    // m_defaults and m_count don't exist yet.
    m_services->setChecked(true);
    auto* sides = new QHBoxLayout;
    sides->addWidget(m_services);
    sides->addWidget(m_products);
    sides->addStretch();
    m_tabs = new QTabWidget(right);
    auto* cateTab = new QWidget(m_tabs);
    m_resetItems =
        new QCheckBox(QStringLiteral("项目类别缺审操作变更后，该类别所属项目与类别统一设置"), cateTab);
    auto* cateLayout = new QVBoxLayout(cateTab);
    cateLayout->addWidget(m_resetItems);
    cateLayout->addStretch();
    auto* itemTab = new QWidget(m_tabs);
    m_categoryFilter = new QComboBox(itemTab);
    auto* itemLayout = new QHBoxLayout(itemTab);
    itemLayout->addWidget(new QLabel(QStringLiteral("项目类别"), itemTab));
    itemLayout->addWidget(m_categoryFilter, 1);
    m_tabs->addTab(cateTab, QStringLiteral("1.项目种类缺省操作"));
    m_tabs->addTab(itemTab, QStringLiteral("2.项目缺省操作"));
    // The tabs hold only the options of each view. The defaults grid lies below them and is shared
    // by both tabs, so the tab area is kept low.
    m_tabs->setMaximumHeight(90);
    m_heading = new QLabel(right);
    m_heading->setAlignment(Qt::AlignCenter);
    m_defaults = new QTableWidget(0, 3, right);
    m_defaults->verticalHeader()->hide();
    m_defaults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_defaults->horizontalHeader()->setStretchLastSection(true);
    m_defaults->setColumnWidth(1, 180);
    m_count = new QLabel(right);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(sides);
    rightLayout->addWidget(m_tabs);
    rightLayout->addWidget(m_heading);
    rightLayout->addWidget(m_defaults, 1);
    rightLayout->addWidget(m_count);

    auto* body = new QHBoxLayout;
    body->addWidget(left, 2);
    body->addWidget(right, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(body);
    resize(980, 600);

    connect(m_addKind, &QPushButton::clicked, this, &Tfm_ItemOperateKindSetting::AddKind);
    connect(m_deleteKind, &QPushButton::clicked, this, &Tfm_ItemOperateKindSetting::DeleteKind);
    connect(m_addOp, &QPushButton::clicked, this, &Tfm_ItemOperateKindSetting::AddOrSaveOperation);
    connect(m_editOp, &QPushButton::clicked, this, &Tfm_ItemOperateKindSetting::EditOrCancelOperation);
    connect(m_deleteOp, &QPushButton::clicked, this, &Tfm_ItemOperateKindSetting::DeleteOperation);
    // Clearing and refilling the box changes its index several times. Without the m_filling test
    // each change would load operations for a half-filled list.
    connect(m_kindBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            showOperations();
    });
    // While an operation is in edit, moving to another grid row must not overwrite the text typed
    // so far, so the boxes follow the grid only outside edit.
    connect(m_operations, &QTableWidget::currentCellChanged, this, [this] {
        if (!m_editing)
            showOperation();
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { refillDefaults(); });
    // The two radio buttons exclude each other, so this one signal fires once for a switch in
    // either direction. The category list is refilled first because refillDefaults reads the
    // category chosen in it.
    connect(m_services, &QRadioButton::toggled, this, [this] {
        refillCategoryFilter();
        refillDefaults();
    });
    connect(m_categoryFilter, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            refillDefaults();
    });

    // Kind id 0 asks for no particular kind, so the first one is shown. If loading throws, the
    // message appears and the window still opens with what was filled.
    run([this] {
        refillKinds(0);
        refillCategoryFilter();
        refillDefaults();
    });
    // Repeated outside run() so that buttons and boxes get a defined state even when the load
    // above stopped early.
    setEditing(false);
}

Tfm_ItemOperateKindSetting::~Tfm_ItemOperateKindSetting() = default;

// The window lives on the stack for the length of exec(). The check box state is handed in before
// and read back after, whichever way the window was closed, so the caller can keep it for next
// time.
void Tfm_ItemOperateKindSetting::ShowSettings(const QSqlDatabase& db, bool viewOnly, bool& resetItems,
                                              int fallbackKind, QWidget* parent)
{
    Tfm_ItemOperateKindSetting window(db, viewOnly, fallbackKind, parent);
    window.SetResetItems(resetItems);
    window.exec();
    resetItems = window.ResetItems();
}

void Tfm_ItemOperateKindSetting::SetResetItems(bool on)
{
    m_resetItems->setChecked(on);
}

bool Tfm_ItemOperateKindSetting::ResetItems() const
{
    return m_resetItems->isChecked();
}

// Runs a command and shows the text of any std::exception it throws. The result tells callers
// whether the whole command went through; steps after the throwing one are skipped, which is why
// the refills stand inside the commands.
bool Tfm_ItemOperateKindSetting::run(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return false;
    }
}

// Gives 0 when the box has no current entry. Callers test for a value above 0 before treating it
// as a kind.
int Tfm_ItemOperateKindSetting::CurrentKindId() const
{
    return m_kindBox->currentIndex() >= 0 ? m_kindBox->currentData().toInt() : 0;
}

// Reloads the kinds and selects selectId if it is still there, else the first kind, else nothing.
// With kinds 3 and 5 loaded, 5 selects the second entry, while 0 or a deleted id falls back to
// kind 3.
void Tfm_ItemOperateKindSetting::refillKinds(int selectId)
{
    m_filling = true;
    m_kindBox->clear();
    for (const TItemOperateKinds::Kind& k : m_kinds->Kinds())
        m_kindBox->addItem(k.Caption(), k.Id);
    const int at = m_kindBox->findData(selectId);
    m_kindBox->setCurrentIndex(at >= 0 ? at : (m_kindBox->count() > 0 ? 0 : -1));
    // Must be reset before the user can pick again, or the box would stop loading operations. The
    // load that was held back is made once by showOperations below.
    m_filling = false;
    m_kindCode->setText(m_kinds->NextKindCode());
    showOperations();
}

// Reloads the operations of the current kind, or empties the grid when there is none, and leaves
// edit mode. m_shownOperations is replaced together with the grid rows because other methods index
// it by grid row.
void Tfm_ItemOperateKindSetting::showOperations()
{
    m_shownOperations =
        CurrentKindId() > 0 ? m_kinds->Operations(CurrentKindId()) : QList<TItemOperateKinds::Operation>();
    m_operations->setRowCount(int(m_shownOperations.size()));
    for (int r = 0; r < m_shownOperations.size(); ++r) {
        const TItemOperateKinds::Operation& op = m_shownOperations.at(r);
        m_operations->setItem(r, 0, new QTableWidgetItem(op.Code));
        m_operations->setItem(r, 1, new QTableWidgetItem(op.Name));
        m_operations->setItem(r, 2, new QTableWidgetItem(op.Rate));
        m_operations->setItem(r, 3,
                              new QTableWidgetItem(op.BeforeCostGain ? QStringLiteral("是") : QString()));
    }
    if (!m_shownOperations.isEmpty())
        m_operations->selectRow(0);
    // Called directly, not left to the grid's signal: that signal is ignored while m_editing is
    // still set, as it is after a save, and it may not come at all for an empty list.
    showOperation();
    // Comes last because the edit and delete buttons depend on whether m_shownOperations is empty.
    setEditing(false);
}

// Copies the current row into the editor boxes. With no valid row a default operation is used
// instead, which clears them.
void Tfm_ItemOperateKindSetting::showOperation()
{
    const int r = m_operations->currentRow();
    const TItemOperateKinds::Operation op =
        r >= 0 && r < m_shownOperations.size() ? m_shownOperations.at(r) : TItemOperateKinds::Operation();
    m_opCode->setText(op.Code);
    m_opName->setText(op.Name);
    m_opRate->setText(op.Rate);
    m_opBefore->setChecked(op.BeforeCostGain);
}

// Switches between browsing and editing. In edit, name, rate and the cost option open up, the kind
// controls lock so that the operation can't lose its kind midway, and the two buttons turn into
// save and cancel.
void Tfm_ItemOperateKindSetting::setEditing(bool editing)
{
    m_editing = editing;
    const bool hasKind = CurrentKindId() > 0;
    for (QLineEdit* box : {m_opName, m_opRate}) {
        box->setReadOnly(!editing);
        QPalette p = box->palette();
        p.setColor(QPalette::Base,
                   editing ? palette().color(QPalette::Base) : palette().color(QPalette::ToolTipBase));
        box->setPalette(p);
    }
    m_opBefore->setEnabled(editing);
    m_addOp->setText(editing ? QStringLiteral("保存修改") : QStringLiteral("新增操作"));
    m_editOp->setText(editing ? QStringLiteral("取消修改") : QStringLiteral("修改信息"));
    m_addKind->setEnabled(!editing);
    m_deleteKind->setEnabled(!editing && hasKind);
    m_kindBox->setEnabled(!editing && hasKind);
    // Stays enabled in edit, since the same button then saves.
    m_addOp->setEnabled(hasKind);
    // In edit this button cancels and so must work even when the kind has no operations yet, as
    // when its first one is being added. Outside edit it needs a row to change.
    m_editOp->setEnabled(hasKind && (editing || !m_shownOperations.isEmpty()));
    m_deleteOp->setEnabled(hasKind && !editing && !m_shownOperations.isEmpty());
}

// The name box is cleared only after the kind was stored, so a refused name stays there to be
// corrected. The defaults are refilled because every combo box in that grid lists the kinds.
void Tfm_ItemOperateKindSetting::AddKind()
{
    run([this] {
        const int id = m_kinds->AddKind(m_kindName->text());
        m_kindName->clear();
        refillKinds(id);
        refillDefaults();
    });
}

// In view-only mode the question and the refills are left out; the call goes straight to m_kinds
// and an exception from it is shown.
void Tfm_ItemOperateKindSetting::DeleteKind()
{
    if (CurrentKindId() <= 0)
        return;
    if (m_kinds->ViewOnly()) {
        run([this] { m_kinds->DeleteKind(CurrentKindId()); });
        return;
    }
    if (Messenger().ask(QStringLiteral("确定删除当前操作类别 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    run([this] {
        m_kinds->DeleteKind(CurrentKindId());
        refillKinds(0);
        refillDefaults();
    });
}

// Outside edit this starts a new operation; in edit it stores m_pending, which is either that new
// operation or the copy taken by EditOrCancelOperation.
void Tfm_ItemOperateKindSetting::AddOrSaveOperation()
{
    if (!m_editing) {
        if (m_kinds->ViewOnly()) {
            Messenger().showMessage(QStringLiteral("不能新增操作，可能是没有操作权限"));
            return;
        }
        run([this] {
            // m_pending is assigned before edit mode begins. If NewOperation throws, the window
            // stays in browse mode with its boxes untouched.
            m_pending = m_kinds->NewOperation(CurrentKindId());
            m_opCode->setText(m_pending.Code);
            m_opName->clear();
            m_opRate->clear();
            m_opBefore->setChecked(false);
            setEditing(true);
            m_opName->setFocus();
        });
        return;
    }
    // Only the three fields the user can change are taken from the boxes; the rest of m_pending,
    // such as its code, stays as it was when editing began.
    m_pending.Name = m_opName->text();
    m_pending.Rate = m_opRate->text();
    m_pending.BeforeCostGain = m_opBefore->isChecked();
    // A refused store keeps the operation in edit.
    if (!run([this] { m_kinds->SaveOperation(m_pending); }))
        return;
    const int kind = CurrentKindId();
    const QString code = m_pending.Code;
    showOperations();
    // The reload has selected the first row, so the saved operation is looked up by its code and
    // selected again. Edit mode is over by now, so the selection also fills the boxes.
    for (int r = 0; r < m_shownOperations.size(); ++r) {
        if (m_shownOperations.at(r).Code == code)
            m_operations->selectRow(r);
    }
    (void)kind;
}

// Cancel drops the typed text by showing the grid's current row again; nothing was stored, so
// m_kinds needs no call. Otherwise the current row is taken into edit.
void Tfm_ItemOperateKindSetting::EditOrCancelOperation()
{
    if (m_editing) {
        showOperation();
        setEditing(false);
        return;
    }
    const int r = m_operations->currentRow();
    if (r < 0 || r >= m_shownOperations.size())
        return;
    if (m_kinds->ViewOnly()) {
        Messenger().showMessage(QStringLiteral("不能修改操作属性，可能是没有操作权限"));
        return;
    }
    // A copy, so the list behind the grid keeps the stored values until a save reloads it.
    m_pending = m_shownOperations.at(r);
    setEditing(true);
}

// Needs a current row and a confirmed question. The row is captured by value, and its id is read
// before showOperations replaces the list it indexes.
void Tfm_ItemOperateKindSetting::DeleteOperation()
{
    const int r = m_operations->currentRow();
    if (r < 0 || r >= m_shownOperations.size())
        return;
    if (m_kinds->ViewOnly()) {
        Messenger().showMessage(QStringLiteral("不能删除当前操作，可能是没有权限"));
        return;
    }
    if (Messenger().ask(QStringLiteral("确定删除当前操作项目 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    run([this, r] {
        m_kinds->DeleteOperation(m_shownOperations.at(r).Id);
        showOperations();
    });
}

// Resets the settings after a confirmation. The success message appears only if the reset and both
// refills ran without an exception.
void Tfm_ItemOperateKindSetting::Initialise()
{
    if (m_kinds->ViewOnly()) {
        Messenger().showMessage(QStringLiteral("不能进行该操作，可能是没有操作权限"));
        return;
    }
    if (Messenger().ask(QStringLiteral("确定初始化项目(或项目种类)缺审操作种类设置 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    if (run([this] {
            m_kinds->Initialise();
            // The id is read before refillKinds clears the box, so the selected kind is kept if it
            // still exists; otherwise the first one is shown.
            refillKinds(CurrentKindId());
            refillDefaults();
        }))
        Messenger().showMessage(QStringLiteral("项目(或项目种类)缺审操作种类设置已初始化"));
}

// Refills the category list for the chosen side, 3 for services and 4 for products. The first
// entry has id 0 and stands for all items; it remains the only one if the list can't be loaded.
void Tfm_ItemOperateKindSetting::refillCategoryFilter()
{
    m_filling = true;
    m_categoryFilter->clear();
    m_categoryFilter->addItem(QStringLiteral("全部项目"), 0);
    run([this] {
        TPickList list;
        dm_DAO->FillItemCategoryList(list, m_services->isChecked() ? 3 : 4, true);
        for (int i = 0; i < list.count(); ++i)
            m_categoryFilter->addItem(list.textAt(i), list.idAt(i));
    });
    // Reached after a failed load as well, because run() catches the exception. The caller refills
    // the grid afterwards.
    m_filling = false;
}

// Rebuilds the defaults grid for the chosen tab and side, with one combo box per row. Items use 0
// or 1 for services or products, while categories use 3 or 4, so the two codes must not be mixed
// up.
void Tfm_ItemOperateKindSetting::refillDefaults()
{
    const bool items = m_tabs->currentIndex() == 1;
    const bool services = m_services->isChecked();
    m_defaults->setHorizontalHeaderLabels(
        items ? QStringList{QStringLiteral("项目编号"), QStringLiteral("项目名称"),
                            QStringLiteral("项目缺审操作种类")}
              : QStringList{QStringLiteral("类别编号"), QStringLiteral("项目类别名称"),
                            QStringLiteral("项目类别缺审操作种类")});
    m_heading->setText(items ? QStringLiteral("设置项目缺审操作类别")
                             : QStringLiteral("设置项目种类缺审操作类别"));
    run([&] {
        m_rows = items ? m_kinds->ItemDefaults(services ? 0 : 1, m_categoryFilter->currentData().toInt())
                       : m_kinds->CategoryDefaults(services ? 3 : 4);
    });
    const QList<TItemOperateKinds::Kind> kinds = m_kinds->Kinds();
    m_defaults->setRowCount(0);
    m_defaults->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const TItemOperateKinds::DefaultRow& row = m_rows.at(r);
        m_defaults->setItem(r, 0, infoCell(row.Code, this));
        m_defaults->setItem(r, 1, infoCell(row.Name, this));
        auto* pick = new QComboBox(m_defaults);
        // The data -1 means no kind of its own, which SetDefaultOfRow turns into an empty
        // optional. Only items also get an entry with 0, an explicit choice of no kind.
        pick->addItem(QString(), -1);
        if (items)
            pick->addItem(TItemOperateKinds::NoKindText(), 0);
        for (const TItemOperateKinds::Kind& k : kinds)
            pick->addItem(k.Caption(), k.Id);
        // A row without its own kind gets index -1 and not the blank entry, because a combo box
        // shows its placeholder text only when nothing is selected. The inherited kind below
        // appears that way.
        const int at = row.OwnKind ? pick->findData(*row.OwnKind) : -1;
        pick->setCurrentIndex(at);
        if (row.Inherited) {
            pick->setPlaceholderText(row.Shown);
            QPalette p = pick->palette();
            p.setColor(QPalette::PlaceholderText, TItemOperateKinds::InheritedColor());
            pick->setPalette(p);
        }
        pick->setEnabled(!m_kinds->ViewOnly());
        // The activated signal comes only from a choice by the user, so setting the index above
        // writes nothing. The captured row stays valid because each change rebuilds the grid and
        // its connections.
        connect(pick, &QComboBox::activated, this,
                [this, r, pick](int index) { SetDefaultOfRow(r, pick->itemData(index).toInt()); });
        m_defaults->setCellWidget(r, 2, pick);
    }
    m_count->setText(QStringLiteral("记录数：") + QString::number(m_rows.size()));
}

// Stores the choice for one row. A kindId of -1 becomes an empty optional, 0 is passed on as a
// value of its own, and 7 sets kind 7.
void Tfm_ItemOperateKindSetting::SetDefaultOfRow(int row, int kindId)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const std::optional<int> kind = kindId < 0 ? std::nullopt : std::optional<int>(kindId);
    const int id = m_rows.at(row).Id;
    const bool items = m_tabs->currentIndex() == 1;
    run([&] {
        if (items)
            m_kinds->SetItemDefault(id, kind);
        else
            m_kinds->SetCategoryDefault(id, kind, m_resetItems->isChecked());
    });
    // Runs after a failure as well, so the combo box goes back to what is stored and doesn't keep
    // showing a refused choice.
    refillDefaults();
}

// QDialog ends in done() for accept, reject and the close button, so the clean-up runs on each of
// them. If it throws, the message is shown and the window still closes.
void Tfm_ItemOperateKindSetting::done(int result)
{
    run([this] { m_kinds->CleanUp(); });
    QDialog::done(result);
}
