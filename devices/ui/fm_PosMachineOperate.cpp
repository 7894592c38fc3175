/*
 * Offers the bank card terminal's operations as buttons in one modal window. A click runs its
 * handler through guarded, which turns an exception into a message and leaves the window open. The
 * handlers check or confirm the input first, then call the terminal object, and change the fields
 * only after the call has returned. History is the exception: it uses the database handle given to
 * the constructor instead of the terminal.
 */
#include "devices/ui/fm_PosMachineOperate.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Money.h"
#include "devices/dm_BankPosMachine.h"
#include "devices/ui/fm_PosMachineOperateHistory.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Runs a handler; its failure is shown and the window stays as it was.
template <class F> void guarded(F&& handler)
{
    // The exception is caught here because it must not travel through Qt's signal delivery. The
    // handler's remaining steps are skipped, so a typed amount is still there after a failure.
    try {
        handler();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
}

// The amount typed into an edit; raises the bad-number or not-above-zero
// text.
Money typedAmount(const QLineEdit* edit, const QString& badNumber, const QString& notAbove0)
{
    Money amount;
    if (!Money::parse(edit->text(), &amount))
        RaiseError(badNumber);
    // Zero is refused as well as negative amounts. The edits start at \"0\" and return to it, so a
    // click without a typed amount ends here and does not reach the terminal.
    if (amount <= Money())
        RaiseError(notAbove0);
    return amount;
}

// The parent owns the button and deletes it with the window.
QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(30);
    return b;
}

} // namespace

// The handlers use pos without testing it, so it must not be null and must outlive the window;
// ShowPosOperations checks the global before it builds the form.
Tfm_PosMachineOperate::Tfm_PosMachineOperate(Tdm_BankPosMachine* pos, const QSqlDatabase& db, bool readOnly,
                                             QWidget* parent)
    : QDialog(parent), m_pos(pos), m_db(db)
{
    setWindowTitle(QStringLiteral("POS设备操作"));
    setObjectName(QStringLiteral("fm_PosMachineOperate"));

    grpBasic = new QGroupBox(QStringLiteral("Pos机基本操作"), this);
    btnSignIn = button(QStringLiteral("POS机 签到"), "btnSignIn", grpBasic);
    btnSettle = button(QStringLiteral("POS机 账户结算"), "btnSettle", grpBasic);
    auto* basic = new QHBoxLayout(grpBasic);
    basic->addWidget(btnSignIn);
    basic->addWidget(btnSettle);

    grpConsume = new QGroupBox(QStringLiteral("银行卡消费"), this);
    edtConsumeMoney = new QLineEdit(QStringLiteral("0"), grpConsume);
    edtConsumeMoney->setObjectName(QStringLiteral("edtConsumeMoney"));
    edtConsumeMoney->setAlignment(Qt::AlignRight);
    btnConsume = button(QStringLiteral("POS机 银行卡消费"), "btnConsume", grpConsume);
    auto* consume = new QHBoxLayout(grpConsume);
    consume->addWidget(new QLabel(QStringLiteral("消费金额"), grpConsume));
    consume->addWidget(edtConsumeMoney, 1);
    consume->addWidget(btnConsume);

    grpCancel = new QGroupBox(QStringLiteral("银行卡消费撤销"), this);
    edtCancelMoney = new QLineEdit(QStringLiteral("0"), grpCancel);
    edtCancelMoney->setObjectName(QStringLiteral("edtCancelMoney"));
    edtCancelMoney->setAlignment(Qt::AlignRight);
    btnCancel = button(QStringLiteral("POS机 消费撤销"), "btnCancel", grpCancel);
    auto* cancel = new QHBoxLayout(grpCancel);
    cancel->addWidget(new QLabel(QStringLiteral("撤销金额"), grpCancel));
    cancel->addWidget(edtCancelMoney, 1);
    cancel->addWidget(btnCancel);

    grpHistory = new QGroupBox(QStringLiteral("Pos机操作历史"), this);
    btnHistory = button(QStringLiteral("账户消费结算历史"), "btnHistory", grpHistory);
    auto* history = new QHBoxLayout(grpHistory);
    history->addWidget(btnHistory);

    grpBalance = new QGroupBox(QStringLiteral("取得当前账户余额"), this);
    btnBalance = button(QStringLiteral("获取账户余额"), "btnBalance", grpBalance);
    edtBalance = new QLineEdit(QStringLiteral("0.00"), grpBalance);
    edtBalance->setObjectName(QStringLiteral("edtBalance"));
    edtBalance->setReadOnly(true);
    edtBalance->setAlignment(Qt::AlignRight);
    auto* balance = new QHBoxLayout(grpBalance);
    balance->addWidget(btnBalance);
    balance->addWidget(new QLabel(QStringLiteral("当前余额"), grpBalance));
    balance->addWidget(edtBalance, 1);

    auto* lower = new QHBoxLayout;
    lower->addWidget(grpHistory);
    lower->addWidget(grpBalance, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpBasic);
    layout->addWidget(grpConsume);
    layout->addWidget(grpCancel);
    layout->addLayout(lower);
    resize(520, 360);

    connect(btnSignIn, &QPushButton::clicked, this, [this] { guarded([this] { SignInClick(); }); });
    connect(btnSettle, &QPushButton::clicked, this, [this] { guarded([this] { SettleClick(); }); });
    connect(btnConsume, &QPushButton::clicked, this, [this] { guarded([this] { ConsumeClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { guarded([this] { CancelClick(); }); });
    // History and balance stay usable in a read only window, since their groups are not in the
    // list disabled below. Disabling a group box disables the buttons and edits inside it.
    connect(btnHistory, &QPushButton::clicked, this, [this] { guarded([this] { HistoryClick(); }); });
    connect(btnBalance, &QPushButton::clicked, this, [this] { guarded([this] { BalanceClick(); }); });

    // Read only: nothing that charges, voids, settles or signs in.
    for (QGroupBox* group : {grpBasic, grpConsume, grpCancel})
        group->setEnabled(!readOnly);
}

// Without a terminal object nothing is shown and the caller gets no sign of it.
void Tfm_PosMachineOperate::ShowPosOperations(const QSqlDatabase& db, bool readOnly)
{
    if (!dm_BankPosMachine)
        return;
    Tfm_PosMachineOperate form(dm_BankPosMachine, db, readOnly);
    form.exec();
}

void Tfm_PosMachineOperate::SignInClick()
{
    m_pos->SignIn();
}

void Tfm_PosMachineOperate::SettleClick()
{
    // An answer other than Yes, also closing the question, leaves the account unsettled.
    if (Messenger().ask(QStringLiteral("确定要对账户进行结算吗？"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    m_pos->Settle();
}

void Tfm_PosMachineOperate::ConsumeClick()
{
    // The amount is checked before the terminal is called, so a bad number raises its message and
    // nothing is charged.
    const Money amount = typedAmount(edtConsumeMoney, QStringLiteral("消费金额数值有误"),
                                     QStringLiteral("消费金额不能小于 0"));
    m_pos->Consume(QString(), amount);
    // Reached only when Consume has returned without an exception. After a charge of 12.50 the
    // field reads \"0\", so a second click is refused by typedAmount instead of charging 12.50
    // again; after a failure 12.50 stays for another try.
    edtConsumeMoney->setText(QStringLiteral("0"));
}

void Tfm_PosMachineOperate::CancelClick()
{
    // Follows the order of ConsumeClick: check, call, then reset, so a void is not repeated by a
    // second click either.
    const Money amount = typedAmount(edtCancelMoney, QStringLiteral("消费撤销金额数值有误"),
                                     QStringLiteral("消费撤销金额不能小于 0"));
    m_pos->CancelConsume(QString(), amount);
    edtCancelMoney->setText(QStringLiteral("0"));
}

void Tfm_PosMachineOperate::HistoryClick()
{
    Tfm_PosMachineOperateHistory::ShowHistory(m_db);
}

void Tfm_PosMachineOperate::BalanceClick()
{
    // If the query throws, the edit keeps the balance shown before.
    const Money balance = m_pos->QueryBalance();
    // The double serves only the display with two decimals, 12.5 becoming \"12.50\"; asprintf
    // writes a point whatever the locale.
    edtBalance->setText(QString::asprintf("%0.2f", balance.toDouble()));
}
