// The extra-record category editor: codes and names of new categories, the
// memory copy of the fields and its save and delete, the field rules and
// the two windows.
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "members/ExtraRecordCateEditor.h"
#include "members/ui/fmExtraRecordCateFieldInput.h"
#include "members/ui/fmExtraRecordCateMgr.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QtTest>

namespace {

const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 30, 0));
constexpr int kMemberKind = 2;

} // namespace

class tst_ExtraRecordCategories : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void editorOpensOnTheCategory();

private:
    TestHome* m_home = nullptr;
    ScriptedMessenger* m_messenger = nullptr;
};

void tst_ExtraRecordCategories::init()
{
    TRunDateTime::SetLocalClock([] { return kNow; });
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    dm_Common->SetDataBaseFile(m_home->databasePath());
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    m_messenger = new ScriptedMessenger;
}

void tst_ExtraRecordCategories::cleanup()
{
    delete m_messenger;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete m_home;
    TRunDateTime::SetLocalClock(nullptr);
}

void tst_ExtraRecordCategories::editorOpensOnTheCategory()
{
    TestSql::exec(
        "insert into ExtraRecord_Category (intKind, vhrCode, vhrName) values (2, '01', '护理记录')");
    const int id = TestSql::value("select last_insert_rowid()").toInt();
    QString shown;
    auto timer = whenModal<Tfm_ExtraRecordCateMgr>([&shown](Tfm_ExtraRecordCateMgr* dialog) {
        shown =
            dialog->windowTitle() + "|" + dialog->findChild<QComboBox*>("ComboBox_CateSet")->currentText();
        dialog->reject();
    });
    QVERIFY(!Tfm_ExtraRecordCateMgr::ShowCategories(nullptr, kMemberKind, id));
    QCOMPARE(shown, QString("附属记录种类管理|01:护理记录"));
}

KORVANE_TEST_MAIN(tst_ExtraRecordCategories)
#include "tst_ExtraRecordCategories.moc"
