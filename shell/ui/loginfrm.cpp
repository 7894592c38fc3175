/*
 * Logs an operator in by name and password or by fingerprint, and ends the program after too many
 * failed tries, on exit or when the start is refused for want of the server time. Both ways of
 * logging in call DMSys->LogInUser and then FinishLogin, where ServerTimeAllowsStart has the last
 * word before m_loggedIn is set and the window is accepted. Finish sets m_closing, which makes the
 * handlers return at once and lets reject close the window. The fingerprint search is reached
 * through static hooks that start empty and are tested before use.
 */
#include "shell/ui/loginfrm.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/RunDateTime.h"
#include "core/ui/ComboBoxPickList.h"
#include "core/ui/GridFunctions.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/frmPswPrompt.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Repaints and timers go on during the wait, but Qt holds back key presses and clicks, so the
// operator cannot start a second login in the middle of ServerTimeAllowsStart.
void waitWithEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

TClickLabel* pictureButton(const QString& caption, const QString& name, QWidget* parent)
{
    auto* label = new TClickLabel(caption, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(72, 28);
    label->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold;"
                                        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                        " stop:0 #5b9bd5, stop:1 #2e6da4);"
                                        " border: 1px solid #24507a; border-radius: 5px; }"));
    return label;
}

void showError(const std::exception& e)
{
    Messenger().showMessage(ErrorText(e), IMessenger::Critical);
}

} // namespace

// These hooks are static and so shared by all login windows. While they are empty, the window
// starts no fingerprint search and receives no results.
std::function<void(int)> Tloginfrm::BeginEnrollSearch;
std::function<void(const std::function<void(int)>&)> Tloginfrm::SetEnrollSearchReceiver;
// Starts with the real wait and can be replaced; an empty function makes ServerTimeAllowsStart
// skip its pauses.
std::function<void(int)> Tloginfrm::WaitMilliseconds = waitWithEvents;

Tloginfrm::Tloginfrm(QWidget* parent, bool endsApplication)
    : QDialog(parent), m_endsApplication(endsApplication)
{
    setObjectName(QStringLiteral("loginfrm"));
    setWindowTitle(QStringLiteral("登陆"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(385, 255);

    auto* title = new QLabel(QStringLiteral("登陆"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 20px; font-weight: bold; }"));

    auto* lblUser = new QLabel(QStringLiteral("用户名："), this);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    m_cbUser = new QComboBox(this);
    m_cbUser->setObjectName(QStringLiteral("cbUser"));
    m_cbUser->setEditable(true);
    // A typed name confirmed with Enter must not become a list item, as it would carry no user key
    // for ChosenUserId.
    m_cbUser->setInsertPolicy(QComboBox::NoInsert);
    lblUser->setBuddy(m_cbUser);

    auto* lblPassword = new QLabel(QStringLiteral("密  码："), this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    m_edPassword = new QLineEdit(this);
    m_edPassword->setObjectName(QStringLiteral("edPassword"));
    m_edPassword->setEchoMode(QLineEdit::Password);
    m_edPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    lblPassword->setBuddy(m_edPassword);

    m_lblLogin = pictureButton(QStringLiteral("登 陆"), QStringLiteral("lblLogin"), this);
    m_lblPrompt = pictureButton(QStringLiteral("提 示"), QStringLiteral("lblPrompt"), this);
    m_lblExit = pictureButton(QStringLiteral("退 出"), QStringLiteral("lblExit"), this);

    m_imgEnroll = new QLabel(this);
    m_imgEnroll->setObjectName(QStringLiteral("imgEnroll"));
    m_imgEnroll->setPixmap(EntryPicture(QStringLiteral("指"), 40, 1));
    m_imgEnroll->setToolTip(QStringLiteral("指纹登陆"));
    m_imgEnroll->setVisible(false);

    auto* fields = new QGridLayout;
    fields->addWidget(lblUser, 0, 0, Qt::AlignRight);
    fields->addWidget(m_cbUser, 0, 1);
    fields->addWidget(lblPassword, 1, 0, Qt::AlignRight);
    fields->addWidget(m_edPassword, 1, 1);
    fields->addWidget(m_imgEnroll, 0, 2, 2, 1, Qt::AlignCenter);
    fields->setColumnStretch(1, 1);
    fields->setColumnMinimumWidth(2, 44);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_lblLogin);
    buttons->addWidget(m_lblPrompt);
    buttons->addWidget(m_lblExit);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 18, 30, 22);
    layout->addWidget(title, 0, Qt::AlignLeft);
    layout->addStretch();
    layout->addLayout(fields);
    layout->addSpacing(18);
    layout->addLayout(buttons);

    setTabOrder(m_cbUser, m_edPassword);

    connect(m_lblLogin, &TClickLabel::clicked, this, &Tloginfrm::Login);
    connect(m_lblPrompt, &TClickLabel::clicked, this, &Tloginfrm::ShowPasswordPrompt);
    connect(m_lblExit, &TClickLabel::clicked, this, &Tloginfrm::ExitProgram);
    connect(m_edPassword, &QLineEdit::returnPressed, this, &Tloginfrm::Login);
    // The combo is editable, so the filter watches both it and its line edit, whichever of the two
    // gets the key.
    m_cbUser->installEventFilter(this);
    if (m_cbUser->lineEdit())
        m_cbUser->lineEdit()->installEventFilter(this);

    // The callback holds a bare pointer to this window, so it must not outlive it; the destructor
    // takes it back.
    if (SetEnrollSearchReceiver)
        SetEnrollSearchReceiver([this](int identityId) { OnSearchResult(identityId); });
}

Tloginfrm::~Tloginfrm()
{
    // An empty function replaces the callback. A search result that came later would otherwise
    // call into a destroyed window.
    if (SetEnrollSearchReceiver)
        SetEnrollSearchReceiver(std::function<void(int)>());
}

void Tloginfrm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, for example after minimizing. They must not
    // refill the list and lose the name already entered.
    if (e->spontaneous())
        return;
    // Centres the window on the part of the screen that taskbars leave free. On an area of 1920 x
    // 1040 at the origin the centres are (959, 519) and (192, 127), so the window goes to (767,
    // 392).
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // The list is filled before the focus is chosen below: with a name preset, the operator starts
    // in the password field. If it fails, the window still opens after the message.
    try {
        FillUserList();
    } catch (const std::exception& ex) {
        showError(ex);
    }
    if (BeginEnrollSearch)
        BeginEnrollSearch(SystemUserIdentityType);
    m_imgEnroll->setVisible(DMSys->IsEnrollAvailable());
    if (m_cbUser->currentText().isEmpty())
        m_cbUser->setFocus();
    else
        m_edPassword->setFocus();
}

void Tloginfrm::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x2e, 0x6d, 0xa4));
    // The stops at 0.3 and 0.31 lie so close that they give an edge instead of a blend: at a
    // height of 255 the blue band ends at about 76 pixels and the light area starts at about 79.
    g.setColorAt(0.3, QColor(0x5b, 0x9b, 0xd5));
    g.setColorAt(0.31, QColor(0xee, 0xf4, 0xfa));
    g.setColorAt(1, QColor(0xd6, 0xe4, 0xf2));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x24, 0x50, 0x7a));
    // Shrunk by one because a one-pixel pen would otherwise draw the right and bottom lines just
    // outside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QDialog::paintEvent(e);
}

void Tloginfrm::FillUserList()
{
    TComboBoxPickList users(m_cbUser, true);
    DMSys->ListActiveUsers(users);
    // The last name can only be found once the list is filled. An empty name, or one no longer
    // listed, gives -1 and the first user is chosen instead; an empty list leaves no choice.
    const QString last = DMSys->GetLastLoginUser();
    const int index =
        last.isEmpty() ? -1 : m_cbUser->findText(last, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_cbUser->setCurrentIndex(index);
    else if (m_cbUser->count() > 0)
        m_cbUser->setCurrentIndex(0);
}

bool Tloginfrm::LoginUnshown()
{
    // showEvent does not run for a window that is never shown, so the list is filled here. Login
    // then checks the preselected user against the still empty password field.
    try {
        FillUserList();
    } catch (const std::exception& ex) {
        showError(ex);
    }
    Login();
    return IsLoggedIn();
}

int Tloginfrm::ChosenUserId() const
{
    // The chosen item's key is the user: two items may read alike. A typed
    // name counts only when it is one of the listed names exactly.
    int index = m_cbUser->currentIndex();
    // Typing alone does not move currentIndex, so its text is compared with the text on screen.
    // With "A1" chosen and "B2" typed, the index still points at "A1" and a new search is needed.
    // If two items both read "A1" and the second is chosen, its index is kept, where findText
    // would return the first.
    if (index < 0 || m_cbUser->itemText(index) != m_cbUser->currentText())
        index = m_cbUser->findText(m_cbUser->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index < 0)
        return 0;
    bool ok = false;
    const int id = m_cbUser->itemData(index).toString().toInt(&ok);
    // A key that is no number gives 0 like a name that is not listed, and Login then reports a
    // missing operator without a password check.
    return ok ? id : 0;
}

void Tloginfrm::Login()
{
    if (m_closing)
        return;
    ++m_attempts;
    if (m_cbUser->currentText().isEmpty()) {
        Messenger().showMessage(QStringLiteral("请输入用户名!"));
        return;
    }
    try {
        const int userId = ChosenUserId();
        const TDMSys::TLoginCheck check =
            userId > 0 ? DMSys->CheckLoginPassword(userId, m_edPassword->text()) : TDMSys::LoginUserMissing;
        if (check == TDMSys::LoginPasswordRight) {
            // A false result falls through to the message for a missing operator below, because
            // check is not LoginPasswordWrong.
            if (DMSys->LogInUser(userId)) {
                // When FinishLogin returns false it has already ended the program, so the return
                // skips the failure messages and the limit below.
                if (FinishLogin(userId))
                    Finish(QDialog::Accepted);
                return;
            }
        }
        if (check == TDMSys::LoginPasswordWrong) {
            m_edPassword->setFocus();
            m_edPassword->selectAll();
            Messenger().showMessage(QStringLiteral("密码错误,请重新输入..."));
        } else {
            Messenger().showMessage(QStringLiteral("操作员不存在!"));
        }
    } catch (const std::exception& ex) {
        showError(ex);
    }
    // Tested after the try block, so a try that failed with an exception counts as well.
    if (m_attempts >= 3) {
        Messenger().showMessage(QStringLiteral("您已经登陆失败三次,程序将关闭!"));
        EndApplication();
    }
}

bool Tloginfrm::FinishLogin(int userId)
{
    if (ServerTimeAllowsStart(userId)) {
        m_loggedIn = true;
        return true;
    }
    // The program ends for want of the server time: the operator who was
    // just marked logged in is marked logged out again and is no longer the
    // current operator.
    try {
        // The call names no user, so it has to run while the operator is still the current one,
        // before SetCurrentUser clears it. A failure is shown but does not stop the program from
        // ending.
        DMSys->MarkCurrentUserLoggedOut();
    } catch (const std::exception& ex) {
        showError(ex);
    }
    DMSys->SetCurrentUser(TCurrentUser());
    EndApplication();
    return false;
}

bool Tloginfrm::ServerTimeAllowsStart(int userId)
{
    if (!DMSys->GetUseServiceTime())
        return true;
    // state is a snapshot, hence the second read after the pauses. A running fetch gets 1000 ms,
    // the time the message stays open and another 2000 ms, so three seconds or more. One that is
    // neither running nor completed goes straight on to the rights check.
    TDMSys::TServerInfoFetchState state = DMSys->GetServerInfoFetchState();
    if (state.IsRunning()) {
        if (WaitMilliseconds)
            WaitMilliseconds(1000);
        Messenger().showMessage(QStringLiteral("正在读取服务器时间，请稍候"));
        if (WaitMilliseconds)
            WaitMilliseconds(2000);
        state = DMSys->GetServerInfoFetchState();
    }
    if (state.Completed)
        return true;
    // Starts as refused, so a lookup that fails counts as no right. Only an operator with some
    // right to window 705, the system parameters, is offered a start on the local clock.
    int right = TDMSys::RightRefused;
    try {
        right = DMSys->GetUserRight(QStringLiteral("705"), QString::number(userId));
    } catch (const std::exception& ex) {
        showError(ex);
    }
    if (right == TDMSys::RightRefused) {
        Messenger().showMessage(QStringLiteral("读取服务器时间失败"));
        return false;
    }
    // The question offers the machine's own clock, not the program clock.
    const QString now = TRunDateTime::LocalNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const IMessenger::Button answer =
        Messenger().askTitled(QStringLiteral("询问"),
                              QStringLiteral("读取服务器时间失败，是否使用本机时间【%1】运行系统？").arg(now),
                              IMessenger::Yes | IMessenger::No, IMessenger::Question);
    return answer == IMessenger::Yes;
}

void Tloginfrm::OnSearchResult(int identityId)
{
    // Results are dropped while another window is in front, such as a message or the password
    // prompt, and also when this window was never shown.
    if (m_closing || !isActiveWindow())
        return;
    // The identity number is used directly as the user ID and no password is asked. A fingerprint
    // that fails does not add to m_attempts.
    if (identityId <= 0) {
        Messenger().showMessage(QStringLiteral("没有找到对应的指纹身份"));
        return;
    }
    try {
        // Only an active user logs in: a fingerprint of a disabled user is
        // refused like one without a user.
        if (!DMSys->LogInUser(identityId)) {
            Messenger().showMessage(QStringLiteral("操作员不存在!"));
            return;
        }
        if (FinishLogin(identityId))
            Finish(QDialog::Accepted);
    } catch (const std::exception& ex) {
        showError(ex);
    }
}

void Tloginfrm::ShowPasswordPrompt()
{
    if (m_closing)
        return;
    try {
        // An unknown name ends with a message before the prompt is built. Neither outcome counts
        // as a login try.
        const int userId = DMSys->FindActiveUserByName(m_cbUser->currentText());
        if (userId <= 0) {
            Messenger().showMessage(QStringLiteral("该用户不存在，请输入后再试！"), IMessenger::Information);
            return;
        }
        TfrmPswPrompt prompt(userId, DMSys->GetUserQuestion(userId), this);
        prompt.exec();
    } catch (const std::exception& ex) {
        showError(ex);
    }
}

void Tloginfrm::ExitProgram()
{
    if (m_closing)
        return;
    // The program ends even when the logout cannot be recorded; the error is only shown.
    try {
        DMSys->MarkCurrentUserLoggedOut();
    } catch (const std::exception& ex) {
        showError(ex);
    }
    EndApplication();
}

void Tloginfrm::EndApplication()
{
    m_ended = true;
    // The window is closed before the application is told to stop, so the handlers are already
    // blocked by then. Without the hook, or with m_endsApplication false, only the window closes,
    // with Rejected.
    Finish(QDialog::Rejected);
    if (m_endsApplication && DMSys->TerminateApplication)
        DMSys->TerminateApplication();
}

void Tloginfrm::Finish(int result)
{
    m_closing = true;
    QDialog::done(result);
}

void Tloginfrm::reject()
{
    // Escape arrives here and is ignored while the login is open, so the window is left only
    // through a login or EndApplication.
    if (m_closing)
        QDialog::reject();
}

bool Tloginfrm::eventFilter(QObject* watched, QEvent* e)
{
    if ((watched == m_cbUser || watched == m_cbUser->lineEdit()) && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Enter after a name moves on to the password field, next in the tab order, and is
        // swallowed so that nothing else acts on it. With an empty name the key goes its normal
        // way.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !m_cbUser->currentText().isEmpty()) {
            QWidget* focused = QApplication::focusWidget();
            if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QComboBox*>(focused) ||
                qobject_cast<QAbstractSpinBox*>(focused)) {
                focusNextChild();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

bool LoginOnStartup()
{
    // The window stays unshown here, and a login that fails returns false without falling back to
    // the dialog.
    if (DMSys->IsSingleUserWithoutPassword()) {
        Tloginfrm frm;
        return frm.LoginUnshown();
    }
    return ShowLoginDialog();
}

bool ShowLoginDialog(bool endsApplication)
{
    Tloginfrm frm(nullptr, endsApplication);
    return frm.exec() == QDialog::Accepted && frm.IsLoggedIn();
}
