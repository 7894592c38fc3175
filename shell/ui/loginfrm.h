#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class TClickLabel;

// The login window: identifies the operator of this run of the program.
// Offers the active users by name, checks the typed password against the
// stored hash, ends the program after the third failed try, accepts a
// fingerprint instead of a password and insists on the server time when the
// shop runs on it (setting 925). Created for one login and freed after it.
class Tloginfrm : public QDialog
{
    Q_OBJECT
public:
    // endsApplication: whether leaving the window (退 出, the third failed
    // try, no server time) ends the application itself; a caller that runs
    // its own close sequence afterwards passes false.
    explicit Tloginfrm(QWidget* parent = nullptr, bool endsApplication = true);
    ~Tloginfrm() override;

    // Identity kind of the fingerprint templates of system users.
    static constexpr int SystemUserIdentityType = 1;

    // ---- what the login reaches outside itself ----
    // The fingerprint module's search among the templates of an identity
    // kind. Installed by the start-up once a fingerprint driver is attached;
    // while none is installed no search starts.
    static std::function<void(int identityType)> BeginEnrollSearch;
    // Makes the function the receiver of the fingerprint search results (the
    // identity id found, or 0); an empty function clears the receiver. Each
    // login window registers itself while it exists.
    static std::function<void(const std::function<void(int)>& receiver)> SetEnrollSearchReceiver;
    // Waits the milliseconds while the program keeps painting (no user
    // input). Tests replace it.
    static std::function<void(int milliseconds)> WaitMilliseconds;

    // Tries counted in this window (every press of the login action).
    int AttemptCount() const { return m_attempts; }
    // True once an operator has logged in through this window.
    bool IsLoggedIn() const { return m_loggedIn; }
    // True once the window ended the application.
    bool HasEndedApplication() const { return m_ended; }

    // The login action ("登 陆", Enter in the password field).
    void Login();
    // Fills the user list as showing the window would and logs in with what
    // it holds, the window never shown (the start-up of a single user
    // without a password).
    bool LoginUnshown();
    // The password question ("提 示").
    void ShowPasswordPrompt();
    // "退 出": the current operator is marked logged out and the program ends.
    void ExitProgram();
    // A fingerprint search result: the identity id found, 0 or less for none.
    void OnSearchResult(int identityId);

    QComboBox* UserList() const { return m_cbUser; }
    QLineEdit* PasswordField() const { return m_edPassword; }

public slots:
    // The window closes only through a login, the exit or the end of the
    // application; Esc and the window's close do nothing.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FillUserList();
    // The user id behind the list's text; 0 when the text is not listed.
    int ChosenUserId() const;
    // The steps after a successful check; false when the application ended.
    bool FinishLogin(int userId);
    // The server-time requirement; false when the program must end.
    bool ServerTimeAllowsStart(int userId);
    void EndApplication();
    void Finish(int result);

    QComboBox* m_cbUser = nullptr;
    QLineEdit* m_edPassword = nullptr;
    TClickLabel* m_lblLogin = nullptr;
    TClickLabel* m_lblPrompt = nullptr;
    TClickLabel* m_lblExit = nullptr;
    QLabel* m_imgEnroll = nullptr;
    int m_attempts = 0;
    bool m_loggedIn = false;
    bool m_ended = false;
    bool m_closing = false;
    bool m_endsApplication = true;
};

// Logs the operator in when the program starts: with exactly one active user
// without a password, that user is logged in without showing the window
// (only the server-time requirement may show a message); otherwise the
// login window is shown. True when an operator is logged in.
bool LoginOnStartup();
// Shows the login window modally; true when an operator logged in. With
// endsApplication false the window does not end the application when the
// operator leaves it: the caller does, with its close sequence.
bool ShowLoginDialog(bool endsApplication = true);
