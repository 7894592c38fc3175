// The fingerprint facade and its driver on the simulated engine: enrolment
// with its duplicate check, verification, search with the confirming
// comparison, the statuses, the unsaved list and a missing or failing
// reader.
#include "EnrollTestRig.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/TestSql.h"
#include "platform/SystemBeep.h"

#include "core/testsupport/TestRegistry.h"
#include <QTest>

namespace tst_dm_Enroll_unit {

namespace {

// Gives one "kind|identity|template" string for each row, such as "3|5|A". Ordering by intID puts
// newer templates last, and the expected lists below rely on that.
QStringList stored()
{
    QStringList out;
    QSqlQuery q(DMSys->Connection());
    q.exec("select intType, intIdentityID, datEnroll from EnrollData order by intID");
    while (q.next())
        out << QStringLiteral("%1|%2|%3")
                   .arg(q.value(0).toInt())
                   .arg(q.value(1).toInt())
                   .arg(q.value(2).toString());
    return out;
}

} // namespace

// Each test drives the facade through its own EnrollTestRig: simulated presses go in, and the
// rig's lists of statuses, finished enrolments, verifications and searches show what came out.
class tst_dm_Enroll : public QObject
{
    Q_OBJECT
private slots:
    void enrolment();
    void poorAndFailingPresses();
    void fingerAlreadyEnrolled_data();
    void fingerAlreadyEnrolled();
    void replaceOldTemplates();
    void verifyAgainstTheWholeListEachPress();
    void verifyRefinementIsNotStoredForAnotherPerson();
    void abandonedEnrolmentStoresNothing();
    void searchConfirmsTheCandidate();
    void searchWithoutIdentityRaisesNothing();
    void touchAndLeave();
    void withoutDriver();
    void readerThatDoesNotStart();
    void unsavedList();
    void imageTarget();
};

void tst_dm_Enroll::enrolment()
{
    EnrollTestRig rig;
    QVERIFY(rig.facade->HasDriver());
    QCOMPARE(rig.engine->SetupValue(), 0);
    rig.facade->BeginEnroll(3, 5);
    rig.Enrol("A");
    QCOMPARE(rig.statuses, QList<int>({0, 1, 2, 4}));
    // The id is taken from the table because finished reports a success as "1:" and the id of the
    // stored template. A failed enrolment reports "0:0".
    const int id = TestSql::value("select intEnrollID from EnrollData").toInt();
    QVERIFY(id > 0);
    QCOMPARE(rig.finished, QStringList({QStringLiteral("1:%1").arg(id)}));
    QCOMPARE(stored(), QStringList({"3|5|A"}));
    // The person is no longer held: another finger after it stores nothing.
    rig.Enrol("B");
    QCOMPARE(stored().size(), 1);
}

void tst_dm_Enroll::poorAndFailingPresses()
{
    EnrollTestRig rig;
    rig.facade->BeginEnroll(3, 5);
    rig.engine->Press("A", 2); // poor: does not count
    rig.engine->Press("A");
    rig.engine->Press("A", 0, true); // failing: the enrolment ends
    // Status 6 belongs to the poor press and 3 closes the failed enrolment. The good press in
    // between leaves nothing behind in the table.
    QCOMPARE(rig.statuses, QList<int>({0, 6, 1, 1, 2, 3}));
    QCOMPARE(rig.finished, QStringList({"0:0"}));
    QVERIFY(stored().isEmpty());
}

// The duplicate check looks only at templates of the same kind. Any match there refuses the
// finger, even one of the same member or one with identity 0, while an employee's template of kind
// 2 does not stand in the way.
void tst_dm_Enroll::fingerAlreadyEnrolled_data()
{
    QTest::addColumn<int>("storedKind");
    QTest::addColumn<int>("storedIdentity");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("another member") << 3 << 8 << false;
    QTest::newRow("the same member") << 3 << 5 << false;
    QTest::newRow("a member not saved yet") << 3 << 0 << false;
    QTest::newRow("an employee") << 2 << 5 << true;
}

void tst_dm_Enroll::fingerAlreadyEnrolled()
{
    QFETCH(int, storedKind);
    QFETCH(int, storedIdentity);
    QFETCH(bool, accepted);
    EnrollTestRig rig;
    rig.Store(storedKind, storedIdentity, "A");
    rig.facade->BeginEnroll(3, 5);
    rig.Enrol("A");
    if (accepted) {
        QCOMPARE(rig.statuses.last(), 4);
        QCOMPARE(stored().size(), 2);
    } else {
        // The refusal comes after the presses are complete: the run matches a good enrolment up to
        // 2 and then ends in 5 where that one ends in 4.
        QCOMPARE(rig.statuses, QList<int>({0, 1, 2, 5}));
        QCOMPARE(rig.finished, QStringList({"0:0"}));
        QCOMPARE(stored().size(), 1);
    }
}

void tst_dm_Enroll::replaceOldTemplates()
{
    EnrollTestRig rig;
    rig.Store(3, 5, "old");
    rig.Store(3, 6, "other");
    // Replacing is the default of a new facade. The rig's facade is still set explicitly, so the
    // test does not depend on how the rig was set up.
    QVERIFY(Tdm_Enroll().ReplaceOldTemplates);
    rig.facade->ReplaceOldTemplates = true;
    rig.facade->BeginEnroll(3, 5);
    rig.Enrol("new");
    // The row of member 5 is removed and written anew, so it now follows the untouched row of
    // member 6. With replacing off, the next enrolment is added and "new" stays.
    QCOMPARE(stored(), QStringList({"3|6|other", "3|5|new"}));

    rig.facade->ReplaceOldTemplates = false;
    rig.facade->BeginEnroll(3, 5);
    rig.Enrol("newer");
    QCOMPARE(stored(), QStringList({"3|6|other", "3|5|new", "3|5|newer"}));
}

void tst_dm_Enroll::verifyAgainstTheWholeListEachPress()
{
    EnrollTestRig rig;
    // Nothing stored for the person: the first press fails.
    rig.facade->BeginVerify(3, 9);
    rig.engine->Press("A");
    QCOMPARE(rig.statuses, QList<int>({7, 8}));
    // The status arrives during the press, but the result is delivered later through the event
    // loop. Results therefore need QTRY_COMPARE, while statuses can be compared at once.
    QVERIFY(rig.verifies.isEmpty()); // only through the timer
    QTRY_COMPARE(rig.verifies, QList<bool>({false}));

    // Two fingers stored: a miss, then the second finger matches.
    rig.Store(3, 5, "A");
    rig.Store(3, 5, "B");
    rig.Store(3, 6, "C");
    rig.statuses.clear();
    rig.verifies.clear();
    rig.facade->BeginVerify(3, 5);
    // C is a stored finger, but of member 6, so it must fail for member 5. The verification stays
    // armed after a miss and after a match, which is why B and then A can follow without a new
    // BeginVerify.
    rig.engine->Press("C");
    QTRY_COMPARE(rig.verifies, QList<bool>({false}));
    rig.engine->Press("B");
    QTRY_COMPARE(rig.verifies, QList<bool>({false, true}));
    rig.engine->Press("A");
    QTRY_COMPARE(rig.verifies, QList<bool>({false, true, true}));
    QCOMPARE(rig.statuses, QList<int>({7, 8, 9, 9}));
}

void tst_dm_Enroll::verifyRefinementIsNotStoredForAnotherPerson()
{
    EnrollTestRig rig;
    rig.engine->SetRefineOnVerify(true);
    rig.Store(3, 7, "A");
    // An enrolment of member 5 was begun and left; a verification of
    // member 7 follows and the reader refines 7's template.
    rig.facade->BeginEnroll(3, 5);
    // Starts while member 5 is still held from the enrolment. If the refined template were taken
    // for an enrolment result, a row for member 5 would appear beside that of member 7.
    rig.facade->BeginVerify(3, 7);
    rig.engine->Press("A");
    QTRY_COMPARE(rig.verifies, QList<bool>({true}));
    QCOMPARE(stored(), QStringList({"3|7|A"}));
}

void tst_dm_Enroll::abandonedEnrolmentStoresNothing()
{
    EnrollTestRig rig;
    rig.facade->BeginEnroll(3, 5);
    rig.engine->Press("A");
    rig.facade->EndEnroll();
    // Together with the press before EndEnroll these make three, the driver's PressCount, so an
    // enrolment that was still alive would be complete and store a row.
    rig.engine->Press("A");
    rig.engine->Press("A");
    QVERIFY(stored().isEmpty());
}

void tst_dm_Enroll::searchConfirmsTheCandidate()
{
    EnrollTestRig rig;
    // The reader takes L for T in its cache; L was stored first.
    rig.engine->AddLookAlike("L", "T");
    const int l = rig.Store(3, 1, "L");
    const int t = rig.Store(3, 2, "T");
    rig.Store(2, 3, "T"); // another kind is not searched
    rig.facade->BeginSearch(3);
    QCOMPARE(rig.statuses, QList<int>({7}));
    // Only the two templates of kind 3 are loaded; the T of kind 2 stays out of the cache.
    QCOMPARE(rig.engine->CacheIds(rig.driver->CacheHandle()), QList<int>({l, t}));

    rig.engine->Press("T");
    QCOMPARE(rig.statuses.last(), 11);
    // For T the cache may offer L first. The confirming comparison rejects it and the search goes
    // on to T. The result is the identity 2, not the template id that Store returned.
    QTRY_COMPARE(rig.searches, QList<int>({2}));
    // The refuted candidate is back in the cache.
    QList<int> cached = rig.engine->CacheIds(rig.driver->CacheHandle());
    // Putting the rejected candidate back can change the order, so only the content of the cache
    // is compared.
    std::sort(cached.begin(), cached.end());
    QCOMPARE(cached, QList<int>({l, t}));
    QCOMPARE(rig.driver->Identify("L"), l);

    // A finger nobody has: status 10 and a result of 0. The search stays
    // armed.
    rig.engine->Press("X");
    QCOMPARE(rig.statuses.last(), 10);
    QTRY_COMPARE(rig.searches, QList<int>({2, 0}));
    rig.engine->Press("L");
    QTRY_COMPARE(rig.searches, QList<int>({2, 0, 1}));
}

void tst_dm_Enroll::searchWithoutIdentityRaisesNothing()
{
    EnrollTestRig rig;
    rig.Store(3, 0, "A");
    rig.facade->BeginSearch(3);
    rig.engine->Press("A");
    QCOMPARE(rig.statuses.last(), 11);
    // A result would come with a delay, so checking at once would prove nothing. Identity 0 stands
    // for nobody, and so the match shows as status 11 only.
    QTest::qWait(100);
    QVERIFY(rig.searches.isEmpty());
}

void tst_dm_Enroll::touchAndLeave()
{
    EnrollTestRig rig;
    // The beep counter is not reset here, so the checks compare with the count at the start.
    const int beeps = SystemBeepCount();
    // Statuses 12 and 13 are consumed by the facade: the pair gives one beep and is not passed on
    // to the listener.
    rig.facade->DriverStatus(12);
    rig.facade->DriverStatus(13);
    QVERIFY(rig.statuses.isEmpty());
    QCOMPARE(SystemBeepCount(), beeps + 1);
    // A whole press beeps once.
    rig.facade->BeginVerify(3, 1);
    rig.engine->Press("A");
    QCOMPARE(SystemBeepCount(), beeps + 2);
    QCOMPARE(rig.statuses, QList<int>({7, 8}));
}

void tst_dm_Enroll::withoutDriver()
{
    EnrollTestRig rig(false);
    QVERIFY(!rig.facade->HasDriver());
    QVERIFY(!DMSys->IsEnrollAvailable());
    // Without a driver these calls do nothing and raise no error. The press afterwards must not
    // start the engine or produce a status.
    rig.facade->BeginEnroll(3, 5);
    rig.facade->BeginVerify(3, 5);
    rig.facade->BeginSearch(3);
    rig.facade->AttachImageTarget(nullptr);
    rig.engine->Press("A");
    QCOMPARE(rig.engine->InitCalls(), 0);
    QVERIFY(rig.statuses.isEmpty());
    // The store still works.
    const int id = rig.Store(3, 5, "A");
    // Moves the template with this id from identity 5 to 6. It works on the table alone and needs
    // no reader.
    rig.facade->AssignTemplateToIdentity(3, id, 6);
    QCOMPARE(stored(), QStringList({"3|6|A"}));
    rig.facade->DeleteIdentityTemplates(3, 6);
    QVERIFY(stored().isEmpty());
}

void tst_dm_Enroll::readerThatDoesNotStart()
{
    EnrollTestRig rig(false);
    rig.engine->SetInitResult(1);
    QCOMPARE(ErrorOf([&] { rig.facade->SetDriver(rig.driver); }), QStringLiteral("指纹设备初始化失败"));
    QVERIFY(!rig.facade->HasDriver());
    QVERIFY(!rig.facade->Initialized());
    // A driver that failed to start is not kept, so beginning a search does not try again and the
    // count of start attempts stays at 1.
    rig.facade->BeginSearch(3);
    QCOMPARE(rig.engine->InitCalls(), 1);

    // Once the reader starts the next attach tries again.
    rig.engine->SetInitResult(0);
    QCOMPARE(ErrorOf([&] { rig.facade->SetDriver(rig.driver); }), QString());
    QVERIFY(rig.facade->HasDriver());
    QCOMPARE(rig.engine->InitCalls(), 2);
    QCOMPARE(rig.driver->PressCount(), 3);

    // A driver without an engine cannot start either.
    auto orphan = std::make_shared<TEnrollDriver_Biokey>(nullptr);
    // A separate facade, so the working driver of the rig is left as it is.
    Tdm_Enroll other;
    QCOMPARE(ErrorOf([&] { other.SetDriver(orphan); }), QStringLiteral("指纹设备初始化失败"));
    QVERIFY(!other.HasDriver());
}

void tst_dm_Enroll::unsavedList()
{
    EnrollTestRig rig;
    const int a = rig.Store(3, 5, "A");
    const int b = rig.Store(3, 5, "B");
    const int c = rig.Store(3, 5, "C");
    rig.facade->BeginUnsavedList(3);
    rig.facade->AddUnsavedTemplate(a);
    // A second entry of the same id is ignored, and so is removing the unknown 999 below. With c
    // taken out again, a and b remain.
    rig.facade->AddUnsavedTemplate(a);
    rig.facade->AddUnsavedTemplate(b);
    rig.facade->AddUnsavedTemplate(c);
    rig.facade->RemoveUnsavedTemplate(c);
    rig.facade->RemoveUnsavedTemplate(999);
    QCOMPARE(rig.facade->UnsavedTemplates(), QList<int>({a, b}));
    rig.facade->DeleteUnsavedTemplates();
    // Deleting removes the rows from the table but leaves the ids in the list; only
    // BeginUnsavedList empties it.
    QCOMPARE(rig.facade->UnsavedTemplates(), QList<int>({a, b}));
    QCOMPARE(stored(), QStringList({"3|5|C"}));
    // A new list forgets the old one.
    rig.facade->BeginUnsavedList(1);
    QVERIFY(rig.facade->UnsavedTemplates().isEmpty());
    QCOMPARE(rig.facade->UnsavedKind(), 1);
}

void tst_dm_Enroll::imageTarget()
{
    EnrollTestRig rig;
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    QList<int> phases;
    // Called twice for a press: phase 0 asks for the paint device and its size, phase 1 follows
    // and needs no answer. The image is handed over by address, so it has to exist while the
    // engine draws.
    rig.facade->AttachImageTarget([&](int phase, QPaintDevice*& device, int& w, int& h) {
        phases << phase;
        if (phase == 0) {
            device = &image;
            w = image.width();
            h = image.height();
        }
    });
    rig.facade->BeginVerify(3, 1);
    rig.engine->Press("A");
    QCOMPARE(phases, QList<int>({0, 1}));
    QVERIFY(image.pixelColor(0, 0) != QColor(Qt::black)); // the engine drew on it
}

KORVANE_TEST_MAIN(tst_dm_Enroll)

} // namespace tst_dm_Enroll_unit
#include "tst_dm_Enroll.moc"
