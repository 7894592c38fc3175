/*
 * Builds the form for one item, fills it from m_item, and writes it back through the catalogue.
 * The constructor makes the widgets for both kinds of item, hides what does not apply, then loads
 * the lists before the item, because a combo can only select an id it already holds. From there
 * m_item is the shared state: showItem copies it to the boxes, collect copies the boxes over it,
 * and Save stores it together with the operation steps. m_open turns true only when loading
 * succeeded, and both Edit and Save refuse to go on without it.
 */
#include "sales/ui/frmProductItemEdit.h"

#include "core/ui/FieldInput.h"
#include "core/ui/MoneyDelegate.h"

#include "core/CommonFunctions.h"
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "sales/ProductItemCatalogue.h"
#include "sales/ui/Fram_SvrItemOperate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Choices = QList<TProductItemCatalogue::Choice>;

// Entry 0 is blank with id 0, so choice i sits at combo index i + 1, and a field with nothing
// chosen is collected as 0.
void fill(QComboBox* combo, const Choices& choices)
{
    combo->clear();
    combo->addItem(QString(), 0);
    for (const TProductItemCatalogue::Choice& c : choices)
        combo->addItem(c.Name, c.Id);
}

// A null or missing value converts to 0 and finds the blank entry; an id the list does not hold
// falls back to index 0 as well.
void choose(QComboBox* combo, const QVariant& id)
{
    const int at = combo->findData(id.toInt());
    combo->setCurrentIndex(at >= 0 ? at : 0);
}

// One editor for the whole program, empty until SetUnitEditor runs. The static exists from the
// first call on, whatever the start-up order, and the reference lets the setter assign to it.
std::function<void()>& unitEditor()
{
    static std::function<void()> editor;
    return editor;
}

// A combo box with the "设置单位" button after it.
QWidget* withUnitButton(QComboBox* box, QToolButton*& button, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    box->setParent(row);
    layout->addWidget(box, 1);
    button = new QToolButton(row);
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("设置单位"));
    layout->addWidget(button);
    return row;
}

// The validator limits typing to plain decimals, so 1e3 is refused, but it sets no range; that is
// left to numberOf at save time. The box owns the validator.
QLineEdit* numberBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    auto* v = new QDoubleValidator(box);
    v->setNotation(QDoubleValidator::StandardNotation);
    box->setValidator(v);
    return box;
}

// A typed number within its range; an empty field stays empty.
QVariant numberOf(QLineEdit* box, const QString& caption, FieldInput::TRange range = {})
{
    // A null goes into the item here, which keeps an unset price apart from a price of 0.
    if (box->text().trimmed().isEmpty())
        return QVariant();
    return FieldInput::Number(box, caption, range);
}

// Null has to be tested first: a null of a numeric type would convert to "0", and an unset limit
// would look like a limit of zero.
QString textOf(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// The signals are connected before the lists are filled, so the unit labels follow the values as
// showItem selects them. itemId is read only for a stored item.
TfrmProductItemEdit::TfrmProductItemEdit(const QString& caption, int state, int itemId, int dataType,
                                         int defaultCategory, QWidget* parent)
    : QDialog(parent), m_state(state), m_dataType(dataType), m_defaultCategory(defaultCategory)
{
    setWindowTitle(caption);
    auto* title = new QLabel(caption + QStringLiteral("设置"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);

    m_code = new QLineEdit(this);
    m_name = new QLineEdit(this);
    m_shortCode = new QLineEdit(this);
    m_barCode = new QLineEdit(this);
    m_category = new QComboBox(this);
    m_unit = new QComboBox(this);
    m_price = numberBox(this);
    m_cost = numberBox(this);
    m_costPercent = new QCheckBox(QStringLiteral("%"), this);
    m_gainRate = numberBox(this);
    m_remark = new QLineEdit(this);
    m_globalCode = new QLineEdit(this);
    m_costRow = new QWidget(this);
    auto* costLayout = new QHBoxLayout(m_costRow);
    costLayout->setContentsMargins(0, 0, 0, 0);
    costLayout->addWidget(m_cost);
    costLayout->addWidget(m_costPercent);
    m_globalRow = new QWidget(this);
    auto* globalLayout = new QHBoxLayout(m_globalRow);
    globalLayout->setContentsMargins(0, 0, 0, 0);
    globalLayout->addWidget(m_globalCode);
    globalLayout->addWidget(new QPushButton(QStringLiteral("新编号"), m_globalRow));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("编码*"), m_code);
    form->addRow(QStringLiteral("名称*"), m_name);
    form->addRow(QStringLiteral("简码"), m_shortCode);
    form->addRow(QStringLiteral("条码"), m_barCode);
    form->addRow(QStringLiteral("分类"), m_category);
    form->addRow(QStringLiteral("基本单位"), withUnitButton(m_unit, m_unitButtons[0], this));
    form->addRow(QStringLiteral("零售价"), m_price);
    form->addRow(QStringLiteral("成本价"), m_costRow);
    form->addRow(QStringLiteral("提成率 (%)"), m_gainRate);
    form->addRow(QStringLiteral("说明"), m_remark);
    form->addRow(QStringLiteral("全局编号"), m_globalRow);
    // Rows are hidden, not left out: showItem still writes to their boxes, and collect skips the
    // hidden ones so the stored values survive a save.
    const bool seeCost = DMSys && DMSys->CanCurrentUserSeeCost();
    form->setRowVisible(m_costRow, seeCost);
    form->setRowVisible(m_globalRow, TProductItemCatalogue::ConnectedEdition);

    m_stepsGroup = new QGroupBox(QStringLiteral("操作明细"), this);
    // Made for products too, as loading and saving call m_steps without asking for the item kind.
    m_steps = new TFram_SvrItemOperate(m_stepsGroup);
    auto* stepsLayout = new QVBoxLayout(m_stepsGroup);
    stepsLayout->addWidget(m_steps);

    m_productPanel = new QWidget(this);
    m_producer = new QComboBox(m_productPanel);
    m_provider = new QComboBox(m_productPanel);
    m_spec = new QComboBox(m_productPanel);
    m_spec->setEditable(true);
    m_model = new QComboBox(m_productPanel);
    m_model->setEditable(true);
    m_lower = numberBox(m_productPanel);
    m_upper = numberBox(m_productPanel);
    m_unitUp = new QComboBox(m_productPanel);
    m_rate = numberBox(m_productPanel);
    m_area = new QLineEdit(m_productPanel);
    m_notSell = new QCheckBox(QStringLiteral("禁止外卖"), m_productPanel);
    auto* productForm = new QFormLayout(m_productPanel);
    productForm->addRow(QStringLiteral("生产商"), m_producer);
    productForm->addRow(QStringLiteral("供应商"), m_provider);
    productForm->addRow(QStringLiteral("规格"), m_spec);
    productForm->addRow(QStringLiteral("型号"), m_model);
    productForm->addRow(QStringLiteral("下限"), m_lower);
    productForm->addRow(QStringLiteral("上限"), m_upper);
    productForm->addRow(QStringLiteral("采购单位"),
                        withUnitButton(m_unitUp, m_unitButtons[1], m_productPanel));
    productForm->addRow(QStringLiteral("与基本单位的换算率是"), m_rate);
    productForm->addRow(QStringLiteral("产地"), m_area);
    productForm->addRow(new QLabel(QStringLiteral("零售价与入库价无关"), m_productPanel));
    productForm->addRow(new QLabel(QStringLiteral("采购单位－－在采购入库或退货供应商出库时使用，\n"
                                                  "并通过换算率与基本单位自动进行换算。"),
                                   m_productPanel));
    productForm->addRow(m_notSell);

    m_morePanel = new QWidget(this);
    m_gainType = new QComboBox(m_morePanel);
    m_gainValue = numberBox(m_morePanel);
    m_gainUnit = new QLabel(QStringLiteral("元"), m_morePanel);
    m_gainTypeA = new QComboBox(m_morePanel);
    m_gainValueA = numberBox(m_morePanel);
    m_gainUnitA = new QLabel(QStringLiteral("元"), m_morePanel);
    auto* moreLayout = new QHBoxLayout(m_morePanel);
    moreLayout->setContentsMargins(0, 0, 0, 0);
    const auto gainGroup = [this](const QString& title, QComboBox* type, QLineEdit* value, QLabel* unit) {
        auto* g = new QGroupBox(title, m_morePanel);
        auto* l = new QFormLayout(g);
        l->addRow(QStringLiteral("提成方式"), type);
        auto* v = new QHBoxLayout;
        v->addWidget(value);
        v->addWidget(unit);
        l->addRow(QStringLiteral("提成参数"), v);
        return g;
    };
    moreLayout->addWidget(gainGroup(QStringLiteral("非指定客"), m_gainType, m_gainValue, m_gainUnit));
    moreLayout->addWidget(gainGroup(QStringLiteral("指定客"), m_gainTypeA, m_gainValueA, m_gainUnitA));
    auto* more = new QToolButton(this);
    more->setText(QStringLiteral("▼"));
    more->setToolTip(QStringLiteral("更多"));
    // Folded or unfolded is remembered in DM_BaseData, so the next window opens as this one was
    // left; without it the panel starts folded.
    const bool showMore = DM_BaseData && DM_BaseData->ItemInfoShowMore();
    m_morePanel->setVisible(showMore);
    connect(more, &QToolButton::clicked, this, [this] {
        const bool on = !m_morePanel->isVisible();
        m_morePanel->setVisible(on);
        if (DM_BaseData)
            DM_BaseData->SetItemInfoShowMore(on);
        adjustSize();
    });

    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* apply = new QPushButton(QStringLiteral("应用(&A)"), this);
    apply->setObjectName(QStringLiteral("btnApply"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(more);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);

    auto* body = new QHBoxLayout;
    body->addLayout(form, 1);
    body->addWidget(m_stepsGroup, 1);
    body->addWidget(m_productPanel, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(body);
    layout->addWidget(m_morePanel);
    layout->addLayout(buttons);

    m_stepsGroup->setVisible(dataType == TProductItemCatalogue::Service);
    m_productPanel->setVisible(dataType == TProductItemCatalogue::Product);

    connect(ok, &QPushButton::clicked, this, [this] { Save(true); });
    connect(apply, &QPushButton::clicked, this, [this] { Save(false); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited comes from typing and not from setText, so filling the form in showItem does not
    // recompute a stored short code.
    connect(m_name, &QLineEdit::textEdited, this, &TfrmProductItemEdit::followName);
    connect(m_name, &QLineEdit::editingFinished, this, &TfrmProductItemEdit::followName);
    // Makes a slot for one combo and its label. The unit text sits under UserRole + 1, where
    // fillLists puts it; the blank entry has none and falls back to 元.
    const auto unitFollows = [](QComboBox* type, QLabel* unit) {
        return [type, unit] {
            const QString u = type->currentData(Qt::UserRole + 1).toString();
            unit->setText(u.isEmpty() ? QStringLiteral("元") : u);
        };
    };
    connect(m_gainType, &QComboBox::currentIndexChanged, this, unitFollows(m_gainType, m_gainUnit));
    connect(m_gainTypeA, &QComboBox::currentIndexChanged, this, unitFollows(m_gainTypeA, m_gainUnitA));
    // The event filter sees Enter before the dialog does, which would otherwise click its default
    // button.
    for (QLineEdit* box : {m_code, m_name, m_shortCode, m_barCode, m_price, m_cost, m_gainRate, m_remark})
        box->installEventFilter(this);
    for (QToolButton* button : m_unitButtons)
        connect(button, &QToolButton::clicked, this, &TfrmProductItemEdit::EditUnits);

    // An exception in any of these steps leaves m_open false, so a half-loaded form is neither
    // shown by Edit nor saved.
    try {
        fillLists();
        if (m_state == NewState) {
            startNew();
        } else {
            m_item = TProductItemCatalogue(DMSys->Connection()).LoadItem(itemId);
            showItem();
            m_steps->LoadItem(itemId);
        }
        m_open = true;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
}

// The answer is LastSavedId and not the result of exec(), because an item may have been applied
// before a cancel: apply a new item that gets id 57, cancel the next one, and 57 comes back. A
// failed load answers 0.
int TfrmProductItemEdit::Edit(const QString& caption, int state, int itemId, int dataType,
                              int defaultCategory, QWidget* parent)
{
    TfrmProductItemEdit window(caption, state, itemId, dataType, defaultCategory, parent);
    if (!window.IsOpen())
        return 0;
    window.exec();
    return window.LastSavedId();
}

void TfrmProductItemEdit::fillLists()
{
    const TProductItemCatalogue catalogue(DMSys->Connection());
    const Choices units = catalogue.Children(QStringLiteral("单位"));
    fill(m_unit, units);
    fill(m_unitUp, units);
    const Choices gains = catalogue.Children(QStringLiteral("提成方式"));
    // Both gain combos get the unit text of each choice. The + 1 steps over the blank entry:
    // gains.at(0) belongs to index 1.
    for (QComboBox* box : {m_gainType, m_gainTypeA}) {
        fill(box, gains);
        for (int i = 0; i < gains.size(); ++i)
            box->setItemData(i + 1, gains.at(i).Value, Qt::UserRole + 1);
    }
    fill(m_category, catalogue.Categories(m_dataType));
    if (m_dataType == TProductItemCatalogue::Product) {
        fill(m_producer, catalogue.Companies());
        fill(m_provider, catalogue.Companies());
        m_spec->addItems(catalogue.UsedTexts(false));
        m_model->addItems(catalogue.UsedTexts(true));
    }
}

// Runs when the window opens for a new item and again after each 应用 on one. Save has by then moved
// the state to SavedState, so it is set back here.
void TfrmProductItemEdit::startNew()
{
    m_item = TProductItemCatalogue(DMSys->Connection()).NewItem(m_dataType, m_defaultCategory);
    m_state = NewState;
    showItem();
    m_steps->LoadItem(0);
    m_name->setFocus();
}

void TfrmProductItemEdit::showItem()
{
    m_code->setText(textOf(m_item.value("vhrCode")));
    m_name->setText(textOf(m_item.value("vhrName")));
    m_shortCode->setText(textOf(m_item.value("vhrShortCode")));
    m_barCode->setText(textOf(m_item.value("vhrBarCode")));
    choose(m_category, m_item.value("intProItemType"));
    choose(m_unit, m_item.value("intUnit"));
    m_price->setText(MoneyCellText(m_item.value("decOutPrice")));
    // The box must be ticked or cleared before the cost is written, because the next step picks
    // the cost's format from it.
    m_costPercent->setChecked(m_item.value("bitCostPercent").toInt() != 0);
    // A cost given as a share of the price is a percentage, not money.
    m_cost->setText(m_costPercent->isChecked() ? textOf(m_item.value("decCost"))
                                               : MoneyCellText(m_item.value("decCost")));
    m_gainRate->setText(textOf(m_item.value("decGainRate")));
    m_remark->setText(textOf(m_item.value("vhrRemark")));
    m_globalCode->setText(textOf(m_item.value("vhrGlobalCode")));
    choose(m_gainType, m_item.value("intGainType"));
    m_gainValue->setText(textOf(m_item.value("decGainValue")));
    choose(m_gainTypeA, m_item.value("intGainType_A"));
    m_gainValueA->setText(textOf(m_item.value("decGainValue_A")));
    choose(m_producer, m_item.value("intProducerID"));
    choose(m_provider, m_item.value("intProviderID"));
    m_spec->setCurrentText(textOf(m_item.value("vhrSpec")));
    m_model->setCurrentText(textOf(m_item.value("vhrModel")));
    m_lower->setText(textOf(m_item.value("decLowerLimit")));
    m_upper->setText(textOf(m_item.value("decUpperLimit")));
    choose(m_unitUp, m_item.value("intUnitUp"));
    m_rate->setText(textOf(m_item.value("decUnitChangeRate")));
    m_area->setText(textOf(m_item.value("vhrProducingArea")));
    m_notSell->setChecked(m_item.value("intNotSell").toInt() == 1);
}

// Writes over m_item in place, so fields the form does not show, intID among them, keep their
// values. If a number is refused halfway, the next Save collects everything again.
void TfrmProductItemEdit::collect()
{
    m_item.insert("vhrCode", m_code->text().trimmed());
    m_item.insert("vhrName", m_name->text().trimmed());
    m_item.insert("vhrShortCode", m_shortCode->text());
    m_item.insert("vhrBarCode", m_barCode->text().trimmed());
    m_item.insert("intProItemType", m_category->currentData().toInt());
    m_item.insert("intUnit", m_unit->currentData().toInt());
    m_item.insert("decOutPrice", numberOf(m_price, QStringLiteral("零售价")));
    // isHidden, not isVisible: it tells whether the row itself was hidden and does not depend on
    // the window being on screen. A user who may not see cost then saves without changing it.
    if (!m_costRow->isHidden()) {
        m_item.insert("decCost", numberOf(m_cost, QStringLiteral("成本价")));
        m_item.insert("bitCostPercent", m_costPercent->isChecked() ? 1 : 0);
    }
    // The only field with bounds: 0 to 100, so 120 is outside and 12.5 is within.
    m_item.insert("decGainRate", numberOf(m_gainRate, QStringLiteral("提成率"), {0, 100}));
    m_item.insert("vhrRemark", m_remark->text());
    if (TProductItemCatalogue::ConnectedEdition)
        m_item.insert("vhrGlobalCode", m_globalCode->text().trimmed());
    m_item.insert("intGainType", m_gainType->currentData().toInt());
    m_item.insert("decGainValue", numberOf(m_gainValue, QStringLiteral("非指定客提成")));
    m_item.insert("intGainType_A", m_gainTypeA->currentData().toInt());
    m_item.insert("decGainValue_A", numberOf(m_gainValueA, QStringLiteral("指定客提成")));
    if (m_dataType == TProductItemCatalogue::Product) {
        m_item.insert("intProducerID", m_producer->currentData().toInt());
        m_item.insert("intProviderID", m_provider->currentData().toInt());
        m_item.insert("vhrSpec", m_spec->currentText());
        m_item.insert("vhrModel", m_model->currentText());
        m_item.insert("decLowerLimit", numberOf(m_lower, QStringLiteral("下限")));
        m_item.insert("decUpperLimit", numberOf(m_upper, QStringLiteral("上限")));
        m_item.insert("intUnitUp", m_unitUp->currentData().toInt());
        m_item.insert("decUnitChangeRate", numberOf(m_rate, QStringLiteral("换算率")));
        m_item.insert("vhrProducingArea", m_area->text());
        m_item.insert("intNotSell", m_notSell->isChecked() ? 1 : 0);
    }
}

// Two stages with their own handling: input refused by collect ends the save before the catalogue
// is called, while a refusal by SaveItem also moves the focus. After either, the window stays open
// with its state unchanged.
bool TfrmProductItemEdit::Save(bool close)
{
    if (!m_open)
        return false;
    try {
        collect();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return false;
    }
    try {
        TProductItemCatalogue(DMSys->Connection()).SaveItem(m_item, m_steps->Steps());
    } catch (const std::exception& e) {
        const QString message = ErrorText(e);
        Messenger().showMessage(message);
        // The message text decides where the focus goes, so the wording of the catalogue's errors
        // matters here: 编号 leads to the code box, a name error to the name box, and the rest to
        // the steps.
        if (message.contains(QStringLiteral("编号")))
            m_code->setFocus();
        else if (message.contains(QStringLiteral("项目名称")) || message.contains(QStringLiteral("产品名称")))
            m_name->setFocus();
        else
            m_steps->setFocus();
        return false;
    }
    // Taken before the state changes below, which would hide that this was a new item.
    const bool wasNew = m_state == NewState;
    m_state = SavedState;
    // ItemId() reads intID from m_item, so a new item's id has to be there once SaveItem returns.
    // It is kept apart because startNew replaces m_item.
    m_lastSaved = ItemId();
    m_steps->LoadItem(ItemId());
    if (close) {
        accept();
    } else if (wasNew) {
        startNew();
    }
    return true;
}

void TfrmProductItemEdit::SetUnitEditor(std::function<void()> editor)
{
    unitEditor() = std::move(editor);
}

void TfrmProductItemEdit::EditUnits()
{
    if (!unitEditor()) {
        Messenger().showMessage(QStringLiteral("单位字典不可用"));
        return;
    }
    unitEditor()();
    // The chosen ids are read before fill clears the combos. They are ids, not positions, as the
    // edited dictionary may list units in another order; a unit that was removed shows as the
    // blank entry.
    const QVariant unit = m_unit->currentData();
    const QVariant unitUp = m_unitUp->currentData();
    try {
        const Choices units = TProductItemCatalogue(DMSys->Connection()).Children(QStringLiteral("单位"));
        fill(m_unit, units);
        fill(m_unitUp, units);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    choose(m_unit, unit);
    choose(m_unitUp, unitUp);
}

// In a box with abc, Right answers 1 at position 3 and 0 at position 2. An empty box is both start
// and end, so either arrow leaves it.
int TfrmProductItemEdit::CaretStep(const QKeyEvent* key, const QObject* box)
{
    const auto* edit = qobject_cast<const QLineEdit*>(box);
    if (!edit || edit->hasSelectedText() || key->modifiers() != Qt::NoModifier)
        return 0;
    if (key->key() == Qt::Key_Left && edit->cursorPosition() == 0)
        return -1;
    if (key->key() == Qt::Key_Right && edit->cursorPosition() == edit->text().size())
        return 1;
    return 0;
}

// Replaces whatever the short code box holds, a hand-typed code included. Its setText raises no
// textEdited, so nothing loops back.
void TfrmProductItemEdit::followName()
{
    m_shortCode->setText(GetPinyinInitials(m_name->text()).toUpper());
}

bool TfrmProductItemEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter is swallowed without moving on while a required field is blank: from the code
            // or bar code box the code is tested, from the name box the name.
            if ((watched == m_code || watched == m_barCode) && m_code->text().trimmed().isEmpty())
                return true;
            if (watched == m_name && m_name->text().trimmed().isEmpty())
                return true;
            focusNextChild();
            return true;
        }
        if (const int step = CaretStep(key, watched)) {
            step < 0 ? focusPreviousChild() : focusNextChild();
            return true;
        }
    }
    // Entering the short code box recomputes it from the name; the event then goes on, so the box
    // still takes the focus.
    if (watched == m_shortCode && event->type() == QEvent::FocusIn)
        followName();
    return QDialog::eventFilter(watched, event);
}
