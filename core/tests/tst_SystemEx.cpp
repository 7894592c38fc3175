// The display-settings text.
#include "core/DMSys.h"
#include "core/SystemEx.h"
#include "core/testsupport/TestHome.h"
#include "core/vx_StrTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_SystemEx_unit {

class tst_SystemEx : public QObject
{
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void emptyTextTurnsEverythingOn();
    void flagsApplyOnlyToThisSystemsTitle();
};

void tst_SystemEx::values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("logo");
    QTest::addColumn<bool>("help");
    // Names and values are trimmed, and a later part overrides an earlier one, so 0 and then 1
    // leaves the logo on. Help is not mentioned and stays on.
    QTest::newRow("trimmed title, last LogoVisible wins") << " Title = 丽人坊 ;LogoVisible=0;LogoVisible=1"
                                                          << "丽人坊" << true << true;
    // A part counts when it splits into just a name and a value; HelpVisible=0=1 gives three
    // pieces, so its 0 has no effect.
    QTest::newRow("three parts are ignored") << "Title=x;HelpVisible=0=1"
                                             << "x" << true << true;
    QTest::newRow("zero turns off") << "Title=x;HelpVisible= 0 ;LogoVisible=0"
                                    << "x" << false << false;
    // 00 leaves help on although it equals zero as a number: the value is compared as text.
    QTest::newRow("other values stay on") << "LogoVisible=false;HelpVisible=00"
                                          << "" << true << true;
    QTest::newRow("key compares with case") << "logovisible=0"
                                            << "" << true << true;
}

void tst_SystemEx::values()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(bool, logo);
    QFETCH(bool, help);
    QCOMPARE(TSystemEx::GetTitle(text), title);
    // For texts without a title the expected title is empty, and IsTitle() must accept that too.
    QVERIFY(TSystemEx::IsTitle(text, title));
    QCOMPARE(TSystemEx::IsLogoVisible(text), logo);
    QCOMPARE(TSystemEx::IsHelpVisible(text), help);
}

void tst_SystemEx::emptyTextTurnsEverythingOn()
{
    QCOMPARE(TSystemEx::GetTitle(QString()), QString());
    QVERIFY(TSystemEx::IsLogoVisible(QString()));
    QVERIFY(TSystemEx::IsHelpVisible(QString()));
    QVERIFY(TSystemEx::IsOnLineVisible(QString()));
    QVERIFY(TSystemEx::IsServerInfoVisible(QString()));
    QVERIFY(TSystemEx::IsMemberWeightLossVisible(QString()));
}

void tst_SystemEx::flagsApplyOnlyToThisSystemsTitle()
{
    // config.ini holds both texts scrambled.
    auto config = [](const QString& systemEx) {
        return "[Title]\nSystemTitle=" + Tvx_StrTools::EncodeText("店") +
               "\n[System]\nSystemEx=" + Tvx_StrTools::EncodeText(systemEx) + "\n";
    };
    {
        // The home with its config is set up before TDMSys is made. At the end of the inner scope
        // sys is destroyed first, then home, before the next pair is made.
        TestHome home(TestHome::WithDatabase, config("Title=店;HelpVisible=0"));
        TDMSys sys;
        QCOMPARE(sys.GetSystemTitle(), QString("店"));
        QVERIFY(!sys.IsHelpVisible());
        QVERIFY(sys.IsLogoVisible());
    }
    {
        // SystemEx names another title than SystemTitle does, so its HelpVisible=0 is passed over
        // and help stays on.
        TestHome home(TestHome::WithDatabase, config("Title=别家;HelpVisible=0"));
        TDMSys sys;
        QVERIFY(sys.IsHelpVisible());
    }
}

KORVANE_TEST_MAIN(tst_SystemEx)

} // namespace tst_SystemEx_unit
#include "tst_SystemEx.moc"
