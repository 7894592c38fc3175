#pragma once

#include <QDateTime>
#include <QSet>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolBar;
class TClickLabel;
class TFram_Desk;

// The navigation window, the face of the program: a toolbar, eight category
// buttons switching pages of pictures and labels that open windows by id,
// and a status bar.
class TfrmNavigation_Alder : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmNavigation_Alder(QWidget* parent = nullptr);
    ~TfrmNavigation_Alder() override;

    // Runs once an operator is logged in: page 5, toolbar visibility, the
    // attendance mode.
    void Initialize();
    void ShowPage(int index);
    int CurrentPage() const;
    QString TitleText() const;
    void ApplyAttendanceMode();
    void RefreshStatusPanes();
    // The database check on the status bar: its progress while it runs;
    // at its end the pane goes, or with a finding it stays with that text.
    void ShowDatabaseCheck(int percent);
    void EndDatabaseCheck(const QString& finding);

    // Actions the toolbar runs that belong to other windows; the shell wires
    // them. An unset action does nothing.
    struct Actions
    {
        std::function<void()> lockScreen;
        std::function<int()> deskSettings; // the desk settings dialog, 1 when confirmed
        std::function<bool()> relogin;     // the login dialog; false ends the program
        std::function<void()> afterRelogin;
        std::function<void()> changePassword;
        std::function<void()> checkUpdate;
        std::function<void()> help;
        std::function<void(int)> openWindow; // with a window id
        std::function<void()> upload;
        std::function<void()> sms;
        std::function<void()> operationGuide;
        std::function<void()> safeExit;
        std::function<void()> terminate;
        // Binds the pictures of a page drawn after start to the windows
        // they open.
        std::function<void(QWidget*)> bindPage;
    };
    Actions& actions() { return m_actions; }

    // The entries of a page set: (window id, label caption).
    static QList<QPair<int, QString>> FunctionEntries(int page);
    static QList<QPair<int, QString>> ReportEntries(int page);
    static QStringList CategoryCaptions();
    TFram_Desk* Desk() const { return m_desk; }

private:
    // The page of the attendance commands, whose pictures follow the
    // attendance mode.
    static constexpr int kAttendancePage = 6;

    QWidget* buildPage(const QList<QPair<int, QString>>& entries, const QString& prefix, int page);
    // Draws the pages of a category the first time they are shown.
    void ensurePage(int index);
    void updateClock();

    Actions m_actions;
    QToolBar* m_toolBar = nullptr;
    QList<QPushButton*> m_categories;
    QLabel* m_title = nullptr;
    QStackedWidget* m_functionPages = nullptr;
    QStackedWidget* m_reportPages = nullptr;
    QSet<int> m_builtPages;
    QWidget* m_logoPanel = nullptr;
    TFram_Desk* m_desk = nullptr;
    QLabel* m_shopPane = nullptr;
    QLabel* m_operatorPane = nullptr;
    QLabel* m_clockPane = nullptr;
    TClickLabel* m_exitPane = nullptr;
    QLabel* m_supportPane = nullptr;
    QLabel* m_checkPane = nullptr;
    QProgressBar* m_checkBar = nullptr;
    QAction* m_actUpload = nullptr;
    QAction* m_actOnline = nullptr;
    QAction* m_actHelp = nullptr;
    QAction* m_actBusiness = nullptr;
};

extern TfrmNavigation_Alder* frmNavigation_Alder;
