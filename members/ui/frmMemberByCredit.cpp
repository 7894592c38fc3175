/*
 * Lists customers whose credit debt lies between two amounts, one page at a time, and lets the
 * operator open a repayment or send debt messages. Search counts the matches, gives the count to
 * the page bar and goes to page 1; the bar's OnPageChange callback is the only way into LoadPage,
 * which fills m_members for the grid. Repay and SendSms act on the current row of that page, while
 * SendSmsToAll loads the whole range into a table of its own.
 */
#include "members/ui/frmMemberByCredit.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/ui/GridFunctions.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "members/MemberRemindLists.h"
#include "members/MemoryTable.h"
#include "members/ui/ContactListGrid.h"
#include "members/ui/Fram_Pagination.h"
#include "members/ui/frmMemberList.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

TfrmMemberByCredit::TfrmMemberByCredit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMemberByCredit"));
    setWindowTitle(QStringLiteral("顾客挂账欠款列表"));
    resize(1000, 520);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("挂账欠款(元)："), this));
    const auto amountEdit = [this](const QString& name) {
        auto* e = new QDoubleSpinBox(this);
        e->setObjectName(name);
        // Amounts are whole: a bound of 99.6 passed to SetRange becomes 100, and a negative one is
        // clamped to 0. The searches read the values back from these fields, so they use the
        // adjusted bounds.
        e->setDecimals(0);
        e->setRange(0, 999999999);
        e->setGroupSeparatorShown(true);
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
        e->setMinimumWidth(100);
        return e;
    };
    m_lower = amountEdit(QStringLiteral("C_CreditBegin"));
    m_upper = amountEdit(QStringLiteral("C_CreditEnd"));
    bar->addWidget(m_lower);
    bar->addWidget(new QLabel(QStringLiteral(" 到 "), this));
    bar->addWidget(m_upper);
    const auto button = [this, bar](const QString& text, void (TfrmMemberByCredit::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        bar->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    // Tested once, while the window is built; a ShowMemberCredit hook installed later does not
    // enable the button of an open window.
    button(QStringLiteral("查找"), &TfrmMemberByCredit::Search);
    button(QStringLiteral("挂账还款"), &TfrmMemberByCredit::Repay)
        ->setEnabled(bool(TfrmMemberList::ShowMemberCredit));
    button(QStringLiteral("发短信"), &TfrmMemberByCredit::SendSms);
    button(QStringLiteral("群发短信"), &TfrmMemberByCredit::SendSmsToAll);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);
    bar->addStretch();
    root->addLayout(bar);

    m_members = MemoryTable::Create(TDM_Model_Member::CreditMemberFields(), this);
    m_grid = ContactListGrid::NewGrid(this, QStringLiteral("DBGridEh1"));
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortGridByTitleMemData(m_grid, column); });
    // A double click does not depend on the button being enabled, which is why Repay tests the
    // hook again itself.
    connect(m_grid, &QTableView::doubleClicked, this, [this] { Repay(); });
    root->addWidget(m_grid, 1);
    using namespace ContactListGrid;
    // The table's fields are fixed by CreditMemberFields, so the columns are set once here and
    // each page only replaces the rows.
    ShowColumns(m_grid, m_members,
                {{QStringLiteral("Code"), QStringLiteral("编码")},
                 {QStringLiteral("Name"), QStringLiteral("姓名")},
                 {QStringLiteral("ShortCode"), QStringLiteral("拼音简码")},
                 TListColumn::Money(QStringLiteral("MoneySurplus"), QStringLiteral("挂账余额")),
                 {QStringLiteral("Sex"), QStringLiteral("性别")},
                 {QStringLiteral("Birth"), QStringLiteral("生日")},
                 {QStringLiteral("IsCNBirth"), QStringLiteral("农历"),
                  [](const QVariant& v) { return v.toInt() == 1 ? QStringLiteral("农历") : QString(); }},
                 {QStringLiteral("MobilePhone"), QStringLiteral("移动电话")},
                 {QStringLiteral("Tel"), QStringLiteral("联系电话")},
                 {QStringLiteral("CardID"), QStringLiteral("身份证号")},
                 {QStringLiteral("Address"), QStringLiteral("地址")},
                 {QStringLiteral("PostCode"), QStringLiteral("邮编")},
                 {QStringLiteral("Introducer"), QStringLiteral("介绍人")},
                 {QStringLiteral("Remark"), QStringLiteral("备注")},
                 {QStringLiteral("CreateMan"), QStringLiteral("创建人")},
                 {QStringLiteral("CreateTime"), QStringLiteral("创建时间")},
                 {QStringLiteral("EditMan"), QStringLiteral("修改人")},
                 {QStringLiteral("EditTime"), QStringLiteral("修改日期")}});

    // The page bar: a page of the members in debt at a time.
    m_pagePanel = new QWidget(this);
    m_pagePanel->setObjectName(QStringLiteral("pnlPage"));
    auto* pageLayout = new QHBoxLayout(m_pagePanel);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_pageBar = new TFram_Pagination(m_pagePanel);
    pageLayout->addWidget(m_pageBar);
    root->addWidget(m_pagePanel);
    m_pageBar->Init();
    m_pageBar->SetPageSize(PageSize);
    // Assigned after Init and SetPageSize, so neither of them can trigger a load while the window
    // is still being built.
    m_pageBar->OnPageChange = [this](int page) { LoadPage(page); };
}

// Search reads its bounds from the two fields, so SetRange has to come first; the first page is
// requested before the window is shown.
void TfrmMemberByCredit::ShowMemberCreditList(double lower, double upper)
{
    TfrmMemberByCredit window;
    window.SetRange(lower, upper);
    window.Search();
    window.exec();
}

void TfrmMemberByCredit::SetRange(double lower, double upper)
{
    m_lower->setValue(lower);
    m_upper->setValue(upper);
}

// The count must reach the bar before the move to page 1, because the bar needs the new total to
// know its pages. Both the count and the page load use the bounds in the fields.
void TfrmMemberByCredit::Search()
{
    m_pageBar->SetRecordCount(MemberController->CountCreditMembers(m_lower->value(), m_upper->value()));
    m_pageBar->GoToPage(1);
}

void TfrmMemberByCredit::LoadPage(int page)
{
    try {
        MemberController->LoadCreditMembers(m_members, m_lower->value(), m_upper->value(), page, PageSize);
    } catch (const std::exception& e) {
        // Removes the rows of the previous page and those of a partly finished load, so the grid
        // does not show them under the new page number.
        MemoryTable::Empty(m_members);
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
    // Selects the first row so that Repay and SendSms have a customer to act on after each page
    // change.
    if (m_members->rowCount() > 0)
        m_grid->selectRow(0);
}

// Opens the credit window of the current row through the hook in TfrmMemberList; without a row or
// a hook it does nothing.
void TfrmMemberByCredit::Repay()
{
    const int row = ContactListGrid::CurrentRow(m_grid);
    if (row < 0 || !TfrmMemberList::ShowMemberCredit)
        return;
    // False in one case only: verification is required and the user is no administrator. With no
    // DM_Member, or no verification required, it is true and IsAdminUser is not even called. The
    // credit window opens either way and receives the result.
    const bool canRepay = !(DM_Member && DM_Member->NeedVerifyMemberCredit()) || DMSys->IsAdminUser();
    // ID is not among the grid's columns, so it is read from the table behind the grid.
    TfrmMemberList::ShowMemberCredit(MemoryTable::Value(m_members, row, QStringLiteral("ID")).toInt(),
                                     canRepay);
}

void TfrmMemberByCredit::SendSms()
{
    const int row = ContactListGrid::CurrentRow(m_grid);
    if (row < 0)
        return;
    QString message;
    TMemberRemindLists::SendDebtSms(m_members, row, true, message);
}

void TfrmMemberByCredit::SendSmsToAll()
{
    if (m_members->rowCount() == 0)
        return;
    // Every member in debt in the range, not only the page shown.
    const std::unique_ptr<QStandardItemModel> all(
        MemoryTable::Create(TDM_Model_Member::CreditMemberFields()));
    try {
        MemberController->LoadCreditMembers(all.get(), m_lower->value(), m_upper->value());
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
        // Leaves before sending, so a failed load does not message only part of the members.
        return;
    }
    TMemberRemindLists::SendDebtSmsToAll(all.get());
}
