/*
 * Keyboard-driven entry of sale items, one after another, into the model of a bound entry frame.
 * BindEntryFrame() has to come first: it supplies the model and fills the item lists, the bar-code
 * map and the employee lists, and without a frame the dialog does not open. Typed values, chosen
 * items and scanned codes are written to the model, whose signals bring the stored entry back into
 * the fields through showEntry(). AppendClick() posts an entry and StartNewEntry() begins the
 * next. The flags m_bound, m_showingEntry and m_loadingSlots keep handlers from treating the
 * program's own updates as input, and an application-wide event filter handles the keys while the
 * dialog is visible.
 */
#include "sales/ui/fm_ConsumeItemInput.h"

#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/dm_DAO.h"
#include "sales/EntryOperations.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/ui/fm_SelectItemTool.h"
#include "sales/ui/frm_SvrItemInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// The constructor does not set this pointer, so the code creating the dialog has to. The
// destructor clears it only if it still points to the dialog being destroyed.
Tfm_ConsumeItemInput* fm_ConsumeItemInput = nullptr;

namespace {

// First entry of each employee list, stored with id 0, so that an operation without an employee
// has something to select.
const QString kNotChosen = QStringLiteral("未选择");
// Used twice: a digit arriving later than this after the first one begins a new code, and a code
// is taken as complete this long after its second digit.
constexpr int kBarCodeWindowMs = 300;
// Time the append button must keep the focus before automatic appending presses it. Leaving the
// button earlier cancels the append.
constexpr int kAutoAppendMs = 500;

QLineEdit* fieldEdit(QWidget* parent, const char* name, bool readOnly = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    return edit;
}

QString numberTextConsumeItemInput(double v)
{
    // Up to ten significant digits without trailing zeros, so 3.0 is shown as 3 and 1.50 as 1.5.
    // From ten billion upwards the 'g' format switches to an exponent.
    return QString::number(v, 'g', 10);
}

bool insideConsumeItemInput(const QObject* o, const QWidget* container)
{
    // The walk starts with the object itself, so the container counts as inside, and a null object
    // gives false. Parent links also cross window borders, so the popup list of a combo in the
    // dialog counts too.
    for (; o; o = o->parent())
        if (o == container)
            return true;
    return false;
}

} // namespace

Tfm_ConsumeItemInput::Tfm_ConsumeItemInput(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fm_ConsumeItemInput"));
    setWindowTitle(QStringLiteral("新增消费项目输入"));
    setModal(true);

    m_barCodeTimer = new QTimer(this);
    m_barCodeTimer->setSingleShot(true);
    m_barCodeTimer->setInterval(kBarCodeWindowMs);
    connect(m_barCodeTimer, &QTimer::timeout, this, &Tfm_ConsumeItemInput::barCodeTimeout);
    m_autoAppendTimer = new QTimer(this);
    m_autoAppendTimer->setSingleShot(true);
    m_autoAppendTimer->setInterval(kAutoAppendMs);
    // Goes through the same method as a click on the button, so a timed append and a manual one
    // behave alike.
    connect(m_autoAppendTimer, &QTimer::timeout, this, [this] { AppendClick(); });
    m_barCodeClock.start();

    // ---- "消费项目信息录入" ----
    auto* entryBox = new QGroupBox(QStringLiteral("消费项目信息录入"), this);
    m_modePages = new QStackedWidget(entryBox);
    m_serviceCombo = new QComboBox(m_modePages);
    m_serviceCombo->setObjectName(QStringLiteral("DBComboBoxEh_ServiceItems"));
    m_productCombo = new QComboBox(m_modePages);
    m_productCombo->setObjectName(QStringLiteral("DBComboBoxEh_ProductItems"));
    // Read-only because it takes no typed text: handleKey() collects the scanned digits and
    // showEntry() puts the name of the item found here.
    m_barItem = fieldEdit(m_modePages, "DBEditEh_Items", true);
    for (QWidget* page : {static_cast<QWidget*>(m_serviceCombo), static_cast<QWidget*>(m_productCombo),
                          static_cast<QWidget*>(m_barItem)})
        m_modePages->addWidget(page);
    // The pages are held at the height of a combo box, so switching between the input modes does
    // not move the rest of the form.
    m_modePages->setFixedHeight(m_serviceCombo->sizeHint().height());
    m_price = fieldEdit(entryBox, "DBEditEh_Price");
    m_discount = fieldEdit(entryBox, "DBEditEh_Discount");
    m_amount = fieldEdit(entryBox, "DBEditEh_Amount");
    m_total = fieldEdit(entryBox, "DBEditEh_Total", true);
    m_afterDiscount = fieldEdit(entryBox, "DBEditEh_DiscountTotal");
    m_unit = fieldEdit(entryBox, "DBEditEh_Unit", true);
    m_note = new QPlainTextEdit(entryBox);
    m_note->setObjectName(QStringLiteral("DBMemo_Note"));
    m_note->setFixedHeight(44);
    m_typePages = new QStackedWidget(entryBox);
    auto* typePage = new QWidget(m_typePages);
    m_serviceRadio = new QRadioButton(QStringLiteral("服务项目 F4"), typePage);
    m_productRadio = new QRadioButton(QStringLiteral("产品项目 F5"), typePage);
    auto* typeLayout = new QHBoxLayout(typePage);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    typeLayout->addWidget(m_serviceRadio);
    typeLayout->addWidget(m_productRadio);
    typeLayout->addStretch(1);
    m_barCodeLabel = new QLabel(QStringLiteral("条码："), m_typePages);
    // This page must be added first, because ApplyLayout() selects it by index 0.
    m_typePages->addWidget(typePage);
    m_typePages->addWidget(m_barCodeLabel);
    m_typePages->setFixedHeight(typePage->sizeHint().height());

    auto* grid = new QGridLayout(entryBox);
    grid->addWidget(new QLabel(QStringLiteral("消费项目"), entryBox), 0, 0);
    grid->addWidget(m_modePages, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("项目单价"), entryBox), 1, 0);
    grid->addWidget(m_price, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("项目折扣"), entryBox), 1, 2);
    grid->addWidget(m_discount, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("项目数量"), entryBox), 2, 0);
    grid->addWidget(m_amount, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("项目总价"), entryBox), 2, 2);
    grid->addWidget(m_total, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("折后金额"), entryBox), 3, 0);
    grid->addWidget(m_afterDiscount, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("单位"), entryBox), 3, 2);
    grid->addWidget(m_unit, 3, 3);
    grid->addWidget(new QLabel(QStringLiteral("项目备注"), entryBox), 4, 0);
    grid->addWidget(m_note, 4, 1, 1, 3);
    grid->addWidget(m_typePages, 5, 0, 1, 4);

    // ---- "员工项目提成设置" ----
    auto* slotBox = new QGroupBox(QStringLiteral("员工项目提成设置"), this);
    auto* slotGrid = new QGridLayout(slotBox);
    for (int i = 0; i < SlotCount; ++i) {
        auto* label = new QLabel(QStringLiteral("操作%1").arg(i + 1), slotBox);
        auto* combo = new QComboBox(slotBox);
        combo->setObjectName(QStringLiteral("ComboBox_Employee%1").arg(i + 1));
        combo->setMinimumWidth(150);
        auto* check = new QCheckBox(QStringLiteral("指定客"), slotBox);
        // Without a focus of its own the box leaves the focus on the employee list, which is where
        // the keypad plus looks for the slot to toggle.
        check->setFocusPolicy(Qt::NoFocus);
        slotGrid->addWidget(label, i, 0);
        slotGrid->addWidget(combo, i, 1);
        slotGrid->addWidget(check, i, 2);
        // The three lists run in parallel: index i must mean the same slot in each of them, since
        // the slot methods use one index for label, list and box.
        m_slotLabels << label;
        m_slotCombos << combo;
        m_slotChecks << check;
        // The activated signal comes only from a choice by the user. The setCurrentIndex() calls
        // in LoadEmployeeSlots() therefore do not write an employee back.
        connect(combo, &QComboBox::activated, this, [this, i] { slotEmployeeChosen(i); });
        connect(check, &QCheckBox::clicked, this, [this, i] { slotAssignerClicked(i); });
    }
    auto* hint = new QLabel(QStringLiteral("说明：按小键盘[+]号切换指定客状态"), slotBox);
    slotGrid->addWidget(hint, SlotCount, 0, 1, 3);

    // ---- "录入特性设置" ----
    auto* optionBox = new QGroupBox(QStringLiteral("录入特性设置"), this);
    m_optAutoAppend = new QCheckBox(QStringLiteral("自动循环增加项目"), optionBox);
    auto* perItem = new QGroupBox(QStringLiteral("每个项目都可能修改的内容"), optionBox);
    m_optEmployee = new QCheckBox(QStringLiteral("提成员工"), perItem);
    m_optAmount = new QCheckBox(QStringLiteral("项目数量"), perItem);
    m_optPrice = new QCheckBox(QStringLiteral("项目单价"), perItem);
    m_optDiscount = new QCheckBox(QStringLiteral("项目折扣"), perItem);
    m_optAfterDiscount = new QCheckBox(QStringLiteral("折后金额"), perItem);
    m_optNote = new QCheckBox(QStringLiteral("项目备注"), perItem);
    auto* perItemLayout = new QGridLayout(perItem);
    const QList<QCheckBox*> perItemBoxes = {m_optEmployee, m_optAmount,        m_optPrice,
                                            m_optDiscount, m_optAfterDiscount, m_optNote};
    // Three boxes to a row: index 4, the after-discount option, lands in row 1, column 1.
    for (int i = 0; i < perItemBoxes.size(); ++i)
        perItemLayout->addWidget(perItemBoxes.at(i), i / 3, i % 3);
    m_optSameAsLast =
        new QCheckBox(QStringLiteral("循环增加的项目缺审与上一个项目相同(仅简码方式)"), optionBox);
    m_modeShortCode = new QRadioButton(QStringLiteral("拼音简码方式 F6"), optionBox);
    m_modeBarCode = new QRadioButton(QStringLiteral("扫描条码方式 F7"), optionBox);
    auto* optionLayout = new QVBoxLayout(optionBox);
    optionLayout->addWidget(m_optAutoAppend);
    optionLayout->addWidget(perItem);
    optionLayout->addWidget(m_optSameAsLast);
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_modeShortCode);
    modes->addWidget(m_modeBarCode);
    modes->addStretch(1);
    optionLayout->addLayout(modes);

    // ---- buttons ----
    m_appendButton = new QPushButton(QStringLiteral("循环增加"), this);
    m_appendButton->setObjectName(QStringLiteral("btnAppend"));
    m_okButton = new QPushButton(QStringLiteral("确定 F2"), this);
    m_cancelButton = new QPushButton(QStringLiteral("取消 Esc"), this);
    m_deleteButton = new QPushButton(QStringLiteral("删前项 F3"), this);
    // In a QDialog, push buttons are auto-default unless told otherwise, and Enter would press one
    // of them. Here Enter is meant to move to the next field.
    for (QPushButton* b : {m_appendButton, m_okButton, m_cancelButton, m_deleteButton})
        b->setAutoDefault(false);
    // These buttons must not take the focus. The field being typed in then keeps it, and
    // commitFocusedField() can still find that field and store its value when OK is clicked.
    for (QPushButton* b : {m_okButton, m_cancelButton, m_deleteButton})
        b->setFocusPolicy(Qt::NoFocus);
    connect(m_appendButton, &QPushButton::clicked, this, [this] { AppendClick(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { DeletePriorClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_appendButton);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_deleteButton);

    auto* top = new QHBoxLayout;
    top->addWidget(entryBox, 3);
    top->addWidget(slotBox, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(optionBox);
    layout->addLayout(buttons);

    // The radio buttons never take the focus; each pair is kept exclusive
    // by hand, since F4 to F7 may also clear a button.
    for (QRadioButton* r : {m_serviceRadio, m_productRadio, m_modeShortCode, m_modeBarCode}) {
        r->setAutoExclusive(false);
        r->setFocusPolicy(Qt::NoFocus);
    }
    for (QCheckBox* c : {m_optAutoAppend, m_optEmployee, m_optAmount, m_optPrice, m_optDiscount,
                         m_optAfterDiscount, m_optNote, m_optSameAsLast}) {
        c->setFocusPolicy(Qt::NoFocus);
        // Bound to clicked, which setChecked() does not emit, so options set by code do not call
        // OnOptionsChanged.
        connect(c, &QCheckBox::clicked, this, [this] { optionClicked(); });
    }
    for (QLineEdit* e : {m_total, m_unit})
        e->setFocusPolicy(Qt::NoFocus);
    connect(m_serviceRadio, &QRadioButton::clicked, this, [this] { itemTypeClicked(m_serviceRadio); });
    connect(m_productRadio, &QRadioButton::clicked, this, [this] { itemTypeClicked(m_productRadio); });
    connect(m_modeShortCode, &QRadioButton::clicked, this, [this] {
        // With auto-exclusive off, a click on a checked button clears it. Giving the other button
        // the opposite state keeps exactly one mode chosen: clicking the active short-code button
        // switches to bar codes.
        m_modeBarCode->setChecked(!m_modeShortCode->isChecked());
        modeClicked();
    });
    connect(m_modeBarCode, &QRadioButton::clicked, this, [this] {
        m_modeShortCode->setChecked(!m_modeBarCode->isChecked());
        modeClicked();
    });
    connect(m_serviceCombo, &QComboBox::activated, this, [this](int i) {
        chooseItem(m_serviceCombo->itemData(i).toInt());
        // Moves on only if the list still has the focus. If the focus was moved elsewhere while
        // the item was being set, as RefreshEmployeeSlots() can do, it stays there.
        if (m_serviceCombo->hasFocus())
            FocusNext();
    });
    connect(m_productCombo, &QComboBox::activated, this, [this](int i) {
        chooseItem(m_productCombo->itemData(i).toInt());
        if (m_productCombo->hasFocus())
            FocusNext();
    });
    // The signal also comes when a field merely loses the focus, so writeField() compares with the
    // stored value before it changes anything.
    for (QLineEdit* e : {m_price, m_discount, m_amount, m_afterDiscount})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { writeField(e); });
    // QPlainTextEdit has no editingFinished signal, so the filter watches for the loss of focus to
    // store the note.
    m_note->installEventFilter(this);
    // The filter sees the button gain and lose the focus, which starts and stops the automatic
    // append.
    m_appendButton->installEventFilter(this);

    // The form defaults.
    SetOptions(TOptions{false, true, true, 1, false, true, true, true, false});
    m_serviceRadio->setChecked(true);
    // No entry exists yet, so the slots start hidden with nothing but the "not chosen" line.
    // BindEntryFrame() adds the employees and LoadEmployeeSlots() reveals as many slots as there
    // are operations.
    for (int i = 0; i < SlotCount; ++i) {
        m_slotCombos.at(i)->addItem(kNotChosen, 0);
        m_slotLabels.at(i)->hide();
        m_slotCombos.at(i)->hide();
        m_slotChecks.at(i)->hide();
    }
    ApplyLayout();
}

Tfm_ConsumeItemInput::~Tfm_ConsumeItemInput()
{
    // Fields losing the focus while the window goes write nothing.
    for (QLineEdit* e : {m_price, m_discount, m_amount, m_afterDiscount})
        disconnect(e, nullptr, this, nullptr);
    m_note->removeEventFilter(this);
    m_appendButton->removeEventFilter(this);
    // The model can outlive the dialog, and its signals must not reach an object that is being
    // torn down.
    if (m_frame)
        disconnect(m_frame->Model(), nullptr, this, nullptr);
    // Normally done by hideEvent(). If the dialog is destroyed while visible, that override no
    // longer runs once this destructor has finished, so the filter is removed here.
    qApp->removeEventFilter(this);
    if (fm_ConsumeItemInput == this)
        fm_ConsumeItemInput = nullptr;
}

// Runs one model step and turns a standard exception into a message. The caller is not told about
// the failure and simply continues, so a method that has to stop on an error, such as OkClick(),
// uses its own try block instead.
void Tfm_ConsumeItemInput::run(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
}

TSvrItemEntryModel* Tfm_ConsumeItemInput::entries() const
{
    // Null while no frame is bound, so callers test the result before using it.
    return m_frame ? m_frame->Model() : nullptr;
}

TEntryOperations* Tfm_ConsumeItemInput::operations() const
{
    return m_frame ? m_frame->Operations() : nullptr;
}

int Tfm_ConsumeItemInput::itemType() const
{
    // Returns 2 for products and 1 for services. F4 and F5 can leave both buttons off, and that
    // counts as services.
    return m_productRadio->isChecked() ? 2 : 1;
}

// ---------------------------------------------------------------- binding

void Tfm_ConsumeItemInput::BindEntryFrame(Tfrm_SvrItemInput* frame)
{
    // Kept false while the lists are refilled, so option clicks and slot choices are ignored
    // meanwhile. It stays false when the frame passed in is null.
    m_bound = false;
    // Only a change of frame drops the old model's connections. Binding the same frame again just
    // reloads the lists.
    if (m_frame && m_frame != frame)
        disconnect(m_frame->Model(), nullptr, this, nullptr);
    // Connects only to a frame not already bound; otherwise a repeated bind would run showEntry()
    // several times for each change.
    if (m_frame != frame && frame) {
        TSvrItemEntryModel* model = frame->Model();
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { showEntry(); });
        connect(model, &TSvrItemEntryModel::currentRowChanged, this, [this] { showEntry(); });
        connect(model, &TSvrItemEntryModel::viewRebuilt, this, [this] { showEntry(); });
        connect(frame, &QObject::destroyed, this, [this, frame] {
            // A frame bound earlier may be destroyed after another has taken its place, and that
            // must not unbind the newer one.
            if (m_frame == frame) {
                m_frame = nullptr;
                m_bound = false;
            }
        });
    }
    m_frame = frame;
    if (!frame)
        return;

    Tdm_DAO dao;
    dao.BindConnection(frame->Model()->Connection());
    // The kinds 1 and 2 are the same numbers that itemType() returns.
    for (auto [combo, kind] : {std::pair{m_serviceCombo, 1}, std::pair{m_productCombo, 2}}) {
        TPickList items;
        dao.FillItemList(items, kind, 1, 0);
        combo->clear();
        for (int i = 0; i < items.count(); ++i)
            combo->addItem(items.textAt(i), items.idAt(i));
        // Adding to an empty combo box selects its first line. Resetting to -1 avoids showing an
        // item that nobody chose.
        combo->setCurrentIndex(-1);
    }
    m_barCodes.clear();
    // A null bitIsStop counts as 0, so such products are included. Adding 1 to intDataType gives
    // the type number that ItemTypeDiffers() compares: a stored 1 is read as 2.
    TDAOQuery q(frame->Model()->Connection(),
                QStringLiteral("select intID, vhrBarCode, intDataType + 1 from ProductItem"
                               " where coalesce(bitIsStop, 0) = 0 order by vhrBarCode"));
    q.open();
    while (q.next()) {
        const QString code = q.value(1).toString().trimmed();
        // Blank codes are skipped, and of several products with the same trimmed code the first
        // one read is kept.
        if (!code.isEmpty() && !m_barCodes.contains(code))
            m_barCodes.insert(code, {q.value(0).toInt(), q.value(2).toInt()});
    }
    TPickList employees;
    dao.FillEmployeeList(employees, 0);
    for (QComboBox* combo : std::as_const(m_slotCombos)) {
        combo->clear();
        // Has to be at index 0, because LoadEmployeeSlots() falls back to that index. Choosing it
        // passes employee id 0 to SetEmployee().
        combo->addItem(kNotChosen, 0);
        for (int i = 0; i < employees.count(); ++i)
            combo->addItem(employees.textAt(i), employees.idAt(i));
        combo->setCurrentIndex(0);
    }
    m_bound = true;
}

// Compares the current entry's item with the given type by searching the bar-code map for the
// item's id. The answer is false while the dialog is hidden, when no item is chosen, and also for
// an item without a code in the map.
bool Tfm_ConsumeItemInput::ItemTypeDiffers(int type) const
{
    const TSvrItemEntryModel* m = entries();
    const TSaleEntry* e = m ? m->CurrentEntry() : nullptr;
    if (!isVisible() || !e || e->intItemID == 0)
        return false;
    for (auto it = m_barCodes.constBegin(); it != m_barCodes.constEnd(); ++it)
        if (it.value().first == e->intItemID)
            return it.value().second != type;
    return false;
}

// ---------------------------------------------------------------- options

void Tfm_ConsumeItemInput::SetAutoAppend(bool on)
{
    // No ApplyLayout() is needed, since this option affects neither the pages shown nor the tab
    // order.
    m_optAutoAppend->setChecked(on);
}
bool Tfm_ConsumeItemInput::GetAutoAppend() const
{
    return m_optAutoAppend->isChecked();
}
void Tfm_ConsumeItemInput::SetEditAmountPerItem(bool on)
{
    m_optAmount->setChecked(on);
    // The focus policy of the amount field depends on this option, so the layout has to be applied
    // again at once.
    ApplyLayout();
}
bool Tfm_ConsumeItemInput::GetEditAmountPerItem() const
{
    return m_optAmount->isChecked();
}
void Tfm_ConsumeItemInput::SetEditEmployeePerItem(bool on)
{
    m_optEmployee->setChecked(on);
    ApplyLayout();
}
bool Tfm_ConsumeItemInput::GetEditEmployeePerItem() const
{
    return m_optEmployee->isChecked();
}
void Tfm_ConsumeItemInput::SetItemInputMode(int mode)
{
    // Any mode other than 1 (short code) or 2 (bar code) is ignored and the current one stays.
    if (mode != 1 && mode != 2)
        return;
    // Both buttons are set, because with auto-exclusive off Qt does not clear one when the other
    // is checked.
    m_modeShortCode->setChecked(mode == 1);
    m_modeBarCode->setChecked(mode == 2);
    ApplyLayout();
}
int Tfm_ConsumeItemInput::GetItemInputMode() const
{
    return m_modeBarCode->isChecked() ? 2 : 1;
}
void Tfm_ConsumeItemInput::SetNewItemSameAsLast(bool on)
{
    m_optSameAsLast->setChecked(on);
}
bool Tfm_ConsumeItemInput::GetNewItemSameAsLast() const
{
    return m_optSameAsLast->isChecked();
}
void Tfm_ConsumeItemInput::SetEditPricePerItem(bool on)
{
    m_optPrice->setChecked(on);
    ApplyLayout();
}
bool Tfm_ConsumeItemInput::GetEditPricePerItem() const
{
    return m_optPrice->isChecked();
}
void Tfm_ConsumeItemInput::SetEditDiscountPerItem(bool on)
{
    m_optDiscount->setChecked(on);
    ApplyLayout();
}
bool Tfm_ConsumeItemInput::GetEditDiscountPerItem() const
{
    return m_optDiscount->isChecked();
}
void Tfm_ConsumeItemInput::SetEditAfterDiscountMoneyPerItem(bool on)
{
    m_optAfterDiscount->setChecked(on);
    ApplyLayout();
}
bool Tfm_ConsumeItemInput::GetEditAfterDiscountMoneyPerItem() const
{
    return m_optAfterDiscount->isChecked();
}
void Tfm_ConsumeItemInput::SetEditNotePerItem(bool on)
{
    m_optNote->setChecked(on);
    ApplyLayout();
}
bool Tfm_ConsumeItemInput::GetEditNotePerItem() const
{
    return m_optNote->isChecked();
}

void Tfm_ConsumeItemInput::SetOptions(const TOptions& o)
{
    m_optAutoAppend->setChecked(o.autoAppend);
    m_optAmount->setChecked(o.editAmount);
    m_optEmployee->setChecked(o.editEmployee);
    SetItemInputMode(o.inputMode);
    m_optSameAsLast->setChecked(o.sameAsLast);
    m_optPrice->setChecked(o.editPrice);
    m_optDiscount->setChecked(o.editDiscount);
    m_optAfterDiscount->setChecked(o.editAfterDiscount);
    m_optNote->setChecked(o.editNote);
    // SetItemInputMode() above has already applied the layout, but with some of the options still
    // at their old values. This second pass uses the complete set.
    ApplyLayout();
}

Tfm_ConsumeItemInput::TOptions Tfm_ConsumeItemInput::Options() const
{
    // The check boxes and radio buttons are the only place where the options are kept, so they are
    // read afresh each time.
    TOptions o;
    o.autoAppend = GetAutoAppend();
    o.editAmount = GetEditAmountPerItem();
    o.editEmployee = GetEditEmployeePerItem();
    o.inputMode = GetItemInputMode();
    o.sameAsLast = GetNewItemSameAsLast();
    o.editPrice = GetEditPricePerItem();
    o.editDiscount = GetEditDiscountPerItem();
    o.editAfterDiscount = GetEditAfterDiscountMoneyPerItem();
    o.editNote = GetEditNotePerItem();
    return o;
}

void Tfm_ConsumeItemInput::optionClicked()
{
    if (!m_bound)
        return;
    // The callback may be unset. It runs before ApplyLayout(), so options it changes itself are
    // included in the new layout.
    if (OnOptionsChanged)
        OnOptionsChanged();
    ApplyLayout();
}

void Tfm_ConsumeItemInput::modeClicked()
{
    if (!m_bound)
        return;
    if (OnOptionsChanged)
        OnOptionsChanged();
    ApplyLayout();
    // Switching the mode replaces the page with the item control, so the focus is moved to the
    // control that is now in use.
    if (QWidget* item = ItemControl())
        item->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- showing

void Tfm_ConsumeItemInput::OpenForItemType(int type)
{
    if (!entries())
        return;
    // Any type other than 2 opens the dialog for services.
    m_serviceRadio->setChecked(type != 2);
    m_productRadio->setChecked(type == 2);
    // Digits left over from an earlier showing must not become the start of the next code.
    m_barCode.clear();
    // Holds only while the dialog is on screen; hideEvent() switches it off again.
    entries()->followItemTypeOfChosenItem = true;
    // Must come before StartNewEntry(): writeField() and RefreshEmployeeSlots() do nothing while
    // the dialog is hidden.
    show();
    StartNewEntry();
}

void Tfm_ConsumeItemInput::ShowForItemType(int type)
{
    // Checked here as well, because OpenForItemType() only returns when no frame is bound, and
    // exec() would then show a dialog with no entry behind it.
    if (!entries())
        return;
    OpenForItemType(type);
    // The dialog is already visible at this point, so exec() adds the modal event loop and returns
    // when done() ends it.
    exec();
}

void Tfm_ConsumeItemInput::showEvent(QShowEvent* event)
{
    // Key events go to the child with the focus and not to the dialog, so they are caught at the
    // application. eventFilter() then handles only those for objects inside this dialog.
    qApp->installEventFilter(this);
    QDialog::showEvent(event);
}

void Tfm_ConsumeItemInput::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    // Both timers are stopped, or a pending scan or automatic append would change the model after
    // the dialog has closed.
    m_barCodeTimer->stop();
    m_autoAppendTimer->stop();
    if (entries())
        entries()->followItemTypeOfChosenItem = false;
    QDialog::hideEvent(event);
}

// Both OK and Cancel end here. OkClick() posts before it accepts and stays open if posting fails,
// so the entry cancelled here is one the user did not confirm.
void Tfm_ConsumeItemInput::done(int result)
{
    // An entry still being inserted goes; an edit of an existing entry is
    // left to the frame.
    if (TSvrItemEntryModel* m = entries(); m && m->IsInserting())
        m->Cancel();
    QDialog::done(result);
}

// The control that receives the focus for item input: the read-only bar-code field in mode 2,
// otherwise the list for the current item type.
QWidget* Tfm_ConsumeItemInput::ItemControl() const
{
    if (GetItemInputMode() == 2)
        return m_barItem;
    return itemType() == 2 ? static_cast<QWidget*>(m_productCombo) : static_cast<QWidget*>(m_serviceCombo);
}

void Tfm_ConsumeItemInput::ApplyLayout()
{
    // The page shown here has to match what ItemControl() returns, or the focus would go to a
    // control on a hidden page.
    if (GetItemInputMode() == 2) {
        m_modePages->setCurrentWidget(m_barItem);
        m_typePages->setCurrentWidget(m_barCodeLabel);
    } else {
        m_modePages->setCurrentWidget(itemType() == 2 ? static_cast<QWidget*>(m_productCombo)
                                                      : static_cast<QWidget*>(m_serviceCombo));
        m_typePages->setCurrentIndex(0);
    }
    // Fields out of the Tab order stay editable by mouse.
    const QList<QPair<QWidget*, bool>> fields = {{m_amount, GetEditAmountPerItem()},
                                                 {m_price, GetEditPricePerItem()},
                                                 {m_discount, GetEditDiscountPerItem()},
                                                 {m_afterDiscount, GetEditAfterDiscountMoneyPerItem()},
                                                 {m_note, GetEditNotePerItem()}};
    for (const auto& [w, inChain] : fields)
        w->setFocusPolicy(inChain ? Qt::StrongFocus : Qt::ClickFocus);
    // The hidden slots get the policy too, so a slot shown later already follows the option.
    for (QComboBox* combo : std::as_const(m_slotCombos))
        combo->setFocusPolicy(GetEditEmployeePerItem() ? Qt::StrongFocus : Qt::ClickFocus);
}

// Lists the controls visited by Enter and Tab. The item control and the append button are always
// included, so the chain is never empty. With only amount and employees switched on and two slots
// visible it is item, amount, slot 1, slot 2, append.
QList<QWidget*> Tfm_ConsumeItemInput::TabChain() const
{
    QList<QWidget*> chain{ItemControl()};
    if (GetEditAmountPerItem())
        chain << m_amount;
    if (GetEditPricePerItem())
        chain << m_price;
    if (GetEditDiscountPerItem())
        chain << m_discount;
    if (GetEditAfterDiscountMoneyPerItem())
        chain << m_afterDiscount;
    if (GetEditNotePerItem())
        chain << m_note;
    // isHidden() reports an explicit hide(), whereas isVisible() would also be false for every
    // slot while the dialog itself is not shown.
    if (GetEditEmployeePerItem())
        for (QComboBox* combo : m_slotCombos)
            if (!combo->isHidden())
                chain << combo;
    chain << m_appendButton;
    return chain;
}

void Tfm_ConsumeItemInput::FocusNext()
{
    // The place of the focused control in the full order of the controls,
    // so that a field reached by mouse moves on to the next one of the
    // chain.
    QList<QWidget*> order{ItemControl(), m_amount, m_price, m_discount, m_afterDiscount, m_note};
    for (QComboBox* combo : std::as_const(m_slotCombos))
        order << combo;
    order << m_appendButton;
    const QList<QWidget*> chain = TabChain();
    // If the focus is on none of these controls this gives -1, and the search below starts at the
    // item control.
    int at = int(order.indexOf(focusWidget()));
    QWidget* next = nullptr;
    // Suppose the chain holds only item, amount, note and append, and the user clicked into the
    // price. The price is at index 2, discount and after-discount are passed over, and the note at
    // index 5 is next.
    for (int i = at + 1; i < order.size() && !next; ++i)
        if (chain.contains(order.at(i)))
            next = order.at(i);
    // After the append button nothing follows, so the focus returns to the item control.
    if (!next)
        next = chain.first();
    next->setFocus(Qt::TabFocusReason);
    // With the old value selected, the first character typed replaces it.
    if (auto* edit = qobject_cast<QLineEdit*>(next))
        edit->selectAll();
}

bool Tfm_ConsumeItemInput::BarCodeTimerActive() const
{
    return m_barCodeTimer->isActive();
}

void Tfm_ConsumeItemInput::showEntry()
{
    TSvrItemEntryModel* m = entries();
    if (!m || m_showingEntry)
        return;
    // Makes writeField() and writeNote() return while the fields are filled, and stops a nested
    // call of this method.
    m_showingEntry = true;
    const TSaleEntry* e = m->CurrentEntry();
    // Without an entry the id is 0 and the fields below are emptied.
    const int itemId = e ? e->intItemID : 0;
    for (QComboBox* combo : {m_serviceCombo, m_productCombo}) {
        // An id that a list does not contain gives -1, which leaves that combo empty. A product
        // therefore shows in the product list while the service list goes blank.
        const int at = combo->findData(itemId);
        if (combo->currentIndex() != at)
            combo->setCurrentIndex(at);
    }
    m_barItem->setText(e && itemId ? e->vhrItemName : QString());
    // Text is set only when it differs, because setText() would move the cursor and drop the
    // selection in a field the user is working in.
    auto show = [](QLineEdit* edit, const QString& text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    show(m_price, e ? e->decPrice.toString(2) : QString());
    show(m_discount, e ? numberTextConsumeItemInput(e->decDiscount) : QString());
    show(m_amount, e ? numberTextConsumeItemInput(e->decAmount) : QString());
    show(m_total, e ? e->decTotal.toString(2) : QString());
    show(m_afterDiscount, e ? e->decDiscountTotal.toString(2) : QString());
    show(m_unit, e ? e->vhrUnitName : QString());
    const QString note = e ? e->vhrNote : QString();
    // setPlainText() would reset the cursor and the undo history, so an unchanged note is left
    // alone.
    if (m_note->toPlainText() != note)
        m_note->setPlainText(note);
    m_showingEntry = false;
}

// ---------------------------------------------------------------- the entry

void Tfm_ConsumeItemInput::writeField(QLineEdit* edit)
{
    TSvrItemEntryModel* m = entries();
    // Skipped while showEntry() is filling the fields and while the dialog is hidden, so a field
    // losing the focus on closing changes nothing.
    if (!m || m_showingEntry || !isVisible())
        return;
    const TSaleEntry* e = m->CurrentEntry();
    const int row = m->CurrentRow();
    if (!e || row < 0)
        return;
    const QString text = edit->text().trimmed();
    try {
        if (edit == m_amount) {
            const double v = Conversion::ToFloatOrRaise(text);
            // Setting a value only when it differs keeps a mere pass through the field from
            // counting as an edit.
            if (v != e->decAmount)
                m->SetAmount(row, v);
        } else if (edit == m_discount) {
            const double v = Conversion::ToFloatOrRaise(text);
            if (v != e->decDiscount)
                m->SetDiscount(row, v);
        } else {
            // Prices and after-discount amounts are parsed as Money, not as double, so they are
            // compared and stored in the model's own type.
            Money v;
            if (!Money::parse(text, &v))
                Conversion::RaiseNotAFloat(text);
            if (edit == m_price && v != e->decPrice)
                m->SetPrice(row, v);
            else if (edit == m_afterDiscount && v != e->decDiscountTotal)
                m->SetDiscountTotal(row, v);
        }
    } catch (const std::exception& ex) {
        Messenger().showMessage(ErrorText(ex));
    }
    // Runs after success and failure alike. If the amount is 2 and the typed text cannot be
    // converted, the message appears and the field goes back to 2; after a change it shows the
    // values now held by the model.
    showEntry();
}

void Tfm_ConsumeItemInput::writeNote()
{
    TSvrItemEntryModel* m = entries();
    const TSaleEntry* e = m ? m->CurrentEntry() : nullptr;
    // An unchanged note causes no SetNote() call, which matters because this runs each time the
    // field loses the focus.
    if (!e || m_showingEntry || e->vhrNote == m_note->toPlainText())
        return;
    const QString text = m_note->toPlainText();
    run([&] { m->SetNote(m->CurrentRow(), text); });
}

// Puts an item into the current row. Ids of 0 or less are ignored, so this method cannot clear an
// item; itemTypeClicked() calls SetItem() with 0 for that. The closing showEntry() sets the lists
// back to the stored item if the model refused the new one.
void Tfm_ConsumeItemInput::chooseItem(int itemId)
{
    TSvrItemEntryModel* m = entries();
    if (!m || itemId <= 0 || m->CurrentRow() < 0)
        return;
    run([&] { m->SetItem(m->CurrentRow(), itemId); });
    showEntry();
}

void Tfm_ConsumeItemInput::pickItem(QChar letter)
{
    // The selection window is reached through a global pointer that may be null, in which case the
    // letter key has no further effect.
    if (!fm_SelectItemTool || !entries())
        return;
    // While this is set, RefreshEmployeeSlots() leaves the focus where it is, so the FocusNext()
    // below starts from the item control.
    m_picking = true;
    const int itemId = fm_SelectItemTool->PickItem(letter, itemType());
    if (itemId > 0)
        chooseItem(itemId);
    m_picking = false;
    // When the selection ends without an item, the focus stays so that another letter can be
    // tried.
    if (itemId > 0)
        FocusNext();
}

void Tfm_ConsumeItemInput::commitFocusedField()
{
    // The typed value of the field with the focus goes to the entry before
    // the entry is posted.
    QWidget* focus = focusWidget();
    // Lists are not handled here because their handlers write each choice at once. The read-only
    // test leaves out the bar-code field, which holds an item name.
    if (auto* edit = qobject_cast<QLineEdit*>(focus); edit && !edit->isReadOnly())
        writeField(edit);
    else if (focus == m_note)
        writeNote();
}

// Stores the focused field and then posts the entry if it is being edited. An exception from
// Post() is passed on, so callers must catch it and stop before they leave the entry.
void Tfm_ConsumeItemInput::postPending()
{
    commitFocusedField();
    if (TSvrItemEntryModel* m = entries(); m && m->IsEditing())
        m->Post();
}

void Tfm_ConsumeItemInput::StartNewEntry()
{
    TSvrItemEntryModel* m = entries();
    if (!m)
        return;
    try {
        // The entry in progress is posted before a new one is added. If that fails, the method
        // returns and the user can correct the same entry.
        postPending();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    // Read before AppendEntry(), which makes the new entry the current one; after that the
    // previous item would no longer be found here.
    const TSaleEntry* current = m->CurrentEntry();
    const int last = current ? current->intItemID : 0;
    // Both steps share one run(): if AppendEntry() throws, SetItem() is skipped and the previous
    // entry does not receive the item.
    run([&] {
        m->AppendEntry();
        if (last > 0 && GetNewItemSameAsLast())
            m->SetItem(m->CurrentRow(), last);
    });
    ApplyLayout();
    // Comes after the item is set, because an entry without an item shows no employee slots.
    LoadEmployeeSlots();
    showEntry();
    if (QWidget* item = ItemControl(); item && item->isEnabled())
        item->setFocus(Qt::OtherFocusReason);
}

void Tfm_ConsumeItemInput::AppendClick()
{
    // A click made while the timer is running would otherwise be followed by a second append when
    // it fires.
    m_autoAppendTimer->stop();
    TSvrItemEntryModel* m = entries();
    if (!m)
        return;
    commitFocusedField();
    // An insertion is posted here; an edit of an existing entry is left to postPending() inside
    // StartNewEntry().
    if (m->IsInserting()) {
        try {
            m->Post();
        } catch (const std::exception& e) {
            Messenger().showMessage(ErrorText(e));
            return;
        }
    }
    StartNewEntry();
}

void Tfm_ConsumeItemInput::OkClick()
{
    try {
        // If posting fails the dialog stays open with the entry as it is, because accept() is not
        // reached.
        postPending();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    accept();
}

void Tfm_ConsumeItemInput::CancelClick()
{
    // Leads to done(), which drops an entry still being inserted.
    reject();
}

void Tfm_ConsumeItemInput::DeletePriorClick()
{
    TSvrItemEntryModel* m = entries();
    if (!m)
        return;
    // With rows A and B posted and C being inserted, C is cancelled first, B is then deleted as
    // the last row, and a new entry begins. An existing row under edit loses its changes and is
    // then deleted itself.
    if (m->IsInserting()) {
        m->Cancel();
        // The cancelled entry was the only one, so there is nothing before it to delete and a new
        // one is started.
        if (m->rowCount() == 0) {
            StartNewEntry();
            return;
        }
    } else if (m->IsEditing()) {
        m->Cancel();
    }
    // Covers an empty list when nothing was being inserted either.
    if (m->rowCount() == 0) {
        StartNewEntry();
        return;
    }
    // The entry before the cancelled one is the last of the view.
    if (m->CurrentRow() < 0)
        run([&] { m->SetCurrentRow(m->rowCount() - 1); });
    run([&] { m->DeleteEntry(m->CurrentRow()); });
    StartNewEntry();
}

void Tfm_ConsumeItemInput::itemTypeClicked(QRadioButton* radio)
{
    QRadioButton* other = radio == m_serviceRadio ? m_productRadio : m_serviceRadio;
    // A button that was switched off leaves the other alone, so both can be off; itemType() then
    // reports services.
    if (radio->isChecked())
        other->setChecked(false);
    TSvrItemEntryModel* m = entries();
    const TSaleEntry* e = m ? m->CurrentEntry() : nullptr;
    // The chosen item belonged to the previous list, so it is cleared and has to be picked again.
    if (e && e->intItemID != 0)
        run([&] { m->SetItem(m->CurrentRow(), 0); });
    ApplyLayout();
    showEntry();
    if (QWidget* item = ItemControl())
        item->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- employee slots

void Tfm_ConsumeItemInput::LoadEmployeeSlots()
{
    // Lets slotEmployeeChosen() and slotAssignerClicked() ignore changes while the slots are being
    // filled.
    m_loadingSlots = true;
    TSvrItemEntryModel* m = entries();
    TEntryOperations* ops = operations();
    const TSaleEntry* e = m ? m->CurrentEntry() : nullptr;
    int shown = 0;
    if (e && e->intItemID >= 1 && ops) {
        // Stops at the number of operations or of slots, whichever is smaller; operations beyond
        // SlotCount are not shown.
        for (; shown < SlotCount && shown < ops->rowCount(); ++shown) {
            const TOperationRow& r = ops->Row(shown);
            m_slotLabels.at(shown)->setText(r.vhrName);
            QComboBox* combo = m_slotCombos.at(shown);
            // The slot remembers the operation's id and not its row, so operationRowOfSlot() still
            // finds the right operation if the rows have moved.
            combo->setProperty("operationId", r.intID);
            m_slotChecks.at(shown)->setProperty("operationId", r.intID);
            // An employee missing from the list gives -1, which max() turns into 0, the "not
            // chosen" line.
            combo->setCurrentIndex(std::max(0, combo->findData(r.intEmployeeID)));
            // The box is ticked only when the operation has an employee, whatever the stored flag
            // says.
            m_slotChecks.at(shown)->setChecked(r.intEmployeeID != 0 && r.bitIsAssigner);
            m_slotLabels.at(shown)->show();
            combo->show();
            m_slotChecks.at(shown)->show();
        }
    }
    // Slots beyond the last operation get their default caption back and are hidden, which also
    // takes them out of TabChain().
    for (int i = shown; i < SlotCount; ++i) {
        m_slotLabels.at(i)->setText(QStringLiteral("操作%1").arg(i + 1));
        m_slotLabels.at(i)->hide();
        m_slotCombos.at(i)->hide();
        m_slotChecks.at(i)->hide();
    }
    m_loadingSlots = false;
}

void Tfm_ConsumeItemInput::RefreshEmployeeSlots()
{
    if (!isVisible())
        return;
    LoadEmployeeSlots();
    // When employees are asked for but the amount is not, the first slot is the next place to
    // type. During a pick the focus is left to pickItem(), and with the amount switched on that
    // field comes first.
    if (GetEditEmployeePerItem() && !GetEditAmountPerItem() && !m_slotCombos.at(0)->isHidden() && !m_picking)
        m_slotCombos.at(0)->setFocus(Qt::OtherFocusReason);
}

int Tfm_ConsumeItemInput::operationRowOfSlot(int slot) const
{
    const TEntryOperations* ops = operations();
    if (!ops)
        return -1;
    // Finds the operation again by the id stored in the slot. The result is -1 when no frame is
    // bound or the operation no longer exists, and callers then change nothing.
    const int id = m_slotCombos.at(slot)->property("operationId").toInt();
    for (int i = 0; i < ops->rowCount(); ++i)
        if (ops->Row(i).intID == id)
            return i;
    return -1;
}

void Tfm_ConsumeItemInput::slotEmployeeChosen(int slot)
{
    if (!m_bound || m_loadingSlots)
        return;
    TEntryOperations* ops = operations();
    const int row = operationRowOfSlot(slot);
    if (!ops || row < 0)
        return;
    const int employeeId = m_slotCombos.at(slot)->currentData().toInt();
    QComboBox* combo = m_slotCombos.at(slot);
    // Taken before SetEmployee(), since updates during that call may move the focus. Only a choice
    // made in a focused list moves on to the next control.
    const bool focused = combo->hasFocus();
    run([&] { ops->SetEmployee(row, employeeId); });
    if (focused)
        FocusNext();
}

void Tfm_ConsumeItemInput::slotAssignerClicked(int slot)
{
    if (!m_bound || m_loadingSlots)
        return;
    TEntryOperations* ops = operations();
    const int row = operationRowOfSlot(slot);
    if (!ops || row < 0)
        return;
    const bool designated = m_slotChecks.at(slot)->isChecked();
    run([&] { ops->SetAssigner(row, designated); });
}

// ---------------------------------------------------------------- keys

bool Tfm_ConsumeItemInput::anyListDropped() const
{
    // While a list is open, letters, arrows and Enter belong to it, so handleKey() then passes its
    // keys through.
    for (QComboBox* combo : findChildren<QComboBox*>())
        if (combo->view() && combo->view()->isVisible())
            return true;
    return false;
}

void Tfm_ConsumeItemInput::barCodeDigit(QChar digit)
{
    // The clock runs from the first digit of a code and is not restarted by later ones. A digit
    // that comes more than 300 ms after the first one begins a new code.
    if (m_barCode.isEmpty() || m_barCodeClock.elapsed() > kBarCodeWindowMs) {
        m_barCode = digit;
        m_barCodeClock.restart();
        return;
    }
    const bool wasOne = m_barCode.size() == 1;
    // The timer starts with the second digit, so a single key press never becomes a code. Digits
    // 6, 9 and 0 at 0, 20 and 40 ms start it at 20 ms, and at 320 ms it hands over 690.
    m_barCode += digit;
    if (wasOne)
        m_barCodeTimer->start();
}

void Tfm_ConsumeItemInput::barCodeTimeout()
{
    // Enter can call this before the time is up, and the timer must not fire again for the same
    // code.
    m_barCodeTimer->stop();
    const QString code = m_barCode;
    // Emptied before the code is applied, so digits arriving meanwhile start a new code.
    m_barCode.clear();
    if (code.size() > 1)
        ApplyBarCode(code);
}

void Tfm_ConsumeItemInput::ApplyBarCode(const QString& code)
{
    m_barCodeLabel->setText(QStringLiteral("条码：") + code);
    TSvrItemEntryModel* m = entries();
    if (!m)
        return;
    const auto found = m_barCodes.constFind(code);
    if (found != m_barCodes.constEnd()) {
        // With no current row there is nothing to put the item into, so an entry is started first.
        if (m->CurrentRow() < 0)
            StartNewEntry();
        chooseItem(found.value().first);
        // The exact opposite of the option test in RefreshEmployeeSlots(). When employees are
        // asked for and the amount is not, that method places the focus on the first slot, and
        // moving on here would skip it.
        if (!GetEditEmployeePerItem() || GetEditAmountPerItem())
            FocusNext();
        return;
    }
    // For an unknown code the current entry's unsaved changes are dropped and a new entry is
    // started, ready for the next scan.
    m->Cancel();
    StartNewEntry();
}

bool Tfm_ConsumeItemInput::eventFilter(QObject* watched, QEvent* event)
{
    // While the dialog is visible, events of this button and of the note pass through here twice,
    // once for the application filter and once for their own. Starting the timer again only
    // restarts it, and a note already stored is not written a second time.
    if (watched == m_appendButton && event->type() == QEvent::FocusIn && GetAutoAppend())
        m_autoAppendTimer->start();
    if (watched == m_appendButton && event->type() == QEvent::FocusOut)
        m_autoAppendTimer->stop();
    if (watched == m_note && event->type() == QEvent::FocusOut)
        writeNote();
    // Returning true consumes the key, so the control with the focus never receives it.
    if (event->type() == QEvent::KeyPress && isVisible() && insideConsumeItemInput(watched, this) &&
        handleKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool Tfm_ConsumeItemInput::handleKey(QObject* watched, QKeyEvent* key)
{
    if (anyListDropped())
        return false;
    const int k = key->key();
    const bool keypad = key->modifiers() & Qt::KeypadModifier;
    // Shift does not count as a modifier here, so capital letters still open the item selection.
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    switch (k) {
    case Qt::Key_Escape:
        CancelClick();
        return true;
    case Qt::Key_F2:
        OkClick();
        return true;
    case Qt::Key_F3:
        DeletePriorClick();
        return true;
    case Qt::Key_F4:
    case Qt::Key_F5: {
        QRadioButton* radio = k == Qt::Key_F4 ? m_serviceRadio : m_productRadio;
        // setChecked() does not emit clicked, so the handler is called by hand after the state has
        // been flipped.
        radio->setChecked(!radio->isChecked());
        itemTypeClicked(radio);
        return true;
    }
    case Qt::Key_F6:
    case Qt::Key_F7: {
        QRadioButton* radio = k == Qt::Key_F6 ? m_modeShortCode : m_modeBarCode;
        QRadioButton* other = k == Qt::Key_F6 ? m_modeBarCode : m_modeShortCode;
        radio->setChecked(!radio->isChecked());
        // Gives the other mode the opposite state, as the click handlers do, so exactly one mode
        // remains chosen.
        other->setChecked(!radio->isChecked());
        modeClicked();
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A running timer means that at least two digits have arrived. Enter then completes the
        // code at once and does not move the focus.
        if (m_barCodeTimer->isActive()) {
            barCodeTimeout();
            return true;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            writeField(edit);
        FocusNext();
        return true;
    case Qt::Key_Tab:
        // Tab together with Ctrl, Alt or Meta is left to Qt. Shift+Tab arrives as Key_Backtab and
        // does not reach this case.
        if (!plain)
            return false;
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            writeField(edit);
        FocusNext();
        return true;
    default:
        break;
    }
    // The numeric-pad minus (and Space when asked) stores the entry and
    // closes; the key goes no further, so no field gets its character.
    if ((k == Qt::Key_Minus && keypad) || (k == Qt::Key_Space && m_spaceConfirms)) {
        OkClick();
        return true;
    }
    if (k == Qt::Key_Plus && keypad) {
        // A sender that is not a combo box casts to null, which is not in the list and gives -1.
        // The key is then not consumed, so a plus typed in another field still reaches it.
        const int slot = int(m_slotCombos.indexOf(qobject_cast<QComboBox*>(watched)));
        if (slot >= 0) {
            // The box is flipped first because slotAssignerClicked() reads its new state, and
            // setChecked() alone would not trigger that handler.
            m_slotChecks.at(slot)->setChecked(!m_slotChecks.at(slot)->isChecked());
            slotAssignerClicked(slot);
        }
        return slot >= 0;
    }
    if (plain && k >= Qt::Key_A && k <= Qt::Key_Z &&
        (watched == m_serviceCombo || watched == m_productCombo)) {
        // The Qt codes for A to Z equal the capital letters, so the selection gets a capital
        // whether or not Shift was held.
        pickItem(QChar(k));
        return true;
    }
    // Digits from the main row and from the keypad are both accepted, since only the key code is
    // tested, and it equals the character 0 to 9.
    if (watched == m_barItem && GetItemInputMode() == 2 && k >= Qt::Key_0 && k <= Qt::Key_9) {
        barCodeDigit(QChar(k));
        return true;
    }
    return false;
}
