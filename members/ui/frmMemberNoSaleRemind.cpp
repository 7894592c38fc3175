/*
 * Lists members by the days since their last purchase and sends them reminder messages. Search
 * fills the m_members table for the two day bounds, and a filter model on top of it hides rows by
 * card kind. The grid, the record count and both message commands work on that filtered model, so
 * they follow the chosen kind. The constructor finishes with a Search, so the window opens with
 * the list already read.
 */
#include "members/ui/frmMemberNoSaleRemind.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridFunctions.h"
#include "members/DM_Model_Member.h"
#include "members/ListSms.h"
#include "members/MemberController.h"
#include "members/MemberRemindLists.h"
#include "members/MemoryTable.h"
#include "members/ui/ContactListGrid.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The rows of one kind: all, with a card number, without one.
class TCardKindFilter final : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // The base class can't know that m_kind has changed. Without invalidateFilter the grid would
    // go on showing the rows accepted for the former kind.
    void SetKind(int kind)
    {
        m_kind = kind;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        // Kind 0 accepts the row without reading it. Otherwise the card number decides, and any
        // kind other than 1 is treated as 2.
        if (m_kind == 0)
            return true;
        // The cast is unchecked, so the source model must be a QStandardItemModel, as the
        // constructor sets it.
        const auto* table = static_cast<const QStandardItemModel*>(sourceModel());
        const bool hasCard =
            !MemoryTable::Value(table, row, QStringLiteral("vhrCardNO")).toString().isEmpty();
        // A member with card number "A12" is shown for kind 1 and hidden for kind 2; a blank
        // number gives the reverse.
        return m_kind == 1 ? hasCard : !hasCard;
    }

private:
    // Starts at "all", in step with the radio button that the constructor checks.
    int m_kind = 0;
};

} // namespace

TfrmMemberNoSaleRemind::TfrmMemberNoSaleRemind(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMemberNoSaleRemind"));
    setWindowTitle(QStringLiteral("顾客久未来消费提醒"));
    resize(1000, 520);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    m_kind = new QButtonGroup(this);
    const QStringList kinds{QStringLiteral("所有顾客"), QStringLiteral("办卡顾客"),
                            QStringLiteral("无卡顾客")};
    // The loop index becomes the button id, and idClicked hands that id to ShowKind as the kind.
    // The order of the texts must therefore stay 0 all, 1 with a card, 2 without.
    for (int i = 0; i < kinds.size(); ++i) {
        auto* radio = new QRadioButton(kinds.at(i), this);
        m_kind->addButton(radio, i);
        bar->addWidget(radio);
    }
    m_kind->button(0)->setChecked(true);
    bar->addWidget(new QLabel(QStringLiteral("  未来店天数(天)："), this));
    m_lower = new QLineEdit(this);
    m_lower->setObjectName(QStringLiteral("C_DayBegin"));
    m_upper = new QLineEdit(this);
    m_upper->setObjectName(QStringLiteral("C_DayEnd"));
    for (QLineEdit* e : {m_lower, m_upper})
        e->setMaximumWidth(70);
    bar->addWidget(m_lower);
    bar->addWidget(new QLabel(QStringLiteral("到"), this));
    bar->addWidget(m_upper);
    const auto button = [this, bar](const QString& text, void (TfrmMemberNoSaleRemind::*slot)()) {
        auto* b = new QPushButton(text, this);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a day
        // field would then press one of them.
        b->setAutoDefault(false);
        bar->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    button(QStringLiteral("查找"), &TfrmMemberNoSaleRemind::Search);
    button(QStringLiteral("发未来店短信"), &TfrmMemberNoSaleRemind::SendSms);
    button(QStringLiteral("群发未来店短信"), &TfrmMemberNoSaleRemind::SendSmsToAll);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);
    bar->addStretch();
    root->addLayout(bar);

    m_members = MemoryTable::Create(TDM_Model_Member::AbsentMemberFields(), this);
    // Created with its own type but kept in m_shown as the base class, because TCardKindFilter is
    // known only inside this source file.
    auto* filter = new TCardKindFilter(this);
    filter->setSourceModel(m_members);
    m_shown = filter;
    m_grid = ContactListGrid::NewGrid(this, QStringLiteral("DBGridEh1"));
    m_grid->setModel(m_shown);
    m_footer = new TGridFooter(m_grid, this);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortGridByTitleMemData(m_grid, column); });
    root->addWidget(m_grid, 1);
    root->addWidget(m_footer);
    auto* hint = new QLabel(QStringLiteral("在系统运行参数中，可以设置提醒天数。"), this);
    hint->setFrameShape(QFrame::StyledPanel);
    root->addWidget(hint);
    connect(m_kind, &QButtonGroup::idClicked, this, &TfrmMemberNoSaleRemind::ShowKind);

    using namespace ContactListGrid;
    ShowColumns(m_grid, m_members,
                {{QStringLiteral("vhrCode"), QStringLiteral("编码")},
                 {QStringLiteral("vhrName"), QStringLiteral("姓名")},
                 {QStringLiteral("vhrCardNO"), QStringLiteral("卡号")},
                 {QStringLiteral("vhrSex"), QStringLiteral("性别")},
                 {QStringLiteral("vhrMobilePhone"), QStringLiteral("移动电话")},
                 {QStringLiteral("vhrTel"), QStringLiteral("联系电话")},
                 {QStringLiteral("dtmCreateTime"), QStringLiteral("建档日期"), ShortDate},
                 {QStringLiteral("dtmLastSaleDate"), QStringLiteral("最后消费日期"), ShortDate},
                 {QStringLiteral("intDays"), QStringLiteral("离今天数")},
                 {QStringLiteral("txtRemark"), QStringLiteral("备注")}});
    // Only the lower bound is preset, the upper one stays blank. One filled bound is enough for
    // Search, so the first list is read without a prompt.
    m_lower->setText(QString::number(DMSys ? DMSys->GetRemindNoSaleMinDay() : -1));
    Search();
}

void TfrmMemberNoSaleRemind::ShowMemberNoSaleRemind()
{
    TfrmMemberNoSaleRemind window;
    window.exec();
}

void TfrmMemberNoSaleRemind::Search()
{
    // One bound may be left blank: "30" and "" go on to the load. With both blank the message
    // appears and the rows of the previous search stay.
    if (m_lower->text().trimmed().isEmpty() && m_upper->text().trimmed().isEmpty()) {
        Messenger().showMessage(QStringLiteral("请输入未来店天数的有效范围."));
        return;
    }
    try {
        MemberController->LoadAbsentMembers(TMemberRemindLists::DayBound(m_lower->text()),
                                            TMemberRemindLists::DayBound(m_upper->text()), m_members);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
    // Runs after a failed load too, so the count matches whatever rows the table then holds.
    UpdateFooter();
}

void TfrmMemberNoSaleRemind::ShowKind(int kind)
{
    // The cast holds because the constructor puts nothing but a TCardKindFilter into m_shown.
    static_cast<TCardKindFilter*>(m_shown)->SetKind(kind);
    UpdateFooter();
}

void TfrmMemberNoSaleRemind::UpdateFooter()
{
    // Footer texts are placed by field name: the label stands under the code column and the number
    // under the name column. The number counts filtered rows, so with 40 members of whom 12 have a
    // card, kind 1 shows 12.
    m_footer->SetText(QStringLiteral("vhrCode"), QStringLiteral("记录数："));
    m_footer->SetText(QStringLiteral("vhrName"), QString::number(m_shown->rowCount()));
}

void TfrmMemberNoSaleRemind::SendSms()
{
    // Without a current row there is nobody to write to, and the command ends silently.
    if (ContactListGrid::CurrentRow(m_grid) < 0)
        return;
    // The text names this member's own absence: an intDays of 45 is passed on as "45天".
    ListSms::SendListSms(
        {ContactListGrid::Value(m_grid, QStringLiteral("vhrMobilePhone")).toString()},
        TMemberRemindLists::AbsenceSmsText(
            ContactListGrid::Value(m_grid, QStringLiteral("intDays")).toString() + QStringLiteral("天")),
        true, ListSms::ListsNotOpenedText());
}

void TfrmMemberNoSaleRemind::SendSmsToAll()
{
    // The row numbers are those of the filtered model, so members hidden by the card kind get no
    // message.
    QStringList numbers;
    for (int r = 0; r < m_shown->rowCount(); ++r)
        numbers << ContactListGrid::Value(m_grid, QStringLiteral("vhrMobilePhone"), r).toString();
    // One text goes to all the numbers, so it says "很长时间" in place of a day count that would
    // differ from member to member.
    ListSms::SendListSms(ListSms::NonBlank(numbers),
                         TMemberRemindLists::AbsenceSmsText(QStringLiteral("很长时间")), true,
                         ListSms::ListsNotOpenedText());
}
