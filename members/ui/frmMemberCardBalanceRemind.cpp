/*
 * Lists member cards whose balance or remaining uses lie within two bounds and sends reminder
 * messages to their holders. The mode fixed at construction picks the captions, the value column,
 * the default bound and the message text, so one window serves both reminders. The constructor
 * ends with a Search, so the list is filled before ShowBalanceRemind runs the window. Search loads
 * m_cards, which feeds the grid, the footer count and both SMS commands.
 */
#include "members/ui/frmMemberCardBalanceRemind.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridFunctions.h"
#include "members/DM_Member.h"
#include "members/ListSms.h"
#include "members/MemberRemindLists.h"
#include "members/MemoryTable.h"
#include "members/ui/ContactListGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

// Mode 2 means remaining uses and every other value falls back to 1, the money balance: 0 or 7
// gives 1. The rest of the class can rely on m_mode being 1 or 2.
TfrmMemberCardBalanceRemind::TfrmMemberCardBalanceRemind(int mode, QWidget* parent)
    : QDialog(parent), m_mode(mode == 2 ? 2 : 1)
{
    const bool money = m_mode == 1;
    setObjectName(QStringLiteral("frmMemberCardBalanceRemind"));
    setWindowTitle(money ? QStringLiteral("会员卡余额提醒") : QStringLiteral("会员卡剩余次数提醒"));
    resize(900, 500);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(
        new QLabel(money ? QStringLiteral("会员卡余额(元)：") : QStringLiteral("会员卡次数(次)："), this));
    m_lower = new QLineEdit(this);
    m_lower->setObjectName(QStringLiteral("C_BalanceBegin"));
    m_upper = new QLineEdit(this);
    m_upper->setObjectName(QStringLiteral("C_BalanceEnd"));
    for (QLineEdit* e : {m_lower, m_upper})
        e->setMaximumWidth(90);
    bar->addWidget(m_lower);
    bar->addWidget(new QLabel(QStringLiteral("到"), this));
    bar->addWidget(m_upper);
    const auto button = [this, bar](const QString& text, void (TfrmMemberCardBalanceRemind::*slot)()) {
        auto* b = new QPushButton(text, this);
        // Keeps Enter in one of the bound fields from pressing a button, as push buttons in a
        // QDialog are auto-default otherwise.
        b->setAutoDefault(false);
        bar->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    button(QStringLiteral("查找"), &TfrmMemberCardBalanceRemind::Search);
    m_sendOne = button(money ? QStringLiteral("发余额短信") : QStringLiteral("发次数短信"),
                       &TfrmMemberCardBalanceRemind::SendSms);
    m_sendAll = button(money ? QStringLiteral("群发余额短信") : QStringLiteral("群发次数短信"),
                       &TfrmMemberCardBalanceRemind::SendSmsToAll);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);
    bar->addStretch();
    root->addLayout(bar);

    // The table has to exist before ShowColumns and Search below, which both use it.
    m_cards = TDM_Member::NewCardTable(this);
    m_grid = ContactListGrid::NewGrid(this, QStringLiteral("DBGridEh1"));
    m_footer = new TGridFooter(m_grid, this);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortGridByTitleMemData(m_grid, column); });
    root->addWidget(m_grid, 1);
    root->addWidget(m_footer);
    auto* status = new QHBoxLayout;
    auto* hint = new QLabel(money ? QStringLiteral("在系统运行参数中，可以设置会员卡余额提醒的最小金额")
                                  : QStringLiteral("在系统运行参数中，可以设置会员卡剩余次数提醒的最小次数"),
                            this);
    m_condition = new QLabel(this);
    m_condition->setObjectName(QStringLiteral("StatusCondition"));
    for (QLabel* l : {hint, m_condition})
        l->setFrameShape(QFrame::StyledPanel);
    status->addWidget(hint);
    status->addWidget(m_condition, 1);
    root->addLayout(status);

    using namespace ContactListGrid;
    QList<TListColumn> columns{{QStringLiteral("CardNO"), QStringLiteral("会员卡号")},
                               {QStringLiteral("CardTypeName"), QStringLiteral("会员卡类型")},
                               {QStringLiteral("MemberName"), QStringLiteral("姓名")},
                               {QStringLiteral("Sex"), QStringLiteral("性别")},
                               {QStringLiteral("Tel"), QStringLiteral("联系电话")},
                               {QStringLiteral("MobilePhone"), QStringLiteral("移动电话")}};
    // The seventh column follows the mode: Balance as money or Time as a count. The six before it
    // and JF after it are the same in both.
    columns << (money ? TListColumn::Money(QStringLiteral("Balance"), QStringLiteral("余额"))
                      : TListColumn::Count(QStringLiteral("Time"), QStringLiteral("剩余次数")));
    columns << TListColumn::Count(QStringLiteral("JF"), QStringLiteral("积分"));
    ShowColumns(m_grid, m_cards, columns);

    // Without DMSys the upper bound becomes -1. Only the upper field is filled; the lower one
    // starts empty.
    const double bound = DMSys ? (money ? DMSys->GetRemindMinBalance() : DMSys->GetRemindMinTime()) : -1;
    // Fifteen significant digits keep larger bounds in plain notation: 1234567 stays "1234567",
    // where the default of six digits would give "1.23457e+06".
    m_upper->setText(QString::number(bound, 'g', 15));
    Search();
}

void TfrmMemberCardBalanceRemind::ShowBalanceRemind(int mode)
{
    TfrmMemberCardBalanceRemind window(mode);
    window.exec();
}

// Passes the bounds on as typed and shows the condition text that the load returns. If the load
// throws, the error is reported and the earlier condition text stays.
void TfrmMemberCardBalanceRemind::Search()
{
    try {
        m_condition->setText(
            TMemberRemindLists::LoadLowBalanceCards(m_mode, m_lower->text(), m_upper->text(), m_cards));
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
    // Runs after a failed load too, so the footer always counts the rows m_cards holds now. The
    // label and the number sit in two neighbouring columns, found by field name, so renaming
    // CardNO or CardTypeName in the column list must be followed here.
    m_footer->SetText(QStringLiteral("CardNO"), QStringLiteral("记录数："));
    m_footer->SetText(QStringLiteral("CardTypeName"), QString::number(m_cards->rowCount()));
}

// The message is built for the current card, so without a current row neither its phone nor its
// card number can be read and nothing is sent.
void TfrmMemberCardBalanceRemind::SendSms()
{
    if (ContactListGrid::CurrentRow(m_grid) < 0)
        return;
    ListSms::SendListSms({ContactListGrid::Value(m_grid, QStringLiteral("MobilePhone")).toString()},
                         TMemberRemindLists::LowBalanceSmsText(
                             m_mode, ContactListGrid::Value(m_grid, QStringLiteral("CardNO")).toString()),
                         true, ListSms::ListsNotOpenedText());
}

// Takes the numbers from m_cards, one entry per card, so a member with two listed cards appears
// twice in the list given to NonBlank.
void TfrmMemberCardBalanceRemind::SendSmsToAll()
{
    QStringList numbers;
    for (int r = 0; r < m_cards->rowCount(); ++r)
        numbers << MemoryTable::Value(m_cards, r, QStringLiteral("MobilePhone")).toString();
    // A single text goes to the whole list, so no card number is passed, unlike in SendSms.
    ListSms::SendListSms(ListSms::NonBlank(numbers), TMemberRemindLists::LowBalanceSmsText(m_mode, QString()),
                         true, ListSms::ListsNotOpenedText());
}
