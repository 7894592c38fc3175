// The holder's finger in the payment dialogs: the swipe check as the sale
// bill's payment opens it, over the simulated fingerprint reader.
#include "cards/testsupport/SaleBillTestOwner.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/WhenModal.h"
#include "devices/EnrollDriver_Biokey.h"
#include "devices/dm_CardDevice.h"
#include "devices/dm_Enroll.h"
#include "platform/SimFingerprintEngine.h"
#include "sales/BillMultiPayModel.h"
#include "sales/PaymentFingerprint.h"
#include "sales/tests/PaymentRig.h"
#include "sales/ui/PaymentDialogs.h"
#include "sales/ui/SalesWindows.h"
#include "sales/ui/fm_RefreshCard.h"

#include "core/testsupport/TestRegistry.h"
#include <QPushButton>
#include <QtTest>

namespace tst_PaymentFingerprint_unit {

// Runs the swipe dialog against a simulated fingerprint engine: init joins engine, driver,
// enrolment module and card facade, and each data row presses one finger while the dialog is open.
// Whether the finger was enough shows both in PasswordVerified and in the card id that SwipeCard
// returns.
class tst_PaymentFingerprint : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fingerConfirmsTheCard_data();
    void fingerConfirmsTheCard();

private:
    std::unique_ptr<PaymentRig> m_rig;
    std::unique_ptr<ScriptedMessenger> m_msg;
    std::unique_ptr<TSimFingerprintEngine> m_engine;
    // Built on a raw pointer to m_engine, so cleanup lets go of the driver before the engine.
    std::shared_ptr<TEnrollDriver_Biokey> m_driver;
    std::unique_ptr<Tdm_Enroll> m_enroll;
    std::unique_ptr<Tdm_CardDevice> m_device;
};

void tst_PaymentFingerprint::init()
{
    m_rig = std::make_unique<PaymentRig>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DMSys->SetEnrollEnabled(true);
    m_engine = std::make_unique<TSimFingerprintEngine>();
    m_driver = std::make_shared<TEnrollDriver_Biokey>(m_engine.get());
    m_enroll = std::make_unique<Tdm_Enroll>();
    dm_Enroll = m_enroll.get();
    // Reads dm_Enroll at call time, so the answer turns to false once the pointer is nulled
    // instead of touching a destroyed module.
    DMSys->HasEnrollDriver = [] { return dm_Enroll && dm_Enroll->HasDriver(); };
    m_enroll->SetDriver(m_driver);
    // The card facade reaches the reader as the start-up joins them.
    m_device = std::make_unique<Tdm_CardDevice>();
    dm_CardDevice = m_device.get();
    m_device->Fingerprint.HasDriver = [] { return dm_Enroll && dm_Enroll->HasDriver(); };
    // Hands back the handler it replaces, so whoever starts a watch can restore the earlier one
    // when it ends.
    m_device->Fingerprint.SwapVerifyResult = [](std::function<void(bool)> handler) {
        std::function<void(bool)> previous = std::move(dm_Enroll->OnVerifyResult);
        dm_Enroll->OnVerifyResult = std::move(handler);
        return previous;
    };
    m_device->Fingerprint.BeginVerify = [](int kind, int id) { dm_Enroll->BeginVerify(kind, id); };
    RegisterSalesWindows([](int, TWindowOpener) {});
}

void tst_PaymentFingerprint::cleanup()
{
    // The dialog table is reached through a global function and outlives the test object, so it is
    // put back to its default state for the next row.
    PaymentDialogs() = TPaymentDialogs();
    dm_CardDevice = nullptr;
    m_device.reset();
    // The hook and the global pointer go before the enrolment module they lead to is destroyed.
    DMSys->HasEnrollDriver = nullptr;
    dm_Enroll = nullptr;
    m_enroll.reset();
    m_driver.reset();
    m_engine.reset();
    m_msg.reset();
    m_rig.reset();
}

void tst_PaymentFingerprint::fingerConfirmsTheCard_data()
{
    QTest::addColumn<bool>("passwordAfterFinger"); // setting 603
    QTest::addColumn<QByteArray>("finger");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("her finger") << false << QByteArray("A") << true;
    QTest::newRow("another finger") << false << QByteArray("B") << false;
    QTest::newRow("603 on: the password is still asked") << true << QByteArray("A") << false;
}

void tst_PaymentFingerprint::fingerConfirmsTheCard()
{
    QFETCH(bool, passwordAfterFinger);
    QFETCH(QByteArray, finger);
    QFETCH(bool, confirmed);
    DM_Member->SetNeedCardPasswordOnPayment(true);
    DM_Member->SetNeedCardPasswordOnEnroll(passwordAfterFinger);
    const int card = PaymentRig::NewCard(1, "A001");
    // The finger is stored under the member's id, not the card's, so the id is looked up from the
    // new card first.
    const int member =
        AccountTest::scalar("select intMemberID from Member_CardInfo where intID = ?", {card}).toInt();
    dm_DAO->SaveEnrollData(3, 0, member, 0, "A");

    TBillMultiPayModel events;
    TSaleBillTestOwner owner;
    PaymentRig::Wire(events, owner);
    bool verified = false;
    bool watching = false;
    // Must be armed before SwipeCard, because that call returns only once the dialog is closed,
    // and this action closes it.
    auto act = whenModal<Tfm_RefreshCard>([&](Tfm_RefreshCard* d) {
        d->TakeCard("A001");
        // Sampled before the press: with 603 on, the finger is not watched at all, so the right
        // finger cannot confirm either.
        watching = TPaymentFingerprint::Watching();
        m_engine->Press(finger);
        QTest::qWait(300); // the reader answers through its timer
        verified = d->PasswordVerified();
        // One of the two buttons has to be clicked in either case to let SwipeCard return; after a
        // cancel it yields 0.
        d->findChild<QPushButton*>(verified ? "Btn_Succeed" : "Btn_Cancel")->click();
    });
    const int chosen = PaymentDialogs().SwipeCard(1, events, nullptr);
    QCOMPARE(watching, !passwordAfterFinger);
    QCOMPARE(verified, confirmed);
    QCOMPARE(chosen, confirmed ? card : 0);
    // The watch ends with the dialog.
    QVERIFY(!TPaymentFingerprint::Watching());
}

KORVANE_TEST_MAIN(tst_PaymentFingerprint)

} // namespace tst_PaymentFingerprint_unit
#include "tst_PaymentFingerprint.moc"
