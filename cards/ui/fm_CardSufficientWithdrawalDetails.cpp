/*
 * Shows the deposits and withdrawals of one business day and lets the payment mode of a deposit be
 * changed. Load fills the m_details table, applyFilter hides rows and adds up the visible ones,
 * and updateButtons sets the controls to match. m_listShown separates two states: closed, where
 * data can be fetched, and shown, where fetching is disabled until another day is picked. After a
 * change of payment mode the day is loaded again, so the grid shows stored data and not a local
 * edit.
 */
#include "cards/ui/fm_CardSufficientWithdrawalDetails.h"

#include "cards/CardDayDeposits.h"
#include "cards/ui/CardMoneyGrids.h"
#include "cards/ui/fm_ChangeSufficientPayMode.h"
#include "cards/ui/frmInputPSW.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/SharedCodes.h"
#include "core/dm_DAO.h"
#include "core/ui/GridFooter.h"
#include "core/ui/MoneyDelegate.h"
#include "members/DM_Member.h"
#include "members/MemoryTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

namespace {

// 发生时间 as day and time of day; 结算方式 by name.
class DetailsDelegate : public QStyledItemDelegate
{
public:
    // The payment mode names are read once here, because initStyleOption runs for each painted
    // cell and should not build the list again.
    DetailsDelegate(int timeColumn, int payModeColumn, QObject* parent)
        : QStyledItemDelegate(parent), m_time(timeColumn), m_payMode(payModeColumn)
    {
        TPickList modes;
        Tdm_DAO::FillDepositPayModeList(modes);
        for (int i = 0; i < modes.count(); ++i)
            m_names.insert(modes.idAt(i), modes.textAt(i));
    }
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class must run first, as it fills option->text, which is then replaced. Only
        // the display changes; the model keeps the raw time and mode id that the other methods
        // read.
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant v = index.data();
        // A time on the 5th at 14:07 reads "05 14:07", while a null time keeps the base text. A
        // null mode, as well as an id missing from m_names, comes out blank.
        if (index.column() == m_time && !v.isNull())
            option->text = DbTime::fromText(v.toString()).toString(QStringLiteral("dd HH:mm"));
        else if (index.column() == m_payMode)
            option->text = v.isNull() ? QString() : m_names.value(v.toInt());
    }

private:
    int m_time, m_payMode;
    QHash<int, QString> m_names;
};

QString sumText(Money m)
{
    return m.toString(2);
}

} // namespace

// Blocks until the window is closed; afterChange may run while it is open, once for each
// successful change of payment mode.
void Tfm_CardSufficientWithdrawalDetails::ShowDayDeposits(const QSqlDatabase& db, bool changesAllowed,
                                                          const TAfterChange& afterChange, QWidget* parent)
{
    Tfm_CardSufficientWithdrawalDetails window(db, changesAllowed, afterChange, parent);
    window.exec();
}

// An invalid db means the application's own connection is used. The widgets must all exist before
// closeList at the end, because it reaches the footer, the buttons and the status line through
// updateButtons.
Tfm_CardSufficientWithdrawalDetails::Tfm_CardSufficientWithdrawalDetails(const QSqlDatabase& db,
                                                                         bool changesAllowed,
                                                                         const TAfterChange& afterChange,
                                                                         QWidget* parent)
    : QDialog(parent), m_db(db.isValid() ? db : DMSys->Connection()), m_changesAllowed(changesAllowed),
      m_afterChange(afterChange)
{
    setObjectName(QStringLiteral("fm_CardSufficientWithdrawalDetails"));
    setWindowTitle(QStringLiteral("营业日会员卡存、取款明细"));
    resize(960, 600);
    m_details = MemoryTable::Create(TCardDayDeposits::Fields(), this);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("营业日期"), this));
    ComboBox_TurnoverDays = new QComboBox(this);
    ComboBox_TurnoverDays->setObjectName(QStringLiteral("ComboBox_TurnoverDays"));
    top->addWidget(ComboBox_TurnoverDays);
    RadioButton_All = new QRadioButton(QStringLiteral("全部"), this);
    RadioButton_In = new QRadioButton(QStringLiteral("仅存款"), this);
    RadioButton_Out = new QRadioButton(QStringLiteral("仅取款"), this);
    RadioButton_All->setChecked(true);
    // clicked fires once for the button the user presses. toggled would fire for the one switched
    // off as well and filter twice.
    for (QRadioButton* r : {RadioButton_All, RadioButton_In, RadioButton_Out}) {
        top->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &Tfm_CardSufficientWithdrawalDetails::RadioButton_AllClick);
    }
    Btn_GetData = new QPushButton(QStringLiteral("提取数据"), this);
    Btn_GetData->setObjectName(QStringLiteral("Btn_GetData"));
    Btn_ChangePayMode = new QPushButton(QStringLiteral("修改存款结算方式"), this);
    Btn_ChangePayMode->setObjectName(QStringLiteral("Btn_ChangePayMode"));
    top->addStretch();
    top->addWidget(Btn_GetData);
    top->addWidget(Btn_ChangePayMode);
    layout->addLayout(top);

    DBGridEh_Details = CardMoneyGrids::NewGrid(this, m_details, "DBGridEh_Details");
    CardMoneyGrids::ShowColumns(DBGridEh_Details,
                                {{QStringLiteral("vhrCardNo"), QStringLiteral("卡号")},
                                 {QStringLiteral("vhrCardType"), QStringLiteral("卡类型")},
                                 {QStringLiteral("vhrMemberName"), QStringLiteral("会员姓名")},
                                 {QStringLiteral("vhrBillCode"), QStringLiteral("存款|单号")},
                                 {QStringLiteral("dtmTime"), QStringLiteral("发生时间")},
                                 {QStringLiteral("decInMoney"), QStringLiteral("存款|充值金额")},
                                 {QStringLiteral("decInFundMoney"), QStringLiteral("存款|实收金额")},
                                 {QStringLiteral("intPayMode"), QStringLiteral("存款|结算方式")},
                                 {QStringLiteral("decOutMoney"), QStringLiteral("取款|支出金额")}});
    // The column numbers come from the same field list that m_details was created with, so they
    // stay right if fields are added or reordered.
    DBGridEh_Details->setItemDelegate(new DetailsDelegate(TCardDayDeposits::Fields().indexOf("dtmTime"),
                                                          TCardDayDeposits::Fields().indexOf("intPayMode"),
                                                          DBGridEh_Details));
    ShowMoneyFields(DBGridEh_Details, {QStringLiteral("decInMoney"), QStringLiteral("decInFundMoney"),
                                       QStringLiteral("decOutMoney")});
    layout->addWidget(DBGridEh_Details, 1);
    Footer = new TGridFooter(DBGridEh_Details, this);
    layout->addWidget(Footer);
    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    layout->addWidget(StatusBar);

    // The business days, today selected when it has any, else the newest.
    QStringList days;
    dm_DAO->ListBusinessDays(days);
    ComboBox_TurnoverDays->addItems(days);
    const int today = days.indexOf(DMSys->GetNow().toString(QStringLiteral("yyyy-MM-dd")));
    // Done before the combo is connected, so this first selection does not count as a change of
    // day.
    ComboBox_TurnoverDays->setCurrentIndex(today >= 0 ? today : (days.isEmpty() ? -1 : 0));

    connect(Btn_GetData, &QPushButton::clicked, this, &Tfm_CardSufficientWithdrawalDetails::Btn_GetDataClick);
    connect(Btn_ChangePayMode, &QPushButton::clicked, this,
            &Tfm_CardSufficientWithdrawalDetails::Btn_ChangePayModeClick);
    connect(ComboBox_TurnoverDays, &QComboBox::currentIndexChanged, this,
            &Tfm_CardSufficientWithdrawalDetails::ComboBox_TurnoverDaysChange);
    closeList();
}

// Goes back to the closed state: no rows, footer hidden, fetching enabled. The flag must be
// cleared before updateButtons, which reads it.
void Tfm_CardSufficientWithdrawalDetails::closeList()
{
    MemoryTable::Empty(m_details);
    m_listShown = false;
    updateButtons();
}

// Loads the selected day and shows it. It is also called directly after a change of payment mode,
// when its button is disabled. If loading fails, closeList clears the table, so rows from an
// earlier or partial load do not stay on view.
void Tfm_CardSufficientWithdrawalDetails::Btn_GetDataClick()
{
    try {
        const QDate day =
            QDate::fromString(ComboBox_TurnoverDays->currentText(), QStringLiteral("yyyy-MM-dd"));
        TCardDayDeposits::Load(m_db, day, m_details);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
        closeList();
        return;
    }
    // Must be set before applyFilter, because ShownRowCount returns 0 while the list counts as
    // closed, and the buttons would be set wrongly.
    m_listShown = true;
    applyFilter();
}

void Tfm_CardSufficientWithdrawalDetails::ComboBox_TurnoverDaysChange()
{
    // The rows belong to the day selected before, so they are dropped until the user fetches
    // again.
    closeList();
}

void Tfm_CardSufficientWithdrawalDetails::RadioButton_AllClick()
{
    applyFilter();
}

// Filters in the view only: rows are hidden, not removed, so switching back needs no new load. The
// totals cover visible rows alone. With a deposit of 100 and a withdrawal of 30, choosing deposits
// only skips the second row, so its 30 does not reach the withdrawal total.
void Tfm_CardSufficientWithdrawalDetails::applyFilter()
{
    const int only = RadioButton_In->isChecked() ? 1 : RadioButton_Out->isChecked() ? 2 : 0;
    Money in, fund, out;
    int first = -1;
    for (int r = 0; r < m_details->rowCount(); ++r) {
        const int type = MemoryTable::Value(m_details, r, QStringLiteral("intType")).toInt();
        const bool shown = only == 0 || only == type;
        DBGridEh_Details->setRowHidden(r, !shown);
        if (!shown)
            continue;
        if (first < 0)
            first = r;
        in += Money::fromVariant(MemoryTable::Value(m_details, r, QStringLiteral("decInMoney")));
        fund += Money::fromVariant(MemoryTable::Value(m_details, r, QStringLiteral("decInFundMoney")));
        out += Money::fromVariant(MemoryTable::Value(m_details, r, QStringLiteral("decOutMoney")));
    }
    // Moves the selection to the first visible row if there was none or the filter has just hidden
    // it. Otherwise a change of payment mode could act on a row the user cannot see. A selection
    // that is still visible is kept.
    if (first >= 0 && (CurrentRow() < 0 || DBGridEh_Details->isRowHidden(CurrentRow())))
        DBGridEh_Details->setCurrentIndex(m_details->index(first, 0));
    Footer->Clear();
    Footer->SetText(QStringLiteral("decInMoney"), sumText(in));
    Footer->SetText(QStringLiteral("decInFundMoney"), sumText(fund));
    Footer->SetText(QStringLiteral("decOutMoney"), sumText(out));
    updateButtons();
}

// Counts by the hidden flags in the grid, so it is right only after applyFilter has set them.
int Tfm_CardSufficientWithdrawalDetails::ShownRowCount() const
{
    if (!m_listShown)
        return 0;
    int n = 0;
    for (int r = 0; r < m_details->rowCount(); ++r)
        if (!DBGridEh_Details->isRowHidden(r))
            ++n;
    return n;
}

// Gives -1 when no row is selected.
int Tfm_CardSufficientWithdrawalDetails::CurrentRow() const
{
    const QModelIndex i = DBGridEh_Details->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void Tfm_CardSufficientWithdrawalDetails::updateButtons()
{
    const int shown = ShownRowCount();
    Footer->setVisible(m_listShown);
    Btn_GetData->setEnabled(!m_listShown);
    // Showing withdrawals only leaves no deposit to change, so the button is off. With all rows
    // shown it stays on even if a withdrawal is selected, which is why the click handler checks
    // the row's type again.
    Btn_ChangePayMode->setEnabled(m_listShown && shown > 0 && !RadioButton_Out->isChecked() &&
                                  m_changesAllowed);
    StatusBar->setText(QStringLiteral("记录数: %1").arg(shown));
}

void Tfm_CardSufficientWithdrawalDetails::Btn_ChangePayModeClick()
{
    const int r = CurrentRow();
    // The row is copied out before any dialog opens, and the later steps work on this copy.
    const QVariantMap row = MemoryTable::Row(m_details, r);
    try {
        if (row.value(QStringLiteral("intType")).toInt() != TCardDayDeposits::TopUpRow) {
            Messenger().showMessage(QStringLiteral("当前记录不是存款记录"));
            return;
        }
        const int oldMode = row.value(QStringLiteral("intPayMode")).toInt();
        // Passed by reference: it goes in holding the present mode and comes back with the chosen
        // one. A false return ends the action with nothing changed.
        int newMode = oldMode;
        if (!Tfm_ChangeSufficientPayMode::ChoosePayMode(newMode, this))
            return;
        if (Messenger().ask(QStringLiteral("确定修改该次充值结算方式 ?"), IMessenger::Yes | IMessenger::No) !=
            IMessenger::Yes)
            return;
        // A charge on member credit needs an administrator where the shop
        // asks for one, as at card issue and top-up.
        if (newMode == toInt(PayMode::MemberCredit) && DM_Member && DM_Member->NeedVerifyMemberCredit() &&
            !TfrmInputPSW::AskPassword(
                1, 0,
                [](int id, const QString& password) {
                    // The dialog hands over the id as a number, while CheckUserPassword takes it
                    // as text.
                    return DMSys->CheckUserPassword(QString::number(id), password);
                },
                11, QStringLiteral("验证会员挂账"), QStringLiteral("管理员密码"), this)) {
            Messenger().showMessage(QStringLiteral("验证失败"));
            return;
        }
        // The order matters: a failed change throws, so the callback is not told of a day that did
        // not change. The callback is optional and therefore tested before the call.
        TCardDayDeposits::ChangePayMode(row, newMode);
        if (m_afterChange)
            m_afterChange(TCardDayDeposits::ChangedDay(row));
        Messenger().showMessage(QStringLiteral("更改充值结算方式完成"));
        // Reads the day again so that the new mode appears. The chosen radio button still applies,
        // since loading ends in applyFilter.
        Btn_GetDataClick();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
}
