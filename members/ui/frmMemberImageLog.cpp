/*
 * Lists a customer's picture entries in a grid and edits the current one in a form beside it.
 * m_rows holds the entries, the item model shows each at the same index, and m_current is the row
 * the form displays. Grid selection and the commands meet in SetCurrentRow, which drops an
 * appended row left unsaved and has ShowRow fill the form. What is typed in the form reaches
 * m_rows and the database through Save, which also orders the storing and deleting of picture
 * files.
 */
#include "members/ui/frmMemberImageLog.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/dm_Common.h"
#include "core/ui/GridColumnKind.h"
#include "members/dmImageOperate.h"
#include "members/ui/fram_MemberPicture.h"

#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// An invalid time gives an empty text, so the stamps of an entry never edited stay blank.
QString StampTextMemberImageLog(const QDateTime& dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")) : QString();
}

QString OperatorName()
{
    return DMSys ? DMSys->CurrentUser().UserName : QString();
}

// The creation and edit stamps and the date of a new entry come from here: DMSys's time if that
// object exists, otherwise the local clock.
QDateTime Now()
{
    return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
}

} // namespace

TfrmMemberImageLog::TfrmMemberImageLog(int memberId, const QString& memberName, QWidget* parent)
    : QDialog(parent), m_memberId(memberId), m_memberName(memberName)
{
    setObjectName(QStringLiteral("frmMemberImageLog"));
    setWindowTitle(QStringLiteral("顾客图片记录"));
    resize(860, 520);

    auto* layout = new QHBoxLayout(this);
    m_model = new QStandardItemModel(0, 5, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("顾客"), QStringLiteral("消费日期"),
                                        QStringLiteral("说明"), QStringLiteral("创建人"),
                                        QStringLiteral("创建时间")});
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("DBGE_List"));
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->setVisible(false);
    m_list->horizontalHeader()->setStretchLastSection(true);
    // Columns 1 and 4 hold the entry date and the creation time. The numbers follow the header
    // labels above and the cell order in RefreshGridRow, so the three must change together.
    for (int c = 0; c < m_model->columnCount(); ++c)
        GridColumns::SetKind(m_list, c, c == 1 || c == 4 ? TColumnKind::Date : TColumnKind::Text);
    layout->addWidget(m_list, 1);

    auto* right = new QVBoxLayout;
    auto* buttons = new QGridLayout;
    auto button = [&](const QString& caption, int row, int column, void (TfrmMemberImageLog::*slot)()) {
        auto* b = new QPushButton(caption, this);
        // Push buttons in a dialog are autoDefault unless told otherwise; switched off, Enter in
        // an editor cannot set off a command.
        b->setAutoDefault(false);
        buttons->addWidget(b, row, column);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    button(QStringLiteral("新增"), 0, 0, &TfrmMemberImageLog::Append);
    button(QStringLiteral("保存"), 0, 1, &TfrmMemberImageLog::Save);
    button(QStringLiteral("取消"), 0, 2, &TfrmMemberImageLog::CancelEdit);
    button(QStringLiteral("删除"), 1, 0, &TfrmMemberImageLog::Delete);
    button(QStringLiteral("导出"), 1, 1, &TfrmMemberImageLog::Export);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setAutoDefault(false);
    buttons->addWidget(close, 1, 2);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    right->addLayout(buttons);

    auto* edit = new QGroupBox(QStringLiteral("编辑"), this);
    auto* editLayout = new QHBoxLayout(edit);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(edit);
    m_name->setReadOnly(true);
    m_regDate = new QDateTimeEdit(edit);
    m_regDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_regDate->setCalendarPopup(true);
    m_remark = new QPlainTextEdit(edit);
    m_remark->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_remark->setFixedHeight(70);
    form->addRow(QStringLiteral("顾    客"), m_name);
    form->addRow(QStringLiteral("日　　期"), m_regDate);
    form->addRow(QStringLiteral("说　　明"), m_remark);
    auto stamp = [&](const QString& caption) {
        auto* e = new QLineEdit(edit);
        // The four stamps are display only: Save and ShowRow write them, and the user cannot.
        e->setEnabled(false);
        form->addRow(caption, e);
        return e;
    };
    m_createMan = stamp(QStringLiteral("创建人"));
    m_createTime = stamp(QStringLiteral("创建时间"));
    m_editMan = stamp(QStringLiteral("修改人"));
    m_editTime = stamp(QStringLiteral("修改时间"));
    editLayout->addLayout(form, 1);
    m_picture = new TFram_MemberPicture(edit);
    m_picture->SetCaption(QStringLiteral("图片"));
    editLayout->addWidget(m_picture, 0, Qt::AlignTop);
    right->addWidget(edit);
    right->addStretch();
    layout->addLayout(right);

    m_name->installEventFilter(this);
    m_regDate->installEventFilter(this);

    // The folder is set before LoadEntries, because showing the first row already loads a
    // thumbnail.
    m_picture->Setup(dm_ImageOperate ? dm_ImageOperate->LocalFolder() : QString(), QString());
    // The selection model exists only once setModel has been called. The test against m_current
    // stops the loop in which SetCurrentRow selects a row and that selection calls SetCurrentRow
    // again.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && current.row() != m_current)
                    SetCurrentRow(current.row());
            });
    LoadEntries();
}

void TfrmMemberImageLog::ShowImageLog(int memberId, const QString& memberName)
{
    TfrmMemberImageLog window(memberId, memberName);
    window.exec();
}

// Enter in the name or date field moves to the next field and goes no further. The remark is not
// filtered, so Enter still starts a new line there.
bool TfrmMemberImageLog::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_name || watched == m_regDate) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Reads the entries afresh and rebuilds the grid to match. The appended flag and current row are
// reset before selecting, so SetCurrentRow does not try to drop a row of the old list.
void TfrmMemberImageLog::LoadEntries()
{
    m_rows = TMemberImageLog::Load(m_memberId);
    m_model->setRowCount(0);
    m_model->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r)
        RefreshGridRow(r);
    m_appended = false;
    m_current = -1;
    SetCurrentRow(m_rows.isEmpty() ? -1 : 0);
}

// Writes the stored entry, not the form, into the grid line; Save therefore updates m_rows first.
// The row must exist in both m_rows and the model.
void TfrmMemberImageLog::RefreshGridRow(int row)
{
    const TMemberImageLogEntry& e = m_rows.at(row);
    const QStringList cells{
        e.MemberName, e.RegDate.isValid() ? e.RegDate.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
        e.ImageRemark, e.CreateMan,
        e.CreateTime.isValid() ? e.CreateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()};
    for (int c = 0; c < cells.size(); ++c)
        m_model->setItem(row, c, new QStandardItem(cells.at(c)));
}

// Makes a row current, with -1 for none, and fills the form from it. Changes typed for the row
// being left are replaced without a question unless Save ran before.
void TfrmMemberImageLog::SetCurrentRow(int row)
{
    // Leaving an appended row that was never saved drops it.
    if (m_appended && row != m_current && m_current >= 0) {
        const int dropped = m_current;
        // Cleared before the rows are removed: removing the model row can move the grid's current
        // row and call this method again, which must not drop a second entry.
        m_appended = false;
        m_rows.removeAt(dropped);
        m_model->removeRow(dropped);
        if (row > dropped)
            --row;
    }
    // Set before selectRow, so the selection handler finds the row already current and does
    // nothing.
    m_current = row;
    if (row >= 0)
        m_list->selectRow(row);
    ShowRow();
}

// Fills the form from the current entry. With no current row a blank entry is used, which empties
// the fields.
void TfrmMemberImageLog::ShowRow()
{
    const TMemberImageLogEntry e = m_current >= 0 ? m_rows.at(m_current) : TMemberImageLogEntry();
    m_name->setText(e.MemberName);
    // The date editor cannot be empty, so an entry without a valid date is shown as 2000-01-01.
    m_regDate->setDateTime(e.RegDate.isValid() ? e.RegDate : QDateTime(QDate(2000, 1, 1), QTime()));
    m_remark->setPlainText(e.ImageRemark);
    m_createMan->setText(e.CreateMan);
    m_createTime->setText(StampTextMemberImageLog(e.CreateTime));
    m_editMan->setText(e.EditMan);
    m_editTime->setText(StampTextMemberImageLog(e.EditTime));
    m_picture->ThumbnailName = e.SketchImage;
    m_picture->MainImageName = e.MainImage;
    // Showing an entry is not an edit. A flag left set here would make the next Save treat the
    // picture as replaced or removed.
    m_picture->Changed = false;
    m_picture->LoadThumbnail(e.SketchImage);
}

// Adds an entry in memory and in the grid only; nothing is written to the database until Save. At
// most one unsaved row exists at a time.
void TfrmMemberImageLog::Append()
{
    if (m_appended)
        SetCurrentRow(-1); // drops the row appended before
    TMemberImageLogEntry e;
    e.MemberID = m_memberId;
    e.MemberName = m_memberName;
    e.RegDate = Now();
    m_rows.append(e);
    m_model->setRowCount(int(m_rows.size()));
    RefreshGridRow(int(m_rows.size()) - 1);
    m_current = -1;
    SetCurrentRow(int(m_rows.size()) - 1);
    // Set once the new row is current, so that selecting it is not taken for leaving an unsaved
    // row.
    m_appended = true;
    m_regDate->setFocus();
}

// Works on a copy of the current entry, and m_rows takes it over only after the database write. If
// that fails, Cancel can still bring back the values held before.
void TfrmMemberImageLog::Save()
{
    if (m_current < 0)
        return;
    TMemberImageLogEntry e = m_rows.at(m_current);
    e.RegDate = m_regDate->dateTime();
    // The remark is cut to its first 100 UTF-16 units; longer text is shortened without a message.
    e.ImageRemark = m_remark->toPlainText().left(100);
    if (e.MemberID < 1)
        e.MemberID = m_memberId;
    // The creator's name decides which stamps are set, not the ID or the appended flag: an entry
    // that has one gets edit stamps and keeps its creation stamps.
    if (!e.CreateMan.isEmpty()) {
        e.EditMan = OperatorName();
        e.EditTime = Now();
    } else {
        e.CreateMan = OperatorName();
        e.CreateTime = Now();
    }
    // New pictures are stored before the row is written and the old files
    // go only once it is: a failed save loses no photo.
    QStringList oldFiles;
    QStringList newFiles;
    try {
        // A changed picture is either replaced or, if the frame now holds none, removed, which
        // clears both file names. An unchanged one keeps its names and files.
        if (m_picture->Changed) {
            if (!m_picture->GetPicture().isNull()) {
                QString thumb;
                QString main;
                m_picture->StorePicture(thumb, main);
                newFiles << thumb << main;
                if (!m_picture->GetShownFileName().isEmpty())
                    oldFiles << e.SketchImage << e.MainImage;
                e.SketchImage = thumb;
                e.MainImage = main;
            } else {
                oldFiles << e.SketchImage << e.MainImage;
                e.SketchImage.clear();
                e.MainImage.clear();
            }
        }
        const int id = TMemberImageLog::Write(m_memberId, e);
        // Keeping the returned ID lets a later Save or Delete address the stored record; Delete
        // skips the database for an ID below 1.
        if (id > 0)
            e.ID = id;
    } catch (const std::exception& ex) {
        // Files just stored are removed again, as no record refers to them. The form, the changed
        // flag and the appended flag stay as they were, so the user can save again.
        for (const QString& f : newFiles)
            m_picture->DeleteStoredImage(f);
        Messenger().showMessage(QString::fromUtf8(ex.what()), IMessenger::Critical);
        return;
    }
    for (const QString& f : oldFiles)
        m_picture->DeleteStoredImage(f);
    m_picture->Changed = false;
    m_rows[m_current] = e;
    m_appended = false;
    RefreshGridRow(m_current);
    m_picture->ThumbnailName = e.SketchImage;
    m_picture->MainImageName = e.MainImage;
    m_createMan->setText(e.CreateMan);
    m_createTime->setText(StampTextMemberImageLog(e.CreateTime));
    m_editMan->setText(e.EditMan);
    m_editTime->setText(StampTextMemberImageLog(e.EditTime));
}

// For an appended row, moving to the row above is what drops it, inside SetCurrentRow. For a
// stored row the form is filled again from m_rows, which also undoes a picture change.
void TfrmMemberImageLog::CancelEdit()
{
    if (m_appended) {
        SetCurrentRow(m_current > 0 ? m_current - 1 : -1);
        if (m_current < 0 && !m_rows.isEmpty())
            SetCurrentRow(0);
        return;
    }
    ShowRow();
}

void TfrmMemberImageLog::Delete()
{
    if (m_current < 0 || m_rows.isEmpty())
        return;
    if (Messenger().askTitled(QStringLiteral("提示"), QStringLiteral("是否确定要删除！"),
                              IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    // The database record goes first, so an error leaves the list unchanged. An entry without a
    // positive ID was never stored and is only taken off the list.
    try {
        if (m_rows.at(m_current).ID > 0)
            TMemberImageLog::Delete(m_rows.at(m_current).ID);
    } catch (const std::exception& ex) {
        Messenger().showMessage(QString::fromUtf8(ex.what()), IMessenger::Critical);
        return;
    }
    // The photo files stay in the image folder.
    const int row = m_current;
    m_appended = false;
    m_rows.removeAt(row);
    m_model->removeRow(row);
    m_current = -1;
    SetCurrentRow(m_rows.isEmpty() ? -1 : qMin(row, int(m_rows.size()) - 1));
    Messenger().showMessage(QStringLiteral("删除成功！"));
}

void TfrmMemberImageLog::Export()
{
    if (dm_Common)
        dm_Common->ExportGrid(m_list);
}
