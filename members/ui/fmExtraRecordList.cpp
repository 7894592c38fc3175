/*
 * Shows the extra records of one owner, one category and one page at a time, and lets the user
 * add, change, delete and page through them. Choosing a category reloads its definition and
 * fields, then rebuilds the record table, the grid's columns and the input form, since all three
 * depend on the field list. Requery fills the table for the current page, and RefreshControls then
 * derives buttons and labels from the page index, page count and record count. The input form
 * edits rows of the same table and writes through the OnPost callback, which leads back to
 * SaveRecord. Init must run before the dialog is shown, because it sets the owner and loads the
 * first category.
 */
#include "members/ui/fmExtraRecordList.h"

#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/SharedCodes.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/ui/FrozenColumns.h"
#include "members/MemoryTable.h"
#include "members/ui/fmExtraRecordCateMgr.h"
#include "members/ui/fmExtraRecordInput.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kNoRight = QStringLiteral("当前操作者没有该操作权限");

void warn(const QString& text)
{
    Messenger().showMessage(text, IMessenger::Warning);
}

// Record time "yyyy-MM-dd HH:mm", dates "yyyy-MM-dd", numbers with at most
// two decimals.
class TRecordDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Picks the format by the type held in the cell, so integers and texts fall through to the
    // base class. A double is rounded to hundredths before formatting: 0.125 becomes 12.5, rounds
    // to 13 and gives 0.13.
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(m_timeColumn ? QStringLiteral("yyyy-MM-dd HH:mm")
                                                            : QStringLiteral("yyyy-MM-dd"));
        if (value.typeId() == QMetaType::Double) {
            return TrimmedNumberText(QString::number(std::round(value.toDouble() * 100.0) / 100.0, 'f', 2));
        }
        return QStyledItemDelegate::displayText(value, locale);
    }
    // Set for the record time column, where the hour and minute matter; with false a date-time
    // shows its date alone.
    bool m_timeColumn = false;
};

} // namespace

Tfm_ExtraRecordList::Tfm_ExtraRecordList(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fm_ExtraRecordList"));
    setWindowTitle(QStringLiteral("附属记录表"));
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("当前附属记录分类"), this));
    ComboBox_Category = new QComboBox(this);
    ComboBox_Category->setObjectName(QStringLiteral("ComboBox_Category"));
    ComboBox_Category->setMinimumWidth(220);
    top->addWidget(ComboBox_Category);
    Btn_CateMgr = new QPushButton(QStringLiteral("管理分类"), this);
    Btn_CateMgr->setObjectName(QStringLiteral("Btn_CateMgr"));
    top->addWidget(Btn_CateMgr);
    top->addStretch(1);
    layout->addLayout(top);

    // RefreshControls switches pages by index, so the order of insertion counts: the hint text is
    // page 0 and the grid is page 1.
    m_pages = new QStackedWidget(this);
    auto* empty = new QWidget(m_pages);
    empty->setObjectName(QStringLiteral("Empty"));
    auto* emptyLayout = new QVBoxLayout(empty);
    m_emptyText = new QLabel(
        QStringLiteral("当前尚未有可用的附属记录种类，可点击“管理分类”按钮定义一个新的附属记录的种类。"),
        empty);
    m_emptyText->setWordWrap(true);
    m_emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_emptyText);
    m_pages->addWidget(empty);
    auto* hasCate = new QWidget(m_pages);
    hasCate->setObjectName(QStringLiteral("HasCate"));
    auto* gridLayout = new QVBoxLayout(hasCate);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    DBGridEh_Record = new QTableView(hasCate);
    DBGridEh_Record->setObjectName(QStringLiteral("DBGridEh_Record"));
    // Cells are not edited in place; changes go through the input form, which leaves the double
    // click free to open it.
    DBGridEh_Record->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh_Record->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh_Record->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh_Record->verticalHeader()->setDefaultSectionSize(22);
    DBGridEh_Record->verticalHeader()->hide();
    gridLayout->addWidget(DBGridEh_Record);
    m_pages->addWidget(hasCate);
    layout->addWidget(m_pages, 1);

    auto* bottom = new QHBoxLayout;
    auto button = [this, bottom](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press the one that has the focus.
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    Btn_AppendRecord = button(QStringLiteral("增加记录"), "Btn_AppendRecord");
    Btn_ModifyRecord = button(QStringLiteral("修改记录"), "Btn_ModifyRecord");
    Btn_DeleteRecord = button(QStringLiteral("删除记录"), "Btn_DeleteRecord");
    bottom->addStretch(1);
    Btn_First = button(QStringLiteral("首页"), "Btn_First");
    Btn_Prior = button(QStringLiteral("上页"), "Btn_Prior");
    Label_PageIndex = new QLabel(this);
    Label_PageIndex->setObjectName(QStringLiteral("Label_PageIndex"));
    Label_PageIndex->setMinimumWidth(50);
    Label_PageIndex->setAlignment(Qt::AlignCenter);
    bottom->addWidget(Label_PageIndex);
    Btn_Next = button(QStringLiteral("下页"), "Btn_Next");
    Btn_Last = button(QStringLiteral("尾页"), "Btn_Last");
    Label_RecordCount = new QLabel(this);
    Label_RecordCount->setObjectName(QStringLiteral("Label_RecordCount"));
    Label_RecordCount->setMinimumWidth(40);
    Label_RecordCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(Label_RecordCount);
    layout->addLayout(bottom);

    connect(ComboBox_Category, &QComboBox::currentIndexChanged, this, [this] { LoadCategory(); });
    connect(Btn_CateMgr, &QPushButton::clicked, this, &Tfm_ExtraRecordList::ManageCategories);
    connect(Btn_AppendRecord, &QPushButton::clicked, this, &Tfm_ExtraRecordList::AppendRecord);
    connect(Btn_ModifyRecord, &QPushButton::clicked, this, &Tfm_ExtraRecordList::ModifyRecord);
    connect(Btn_DeleteRecord, &QPushButton::clicked, this, &Tfm_ExtraRecordList::DeleteCurrentRecord);
    connect(Btn_First, &QPushButton::clicked, this, [this] { GoToPage(0); });
    connect(Btn_Prior, &QPushButton::clicked, this, [this] { GoToPage(m_pageIndex - 1); });
    connect(Btn_Next, &QPushButton::clicked, this, [this] { GoToPage(m_pageIndex + 1); });
    connect(Btn_Last, &QPushButton::clicked, this, [this] { GoToPage(m_pageCount - 1); });
    // A double click follows the state of the modify button, so both ways of opening a record obey
    // the same condition.
    connect(DBGridEh_Record, &QTableView::doubleClicked, this, [this] {
        if (Btn_ModifyRecord->isEnabled())
            ModifyRecord();
    });
}

Tfm_ExtraRecordList::~Tfm_ExtraRecordList() = default;

// Runs the dialog modally. categoryId goes in as the category to select and comes back as the one
// selected at closing, or 0 when there is none, so a caller can pass it again next time.
void Tfm_ExtraRecordList::ShowOwnerRecords(int ownerKind, const QString& ownerTitle, int ownerId,
                                           bool canManageCategories, bool canEditRecords, int& categoryId)
{
    Tfm_ExtraRecordList list(QApplication::activeWindow());
    list.Init(ownerKind, ownerTitle, ownerId, canManageCategories, canEditRecords, categoryId);
    list.exec();
    categoryId = list.CurrentCategoryId();
}

// Searches direct children of the dialog by their visible caption and returns null when none
// matches. Buttons nested in other widgets, such as those of the input form, are not considered.
QPushButton* Tfm_ExtraRecordList::Button(const QString& caption) const
{
    for (QPushButton* b : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Gives 0 for no selection, which LoadCategory takes as nothing to load.
int Tfm_ExtraRecordList::CurrentCategoryId() const
{
    return ComboBox_Category->currentIndex() < 0 ? 0 : ComboBox_Category->currentData().toInt();
}

int Tfm_ExtraRecordList::CurrentRow() const
{
    const QModelIndex current = DBGridEh_Record->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// The owner fields are set first because filling the categories and querying the records read
// them. LoadCategory is called explicitly, since FillCategories changes the selection without
// emitting a signal.
void Tfm_ExtraRecordList::Init(int ownerKind, const QString& ownerTitle, int ownerId,
                               bool canManageCategories, bool canEditRecords, int categoryId)
{
    m_ownerKind = ownerKind;
    m_ownerId = ownerId;
    m_canManage = canManageCategories;
    m_canEdit = canEditRecords;
    setWindowTitle(QStringLiteral("[") + ownerTitle + QStringLiteral("] 附属记录表"));
    FillCategories(categoryId);
    LoadCategory();
}

void Tfm_ExtraRecordList::FillCategories(int categoryId)
{
    // Clearing, adding items and selecting would each be able to fire currentIndexChanged and load
    // a category midway; callers load once when the list is complete.
    QSignalBlocker block(ComboBox_Category);
    ComboBox_Category->clear();
    TPickList list;
    try {
        if (dm_DAO)
            dm_DAO->FillExtraRecordCategoryList(list, m_ownerKind);
    } catch (const std::exception& e) {
        warn(ErrorText(e));
    }
    for (int i = 0; i < list.count(); ++i)
        ComboBox_Category->addItem(list.textAt(i), list.idAt(i));
    // 0 takes the first; an id not listed leaves no selection.
    ComboBox_Category->setCurrentIndex(categoryId == 0 ? (list.isEmpty() ? -1 : 0)
                                                       : ComboBox_Category->findData(categoryId));
}

// Rebuilds everything that depends on the category and starts again at its first page. Also needed
// when the same category stays selected but its definition may have changed.
void Tfm_ExtraRecordList::LoadCategory()
{
    const int categoryId = CurrentCategoryId();
    // Category and fields are reset first, so nothing of the previous category remains when none
    // is selected.
    m_category = TExtraRecordCategory();
    m_fields.clear();
    try {
        if (categoryId > 0)
            m_data.LoadCategory(categoryId, m_category, m_fields);
    } catch (const std::exception& e) {
        warn(ErrorText(e));
    }
    // The form was bound to the old record table, so it goes before that table does. On the first
    // call both pointers are null and deleting them does nothing.
    delete m_input;
    m_input = nullptr;
    // The old table is kept until the grid has switched to the new one, then deleted together with
    // the delegates it owns.
    QStandardItemModel* old = m_records;
    m_records = TExtraRecords::CreateRecordTable(m_fields, this);
    DBGridEh_Record->setModel(m_records);
    delete old;
    SetupGrid();

    m_input = new Tfm_ExtraRecordInput(this);
    // Minimums keep the form usable when the category has small or zero sizes: a width of 0
    // becomes 300, while 450 stays 450. Bind comes before the fields are added, as it sets the
    // area and columns they are laid out in.
    m_input->Bind(m_records, qMax(300, m_category.intFormWidth), qMax(200, m_category.intFormHeight),
                  qMax(1, m_category.intColNumber));
    for (const TExtraRecordField& field : std::as_const(m_fields))
        m_input->AddFieldControl(field.intID, field.intDataType, field.intImageHeight, field.intImageWidth,
                                 field.vhrItems, field.vhrUnit, TExtraRecords::FieldName(field),
                                 field.vhrName);
    // The form is a child of this dialog, so the captured pointer stays valid as long as the form
    // can call it. An exception from the write passes through to the form.
    m_input->OnPost = [this](QVariantMap& record) { SaveRecord(record); };
    m_pageIndex = 0;
    Requery();
}

// Needs the new table already set on the grid. Column 1 is the record time and the fields follow
// from column 2 in the order of m_fields, so field 0 is column 2 and field 3 is column 5.
void Tfm_ExtraRecordList::SetupGrid()
{
    const int charWidth = DBGridEh_Record->fontMetrics().averageCharWidth();
    // The view does not take ownership of delegates; with the table as parent they are freed when
    // the next category replaces it.
    auto* numbers = new TRecordDelegate(m_records);
    DBGridEh_Record->setItemDelegate(numbers);
    auto* time = new TRecordDelegate(m_records);
    time->m_timeColumn = true;
    DBGridEh_Record->setItemDelegateForColumn(1, time);
    DBGridEh_Record->setColumnHidden(0, true);
    DBGridEh_Record->setColumnWidth(
        1, DBGridEh_Record->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-31 23:59")) + 16);
    for (int i = 0; i < m_fields.size(); ++i) {
        const TExtraRecordField& field = m_fields.at(i);
        DBGridEh_Record->setColumnHidden(i + 2, !field.bitListShow);
        // The list width is counted in average characters: 10 characters of 7 pixels give 10 * 7 +
        // 8 = 78 pixels. Zero keeps the grid's default width.
        if (field.intListWidth > 0)
            DBGridEh_Record->setColumnWidth(i + 2, field.intListWidth * charWidth + 8);
    }
    // With more than one column the record time stays in place when the
    // grid scrolls sideways.
    int shown = 0;
    for (int c = 0; c < m_records->columnCount(); ++c)
        shown += DBGridEh_Record->isColumnHidden(c) ? 0 : 1;
    SetGridFrozenCols(DBGridEh_Record, shown > 1 ? 1 : 0);
}

// Reloads the current page and recounts the records, so page count and labels follow the stored
// data. Without a valid category the counters are zeroed and no query is made.
void Tfm_ExtraRecordList::Requery()
{
    MemoryTable::Empty(m_records);
    if (m_category.intID <= 0) {
        m_pageCount = 0;
        m_pageIndex = 0;
        m_recordCount = 0;
        RefreshControls();
        return;
    }
    try {
        m_recordCount = m_data.CountRecords(m_ownerId, m_category.intID);
        m_pageCount = TExtraRecords::PageCount(m_recordCount);
        m_data.LoadPage(m_ownerId, m_category.intID, m_fields, m_pageIndex, m_records);
    } catch (const std::exception& e) {
        warn(ErrorText(e));
    }
    // Selecting a row also makes it current, which CurrentRow relies on for changing and deleting.
    if (m_records->rowCount() > 0)
        DBGridEh_Record->selectRow(0);
    RefreshControls();
}

void Tfm_ExtraRecordList::RefreshControls()
{
    const bool hasCategories = ComboBox_Category->count() > 0;
    const bool hasRows = hasCategories && m_records && m_records->rowCount() > 0;
    ComboBox_Category->setEnabled(hasCategories);
    m_pages->setCurrentIndex(hasCategories ? 1 : 0);
    Btn_AppendRecord->setEnabled(hasCategories);
    Btn_ModifyRecord->setEnabled(hasRows);
    Btn_DeleteRecord->setEnabled(hasRows);
    // The index is zero-based: with 3 pages, index 0 enables only the forward buttons, and index 2
    // only the backward ones, since 2 < 2 is false. The label adds 1 and shows "1/3" and "3/3".
    Btn_First->setEnabled(m_pageIndex > 0);
    Btn_Prior->setEnabled(m_pageIndex > 0);
    Btn_Next->setEnabled(m_pageIndex < m_pageCount - 1);
    Btn_Last->setEnabled(m_pageIndex < m_pageCount - 1);
    if (hasCategories) {
        Label_PageIndex->setText(QStringLiteral("%1/%2").arg(m_pageIndex + 1).arg(m_pageCount));
        Label_RecordCount->setText(QString::number(m_recordCount));
    } else {
        Label_PageIndex->setText(QStringLiteral("0/0"));
        Label_RecordCount->setText(QStringLiteral("0"));
    }
}

// Limits the index at the lower end only; the upper end is kept by the forward buttons, which are
// disabled on the last page.
void Tfm_ExtraRecordList::GoToPage(int pageIndex)
{
    m_pageIndex = qMax(0, pageIndex);
    Requery();
}

bool Tfm_ExtraRecordList::CheckFields() const
{
    if (m_fields.isEmpty()) {
        warn(QStringLiteral("该附属记录种类尚未定义有效的字段"));
        return false;
    }
    return true;
}

// Puts the id returned by the write into the record, so a new one no longer carries 0 and a later
// save addresses the stored record. If the write raises, the id is left as it was.
void Tfm_ExtraRecordList::SaveRecord(QVariantMap& record)
{
    record.insert(QStringLiteral("intID"), m_data.SaveRecord(m_ownerId, m_category.intID, m_fields, record));
}

// Adds a provisional row to the table for the form to edit and takes it out again if the form was
// not saved.
void Tfm_ExtraRecordList::AppendRecord()
{
    if (!m_canEdit) {
        warn(kNoRight);
        return;
    }
    if (!CheckFields())
        return;
    const int row = m_records->rowCount();
    // The id 0 marks the row as a new record for the form. The time comes from dm_Common when it
    // exists, otherwise from the local clock.
    MemoryTable::Append(m_records, {{QStringLiteral("intID"), 0},
                                    {QStringLiteral("dtmCreateTime"),
                                     dm_Common ? dm_Common->GetNow() : QDateTime::currentDateTime()}});
    DBGridEh_Record->selectRow(row);
    if (!m_input->EditRecord(row, m_canEdit)) {
        m_records->removeRow(row);
        RefreshControls();
        return;
    }
    ++m_recordCount;
    m_pageCount = TExtraRecords::PageCount(m_recordCount);
    // If the current page is still the last one, the new row is already in place and no query is
    // needed. Otherwise the last page is loaded: on page index 1 of 2, a count growing to 3 pages
    // gives 3 != 2, so the index moves to 2.
    if (m_pageCount == m_pageIndex + 1) {
        RefreshControls();
    } else {
        m_pageIndex = m_pageCount - 1;
        Requery();
    }
}

// There is no early exit for a missing edit right: the form still opens, and m_canEdit tells it
// whether saving is allowed. The result is not needed, as a change leaves the counts alone.
void Tfm_ExtraRecordList::ModifyRecord()
{
    if (!CheckFields())
        return;
    const int row = CurrentRow();
    if (row >= 0)
        m_input->EditRecord(row, m_canEdit);
}

void Tfm_ExtraRecordList::DeleteCurrentRecord()
{
    if (!m_canEdit) {
        warn(QStringLiteral("当前操作这没有该操作权限"));
        return;
    }
    const int row = CurrentRow();
    if (row < 0)
        return;
    if (Messenger().ask(QStringLiteral("确定删除当前记录 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    // The row leaves the table only after the stored record was deleted; on failure the grid and
    // the counts stay unchanged.
    try {
        m_data.DeleteRecord(MemoryTable::Value(m_records, row, QStringLiteral("intID")).toInt(), m_fields);
    } catch (const std::exception& e) {
        warn(ErrorText(e));
        return;
    }
    m_records->removeRow(row);
    m_recordCount = qMax(0, m_recordCount - 1);
    m_pageCount = TExtraRecords::PageCount(m_recordCount);
    // Deleting the sole row of a later page would leave an empty page, so the previous one is
    // loaded: from index 2 to index 1.
    if (m_records->rowCount() == 0 && m_pageIndex > 0) {
        --m_pageIndex;
        Requery();
    } else {
        RefreshControls();
    }
}

// Does nothing further when the category dialog returns false. Otherwise the list is refilled with
// the former category selected, and the first is taken if that one is no longer listed.
void Tfm_ExtraRecordList::ManageCategories()
{
    if (!m_canManage) {
        warn(kNoRight);
        return;
    }
    const int previous = CurrentCategoryId();
    if (!Tfm_ExtraRecordCateMgr::ShowCategories(this, m_ownerKind, previous))
        return;
    FillCategories(previous);
    if (ComboBox_Category->currentIndex() < 0 && ComboBox_Category->count() > 0)
        ComboBox_Category->setCurrentIndex(0);
    // Runs even when the selection is the same as before, because the fields or sizes of that
    // category may have been changed.
    LoadCategory();
}
