// Two workstations on one database, with the stock-room bill windows: desk A
// has a stored bill open and edits it while desk B (a connection of its
// own) changes its lines or its head, or deletes it. Desk A's save is then
// refused with a message naming what happened, nothing of it is stored,
// desk B's work stays as B left it, and the window shows the bill as it is
// stored now; the desk's own saves after that, and without anyone else's
// work, go through. The same holds for 审核 and 删除 when desk B works on
// the bill while desk A's question is open.
#include "stock/tests/StockFixture.h"

#include "core/DM_BaseData.h"
#include "core/testsupport/OtherProgram.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "staff/DM_Employee.h"
#include "stock/DM_Expense.h"
#include "stock/DM_Material_TakeStock.h"
#include "stock/ui/frmExpenseBill.h"
#include "stock/ui/frmMaterialBill.h"
#include "stock/ui/frmTakeStock.h"

#include "core/testsupport/TestRegistry.h"
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace tst_StockBillTwoDesks_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

const QString kModified = QStringLiteral("单据已被其他工作站修改，请重新打开");
const QString kDeleted = QStringLiteral("单据已被其他工作站删除");

enum Kind
{
    Count,   // 库存盘点
    Expense, // 店内收入、支出
    Stock    // 库房单据 (a purchase bill)
};

enum Work
{
    Nothing,
    Lines, // the lines desk A edits: changed, removed or added to
    Head,
    Deleted
};

// What desk B does on its own connection to the bill.
QStringList otherDeskWork(Kind kind, Work work)
{
    switch (kind) {
    case Count:
        switch (work) {
        case Lines: // the line desk A recounts goes, another comes
            return {"delete from Material_TakeStock_BillEntry where intBillID = :bill and vhrMaterialCode = "
                    "'P02'",
                    "insert into Material_TakeStock_BillEntry (intBillID, intMaterialID, vhrMaterialCode,"
                    " vhrMaterialName, decAccountAmt, decTrueAmt, decAmountDiff)"
                    " select :bill, intID, vhrCode, vhrName, 0, 3, 3 from ProductItem where vhrCode = 'P03'"};
        case Head:
            return {"update Material_TakeStock_Bill set vhrRemark = '乙改' where intID = :bill"};
        case Deleted:
            return {"delete from Material_TakeStock_BillEntry where intBillID = :bill",
                    "delete from Material_TakeStock_Bill where intID = :bill"};
        default:
            return {};
        }
    case Expense:
        switch (work) {
        case Lines:
            return {"insert into Expense_BillEntry (intBillID, vhrItemName, decPayMoney, intProperty)"
                    " values (:bill, '水电', 800, 1)"};
        case Head:
            return {"update Expense_Bill set intBillType = 2 where intID = :bill"};
        case Deleted: // deleting an income or expense bill marks it
            return {"update Expense_Bill set intIsDel = 1 where intID = :bill"};
        default:
            return {};
        }
    default:
        switch (work) {
        case Lines: // the entry desk A changes goes
            return {"delete from Material_BillEntry where intBillID = :bill and vhrMaterialCode = 'P01'"};
        case Head:
            return {"update Material_Bill set vhrRemark = '乙改' where intID = :bill"};
        case Deleted:
            return {"delete from Material_BillEntry where intBillID = :bill",
                    "delete from Material_Bill where intID = :bill"};
        default:
            return {};
        }
    }
}

// Desk B's work, committed at once.
void workOnOtherDesk(Kind kind, Work work, int bill)
{
    OtherProgram other;
    for (QString sql : otherDeskWork(kind, work))
        other.exec(sql.replace(":bill", QString::number(bill)));
}

// Everything stored of the bills of a kind, to compare before and after.
QStringList storedRows(Kind kind)
{
    const QStringList tables = kind == Count
                                   ? QStringList{"Material_TakeStock_Bill", "Material_TakeStock_BillEntry"}
                               : kind == Expense ? QStringList{"Expense_Bill", "Expense_BillEntry"}
                                                 : QStringList{"Material_Bill", "Material_BillEntry"};
    QStringList all;
    for (const QString& t : tables)
        all << rows(QStringLiteral("select * from %1 order by intID").arg(t)) << "--";
    return all;
}

// "remark" and "code|figure" of each line of the bill as stored; nothing
// when it is gone.
QStringList storedBill(Kind kind, int bill)
{
    switch (kind) {
    case Count:
        return rows("select coalesce(vhrRemark, '') from Material_TakeStock_Bill where intID = ?", {bill}) +
               rows("select printf('%s|%g', vhrMaterialCode, decTrueAmt) from Material_TakeStock_BillEntry"
                    " where intBillID = ? and exists (select 1 from Material_TakeStock_Bill where intID = ?)"
                    " order by intID",
                    {bill, bill});
    case Expense:
        return rows("select coalesce(vhrRemark, '') || '|' || intBillType from Expense_Bill where intID = ?"
                    " and intIsDel = 0",
                    {bill}) +
               rows("select printf('%s|%.2f', vhrItemName, decPayMoney) from Expense_BillEntry"
                    " where intBillID = ? and exists (select 1 from Expense_Bill where intID = ? and "
                    "intIsDel = 0)"
                    " order by intID",
                    {bill, bill});
    default:
        return rows("select coalesce(vhrRemark, '') from Material_Bill where intID = ?", {bill}) +
               rows("select printf('%s|%g', vhrMaterialCode, decAmount) from Material_BillEntry"
                    " where intBillID = ? order by intID",
                    {bill});
    }
}

// The same of the bill the window shows.
QStringList shownBill(TStockBillWindow* w)
{
    if (!w->HasBill())
        return {};
    QStringList shown;
    if (auto* count = dynamic_cast<TfrmTakeStock*>(w)) {
        shown << count->edtRemark->text();
        for (int r = 0; r < count->grdEntries->rowCount(); ++r) {
            const QString code = count->grdEntries->item(r, TfrmTakeStock::ColCode)->text();
            if (!code.isEmpty())
                shown << code + '|' + count->grdEntries->item(r, TfrmTakeStock::ColTrueAmt)->text();
        }
    } else if (auto* expense = dynamic_cast<TfrmExpenseBill*>(w)) {
        shown << expense->edtRemark->text() + '|' + expense->cbType->currentData().toString();
        for (int r = 0; r < expense->grdLines->rowCount(); ++r)
            shown << expense->grdLines->item(r, 0)->text() + '|' + expense->grdLines->item(r, 1)->text();
    } else if (auto* stock = dynamic_cast<TfrmMaterialBill*>(w)) {
        shown << stock->edtRemark->toPlainText();
        for (const QVariantMap& e : stock->Entries()->Entries())
            if (!e.value("vhrMaterialCode").toString().isEmpty())
                shown << e.value("vhrMaterialCode").toString() + '|' +
                             QString::number(e.value("decAmount").toDouble(), 'g', 12);
    }
    return shown;
}

void twoDesksShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

class tst_StockBillTwoDesks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saveOverWorkElsewhere_data();
    void saveOverWorkElsewhere();
    void auditOfACountChangedElsewhere();
    void leavingWithYesOverWorkElsewhere();
    void auditOrDeleteWhileAsking_data();
    void auditOrDeleteWhileAsking();
    void ownWorkThenAuditOrDelete_data();
    void ownWorkThenAuditOrDelete();

private:
    // A stored bill of the kind, as its window saved it.
    int storedBillOf(Kind kind);
    std::unique_ptr<TStockBillWindow> openWindow(Kind kind, int bill);
    // Desk A's edit: a count, the remark or an entry's amount.
    static void editOnThisDesk(TStockBillWindow* w, const QString& figure);

    std::unique_ptr<StockFixture> m_f;
    std::unique_ptr<ScriptedMessenger> m_msg;
};

void tst_StockBillTwoDesks::init()
{
    m_f = std::make_unique<StockFixture>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DM_BaseData = new TDM_BaseData;
    DM_Employee = new TDM_Employee;
    DM_Material_TakeStock = new TDM_Material_TakeStock;
    DM_Material_TakeStock->LoadSettings();
    DM_Expense = new TDM_Expense;
    const int p = StockFixture::addProduct("P01", "洗发水");
    const int q = StockFixture::addProduct("P02", "护发素");
    StockFixture::addProduct("P03", "发蜡");
    QVERIFY(
        DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{p, 10, 8.00}, {q, 5, 2.00}})));
}

void tst_StockBillTwoDesks::cleanup()
{
    delete DM_Expense;
    DM_Expense = nullptr;
    delete DM_Material_TakeStock;
    DM_Material_TakeStock = nullptr;
    delete DM_Employee;
    DM_Employee = nullptr;
    delete DM_BaseData;
    DM_BaseData = nullptr;
    m_msg.reset();
    m_f.reset();
}

int tst_StockBillTwoDesks::storedBillOf(Kind kind)
{
    switch (kind) {
    case Count: {
        TTakeStockBill bill;
        for (const auto& [code, counted] : {std::pair{"P01", 8.0}, std::pair{"P02", 5.0}}) {
            TTakeStockEntry e;
            TDM_Material_TakeStock::EntryOfProduct(DM_BaseData->FindProductId(code), e);
            e.TrueAmt = counted;
            bill.Entries << e;
        }
        return DM_Material_TakeStock->SaveBill(bill);
    }
    case Expense: {
        TExpenseBill bill;
        bill.BillDate = StockFixture::clock();
        bill.BillType = 1;
        bill.Remark = "五月";
        bill.Lines = {{0, "房租", 3000, 1}};
        return DM_Expense->SaveBill(bill, "7", "库管员", StockFixture::clock());
    }
    default: {
        const int p = DM_BaseData->FindProductId("P01");
        const int q = DM_BaseData->FindProductId("P02");
        return StockFixture::addBill(TDM_Material::BuyIn, {{p, 2, 8.00}, {q, 3, 2.00}});
    }
    }
}

std::unique_ptr<TStockBillWindow> tst_StockBillTwoDesks::openWindow(Kind kind, int bill)
{
    std::unique_ptr<TStockBillWindow> w;
    if (kind == Count)
        w = std::make_unique<TfrmTakeStock>(bill, false);
    else if (kind == Expense)
        w = std::make_unique<TfrmExpenseBill>(bill, 1, false);
    else
        w = std::make_unique<TfrmMaterialBill>(bill, TDM_Material::BuyIn, false);
    w->resize(900, 560);
    w->show();
    return w;
}

void tst_StockBillTwoDesks::editOnThisDesk(TStockBillWindow* w, const QString& figure)
{
    if (auto* count = dynamic_cast<TfrmTakeStock*>(w)) {
        count->TypeTrueAmount(1, figure); // P02
    } else if (auto* expense = dynamic_cast<TfrmExpenseBill*>(w)) {
        expense->edtRemark->selectAll();
        QTest::keyClicks(expense->edtRemark, QStringLiteral("June ") + figure);
    } else if (auto* stock = dynamic_cast<TfrmMaterialBill*>(w)) {
        TMaterialBillEntryModel* m = stock->Entries();
        m->setData(m->index(0, TMaterialBillEntryModel::ColAmount), figure); // P01
    }
    QCOMPARE(w->State(), int(TStockBillWindow::Changed));
}

void tst_StockBillTwoDesks::saveOverWorkElsewhere_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("work");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("count: nothing done there") << int(Count) << int(Nothing) << QString();
    QTest::newRow("count: the recounted line removed, another added there")
        << int(Count) << int(Lines) << kModified;
    QTest::newRow("count: remark changed there") << int(Count) << int(Head) << kModified;
    QTest::newRow("count: deleted there") << int(Count) << int(Deleted) << kDeleted;
    QTest::newRow("expense: nothing done there") << int(Expense) << int(Nothing) << QString();
    QTest::newRow("expense: a line added there") << int(Expense) << int(Lines) << kModified;
    QTest::newRow("expense: type changed there") << int(Expense) << int(Head) << kModified;
    QTest::newRow("expense: deleted there") << int(Expense) << int(Deleted) << kDeleted;
    QTest::newRow("stock bill: nothing done there") << int(Stock) << int(Nothing) << QString();
    QTest::newRow("stock bill: the changed entry removed there") << int(Stock) << int(Lines) << kModified;
    QTest::newRow("stock bill: remark changed there") << int(Stock) << int(Head) << kModified;
    QTest::newRow("stock bill: deleted there") << int(Stock) << int(Deleted) << kDeleted;
}

void tst_StockBillTwoDesks::saveOverWorkElsewhere()
{
    QFETCH(int, kind);
    QFETCH(int, work);
    QFETCH(QString, refusal);
    const Kind k = Kind(kind);
    const int bill = storedBillOf(k);
    const std::unique_ptr<TStockBillWindow> w = openWindow(k, bill);
    QCOMPARE(shownBill(w.get()), storedBill(k, bill));

    editOnThisDesk(w.get(), "4");
    const QStringList edited = shownBill(w.get());
    workOnOtherDesk(k, Work(work), bill);
    const QStringList leftThere = storedRows(k);
    const QStringList billThere = storedBill(k, bill);

    // The message comes over the bill as it is stored now.
    QStringList shownAtMessage;
    m_msg->whileShowing = [&](const QString&) {
        shownAtMessage = shownBill(w.get());
        twoDesksShot(w.get(),
                     QStringLiteral("two-desks-") +
                         QString::fromUtf8(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "-"));
    };
    m_msg->setDefaultAnswer(IMessenger::No); // no audit after the save
    const bool saved = w->Save();
    m_msg->whileShowing = {};
    QVERIFY(PromptsInsideUnit().isEmpty());

    if (refusal.isEmpty()) {
        QVERIFY(saved);
        QCOMPARE(storedBill(k, bill), edited);
    } else {
        QVERIFY(!saved);
        QCOMPARE(m_msg->messages, QStringList{refusal});
        QCOMPARE(storedRows(k), leftThere);
        QCOMPARE(shownBill(w.get()), billThere);
        QCOMPARE(shownAtMessage, billThere);
        QCOMPARE(w->State(), int(TStockBillWindow::Browsing));
        QCOMPARE(w->HasBill(), work != Deleted);
        if (work == Deleted)
            return;
    }

    // The desk's own next saves are not refused, and store what it shows.
    for (const QString figure : {"6", "7"}) {
        m_msg->clear();
        editOnThisDesk(w.get(), figure);
        const QStringList again = shownBill(w.get());
        QVERIFY(w->Save());
        QVERIFY2(!m_msg->messages.contains(kModified), qPrintable(m_msg->messages.join(',')));
        QCOMPARE(storedBill(k, bill), again);
    }
}

// 审核 saves the edited count first: refused there, nothing is audited.
void tst_StockBillTwoDesks::auditOfACountChangedElsewhere()
{
    const int bill = storedBillOf(Count);
    const std::unique_ptr<TStockBillWindow> w = openWindow(Count, bill);
    editOnThisDesk(w.get(), "4");
    workOnOtherDesk(Count, Lines, bill);
    const QStringList leftThere = storedRows(Count);
    m_msg->setDefaultAnswer(IMessenger::Yes);
    w->Audit();
    QCOMPARE(m_msg->messages, QStringList{kModified});
    QCOMPARE(m_msg->questions, QStringList());
    QCOMPARE(storedRows(Count), leftThere);
    QCOMPARE(value("select count(*) from Material_Bill where intTakeStockID is not null").toInt(), 0);
    QCOMPARE(shownBill(w.get()), storedBill(Count, bill));
}

// Moving on with 是 to the save question: the refused save keeps the window
// on the bill, shown as it is stored now.
void tst_StockBillTwoDesks::leavingWithYesOverWorkElsewhere()
{
    const int bill = storedBillOf(Stock);
    const int next = storedBillOf(Stock);
    const std::unique_ptr<TStockBillWindow> w = openWindow(Stock, bill);
    editOnThisDesk(w.get(), "4");
    workOnOtherDesk(Stock, Lines, bill);
    const QStringList leftThere = storedRows(Stock);
    m_msg->scriptAnswers({IMessenger::Yes});
    w->Next();
    QCOMPARE(m_msg->questions, QStringList{"是否保存当前单据？"});
    QCOMPARE(m_msg->messages, QStringList{kModified});
    QCOMPARE(storedRows(Stock), leftThere);
    QCOMPARE(static_cast<TfrmMaterialBill*>(w.get())->BillId(), bill);
    QCOMPARE(shownBill(w.get()), storedBill(Stock, bill));
    // Now it moves on without asking.
    m_msg->clear();
    w->Next();
    QCOMPARE(static_cast<TfrmMaterialBill*>(w.get())->BillId(), next);
    QCOMPARE(m_msg->questions, QStringList());
}

namespace {

// Whether the bill is stored audited; -1 when it is gone (deleted).
int auditedOf(Kind kind, int bill)
{
    const QString sql =
        kind == Count ? "select dtmAuditTime is not null from Material_TakeStock_Bill where intID = ?"
        : kind == Expense
            ? "select dtmAuditTime is not null from Expense_Bill where intID = ? and intIsDel = 0"
            : "select intIsAudit = 1 from Material_Bill where intID = ?";
    const QVariant audited = value(sql, {bill});
    return audited.isValid() && !audited.isNull() ? audited.toInt() : -1;
}

// What the audits book beside the bill itself: the stock-gain and
// stock-loss bills of a count, and the stock of the products.
QStringList bookedStock()
{
    return rows("select count(*) from Material_Bill where intTakeStockID is not null") +
           rows("select * from ProductItem order by intID");
}

void runCommand(TStockBillWindow* w, bool audit)
{
    if (audit)
        w->Audit();
    else
        w->Delete();
}

} // namespace

void tst_StockBillTwoDesks::auditOrDeleteWhileAsking_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("audit");
    QTest::addColumn<int>("work");
    QTest::addColumn<QString>("refusal");

    const struct
    {
        const char* name;
        Kind kind;
    } kinds[] = {{"count", Count}, {"expense", Expense}, {"stock bill", Stock}};
    const struct
    {
        const char* name;
        Work work;
        QString refusal;
    } works[] = {{"head changed", Head, kModified},
                 {"lines changed", Lines, kModified},
                 {"deleted", Deleted, kDeleted}};
    for (const auto& k : kinds)
        for (const bool audit : {true, false})
            for (const auto& w : works)
                QTest::addRow("%s: %s, %s there", k.name, audit ? "审核" : "删除", w.name)
                    << int(k.kind) << audit << int(w.work) << w.refusal;
}

// Desk A asks before it audits or deletes; meanwhile desk B changes the
// bill's head or lines, or deletes it. 是 is then refused with a message
// naming the change: nothing is audited, deleted or booked, desk B's work
// stays, and the window shows the bill as it is stored now.
void tst_StockBillTwoDesks::auditOrDeleteWhileAsking()
{
    QFETCH(int, kind);
    QFETCH(bool, audit);
    QFETCH(int, work);
    QFETCH(QString, refusal);
    const Kind k = Kind(kind);
    DM_Material_TakeStock->SetAmountDiffNotValueMode(TDM_Material_TakeStock::KeepZeroDiff);
    const int bill = storedBillOf(k);
    const std::unique_ptr<TStockBillWindow> w = openWindow(k, bill);
    QCOMPARE(shownBill(w.get()), storedBill(k, bill));
    const QStringList stockBefore = bookedStock();

    QStringList leftThere, billThere, shownAtMessage;
    m_msg->setDefaultAnswer(IMessenger::Yes);
    m_msg->whileAsking = [&](const QString&) {
        if (!leftThere.isEmpty())
            return;
        workOnOtherDesk(k, Work(work), bill);
        leftThere = storedRows(k);
        billThere = storedBill(k, bill);
    };
    m_msg->whileShowing = [&](const QString&) { shownAtMessage = shownBill(w.get()); };
    runCommand(w.get(), audit);
    m_msg->whileAsking = {};
    m_msg->whileShowing = {};
    QVERIFY(PromptsInsideUnit().isEmpty());

    QCOMPARE(m_msg->questions.size(), 1);
    QVERIFY(!leftThere.isEmpty());
    QCOMPARE(m_msg->messages, QStringList{refusal});
    QCOMPARE(storedRows(k), leftThere);
    QCOMPARE(bookedStock(), stockBefore);
    QCOMPARE(auditedOf(k, bill), work == Deleted ? -1 : 0);
    QCOMPARE(shownBill(w.get()), billThere);
    QCOMPARE(shownAtMessage, billThere);
    QCOMPARE(w->HasBill(), work != Deleted);
    QCOMPARE(w->State(), int(TStockBillWindow::Browsing));
}

void tst_StockBillTwoDesks::ownWorkThenAuditOrDelete_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("audit");
    for (const auto& [name, kind] :
         {std::pair{"count", Count}, std::pair{"expense", Expense}, std::pair{"stock bill", Stock}})
        for (const bool audit : {true, false})
            QTest::addRow("%s: saved twice, then %s", name, audit ? "审核" : "删除") << int(kind) << audit;
}

// One desk alone: its own saves, then 审核 or 删除 of the bill, all go
// through.
void tst_StockBillTwoDesks::ownWorkThenAuditOrDelete()
{
    QFETCH(int, kind);
    QFETCH(bool, audit);
    const Kind k = Kind(kind);
    DM_Material_TakeStock->SetAmountDiffNotValueMode(TDM_Material_TakeStock::KeepZeroDiff);
    const int bill = storedBillOf(k);
    const std::unique_ptr<TStockBillWindow> w = openWindow(k, bill);
    m_msg->setDefaultAnswer(IMessenger::No); // no audit offered after a save
    for (const QString figure : {"4", "6"}) {
        editOnThisDesk(w.get(), figure);
        QVERIFY(w->Save());
    }
    const QStringList saved = storedBill(k, bill);
    QCOMPARE(shownBill(w.get()), saved);
    m_msg->clear();
    m_msg->setDefaultAnswer(IMessenger::Yes);
    runCommand(w.get(), audit);
    QVERIFY2(!m_msg->messages.contains(kModified) && !m_msg->messages.contains(kDeleted),
             qPrintable(m_msg->messages.join(',')));
    QCOMPARE(auditedOf(k, bill), audit ? 1 : -1);
    if (audit)
        QCOMPARE(storedBill(k, bill), saved);
}

KORVANE_TEST_MAIN(tst_StockBillTwoDesks)

} // namespace tst_StockBillTwoDesks_unit
#include "tst_StockBillTwoDesks.moc"
