// The stock bill window offscreen: opening through the dispatcher, save
// and audit, the allot type's commands, navigation, the void-today rule,
// go-to by code, a read-only right, the intellisense key preview and a
// failed save under the save question.
#include "stock/tests/StockFixture.h"

#include "core/DM_BaseData.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/WhenModal.h"
#include "stock/ui/StockWindows.h"
#include "stock/ui/frmMaterialBill.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTableView>
#include <QtTest>

namespace tst_frmMaterialBill_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

void materialBillShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

int addMaterialBillProduct(const QString& code, double stock)
{
    exec("insert into ProductItem (vhrCode, vhrName, intDataType, decTotalAmount, decOutPrice)"
         " values (?, ?, 1, ?, 5)",
         {code, QStringLiteral("产品") + code, stock});
    return value("select max(intID) from ProductItem").toInt();
}

} // namespace

class tst_frmMaterialBill : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensThroughDispatcherSavesAndAudits();
    void allotTypeOpensEmpty();
    void navigationWraps();
    void voidOnlyToday();
    void goToBindsCode();
    void readOnlyRightWritesNothing();
    void intellisenseKeys_data();
    void intellisenseKeys();
    void failedSaveUnderQuestionKeepsBill();
    void countedBillScreenshot();

private:
    std::unique_ptr<StockFixture> m_f;
    std::unique_ptr<ScriptedMessenger> m_msg;
};

void tst_frmMaterialBill::init()
{
    m_f = std::make_unique<StockFixture>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DM_BaseData = new TDM_BaseData;
    exec("insert into Employee (vhrCode, vhrName, bitIsDel, intStatus) values ('01', '小王', 0, 1),"
         " ('02', '离职', 0, 2)");
}

void tst_frmMaterialBill::cleanup()
{
    TfrmMaterialBill::ProductPicker() = [](const QString&, QWidget*) { return 0; };
    delete DM_BaseData;
    DM_BaseData = nullptr;
    m_msg.reset();
    m_f.reset();
}

void tst_frmMaterialBill::opensThroughDispatcherSavesAndAudits()
{
    QMap<int, TWindowOpener> openers;
    RegisterStockWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    for (const int id : {403, 404, 405, 406, 407, 408, 425, 431})
        QVERIFY2(openers.contains(id), qPrintable(QString::number(id)));
    const int p = addMaterialBillProduct("P01", 0);

    QString caption, ownerLabel, code;
    int state = -1;
    int handlers = 0;
    bool audited = false;
    auto timer = whenModal<TfrmMaterialBill>([&](TfrmMaterialBill* w) {
        caption = w->windowTitle();
        ownerLabel = w->lblOwnerCode->text();
        state = w->State();
        handlers = w->cbHandler->count() - 1;
        TMaterialBillEntryModel* m = w->Entries();
        m->setData(m->index(0, TMaterialBillEntryModel::ColCode), "P01");
        m->setData(m->index(0, TMaterialBillEntryModel::ColAmount), "2");
        m->setData(m->index(0, TMaterialBillEntryModel::ColPrice), "1.2345");
        code = w->lblBillCode->text();
        materialBillShot(w, "material-bill-purchase");
        m_msg->scriptAnswers({IMessenger::Yes});
        QVERIFY(w->Save());
        audited = w->lblAudited->isVisibleTo(w) && w->IsLocked();
        w->close();
    });
    TWindowRequest request{403, 1, {}};
    QVERIFY(openers.value(403)(request));
    QCOMPARE(caption, QStringLiteral("采购入库"));
    QCOMPARE(ownerLabel, QStringLiteral("供货商编码"));
    QCOMPARE(state, int(TfrmMaterialBill::NewBill));
    QCOMPARE(handlers, 1); // the employee who left is not offered
    QCOMPARE(m_msg->questions, QStringList{"单据" + code + "保存成功,是否审核过账？"});
    QVERIFY(audited);
    QCOMPARE(rows("select printf('%g|%g|%g|%d', decAmount, decPrice, decTotal, intIsAudit) from "
                  "Material_BillEntry e"
                  " join Material_Bill b on b.intID = e.intBillID"),
             QStringList{"2|1.2345|2.47|1"});
    QCOMPARE(value("select decTotalAmount from ProductItem where intID = ?", {p}).toDouble(), 2.0);
}

void tst_frmMaterialBill::allotTypeOpensEmpty()
{
    const int p = addMaterialBillProduct("P01", 0);
    const int bill = StockFixture::addBill(8, {{p, 3, 1}});
    TfrmMaterialBill w(0, 8, false);
    w.show();
    QCOMPARE(w.BillId(), 0);
    QCOMPARE(w.lblOwnerCode->text(), QStringLiteral("源仓库编码"));
    w.Last();
    QCOMPARE(w.BillId(), bill);
    QVERIFY(!w.actNew->isEnabled());
    QVERIFY(!w.actSave->isEnabled());
    QVERIFY(!w.actDelete->isEnabled());
    QVERIFY(w.actAudit->isEnabled());
    QVERIFY(w.actVoid->isEnabled());
    w.New();
    w.Delete();
    QCOMPARE(w.BillId(), bill);
    m_msg->setDefaultAnswer(IMessenger::Yes);
    w.Audit();
    QVERIFY(w.lblAudited->isVisibleTo(&w));
    w.Void();
    QVERIFY(w.lblVoided->isVisibleTo(&w));
    QCOMPARE(m_msg->messages, QStringList{"单据作废成功！"});
    QCOMPARE(value("select decTotalAmount from ProductItem where intID = ?", {p}).toDouble(), 0.0);
}

void tst_frmMaterialBill::navigationWraps()
{
    const int p = addMaterialBillProduct("P01", 0);
    const int a = StockFixture::addBill(1, {{p, 1, 1}});
    StockFixture::addBill(2, {{p, 1, 1}});
    const int b = StockFixture::addBill(1, {{p, 2, 1}});
    TfrmMaterialBill w(0, 1, false);
    w.show();
    QCOMPARE(w.State(), int(TfrmMaterialBill::NewBill));
    m_msg->scriptAnswers({IMessenger::No}); // leave the new bill unsaved
    w.Prior();
    QCOMPARE(w.BillId(), b);
    w.Prior();
    QCOMPARE(w.BillId(), a);
    w.Prior();
    QCOMPARE(w.BillId(), b);
    w.Next();
    QCOMPARE(w.BillId(), a);
    QCOMPARE(w.Entries()->rowCount(), 1);
    QCOMPARE(m_msg->questions, QStringList{"是否保存当前单据？"});
    QCOMPARE(value("select count(*) from Material_Bill").toInt(), 3);
}

void tst_frmMaterialBill::voidOnlyToday()
{
    const int p = addMaterialBillProduct("P01", 0);
    const int old = StockFixture::addBill(1, {{p, 1, 1}}, StockFixture::day().addDays(-1));
    DMSys->SetIsOnlyBackOutTodayBill(true);
    TfrmMaterialBill w(0, 1, false);
    w.show();
    m_msg->scriptAnswers({IMessenger::No});
    w.Last();
    QCOMPARE(w.BillId(), old);
    m_msg->clear();
    m_msg->setDefaultAnswer(IMessenger::Yes);
    w.Void();
    QCOMPARE(m_msg->messages, QStringList{"作废失败,只能作废当天的单据."});
    QVERIFY(m_msg->questions.isEmpty());
    QCOMPARE(value("select intBackOut from Material_Bill where intID = ?", {old}).toInt(), 0);
}

void tst_frmMaterialBill::goToBindsCode()
{
    const int p = addMaterialBillProduct("P01", 0);
    const int bill = StockFixture::addBill(1, {{p, 1, 1}});
    const QString code = value("select vhrBillCode from Material_Bill where intID = ?", {bill}).toString();
    TfrmMaterialBill w(0, 1, false);
    w.show();
    m_msg->scriptAnswers({IMessenger::No});
    w.Last();
    m_msg->clear();
    exec("update Material_Bill set vhrBillCode = 'a''b' where intID = ?", {bill});
    w.GoToCode("a'b"); // the bill of another type is not reached
    w.GoToCode("x' or '1'='1");
    QCOMPARE(w.BillId(), bill);
    QCOMPARE(m_msg->count(), 0);
    w.GoToCode(code);
    QCOMPARE(w.BillId(), bill);
}

void tst_frmMaterialBill::readOnlyRightWritesNothing()
{
    const int p = addMaterialBillProduct("P01", 0);
    const int bill = StockFixture::addBill(1, {{p, 1, 1}});
    TfrmMaterialBill w(0, 1, true);
    w.show();
    QCOMPARE(w.BillId(), 0);
    w.Last();
    QCOMPARE(w.BillId(), bill);
    for (QAction* a : {w.actNew, w.actSave, w.actDelete, w.actAudit, w.actVoid, w.actAddEntry})
        QVERIFY2(!a->isEnabled(), qPrintable(a->iconText()));
    m_msg->setDefaultAnswer(IMessenger::Yes);
    w.New();
    QVERIFY(!w.Save());
    w.Audit();
    w.Void();
    w.Delete();
    QCOMPARE(m_msg->count(), 0);
    QCOMPARE(rows("select intIsAudit || intBackOut from Material_Bill"), QStringList{"00"});
}

void tst_frmMaterialBill::intellisenseKeys_data()
{
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("opens");

    QTest::newRow("lower-case letter") << true << "a" << true;
    QTest::newRow("upper-case letter") << true << "A" << false;
    QTest::newRow("digit") << true << "7" << false;
    QTest::newRow("switched off") << false << "a" << false;
}

void tst_frmMaterialBill::intellisenseKeys()
{
    QFETCH(bool, switchOn);
    QFETCH(QString, key);
    QFETCH(bool, opens);

    const int p = addMaterialBillProduct("P01", 0);
    DM_Material->SetMaterialBillIntellisense(switchOn);
    QStringList asked;
    TfrmMaterialBill::ProductPicker() = [&](const QString& k, QWidget*) {
        asked << k;
        return p;
    };
    TfrmMaterialBill w(0, 1, false);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QModelIndex cell = w.Entries()->index(0, TMaterialBillEntryModel::ColCode);
    w.grdEntries->setCurrentIndex(cell);
    w.grdEntries->setFocus();
    w.grdEntries->edit(cell);
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != w.grdEntries);
    QTest::keyClicks(editor, key);
    QCOMPARE(asked, opens ? QStringList{key} : QStringList());
    QCOMPARE(w.Entries()->Value(0, "intMaterialID").toInt(), opens ? p : 0);
    QCOMPARE(w.Entries()->rowCount(), opens ? 2 : 1);
}

void tst_frmMaterialBill::failedSaveUnderQuestionKeepsBill()
{
    const int p = addMaterialBillProduct("P01", 0);
    exec("create trigger material_entry_refused before insert on Material_BillEntry"
         " begin select raise(abort, 'entry refused'); end");
    TfrmMaterialBill w(0, 1, false);
    w.show();
    w.Entries()->FillEntryFromProduct(0, p);
    m_msg->scriptAnswers({IMessenger::Yes});
    w.Last();
    QCOMPARE(w.State(), int(TfrmMaterialBill::NewBill));
    QCOMPARE(w.Entries()->Value(0, "intMaterialID").toInt(), p);
    QCOMPARE(m_msg->messages.size(), 1);
    QVERIFY(m_msg->messages.first().contains("entry refused"));
    QCOMPARE(value("select count(*) from Material_Bill").toInt(), 0);
}

void tst_frmMaterialBill::countedBillScreenshot()
{
    const int p = addMaterialBillProduct("P01", 10);
    TfrmMaterialBill w(0, 3, false);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("盘盈入库"));
    QVERIFY(!w.grdEntries->isColumnHidden(TMaterialBillEntryModel::ColTrueAmt));
    TMaterialBillEntryModel* m = w.Entries();
    m->FillEntryFromProduct(0, p);
    m->setData(m->index(0, TMaterialBillEntryModel::ColTrueAmt), "12");
    QCOMPARE(m->Value(0, "decAmount").toDouble(), 2.0);
    materialBillShot(&w, "material-bill-gain");
}

KORVANE_TEST_MAIN(tst_frmMaterialBill)

} // namespace tst_frmMaterialBill_unit
#include "tst_frmMaterialBill.moc"
