/*
 * Joins an entries grid, a note editor, a command bar and an operations grid to one
 * TSvrItemEntryModel, which holds the data and the flags that the widgets are drawn from. User
 * actions go to the model, many of them through run(), which turns a standard exception into a
 * message; afterwards syncCurrentFromModel() brings cursor, note and control states back in line
 * with the model. The model's signals lead to the same refresh, so m_syncing marks changes the
 * frame makes itself and stops them from being sent back as user input. The two delegates supply
 * cell editors and colours, and storeEditor() gives them a common way to write a value back. A
 * bill load ends in onBillLoaded(), which refills the filter and the tabs before the general sync.
 */
#include "sales/ui/frm_SvrItemInput.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/dm_DAO.h"
#include "core/ui/BandedHeaderView.h"
#include "sales/EntryOperations.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/ui/fm_BillGainDetails.h"
#include "sales/ui/fm_ConsumeItemInput.h"
#include "sales/ui/fm_SelectItemTool.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kShade(0xFF, 0xFF, 0xE1); // the info-tip colour of shaded cells
const QColor kNavy(0x00, 0x00, 0x80);

// A command label of the bar: navy, blue and underlined under the mouse
// while enabled.
class TCommandLabel : public QLabel
{
public:
    // Sets the look once here, because enterEvent and changeEvent have not yet run for a new label
    // and it would otherwise show the default colours.
    TCommandLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
        : QLabel(text, parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        setLook(false);
    }

protected:
    void enterEvent(QEnterEvent* e) override
    {
        setLook(isEnabled());
        QLabel::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override
    {
        setLook(false);
        QLabel::leaveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLabel::mouseReleaseEvent(e);
        // A press that is dragged off the label and let go outside runs nothing, so the user can
        // still back out of a command.
        if (isEnabled() && rect().contains(e->position().toPoint()) && m_onClick)
            m_onClick();
    }
    void changeEvent(QEvent* e) override
    {
        // setLook() changes font and palette, which sends further change events to this method;
        // reacting to EnabledChange alone keeps that from recursing. A label that becomes enabled
        // under the mouse stays navy until the next enter event.
        if (e->type() == QEvent::EnabledChange)
            setLook(false);
        QLabel::changeEvent(e);
    }

private:
    void setLook(bool hot)
    {
        QFont f = font();
        f.setUnderline(hot);
        setFont(f);
        QPalette p = palette();
        // The disabled state wins over the hot one, so a grey label cannot turn blue.
        p.setColor(QPalette::WindowText, !isEnabled() ? Qt::gray : (hot ? Qt::blue : kNavy));
        setPalette(p);
    }

    std::function<void()> m_onClick;
};

// Gives the value of a combo or line editor to the model when it changed;
// false for any other editor.
bool storeEditor(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index)
{
    // The item data of a combo entry is its id, and ids are compared as integers. With no entry
    // selected (index -1) the model keeps its value, and the result is still true so that the
    // caller does not write through the base class.
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->currentIndex() >= 0 && combo->currentData().toInt() != index.data(Qt::EditRole).toInt())
            model->setData(index, combo->currentData(), Qt::EditRole);
        return true;
    }
    // Compared as text: a cell holding "10" that is edited to "10.0" counts as changed and goes to
    // the model, while opening and closing the editor untouched does not.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        if (line->text() != index.data(Qt::EditRole).toString())
            model->setData(index, line->text(), Qt::EditRole);
        return true;
    }
    return false;
}

// Editors and colours of the entries grid.
class TEntryDelegate : public QStyledItemDelegate
{
public:
    // The frame is the QObject parent, so it owns the delegate and m_frame stays valid for the
    // delegate's lifetime.
    TEntryDelegate(TSvrItemEntryModel* model, Tfrm_SvrItemInput* frame)
        : QStyledItemDelegate(frame), m_model(model), m_frame(frame)
    {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // The item is chosen from the model's pick list, read anew for each editor; the text is
        // shown and the id travels as item data, which setEditorData and storeEditor rely on.
        if (index.column() == TSvrItemEntryModel::ColItem) {
            auto* combo = new QComboBox(parent);
            const TPickList& items = m_model->ItemPickList();
            for (int i = 0; i < items.count(); ++i)
                combo->addItem(items.textAt(i), items.idAt(i));
            return combo;
        }
        // Qt picks this editor by the type of the cell's edit value: text gets a line edit, a
        // number gets a spin box. The spin box is not known to storeEditor() and takes the base
        // class path.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // An id that is not in the list gives index -1, an empty selection, and storeEditor()
            // then leaves the stored id alone.
            combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toInt()));
            return;
        }
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(index.data(Qt::EditRole).toString());
            // With the old value selected, the first typed character replaces it instead of being
            // added to it.
            line->selectAll();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (!storeEditor(editor, model, index))
            QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // Has to come first: it fills the option from the model, and the brush and text colours
        // set below replace what it put there.
        QStyledItemDelegate::initStyleOption(option, index);
        const int column = index.column();
        // Read-only entries shade the whole row. Otherwise the columns listed below are shaded in
        // any case, and the price is shaded while the model does not let it be edited.
        bool shaded = m_model->EntriesReadOnly();
        switch (column) {
        case TSvrItemEntryModel::ColUnionBill:
        case TSvrItemEntryModel::ColUnit:
        case TSvrItemEntryModel::ColTotal:
        case TSvrItemEntryModel::ColDiscountTotal:
        case TSvrItemEntryModel::ColEmployeeName:
        case TSvrItemEntryModel::ColPaid:
            shaded = true;
            break;
        case TSvrItemEntryModel::ColPrice:
            shaded = shaded || !m_model->PriceEditable();
            break;
        default:
            break;
        }
        option->backgroundBrush = shaded ? QBrush(kShade) : QBrush(Qt::white);
        // The model is asked about the discount just for the discount column; the two other
        // columns are red whatever they hold.
        const bool red =
            column == TSvrItemEntryModel::ColUnionBill || column == TSvrItemEntryModel::ColPaid ||
            (column == TSvrItemEntryModel::ColDiscount && m_model->DiscountDiffersFromDefault(index.row()));
        if (red) {
            // A selected cell is drawn with HighlightedText, so both roles are set to keep the red
            // visible under the cursor.
            option->palette.setColor(QPalette::Text, Qt::red);
            option->palette.setColor(QPalette::HighlightedText, Qt::red);
        }
    }

    bool eventFilter(QObject* editor, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter in an open editor stores the value, closes the editor and goes on to the next
            // cell. The base class has its own handling of Enter, so the event is consumed to
            // avoid a second commit.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto* w = qobject_cast<QWidget*>(editor);
                emit commitData(w);
                emit closeEditor(w, QAbstractItemDelegate::NoHint);
                // Queued so that the cursor moves from the event loop, after this filter has
                // returned and the editor has been told to close. With m_frame as context the call
                // is dropped if the frame is destroyed first.
                QMetaObject::invokeMethod(
                    m_frame, [f = m_frame] { f->MoveToNextCell(); }, Qt::QueuedConnection);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    TSvrItemEntryModel* m_model;
    Tfrm_SvrItemInput* m_frame;
};

// Editors and colours of the operations grid: the employee as a pick list
// of the employees that are not deleted.
class TOperationDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        if (index.column() != TEntryOperations::ColEmployee)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        // The blank entry with id 0 lets the user take the employee out again. It is also the sole
        // entry when dm_DAO is null.
        combo->addItem(QString(), 0);
        TPickList employees;
        if (dm_DAO)
            dm_DAO->FillEmployeeList(employees, 0);
        for (int i = 0; i < employees.count(); ++i)
            combo->addItem(employees.textAt(i), employees.idAt(i));
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // findData() gives -1 for an id that is not in the list; max() turns that into 0, the
            // blank entry.
            combo->setCurrentIndex(std::max(0, combo->findData(index.data(Qt::EditRole).toInt())));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (!storeEditor(editor, model, index))
            QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // A calculated turnover money ends with a carriage return: grey,
        // shown without it.
        if (option->text.endsWith(QLatin1Char('\r')))
            option->text.chop(1);
        // The model's colour is put into both text roles, since the base class does not carry it
        // over to the text of a selected cell.
        const QVariant colour = index.data(Qt::ForegroundRole);
        if (colour.isValid()) {
            option->palette.setColor(QPalette::Text, colour.value<QColor>());
            option->palette.setColor(QPalette::HighlightedText, colour.value<QColor>());
        }
        if (index.column() == TEntryOperations::ColName)
            option->backgroundBrush = QBrush(kShade);
    }
};

// Walks up the parent chain, so the container counts as inside itself and a null widget is inside
// nothing. Callers that mean just an editor within a grid exclude the grid separately.
bool isInside(const QWidget* w, const QWidget* container)
{
    for (; w; w = w->parentWidget())
        if (w == container)
            return true;
    return false;
}

} // namespace

// The order matters: the model exists before the grids and delegates that take it, the signals are
// connected once the widgets they touch are there, and the calls at the end set the first state
// through methods that use nearly all of these widgets.
Tfrm_SvrItemInput::Tfrm_SvrItemInput(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm_SvrItemInput"));
    m_model = new TSvrItemEntryModel(this);

    // ---- left: the entries grid and its bar ----
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh_ItemDetails"));
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new TEntryDelegate(m_model, this));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->verticalHeader()->setFixedWidth(14);
    // The filter sees a key before the grid does. Without it a letter would open a cell editor,
    // because AnyKeyPressed is among the edit triggers, instead of the item picker.
    m_grid->installEventFilter(this);
    // One width per model column: the loop reads this table up to ColumnCount, so a column added
    // to the model needs an entry here too.
    const int widths[] = {170, 24, 44, 48, 64, 70, 48, 70, 90, 24};
    for (int c = 0; c < TSvrItemEntryModel::ColumnCount; ++c)
        m_grid->setColumnWidth(c, widths[c]);

    m_noteButton = new QToolButton(this);
    m_noteButton->setObjectName(QStringLiteral("Btn_ShowItemNote"));
    connect(m_noteButton, &QToolButton::clicked, this, [this] { SetShowItemNote(!m_model->ShowItemNote()); });

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabSet_ItemType"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->addTab(QStringLiteral("1.服务项目"));
    m_tabs->addTab(QStringLiteral("2.产品销售"));
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // Index changes made by the frame itself, as in SetItemType() and onBillLoaded(), must not
        // go back to the model as a user's choice.
        if (m_syncing || index < 0)
            return;
        // Tabs count from 0 and item types from 1: the second tab, index 1, selects type 2.
        run([&] { m_model->SetItemType(index + 1); });
        syncCurrentFromModel();
    });

    m_billFilter = new QComboBox(this);
    m_billFilter->setObjectName(QStringLiteral("ComboBox_ItemBill"));
    m_billFilter->setMinimumWidth(110);
    // activated is emitted for a choice by the user and not for changes made in code, so
    // fillBillFilter() can rebuild the list without filtering the model again.
    connect(m_billFilter, &QComboBox::activated, this, [this](int index) {
        run([&] { m_model->SetBillFilter(m_billFilter->itemData(index).toInt()); });
        syncCurrentFromModel();
    });

    m_addLabel = new TCommandLabel(
        QStringLiteral("新增消费项目"), [this] { AppendEntry(); }, this);
    m_deleteLabel = new TCommandLabel(
        QStringLiteral("删除当前项目"), [this] { DeleteCurrentEntry(); }, this);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(m_noteButton);
    bar->addWidget(m_tabs);
    bar->addWidget(m_billFilter);
    bar->addStretch(1);
    bar->addWidget(m_addLabel);
    bar->addSpacing(12);
    bar->addWidget(m_deleteLabel);

    m_notePanel = new QWidget(this);
    m_notePanel->setObjectName(QStringLiteral("Panel_ItemNote"));
    m_note = new QPlainTextEdit(m_notePanel);
    m_note->setMaximumHeight(60);
    // The note goes to the model when the editor loses focus; see eventFilter() and storeNote().
    m_note->installEventFilter(this);
    auto* noteLayout = new QVBoxLayout(m_notePanel);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteLayout->addWidget(new QLabel(QStringLiteral("项目备注"), m_notePanel));
    noteLayout->addWidget(m_note);

    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(m_grid, 1);
    left->addWidget(m_notePanel);
    left->addLayout(bar);

    // ---- right: the employees of the current entry ----
    auto* right = new QWidget(this);
    auto* heading = new QLabel(QStringLiteral("当前项目员工提成设置"), right);
    QPalette hp = heading->palette();
    hp.setColor(QPalette::WindowText, Qt::red);
    heading->setPalette(hp);
    m_employeePanel = new QWidget(right);
    m_employeePanel->setObjectName(QStringLiteral("Panel_ItemOperate"));
    m_operations = new TEntryOperations(m_model, this);
    m_operationsGrid = new QTableView(m_employeePanel);
    m_operationsGrid->setHorizontalHeader(new TBandedHeaderView(m_operationsGrid));
    m_operationsGrid->setObjectName(QStringLiteral("DBGridEh_ItemOperate"));
    m_operationsGrid->setModel(m_operations);
    m_operationsGrid->setItemDelegate(new TOperationDelegate(this));
    m_operationsGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_operationsGrid->verticalHeader()->setDefaultSectionSize(22);
    m_operationsGrid->verticalHeader()->setFixedWidth(14);
    // As with the entries grid, this table needs one width for each column of TEntryOperations.
    const int opWidths[] = {90, 44, 90, 54, 54, 54, 54, 54, 60};
    for (int c = 0; c < TEntryOperations::ColumnCount; ++c)
        m_operationsGrid->setColumnWidth(c, opWidths[c]);
    m_columnSets = new QButtonGroup(this);
    auto* sets = new QHBoxLayout;
    sets->setContentsMargins(0, 0, 0, 0);
    const char* const setNames[] = {"提成率", "成本率", "业绩率"};
    // The loop index becomes the button id, which ShowColumnSet() and applyOperationColumns() take
    // as the number of the column set.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(setNames[i]), m_employeePanel);
        m_columnSets->addButton(radio, i);
        sets->addWidget(radio);
    }
    m_columnSets->button(0)->setChecked(true);
    // idClicked reports clicks, not setChecked(), which is why ShowColumnSet() calls
    // applyOperationColumns() itself.
    connect(m_columnSets, &QButtonGroup::idClicked, this, [this] { applyOperationColumns(); });
    sets->addStretch(1);
    m_gainLabel = new TCommandLabel(
        QStringLiteral("项目提成明细"), [this] { ShowGainDetails(); }, m_employeePanel);
    m_gainLabel->setObjectName(QStringLiteral("Label_GainDetails"));
    sets->addWidget(m_gainLabel);
    auto* panelLayout = new QVBoxLayout(m_employeePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_operationsGrid, 1);
    panelLayout->addLayout(sets);
    m_operations->OnRowsRebuilt = [this] { onOperationsRebuilt(); };
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(heading);
    rightLayout->addWidget(m_employeePanel, 1);
    right->setMinimumWidth(270);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(left, 1);
    layout->addWidget(right);

    // Must follow setModel(), which gives the grid a new selection model; a connection made before
    // it would watch the wrong one.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { onGridCurrentChanged(current.row()); });
    connect(m_model, &TSvrItemEntryModel::currentRowChanged, this, [this] { syncCurrentFromModel(); });
    connect(m_model, &TSvrItemEntryModel::viewRebuilt, this, [this] { syncCurrentFromModel(); });
    connect(m_model, &TSvrItemEntryModel::billLoaded, this, &Tfrm_SvrItemInput::onBillLoaded);
    // An edited cell can change what is allowed, for example when an entry gets its item, so the
    // controls are checked again. The cursor does not need a sync here.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { refreshControlStates(); });
    connect(qApp, &QApplication::focusChanged, this, &Tfrm_SvrItemInput::onFocusChanged);

    SetShowItemNote(false);
    applyOperationColumns();
    applyEditability();
}

Tfrm_SvrItemInput::~Tfrm_SvrItemInput()
{
    // Qt would drop this connection by itself only in the QObject destructor. Until then the
    // teardown of the child widgets can still move the focus, and the slot would be called on a
    // frame whose own part is already destroyed.
    disconnect(qApp, &QApplication::focusChanged, this, &Tfrm_SvrItemInput::onFocusChanged);
}

void Tfrm_SvrItemInput::run(const std::function<void()>& step)
{
    // After the message the caller simply continues, so code behind a run() also executes when the
    // step failed. Most callers use that to sync the widgets with whatever the model holds by
    // then. Exceptions not derived from std::exception pass through.
    try {
        step();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
}

// ---------------------------------------------------------------- operations

void Tfrm_SvrItemInput::SetConnection(const QSqlDatabase& db)
{
    m_model->SetConnection(db);
}

// Not wrapped in run(): a failed load reaches the owner as an exception. The same holds for
// SaveEntries() and for the setters that call the model directly.
void Tfrm_SvrItemInput::LoadBill(int billId, const QStringList& slotNames)
{
    m_model->LoadBill(billId, slotNames);
}

void Tfrm_SvrItemInput::onBillLoaded()
{
    // The sale bill loads its bills straight into the model; the lists of
    // the picker and the item input window are read again for each one.
    applyOperationColumns();
    if (fm_SelectItemTool)
        fm_SelectItemTool->SetConnection(m_model->Connection());
    if (fm_ConsumeItemInput)
        fm_ConsumeItemInput->BindEntryFrame(this);
    fillBillFilter();
    // Without the flag the tab change would call SetItemType() on the model that has just supplied
    // the type. It has to be cleared again before syncCurrentFromModel(), which returns at once
    // while it is set.
    m_syncing = true;
    m_tabs->setCurrentIndex(m_model->ItemType() - 1);
    m_syncing = false;
    applyEditability();
    syncCurrentFromModel();
}

void Tfrm_SvrItemInput::SaveEntries(int billId)
{
    m_model->SaveEntries(billId);
    syncCurrentFromModel();
}

void Tfrm_SvrItemInput::AppendEntry()
{
    // If the model refuses, for instance because a pending edit cannot be posted, the message is
    // shown and the cursor goes to the item cell of the row that is still current. Without a
    // current row it stays unset.
    run([&] { m_model->AppendEntry(); });
    syncCurrentFromModel();
    m_grid->setFocus();
    const int row = m_model->CurrentRow();
    if (row >= 0)
        m_grid->setCurrentIndex(m_model->index(row, TSvrItemEntryModel::ColItem));
}

void Tfrm_SvrItemInput::DeleteCurrentEntry()
{
    if (Messenger().ask(QStringLiteral("确定删除当前消费项目 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    if (m_model->rowCount() == 0)
        return;
    // A failed delete shows its message, and the sync below runs in either case.
    run([&] { m_model->DeleteEntry(m_model->CurrentRow()); });
    syncCurrentFromModel();
}

void Tfrm_SvrItemInput::AddItem(int itemId)
{
    run([&] { m_model->AddItem(itemId); });
    syncCurrentFromModel();
}

void Tfrm_SvrItemInput::SetBillDiscount(double rate)
{
    m_model->SetBillDiscount(rate);
}

void Tfrm_SvrItemInput::SetPriceEditable(bool editable)
{
    m_model->SetPriceEditable(editable);
    // Before a bill is loaded the flag just waits in the model; onBillLoaded() calls
    // applyEditability() and makes it visible then. The two read-only setters below work the same
    // way, so the owner may call them before or after LoadBill().
    if (m_model->IsLoaded())
        applyEditability();
}

void Tfrm_SvrItemInput::SetEntriesReadOnly(bool readOnly)
{
    m_model->SetEntriesReadOnly(readOnly);
    if (m_model->IsLoaded())
        applyEditability();
}

void Tfrm_SvrItemInput::SetOperationsReadOnly(bool readOnly)
{
    m_model->SetOperationsReadOnly(readOnly);
    if (m_model->IsLoaded())
        applyEditability();
}

void Tfrm_SvrItemInput::SetItemType(int itemType)
{
    // Types other than 1 and 2 have no tab and are ignored.
    if (itemType != 1 && itemType != 2)
        return;
    // The tab is moved silently and the model is called directly afterwards, so the type is set
    // once and an exception goes to the caller instead of into a message box.
    m_syncing = true;
    m_tabs->setCurrentIndex(itemType - 1);
    m_syncing = false;
    m_model->SetItemType(itemType);
    syncCurrentFromModel();
}

void Tfrm_SvrItemInput::ShowColumnSet(int set)
{
    // button() gives null for an id outside 0 to 2, and the current set then stays.
    if (QAbstractButton* b = m_columnSets->button(set)) {
        b->setChecked(true);
        applyOperationColumns();
    }
}

void Tfrm_SvrItemInput::applyOperationColumns()
{
    // One pair of columns is shown at a time. With ShowGainParams() true and set 1 checked, the
    // cost rate and value appear while the gain and turnover pairs are hidden; with it false all
    // three pairs and the radio buttons disappear.
    const int set = m_columnSets->checkedId();
    const bool show = m_model->ShowGainParams();
    using O = TEntryOperations;
    for (int c : {int(O::ColGainRate), int(O::ColGainValue)})
        m_operationsGrid->setColumnHidden(c, !(show && set == 0));
    for (int c : {int(O::ColCostRate), int(O::ColCostValue)})
        m_operationsGrid->setColumnHidden(c, !(show && set == 1));
    for (int c : {int(O::ColTurnoverRate), int(O::ColTurnoverValue)})
        m_operationsGrid->setColumnHidden(c, !(show && set == 2));
    for (QAbstractButton* b : m_columnSets->buttons())
        b->setVisible(show);
}

void Tfrm_SvrItemInput::onOperationsRebuilt()
{
    refreshControlStates();
    // The item input window is shared through a global pointer and may be bound to another frame,
    // whose employee slots must not be refreshed from here.
    if (fm_ConsumeItemInput && fm_ConsumeItemInput->BoundFrame() == this)
        fm_ConsumeItemInput->RefreshEmployeeSlots();
}

void Tfrm_SvrItemInput::ShowGainDetails()
{
    // An open cell editor of the operations grid gives its value first.
    if (QWidget* f = QApplication::focusWidget(); f && f != m_operationsGrid && isInside(f, m_operationsGrid))
        m_operationsGrid->setFocus();
    QList<TGainDetailRow> rows;
    // run() swallows the exception after showing it, so the flag is what tells this method to
    // stop. The inner catch sets it and rethrows, leaving the message to run().
    bool failed = false;
    run([&] {
        try {
            rows = m_operations->GainDetails();
        } catch (...) {
            failed = true;
            throw;
        }
    });
    if (failed)
        return;
    syncCurrentFromModel();
    // A handler set by the owner replaces the dialog and gets the same rows and the same flag.
    if (ShowDetails)
        ShowDetails(rows, m_model->splitByShares);
    else
        Tfm_BillGainDetails::ShowDetails(rows, m_model->splitByShares, window());
}

void Tfrm_SvrItemInput::SetShowItemNote(bool show)
{
    m_model->SetShowItemNote(show);
    m_notePanel->setVisible(show);
    // The button names what the next click will do: it offers to hide the note while the panel is
    // open and to show it while it is closed.
    m_noteButton->setText(show ? QStringLiteral("隐") : QStringLiteral("备"));
    m_noteButton->setToolTip(show ? QStringLiteral("隐藏项目备注") : QStringLiteral("显示项目备注"));
}

// This query and those that follow pass straight through to the model; the frame keeps no totals
// or change flags of its own.
bool Tfrm_SvrItemInput::IsModified() const
{
    return m_model->IsModified();
}

Money Tfrm_SvrItemInput::GetSaleTotal() const
{
    return m_model->GetSaleTotal();
}

Money Tfrm_SvrItemInput::GetAfterDiscountTotal() const
{
    return m_model->GetAfterDiscountTotal();
}

double Tfrm_SvrItemInput::GetTotalAmount() const
{
    return m_model->GetTotalAmount();
}

int Tfrm_SvrItemInput::GetTimePayableCount() const
{
    return m_model->GetTimePayableCount();
}

bool Tfrm_SvrItemInput::AnyDiscountChanged() const
{
    return m_model->AnyDiscountChanged();
}

bool Tfrm_SvrItemInput::HasEntries() const
{
    return m_model->HasEntries();
}

std::optional<QStringList> Tfrm_SvrItemInput::GetEntryPayLines()
{
    return m_model->GetEntryPayLines();
}

void Tfrm_SvrItemInput::RefreshEntryMarks()
{
    m_model->RefreshEntryMarks();
}

int Tfrm_SvrItemInput::ResolveEntryId(int entryKey) const
{
    return m_model->ResolveEntryId(entryKey);
}

// ---------------------------------------------------------------- grid

void Tfrm_SvrItemInput::PickItemByLetter(QChar letter)
{
    if (m_model->EntriesReadOnly() || !fm_SelectItemTool)
        return;
    // Only an id above 0 is a chosen item; anything else adds nothing. The focus returns to the
    // grid either way, since AddItem() reports its errors itself.
    const int itemId = fm_SelectItemTool->PickItem(letter, m_model->ItemType());
    if (itemId > 0)
        AddItem(itemId);
    m_grid->setFocus();
}

void Tfrm_SvrItemInput::MoveToNextCell()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    int row = current.row();
    int column = current.column();
    // The next cell that is shown; after the last one the next row.
    do {
        // From the last column the search goes on at column 0 of the next row, skipping hidden
        // columns. Past the last row it returns without moving, so Enter does not append an entry.
        if (++column >= TSvrItemEntryModel::ColumnCount) {
            column = 0;
            if (++row >= m_model->rowCount())
                return;
        }
    } while (m_grid->isColumnHidden(column));
    // A change of row goes through currentRowChanged to onGridCurrentChanged(), and so to the
    // model.
    m_grid->setCurrentIndex(m_model->index(row, column));
}

bool Tfrm_SvrItemInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is not excluded, so "a" and "A" both open the picker; shortcuts with Ctrl, Alt or
        // Meta pass on to the grid.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // Letters typed into an open cell editor stay with the editor.
        QWidget* focus = QApplication::focusWidget();
        const bool editing = focus && focus != m_grid && isInside(focus, m_grid);
        // Qt's key codes for A to Z equal the capital letters' character codes, so the key can be
        // handed over as the letter itself. A letter is consumed even when the entries are
        // read-only, which keeps the grid from reacting to it.
        if (plain && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z && !editing) {
            if (!m_model->EntriesReadOnly())
                PickItemByLetter(QChar(key->key()));
            return true;
        }
        // Enter with no editor open moves on directly; inside an editor TEntryDelegate handles it,
        // storing the value first.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            MoveToNextCell();
            return true;
        }
    }
    // Falls through to the base class so that the editor still gets its focus event.
    if (watched == m_note && event->type() == QEvent::FocusOut)
        storeNote();
    return QWidget::eventFilter(watched, event);
}

// Called for every focus change in the application. A null widget on either side, as when the
// focus leaves for another program, keeps the edit pending; so does a move between the grid and
// its own cell editors.
void Tfrm_SvrItemInput::onFocusChanged(QWidget* old, QWidget* now)
{
    // Leaving the grid for another control of the same window posts the
    // pending edit; a message box or the picker in between does not.
    if (!now || !old || now->window() != window() || !isInside(old, m_grid) || isInside(now, m_grid))
        return;
    if (m_model->IsEditing())
        run([&] { m_model->Post(); });
}

void Tfrm_SvrItemInput::onGridCurrentChanged(int row)
{
    if (m_syncing)
        return;
    // If the model does not accept the new row, the message is shown and the sync below moves the
    // grid's cursor back to the model's current row.
    run([&] { m_model->SetCurrentRow(row); });
    syncCurrentFromModel();
}

void Tfrm_SvrItemInput::syncCurrentFromModel()
{
    // Moving the cursor below emits signals that lead back here; the flag ends that loop, and
    // onGridCurrentChanged() ignores them for the same reason.
    if (m_syncing)
        return;
    m_syncing = true;
    const int row = m_model->CurrentRow();
    const QModelIndex current = m_grid->currentIndex();
    // Only the row follows the model, the column is kept: with the cursor at row 4, column 3 and
    // the model at row 2, the grid goes to row 2, column 3. Without a current cell it takes column
    // 0.
    if (row < 0)
        m_grid->selectionModel()->clearCurrentIndex();
    else if (current.row() != row)
        m_grid->setCurrentIndex(m_model->index(row, current.isValid() ? current.column() : 0));
    m_syncing = false;
    showNote();
    refreshControlStates();
}

void Tfrm_SvrItemInput::showNote()
{
    const TSaleEntry* e = m_model->CurrentEntry();
    const QString text = e ? e->vhrNote : QString();
    // setPlainText() resets the cursor and the undo history, so it is skipped when the text is
    // already right; this method runs on every sync.
    if (m_note->toPlainText() != text)
        m_note->setPlainText(text);
}

void Tfrm_SvrItemInput::storeNote()
{
    const TSaleEntry* e = m_model->CurrentEntry();
    if (!e || e->vhrNote == m_note->toPlainText())
        return;
    // Copied before the model is touched, because the model's signals can lead to showNote(),
    // which rewrites the editor.
    const QString text = m_note->toPlainText();
    run([&] {
        m_model->SetNote(m_model->CurrentRow(), text);
        m_model->Post();
    });
}

// ---------------------------------------------------------------- states

void Tfrm_SvrItemInput::fillBillFilter()
{
    // The bill id goes along as item data and is what the activated handler passes to
    // SetBillFilter(); the list ends up on its first line.
    m_billFilter->clear();
    const TPickList& lines = m_model->BillFilterLines();
    for (int i = 0; i < lines.count(); ++i)
        m_billFilter->addItem(lines.textAt(i), lines.idAt(i));
    m_billFilter->setCurrentIndex(0);
}

void Tfrm_SvrItemInput::applyEditability()
{
    const bool readOnly = m_model->EntriesReadOnly();
    QPalette p = m_grid->palette();
    // Base colours the area not covered by cells; the cells get their own brush from
    // TEntryDelegate.
    p.setColor(QPalette::Base, readOnly ? kShade : QColor(Qt::white));
    m_grid->setPalette(p);
    m_billFilter->setEnabled(m_model->BillFilterEnabled());
    // The delegate reads the read-only and price flags while painting, so the visible cells have
    // to be drawn again when a flag changes.
    m_grid->viewport()->update();
    refreshControlStates();
}

void Tfrm_SvrItemInput::refreshControlStates()
{
    const TSaleEntry* e = m_model->CurrentEntry();
    // An entry whose item id is 0 has no item yet. Its note, employees and delete label stay
    // disabled until one is chosen.
    const bool hasItem = e && e->intItemID != 0;
    m_note->setEnabled(hasItem && !m_model->OperationsReadOnly());
    m_operationsGrid->setEnabled(hasItem && !m_model->OperationsReadOnly());
    QPalette op = m_operationsGrid->palette();
    op.setColor(QPalette::Base, m_model->OperationsReadOnly() ? kShade : QColor(Qt::white));
    m_operationsGrid->setPalette(op);
    // The details cover the bill, so entries elsewhere in it are enough even if the current one
    // has no item. They also need ShowGainParams().
    m_gainLabel->setEnabled((hasItem || m_model->HasEntries()) && m_model->ShowGainParams());
    m_addLabel->setEnabled(!m_model->EntriesReadOnly());
    m_deleteLabel->setEnabled(hasItem && !m_model->EntriesReadOnly());
}
