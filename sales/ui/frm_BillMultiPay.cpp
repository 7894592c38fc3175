#include "sales/ui/frm_BillMultiPay.h"

#include "sales/TimeCardPayOperation.h"

#include "core/Conversion.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/SharedCodes.h"
#include "sales/TimeCardPayOperation.h"
#include "sales/ui/PaymentDialogs.h"
#include "sales/ui/fm_BillMultiPayInput.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// One set of handlers for the whole process, created at the first call. It is returned by
// reference, so a handler assigned through it is seen by every frame; the code below tests a
// handler before calling it.
TPaymentDialogs& PaymentDialogs()
{
    static TPaymentDialogs dialogs;
    return dialogs;
}

namespace {

using namespace PayModeCodes;

const QString kRed = QStringLiteral("color: red;");

QString moneyTextBillMultiPay(Money m)
{
    return m.toString(2);
}

QLabel* valueLabelBillMultiPay(QWidget* parent, int width = 80)
{
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(width);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

// Selects an editor's whole text when it is entered.
class SelectAllOnFocus : public QObject
{
public:
    using QObject::QObject;
    // The selection is queued because a click gives the focus first and then places the cursor,
    // which would clear a selection made right here. Returning false lets the editor handle the
    // event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
        return false;
    }
};

} // namespace

// The frame owns its payment here. m_ownPay must stay declared before m_pay in the class, since
// members are built in that order and m_pay refers to the object m_ownPay holds.
Tfrm_BillMultiPay::Tfrm_BillMultiPay(QWidget* parent)
    : QWidget(parent), m_ownPay(std::make_unique<TBillMultiPay>()), m_pay(*m_ownPay)
{
    build();
    m_pay.OnChanged = [this] { RefreshView(); };
    RefreshView();
}

// m_ownPay stays empty and the frame only borrows the payment. OnChanged is a single callback, so
// setting it here replaces whatever was set before.
Tfrm_BillMultiPay::Tfrm_BillMultiPay(TBillMultiPay& payment, QWidget* parent)
    : QWidget(parent), m_pay(payment)
{
    build();
    m_pay.OnChanged = [this] { RefreshView(); };
    RefreshView();
}

// The callback captures this frame, and a borrowed payment lives on after it; without the reset
// its next change would call into a destroyed widget.
Tfrm_BillMultiPay::~Tfrm_BillMultiPay()
{
    m_pay.OnChanged = nullptr;
}

// The connection is also kept here because the several-lines dialog and the member chooser are
// handed it directly.
void Tfrm_BillMultiPay::SetConnection(const QSqlDatabase& db)
{
    m_db = db;
    m_pay.SetConnection(db);
}

// Creates all rows at once, for editing, for the old time card and for a saved bill; RefreshView
// later decides which of them show. It must run before the first RefreshView, which uses these
// widgets without checking them.
void Tfrm_BillMultiPay::build()
{
    auto* selectAll = new SelectAllOnFocus(this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* left = new QVBoxLayout;
    m_modeCaption = new QLabel(QStringLiteral("结算方式"), this);
    m_modeBox = new QComboBox(this);
    m_modeBox->setMinimumWidth(120);
    left->addWidget(m_modeCaption);
    left->addWidget(m_modeBox);
    left->addStretch();
    outer->addLayout(left);

    auto* right = new QVBoxLayout;
    // The current line.
    m_editRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_editRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_amountPanel = new QWidget(m_editRow);
    auto* amountRow = new QHBoxLayout(m_amountPanel);
    amountRow->setContentsMargins(0, 0, 0, 0);
    m_amountCaption = new QLabel(QStringLiteral("金额"), m_amountPanel);
    m_amount = new QLineEdit(m_amountPanel);
    m_amount->setAlignment(Qt::AlignRight);
    m_amount->setMaximumWidth(110);
    m_amount->installEventFilter(selectAll);
    m_secondCaption = new QLabel(m_amountPanel);
    m_secondValue = valueLabelBillMultiPay(m_amountPanel);
    amountRow->addWidget(m_amountCaption);
    amountRow->addWidget(m_amount);
    amountRow->addWidget(m_secondCaption);
    amountRow->addWidget(m_secondValue);
    m_swipeButton = new QPushButton(QStringLiteral("当前未绑定会员卡 现在刷卡"), m_editRow);
    m_swipeButton->setStyleSheet(kRed);
    m_timeItemsButton = new QPushButton(QStringLiteral("计次设置"), m_editRow);
    m_memberButton = new QPushButton(QStringLiteral("选择会员"), m_editRow);
    row->addWidget(m_timeItemsButton);
    row->addWidget(m_amountPanel);
    row->addWidget(m_swipeButton);
    row->addWidget(m_memberButton);

    m_otherPanel = new QWidget(m_editRow);
    auto* other = new QHBoxLayout(m_otherPanel);
    other->setContentsMargins(0, 0, 0, 0);
    other->addWidget(new QLabel(QStringLiteral("其他方式结算金额"), m_otherPanel));
    m_otherMoney = valueLabelBillMultiPay(m_otherPanel);
    other->addWidget(m_otherMoney);
    row->addWidget(m_otherPanel);

    m_unpaidPanel = new QWidget(this);
    auto* unpaid = new QHBoxLayout(m_unpaidPanel);
    unpaid->setContentsMargins(0, 0, 0, 0);
    m_unpaidCaption = new QLabel(QStringLiteral("当前未结算金额"), m_unpaidPanel);
    m_unpaid = valueLabelBillMultiPay(m_unpaidPanel);
    unpaid->addWidget(m_unpaidCaption);
    unpaid->addWidget(m_unpaid);
    m_otherButton = new QPushButton(QStringLiteral("其他方式"), this);
    m_restartButton = new QPushButton(QStringLiteral("初始结算"), this);

    // The old time card's row.
    m_timesRow = new QWidget(this);
    auto* times = new QHBoxLayout(m_timesRow);
    times->setContentsMargins(0, 0, 0, 0);
    m_times = new QLineEdit(m_timesRow);
    m_times->setAlignment(Qt::AlignRight);
    m_times->setMaximumWidth(70);
    m_times->installEventFilter(selectAll);
    m_timesLeft = valueLabelBillMultiPay(m_timesRow, 50);
    m_timesUnpaid = valueLabelBillMultiPay(m_timesRow, 50);
    m_timesRestart = new QPushButton(QStringLiteral("初始结算"), m_timesRow);
    times->addWidget(new QLabel(QStringLiteral("结算次数"), m_timesRow));
    times->addWidget(m_times);
    times->addWidget(new QLabel(QStringLiteral("支后剩余次数"), m_timesRow));
    times->addWidget(m_timesLeft);
    times->addWidget(new QLabel(QStringLiteral("当前未结算次数"), m_timesRow));
    times->addWidget(m_timesUnpaid);
    times->addWidget(m_timesRestart);
    times->addStretch();

    // A saved bill.
    m_savedRow = new QWidget(this);
    auto* saved = new QHBoxLayout(m_savedRow);
    saved->setContentsMargins(0, 0, 0, 0);
    m_savedTotal = valueLabelBillMultiPay(m_savedRow);
    m_savedDetails = new QPushButton(QStringLiteral("结算明细"), m_savedRow);
    m_savedCardCaption = new QLabel(QStringLiteral("绑定卡卡金余额"), m_savedRow);
    m_savedCardValue = valueLabelBillMultiPay(m_savedRow);
    m_savedTimesCaption = new QLabel(QStringLiteral("结算次数"), m_savedRow);
    m_savedTimes = new QLabel(m_savedRow);
    m_savedCardTimesCaption = new QLabel(QStringLiteral("绑定卡剩余次数"), m_savedRow);
    m_savedCardTimes = new QLabel(m_savedRow);
    saved->addWidget(new QLabel(QStringLiteral("结算总额"), m_savedRow));
    saved->addWidget(m_savedTotal);
    saved->addWidget(m_savedDetails);
    saved->addWidget(m_savedCardCaption);
    saved->addWidget(m_savedCardValue);
    saved->addWidget(m_savedTimesCaption);
    saved->addWidget(m_savedTimes);
    saved->addWidget(m_savedCardTimesCaption);
    saved->addWidget(m_savedCardTimes);
    saved->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(m_editRow);
    top->addWidget(m_unpaidPanel);
    top->addWidget(m_otherButton);
    top->addWidget(m_restartButton);
    top->addStretch();
    right->addLayout(top);
    right->addWidget(m_timesRow);
    right->addWidget(m_savedRow);
    right->addStretch();
    outer->addLayout(right, 1);

    // Inside a dialog, push buttons are auto-default, so Enter in the amount or times editor could
    // click one of them instead of just finishing the entry.
    for (QPushButton* b : {m_swipeButton, m_timeItemsButton, m_memberButton, m_otherButton, m_restartButton,
                           m_timesRestart, m_savedDetails})
        b->setAutoDefault(false);

    // The activated signal comes from the user's choice only, so the setCurrentIndex calls in
    // rebuildModeBox do not pick a mode again. The mode is taken from the item data, as the
    // position depends on which modes are offered.
    connect(m_modeBox, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { PickPayMode(m_modeBox->itemData(index).toInt()); });
    connect(m_amount, &QLineEdit::editingFinished, this, [this] { typeAmount(m_amount); });
    connect(m_times, &QLineEdit::editingFinished, this, &Tfrm_BillMultiPay::typeTimes);
    connect(m_swipeButton, &QPushButton::clicked, this, &Tfrm_BillMultiPay::SwipeCard);
    connect(m_memberButton, &QPushButton::clicked, this, &Tfrm_BillMultiPay::ChooseMember);
    connect(m_timeItemsButton, &QPushButton::clicked, this, &Tfrm_BillMultiPay::SetTimeItems);
    connect(m_otherButton, &QPushButton::clicked, this, &Tfrm_BillMultiPay::OpenOtherModes);
    connect(m_savedDetails, &QPushButton::clicked, this, &Tfrm_BillMultiPay::OpenOtherModes);
    connect(m_restartButton, &QPushButton::clicked, this, &Tfrm_BillMultiPay::RestartPayment);
    connect(m_timesRestart, &QPushButton::clicked, this, &Tfrm_BillMultiPay::RestartPayment);
}

// ---------------------------------------------------------------- the mode box

void Tfrm_BillMultiPay::rebuildModeBox()
{
    // A read-only payment lists all modes, so that a mode no longer offered can still be found;
    // otherwise only the offered ones are listed.
    const TBillMultiPayModel& m = m_pay.Model();
    TPickList modes = m_pay.IsReadOnly() ? m.PayModes() : m.OfferedPayModes();
    const bool package = m.Totals().intCurrAvailableCardID > 0;
    const int selected = m_pay.SelectedPayMode();
    // Rebuilt only when the offer changed.
    const int key = qHash(modes.texts().join(QLatin1Char(','))) ^ (package ? 1 : 0);
    // The key mixes the mode texts with the package flag, because a package card changes the
    // caption of the stored-value mode while the list itself may stay the same. The count is
    // compared too, as a second sign that the box is out of date.
    if (key != m_boxModesKey || m_modeBox->count() != modes.count()) {
        m_boxModesKey = key;
        m_modeBox->clear();
        for (int i = 0; i < modes.count(); ++i) {
            const int mode = modes.idAt(i);
            m_modeBox->addItem(package && mode == kStoredValue ? QStringLiteral("卡金结算") : modes.textAt(i),
                               mode);
        }
    }
    // findData gives -1 for a mode that is not in the box, which leaves the box without a choice;
    // mode 0 means none is selected and gets the same result.
    m_modeBox->setCurrentIndex(m_modeBox->findData(selected));
    if (selected == 0)
        m_modeBox->setCurrentIndex(-1);
}

TPickList Tfrm_BillMultiPay::DialogPayModes() const
{
    const TBillMultiPayModel& m = m_pay.Model();
    const int first = m.LineCount() > 0 ? m.Line(0).intPayMode : 0;
    const bool package = m.Totals().intCurrAvailableCardID > 0;
    TPickList out;
    for (int i = 0; i < m.PayModes().count(); ++i) {
        const int mode = m.PayModes().idAt(i);
        if (mode == kOldTimeCard || mode == kCounted || (mode == kCash && first == kCash) ||
            (mode == kPoints && first == kPoints))
            continue;
        out.append(package && mode == kStoredValue ? QStringLiteral("卡金账户") : m.PayModes().textAt(i),
                   mode);
    }
    return out;
}

// ---------------------------------------------------------------- the screen

bool Tfrm_BillMultiPay::somethingToPay() const
{
    // A bill may owe money, old time-card times or items payable by times; any one of them is
    // enough, so a bill with zero money can still need settling.
    const TPayTotals& t = m_pay.Model().Totals();
    return t.decShouldPayMoney > Money() || t.intShouldPayTime_Old > 0 || t.intShouldItemTimePayItems > 0;
}

// Sets the whole frame from the payment, so it can be called after any change and in any state. It
// changes no payment data.
void Tfrm_BillMultiPay::RefreshView()
{
    if (m_detached)
        return;
    // Hiding or disabling an editor that has the focus can make it emit editingFinished. This flag
    // makes typeAmount and typeTimes ignore that instead of writing to the model in the middle of
    // a refresh.
    m_refreshing = true;
    const TBillMultiPayModel& m = m_pay.Model();
    const TPayTotals& t = m.Totals();
    const bool readOnly = m_pay.IsReadOnly();
    const bool hasLine = m.LineCount() > 0;
    // Without lines an empty line stands in, so the fields below can be read without a check.
    // Calls that take a line index still need hasLine.
    const TPayLine line = hasLine ? m.Line(0) : TPayLine();
    const bool complete = m_pay.IsPayComplete();
    const bool toPay = somethingToPay();
    // Editing needs something to pay and a payment that is not complete yet; once complete, the
    // cashier has to restart it to change it.
    const bool editable = toPay && !complete;
    const int selected = m_pay.SelectedPayMode();
    rebuildModeBox();

    m_modeBox->setVisible(!readOnly);
    m_modeCaption->setVisible(!readOnly);
    m_modeBox->setEnabled(editable);
    m_editRow->setVisible(!readOnly && selected != 0);
    m_savedRow->setVisible(readOnly);

    // The editor of the current line by its mode.
    const bool anyCard = line.intMoneyCardID > 0 || line.intAvailableCardID > 0 || t.intCurrMoneyCardID > 0 ||
                         t.intCurrAvailableCardID > 0 || t.intCurrTimeCardID > 0;
    const bool cardMode = selected == kStoredValue || selected == kPoints;
    // Stored value and points need a card first: with no card on the line or the bill, the amount
    // is hidden and the swipe button takes its place. The two conditions must stay opposite for
    // these modes, or neither or both would show.
    m_amountPanel->setVisible(selected != kOldTimeCard && selected != kCounted && (!cardMode || anyCard));
    m_swipeButton->setVisible(cardMode && !anyCard);
    m_timeItemsButton->setVisible(selected == kCounted);
    m_memberButton->setVisible(selected == kCredit);
    // setText also clears the editor's modified flag, so a value put in here is not taken for
    // typed input later. An amount that is not set shows as blank, not as 0.00.
    m_amount->setText(line.decCashMoney ? moneyTextBillMultiPay(*line.decCashMoney) : QString());
    // On credit the amount stays locked until a member is chosen; focusEditorOf relies on this to
    // decide where the focus goes.
    m_amount->setEnabled(editable && (selected != kCredit || line.intCreditMemberID > 0));
    m_memberButton->setEnabled(editable);
    m_timeItemsButton->setEnabled(!line.bitPayComplete && m.LineCount() == 1);
    m_secondCaption->setStyleSheet(QString());
    m_secondValue->setStyleSheet(QString());
    QString second;
    Money secondValue;
    // Each mode may show a second figure beside the amount: change for cash, the balance left for
    // stored value and points, or the money settled for coupons and counted items. Modes not
    // listed leave the caption empty, which hides both labels.
    switch (selected) {
    case kCash:
        second = QStringLiteral("找补金额");
        secondValue = line.CashBackMoney();
        m_secondCaption->setStyleSheet(kRed);
        if (secondValue > Money())
            m_secondValue->setStyleSheet(kRed);
        break;
    case kStoredValue:
        second = QStringLiteral("结后余额");
        secondValue = hasLine ? m.AfterPayCardSurplusMoney(0) : Money();
        break;
    case kPoints:
        second = QStringLiteral("支后积分折算余额");
        secondValue = hasLine ? m.AfterPayCentSurplusMoney(0) : Money();
        break;
    case kCoupon:
        second = QStringLiteral("冲抵\n结算金额");
        secondValue = line.PayMoney();
        break;
    case kCounted:
        second = QStringLiteral("结算金额");
        secondValue = line.PayMoney();
        break;
    default:
        break;
    }
    m_secondCaption->setText(second);
    m_secondCaption->setVisible(!second.isEmpty());
    m_secondValue->setVisible(!second.isEmpty());
    m_secondValue->setText(moneyTextBillMultiPay(secondValue));
    // The panel was hidden for this mode above, so it is shown again here with its amount editor
    // hidden. The other branch must show the editor again, since the widgets keep their state from
    // one refresh to the next.
    if (selected == kCounted) {
        // The counted settlement shows its money beside its button.
        m_amountPanel->setVisible(true);
        m_amountCaption->setVisible(false);
        m_amount->setVisible(false);
    } else {
        m_amountCaption->setVisible(true);
        m_amount->setVisible(true);
    }
    const bool memberChosen = line.intCreditMemberID > 0;
    m_memberButton->setText(memberChosen ? QStringLiteral("重新选择会员") : QStringLiteral("选择会员"));
    m_memberButton->setStyleSheet(memberChosen ? QStringLiteral("color: green;") : kRed);

    m_otherPanel->setVisible(m.LineCount() > 1);
    m_otherMoney->setText(moneyTextBillMultiPay(m.OtherPayMoney()));
    const Money unpaid = m.NonPayMoney();
    // Disappears only when there was something to pay and it is fully paid; a bill with nothing to
    // pay keeps showing it.
    m_unpaidPanel->setVisible(!readOnly && (!toPay || !complete));
    m_unpaid->setText(moneyTextBillMultiPay(unpaid));
    m_unpaid->setStyleSheet(unpaid > Money() ? kRed : QString());
    m_otherButton->setText(complete ? QStringLiteral("结算明细") : QStringLiteral("其他方式"));
    m_otherButton->setVisible(!readOnly && (m.LineCount() > 1 || (!complete && line.bitPayComplete)));
    m_otherButton->setEnabled(line.bitPayComplete);
    // The old time card has its own restart button in its row, so this one is left out for that
    // mode.
    m_restartButton->setVisible(!readOnly && toPay && complete && selected != kOldTimeCard);

    // The old time card's row.
    m_timesRow->setVisible(!readOnly && selected == kOldTimeCard);
    m_times->setText(QString::number(line.intInputPayTime));
    m_times->setEnabled(editable);
    m_timesLeft->setText(QString::number(hasLine ? m.AfterPayTimeCardSurplusTime(0) : 0));
    m_timesUnpaid->setText(QString::number(m.NonPayTimeOld()));
    m_timesUnpaid->setStyleSheet(m.NonPayTimeOld() > 0 ? kRed : QString());
    m_timesRestart->setVisible(toPay && complete);

    // A saved bill.
    m_savedTotal->setText(moneyTextBillMultiPay(t.decPayedMoney));
    m_savedDetails->setEnabled(m.LineCount() > 0);
    const bool storedFirst = line.intPayMode == kStoredValue;
    const bool timeCardFirst = line.intPayMode == kOldTimeCard;
    m_savedCardCaption->setVisible(storedFirst);
    m_savedCardValue->setVisible(storedFirst);
    m_savedCardValue->setText(moneyTextBillMultiPay(t.decBandCardMoney));
    for (QLabel* l : {m_savedTimesCaption, m_savedTimes, m_savedCardTimesCaption, m_savedCardTimes})
        l->setVisible(timeCardFirst);
    m_savedTimes->setText(QStringLiteral("%1 次").arg(t.intPayedTime));
    m_savedCardTimes->setText(QStringLiteral("%1 次").arg(t.intBandCardTime));
    m_refreshing = false;
}

// ---------------------------------------------------------------- operations

void Tfrm_BillMultiPay::SelectPayMode(int mode)
{
    // Used by the sale bill rather than the mode box: unlike PickPayMode it moves no focus and
    // does not test for a read-only payment itself.
    try {
        m_pay.SelectPayMode(mode);
    } catch (const EKorvaneError& e) {
        Messenger().showMessage(e.message());
    }
}

// Holds back the refreshes that OnChanged would cause while the lines are being saved. On an error
// the frame is attached and refreshed again before the exception goes on to the caller, who has to
// handle it.
void Tfrm_BillMultiPay::SaveBillPayments(int billId, const QString& billCode, bool undoOnly)
{
    m_detached = true;
    try {
        m_pay.SaveBillPayments(billId, billCode, undoOnly);
    } catch (...) {
        m_detached = false;
        RefreshView();
        throw;
    }
    m_detached = false;
    RefreshView();
}

// Goes by what the last RefreshView left visible and enabled, so it has to run after the refresh.
// For stored value and points it takes the amount if visible, otherwise the swipe button; for
// credit the amount if enabled, otherwise the member button. A disabled target leaves the focus
// where it is.
void Tfrm_BillMultiPay::focusEditorOf(int mode)
{
    QWidget* target = nullptr;
    switch (mode) {
    case kCash:
    case kCoupon:
    case kBankCard:
    case kFree:
    case 9:
        target = m_amount;
        break;
    case kStoredValue:
    case kPoints:
        target = m_amount->isVisible() ? static_cast<QWidget*>(m_amount) : m_swipeButton;
        break;
    case kOldTimeCard:
        target = m_times;
        break;
    case kCounted:
        target = m_timeItemsButton;
        break;
    case kCredit:
        target = m_amount->isEnabled() ? static_cast<QWidget*>(m_amount) : m_memberButton;
        break;
    default:
        break;
    }
    if (target && target->isEnabled())
        target->setFocus();
}

void Tfrm_BillMultiPay::FocusPayInput()
{
    const TBillMultiPayModel& m = m_pay.Model();
    if (m_detached || m.LineCount() == 0)
        return;
    const TPayLine& l = m.Line(0);
    const TPayTotals& t = m.Totals();
    QWidget* target = nullptr;
    switch (l.intPayMode) {
    case kStoredValue:
        target = (t.intCurrMoneyCardID || t.intCurrTimeCardID || t.intCurrAvailableCardID)
                     ? static_cast<QWidget*>(m_amount)
                     : m_swipeButton;
        break;
    case kPoints:
        target = (l.intMoneyCardID || l.intAvailableCardID) ? static_cast<QWidget*>(m_amount) : m_swipeButton;
        break;
    case kOldTimeCard:
        target = m_times;
        break;
    case kCounted:
        target = m_timeItemsButton;
        break;
    case kCash:
    case kCoupon:
    case kBankCard:
    case kFree:
        target = m_amount;
        break;
    default:
        break;
    }
    if (target && target->isEnabled())
        target->setFocus();
}

void Tfrm_BillMultiPay::FocusCurrentPayEditor()
{
    if (m_detached)
        return;
    focusEditorOf(m_pay.SelectedPayMode());
}

// ---------------------------------------------------------------- the cashier

void Tfrm_BillMultiPay::PickPayMode(int mode)
{
    // The combo box already shows the picked entry when this runs, so a refused mode gives a
    // message and not an exception out of the slot.
    if (m_pay.IsReadOnly())
        return;
    try {
        m_pay.PickPayMode(mode);
    } catch (const EKorvaneError& e) {
        Messenger().showMessage(e.message());
    }
    focusEditorOf(mode);
}

void Tfrm_BillMultiPay::typeAmount(QLineEdit* edit)
{
    if (m_refreshing || !edit->isModified() || m_pay.IsReadOnly())
        return;
    // Cleared before anything else, because a message box takes the focus away and editingFinished
    // would then come a second time for the same text.
    edit->setModified(false);
    try {
        const QString text = edit->text().trimmed();
        Money amount;
        if (!Money::parse(text, &amount))
            Conversion::RaiseNotAFloat(text);
        m_pay.Model().SetCashMoney(0, amount);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    RefreshView();
}

// Works as typeAmount does, but for whole times on the old time card: the flag is cleared first,
// and a refused number is replaced by the model's value.
void Tfrm_BillMultiPay::typeTimes()
{
    if (m_refreshing || !m_times->isModified() || m_pay.IsReadOnly())
        return;
    m_times->setModified(false);
    try {
        m_pay.Model().SetInputPayTime(0, Conversion::ToIntOrRaise(m_times->text()));
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    RefreshView();
}

// Serves two buttons, so the clicked one is found through sender(), which is null on a direct
// call. It is disabled while the dialog runs to prevent a second opening. A complete payment opens
// read-only even if the bill is not saved yet. RefreshView comes last, as it sets the buttons'
// proper enabled state again.
void Tfrm_BillMultiPay::OpenOtherModes()
{
    QPushButton* button = qobject_cast<QPushButton*>(sender());
    if (button)
        button->setEnabled(false);
    const bool complete = m_pay.IsPayComplete();
    const bool readOnly = complete || m_pay.IsReadOnly();
    m_detached = true;
    Tfm_BillMultiPayInput::Execute(m_pay, readOnly, DialogPayModes(), m_db, this);
    m_detached = false;
    if (button)
        button->setEnabled(true);
    RefreshView();
}

void Tfrm_BillMultiPay::RestartPayment()
{
    if (m_pay.IsReadOnly())
        return;
    const int mode = m_pay.SelectedPayMode();
    m_pay.ResetLines();
    if (mode != 0) {
        TBillMultiPayModel& m = m_pay.Model();
        m.autoAmounts = false;
        try {
            m.SetPayMode(0, mode);
        } catch (const EKorvaneError& e) {
            Messenger().showMessage(e.message());
        }
        m.autoAmounts = true;
        RefreshView();
        focusEditorOf(mode);
    }
}

// The handler gets 1 for stored value or points and 2 for other modes, and returns a card id; zero
// or less changes nothing. The mode is read beforehand, so the focus returns to the editor the
// swipe began from.
void Tfrm_BillMultiPay::SwipeCard()
{
    TPaymentDialogs& dialogs = PaymentDialogs();
    const int mode = m_pay.SelectedPayMode();
    if (m_pay.IsReadOnly() || !dialogs.SwipeCard)
        return;
    const int card = dialogs.SwipeCard(mode == kStoredValue || mode == kPoints ? 1 : 2, m_pay.Model(), this);
    if (card <= 0)
        return;
    try {
        m_pay.Model().SetMoneyCard(0, card);
    } catch (const EKorvaneError& e) {
        Messenger().showMessage(e.message());
    }
    RefreshView();
    focusEditorOf(mode);
}

// Offers the member of the bound card first, if there is one. Answering no, or having no such
// member, leads to the chooser if its handler is set. Without a positive id the line stays as it
// was.
void Tfrm_BillMultiPay::ChooseMember()
{
    if (m_pay.IsReadOnly())
        return;
    TBillMultiPayModel& m = m_pay.Model();
    int member = 0;
    if (m_pay.GetBoundCardKind() != 0 && m.billMemberId > 0 &&
        Messenger().ask(QStringLiteral("直接选择帐单当前绑定卡的会员吗 ?"),
                        IMessenger::Yes | IMessenger::No) == IMessenger::Yes)
        member = m.billMemberId;
    else if (PaymentDialogs().ChooseCreditMember)
        member = PaymentDialogs().ChooseCreditMember(m_db, this);
    if (member <= 0)
        return;
    try {
        m.SetCreditMember(0, member);
    } catch (const EKorvaneError& e) {
        Messenger().showMessage(e.message());
    }
    RefreshView();
    focusEditorOf(kCredit);
}

// The dialog works on copies of the line and the entries, so cancelling leaves the model
// untouched. The payable entries are loaded on demand, when the model holds none.
void Tfrm_BillMultiPay::SetTimeItems()
{
    TBillMultiPayModel& m = m_pay.Model();
    TPaymentDialogs& dialogs = PaymentDialogs();
    if (m_pay.IsReadOnly() || m.LineCount() == 0 || !dialogs.SettleTimeItems)
        return;
    if (m.TimePayableEntries().isEmpty())
        m.LoadTimePayableEntries();
    QList<TTimePayableEntry> entries = m.TimePayableEntries();
    TPayLine line = m.Line(0);
    if (!dialogs.SettleTimeItems(m.Totals().intCurrAvailableCardID, line, entries, m, this))
        return;
    // The entries the dialog marked paid by the line.
    const QList<TTimePayableEntry> paid = TTimeCardPayOperation::PaidBy(line, entries);
    // A different time card is put on the line before the settlement is applied, so that the
    // entries are settled with the card chosen in the dialog. An unchanged or missing card id
    // skips that step.
    try {
        if (line.intTimeCardID > 0 && line.intTimeCardID != m.Line(0).intTimeCardID)
            m.SetTimeCard(0, line.intTimeCardID);
        m_pay.ApplyCountedSettlement(0, paid);
    } catch (const EKorvaneError& e) {
        Messenger().showMessage(e.message());
    }
    RefreshView();
}
