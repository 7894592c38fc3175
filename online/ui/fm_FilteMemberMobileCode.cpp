/*
 * Builds a dialog that turns thirteen groups of radio buttons and inputs into a
 * TSmsMemberConditions, has TSmsMemberFilter find the matching members, and stores which of them
 * stay ticked. Control runs from Filter, which reads and validates the conditions and fills the
 * grid, to Confirm, which hands the rows over and closes the window. m_hasResult ties the steps
 * together: it says whether the grid answers the conditions now on screen. An edit to a condition
 * goes through discardResult, which empties the grid, so an outdated list can't be confirmed. The
 * two buttons run through runCommand, which turns exceptions into messages.
 */
#include "fm_FilteMemberMobileCode.h"

#include "core/Conversion.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/SingleThreadTask.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/ui/fm_DisposeWaitDlg.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace {

// Positions in the result model; the header captions and the items appended in Filter must keep
// this order. The first column carries two things, the tick and, under Qt::UserRole, the member id
// that Confirm reads back.
enum ResultColumnSmsFilter
{
    SelColumn,
    CodeColumn,
    NameColumn,
    MobileColumn
};

QLineEdit* numberEditSmsFilter(const QString& text, QWidget* parent)
{
    auto* e = new QLineEdit(text, parent);
    e->setMaximumWidth(70);
    return e;
}

// Keeps an empty box apart from a typed 0: blank gives nullopt, "0" gives 0.0, and text that is no
// number raises instead of being taken as 0.
std::optional<double> optionalFloatSmsFilter(const QLineEdit* e)
{
    const QString t = e->text().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return Conversion::ToFloatOrRaise(t);
}

// Prefers dm_Common's clock and falls back to this computer's date when dm_Common is absent.
QDate todaySmsFilter()
{
    return dm_Common ? dm_Common->GetNow().date() : QDate::currentDate();
}

} // namespace

// The condition groups go into a scroll area on the left, the result grid, the counts and the two
// buttons on the right. The order of construction matters, because discardResult touches the
// model, both buttons and both count labels, and the condition widgets call it through their
// signals.
Tfm_FilteMemberMobileCode::Tfm_FilteMemberMobileCode(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("过滤会员手机号码"));
    auto* main = new QHBoxLayout(this);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* host = new QWidget(scroll);
    // Runs while m_result and the buttons are still null. That works only because buildGroups
    // changes no widget after its signal is connected; filling lists or setting dates there would
    // call discardResult too early.
    buildGroups(host);
    scroll->setWidget(host);
    main->addWidget(scroll, 3);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("过滤后会员信息"), this));
    m_result = new QStandardItemModel(0, 4, this);
    m_result->setHorizontalHeaderLabels(
        {QStringLiteral("选"), QStringLiteral("编号"), QStringLiteral("会员姓名"), QStringLiteral("手机号码")});
    m_grid = new QTableView(this);
    m_grid->setModel(m_result);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(SelColumn, 30);
    right->addWidget(m_grid, 1);
    auto* status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("会员总数"), this));
    m_total = new QLabel(this);
    m_total->setMinimumWidth(50);
    status->addWidget(m_total);
    status->addWidget(new QLabel(QStringLiteral("选择数量"), this));
    m_selected = new QLabel(this);
    m_selected->setMinimumWidth(50);
    status->addWidget(m_selected);
    status->addStretch();
    right->addLayout(status);
    auto* buttons = new QHBoxLayout;
    m_filter = new QPushButton(QStringLiteral("根据条件过滤会员"), this);
    m_select = new QPushButton(QStringLiteral("选择发送号码"), this);
    buttons->addWidget(m_filter);
    buttons->addWidget(m_select);
    right->addLayout(buttons);
    main->addLayout(right, 2);

    connect(m_filter, &QPushButton::clicked, this, [this] { runCommand(&Tfm_FilteMemberMobileCode::Filter); });
    connect(m_select, &QPushButton::clicked, this, [this] { runCommand(&Tfm_FilteMemberMobileCode::Confirm); });
    // Ticking or unticking a member changes an item of the model, so this keeps the selected count
    // in step without a new search.
    connect(m_result, &QStandardItemModel::itemChanged, this, [this] { updateCounts(); });

    // Must stay behind the creation of the model, labels and buttons: filling the inputs already
    // fires their change signals into discardResult.
    prepare();
    resize(960, 640);
}

// Returns a reference to one static value, so assigning to it changes the minimum for later
// searches in every window of the process. It starts at 3.
int& Tfm_FilteMemberMobileCode::MinimumWaitSeconds()
{
    static int seconds = 3;
    return seconds;
}

// An invalid connection is replaced by the one DMSys holds. The result is read from the window
// after exec returns, so closing it without Confirm gives false.
bool Tfm_FilteMemberMobileCode::Execute(const QSqlDatabase& db)
{
    Tfm_FilteMemberMobileCode window(db.isValid() ? db : DMSys->Connection());
    window.exec();
    return window.Confirmed();
}

// Appends an option and an empty input list together, which keeps options and inputs the same
// length; updateControls indexes both with one counter. The position in the list is the number
// that chosen returns, so the order of the calls defines the option codes used in Conditions.
QRadioButton* Tfm_FilteMemberMobileCode::addOption(Group group, const QString& caption, QLayout* layout)
{
    GroupWidgets& g = m_groups[group];
    auto* b = new QRadioButton(caption, g.box);
    // The first option is checked before its signal is connected, so this initial tick doesn't
    // reach discardResult. Sharing the group box as parent makes the options of one group exclude
    // each other.
    if (g.options.isEmpty())
        b->setChecked(true);
    g.options << b;
    g.inputs << QList<QWidget*>();
    layout->addWidget(b);
    // Switching options toggles two buttons, one off and one on. Reacting to the one that goes on
    // discards the result once per switch.
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            discardResult();
    });
    return b;
}

// Attaches the input to the option added last, so it has to be called after that option's
// addOption and before the next one. With no option in the group yet, last() would have no list to
// return.
void Tfm_FilteMemberMobileCode::bindInput(Group group, QWidget* input)
{
    m_groups[group].inputs.last() << input;
    // Each widget type has its own change signal. For line edits it is textEdited, which fires on
    // typing but not on setText, so a text set by code leaves the current result standing.
    // QDateEdit is covered by its base QDateTimeEdit.
    if (auto* e = qobject_cast<QLineEdit*>(input))
        connect(e, &QLineEdit::textEdited, this, &Tfm_FilteMemberMobileCode::discardResult);
    else if (auto* c = qobject_cast<QComboBox*>(input))
        connect(c, &QComboBox::currentIndexChanged, this, &Tfm_FilteMemberMobileCode::discardResult);
    else if (auto* d = qobject_cast<QDateTimeEdit*>(input))
        connect(d, &QDateTimeEdit::dateTimeChanged, this, &Tfm_FilteMemberMobileCode::discardResult);
    else if (auto* l = qobject_cast<QListWidget*>(input))
        connect(l, &QListWidget::itemChanged, this, &Tfm_FilteMemberMobileCode::discardResult);
}

// Creates all group boxes first, then fills them one by one. The titles follow the order of the
// Group enum, because a group's enum value is used directly as its index in m_groups.
void Tfm_FilteMemberMobileCode::buildGroups(QWidget* host)
{
    auto* column = new QVBoxLayout(host);
    const QStringList titles{QStringLiteral("会员性别"), QStringLiteral("办卡状态"), QStringLiteral("会员生日"),
                             QStringLiteral("挂帐情况"), QStringLiteral("建档日期"), QStringLiteral("持卡类型"),
                             QStringLiteral("会员卡种"), QStringLiteral("办卡员工"), QStringLiteral("余额不足"),
                             QStringLiteral("积分余额"), QStringLiteral("定期项目"), QStringLiteral("长期未消费"),
                             QStringLiteral("总体情况")};
    const QList<QPair<QString, int>> boxes{{QStringLiteral("会员属性过滤"), 5},
                                           {QStringLiteral("会员所持会员卡过滤"), 5},
                                           {QStringLiteral("会员接受服务项目"), 1},
                                           {QStringLiteral("会员消费情况"), 2}};
    int next = 0;
    QList<QGroupBox*> outer;
    for (const auto& [title, count] : boxes) {
        auto* box = new QGroupBox(title, host);
        auto* inner = new QVBoxLayout(box);
        // The running index next is not reset between outer boxes. With counts 5, 5, 1 and 2 the
        // first box takes titles 0 to 4 (Sex to Created), the second 5 to 9 (CardTypes to Points),
        // the third 10 and the last 11 and 12.
        for (int i = 0; i < count; ++i, ++next) {
            GroupWidgets g;
            g.box = new QGroupBox(titles.at(next), box);
            inner->addWidget(g.box);
            m_groups << g;
        }
        column->addWidget(box);
    }
    column->addStretch();

    // Gives a group a one-line layout and its option 0, "全部". As that option comes first, the
    // options added by the caller count from 1, and it has no inputs of its own.
    auto row = [this](Group group) {
        auto* l = new QHBoxLayout(m_groups[group].box);
        l->setContentsMargins(4, 2, 4, 2);
        addOption(group, QStringLiteral("全部"), l);
        return l;
    };
    auto label = [](const QString& text, QHBoxLayout* l) { l->addWidget(new QLabel(text)); };
    auto input = [this](Group group, QWidget* w, QHBoxLayout* l) {
        l->addWidget(w);
        bindInput(group, w);
    };

    QHBoxLayout* l = row(Sex);
    addOption(Sex, QStringLiteral("女性会员"), l);
    addOption(Sex, QStringLiteral("男性会员"), l);
    l->addStretch();

    l = row(CardState);
    addOption(CardState, QStringLiteral("有卡会员"), l);
    addOption(CardState, QStringLiteral("无卡会员"), l);
    l->addStretch();

    l = row(Birthday);
    addOption(Birthday, QStringLiteral("生日是今天"), l);
    addOption(Birthday, QStringLiteral("生日是"), l);
    m_birthdayDays = numberEditSmsFilter(QStringLiteral("1"), host);
    input(Birthday, m_birthdayDays, l);
    label(QStringLiteral("天之后"), l);
    l->addStretch();

    l = row(Credit);
    addOption(Credit, QStringLiteral("无挂帐"), l);
    addOption(Credit, QStringLiteral("挂帐金额 大于"), l);
    m_creditMin = numberEditSmsFilter(QStringLiteral("0"), host);
    input(Credit, m_creditMin, l);
    label(QStringLiteral("小于"), l);
    m_creditMax = numberEditSmsFilter(QString(), host);
    input(Credit, m_creditMax, l);
    l->addStretch();

    l = row(Created);
    addOption(Created, QStringLiteral("建档日期在"), l);
    m_createdBefore = new QDateTimeEdit(host);
    m_createdBefore->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_createdBefore->setCalendarPopup(true);
    input(Created, m_createdBefore, l);
    label(QStringLiteral("之前"), l);
    m_createdAfter = new QDateTimeEdit(host);
    m_createdAfter->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_createdAfter->setCalendarPopup(true);
    input(Created, m_createdAfter, l);
    label(QStringLiteral("之后"), l);
    l->addStretch();

    {
        // Built by hand instead of with row, because the list needs a line of its own below the
        // options. The list is bound after the second option, so it is enabled only while that
        // option is chosen.
        auto* v = new QVBoxLayout(m_groups[CardTypes].box);
        v->setContentsMargins(4, 2, 4, 2);
        auto* h = new QHBoxLayout;
        addOption(CardTypes, QStringLiteral("全部"), h);
        addOption(CardTypes, QStringLiteral("会员持有的卡类型(可多选)"), h);
        h->addStretch();
        v->addLayout(h);
        m_cardTypes = new QListWidget(host);
        m_cardTypes->setFlow(QListView::TopToBottom);
        m_cardTypes->setViewMode(QListView::ListMode);
        m_cardTypes->setMaximumHeight(90);
        v->addWidget(m_cardTypes);
        bindInput(CardTypes, m_cardTypes);
    }

    l = row(CardKind);
    addOption(CardKind, QStringLiteral("金额卡"), l);
    addOption(CardKind, QStringLiteral("次卡"), l);
    l->addStretch();

    l = row(Issuer);
    addOption(Issuer, QStringLiteral("办卡员工"), l);
    m_employee = new QComboBox(host);
    m_employee->setMinimumWidth(120);
    input(Issuer, m_employee, l);
    l->addStretch();

    l = row(LowBalance);
    addOption(LowBalance, QStringLiteral("余额不足"), l);
    label(QStringLiteral("储值账户余额不足"), l);
    m_moneyLimit = numberEditSmsFilter(QStringLiteral("0"), host);
    input(LowBalance, m_moneyLimit, l);
    label(QStringLiteral("的卡"), l);
    label(QStringLiteral("次卡剩余次数不足"), l);
    m_timesLimit = numberEditSmsFilter(QStringLiteral("0"), host);
    input(LowBalance, m_timesLimit, l);
    label(QStringLiteral("次的卡"), l);
    l->addStretch();

    l = row(Points);
    addOption(Points, QStringLiteral("积分余额 大于"), l);
    m_pointsMin = numberEditSmsFilter(QStringLiteral("0"), host);
    input(Points, m_pointsMin, l);
    label(QStringLiteral("小于"), l);
    m_pointsMax = numberEditSmsFilter(QString(), host);
    input(Points, m_pointsMax, l);
    l->addStretch();

    l = row(Periodic);
    addOption(Periodic, QStringLiteral("在"), l);
    m_periodicDays = numberEditSmsFilter(QStringLiteral("7"), host);
    input(Periodic, m_periodicDays, l);
    label(QStringLiteral("天之前  做过"), l);
    m_item = new QComboBox(host);
    m_item->setMinimumWidth(120);
    input(Periodic, m_item, l);
    label(QStringLiteral("项目"), l);
    label(QStringLiteral("的"), l);
    m_periodicRange = numberEditSmsFilter(QStringLiteral("1"), host);
    input(Periodic, m_periodicRange, l);
    label(QStringLiteral("天之内"), l);
    l->addStretch();

    l = row(Absent);
    addOption(Absent, QStringLiteral("在最近"), l);
    m_absentDays = numberEditSmsFilter(QStringLiteral("7"), host);
    input(Absent, m_absentDays, l);
    label(QStringLiteral("天内未进行消费"), l);
    l->addStretch();

    {
        auto* v = new QVBoxLayout(m_groups[Spending].box);
        v->setContentsMargins(4, 2, 4, 2);
        auto* h = new QHBoxLayout;
        addOption(Spending, QStringLiteral("全部"), h);
        addOption(Spending, QStringLiteral("时间段"), h);
        m_spendFrom = new QDateEdit(host);
        m_spendFrom->setCalendarPopup(true);
        h->addWidget(m_spendFrom);
        bindInput(Spending, m_spendFrom);
        h->addWidget(new QLabel(QStringLiteral("至")));
        m_spendTo = new QDateEdit(host);
        m_spendTo->setCalendarPopup(true);
        h->addWidget(m_spendTo);
        bindInput(Spending, m_spendTo);
        h->addWidget(new QLabel(QStringLiteral("之间,")));
        h->addStretch();
        // The labels of this line were made without a parent; joining the box's layout here gives
        // them the group box as parent, which then owns them.
        v->addLayout(h);
        auto* h2 = new QHBoxLayout;
        h2->addWidget(new QLabel(QStringLiteral("消费金额 大于")));
        m_spendMin = numberEditSmsFilter(QStringLiteral("0"), host);
        h2->addWidget(m_spendMin);
        bindInput(Spending, m_spendMin);
        h2->addWidget(new QLabel(QStringLiteral("小于")));
        m_spendMax = numberEditSmsFilter(QString(), host);
        h2->addWidget(m_spendMax);
        bindInput(Spending, m_spendMax);
        h2->addStretch();
        v->addLayout(h2);
    }
}

// Loads the choices and the starting dates. Without dm_DAO the three lists stay empty, while the
// dates are still set. Filling fires the change signals bound in buildGroups; the repeated
// discardResult calls do no harm, as there is no result yet.
void Tfm_FilteMemberMobileCode::prepare()
{
    if (dm_DAO) {
        TPickList types;
        dm_DAO->FillCardTypeList(types, 0);
        for (int i = 0; i < types.count(); ++i) {
            auto* item = new QListWidgetItem(types.textAt(i), m_cardTypes);
            item->setData(Qt::UserRole, types.idAt(i));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        TPickList employees;
        dm_DAO->FillEmployeeList(employees, 0);
        for (int i = 0; i < employees.count(); ++i)
            m_employee->addItem(employees.textAt(i), employees.idAt(i));
        // With employees loaded the first one is preselected, so choosing the issuer option has a
        // value at once.
        m_employee->setCurrentIndex(employees.isEmpty() ? -1 : 0);
        TPickList items;
        dm_DAO->FillServiceItemList(items);
        for (int i = 0; i < items.count(); ++i)
            m_item->addItem(items.textAt(i), items.idAt(i));
        // The first addItem made entry 0 current by itself. Going back to -1 leaves no service
        // item chosen, which Conditions reports as id 0 until the operator picks one.
        m_item->setCurrentIndex(-1);
    }
    const QDate today = todaySmsFilter();
    m_createdBefore->setDateTime(QDateTime(today, QTime(0, 0)));
    m_createdAfter->setDateTime(QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
    m_spendFrom->setDate(today);
    m_spendTo->setDate(today.addDays(1));
    // Brings buttons, inputs and counts into their starting state, even when none of the calls
    // above fired a signal.
    discardResult();
}

// Gives the index of the checked option, and 0, the unrestricted option, if none is checked.
int Tfm_FilteMemberMobileCode::chosen(Group group) const
{
    const GroupWidgets& g = m_groups.at(group);
    for (int i = 0; i < g.options.size(); ++i)
        if (g.options.at(i)->isChecked())
            return i;
    return 0;
}

// Copies the widgets into a plain value that a worker thread can use without touching the window.
// Number boxes are parsed only when their option is chosen, so leftover text in a disabled box
// can't raise. Dates, ticked card types and the issuer can't fail to parse and are copied
// regardless; their On flags tell whether they count.
TSmsMemberConditions Tfm_FilteMemberMobileCode::Conditions() const
{
    TSmsMemberConditions c;
    c.Sex = chosen(Sex);
    c.CardState = chosen(CardState);
    c.Birthday = chosen(Birthday);
    // Only option 2 has a number: with "生日是 1 天之后" chosen, Birthday is 2 and BirthdayDays is 1.
    // For options 0 and 1 BirthdayDays keeps its default.
    if (c.Birthday == 2)
        c.BirthdayDays = Conversion::ToIntOrRaise(m_birthdayDays->text().trimmed());
    c.Credit = chosen(Credit);
    if (c.Credit == 2) {
        // The two limits treat a blank differently: an empty lower box becomes 0.0, an empty upper
        // box stays unset. So "0" and blank means a minimum of 0 and no maximum value.
        c.CreditMin = optionalFloatSmsFilter(m_creditMin).value_or(0.0);
        c.CreditMax = optionalFloatSmsFilter(m_creditMax);
    }
    c.CreatedOn = chosen(Created) == 1;
    c.CreatedBefore = m_createdBefore->dateTime();
    c.CreatedAfter = m_createdAfter->dateTime();
    c.CardTypesOn = chosen(CardTypes) == 1;
    for (int i = 0; i < m_cardTypes->count(); ++i)
        if (m_cardTypes->item(i)->checkState() == Qt::Checked)
            c.CardTypeIds << m_cardTypes->item(i)->data(Qt::UserRole).toInt();
    c.CardKind = chosen(CardKind);
    c.IssuerOn = chosen(Issuer) == 1;
    // With no employee current, currentData is an invalid QVariant and the id becomes 0.
    c.IssuerId = m_employee->currentData().toInt();
    c.LowBalanceOn = chosen(LowBalance) == 1;
    if (c.LowBalanceOn) {
        c.MoneyLimit = Conversion::ToFloatOrRaise(m_moneyLimit->text().trimmed());
        c.TimesLimit = Conversion::ToIntOrRaise(m_timesLimit->text().trimmed());
    }
    c.PointsOn = chosen(Points) == 1;
    if (c.PointsOn) {
        c.PointsMin = optionalFloatSmsFilter(m_pointsMin);
        c.PointsMax = optionalFloatSmsFilter(m_pointsMax);
    }
    c.PeriodicOn = chosen(Periodic) == 1;
    if (c.PeriodicOn) {
        // An unpicked service item gives id 0, and then the two day boxes are not parsed. A bad
        // number in them therefore raises only once an item is chosen.
        c.PeriodicItemId = m_item->currentIndex() < 0 ? 0 : m_item->currentData().toInt();
        if (c.PeriodicItemId > 0) {
            c.PeriodicDays = Conversion::ToIntOrRaise(m_periodicDays->text().trimmed());
            c.PeriodicRange = Conversion::ToIntOrRaise(m_periodicRange->text().trimmed());
        }
    }
    c.AbsentOn = chosen(Absent) == 1;
    if (c.AbsentOn)
        c.AbsentDays = Conversion::ToIntOrRaise(m_absentDays->text().trimmed());
    c.SpendingOn = chosen(Spending) == 1;
    if (c.SpendingOn) {
        c.SpendFrom = m_spendFrom->date();
        c.SpendTo = m_spendTo->date();
        c.SpendMin = optionalFloatSmsFilter(m_spendMin);
        c.SpendMax = optionalFloatSmsFilter(m_spendMax);
    }
    return c;
}

// Called on a change of conditions. The flag is cleared first because updateControls and
// updateCounts both read it: filtering becomes possible again, confirming doesn't, and the counts
// go blank.
void Tfm_FilteMemberMobileCode::discardResult()
{
    m_hasResult = false;
    m_result->removeRows(0, m_result->rowCount());
    updateControls();
    updateCounts();
}

// Enables only the inputs that belong to the checked option of each group. The two buttons take
// turns: Filter is open while there is no result, Confirm once there is one with at least one row.
// Rows count here, not ticks.
void Tfm_FilteMemberMobileCode::updateControls()
{
    for (const GroupWidgets& g : m_groups)
        for (int i = 0; i < g.options.size(); ++i)
            for (QWidget* w : g.inputs.at(i))
                w->setEnabled(g.options.at(i)->isChecked());
    m_filter->setEnabled(!m_hasResult);
    m_select->setEnabled(m_hasResult && m_result->rowCount() > 0);
}

// Blank labels mean that no search has been made for these conditions, while 0 means that one
// found nobody. After a search with 5 members, unticking 2 shows 5 and 3.
void Tfm_FilteMemberMobileCode::updateCounts()
{
    if (!m_hasResult) {
        m_total->clear();
        m_selected->clear();
        return;
    }
    int ticked = 0;
    for (int r = 0; r < m_result->rowCount(); ++r)
        if (m_result->item(r, SelColumn)->checkState() == Qt::Checked)
            ++ticked;
    m_total->setText(QString::number(m_result->rowCount()));
    m_selected->setText(QString::number(ticked));
}

// Catches what a command raises, since an exception must not travel out of a slot into Qt's event
// loop. Code calling Filter or Confirm directly gets the exception itself.
void Tfm_FilteMemberMobileCode::runCommand(void (Tfm_FilteMemberMobileCode::*command)())
{
    try {
        (this->*command)();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Critical);
    }
}

// Clears the old result before reading the conditions, so a bad input, a failed search or a
// stopped one leaves an empty grid with the filter button enabled for another try. Rows are added
// only after the search has succeeded.
void Tfm_FilteMemberMobileCode::Filter()
{
    m_hasResult = false;
    m_result->removeRows(0, m_result->rowCount());
    updateControls();
    updateCounts();
    const TSmsMemberConditions c = Conditions();
    TSmsMemberFilter::Validate(c);
    m_grid->setUpdatesEnabled(false);
    // Read once here and passed on, so the worker needs no access to dm_Common and the whole
    // search uses one date.
    const QDate today = todaySmsFilter();

    QList<TSmsMemberRow> rows;
    if (fm_DisposeWaitDlg && DMSys) {
        // The worker reads on a connection of its own; the grid takes the
        // rows once it is done.
        auto found = std::make_shared<QList<TSmsMemberRow>>();
        // A Qt SQL connection may be used only in the thread that created it, so the worker gets
        // the connection string and not m_db.
        const QString connectionString = DMSys->ConnectionString();
        // Comes before the thread starts, because a quick worker can report its result before
        // ShowWait is reached.
        fm_DisposeWaitDlg->PrepareWait();
        // Captures copies and the shared list, not the window. If the operator stops the wait and
        // the dialog goes away, a worker still running writes into a list that its own pointer
        // keeps alive. The list is filled before success is reported, and exceptions are turned
        // into a failed report, as they can't cross threads by themselves.
        TSingleThreadTask::RunMethod([found, connectionString, c, today] {
            try {
                *found = TSmsMemberFilter::FindOnOwnConnection(connectionString, c, today);
                fm_DisposeWaitDlg->ReportResult(true, QString());
            } catch (const std::exception& e) {
                fm_DisposeWaitDlg->ReportResult(false, ErrorText(e));
            }
        });
        QString error;
        const int result =
            fm_DisposeWaitDlg->ShowWait(QStringLiteral("提取符合指定条件的会员"), &error, 0, MinimumWaitSeconds());
        // Updates are switched on again before the outcome is checked; otherwise raising below
        // would leave the grid frozen.
        m_grid->setUpdatesEnabled(true);
        if (result == Tfm_DisposeWaitDlg::Failed)
            RaiseError(QStringLiteral("处理出错: %1").arg(error));
        if (result == Tfm_DisposeWaitDlg::Stopped)
            RaiseError(QStringLiteral("处理被人工终止"));
        rows = *found;
    } else {
        // Without the wait dialog or DMSys the search runs here on m_db and blocks the window.
        // Painting is restored first, since Find may raise.
        m_grid->setUpdatesEnabled(true);
        rows = TSmsMemberFilter::Find(m_db, c, today);
    }

    for (const TSmsMemberRow& r : rows) {
        // The item is set up completely before it joins the model, so no itemChanged signal, and
        // no recount, is fired for each row. Members start ticked, and the operator removes the
        // unwanted ones.
        auto* sel = new QStandardItem;
        sel->setCheckable(true);
        sel->setCheckState(Qt::Checked);
        sel->setEditable(false);
        sel->setData(r.MemberId, Qt::UserRole);
        QList<QStandardItem*> items{sel, new QStandardItem(r.Code), new QStandardItem(r.Name),
                                    new QStandardItem(r.MobileCode)};
        for (int i = 1; i < items.size(); ++i)
            items.at(i)->setEditable(false);
        m_result->appendRow(items);
    }
    // Set even when nobody was found: the total then shows 0 and both buttons stay disabled until
    // a condition changes. It has to precede updateControls and updateCounts, which depend on it.
    m_hasResult = true;
    if (m_result->rowCount() > 0)
        m_grid->setCurrentIndex(m_result->index(0, SelColumn));
    m_grid->viewport()->update();
    updateControls();
    updateCounts();
}

// Hands over all rows, unticked ones too, with Selected telling them apart. Only the id and the
// tick are filled in; code, name and mobile number keep their defaults, so StoreSelection can't
// take them from here.
void Tfm_FilteMemberMobileCode::Confirm()
{
    QList<TSmsMemberRow> rows;
    for (int r = 0; r < m_result->rowCount(); ++r) {
        TSmsMemberRow row;
        row.MemberId = m_result->item(r, SelColumn)->data(Qt::UserRole).toInt();
        row.Selected = m_result->item(r, SelColumn)->checkState() == Qt::Checked;
        rows << row;
    }
    TSmsMemberFilter::StoreSelection(m_db, rows);
    // Reached only if storing succeeded. When StoreSelection raises, the window stays open with
    // its ticks and Confirmed remains false.
    m_confirmed = true;
    accept();
}
