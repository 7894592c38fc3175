/*
 * Takes a member card through the states no card, card shown, password verified and confirmed.
 * Typed numbers, caught by an event filter, and events of the card device both end in TakeCard,
 * which looks the card up through the caller's handlers, displays it and starts the password
 * check. A typed password, an entry on the device or a fingerprint match leads to setVerified,
 * which makes the confirm button available. updateLayout derives the visible panels and the
 * fingerprint watch from m_cardShown and m_verified, so it has to run after either changes.
 */
#include "sales/ui/fm_RefreshCard.h"

#include "cards/AccountRecords.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/CardEventOwnerGuard.h"
#include "devices/dm_CardDevice.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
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

void say(const QString& text)
{
    Messenger().showMessage(text, IMessenger::Information);
}

QString moneyTextRefreshCard(const TArgRecord& r, const char* name)
{
    return r.MoneyOrZero(QLatin1String(name)).toString(2);
}

// The object name is the same key under which showCardInfo reads the value from the card summary.
QLabel* valueLabelRefreshCard(QWidget* parent, const char* field)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(field));
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(120);
    return l;
}

} // namespace

// The answer rests on m_confirmed and not on the card id alone, which stays set when the user
// cancels: with card 17 shown, Escape still gives 0.
int Tfm_RefreshCard::Execute(int mode, bool allowTyping, const TCardPayHandlers& handlers, QWidget* parent)
{
    Tfm_RefreshCard dialog(mode, allowTyping, handlers, parent);
    dialog.exec();
    return dialog.m_confirmed ? dialog.m_cardId : 0;
}

Tfm_RefreshCard::Tfm_RefreshCard(int mode, bool allowTyping, TCardPayHandlers handlers, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_allowTyping(allowTyping), m_handlers(std::move(handlers))
{
    setObjectName(QStringLiteral("fm_RefreshCard"));
    setWindowTitle(QStringLiteral("刷卡"));
    buildUi();
    // The guard comes after buildUi, because its callback goes through CardChanged, which writes
    // to the widgets.
    m_ownerGuard = std::make_unique<TCardEventOwnerGuard>([this](QObject* sender) { CardChanged(sender); });
    updateLayout();
}

// Ends a watch that is still running when the dialog is destroyed without passing through done,
// since the watch callback holds this. After done it does nothing.
Tfm_RefreshCard::~Tfm_RefreshCard()
{
    stopWatch();
}

void Tfm_RefreshCard::buildUi()
{
    auto* root = new QVBoxLayout(this);

    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(QStringLiteral("会员卡号"), this));
    StaticText_CardNo = new QLabel(this);
    StaticText_CardNo->setObjectName(QStringLiteral("StaticText_CardNo"));
    StaticText_CardNo->setFrameShape(QFrame::StyledPanel);
    StaticText_CardNo->setMinimumWidth(220);
    QFont big = StaticText_CardNo->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    StaticText_CardNo->setFont(big);
    numberRow->addWidget(StaticText_CardNo, 1);
    root->addLayout(numberRow);

    m_prompt = new QLabel(QStringLiteral("请在刷卡机上刷卡，或直接输入卡号后“回车”！"), this);
    m_prompt->setObjectName(QStringLiteral("Panel_Prompt"));
    root->addWidget(m_prompt);

    m_cardPanel = new QWidget(this);
    m_cardPanel->setObjectName(QStringLiteral("Panel_CardInfo"));
    auto* cardLayout = new QGridLayout(m_cardPanel);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(new QLabel(QStringLiteral("持 卡 人"), m_cardPanel), 0, 0);
    m_memberName = valueLabelRefreshCard(m_cardPanel, "sMemberName");
    cardLayout->addWidget(m_memberName, 0, 1);
    cardLayout->addWidget(new QLabel(QStringLiteral("卡 类 型"), m_cardPanel), 0, 2);
    m_cardTypeName = valueLabelRefreshCard(m_cardPanel, "sCardTypeName");
    cardLayout->addWidget(m_cardTypeName, 0, 3);

    // The order of the pages matters: showCardInfo selects them by number, 0 for the money page
    // and 1 for the counted items.
    m_pages = new QStackedWidget(m_cardPanel);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    auto* moneyPage = new QWidget;
    moneyPage->setObjectName(QStringLiteral("MoneyCard"));
    auto* moneyLayout = new QGridLayout(moneyPage);
    moneyLayout->setContentsMargins(0, 0, 0, 0);
    m_surplusMoney = valueLabelRefreshCard(moneyPage, "fSurplusMoney");
    m_validSurplusMoney = valueLabelRefreshCard(moneyPage, "fValidSurplusMoney");
    m_creditMoney = valueLabelRefreshCard(moneyPage, "fCreditMoney");
    m_centSurplus = valueLabelRefreshCard(moneyPage, "fCentSurplus");
    moneyLayout->addWidget(new QLabel(QStringLiteral("卡 余 额"), moneyPage), 0, 0);
    moneyLayout->addWidget(m_surplusMoney, 0, 1);
    moneyLayout->addWidget(new QLabel(QStringLiteral("可用余额"), moneyPage), 0, 2);
    moneyLayout->addWidget(m_validSurplusMoney, 0, 3);
    moneyLayout->addWidget(new QLabel(QStringLiteral("信用额度"), moneyPage), 1, 0);
    moneyLayout->addWidget(m_creditMoney, 1, 1);
    moneyLayout->addWidget(new QLabel(QStringLiteral("当前积分"), moneyPage), 1, 2);
    moneyLayout->addWidget(m_centSurplus, 1, 3);
    m_pages->addWidget(moneyPage);

    auto* timePage = new QWidget;
    timePage->setObjectName(QStringLiteral("TimeCard"));
    auto* timeLayout = new QVBoxLayout(timePage);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    m_timeItems = new QTableWidget(0, 4, timePage);
    m_timeItems->setObjectName(QStringLiteral("TimeItems"));
    m_timeItems->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("支付项目"),
                                            QStringLiteral("剩余次数"), QStringLiteral("可用次数")});
    m_timeItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_timeItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_timeItems->verticalHeader()->hide();
    m_timeItems->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_timeItems->setMinimumHeight(120);
    timeLayout->addWidget(m_timeItems);
    m_pages->addWidget(timePage);
    cardLayout->addWidget(m_pages, 1, 0, 1, 4);
    root->addWidget(m_cardPanel);

    m_passwordPanel = new QGroupBox(QStringLiteral("验证密码"), this);
    m_passwordPanel->setObjectName(QStringLiteral("Panel_Password"));
    auto* pwdLayout = new QHBoxLayout(m_passwordPanel);
    Edit_Password = new QLineEdit(m_passwordPanel);
    Edit_Password->setObjectName(QStringLiteral("Edit_Password"));
    Edit_Password->setEchoMode(QLineEdit::Password);
    Btn_CheckCardPwd = new QPushButton(QStringLiteral("确定"), m_passwordPanel);
    Btn_CheckCardPwd->setObjectName(QStringLiteral("Btn_CheckCardPwd"));
    Btn_CheckCardPwd->setAutoDefault(false);
    pwdLayout->addWidget(Edit_Password, 1);
    pwdLayout->addWidget(Btn_CheckCardPwd);
    root->addWidget(m_passwordPanel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Btn_Succeed = new QPushButton(QStringLiteral("确定"), this);
    Btn_Succeed->setObjectName(QStringLiteral("Btn_Succeed"));
    Btn_RefreshCardAgain = new QPushButton(QStringLiteral("重新刷卡"), this);
    Btn_RefreshCardAgain->setObjectName(QStringLiteral("Btn_RefreshCardAgain"));
    Btn_Cancel = new QPushButton(QStringLiteral("取消退出"), this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    // Without auto-default QDialog does not press one of these on Enter by itself; typingKey
    // decides what Enter does.
    for (QPushButton* b : {Btn_Succeed, Btn_RefreshCardAgain, Btn_Cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);

    connect(Btn_CheckCardPwd, &QPushButton::clicked, this,
            [this] { testPassword(Edit_Password->text(), false); });
    connect(Btn_Succeed, &QPushButton::clicked, this, [this] {
        // The state is tested here as well as through the button's enabled flag, because
        // m_confirmed alone decides what Execute returns. It is set before accept so that it is in
        // place when exec comes back.
        if (!m_cardShown || !m_verified)
            return;
        m_confirmed = true;
        accept();
    });
    connect(Btn_RefreshCardAgain, &QPushButton::clicked, this, [this] { resetCard(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Has to stay at the end: findChildren returns only the widgets that exist by now, and one
    // added later would keep its key presses from typingKey. With the filter on all of them, a
    // number can be typed wherever the focus is.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

QString Tfm_RefreshCard::ShownCardNo() const
{
    return StaticText_CardNo->text();
}

// Answers true when the key is used up and must not reach the focused widget. Without a card the
// keys build the number in StaticText_CardNo; with a card shown only Escape and Enter are handled
// and the rest goes on, so that the password can be typed.
bool Tfm_RefreshCard::typingKey(int key, const QString& text)
{
    // Tested before the state, so Escape closes the dialog with or without a card.
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (m_cardShown) {
        // Enter in the password moves on to its button; Enter on a button
        // presses it.
        QWidget* focused = QApplication::focusWidget();
        if (enter && focused == Edit_Password) {
            Btn_CheckCardPwd->setFocus();
            return true;
        }
        if (enter && (focused == Btn_CheckCardPwd || focused == Btn_Succeed ||
                      focused == Btn_RefreshCardAgain || focused == Btn_Cancel)) {
            // The cast holds because the focused widget has just been compared with the four
            // buttons.
            static_cast<QPushButton*>(focused)->click();
            return true;
        }
        return false;
    }
    if (enter) {
        const QString number = StaticText_CardNo->text();
        if (number.isEmpty())
            return true;
        // A typed number is taken if typing is allowed or no device is attached. With
        // m_allowTyping false and an attached device the user is told to swipe, and the number
        // stays in the label.
        if (m_allowTyping || !dm_CardDevice || !dm_CardDevice->Attached())
            TakeCard(number);
        else
            say(QStringLiteral("需要在卡机上刷卡"));
        return true;
    }
    if (key == Qt::Key_Backspace) {
        QString number = StaticText_CardNo->text();
        // chop on an empty string changes nothing, so Backspace needs no test of its own.
        number.chop(1);
        StaticText_CardNo->setText(number);
        return true;
    }
    if (text.size() == 1) {
        const QChar c = text.at(0);
        // isLetterOrNumber also accepts characters outside ASCII, hence the limit of 128: "a" is
        // appended as "A", while "é" with code 233 is dropped.
        const bool allowed = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-') ||
                             c == QLatin1Char(';') || c == QLatin1Char('?');
        if (allowed)
            StaticText_CardNo->setText(StaticText_CardNo->text() + c.toUpper());
    }
    return true; // every other key is dropped while no card is shown
}

bool Tfm_RefreshCard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // isAncestorOf is false for the dialog itself, so that case is tested separately.
        if (w && (w == this || isAncestorOf(w))) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (typingKey(key->key(), key->text()))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// accept and reject both come through here, so the fingerprint watch ends on either way out, while
// m_cardId still names the watched card.
void Tfm_RefreshCard::done(int result)
{
    stopWatch();
    QDialog::done(result);
}

// Runs on the device's card event. An event without a present system card leaves the dialog as it
// is. Otherwise the earlier card is reset first, so that its verified state cannot carry over to
// the new one.
void Tfm_RefreshCard::CardChanged(QObject* sender)
{
    Q_UNUSED(sender);
    Tdm_CardDevice* device = dm_CardDevice;
    if (!device || !device->IsCardPresent() || !device->IsSystemCard())
        return;
    const QString number = device->CardNo();
    resetCard();
    StaticText_CardNo->setText(number);
    TakeCard(number);
}

// Looks up the card, displays it, then tries to verify it on the device. A refusal in any step
// arrives as an EKorvaneError and is shown at the end, after which another card can be taken. A
// missing lookup handler counts as a card not found.
void Tfm_RefreshCard::TakeCard(const QString& cardNo)
{
    try {
        const int id = m_handlers.FindCardByNumber ? m_handlers.FindCardByNumber(cardNo) : 0;
        if (id <= 0) {
            StaticText_CardNo->clear();
            RaiseError(QStringLiteral("该卡在本系统中不存在"));
        }
        // Comes before the state is set because it raises an error for a card that does not fit
        // the mode; the card is then not marked as shown.
        showCardInfo(id);
        m_cardId = id;
        m_cardShown = true;
        m_verified = false;
        // Needs m_cardId to be set already, since it may start the fingerprint watch for that id.
        // It also enables the password field, which could not take the focus before.
        updateLayout();
        Edit_Password->setFocus();

        Tdm_CardDevice* device = dm_CardDevice;
        if (!device || !device->Attached())
            return;
        // The card on the device needs no password entry if the device reports protection and its
        // number equals the one in the summary, ignoring case. The comparison matters for typed
        // numbers: with A100 typed and B200 on the device, the password is still asked.
        if (device->PasswordProtect() && device->IsCardPresent() && device->IsSystemCard() &&
            device->CardNo().compare(m_cardNo, Qt::CaseInsensitive) == 0) {
            setVerified();
            return;
        }
        QString entry;
        bool fingerprint = false;
        // If the entry on the device is abandoned, the card stays shown and the password can still
        // be typed in the dialog.
        if (!device->InputCardPassword(entry, fingerprint, true, 1, m_memberId))
            return;
        if (fingerprint)
            setVerified();
        else
            testPassword(entry, true);
    } catch (const EKorvaneError& e) {
        say(e.message());
    }
}

// Fills the card panel from the summary. The checks against the mode stand before the first
// assignment to a member, so a refused card does not replace m_memberId or m_cardNo.
void Tfm_RefreshCard::showCardInfo(int cardId)
{
    const TArgRecord info(m_handlers.GetCardSummary ? m_handlers.GetCardSummary(cardId) : QString());
    const bool hasInfo = bool(m_handlers.GetCardSummary);
    // An empty flag is sorted out before FlagValue reads it and means that this is not a time
    // card.
    const bool timeCard = hasInfo && !info.Value(QStringLiteral("bTimeCard")).isEmpty() &&
                          info.FlagValue(QStringLiteral("bTimeCard"));
    // Without a summary handler the card counts as a money card: timeCard is false and moneyCard
    // true, so StoredValueCard mode lets it pass.
    const bool moneyCard = !hasInfo || info.FlagValue(QStringLiteral("bIsMoneyCard"));

    // A package card is neither flagged as a time card nor as a money card
    // in every summary: its time items tell that it can settle counted items.
    std::optional<TStringObjectList> lines;
    if ((timeCard || m_mode == TimeCard) && m_handlers.GetCardTimeItems)
        lines = m_handlers.GetCardTimeItems(cardId);
    const bool hasTimeItems = lines && !lines->isEmpty();

    // The checks below rely on RaiseError not returning. The number is cleared first, so the next
    // one typed does not get appended to it.
    auto refuse = [this](const char* text) {
        StaticText_CardNo->clear();
        RaiseError(QString::fromUtf8(text));
    };
    // Tested before the money card check below, so a time card gets the message that names its
    // kind even when it also lacks the money flag.
    if (m_mode == StoredValueCard && timeCard)
        refuse("该卡不是储值卡");
    if (m_mode == TimeCard && !timeCard && !hasTimeItems)
        refuse("该卡不是次卡");
    if (m_mode == StoredValueCard && !moneyCard)
        refuse("本方式只能用于金额卡");

    m_memberId = info.IntOrZero(QStringLiteral("nMemberID"));
    m_cardNo = info.Value(QStringLiteral("sCardNo"));
    // A number already typed or read stays as it is; the one from the summary fills only an empty
    // label.
    if (StaticText_CardNo->text().isEmpty())
        StaticText_CardNo->setText(m_cardNo);
    m_memberName->setText(info.Value(QStringLiteral("sMemberName")));
    m_cardTypeName->setText(info.Value(QStringLiteral("sCardTypeName")));
    m_surplusMoney->setText(moneyTextRefreshCard(info, "fSurplusMoney"));
    m_validSurplusMoney->setText(moneyTextRefreshCard(info, "fValidSurplusMoney"));
    m_creditMoney->setText(moneyTextRefreshCard(info, "fCreditMoney"));
    m_centSurplus->setText(moneyTextRefreshCard(info, "fCentSurplus"));

    m_timeItems->setRowCount(0);
    // In StoredValueCard mode a time card was refused above and no item lines were fetched, so
    // this leads to the money page there.
    if (timeCard || hasTimeItems) {
        if (lines) {
            for (const TStringObjectItem& item : *lines) {
                const TTimeItemAccountLine line(item.text);
                const int row = m_timeItems->rowCount();
                m_timeItems->insertRow(row);
                m_timeItems->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
                m_timeItems->setItem(row, 1, new QTableWidgetItem(line.ItemName()));
                m_timeItems->setItem(row, 2, new QTableWidgetItem(line.SurplusTime().toString(2)));
                m_timeItems->setItem(row, 3, new QTableWidgetItem(line.ValidSurplusTime().toString(2)));
            }
        }
        m_pages->setCurrentIndex(1);
    } else {
        m_pages->setCurrentIndex(0);
    }
}

// A typed password is checked once and a failure is reported. With fromDevice set the device is
// asked again until the password matches, a fingerprint is recognised or the entry is abandoned;
// text is passed by value because each new entry replaces it. A missing check handler counts as a
// mismatch.
void Tfm_RefreshCard::testPassword(QString text, bool fromDevice)
{
    for (;;) {
        if (m_handlers.CheckCardPassword && m_handlers.CheckCardPassword(m_cardId, text)) {
            setVerified();
            break;
        }
        if (!fromDevice) {
            Edit_Password->setFocus();
            say(QStringLiteral("未通过密码验证，请重新输入密码"));
            break;
        }
        QString entry;
        bool fingerprint = false;
        if (!dm_CardDevice || !dm_CardDevice->InputCardPassword(entry, fingerprint, true, 3, m_memberId))
            break;
        if (fingerprint) {
            setVerified();
            break;
        }
        text = entry;
    }
    // The loop is left by break and not by return, so that the typed password is cleared on
    // success as well as on failure.
    Edit_Password->clear();
}

// Does nothing when no card is shown, so an answer arriving after a reset has no effect.
// updateLayout enables the confirm button before it gets the focus; the next Enter then confirms.
void Tfm_RefreshCard::setVerified()
{
    if (!m_cardShown)
        return;
    m_verified = true;
    updateLayout();
    Btn_Succeed->setFocus();
}

// Goes back to waiting for a card. The holder and balance labels keep their old text, but
// updateLayout hides their panel until showCardInfo has filled them again.
void Tfm_RefreshCard::resetCard()
{
    m_cardShown = false;
    m_verified = false;
    m_cardId = 0;
    m_memberId = 0;
    m_cardNo.clear();
    StaticText_CardNo->clear();
    Edit_Password->clear();
    updateLayout();
}

void Tfm_RefreshCard::stopWatch()
{
    if (!m_watching)
        return;
    // Cleared before the handler is called, so a nested call returns at once. The handle that
    // comes back is kept and passed in again at the next start.
    m_watching = false;
    if (m_handlers.WatchFingerprint)
        m_watchHandle = m_handlers.WatchFingerprint(m_watchHandle, 1, m_cardId, {}, false);
}

// No card shows the prompt alone; a card awaiting its password shows the card and password panels;
// a verified card shows the card panel with the confirm button enabled. The fingerprint watch runs
// only in the second state, and m_watching keeps repeated calls from starting it twice.
void Tfm_RefreshCard::updateLayout()
{
    m_prompt->setVisible(!m_cardShown);
    m_cardPanel->setVisible(m_cardShown);
    const bool asking = m_cardShown && !m_verified;
    m_passwordPanel->setVisible(m_cardShown && !m_verified);
    Edit_Password->setEnabled(asking);
    Btn_CheckCardPwd->setEnabled(asking);
    Btn_Succeed->setEnabled(m_cardShown && m_verified);
    if (asking && !m_watching && m_handlers.WatchFingerprint) {
        m_watching = true;
        const int card = m_cardId;
        m_watchHandle = m_handlers.WatchFingerprint(
            m_watchHandle, 1, card,
            [this, card](int matched) {
                // The match may arrive after the card has changed: if the watch began for card 17
                // and 18 is shown by now, the captured id differs and the match is ignored.
                if (matched > 0 && m_cardShown && m_cardId == card)
                    setVerified();
            },
            true);
    } else if (!asking) {
        stopWatch();
    }
    adjustSize();
}
