/*
 * Shows customer reminders in a grid and offers editing, deleting and SMS on them. What is listed
 * depends on two shared values, m_memberId (0 for no member filter) and m_date (invalid for no
 * date filter): the load commands and the chooser set them, then call Load, which refills m_table.
 * Grid and footer both present that one table. The commands for a single reminder take their row
 * from the grid's selection and do nothing without one; the group SMS works on whatever rows the
 * last load left.
 */
#include "members/ui/frmMemberRemindList.h"

#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Messenger.h"
#include "core/ui/GridFooter.h"
#include "members/DM_Model_Member.h"
#include "members/ListSms.h"
#include "members/MemberController.h"
#include "members/MemberRemindLists.h"
#include "members/MemoryTable.h"
#include "members/ui/ContactListGrid.h"
#include "members/ui/frmMemberCardSaleLog.h"
#include "members/ui/frmMemberRemindInfo.h"

#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

// Builds the tool bar, then table, grid and footer, then the member texts, and calls Load last,
// because loading writes to the table, footer and grid, and the customer column takes its text
// from m_displayTexts.
TfrmMemberRemindList::TfrmMemberRemindList(int memberId, const QDate& date, QWidget* parent)
    : QDialog(parent), m_memberId(memberId), m_date(date)
{
    setObjectName(QStringLiteral("frmMemberRemindList"));
    setWindowTitle(QStringLiteral("顾客提醒"));
    resize(960, 520);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds one text button whose object name is its caption, so changing a caption also changes
    // the name by which the action can be found.
    const auto command = [this, bar](const QString& text, void (TfrmMemberRemindList::*slot)()) {
        QAction* a = bar->addAction(text);
        a->setObjectName(text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    command(QStringLiteral("当天顾客提醒"), &TfrmMemberRemindList::LoadToday);
    command(QStringLiteral("全部顾客提醒"), &TfrmMemberRemindList::LoadAll);
    bar->addWidget(new QLabel(QStringLiteral(" 单个顾客:"), bar));
    m_chooser = new QComboBox(bar);
    m_chooser->setObjectName(QStringLiteral("DBCBXEh_MemberFind"));
    m_chooser->setMinimumWidth(180);
    bar->addWidget(m_chooser);
    bar->addSeparator();
    command(QStringLiteral("新增提醒"), &TfrmMemberRemindList::NewReminder);
    command(QStringLiteral("修改提醒"), &TfrmMemberRemindList::EditReminder);
    command(QStringLiteral("删除提醒"), &TfrmMemberRemindList::DeleteReminder);
    bar->addSeparator();
    command(QStringLiteral("提醒短信"), &TfrmMemberRemindList::SendSms);
    command(QStringLiteral("群发提醒短信"), &TfrmMemberRemindList::SendSmsToAll);
    command(QStringLiteral("消费历史"), &TfrmMemberRemindList::ShowSaleHistory);
    QAction* close = bar->addAction(QStringLiteral("关闭"));
    connect(close, &QAction::triggered, this, &QDialog::reject);
    root->addWidget(bar);

    m_table = MemoryTable::Create(TDM_Model_Member::ReminderFields(), this);
    m_grid = ContactListGrid::NewGrid(this, QStringLiteral("DBGE_MemberRemind"));
    m_footer = new TGridFooter(m_grid, this);
    root->addWidget(m_grid, 1);
    root->addWidget(m_footer);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { EditReminder(); });

    // The member lists: an empty first entry, then every live member.
    QStringList ids, texts;
    // ids and texts are parallel lists: entry i of one belongs to entry i of the other. They feed
    // both the chooser and m_displayTexts, which turns a row's member id into readable text.
    TMemberRemindLists::MemberDisplayTexts(ids, texts);
    m_chooser->addItem(QString(), 0);
    for (int i = 0; i < texts.size(); ++i) {
        m_chooser->addItem(texts.at(i), ids.at(i).toInt());
        m_displayTexts.insert(ids.at(i).toInt(), texts.at(i));
    }
    // findData gives -1 for a member that is not in the list, and max turns that into 0, the empty
    // entry. m_memberId still keeps the id passed in, so the first load filters by it even then.
    m_chooser->setCurrentIndex(std::max(0, m_chooser->findData(memberId)));
    m_chooserReady = true;
    connect(m_chooser, &QComboBox::activated, this, &TfrmMemberRemindList::ChooseMember);

    using namespace ContactListGrid;
    // The functions change only what a cell shows; the table keeps the raw values that the
    // commands read. A member id not in m_displayTexts shows as empty text, and a null day count
    // shows as nothing, while 7 shows as "7天".
    ShowColumns(
        m_grid, m_table,
        {{QStringLiteral("intMemberID"), QStringLiteral("顾客"),
          [this](const QVariant& v) { return m_displayTexts.value(v.toInt()); }},
         {QStringLiteral("intRemindType"), QStringLiteral("提醒方式"),
          [](const QVariant& v) {
              // Only type 1 counts as periodic; any other value, a null included (toInt gives 0),
              // is shown as a one-off reminder.
              return v.toInt() == 1 ? QStringLiteral("周期性提醒") : QStringLiteral("一次性提醒");
          }},
         {QStringLiteral("dtmOneOffTime"), QStringLiteral("提醒日期"), LongDate},
         {QStringLiteral("intRemindDay"), QStringLiteral("提醒天数(周期)"),
          [](const QVariant& v) { return v.isNull() ? QString() : v.toString() + QStringLiteral("天"); }},
         {QStringLiteral("dtmCreateTime"), QStringLiteral("创建日期"), LongDate},
         {QStringLiteral("vhrRemindContent"), QStringLiteral("提醒内容")}});
    m_grid->setColumnWidth(DataSetFields::fieldIndex(m_table, QStringLiteral("intMemberID")), 180);
    Load();
}

// Runs the window modally on the stack, so the call returns only after it is closed.
void TfrmMemberRemindList::ShowReminders(int memberId, const QDate& date)
{
    TfrmMemberRemindList window(memberId, date);
    window.exec();
}

// Refills the table for the current m_memberId and m_date. Call it after changing either of them;
// it does not read the chooser itself.
void TfrmMemberRemindList::Load()
{
    MemoryTable::Empty(m_table);
    try {
        MemberController->LoadReminders(m_memberId, m_table, m_date);
    } catch (const std::exception& e) {
        // The loader may have added rows before it threw, so the table is emptied again and a
        // failed load shows no partial list.
        MemoryTable::Empty(m_table);
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
    // The footer's label and count sit under the first two shown columns. They are set after a
    // failure too, which then gives 0.
    m_footer->SetText(QStringLiteral("intMemberID"), QStringLiteral("记录数："));
    m_footer->SetText(QStringLiteral("intRemindType"), QString::number(m_table->rowCount()));
    if (m_table->rowCount() > 0)
        m_grid->selectRow(0);
}

int TfrmMemberRemindList::CurrentRow() const
{
    return ContactListGrid::CurrentRow(m_grid);
}

// Keeps the customer picked in the chooser and limits the list to today. The day comes from DMSys
// when it exists, otherwise from the computer's clock.
void TfrmMemberRemindList::LoadToday()
{
    m_memberId = m_chooser->currentText().isEmpty() ? 0 : m_chooser->currentData().toInt();
    m_date = DMSys ? DMSys->GetNow().date() : QDate::currentDate();
    Load();
}

// Drops both filters but leaves the chooser's entry as it is, so a following LoadToday narrows the
// list to that customer again.
void TfrmMemberRemindList::LoadAll()
{
    m_memberId = 0;
    m_date = QDate();
    Load();
}

// Picking a customer clears the date filter, so after LoadToday the choice shows that customer's
// reminders of all dates. The empty entry means member 0, all customers.
void TfrmMemberRemindList::ChooseMember(int index)
{
    if (!m_chooserReady)
        return;
    m_memberId = m_chooser->itemText(index).isEmpty() ? 0 : m_chooser->itemData(index).toInt();
    m_date = QDate();
    Load();
}

void TfrmMemberRemindList::NewReminder()
{
    // A result above 0 means a reminder was saved. Selecting the last row relies on the dialog
    // appending the saved row to the table.
    if (TfrmMemberRemindInfo::EditReminder(m_table, CurrentRow(), TfrmMemberRemindInfo::New, this) > 0)
        m_grid->selectRow(m_table->rowCount() - 1);
    m_footer->SetText(QStringLiteral("intRemindType"), QString::number(m_table->rowCount()));
}

// The dialog writes the saved row back into m_table, so no reload follows. An edited row therefore
// stays listed even if its new date no longer fits the filter, until the next load.
void TfrmMemberRemindList::EditReminder()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    TfrmMemberRemindInfo::EditReminder(m_table, row, TfrmMemberRemindInfo::Edit, this);
}

void TfrmMemberRemindList::DeleteReminder()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    if (Messenger().ask(QStringLiteral("确定删除吗?"), IMessenger::Ok | IMessenger::Cancel) != IMessenger::Ok)
        return;
    try {
        // The stored reminder goes first, and the grid row only when the controller reports more
        // than 0 deleted. On an exception or a result of 0 the row stays visible.
        if (MemberController->DeleteReminder(
                MemoryTable::Value(m_table, row, QStringLiteral("intID")).toInt()) > 0)
            m_table->removeRow(row);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
    m_footer->SetText(QStringLiteral("intRemindType"), QString::number(m_table->rowCount()));
}

// Sends the selected reminder's text to its customer; the phone number is looked up through the
// row's intMemberID at the time of sending.
void TfrmMemberRemindList::SendSms()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    QString mobile;
    MemberController->GetMemberMobilePhone(
        MemoryTable::Value(m_table, row, QStringLiteral("intMemberID")).toInt(), mobile);
    ListSms::SendListSms({mobile},
                         TMemberRemindLists::ReminderSmsText(
                             MemoryTable::Value(m_table, row, QStringLiteral("vhrRemindContent")).toString()),
                         true);
}

// The recipients come from the rows now in the table, so the active filter decides who is
// included: after LoadAll that is the full list, after LoadToday only that day's.
void TfrmMemberRemindList::SendSmsToAll()
{
    if (m_table->rowCount() > 0)
        m_grid->selectRow(0);
    TMemberRemindLists::SendReminderSmsToAll(m_table);
}

void TfrmMemberRemindList::ShowSaleHistory()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    const int member = MemoryTable::Value(m_table, row, QStringLiteral("intMemberID")).toInt();
    // The sale log is opened by customer name, not by id, so the name is taken back out of the
    // display text. An id without a display text passes on an empty text.
    TfrmMemberCardSaleLog::ShowSaleLog(QString(),
                                       TMemberRemindLists::NameOfDisplayText(m_displayTexts.value(member)));
}
