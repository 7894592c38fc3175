/*
 * Lets a user maintain the extra-record categories of one owner kind in a modal dialog, with a
 * TExtraRecordCateEditor holding the working copy behind the widgets. What the user types goes
 * through the editor's setters, after which RefreshButtons asks the editor which controls may be
 * used. In the other direction LoadSelected has the editor load the entry chosen in the box, and
 * ShowCategory and SelectCurrentField copy the editor's state to the widgets. While m_loading is
 * set, the handlers ignore the signals that such filling raises. Editor steps run through ranWell
 * turn an exception into a message, and the dialog stays open.
 */
#include "members/ui/fmExtraRecordCateMgr.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "members/ExtraRecordCateEditor.h"
#include "members/ui/fmExtraRecordCateFieldInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>
#include <iterator>

namespace {

// Runs the step; a failure is shown in the system's words. False then.
bool ranWell(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        // Only std::exception and its descendants are caught. Whatever the step did before it
        // threw stays done, which is why LoadSelected and NewCategory redraw the widgets whatever
        // the outcome.
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return false;
    }
    return true;
}

bool confirmed(const QString& question)
{
    // Any answer other than Yes counts as a no, so deleting, saving and reverting need an explicit
    // consent.
    return Messenger().ask(question, IMessenger::Yes | IMessenger::No) == IMessenger::Yes;
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit
    // would then click one of them.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* edit(const QString& name, QWidget* parent, bool number = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (number) {
        // The validator lets an empty line pass as unfinished input, so textEdited still comes
        // when the user clears the number.
        e->setValidator(new QIntValidator(0, 99999, e));
        e->setMaximumWidth(70);
    }
    return e;
}

} // namespace

// The editor is a child object of the dialog and is destroyed with it, so pointers got from
// Editor() must not outlive the dialog.
Tfm_ExtraRecordCateMgr::Tfm_ExtraRecordCateMgr(int ownerKind, QWidget* parent)
    : QDialog(parent), m_editor(new TExtraRecordCateEditor(ownerKind, this))
{
    setObjectName(QStringLiteral("fm_ExtraRecordCateMgr"));
    setWindowTitle(QStringLiteral("附属记录种类管理"));
    resize(640, 560);

    auto* root = new QVBoxLayout(this);

    auto* cateGroup = new QGroupBox(QStringLiteral("扩展记录种类"), this);
    auto* cateGrid = new QGridLayout(cateGroup);
    m_cateSet = new QComboBox(cateGroup);
    m_cateSet->setObjectName(QStringLiteral("ComboBox_CateSet"));
    m_cateSet->setMinimumWidth(220);
    m_newCateName = edit(QStringLiteral("Edit_NewCateName"), cateGroup);
    m_deleteCate = button(QStringLiteral("Btn_DeleteCate"), QStringLiteral("删除当前种类"), cateGroup);
    m_newCate = button(QStringLiteral("Btn_NewCate"), QStringLiteral("新增种类"), cateGroup);
    cateGrid->addWidget(new QLabel(QStringLiteral("当前种类"), cateGroup), 0, 0);
    cateGrid->addWidget(m_cateSet, 0, 1);
    cateGrid->addWidget(m_deleteCate, 0, 2);
    cateGrid->addWidget(new QLabel(QStringLiteral("新种类名"), cateGroup), 1, 0);
    cateGrid->addWidget(m_newCateName, 1, 1);
    cateGrid->addWidget(m_newCate, 1, 2);
    cateGrid->setColumnStretch(1, 1);
    root->addWidget(cateGroup);

    auto* baseGroup = new QGroupBox(QStringLiteral("当前种类的基本属性"), this);
    auto* baseGrid = new QGridLayout(baseGroup);
    // Code and creation time are for display: both lines are read-only and no handler carries
    // their text back to the editor.
    m_code = edit(QStringLiteral("DBEdit_Code"), baseGroup);
    m_code->setReadOnly(true);
    m_created = edit(QStringLiteral("DBEdit_CreateTime"), baseGroup);
    m_created->setReadOnly(true);
    m_name = edit(QStringLiteral("DBEditEh_Name"), baseGroup);
    m_colNumber = edit(QStringLiteral("DBEdit_ColNumber"), baseGroup, true);
    m_width = edit(QStringLiteral("DBEditEh_WWidth"), baseGroup, true);
    m_height = edit(QStringLiteral("DBEditEh_WHeight"), baseGroup, true);
    m_isGlobal = new QCheckBox(QStringLiteral("是否为连锁公共附属记录种类"), baseGroup);
    m_isGlobal->setObjectName(QStringLiteral("DBCheckBox_IsGlobal"));
    m_isGlobal->setVisible(false);
    auto* size = new QHBoxLayout;
    size->addWidget(new QLabel(QStringLiteral("宽"), baseGroup));
    size->addWidget(m_width);
    size->addWidget(new QLabel(QStringLiteral("高"), baseGroup));
    size->addWidget(m_height);
    size->addStretch(1);
    baseGrid->addWidget(new QLabel(QStringLiteral("种类编号"), baseGroup), 0, 0);
    baseGrid->addWidget(m_code, 0, 1);
    baseGrid->addWidget(new QLabel(QStringLiteral("创建时间"), baseGroup), 0, 2);
    baseGrid->addWidget(m_created, 0, 3);
    baseGrid->addWidget(new QLabel(QStringLiteral("种类名称"), baseGroup), 1, 0);
    baseGrid->addWidget(m_name, 1, 1);
    baseGrid->addWidget(new QLabel(QStringLiteral("编辑栏列数"), baseGroup), 1, 2);
    baseGrid->addWidget(m_colNumber, 1, 3);
    baseGrid->addWidget(new QLabel(QStringLiteral("记录编辑窗口尺寸"), baseGroup), 2, 0);
    baseGrid->addLayout(size, 2, 1, 1, 3);
    baseGrid->addWidget(m_isGlobal, 3, 0, 1, 4);
    baseGrid->setColumnStretch(1, 1);
    baseGrid->setColumnStretch(3, 1);
    root->addWidget(baseGroup);

    auto* fieldGroup = new QGroupBox(QStringLiteral("当前种类的字段定义"), this);
    auto* fieldRow = new QHBoxLayout(fieldGroup);
    m_grid = new QTableView(fieldGroup);
    m_grid->setObjectName(QStringLiteral("DBGridEh_Fields"));
    // The grid works directly on the editor's field table, not on a copy, so grid rows and table
    // rows have the same numbers.
    m_grid->setModel(m_editor->Fields());
    // Cells cannot be typed into; a field is changed through EditField, which first puts the
    // table's row into edit.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {36, 110, 70, 50, 64, 64};
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_grid->setColumnWidth(c, widths[c]);
    fieldRow->addWidget(m_grid, 1);
    auto* fieldButtons = new QVBoxLayout;
    m_newField = button(QStringLiteral("Btn_NewField"), QStringLiteral("新增字段"), fieldGroup);
    m_editField = button(QStringLiteral("Btn_ModityField"), QStringLiteral("编辑字段"), fieldGroup);
    m_deleteField = button(QStringLiteral("Btn_DeleteField"), QStringLiteral("删除字段"), fieldGroup);
    m_fieldUp = button(QStringLiteral("Btn_FieldOrderUp"), QStringLiteral("顺序上移"), fieldGroup);
    m_fieldDown = button(QStringLiteral("Btn_FieldOrderDown"), QStringLiteral("顺序下移"), fieldGroup);
    for (QPushButton* b : {m_newField, m_editField, m_deleteField, m_fieldUp, m_fieldDown})
        fieldButtons->addWidget(b);
    fieldButtons->addStretch(1);
    fieldRow->addLayout(fieldButtons);
    root->addWidget(fieldGroup, 1);

    auto* bottom = new QHBoxLayout;
    m_save = button(QStringLiteral("Btn_Save"), QStringLiteral("保存当前种类"), this);
    m_cancel = button(QStringLiteral("Btn_Cancel"), QStringLiteral("取消之前修改"), this);
    bottom->addStretch(1);
    bottom->addWidget(m_save);
    bottom->addWidget(m_cancel);
    root->addLayout(bottom);

    // currentIndexChanged also comes when code moves the selection. Without the guard, refilling
    // the box would load a category over the one being edited.
    connect(m_cateSet, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            LoadSelected();
    });
    connect(m_newCate, &QPushButton::clicked, this, &Tfm_ExtraRecordCateMgr::NewCategory);
    connect(m_deleteCate, &QPushButton::clicked, this, &Tfm_ExtraRecordCateMgr::DeleteCategory);
    connect(m_save, &QPushButton::clicked, this, &Tfm_ExtraRecordCateMgr::SaveCategory);
    connect(m_cancel, &QPushButton::clicked, this, &Tfm_ExtraRecordCateMgr::RevertCategory);
    connect(m_newField, &QPushButton::clicked, this, &Tfm_ExtraRecordCateMgr::NewField);
    connect(m_editField, &QPushButton::clicked, this, &Tfm_ExtraRecordCateMgr::EditField);
    connect(m_deleteField, &QPushButton::clicked, this, &Tfm_ExtraRecordCateMgr::DeleteField);
    connect(m_fieldUp, &QPushButton::clicked, this, [this] { MoveField(-1); });
    connect(m_fieldDown, &QPushButton::clicked, this, [this] { MoveField(1); });
    // A double click bypasses the button, so the button's enabled state is checked to keep both
    // ways under the same rule.
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_editField->isEnabled())
            EditField();
    });
    // The selection model belongs to the model set above; a later setModel would bring a new one
    // and this connection would no longer serve the grid. The table's current row follows the grid
    // so that edit, delete and move act on the row the user sees. An invalid index leaves the
    // table's row as it was.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_loading || !current.isValid())
                    return;
                m_editor->Fields()->SetCurrentRow(current.row());
                RefreshButtons();
            });

    // Binds a number line to one of the editor's setters. The setter gets each keystroke: typing
    // 640 sends 6, 64 and 640, and an emptied line sends 0 because toInt fails on it.
    auto onEdit = [this](QLineEdit* e, void (TExtraRecordCateEditor::*set)(int)) {
        connect(e, &QLineEdit::textEdited, this, [this, set](const QString& text) {
            if (m_loading)
                return;
            (m_editor->*set)(text.toInt());
            RefreshButtons();
        });
    };
    onEdit(m_width, &TExtraRecordCateEditor::SetFormWidth);
    onEdit(m_height, &TExtraRecordCateEditor::SetFormHeight);
    onEdit(m_colNumber, &TExtraRecordCateEditor::SetColNumber);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_loading)
            return;
        m_editor->SetName(text);
        RefreshButtons();
    });
}

bool Tfm_ExtraRecordCateMgr::ShowCategories(QWidget* owner, int ownerKind, int categoryId)
{
    Tfm_ExtraRecordCateMgr dialog(ownerKind, owner);
    dialog.Init(categoryId);
    dialog.exec();
    // The result of exec says only how the dialog was closed. Whether anything was stored or
    // deleted on the way is known to the editor, which must be asked before the dialog goes out of
    // scope.
    return dialog.m_editor->IsChanged();
}

void Tfm_ExtraRecordCateMgr::Init(int categoryId)
{
    ranWell([this] { FillCategoryList(); });
    // findData gives -1 for an id that is not listed, so an unknown id ends in the same branch as
    // an id of zero or less.
    const int at = m_cateSet->findData(categoryId);
    if (categoryId > 0 && at >= 0) {
        m_cateSet->setCurrentIndex(at);
        // The explicit call covers a box that already stands at this entry, where setCurrentIndex
        // changes nothing and sends no signal.
        LoadSelected();
    } else {
        // The selection is taken away silently, so that opening without a valid id does not load a
        // category.
        m_loading = true;
        m_cateSet->setCurrentIndex(-1);
        m_loading = false;
        ShowCategory();
    }
    RefreshButtons();
}

void Tfm_ExtraRecordCateMgr::FillCategoryList()
{
    TPickList list;
    // The list is fetched before m_loading is set and the box is cleared. If the editor throws
    // here, the old entries stay and the flag cannot be left on.
    m_editor->FillCategoryList(list);
    m_loading = true;
    m_cateSet->clear();
    for (int i = 0; i < list.count(); ++i)
        m_cateSet->addItem(list.textAt(i), list.idAt(i));
    const int id = m_editor->Category().intID;
    // A negative id selects the last entry, a positive one the entry with that id, and zero none.
    // With three entries an id of -1 gives index 2; with an empty box, count() - 1 is -1, which is
    // no selection.
    m_cateSet->setCurrentIndex(id < 0 ? m_cateSet->count() - 1 : (id > 0 ? m_cateSet->findData(id) : -1));
    m_loading = false;
}

void Tfm_ExtraRecordCateMgr::LoadSelected()
{
    const int at = m_cateSet->currentIndex();
    // Without a selection the editor is asked for id -1 and no name. RevertCategory uses the same
    // path to load the chosen entry anew. The widgets are redrawn after a failure too, so they
    // show what the editor really holds.
    ranWell([&] {
        m_editor->LoadCategory(at >= 0 ? m_cateSet->itemData(at).toInt() : -1,
                               at >= 0 ? m_cateSet->itemText(at) : QString());
    });
    ShowCategory();
    RefreshButtons();
}

void Tfm_ExtraRecordCateMgr::ShowCategory()
{
    m_loading = true;
    const TExtraRecordCategory& c = m_editor->Category();
    // Without a loaded category the lines are blanked, so that the default numbers of the category
    // structure do not appear as settings.
    const bool loaded = m_editor->IsLoaded();
    m_code->setText(loaded ? c.vhrCode : QString());
    m_created->setText(loaded ? c.dtmCreateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString());
    m_name->setText(loaded ? c.vhrName : QString());
    m_width->setText(loaded ? QString::number(c.intFormWidth) : QString());
    m_height->setText(loaded ? QString::number(c.intFormHeight) : QString());
    m_colNumber->setText(loaded ? QString::number(c.intColNumber) : QString());
    m_isGlobal->setChecked(c.bitIsGlobal);
    // SelectCurrentField sets and clears the same flag, and a bool does not count nesting. Called
    // any earlier, it would end the protection of the lines above too soon.
    m_loading = false;
    SelectCurrentField();
}

void Tfm_ExtraRecordCateMgr::SelectCurrentField()
{
    // Selecting a row raises currentRowChanged; the flag keeps the handler from writing the row
    // back to the table.
    m_loading = true;
    const int row = m_editor->Fields()->CurrentRow();
    if (row >= 0)
        m_grid->selectRow(row);
    else
        m_grid->clearSelection();
    m_loading = false;
}

void Tfm_ExtraRecordCateMgr::RefreshButtons()
{
    // The rules for what is allowed live in the editor; the dialog adds only whether the box has
    // entries. Call this after each step that changes the editor's state or the number of entries.
    const TExtraRecordCateEditor::TControls s = m_editor->Controls(m_cateSet->count() > 0);
    m_newCate->setEnabled(s.newCategory);
    m_deleteCate->setEnabled(s.deleteCategory);
    m_save->setEnabled(s.save);
    m_cancel->setEnabled(s.cancel);
    m_cateSet->setEnabled(s.categoryBox);
    m_newField->setEnabled(s.newField);
    m_editField->setEnabled(s.editField);
    // Deleting a field has no flag of its own and is allowed exactly when editing is.
    m_deleteField->setEnabled(s.editField);
    m_fieldUp->setEnabled(s.fieldUp);
    m_fieldDown->setEnabled(s.fieldDown);
    for (QLineEdit* e : {m_name, m_width, m_height, m_colNumber})
        e->setEnabled(s.categoryEdits);
}

// ---------------------------------------------------------------- categories

void Tfm_ExtraRecordCateMgr::NewCategory()
{
    // The editor receives the entries as the box shows them, with their ids.
    TPickList listed;
    for (int i = 0; i < m_cateSet->count(); ++i)
        listed.append(m_cateSet->itemText(i), m_cateSet->itemData(i).toInt());
    ranWell([&] {
        m_editor->NewCategory(m_newCateName->text(), listed);
        // Reached only when the editor accepted the name. A refusal throws before this, so the
        // typed name stays in the line for correction.
        m_newCateName->clear();
        FillCategoryList();
    });
    ShowCategory();
    RefreshButtons();
}

void Tfm_ExtraRecordCateMgr::DeleteCategory()
{
    if (!confirmed(QStringLiteral("如果删除当前种类，该种类之前的全部记录将丢失，确定要删除吗?")))
        return;
    // The entry leaves the box only after the editor has deleted the category; on a failure the
    // box and the shown category stay as they are.
    if (!ranWell([this] { m_editor->DeleteCategory(); }))
        return;
    // Both calls below can move the selection. With the flag set they load nothing, and
    // LoadSelected then runs once for the final entry, or for none when the box is empty.
    m_loading = true;
    m_cateSet->removeItem(m_cateSet->currentIndex());
    m_cateSet->setCurrentIndex(m_cateSet->count() > 0 ? 0 : -1);
    m_loading = false;
    LoadSelected();
}

bool Tfm_ExtraRecordCateMgr::saveNow()
{
    // On false the caller must not close the dialog, since the changes are not stored.
    if (!ranWell([this] { m_editor->SaveCategory(); })) {
        RefreshButtons();
        return false;
    }
    // The box shows the stored category under its id and current name.
    ranWell([this] { FillCategoryList(); });
    SelectCurrentField();
    RefreshButtons();
    // A failure to refill the box is only reported. The category is already stored by then, so the
    // result stays true.
    return true;
}

void Tfm_ExtraRecordCateMgr::SaveCategory()
{
    if (confirmed(QStringLiteral("确定保存当前附加项目种类设置 ?")))
        saveNow();
}

void Tfm_ExtraRecordCateMgr::RevertCategory()
{
    if (confirmed(QStringLiteral("确定恢复当前种类编辑前的状态 ?")))
        LoadSelected();
}

void Tfm_ExtraRecordCateMgr::reject()
{
    // Esc and the window's close button arrive here as well. Answering no closes the dialog and
    // drops the changes, while a yes whose save fails keeps it open.
    if (m_editor->IsModified()) {
        if (confirmed(QStringLiteral("当前种类设置已被改动过是否在退出前保存修改 ?"))) {
            if (!saveNow())
                return;
        }
    }
    QDialog::reject();
}

// ---------------------------------------------------------------- fields

void Tfm_ExtraRecordCateMgr::NewField()
{
    // The row must exist before the field dialog opens, because that dialog works on the table's
    // row in edit. Its result is not needed: selection and buttons are refreshed whether the field
    // was kept or not.
    m_editor->Fields()->Append();
    Tfm_ExtraRecordCateFieldInput::EditField(m_editor->Fields(), this);
    SelectCurrentField();
    RefreshButtons();
}

void Tfm_ExtraRecordCateMgr::EditField()
{
    // When the table refuses to go into edit, there is no row for the field dialog to work on, so
    // it is not opened.
    if (!ranWell([this] { m_editor->Fields()->Edit(); }))
        return;
    Tfm_ExtraRecordCateFieldInput::EditField(m_editor->Fields(), this);
    SelectCurrentField();
    RefreshButtons();
}

void Tfm_ExtraRecordCateMgr::DeleteField()
{
    if (!confirmed(QStringLiteral("删除字段后，已有记录上的该字段内容将丢失，确定删除该字段吗 ?")))
        return;
    ranWell([this] { m_editor->RemoveCurrentField(); });
    SelectCurrentField();
    RefreshButtons();
}

void Tfm_ExtraRecordCateMgr::MoveField(int step)
{
    m_editor->MoveCurrentField(step);
    // The table decides which row is current after the move; the grid follows it, and the up and
    // down buttons are then worked out for that place.
    SelectCurrentField();
    RefreshButtons();
}
