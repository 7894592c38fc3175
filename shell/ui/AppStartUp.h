#pragma once

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QApplication;
class TDbPageCheck;
class TfrmAppStartUp;
class Tfm_SMSOperateDlg3;

// The program's start-up sequence: splash, database test, single-instance
// guard, every data module and long-lived window in the fixed order, the
// guarded device blocks, wiring and settings loads, then the event loop.
class TAppStartUp : public QObject
{
    Q_OBJECT
public:
    enum class Result
    {
        Started,
        DatabaseFailed,
        AlreadyRunning,
        // An error raised on the way: shown, and everything made so far freed.
        Failed
    };

    // The device blocks. Each runs guarded: an exception shows its message
    // (one message box) and start-up goes on without that device. Tests
    // replace them; the defaults drive the configured devices.
    struct DeviceHooks
    {
        std::function<void()> initVisualCard;
        std::function<void()> openCardMachine;
        std::function<void()> openFingerprint;
        std::function<void()> openCustomerDisplay;
    };

    explicit TAppStartUp(QObject* parent = nullptr);
    ~TAppStartUp() override;

    DeviceHooks& hooks() { return m_hooks; }

    // Steps 1 to 17: everything before the event loop. On DatabaseFailed and
    // Failed the message was shown; on AlreadyRunning nothing was shown or
    // written. No error passes out of it.
    Result Start();
    // Step 18: closes the splash and shows the main window. After a session
    // that did not end cleanly the page check of the database starts then,
    // in the background, with its progress on the status bar; damage found
    // stops writing to the database and is told.
    void Finish();
    // The whole sequence including the event loop; the process exit code.
    int Run(QApplication& app);
    // Frees every module in reverse order of creation.
    void Shutdown();

    // The background page check, while one was started.
    TDbPageCheck* PageCheck() const { return m_pageCheck; }
    // The message shown when the page check finds damage.
    static QString DamageMessage(const QString& finding);
    // The message of a write refused after the damage.
    static QString WritingStoppedText();

    // The SMS send dialog of the running program, made the first time it is
    // needed (with what the SMS client reported until then); null when no
    // program runs.
    static Tfm_SMSOperateDlg3* SmsDialog();

    // The application title, also the name of the single-instance lock.
    static QString ApplicationTitle() { return QStringLiteral("zudeverez"); }

private:
    Result StartSteps();
    void CreateModules();
    // Registers a module under its class name and keeps it for the shutdown.
    void Keep(const QString& name, QObject* module);
    void CreateSharedModules(QObject* app);
    void CreateRoomModules(QObject* app);
    void CreateWaitWindows();
    void CreateServiceModules(QObject* app);
    void CreateMainWindow();
    void WireCoreServices();
    void RunGuarded(const std::function<void()>& block, const QString& prefix = QString());
    void DefaultHooks();
    void WireNavigation();
    void WireFingerprints();
    void StartPageCheck();

    DeviceHooks m_hooks;
    TfrmAppStartUp* m_splash = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    QList<QPointer<QObject>> m_owned; // creation order
    // The last session did not end cleanly and the pages were not yet found
    // sound: the open marker stays until they are.
    bool m_pageCheckPending = false;
    TDbPageCheck* m_pageCheck = nullptr;
};
