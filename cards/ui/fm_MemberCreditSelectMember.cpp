/*
 * Lets the user choose one member from a grid of credit accounts, by search text or by
 * fingerprint. The constructor loads the rows once into m_rows and copies them to the model in the
 * same order, so a grid row number is also an index into m_rows. Typing or switching the search
 * kind leads to ApplyFilter, which hides rows instead of reloading them and moves the current row
 * to the first match. A choice is stored in m_result and ends the dialog through accept;
 * PickMember reads it afterwards.
 */
#include "cards/ui/fm_MemberCreditSelectMember.h"

#include "cards/ui/fm_MemberCreditAccountDetails.h"
#include "core/ui/BandedHeaderView.h"
#include "devices/dm_Enroll.h"
#include "devices/ui/fm_EnrollSearch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The kind of a member that the fingerprint search finds.
constexpr int kMemberFinger = 3;

// The caller passes the new item to the model through appendRow, and the model then owns it.
// Amount columns ask for right alignment.
QStandardItem* cellMemberCreditSelectMember(const QString& text, bool right = false)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

} // namespace

// The search kinds are added before their signal is connected, so ApplyFilter does not run while
// the grid is still missing. Members are loaded last, when the widgets that ApplyFilter touches
// exist.
Tfm_MemberCreditSelectMember::Tfm_MemberCreditSelectMember(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("会员挂帐选择会员"));
    setObjectName(QStringLiteral("fm_MemberCreditSelectMember"));

    ComboBox_SearchKind = new QComboBox(this);
    ComboBox_SearchKind->addItem(QStringLiteral("拼音简码"), TMemberCreditBook::ByShortCode);
    ComboBox_SearchKind->addItem(QStringLiteral("手机号码"), TMemberCreditBook::ByMobile);
    ComboBox_SearchKind->addItem(QStringLiteral("会员姓名"), TMemberCreditBook::ByName);
    Edit_SearchString = new QLineEdit(this);
    Btn_MemberEnroll = new QPushButton(QStringLiteral("会员指纹"), this);
    // The pointer is tested first because dm_Enroll may be null; without a fingerprint driver the
    // button stays hidden.
    Btn_MemberEnroll->setVisible(dm_Enroll && dm_Enroll->HasDriver());

    m_model = new QStandardItemModel(0, 7, this);
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("编号"), QStringLiteral("会员信息|姓名"), QStringLiteral("会员信息|拼音简码"),
         QStringLiteral("会员信息|手机号码"), QStringLiteral("挂帐账户|账户余额"),
         QStringLiteral("挂帐账户|账户限额"), QStringLiteral("挂帐账户|可用限额")});
    DBGridEh_MemberSet = new QTableView(this);
    DBGridEh_MemberSet->setObjectName(QStringLiteral("DBGridEh_MemberSet"));
    DBGridEh_MemberSet->setHorizontalHeader(new TBandedHeaderView(DBGridEh_MemberSet));
    DBGridEh_MemberSet->setModel(m_model);
    DBGridEh_MemberSet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh_MemberSet->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh_MemberSet->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh_MemberSet->verticalHeader()->hide();
    DBGridEh_MemberSet->verticalHeader()->setDefaultSectionSize(22);

    Btn_Select = new QPushButton(QStringLiteral("选择会员"), this);
    Btn_AccountDetails = new QPushButton(QStringLiteral("账户明细"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("查询方式"), this));
    search->addWidget(ComboBox_SearchKind);
    search->addWidget(Edit_SearchString, 1);
    search->addWidget(Btn_MemberEnroll);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_Select);
    buttons->addWidget(Btn_AccountDetails);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(DBGridEh_MemberSet, 1);
    layout->addLayout(buttons);
    resize(760, 480);

    connect(ComboBox_SearchKind, &QComboBox::currentIndexChanged, this,
            &Tfm_MemberCreditSelectMember::ComboBox_SearchKindChange);
    connect(Edit_SearchString, &QLineEdit::textChanged, this,
            &Tfm_MemberCreditSelectMember::Edit_SearchStringChange);
    connect(Btn_Select, &QPushButton::clicked, this, &Tfm_MemberCreditSelectMember::Btn_SelectClick);
    connect(DBGridEh_MemberSet, &QTableView::doubleClicked, this,
            &Tfm_MemberCreditSelectMember::Btn_SelectClick);
    connect(Btn_AccountDetails, &QPushButton::clicked, this,
            &Tfm_MemberCreditSelectMember::Btn_AccountDetailsClick);
    connect(Btn_MemberEnroll, &QPushButton::clicked, this,
            &Tfm_MemberCreditSelectMember::Btn_MemberEnrollClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    m_rows = TMemberCreditBook::LoadMembers(db);
    // Rows are appended in list order and must not be sorted or removed on one side alone, or
    // CurrentMemberId would return another member's id.
    for (const TCreditMemberRow& row : m_rows) {
        m_model->appendRow({cellMemberCreditSelectMember(row.Code), cellMemberCreditSelectMember(row.Name), cellMemberCreditSelectMember(row.ShortCode), cellMemberCreditSelectMember(row.Mobile),
                            cellMemberCreditSelectMember(TMemberCreditBook::AmountText(row.Surplus), true),
                            cellMemberCreditSelectMember(TMemberCreditBook::AmountText(row.Limit), true),
                            cellMemberCreditSelectMember(TMemberCreditBook::AmountText(row.Available()), true)});
    }
    // Done while no row is hidden yet, so the column widths also allow for members that a later
    // filter hides.
    DBGridEh_MemberSet->resizeColumnsToContents();
    // Sets the first current row and the state of both buttons, which would otherwise stay enabled
    // with an empty list.
    ApplyFilter();
}

// m_result starts at 0 and is set just before accept, so closing the dialog without a choice
// returns 0.
int Tfm_MemberCreditSelectMember::PickMember(const QSqlDatabase& db)
{
    Tfm_MemberCreditSelectMember form(db);
    form.exec();
    return form.SelectedMemberId();
}

// A current index can stay on a row after it is hidden, so a hidden row counts as no choice. This
// keeps a member the user cannot see from being picked.
int Tfm_MemberCreditSelectMember::CurrentMemberId() const
{
    const QModelIndex current = DBGridEh_MemberSet->currentIndex();
    if (!current.isValid() || DBGridEh_MemberSet->isRowHidden(current.row()))
        return 0;
    return m_rows.value(current.row()).MemberId;
}

// Runs through the whole list and remembers the first match. If rows 2 and 4 match, the others are
// hidden, first becomes 2 and row 2 is made current. Without a match first stays -1, the current
// index is cleared and both buttons are disabled.
void Tfm_MemberCreditSelectMember::ApplyFilter()
{
    const int kind = ComboBox_SearchKind->currentData().toInt();
    const QString text = Edit_SearchString->text();
    int first = -1;
    for (int r = 0; r < m_rows.size(); ++r) {
        const bool shown = TMemberCreditBook::Matches(m_rows.at(r), kind, text);
        DBGridEh_MemberSet->setRowHidden(r, !shown);
        if (shown && first < 0)
            first = r;
    }
    if (first >= 0) {
        DBGridEh_MemberSet->setCurrentIndex(m_model->index(first, 0));
        DBGridEh_MemberSet->selectRow(first);
    } else
        DBGridEh_MemberSet->setCurrentIndex(QModelIndex());
    Btn_Select->setEnabled(first >= 0);
    Btn_AccountDetails->setEnabled(first >= 0);
}

// Double-clicking the grid also comes here and bypasses the button, so its enabled state is
// checked again.
void Tfm_MemberCreditSelectMember::Btn_SelectClick()
{
    if (!Btn_Select->isEnabled())
        return;
    const int id = CurrentMemberId();
    if (id <= 0)
        return;
    // Stored before accept, because PickMember reads the result as soon as exec returns.
    m_result = id;
    accept();
}

// Opens the account of the current member on the connection given to this dialog. m_result is left
// alone, so looking at details chooses nobody.
void Tfm_MemberCreditSelectMember::Btn_AccountDetailsClick()
{
    const int id = CurrentMemberId();
    if (id > 0)
        Tfm_MemberCreditAccountDetails::ShowMemberCredit(m_db, id, false);
}

// A found id ends the dialog at once, without regard to the search text or the current row. An id
// of 0 or less leaves the dialog open and unchanged.
void Tfm_MemberCreditSelectMember::Btn_MemberEnrollClick()
{
    const int id = Tfm_EnrollSearch::SearchFingerprint(kMemberFinger);
    if (id > 0) {
        m_result = id;
        accept();
    }
}

// A text typed for one kind is dropped when the kind changes. Clearing "138" fires textChanged,
// which filters through Edit_SearchStringChange; clearing an empty box fires nothing, so in that
// case the filter is applied directly.
void Tfm_MemberCreditSelectMember::ComboBox_SearchKindChange()
{
    if (Edit_SearchString->text().isEmpty())
        ApplyFilter();
    else
        Edit_SearchString->clear();
}

void Tfm_MemberCreditSelectMember::Edit_SearchStringChange()
{
    ApplyFilter();
}
