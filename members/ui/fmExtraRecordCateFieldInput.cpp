/*
 * Runs a modal dialog that edits one field definition held in the buffer of a
 * TExtraRecordFieldTable. Edits go into that buffer as the user makes them; Save only posts it,
 * and leaving in another way cancels it. The pick list is the working copy of the field's items,
 * and WriteItems stores it back as a whole after a change. A change of kind returns from the table
 * through OnKindChanged, which converts the items and refreshes the controls. While m_loading is
 * set, the handlers that also fire on changes made by code do nothing.
 */
#include "members/ui/fmExtraRecordCateFieldInput.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/SharedCodes.h"
#include "core/dm_DAO.h"
#include "members/ExtraRecordFieldTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The buffer holds the kind as a plain int, so the enum values are converted once here for the
// comparisons below.
constexpr int kShortText = toInt(ExtraFieldKind::ShortText);
constexpr int kNumber = toInt(ExtraFieldKind::Number);
constexpr int kDate = toInt(ExtraFieldKind::Date);
constexpr int kCheckBox = toInt(ExtraFieldKind::CheckBox);
constexpr int kPicture = toInt(ExtraFieldKind::Picture);

// These values are page indexes in m_pages, so their order must match the order in which the
// constructor calls page().
enum Page
{
    PageEmpty,
    PageShortString,
    PageImage
};

// The validator still lets the user empty the box; toInt() then gives 0, and that is what the edit
// handlers store.
QLineEdit* numberEdit(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setValidator(new QIntValidator(0, 99999, e));
    e->setMaximumWidth(80);
    return e;
}

QWidget* page(const QString& name, QStackedWidget* pages)
{
    auto* w = new QWidget(pages);
    w->setObjectName(name);
    pages->addWidget(w);
    return w;
}

} // namespace

Tfm_ExtraRecordCateFieldInput::Tfm_ExtraRecordCateFieldInput(TExtraRecordFieldTable* table, QWidget* parent)
    : QDialog(parent), m_table(table)
{
    setObjectName(QStringLiteral("fm_ExtraRecordCateFieldInput"));
    setWindowTitle(QStringLiteral("附属记录种类字段"));

    auto* root = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("字段属性"), this);
    auto* grid = new QGridLayout(group);
    m_name = new QLineEdit(group);
    m_name->setObjectName(QStringLiteral("DBEditEh_Name"));
    m_label = new QLineEdit(group);
    m_label->setObjectName(QStringLiteral("DBEditEh_LabelName"));
    m_kind = new QComboBox(group);
    m_kind->setObjectName(QStringLiteral("DBComboBoxEh_FieldType"));
    m_listWidth = numberEdit(QStringLiteral("DBEditEh_ListWidth"), group);
    m_unit = new QLineEdit(group);
    m_unit->setObjectName(QStringLiteral("DBEditEh_Unit"));
    m_unit->setMaximumWidth(80);
    m_listShow = new QCheckBox(QStringLiteral("在列表上显示该字段"), group);
    m_listShow->setObjectName(QStringLiteral("DBCheckBox_ListShow"));
    grid->addWidget(new QLabel(QStringLiteral("字段名称"), group), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("字段标签"), group), 0, 2);
    grid->addWidget(m_label, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("字段类型"), group), 1, 0);
    grid->addWidget(m_kind, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("列表宽度"), group), 1, 2);
    grid->addWidget(m_listWidth, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("单位"), group), 2, 0);
    grid->addWidget(m_unit, 2, 1);
    grid->addWidget(m_listShow, 2, 2, 1, 2);
    root->addWidget(group);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("Notebook"));
    page(QStringLiteral("Empty"), m_pages);

    QWidget* shortString = page(QStringLiteral("ShortString"), m_pages);
    auto* items = new QGridLayout(shortString);
    m_modeRow = new QWidget(shortString);
    auto* modeLayout = new QHBoxLayout(m_modeRow);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    m_mode = new QButtonGroup(this);
    const QStringList modes{QStringLiteral("自定义"), QStringLiteral("服务项目"), QStringLiteral("产品项目"),
                            QStringLiteral("员工")};
    for (int i = 0; i < modes.size(); ++i) {
        auto* radio = new QRadioButton(modes.at(i), m_modeRow);
        radio->setObjectName(QStringLiteral("RadioButton_Mode%1").arg(i));
        // The loop index becomes the button id, and Mode() hands that id on as an ExtraFieldItems
        // mode. The order of the captions must therefore match the values of that enum.
        m_mode->addButton(radio, i);
        modeLayout->addWidget(radio);
    }
    modeLayout->addStretch(1);
    m_mode->button(ExtraFieldItems::Custom)->setChecked(true);
    m_pick = new QComboBox(shortString);
    m_pick->setObjectName(QStringLiteral("ComboBox_Pick"));
    m_newPick = new QLineEdit(shortString);
    m_newPick->setObjectName(QStringLiteral("Edit_NewPick"));
    m_appendPick = new QPushButton(QStringLiteral("添加项目"), shortString);
    m_appendPick->setObjectName(QStringLiteral("Btn_AppendPick"));
    // A push button in a dialog is auto-default unless told otherwise, and Return in an edit box
    // would then press one. It is switched off for each button here, so Return neither adds an
    // item nor saves.
    m_appendPick->setAutoDefault(false);
    m_deletePick = new QPushButton(QStringLiteral("删除当前项"), shortString);
    m_deletePick->setObjectName(QStringLiteral("Btn_DeletePick"));
    m_deletePick->setAutoDefault(false);
    items->addWidget(m_modeRow, 0, 0, 1, 3);
    items->addWidget(new QLabel(QStringLiteral("项目选择"), shortString), 1, 0);
    items->addWidget(m_pick, 1, 1);
    items->addWidget(m_deletePick, 1, 2);
    items->addWidget(new QLabel(QStringLiteral("新项目"), shortString), 2, 0);
    items->addWidget(m_newPick, 2, 1);
    items->addWidget(m_appendPick, 2, 2);
    items->setColumnStretch(1, 1);
    items->setRowStretch(3, 1);

    QWidget* image = page(QStringLiteral("Image"), m_pages);
    auto* imageGrid = new QGridLayout(image);
    m_imageWidth = numberEdit(QStringLiteral("DBEditEh_ImageWidth"), image);
    m_imageHeight = numberEdit(QStringLiteral("DBEditEh_ImageHeight"), image);
    imageGrid->addWidget(new QLabel(QStringLiteral("图片宽度"), image), 0, 0);
    imageGrid->addWidget(m_imageWidth, 0, 1);
    imageGrid->addWidget(new QLabel(QStringLiteral("像素"), image), 0, 2);
    imageGrid->addWidget(new QLabel(QStringLiteral("图片高度"), image), 1, 0);
    imageGrid->addWidget(m_imageHeight, 1, 1);
    imageGrid->addWidget(new QLabel(QStringLiteral("像素"), image), 1, 2);
    imageGrid->setColumnStretch(3, 1);
    imageGrid->setRowStretch(2, 1);
    m_pages->setMinimumHeight(130);
    root->addWidget(m_pages, 1);

    auto* bottom = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("保存修改"), this);
    save->setObjectName(QStringLiteral("Btn_Save"));
    save->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("取消退出"), this);
    cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    cancel->setAutoDefault(false);
    bottom->addStretch(1);
    bottom->addWidget(save);
    bottom->addWidget(cancel);
    root->addLayout(bottom);

    // The order matters: ShowValues looks the kind up in the list that FillKindList fills, and
    // RefreshControls depends on the mode and the item count that ReadItems sets. The signals are
    // connected only afterwards, so this first fill writes nothing to the table.
    FillKindList();
    ReadItems();
    ShowValues();
    RefreshControls();

    connect(save, &QPushButton::clicked, this, &Tfm_ExtraRecordCateFieldInput::Save);
    connect(cancel, &QPushButton::clicked, this, &Tfm_ExtraRecordCateFieldInput::reject);
    connect(m_appendPick, &QPushButton::clicked, this, &Tfm_ExtraRecordCateFieldInput::AppendPick);
    connect(m_deletePick, &QPushButton::clicked, this, &Tfm_ExtraRecordCateFieldInput::DeletePick);
    // textEdited fires for typing but not for setText, so the text boxes need no m_loading check.
    // The label is read back from the buffer so that the box shows what it holds after SetName.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_table->SetName(text);
        m_loading = true;
        m_label->setText(m_table->Buffer().vhrLabelName);
        m_loading = false;
    });
    connect(m_label, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_table->SetLabelName(text); });
    connect(m_listWidth, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_table->SetListWidth(text.toInt()); });
    connect(m_unit, &QLineEdit::textEdited, this, [this](const QString& text) { m_table->SetUnit(text); });
    // Unlike textEdited, toggled also fires when ShowValues calls setChecked, hence the check.
    connect(m_listShow, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            m_table->SetListShow(on);
    });
    connect(m_imageWidth, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_table->SetImageWidth(text.toInt()); });
    connect(m_imageHeight, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_table->SetImageHeight(text.toInt()); });
    // The index is -1 when nothing is selected, and there is no kind to store then.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int at) {
        if (!m_loading && at >= 0)
            m_table->SetKind(m_kind->itemData(at).toInt());
    });
    // Switching modes fires this twice, once for the button that goes off and once for the one
    // that goes on; only the second counts. The items of the previous mode are dropped before the
    // new mode is written, so going back to the custom mode starts with an empty list.
    connect(m_mode, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (m_loading || !checked)
            return;
        m_pick->clear();
        WriteItems();
        RefreshControls();
    });
    // Set last, when the controls that KindChanged touches exist and are filled.
    m_table->OnKindChanged = [this] { KindChanged(); };
}

Tfm_ExtraRecordCateFieldInput::~Tfm_ExtraRecordCateFieldInput()
{
    // The table is owned elsewhere and can outlive the dialog; the callback holds this dialog's
    // pointer and must not stay behind.
    m_table->OnKindChanged = nullptr;
}

// Returns true only when the row was posted, because accept() is reached only after Post()
// succeeds in Save. A null table or one in the Browse state gives false without opening the
// dialog.
bool Tfm_ExtraRecordCateFieldInput::EditField(TExtraRecordFieldTable* table, QWidget* parent)
{
    if (!table || table->GetState() == TExtraRecordFieldTable::Browse)
        return false; // only a row being inserted or edited
    Tfm_ExtraRecordCateFieldInput dialog(table, parent);
    return dialog.exec() == QDialog::Accepted;
}

void Tfm_ExtraRecordCateFieldInput::FillKindList()
{
    TPickList kinds;
    Tdm_DAO::FillExtraFieldKindList(kinds);
    m_loading = true;
    m_kind->clear();
    // The kind id goes along as item data; the kind handler reads it back and ShowValues searches
    // by it, so the position in the list has no meaning.
    for (int i = 0; i < kinds.count(); ++i)
        m_kind->addItem(kinds.textAt(i), kinds.idAt(i));
    m_loading = false;
}

// checkedId() is -1 when no button is checked, and this counts as the custom mode.
int Tfm_ExtraRecordCateFieldInput::Mode() const
{
    const int id = m_mode->checkedId();
    return id < 0 ? ExtraFieldItems::Custom : id;
}

void Tfm_ExtraRecordCateFieldInput::ReadItems()
{
    const TExtraRecordField& f = m_table->Buffer();
    QList<ExtraFieldItems::Item> items;
    const ExtraFieldItems::Mode mode = ExtraFieldItems::Read(f.vhrItems, f.intDataType, items);
    m_loading = true;
    m_mode->button(mode)->setChecked(true);
    m_pick->clear();
    for (const ExtraFieldItems::Item& item : items)
        m_pick->addItem(item.text, item.key);
    m_pick->setCurrentIndex(m_pick->count() > 0 ? 0 : -1);
    m_newPick->clear();
    m_loading = false;
}

// Also runs after a change of kind, when the signals are connected. Without m_loading, setting the
// check box and the kind would write back to the table. A kind that is not in the list gives index
// -1 and leaves the box blank.
void Tfm_ExtraRecordCateFieldInput::ShowValues()
{
    const TExtraRecordField& f = m_table->Buffer();
    m_loading = true;
    m_name->setText(f.vhrName);
    m_label->setText(f.vhrLabelName);
    m_kind->setCurrentIndex(m_kind->findData(f.intDataType));
    m_listWidth->setText(QString::number(f.intListWidth));
    m_unit->setText(f.vhrUnit);
    m_listShow->setChecked(f.bitListShow);
    m_imageWidth->setText(QString::number(f.intImageWidth));
    m_imageHeight->setText(QString::number(f.intImageHeight));
    m_loading = false;
}

void Tfm_ExtraRecordCateFieldInput::RefreshControls()
{
    const TExtraRecordField& f = m_table->Buffer();
    const int kind = f.intDataType;
    const bool listed = kind == kShortText || kind == kNumber || kind == kDate;
    m_listWidth->setEnabled(listed);
    m_listShow->setEnabled(listed);
    m_unit->setEnabled(kind == kNumber);
    // A field's kind is fixed once the field exists.
    m_kind->setEnabled(m_table->GetState() == TExtraRecordFieldTable::Inserting);
    // A check box shares the item page with short text, but its mode row is hidden below, which
    // leaves it with custom items only. Kinds other than these and the picture get the empty page.
    m_pages->setCurrentIndex(kind == kShortText || kind == kCheckBox ? PageShortString
                             : kind == kPicture                      ? PageImage
                                                                     : PageEmpty);
    m_modeRow->setVisible(kind == kShortText);
    // Items can be edited by hand only in the custom mode. Adding works on an empty list, while
    // picking and deleting need at least one item.
    const bool custom = Mode() == ExtraFieldItems::Custom;
    m_pick->setEnabled(custom && m_pick->count() > 0);
    m_newPick->setEnabled(custom);
    m_appendPick->setEnabled(custom);
    m_deletePick->setEnabled(custom && m_pick->count() > 0);
}

// Rewrites the whole item list from the combo box in the form of the buffer's current kind. The
// buffer must therefore hold the new kind before this is called, and an empty combo box stores an
// empty list.
void Tfm_ExtraRecordCateFieldInput::WriteItems()
{
    QList<ExtraFieldItems::Item> items;
    for (int i = 0; i < m_pick->count(); ++i)
        items.append({m_pick->itemData(i).toInt(), m_pick->itemText(i)});
    m_table->SetItems(
        ExtraFieldItems::Write(ExtraFieldItems::Mode(Mode()), items, m_table->Buffer().intDataType));
}

void Tfm_ExtraRecordCateFieldInput::KindChanged()
{
    const int kind = m_table->Buffer().intDataType;
    m_loading = true;
    // A check box has custom items only, so the mode is forced. m_loading keeps the mode handler
    // from clearing the list, and so custom items survive a change between short text and check
    // box. Kinds other than these two lose their items.
    if (kind == kCheckBox)
        m_mode->button(ExtraFieldItems::Custom)->setChecked(true);
    else if (kind != kShortText)
        m_pick->clear();
    m_loading = false;
    // The items are stored in the form of the new kind (a check box keys its
    // items); kinds without items keep none.
    WriteItems();
    ShowValues();
    RefreshControls();
}

void Tfm_ExtraRecordCateFieldInput::AppendPick()
{
    const QString text = m_newPick->text().trimmed();
    if (text.isEmpty()) {
        Messenger().showMessage(QStringLiteral("未设置新项目的内容"), IMessenger::Warning);
        return;
    }
    // The comparison is exact and case-sensitive, so "Red" and "red" can stand side by side. The
    // text was trimmed above, so added spaces do not make it a new item.
    if (m_pick->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
        Messenger().showMessage(QStringLiteral("相同的项目已经存在"), IMessenger::Warning);
        return;
    }
    // New keys come from the stored maximum and not from the list, and DeletePick does not lower
    // that maximum. With a maximum of 3, deleting item 3 and adding another gives key 4, so the
    // new item does not take over the old key.
    const int key = m_table->Buffer().intKeyMax + 1;
    m_table->SetKeyMax(key);
    m_pick->addItem(text, key);
    m_pick->setCurrentIndex(m_pick->count() - 1);
    WriteItems();
    m_newPick->clear();
    RefreshControls();
}

// Removes the selected item and selects the first one left, or nothing when the list is empty. The
// button is disabled for an empty list, but the count is checked here as well for direct calls.
void Tfm_ExtraRecordCateFieldInput::DeletePick()
{
    if (m_pick->count() == 0) {
        Messenger().showMessage(QStringLiteral("已无可删除的项目"), IMessenger::Warning);
        return;
    }
    m_pick->removeItem(m_pick->currentIndex());
    m_pick->setCurrentIndex(m_pick->count() > 0 ? 0 : -1);
    WriteItems();
    RefreshControls();
}

// If Post throws, its message is shown and the dialog stays open, so the user can correct the
// input and try again. The result is for direct callers; the button's signal ignores it.
bool Tfm_ExtraRecordCateFieldInput::Save()
{
    try {
        m_table->Post();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return false;
    }
    accept();
    return true;
}

// QDialog also comes here for Escape and for the window's close button, so these cancel the row
// just as Btn_Cancel does. A table already in the Browse state has nothing to cancel.
void Tfm_ExtraRecordCateFieldInput::reject()
{
    if (m_table->GetState() != TExtraRecordFieldTable::Browse)
        m_table->Cancel();
    QDialog::reject();
}
