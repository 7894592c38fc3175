/*
 * Runs the bank terminal module in a test without a window or hardware. The constructor first sets
 * up what the module depends on (clock, program folder, system module, data access object), then
 * the module, and hooks its record saving to the data access object and its wait windows to a
 * recording view. Those views append to the rig's log, where a test reads back the order of
 * requests. The destructor takes things down the other way round, because the hooks reach the data
 * access object through a global pointer.
 */
#pragma once

#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "devices/dm_BankPosMachine.h"
#include "platform/SimPosTerminal.h"

#include <QEventLoop>
#include <QStringList>
#include <memory>

// A wait without a window that writes down what the terminal module asked
// of it: "show:<text>", "info1:<text>" (blue), "info2:<text>" (red), "close".
class RecordingPosWait : public IBankPosWaitView
{
public:
    explicit RecordingPosWait(QStringList* log) : m_log(log) {}
    void ShowWait(const QString& message) override
    {
        m_log->append(QStringLiteral("show:") + message);
        // The close may come before the wait is shown. Quitting a loop that is not running has no
        // effect, so entering it then would block for good.
        if (!m_closed)
            m_loop.exec();
    }
    void SetInfo(int kind, const QString& message) override
    {
        m_log->append(QStringLiteral("info%1:%2").arg(kind).arg(message));
    }
    void CloseWait() override
    {
        m_log->append(QStringLiteral("close"));
        m_closed = true;
        m_loop.quit();
    }

private:
    QStringList* m_log;
    QEventLoop m_loop;
    bool m_closed = false;
};

// The terminal module on a simulated terminal, with a database, the data
// access object as its record store, a fixed program clock and quick
// answers (no second-long pauses).
struct PosTestRig
{
    static QDateTime Now() { return QDateTime(QDate(2024, 3, 5), QTime(15, 0, 0)); }

    PosTestRig()
    {
        // The clock reads the member at each call, so a test can move the time by assigning to it.
        TRunDateTime::SetLocalClock([this] { return now; });
        home = std::make_unique<TestHome>();
        DMSys = new TDMSys;
        dm_DAO = new Tdm_DAO;
        dm_DAO->BindConnection(DMSys->Connection());
        terminal = std::make_shared<TSimPosTerminal>();
        pos = std::make_unique<Tdm_BankPosMachine>(nullptr, terminal);
        pos->SetMessageTimes(0, 0);
        pos->OnSaveRecord = [](const QString& record) { return dm_DAO->SavePosRecord(record); };
        pos->CreateWaitView = [this] { return std::make_unique<RecordingPosWait>(&log); };
        dm_BankPosMachine = pos.get();
    }
    ~PosTestRig()
    {
        dm_BankPosMachine = nullptr;
        // The module goes before the data access object that its save hook uses.
        pos.reset();
        delete dm_DAO;
        dm_DAO = nullptr;
        delete DMSys;
        DMSys = nullptr;
        home.reset();
        // The clock function holds a pointer to this rig and must not outlive it.
        TRunDateTime::SetLocalClock({});
    }

    static TSimPosAnswer Approve()
    {
        TSimPosAnswer a;
        a.message = QStringLiteral("交易成功");
        a.txnDate = QStringLiteral("20240305");
        a.txnTime = QStringLiteral("143015");
        return a;
    }
    static TSimPosAnswer Refuse(const QString& code, const QString& message)
    {
        // Starts from an approval so that the refusal also carries a date and time.
        TSimPosAnswer a = Approve();
        a.kind = TSimPosAnswer::Refuse;
        a.answerCode = code;
        a.message = message;
        return a;
    }

    QDateTime now = Now();
    std::unique_ptr<TestHome> home;
    std::shared_ptr<TSimPosTerminal> terminal;
    std::unique_ptr<Tdm_BankPosMachine> pos;
    ScriptedMessenger messenger;
    QStringList log;
};
