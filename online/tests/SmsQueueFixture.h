/*
 * Builds the modules around the reminder queue in order of dependence and takes them down in
 * reverse. The fake service starts first because its address goes into the settings of the test
 * home, and the queue comes last, on top of the global modules. Those globals belong to the whole
 * process, so only one Fixture can live at a time. OtherDeskQueue needs a living Fixture and has
 * to be destroyed before it.
 */
#pragma once

// The reminder message queue on a fresh program folder: the member and
// stock modules, the SMS client against a local SMS service, a shop name,
// the program clock held at one morning and the desk's counters set by the
// test.
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/dm_Common.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "online/DM_SMSSendQueue.h"
#include "online/SoapClient.h"
#include "online/dm_CSSMS.h"
#include "online/tests/FakeSmsService.h"
#include "stock/DM_Material.h"

#include <QMap>
#include <memory>

namespace SmsQueueTest {

// The clock returns this same moment on each call, so time does not advance while a test runs.
inline const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 30, 0));
inline const QString kShopName = QStringLiteral("丽人坊");

class Fixture
{
public:
    Fixture()
    {
        TRunDateTime::SetLocalClock([] { return kNow; });
        // Cookies are kept by the client class, not by one client object, so a session from an
        // earlier fixture would otherwise be carried over to this service.
        TSoapClient::ClearCookies();
        sms = std::make_unique<FakeSms::FakeSmsService>();
        home = std::make_unique<TestHome>(TestHome::WithDatabase,
                                          QStringLiteral("[Online]\nOnlineSiteUrl=%1\nSoapNamespace=%2\n")
                                              .arg(sms->server.url(QString()), sms->server.nameSpace()));
        boxes = std::make_unique<ScriptedMessenger>();
        DMSys = new TDMSys;
        // This identity and the password saved below are what the fake's login check compares; if
        // either differs from its values, the login is refused.
        DMSys->SetShopIdentity(FakeSms::kShop);
        dm_Common = new Tdm_Common;
        dm_Common->SaveOnlineProtectPassword(sms->password);
        dm_CSSMS = new Tdm_CSSMS;
        DMSys->SetSmsService(dm_CSSMS);
        DM_Member = new TDM_Member;
        DM_Model_Member = new TDM_Model_Member;
        MemberController = new TMemberController;
        DM_Material = new TDM_Material;
        TestSql::exec("insert into UseCompany (vhrName) values (?)", {kShopName});
        DMSys->RefreshShopInfo();
        MemberController->SetBirthdayRemindDays(0);
        // The constructor sets the global DM_SMSSendQueue, which the next lines use, so the
        // pointer is not kept here.
        new TDM_SMSSendQueue;
        // Looks into counters at the time of the call, so a test can change them later; a category
        // without an entry counts as 0.
        DM_SMSSendQueue->ReminderCount = [this](int category) { return counters.value(category); };
        DM_SMSSendQueue->Initialize();
    }

    ~Fixture()
    {
        delete DM_SMSSendQueue;
        delete DM_Material;
        DM_Material = nullptr;
        delete MemberController;
        delete DM_Model_Member;
        delete DM_Member;
        // DMSys was given a pointer to the SMS client, so it is taken back before the client is
        // deleted.
        DMSys->SetSmsService(nullptr);
        DMSys->EditSmsContent = nullptr;
        delete dm_CSSMS;
        dm_CSSMS = nullptr;
        delete dm_Common;
        dm_Common = nullptr;
        delete DMSys;
        DMSys = nullptr;
        boxes.reset();
        home.reset();
        sms.reset();
        TRunDateTime::SetLocalClock({});
    }

    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    static int insert(const QString& sql, const QVariantList& values)
    {
        // SQLite keeps the last row id per connection, so no other insert may come between these
        // two calls.
        TestSql::exec(sql, values);
        return TestSql::value("select last_insert_rowid()").toInt();
    }

    static int newMember(const QString& code, const QString& mobile, const QString& birthday = QString())
    {
        return insert("insert into Member_Info (vhrCode, vhrName, intIsDel, vhrMobilePhone, vhrBirthday,"
                      " dtmCreateTime) values (?, ?, 0, ?, ?, '2025-01-01 00:00:00')",
                      {code, QStringLiteral("顾客") + code, mobile, birthday});
    }

    // Writes the row straight into the table with a send time; the service is not called and its
    // recorded batches stay unchanged.
    static void recordSent(int category, const QString& number, const QString& text, const QString& time)
    {
        TestSql::exec(
            "insert into SMS_SendQueue (intCategory, vhrSMSTel, vhrContent, dtmSendTime) values (?, ?, ?, ?)",
            {category, number, text, time});
    }

    static QString birthdayText() { return kShopName + QStringLiteral(" 全体员工,祝您生日快乐!"); }

    std::unique_ptr<FakeSms::FakeSmsService> sms;
    std::unique_ptr<TestHome> home;
    std::unique_ptr<ScriptedMessenger> boxes;
    QMap<int, int> counters;
};

// The reminder list of a second workstation: a queue of its own on a
// connection of its own to the same file.
class OtherDeskQueue
{
public:
    OtherDeskQueue()
    {
        TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), QString::fromLatin1(kName), 5000);
        // Constructing a queue replaces the global, so the fixture's own is put back at once;
        // otherwise code that goes through DM_SMSSendQueue would work on the second desk's queue.
        TDM_SMSSendQueue* own = DM_SMSSendQueue;
        queue = std::make_unique<TDM_SMSSendQueue>();
        DM_SMSSendQueue = own;
        queue->SetConnectionName(QString::fromLatin1(kName));
    }
    ~OtherDeskQueue()
    {
        // The queue goes first, as it works on this connection. The false keeps database() from
        // reopening it, and the temporary handle is gone before removeDatabase, which Qt expects
        // to find no handle in use.
        queue.reset();
        QSqlDatabase::database(QString::fromLatin1(kName), false).close();
        QSqlDatabase::removeDatabase(QString::fromLatin1(kName));
    }
    OtherDeskQueue(const OtherDeskQueue&) = delete;
    OtherDeskQueue& operator=(const OtherDeskQueue&) = delete;

    static constexpr const char* kName = "sms_desk_b";
    std::unique_ptr<TDM_SMSSendQueue> queue;
};

} // namespace SmsQueueTest
