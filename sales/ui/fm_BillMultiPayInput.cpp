/*
 * Lets a cashier split a bill over several payment lines in a modal dialog. A widget event calls
 * an action method, the method changes the current line in the payment's model, and RefreshView
 * then redraws the dialog from that model. m_current ties the pages, the buttons and the model
 * calls to one line. The shown page follows the mode box rather than the line, so the box index
 * has to be set before a refresh. A line must be complete before AddLine goes on, and in editing
 * mode a close that does not come from AddLine strips the added lines again in done().
 */
#include "sales/ui/fm_BillMultiPayInput.h"

#include "core/Conversion.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/SharedCodes.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/GridFooter.h"
#include "sales/BillMultiPay.h"
#include "sales/ui/PaymentDialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The values are page positions in m_pages, so they must keep the order of the page() calls in
// build(). A page added in one place but not the other would show the wrong fields for the modes
// behind it.
enum Page
{
    NonPayMode,
    CashPage,
    BankCardPage,
    MoneyCardPage,
    CentDescPage,
    MoneyTicketPage,
    MemberCreditPage
};

// BankCard and FreeBill share a page because both need no more than an amount. A mode without a
// case lands on the prompt page.
int pageOfMode(int mode)
{
    switch (PayMode(mode)) {
    case PayMode::Cash:
        return CashPage;
    case PayMode::BankCard:
    case PayMode::FreeBill:
        return BankCardPage;
    case PayMode::MemberCard:
        return MoneyCardPage;
    case PayMode::Points:
        return CentDescPage;
    case PayMode::Coupon:
        return MoneyTicketPage;
    case PayMode::MemberCredit:
        return MemberCreditPage;
    default:
        return NonPayMode;
    }
}

// Writes amounts with two decimals, also into the edits whose text typeAmount parses.
QString moneyTextBillMultiPayInput(Money m)
{
    return m.toString(2);
}

void setRed(QLabel* label, bool red)
{
    // An empty style sheet removes the red again and gives the label back its inherited colour.
    label->setStyleSheet(red ? QStringLiteral("color: red;") : QString());
}

QLineEdit* amountEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QLabel* valueLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(90);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

// A page of captioned rows.
QWidget* page(QStackedWidget* pages, const QList<QPair<QString, QWidget*>>& rows)
{
    auto* w = new QWidget(pages);
    auto* g = new QGridLayout(w);
    int r = 0;
    for (const auto& [caption, field] : rows) {
        // A row without a caption leaves column 0 empty, so the prompt and the buttons line up
        // with the fields of the other rows.
        if (!caption.isEmpty())
            g->addWidget(new QLabel(caption, w), r, 0);
        // Fields arrive with the dialog as parent or with none; from here the page owns them and
        // they show and hide together with it.
        field->setParent(w);
        g->addWidget(field, r, 1);
        ++r;
    }
    // The row behind the last one takes the spare height, which keeps the fields packed at the
    // top: three rows use 0 to 2 and row 3 stretches.
    g->setRowStretch(r, 1);
    pages->addWidget(w);
    return w;
}

} // namespace

void Tfm_BillMultiPayInput::Execute(TBillMultiPay& pay, bool readOnly, const TPickList& modes,
                                    const QSqlDatabase& db, QWidget* parent)
{
    // The dialog works directly on the caller's payment, so there is no result to hand back: what
    // done() leaves in the lines is what the caller gets.
    Tfm_BillMultiPayInput dialog(pay, readOnly, modes, db, parent);
    dialog.exec();
}

// The payment is held by reference and must outlive the dialog, while the pick list and the
// database handle are copies. build() has to come first, since the rest writes to the widgets.
Tfm_BillMultiPayInput::Tfm_BillMultiPayInput(TBillMultiPay& pay, bool readOnly, const TPickList& modes,
                                             const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_pay(pay), m_readOnly(readOnly), m_modes(modes), m_db(db)
{
    setWindowTitle(QStringLiteral("多方式结算支付明细"));
    build();
    // Preparing: the first line stays as the payment screen made it.
    if (!m_readOnly && m_pay.Model().LineCount() > 1)
        m_current = 1;
    for (int i = 0; i < m_modes.count(); ++i)
        m_modeBox->addItem(m_modes.textAt(i), m_modes.idAt(i));
    // Adding to an empty combo box selects its first entry, so the selection is cleared until a
    // line's mode is known.
    m_modeBox->setCurrentIndex(-1);
    if (!m_readOnly) {
        // Editing needs a payment with at least one line, as the line is read here without a look
        // at LineCount. With two lines m_current is 1 and the box shows the mode of the second.
        const int mode = m_pay.Model().Line(m_current).intPayMode;
        m_modeBox->setCurrentIndex(m_modes.indexOfId(mode));
    }
    RefreshView();
}

// Creates the widgets once and wires them last. The order of the page() calls fixes the page
// numbers that pageOfMode returns.
void Tfm_BillMultiPayInput::build()
{
    auto* top = new QVBoxLayout(this);
    auto* unpaidRow = new QHBoxLayout;
    unpaidRow->addWidget(new QLabel(QStringLiteral("当前未结金额"), this));
    m_unpaid = valueLabel(this);
    unpaidRow->addWidget(m_unpaid);
    unpaidRow->addStretch();
    top->addLayout(unpaidRow);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(QStringLiteral("选择结算方式"), this));
    m_modeBox = new QComboBox(this);
    m_modeBox->setMinimumWidth(140);
    modeRow->addWidget(m_modeBox);
    modeRow->addStretch();
    left->addLayout(modeRow);

    m_pages = new QStackedWidget(this);
    // Made without a parent, like the buttons on the later pages; page() supplies one.
    m_prompt = new QLabel(QStringLiteral("请在上方选择结算方式 ！"));
    page(m_pages, {{QString(), m_prompt}});
    m_cashTendered = amountEdit(this);
    m_cashChange = valueLabel(this);
    m_cashPay = valueLabel(this);
    QWidget* cash = page(m_pages, {{QStringLiteral("收到现金"), m_cashTendered},
                                   {QStringLiteral("找补现金"), m_cashChange},
                                   {QStringLiteral("结算金额"), m_cashPay}});
    // Layout items count in the order they were added, caption before field: 0 and 1 are the first
    // row, so 2 is the caption of the change row. A row put in front of it would shift this index.
    setRed(qobject_cast<QLabel*>(cash->layout()->itemAt(2)->widget()), true);
    m_bankAmount = amountEdit(this);
    page(m_pages, {{QStringLiteral("结算金额"), m_bankAmount}});
    m_storedAmount = amountEdit(this);
    m_storedBalance = valueLabel(this);
    m_storedCredit = valueLabel(this);
    m_storedSwipe = new QPushButton(QStringLiteral("刷卡"));
    page(m_pages, {{QStringLiteral("结算金额"), m_storedAmount},
                   {QStringLiteral("有效余额"), m_storedBalance},
                   {QStringLiteral("剩余信用额度"), m_storedCredit},
                   {QString(), m_storedSwipe}});
    m_pointsAmount = amountEdit(this);
    m_pointsLeft = valueLabel(this);
    m_pointsSwipe = new QPushButton(QStringLiteral("刷卡"));
    page(m_pages, {{QStringLiteral("结算金额"), m_pointsAmount},
                   {QStringLiteral("支后积分折算余额"), m_pointsLeft},
                   {QString(), m_pointsSwipe}});
    m_couponFace = amountEdit(this);
    m_couponWorth = valueLabel(this);
    page(m_pages,
         {{QStringLiteral("优惠券面值"), m_couponFace}, {QStringLiteral("折合结算金额"), m_couponWorth}});
    m_creditAmount = amountEdit(this);
    m_creditBalance = valueLabel(this);
    m_creditLimit = valueLabel(this);
    m_memberButton = new QPushButton(QStringLiteral("选择会员"));
    page(m_pages, {{QStringLiteral("结算金额"), m_creditAmount},
                   {QStringLiteral("账户余额"), m_creditBalance},
                   {QStringLiteral("挂帐限额"), m_creditLimit},
                   {QString(), m_memberButton}});
    left->addWidget(m_pages);
    middle->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    m_addButton = new QPushButton(QStringLiteral("增加支付记录"), this);
    m_cancelLineButton = new QPushButton(QStringLiteral("取消当前记录"), this);
    m_cancelButton = new QPushButton(QStringLiteral("取消本次操作"), this);
    for (QPushButton* b : {m_addButton, m_cancelLineButton, m_cancelButton}) {
        // Push buttons in a dialog are auto-default and could answer Enter with a click, but Enter
        // moves the focus here.
        b->setAutoDefault(false);
        b->setMinimumHeight(32);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    middle->addLayout(buttons);
    top->addLayout(middle);

    // RefreshView depends on this column order, both for the cells and for the footer sums in
    // columns 2, 4 and 7.
    m_grid = new QTableWidget(0, 8, this);
    m_grid->setHorizontalHeader(new TBandedHeaderView(m_grid));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("支付方式"),
                                       QStringLiteral("结算|金额"), QStringLiteral("结算|次数"),
                                       QStringLiteral("实际金额"), QStringLiteral("会员卡|卡号"),
                                       QStringLiteral("会员卡|持卡人"), QStringLiteral("积分")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setMinimumHeight(150);
    top->addWidget(m_grid);
    m_footer = new TGridFooter(m_grid, this);
    top->addWidget(m_footer);
    resize(620, 460);

    // activated comes from the user's choice alone, unlike currentIndexChanged, so the
    // setCurrentIndex calls elsewhere do not run ChooseMode and change the payment.
    connect(m_modeBox, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { ChooseMode(m_modeBox->itemData(index).toInt()); });
    connect(m_addButton, &QPushButton::clicked, this, &Tfm_BillMultiPayInput::AddLine);
    connect(m_cancelLineButton, &QPushButton::clicked, this, &Tfm_BillMultiPayInput::CancelCurrentLine);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_storedSwipe, &QPushButton::clicked, this, &Tfm_BillMultiPayInput::SwipeCard);
    connect(m_pointsSwipe, &QPushButton::clicked, this, &Tfm_BillMultiPayInput::SwipeCard);
    connect(m_memberButton, &QPushButton::clicked, this, &Tfm_BillMultiPayInput::ChooseMember);
    for (QLineEdit* e :
         {m_cashTendered, m_bankAmount, m_storedAmount, m_pointsAmount, m_couponFace, m_creditAmount}) {
        // Takes an amount over when the focus leaves its edit. Enter is consumed by the event
        // filter before the edit sees it, so eventFilter calls typeAmount itself.
        connect(e, &QLineEdit::editingFinished, this, [this, e] { typeAmount(e); });
        e->installEventFilter(this);
    }
    // Every key passes the dialog first.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

// Callers refresh afterwards, so a rejected entry gives way on screen to what the model holds.
void Tfm_BillMultiPayInput::showFailure(const std::exception& e)
{
    Messenger().showMessage(ErrorText(e));
}

// Runs after successful and failed actions alike. It reads the mode box and does not set its
// index; that is up to the caller.
void Tfm_BillMultiPayInput::RefreshView()
{
    // Disabling a focused edit below moves the focus and can fire editingFinished; the flag keeps
    // typeAmount from acting in the middle of the redraw.
    m_refreshing = true;
    const TBillMultiPayModel& m = m_pay.Model();
    // With three lines an index of 5 becomes 2. Without lines the inner max turns -1 into 0, since
    // clamp needs an upper bound that is not below the lower one.
    m_current = std::clamp(m_current, 0, std::max(0, m.LineCount() - 1));
    const Money unpaid = m.NonPayMoney();
    m_unpaid->setText(moneyTextBillMultiPayInput(unpaid));
    setRed(m_unpaid, unpaid > Money());

    // An empty box counts as mode 0. A read-only dialog stays on the prompt page whatever the
    // mode.
    const int selected = m_modeBox->currentIndex() >= 0 ? m_modeBox->currentData().toInt() : 0;
    m_pages->setCurrentIndex(m_readOnly ? NonPayMode : pageOfMode(selected));
    if (m.LineCount() > 0) {
        const TPayLine& l = m.Line(m_current);
        // An amount not yet entered shows as blank, not as 0.00. The six edits can share it
        // because one page is visible at a time. setText also clears their modified flag, which
        // typeAmount tests.
        const QString amount = l.decCashMoney ? moneyTextBillMultiPayInput(*l.decCashMoney) : QString();
        for (QLineEdit* e :
             {m_cashTendered, m_bankAmount, m_storedAmount, m_pointsAmount, m_couponFace, m_creditAmount})
            e->setText(amount);
        m_cashChange->setText(moneyTextBillMultiPayInput(l.CashBackMoney()));
        setRed(m_cashChange, !l.CashBackMoney().isZero());
        m_cashPay->setText(moneyTextBillMultiPayInput(l.PayMoney()));
        m_storedBalance->setText(moneyTextBillMultiPayInput(m.AfterPayCardSurplusMoney(m_current)));
        m_storedCredit->setText(moneyTextBillMultiPayInput(m.AfterPayCardCreditSurplus(m_current)));
        m_pointsLeft->setText(moneyTextBillMultiPayInput(m.AfterPayCentSurplusMoney(m_current)));
        m_couponWorth->setText(moneyTextBillMultiPayInput(l.PayMoney()));
        m_creditBalance->setText(moneyTextBillMultiPayInput(m.AfterPayMCASurplus(m_current)));
        m_creditLimit->setText(l.decMemberCreditAccountLimit ? moneyTextBillMultiPayInput(*l.decMemberCreditAccountLimit)
                                                             : QString());
        m_memberButton->setText(l.intCreditMemberID ? QStringLiteral("重新选择会员")
                                                    : QStringLiteral("选择会员"));
        // The mode of a complete line is fixed; to change it, the line has to be cancelled.
        m_modeBox->setEnabled(!m_readOnly && !l.bitPayComplete);
        m_cancelLineButton->setEnabled(!m_readOnly && m_current > 0);
        // Without a card on the line the stored-value and points amounts stay locked, so SwipeCard
        // comes before the amount.
        m_storedAmount->setEnabled(l.intMoneyCardID > 0);
        m_pointsAmount->setEnabled(l.intMoneyCardID > 0);
        m_creditAmount->setEnabled(selected == int(PayMode::MemberCredit) && l.intCreditMemberID > 0);
    }
    // The caption uses the same test as AddLine. With 100.00 due and 60.00 paid, 40.00 is open and
    // the button adds a line; at 0.00 or below it finishes.
    m_addButton->setText(unpaid > Money() ? QStringLiteral("增加支付记录") : QStringLiteral("完成支付设置"));
    // Comes after the enabling by line, which it has to overrule. Escape still closes the dialog,
    // although the cancel button is disabled.
    if (m_readOnly) {
        m_prompt->setEnabled(false);
        m_modeBox->setEnabled(false);
        m_addButton->setEnabled(false);
        m_cancelLineButton->setEnabled(false);
        m_cancelButton->setEnabled(false);
    }

    // The lines.
    m_grid->setRowCount(m.LineCount());
    Money paid, real, points;
    for (int i = 0; i < m.LineCount(); ++i) {
        const TPayLine& l = m.Line(i);
        // Unset amounts and times, the real amount of a line without a mode, and zero points are
        // left blank.
        const QStringList cells = {QString::number(l.intIndex),
                                   m.PayModeName(l.intPayMode),
                                   l.decPayMoney ? moneyTextBillMultiPayInput(*l.decPayMoney) : QString(),
                                   l.decPayTime ? QString::number(*l.decPayTime, 'f', 1) : QString(),
                                   l.intPayMode ? moneyTextBillMultiPayInput(l.decRealMoney) : QString(),
                                   l.vhrCardCode,
                                   l.vhrMemberName,
                                   l.decAddCent.isZero() ? QString() : l.decAddCent.toString(2)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            // Columns 5 and 6 hold the card number and holder, which are text; the others from 2
            // on are numbers.
            if (c >= 2 && c != 5 && c != 6)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(i, c, item);
        }
        // The totals add up the lines, not the cells, so a value counts even where its cell is
        // blank.
        paid += l.PayMoney();
        real += l.decRealMoney;
        points += l.decAddCent;
    }
    if (m.LineCount() > 0)
        m_grid->selectRow(m_current);
    m_footer->SetText(2, moneyTextBillMultiPayInput(paid));
    m_footer->SetText(4, moneyTextBillMultiPayInput(real));
    m_footer->SetText(7, points.toString(2));
    m_footer->update();
    m_refreshing = false;
}

// Sets the mode on the current line, then moves the focus to what has to be filled in next.
void Tfm_BillMultiPayInput::ChooseMode(int mode)
{
    if (m_readOnly)
        return;
    TBillMultiPayModel& m = m_pay.Model();
    // AddLine may have opened the popup, and a call that does not come from the box would leave it
    // open.
    m_modeBox->hidePopup();
    try {
        m.SetPayMode(m_current, mode);
    } catch (const std::exception& e) {
        showFailure(e);
    }
    // Set before the refresh, because the page is chosen from the box.
    m_modeBox->setCurrentIndex(m_modes.indexOfId(mode));
    RefreshView();
    QWidget* focus = nullptr;
    switch (PayMode(mode)) {
    case PayMode::Cash:
        focus = m_cashTendered;
        break;
    case PayMode::MemberCard:
        // Without a current card the focus stays where it is, as a card has to be swiped first.
        if (m.Totals().intCurrMoneyCardID > 0)
            focus = m_storedAmount;
        break;
    case PayMode::Coupon:
        focus = m_couponFace;
        break;
    case PayMode::BankCard:
    case PayMode::FreeBill:
        focus = m_bankAmount;
        break;
    case PayMode::MemberCredit:
        focus = m_memberButton;
        break;
    default:
        break;
    }
    // RefreshView has already set the enabled state for the new mode, and a disabled widget cannot
    // take the focus.
    if (focus && focus->isEnabled())
        focus->setFocus();
}

// Enter calls this from eventFilter, and the focus change that follows can call it again through
// editingFinished. The modified flag lets one typed amount through once.
void Tfm_BillMultiPayInput::typeAmount(QLineEdit* edit)
{
    if (m_refreshing || m_readOnly || !edit->isModified())
        return;
    // Cleared before anything can fail: a message takes the focus from the edit and would
    // otherwise report the same text a second time.
    edit->setModified(false);
    TBillMultiPayModel& m = m_pay.Model();
    try {
        const QString text = edit->text().trimmed();
        Money amount;
        // Relies on RaiseNotAFloat throwing, which skips SetCashMoney and reports bad text like an
        // amount the model rejects.
        if (!Money::parse(text, &amount))
            Conversion::RaiseNotAFloat(text);
        m.SetCashMoney(m_current, amount);
    } catch (const std::exception& e) {
        showFailure(e);
    }
    RefreshView();
}

// One button with two jobs: it opens the next line while something is unpaid, and otherwise closes
// the dialog and keeps the lines.
void Tfm_BillMultiPayInput::AddLine()
{
    if (m_readOnly)
        return;
    TBillMultiPayModel& m = m_pay.Model();
    if (!m.Line(m_current).bitPayComplete) {
        Messenger().showMessage(QStringLiteral("当前结算项目尚未完成"));
        return;
    }
    if (m.NonPayMoney() > Money()) {
        m_current = m.AppendLine();
        // The new line has no mode yet, so the box is emptied before the refresh and the prompt
        // page appears.
        m_modeBox->setCurrentIndex(-1);
        RefreshView();
        m_modeBox->setFocus();
        // A popup needs a visible dialog; the method can also be called before the dialog is
        // shown.
        if (isVisible())
            m_modeBox->showPopup();
        return;
    }
    // Must come before accept(), which leads to done(), where the flag decides whether the added
    // lines are dropped.
    m_cancelOnClose = false;
    accept();
}

void Tfm_BillMultiPayInput::CancelCurrentLine()
{
    if (m_readOnly || m_current == 0)
        return;
    m_pay.Model().DeleteLine(m_current);
    m_current = m_current - 1;
    m_modeBox->setCurrentIndex(-1);
    RefreshView();
}

void Tfm_BillMultiPayInput::SwipeCard()
{
    TPaymentDialogs& dialogs = PaymentDialogs();
    // SwipeCard is a replaceable callable; while none is set the button does nothing.
    if (m_readOnly || !dialogs.SwipeCard)
        return;
    const int card = dialogs.SwipeCard(1, m_pay.Model(), this);
    // Zero or less means no card was chosen, and the line stays as it was.
    if (card > 0) {
        try {
            m_pay.Model().SetMoneyCard(m_current, card);
        } catch (const std::exception& e) {
            showFailure(e);
        }
        // Refreshed before the focus moves, so that the button's caption and the amount fields
        // already match the line with its card.
        RefreshView();
        m_addButton->setFocus();
    }
}

// Works like SwipeCard, but for the member whose credit account pays. A member on the line is what
// lets RefreshView unlock the credit amount.
void Tfm_BillMultiPayInput::ChooseMember()
{
    TPaymentDialogs& dialogs = PaymentDialogs();
    if (m_readOnly || !dialogs.ChooseCreditMember)
        return;
    const int member = dialogs.ChooseCreditMember(m_db, this);
    if (member > 0) {
        try {
            m_pay.Model().SetCreditMember(m_current, member);
        } catch (const std::exception& e) {
            showFailure(e);
        }
        RefreshView();
        m_addButton->setFocus();
    }
}

bool Tfm_BillMultiPayInput::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Queued because the mouse press that brings the focus is handled after this event and
        // would clear a selection made now.
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Escape closes from whichever widget has the focus, and through done() it drops the added
        // lines.
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The amount typed counts before the focus moves back.
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                typeAmount(edit);
            // false moves backwards in the tab order. The key is consumed, so it does not also
            // press a focused button.
            focusNextPrevChild(false);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// accept() and reject() both end here, which makes it the one place to tidy up the lines.
void Tfm_BillMultiPayInput::done(int result)
{
    // Any close but "完成支付设置" keeps only the first line.
    if (m_cancelOnClose && !m_readOnly) {
        TBillMultiPayModel& m = m_pay.Model();
        while (m.LineCount() > 1)
            m.DeleteLine(m.LineCount() - 1);
        m_current = 0;
    }
    QDialog::done(result);
}
