/*
 * Lists the members with a birthday between two dates and sends them birthday messages or opens
 * their purchase history. ShowMemberBirthdays fills both date fields, loads that day and runs the
 * window modally; Find repeats the load with whatever dates the fields hold then. LoadRange fills
 * m_model, which feeds the grid, and the SMS and history commands read their numbers and names
 * back from that grid, so they act on the rows last loaded.
 */
#include "members/ui/frmMemberByBirthday.h"

#include "core/Messenger.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/GridFunctions.h"
#include "members/ListSms.h"
#include "members/MemberRemindLists.h"
#include "members/ui/ContactListGrid.h"
#include "members/ui/frmMemberCardSaleLog.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

TfrmMemberByBirthday::TfrmMemberByBirthday(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMemberByBirthday"));
    setWindowTitle(QStringLiteral("顾客生日提醒"));
    resize(1000, 540);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("生日日期："), this));
    const auto dateEdit = [this](const QString& name) {
        auto* e = new QDateEdit(this);
        e->setObjectName(name);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return e;
    };
    m_begin = dateEdit(QStringLiteral("C_BirthdayBegin"));
    m_end = dateEdit(QStringLiteral("C_BirthdayEnd"));
    bar->addWidget(m_begin);
    bar->addWidget(new QLabel(QStringLiteral("到"), this));
    bar->addWidget(m_end);
    // Takes a pointer to a member function without arguments, so a new command only needs a void
    // method of this class and one more call below.
    const auto button = [this, bar](const QString& text, void (TfrmMemberByBirthday::*slot)()) {
        auto* b = new QPushButton(text, this);
        // In a QDialog a push button is auto-default, so Enter in a date field could press it;
        // this turns that off.
        b->setAutoDefault(false);
        bar->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    button(QStringLiteral("查找"), &TfrmMemberByBirthday::Find);
    button(QStringLiteral("发生日短信"), &TfrmMemberByBirthday::SendSms);
    button(QStringLiteral("群发生日短信"), &TfrmMemberByBirthday::SendSmsToAll);
    button(QStringLiteral("消费历史"), &TfrmMemberByBirthday::ShowSaleHistory);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);
    m_leapMonth = new QLabel(this);
    m_leapMonth->setObjectName(QStringLiteral("lbl_LeapMonth"));
    m_leapMonth->setStyleSheet(QStringLiteral("color: #b00000;"));
    bar->addWidget(m_leapMonth);
    bar->addStretch();
    root->addLayout(bar);
    m_model = new QSqlQueryModel(this);
    m_grid = ContactListGrid::NewGrid(this, QStringLiteral("DBGEh_Item"));
    m_grid->setModel(m_model);
    // The first five columns set in LoadRange run from vhrCode to intIsCNBirth, so moving a column
    // across that border changes what this count covers.
    SetGridFrozenCols(m_grid, 5);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortGridByTitleAdo(m_grid, column); });
    root->addWidget(m_grid, 1);
}

void TfrmMemberByBirthday::ShowMemberBirthdays(const QDate& date)
{
    TfrmMemberByBirthday window;
    // The fields get the same day as the load below, so pressing Find straight away repeats the
    // list the window opened with.
    window.m_begin->setDate(date);
    window.m_end->setDate(date);
    window.LoadRange(date, date);
    window.exec();
}

// Runs the query for the range and then sets up the columns. A failed query is reported and ends
// the method before the column setup.
void TfrmMemberByBirthday::LoadRange(const QDate& begin, const QDate& end)
{
    // The note depends on the first date's year alone: a range from 2024-12-30 to 2025-01-05 shows
    // the note for 2024. It is set before the query, so it appears even when the query fails.
    m_leapMonth->setText(TMemberRemindLists::LeapMonthNote(begin.year()));
    try {
        TMemberRemindLists::LoadBirthdayMembers(begin, end, m_model);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
        return;
    }
    // Turns the flag into text: 1 gives the lunar mark, while 0 or a database NULL, which toInt()
    // reads as 0, gives an empty cell.
    const auto lunar = [](const QVariant& v) { return v.toInt() == 1 ? QStringLiteral("农历") : QString(); };
    using namespace ContactListGrid;
    // A new QSqlQueryModel has no columns before its first query, so the column list is applied
    // after each load and not in the constructor. The first string of a pair is the query's field
    // name, which SendSms, SendSmsToAll and ShowSaleHistory also use to read values.
    ShowColumns(m_grid, m_model,
                {{QStringLiteral("vhrCode"), QStringLiteral("编码")},
                 {QStringLiteral("vhrName"), QStringLiteral("姓名")},
                 {QStringLiteral("vhrSex"), QStringLiteral("性别")},
                 {QStringLiteral("vhrBirthday"), QStringLiteral("生日")},
                 {QStringLiteral("intIsCNBirth"), QStringLiteral("农历"), lunar},
                 {QStringLiteral("vhrCardID"), QStringLiteral("身份证号")},
                 {QStringLiteral("vhrAddress"), QStringLiteral("地址")},
                 {QStringLiteral("vhrPostCode"), QStringLiteral("邮编")},
                 {QStringLiteral("vhrMobilePhone"), QStringLiteral("移动电话")},
                 {QStringLiteral("vhrTel"), QStringLiteral("联系电话")},
                 {QStringLiteral("CardCount"), QStringLiteral("办卡数")},
                 {QStringLiteral("txtRemark"), QStringLiteral("备注")},
                 {QStringLiteral("vhrCreateMan"), QStringLiteral("创建人")},
                 {QStringLiteral("dtmCreateTime"), QStringLiteral("创建时间")},
                 {QStringLiteral("vhrEditMan"), QStringLiteral("修改人")},
                 {QStringLiteral("dtmEditTime"), QStringLiteral("修改时间")}});
}

void TfrmMemberByBirthday::Find()
{
    LoadRange(m_begin->date(), m_end->date());
}

// Without a current row there is no number to read, so nothing is sent.
void TfrmMemberByBirthday::SendSms()
{
    if (ContactListGrid::CurrentRow(m_grid) < 0)
        return;
    ListSms::SendListSms({ContactListGrid::Value(m_grid, QStringLiteral("vhrMobilePhone")).toString()},
                         TMemberRemindLists::BirthdaySmsText(), true, ListSms::ListsNotOpenedText());
}

void TfrmMemberByBirthday::SendSmsToAll()
{
    const int rows = ContactListGrid::RowCount(m_grid);
    if (rows == 0)
        return;
    QStringList numbers;
    for (int r = 0; r < rows; ++r)
        numbers << ContactListGrid::Value(m_grid, QStringLiteral("vhrMobilePhone"), r).toString();
    ListSms::SendListSms(ListSms::NonBlank(numbers), TMemberRemindLists::BirthdaySmsText(), true,
                         ListSms::ListsNotOpenedText());
}

void TfrmMemberByBirthday::ShowSaleHistory()
{
    if (ContactListGrid::CurrentRow(m_grid) < 0)
        return;
    TfrmMemberCardSaleLog::ShowSaleLog(QString(),
                                       ContactListGrid::Value(m_grid, QStringLiteral("vhrName")).toString());
}
