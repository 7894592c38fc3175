// Merging unsettled bills into the bill on screen: which bills may join,
// moves that stay local until confirmed, the empty bill made on the spot,
// and a confirm refused when another workstation changed the bills meanwhile.
#include "core/DM_BaseData.h"
#include "core/dm_DAO.h"
#include "core/testsupport/OtherProgram.h"
#include "core/testsupport/WhenModal.h"
#include "sales/UnionBills.h"
#include "sales/tests/FrontDeskWindow.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/SaleBillCommands.h"
#include "sales/ui/fm_UnionBillOperate.h"
#include "sales/ui/frmSaleBill.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

namespace tst_fm_UnionBillOperate_unit {

using AccountTest::insert;
using AccountTest::scalar;

namespace {

// The defaults describe an open bill, merged into nothing and made an hour before the tests'
// present time, so a test names only what differs. The field order matters, because the bills are
// written as plain lists: code, creation time, parent, settle time, void flag.
struct TBill
{
    // Also the base of the second code, which storeBill() makes by adding an A.
    QString code;
    QString created = QStringLiteral("2025-03-05 09:00:00");
    int parent = 0;
    // Empty means unsettled. storeBill() derives the settled flag from it, so flag and time cannot
    // disagree.
    QString accountTime = QString();
    int backOut = 0;
};

// Stores the bill row alone, without lines or totals, and returns its ID. A parent of 0 and an
// empty settle time are written as null.
int storeBill(const TBill& b)
{
    return insert(
        "insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmCreateTime, dtmFillDate, intParentBillID,"
        " dtmAccountTime, intIsAccount, intBackOut) values (?, ?, ?, ?, ?, ?, ?, ?)",
        {b.code, QString(b.code + "A"), b.created, b.created, b.parent ? QVariant(b.parent) : QVariant(),
         b.accountTime.isEmpty() ? QVariant() : QVariant(b.accountTime), b.accountTime.isEmpty() ? 0 : 1,
         b.backOut});
}

// Reads the links from the database and not from the dialog, so it shows what has really been
// stored. The order by code makes the result comparable with a fixed list.
QStringList childrenOf(int parent)
{
    return SaleFixture::rows(
        QStringLiteral("select vhrBillCode from Sale_Bill where intParentBillID = %1 order by vhrBillCode")
            .arg(parent));
}

// The modules the front desk's commands use, while a test runs.
struct TDeskCommands
{
    TDeskCommands()
    {
        // DMSys must already exist here, since its connection is bound at once. Make this object
        // before the desk's window, so that it is destroyed after the window.
        dm_DAO = new Tdm_DAO;
        dm_DAO->BindConnection(DMSys->Connection());
        DM_BaseData = new TDM_BaseData;
        RegisterSaleBillCommands();
    }
    ~TDeskCommands()
    {
        // The handlers are reached through the class and not through one window, so they would
        // outlast the test if they were not cleared here.
        TfrmSaleBill::CommandHandlers().clear();
        delete DM_BaseData;
        DM_BaseData = nullptr;
        delete dm_DAO;
        dm_DAO = nullptr;
    }
    // A copy would delete the same two global modules a second time.
    TDeskCommands(const TDeskCommands&) = delete;
    TDeskCommands& operator=(const TDeskCommands&) = delete;
};

// An open walk-in bill of the desk with one line of the item at the price
// and the totals given; merged into the parent when given.
int deskBill(const QString& code, const QString& addCode, int item, double price, double total,
             int parent = 0)
{
    // The one total fills the sale, discount and receivable columns alike. For a parent it has to
    // include the lines of its merged bills, because nothing is added up here.
    const int id =
        insert("insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmCreateTime, dtmFillDate,"
               " intBuyerType, intBuyerSex, vhrBuyerName, intIsAccount, intBackOut, decGainMoneyRote,"
               " decSaleTotal, decDiscountTotal, decAccountReceivable, intParentBillID)"
               " values (?, ?, '2025-03-05 09:40:00', '2025-03-05 00:00:00', 1, 1, '散客女', 0, 0, 1,"
               " ?, ?, ?, ?)",
               {code, addCode, total, total, total, parent ? QVariant(parent) : QVariant()});
    SaleTest::entry(id, item, 1, 1, price, 1);
    // The line gets its item's code in a second step; deskShowsWhatIsMerged() expects that code
    // among the columns of the merged line.
    AccountTest::exec("update Sale_BillEntry set vhrItemCode = (select vhrCode from ProductItem"
                      " where intID = ?) where intBillID = ?",
                      {item, id});
    return id;
}

using TAction = std::function<void(Tfm_UnionBillOperate*)>;

// Moves bills between the lists: "+code" adds, "-code" excludes.
void makeMoves(Tfm_UnionBillOperate* d, const QStringList& moves)
{
    // The moves are made one after the other and the codes are read afresh for each, because every
    // click changes both lists. A move must name a code that is in its list at that moment: "-C2"
    // works only after "+C2".
    for (const QString& move : moves) {
        const bool add = move.startsWith('+');
        QTableView* grid = add ? d->CandidateGrid() : d->MergedGrid();
        const QStringList codes = add ? d->CandidateCodes() : d->MergedCodes();
        // The position in the code list is used as the row in the grid, so both must have the same
        // order.
        grid->setCurrentIndex(grid->model()->index(int(codes.indexOf(move.mid(1))), 0));
        (add ? d->AddButton() : d->ExcludeButton())->click();
    }
}

} // namespace

// Most tests open the dialog through showUnion() on the parent P, which starts with M1 and M2
// merged into it. The desk tests store bills of their own and reach the dialog through the front
// desk's 合单 command instead.
class tst_fm_UnionBillOperate : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void candidatesLeaveOutWhatMayNotJoin();
    void lastDayBox();
    void moves_data();
    void moves();
    void refusedWhenChangedElsewhere_data();
    void refusedWhenChangedElsewhere();
    void billOfAGoneParentIsNotMerged();
    void deskShowsTheBillAsStoredAfterARefusal_data();
    void deskShowsTheBillAsStoredAfterARefusal();
    void mergedBillLeavesWithoutAQuestion_data();
    void mergedBillLeavesWithoutAQuestion();
    void linksAndTotalsInOneUnit_data();
    void linksAndTotalsInOneUnit();
    void deskShowsWhatIsMerged_data();
    void deskShowsWhatIsMerged();
    void emptyBill_data();
    void emptyBill();
    void readOnlyListsOnly();

private:
    // Runs ShowUnion on the parent with the action on the shown dialog.
    Tfm_UnionBillOperate::TResult showUnion(TAction action, bool readOnly = false);

    // Made new for each test by init() and dropped by cleanup().
    std::unique_ptr<SaleFixture> m_fx;
    int m_parent = 0;
    // How often the dialog has asked for a new pair of bill codes; the number is part of the codes
    // handed out.
    int m_codeCalls = 0;
};

void tst_fm_UnionBillOperate::init()
{
    m_fx = std::make_unique<SaleFixture>();
    m_codeCalls = 0;
    // Now is 2025-03-05 10:00:00.
    m_parent = storeBill({"P"});
    // The two bills that are already merged when the dialog opens.
    storeBill({"M1", "2025-03-05 08:00:00", m_parent});
    storeBill({"M2", "2025-03-05 08:30:00", m_parent});
    storeBill({"C1"});
    // 23.5 hours old, so just inside the last day, while the next bill lies just outside it.
    storeBill({"C2", "2025-03-04 10:30:00"});
    storeBill({"OLD", "2025-03-04 09:00:00"});
    // This bill and the void one are recent and merged into nothing, so only their state can keep
    // them out of the candidates.
    storeBill({"SETTLED", "2025-03-05 09:00:00", 0, "2025-03-05 09:30:00"});
    storeBill({"VOID", "2025-03-05 09:00:00", 0, QString(), 1});
    // OTHER is open and recent as well, but the bill merged into it rules it out as a candidate.
    // ELSEWHERE is ruled out by its own parent.
    const int other = storeBill({"OTHER"});
    storeBill({"ELSEWHERE", "2025-03-05 09:00:00", other});
}

void tst_fm_UnionBillOperate::cleanup()
{
    m_fx.reset();
}

Tfm_UnionBillOperate::TResult tst_fm_UnionBillOperate::showUnion(TAction action, bool readOnly)
{
    // ShowUnion() does not return until the dialog has closed, so the timer that runs the action
    // is made first and lives through the call.
    auto timer = whenModal<Tfm_UnionBillOperate>(std::move(action));
    return Tfm_UnionBillOperate::ShowUnion(
        DMSys->Connection(), m_parent,
        [this](QString& billCode, QString& addCode) {
            // Each request gets a new pair: N1 and A1 first, then N2 and A2. emptyBill() relies on
            // this to see when the dialog asks again.
            ++m_codeCalls;
            billCode = QStringLiteral("N%1").arg(m_codeCalls);
            addCode = QStringLiteral("A%1").arg(m_codeCalls);
        },
        QStringLiteral("收银员"), 5, readOnly);
}

void tst_fm_UnionBillOperate::candidatesLeaveOutWhatMayNotJoin()
{
    // A null time sets no age limit, so OLD is listed too. It comes first because it was stored
    // last, although its creation time is the earliest of the three.
    TUnionBills data(DMSys->Connection());
    auto codes = [](const QList<TUnionBills::TBill>& bills) {
        QStringList out;
        for (const auto& b : bills)
            out << b.code;
        return out;
    };
    // Not the parent, a settled, void or merged bill, nor one with merged
    // bills; newest first.
    QCOMPARE(codes(data.Candidates(m_parent, QDateTime())), (QStringList{"OLD", "C2", "C1"}));
    QCOMPARE(codes(data.MergedBills(m_parent)), (QStringList{"M1", "M2"}));
}

void tst_fm_UnionBillOperate::lastDayBox()
{
    QStringList checked;
    QStringList unchecked;
    QString count;
    // The box is ticked when the dialog opens, so the first reading is the limited list.
    const auto result = showUnion([&](Tfm_UnionBillOperate* d) {
        checked = d->CandidateCodes();
        count = d->CandidateCount()->text();
        // Clearing the box refills the list at once; it is read again without any other step.
        d->LastDayCheck()->setChecked(false);
        unchecked = d->CandidateCodes();
        d->CancelButton()->click();
    });
    QCOMPARE(result, Tfm_UnionBillOperate::Unchanged);
    // OLD was made 25 hours ago.
    QCOMPARE(checked, (QStringList{"C2", "C1"}));
    QCOMPARE(count, QStringLiteral("可加入帐单数: 2"));
    QCOMPARE(unchecked, (QStringList{"OLD", "C2", "C1"}));
}

void tst_fm_UnionBillOperate::moves_data()
{
    QTest::addColumn<QStringList>("moves"); // "+code" adds, "-code" excludes
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("children");
    // Saving without a move still asks its question, but the answer is not Changed.
    QTest::newRow("no move") << QStringList{} << false << QStringList{"M1", "M2"};
    QTest::newRow("add one") << QStringList{"+C1"} << true << QStringList{"C1", "M1", "M2"};
    QTest::newRow("exclude all") << QStringList{"-M1", "-M2"} << true << QStringList{};
    // What counts is the difference between the lists at the start and at the confirm, not the
    // number of moves: C2 in and out again is no change.
    QTest::newRow("add and back again") << QStringList{"+C2", "-C2"} << false << QStringList{"M1", "M2"};
    QTest::newRow("swap") << QStringList{"-M2", "+C2"} << true << QStringList{"C2", "M1"};
}

void tst_fm_UnionBillOperate::moves()
{
    QFETCH(QStringList, moves);
    QFETCH(bool, result);
    QFETCH(QStringList, children);
    // A single answer, for the one question that the save button asks.
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    QStringList before;
    QStringList mergedCount;
    const bool answer = showUnion([&](Tfm_UnionBillOperate* d) {
                            mergedCount << d->MergedCount()->text();
                            makeMoves(d, moves);
                            // Nothing is written before the confirm.
                            before = childrenOf(m_parent);
                            mergedCount << d->MergedCount()->text();
                            d->SaveButton()->click();
                        }) == Tfm_UnionBillOperate::Changed;
    QCOMPARE(before, (QStringList{"M1", "M2"}));
    QCOMPARE(mergedCount.first(), QStringLiteral("加入的帐单数: 2"));
    // The count follows the moves before anything is stored. For "swap" it goes from 2 to 1 and
    // back to 2, for "exclude all" down to 0.
    QCOMPARE(mergedCount.last(), QStringLiteral("加入的帐单数: %1").arg(children.size()));
    QCOMPARE(m_fx->messenger.questions, QStringList{"确定保存改动后的设定吗 ?"});
    QCOMPARE(answer, result);
    QCOMPARE(childrenOf(m_parent), children);
}

void tst_fm_UnionBillOperate::refusedWhenChangedElsewhere_data()
{
    QTest::addColumn<QStringList>("moves");     // as makeMoves() takes them
    QTest::addColumn<QStringList>("otherDesk"); // what the other desk stores meanwhile
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("shownAfter"); // the merged codes, "/", the candidates

    // The rows are built before init() has stored the bills of that run, so no ID is known yet.
    // The statements find a bill by its code when they are run.
    const auto bill = [](const char* code) {
        return QStringLiteral("(select intID from Sale_Bill where vhrBillCode = '%1')").arg(code);
    };
    // Settles a bill as another desk would: the bill, the bills merged into it, and one payment
    // line. The payment gives the later comparison of payment lines something to protect. One
    // arg() call fills each %1 of a statement.
    const auto settle = [&](const char* code) {
        return QStringList{
            QStringLiteral("update Sale_Bill set intIsAccount = 1, dtmAccountTime = '2025-03-05 09:58:00',"
                           " intAccountManID = 9, vhrAccountMan = '收银员乙' where intID = %1"
                           " or intParentBillID = %1")
                .arg(bill(code)),
            QStringLiteral("insert into Sale_BillPayDetails (intBillID, intType, intPayMode, decPayMoney)"
                           " values (%1, 1, 1, 80)")
                .arg(bill(code))};
    };
    // Releases M1 and M2 first, so that deleting P or merging it elsewhere leaves no bill linked
    // to it.
    const QString deleteParent = QStringLiteral("update Sale_Bill set intParentBillID = null"
                                                " where intParentBillID = %1")
                                     .arg(bill("P"));
    // The two outcomes: the dialog stays open and is then cancelled, or it closes by itself
    // because the bill on screen has changed.
    const int stays = Tfm_UnionBillOperate::Unchanged;
    const int closes = Tfm_UnionBillOperate::BillChanged;
    const QStringList open{"M1", "M2", "/", "C2", "C1"};
    // C1 is no longer a candidate once the other desk has settled, voided, deleted or merged it.
    const QStringList joinedWithout{"M1", "M2", "/", "C2"};

    QTest::newRow("joining bill settled there")
        << QStringList{"+C1"} << settle("C1") << "单据【C1】已被其他工作站结算" << stays << joinedWithout;
    QTest::newRow("joining bill voided there")
        << QStringList{"+C1"} << QStringList{"update Sale_Bill set intBackOut = 1 where vhrBillCode = 'C1'"}
        << "单据【C1】已被其他工作站作废" << stays << joinedWithout;
    QTest::newRow("joining bill deleted there")
        << QStringList{"+C1"} << QStringList{"delete from Sale_Bill where vhrBillCode = 'C1'"}
        << "单据【C1】已被其他工作站删除" << stays << joinedWithout;
    QTest::newRow("joining bill merged there into another")
        << QStringList{"+C1"}
        << QStringList{QStringLiteral("update Sale_Bill set intParentBillID = %1 where vhrBillCode = 'C1'")
                           .arg(bill("OTHER"))}
        << "单据【C1】已被其他工作站合单到【OTHER】" << stays << joinedWithout;
    // Both candidates disappear here: C2 is now merged, and C1 has a bill merged into it. Only M1,
    // M2 and the separator are left.
    QTest::newRow("joining bill received a merged bill there")
        << QStringList{"+C1"}
        << QStringList{QStringLiteral("update Sale_Bill set intParentBillID = %1 where vhrBillCode = 'C2'")
                           .arg(bill("C1"))}
        << "其他工作站已将其他单据合单到【C1】" << stays << QStringList{"M1", "M2", "/"};
    // The move concerns C1 alone, yet it is refused, since the merged bills are no longer those
    // the dialog opened with. The released M1 becomes a candidate and comes last, as it was stored
    // before C1 and C2.
    QTest::newRow("merged bills changed there")
        << QStringList{"+C1"}
        << QStringList{"update Sale_Bill set intParentBillID = null where vhrBillCode = 'M1'"}
        << "单据【P】的合单已被其他工作站修改，请重新打开" << stays
        << QStringList{"M2", "/", "C2", "C1", "M1"};
    // M1 is settled but its link still stands, so it stays in the merged list and both lists look
    // as they did at the start.
    QTest::newRow("leaving bill settled there")
        << QStringList{"-M1"}
        << QStringList{"update Sale_Bill set intIsAccount = 1, dtmAccountTime = '2025-03-05 09:58:00'"
                       " where vhrBillCode = 'M1'"}
        << "单据【M1】已被其他工作站结算" << stays << open;
    QTest::newRow("the bill deleted there")
        << QStringList{"+C1"} << QStringList{deleteParent, "delete from Sale_Bill where vhrBillCode = 'P'"}
        << "单据已被其他工作站删除" << closes << QStringList();
    // This also settles M1 and M2, but the message names P, the bill on screen.
    QTest::newRow("the bill settled there")
        << QStringList{"-M1"} << settle("P") << "单据【P】已被其他工作站结算" << closes << QStringList();
    QTest::newRow("the bill merged there into another")
        << QStringList{"+C1"}
        << QStringList{deleteParent,
                       QStringLiteral("update Sale_Bill set intParentBillID = %1 where vhrBillCode = 'P'")
                           .arg(bill("OTHER"))}
        << "单据【P】已被其他工作站合单到【OTHER】" << closes << QStringList();
}

// The other desk changes the bills while the dialog is open. The confirm
// reads them again inside its unit and refuses naming what changed: no link
// is written, the other desk's work stays as it stored it, and the dialog
// shows the lists as now stored (or closes, the bill on screen itself having
// changed, for the desk to show it as stored).
void tst_fm_UnionBillOperate::refusedWhenChangedElsewhere()
{
    QFETCH(QStringList, moves);
    QFETCH(QStringList, otherDesk);
    QFETCH(QString, message);
    QFETCH(int, result);
    QFETCH(QStringList, shownAfter);
    // Whole rows are compared, so a change to any column of any bill would show, not only a change
    // to a link.
    const QString stored = "select * from Sale_Bill order by intID";
    const QString payLines = "select * from Sale_BillPayDetails order by intID";
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    QStringList storedBefore;
    QStringList payLinesBefore;
    QStringList shown;
    bool stillOpen = false;
    const auto answer = showUnion([&](Tfm_UnionBillOperate* d) {
        makeMoves(d, moves);
        {
            // The other desk writes after the moves and before the confirm, while the dialog still
            // shows the lists as they were.
            OtherProgram other;
            for (const QString& sql : otherDesk)
                other.exec(sql);
        }
        // Taken after the other desk's writes and before the click, so a later difference can only
        // come from the confirm.
        storedBefore = SaleFixture::rows(stored);
        payLinesBefore = SaleFixture::rows(payLines);
        d->SaveButton()->click();
        stillOpen = d->isVisible();
        // The lists are read only while the dialog is open. When it has closed itself the list
        // stays empty, which is what the rows for P expect.
        if (stillOpen) {
            shown = d->MergedCodes() + QStringList{"/"} + d->CandidateCodes();
            d->CancelButton()->click();
        }
    });
    QCOMPARE(m_fx->messenger.messages, QStringList{message});
    QCOMPARE(int(answer), result);
    // The refusal has to match the dialog's state: Unchanged goes with a dialog that stayed open,
    // BillChanged with one that closed itself.
    QCOMPARE(stillOpen, result == Tfm_UnionBillOperate::Unchanged);
    QCOMPARE(shown, shownAfter);
    // Nothing of the confirm is stored; the other desk's work is whole.
    QCOMPARE(SaleFixture::rows(stored), storedBefore);
    QCOMPARE(SaleFixture::rows(payLines), payLinesBefore);
    // No bill is left merged into a bill that is gone.
    QCOMPARE(scalar("select count(*) from Sale_Bill a where a.intParentBillID > 0 and not exists"
                    " (select 1 from Sale_Bill p where p.intID = a.intParentBillID)")
                 .toInt(),
             0);
}

// A bill whose link names a bill that is gone (stored so by an older
// program) is merged into nothing: it may join a bill, and its settle
// counts it on its own.
void tst_fm_UnionBillOperate::billOfAGoneParentIsNotMerged()
{
    // No bill has the ID 9999, so this link leads nowhere.
    const int orphan = storeBill({"ORPHAN", "2025-03-05 09:10:00", 9999});
    TUnionBills data(DMSys->Connection());
    QVERIFY(data.IsOpenParent(orphan));
    QStringList candidates;
    for (const auto& b : data.Candidates(m_parent, QDateTime()))
        candidates << b.code;
    QVERIFY(candidates.contains("ORPHAN"));
    // Filled beforehand to show that GetParentBill() clears the code when it finds no parent, and
    // does not leave the old text standing.
    QString code = "stale";
    QCOMPARE(DM_Sale->GetParentBill(orphan, code), 0);
    QCOMPARE(code, QString());

    const QList<TUnionBills::TBill> before = data.MergedBills(m_parent);
    // The first list is what the caller believes is stored and the second what it wants. The dead
    // link must not be taken for a merge made by another desk, and it is replaced by the new
    // parent.
    QVERIFY(data.SaveLinks(m_parent, before,
                           before + QList<TUnionBills::TBill>{{orphan, "ORPHAN", QString(), QDateTime()}}));
    QCOMPARE(childrenOf(m_parent), (QStringList{"M1", "M2", "ORPHAN"}));

    const int other = storeBill({"ORPHAN2", "2025-03-05 09:10:00", 9999});
    // Settling a bill with a dead link succeeds and also removes the link: the row read back is
    // settled, with null shown as a dash.
    QVERIFY(DM_Sale->MarkBillSettled(other));
    QCOMPARE(
        SaleFixture::rows(QStringLiteral("select intIsAccount, coalesce(intParentBillID, '-') from Sale_Bill"
                                         " where intID = %1")
                              .arg(other)),
        QStringList{"1|-"});
}

void tst_fm_UnionBillOperate::deskShowsTheBillAsStoredAfterARefusal_data()
{
    QTest::addColumn<QString>("otherDesk");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stillShown");
    QTest::newRow("settled there")
        << "update Sale_Bill set intIsAccount = 1, dtmAccountTime = '2025-03-05 09:58:00'"
           " where vhrBillCode = '000201'"
        << "单据【000201】已被其他工作站结算" << true;
    QTest::newRow("deleted there") << "delete from Sale_Bill where vhrBillCode = '000201'"
                                   << "单据已被其他工作站删除" << false;
}

// 合单 on the front desk while the other desk settles or deletes the bill
// on screen: the merge is refused and the desk then shows the bill as it is
// stored (settled), or another bill when it is gone.
void tst_fm_UnionBillOperate::deskShowsTheBillAsStoredAfterARefusal()
{
    QFETCH(QString, otherDesk);
    QFETCH(QString, message);
    QFETCH(bool, stillShown);
    // Declared before the window, so the window is destroyed first, while the modules it uses
    // still exist.
    const TDeskCommands commands;
    const int cut = SaleTest::item("S01", "剪发", 0, 100);
    const QString bill =
        "insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmCreateTime, dtmFillDate,"
        " intBuyerType, intBuyerSex, vhrBuyerName, intIsAccount, intBackOut, decGainMoneyRote)"
        " values (?, ?, '2025-03-05 09:40:00', '2025-03-05 00:00:00', 1, 1, '散客女', 0, 0, 1)";
    const int parent = insert(bill, {"000201", "11"});
    const int child = insert(bill, {"000202", "12"});
    SaleTest::entry(parent, cut, 1, 1, 100, 1);
    SaleTest::entry(child, cut, 1, 1, 80, 1);

    auto window = SaleTest::ShowFrontDesk(true);
    window->LoadBill(parent);
    QCOMPARE(window->Bill()->BillId(), parent);
    // Loading comes first and the record is cleared after it, so only what the merge itself says
    // is compared below.
    m_fx->messenger.clear();
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    bool shown = false;
    auto timer = whenModal<Tfm_UnionBillOperate>([&](Tfm_UnionBillOperate* d) {
        shown = true;
        d->CandidateGrid()->setCurrentIndex(
            d->CandidateGrid()->model()->index(int(d->CandidateCodes().indexOf("000202")), 0));
        d->AddButton()->click();
        // Done between the move and the save, so the dialog's view of the parent is out of date
        // when it confirms.
        OtherProgram().exec(otherDesk);
        d->SaveButton()->click();
        // Without this a dialog that stayed open would keep trigger() from returning.
        if (d->isVisible())
            d->CancelButton()->click();
    });
    window->Command("btnUnionBillClick")->trigger();
    // Had the command opened no dialog, the child would be unmerged for the wrong reason.
    QVERIFY(shown);
    QCOMPARE(m_fx->messenger.messages, QStringList{message});
    QCOMPARE(scalar("select coalesce(intParentBillID, 0) from Sale_Bill where intID = ?", {child}).toInt(),
             0);
    // The settled bill stays on the desk but can no longer be edited. A deleted bill cannot be
    // shown, so the desk must have moved to some other one.
    if (stillShown) {
        QCOMPARE(window->Bill()->BillId(), parent);
        QVERIFY(window->Bill()->IsSettled());
        QVERIFY(!window->Bill()->IsEditable());
    } else {
        QVERIFY(window->Bill()->BillId() != parent);
    }
}

void tst_fm_UnionBillOperate::mergedBillLeavesWithoutAQuestion_data()
{
    QTest::addColumn<bool>("edited"); // a line added on the desk before 合单
    QTest::newRow("bill as loaded") << false;
    QTest::newRow("a line added, saved by 合单") << true;
}

// 合单 on the front desk (508), then 退出: the bill and its merge are
// stored, so the desk closes without asking to save; 合单 again, and a save,
// are not refused for the desk's own merge.
void tst_fm_UnionBillOperate::mergedBillLeavesWithoutAQuestion()
{
    QFETCH(bool, edited);
    const TDeskCommands commands;
    const int cut = SaleTest::item("S01", "剪发", 0, 100);
    const QString bill =
        "insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmCreateTime, dtmFillDate,"
        " intBuyerType, intBuyerSex, vhrBuyerName, intIsAccount, intBackOut, decGainMoneyRote)"
        " values (?, ?, '2025-03-05 09:40:00', '2025-03-05 00:00:00', 1, 1, '散客女', 0, 0, 1)";
    const int parent = insert(bill, {"000201", "11"});
    const int child = insert(bill, {"000202", "12"});
    SaleTest::entry(parent, cut, 1, 1, 100, 1);
    SaleTest::entry(child, cut, 1, 1, 80, 1);

    auto window = SaleTest::ShowFrontDesk(true);
    window->LoadBill(parent);
    QCOMPARE(window->Bill()->BillId(), parent);
    if (edited) {
        // Adds the line through the model, as the desk's own grid would hold it, and posts it so
        // that it counts as unsaved work.
        window->ItemFrame()->Model()->AddItem(cut);
        window->ItemFrame()->Model()->Post();
        QVERIFY(window->Bill()->HasUnsavedWork());
    }
    m_fx->messenger.clear();
    // Only the merge's own question gets an answer; a question about saving would be an extra one
    // and show up in the count below.
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    auto timer = whenModal<Tfm_UnionBillOperate>([&](Tfm_UnionBillOperate* d) {
        d->CandidateGrid()->setCurrentIndex(
            d->CandidateGrid()->model()->index(int(d->CandidateCodes().indexOf("000202")), 0));
        d->AddButton()->click();
        d->SaveButton()->click();
        if (d->isVisible())
            d->CancelButton()->click();
    });
    window->Command("btnUnionBillClick")->trigger();
    QCOMPARE(scalar("select intParentBillID from Sale_Bill where intID = ?", {child}).toInt(), parent);
    QCOMPARE(m_fx->messenger.messages, QStringList());
    QVERIFY(!window->Bill()->HasUnsavedWork());
    // True means the desk may leave the bill. It has to come without a further question, since the
    // merge has stored everything.
    QVERIFY(window->AskSaveCurrent());
    QCOMPARE(m_fx->messenger.questions.size(), 1); // the merge's own question
    // The edited bill has its old line and the added one, so 合单 saved the bill along with the
    // merge.
    QCOMPARE(scalar("select count(*) from Sale_BillEntry where intBillID = ?", {parent}).toInt(),
             edited ? 2 : 1);
    // The desk's next save over its own merge goes through.
    window->ItemFrame()->Model()->AddItem(cut);
    window->ItemFrame()->Model()->Post();
    // The merge changed the stored bill underneath the desk. The save must take that as the desk's
    // own work and not refuse it as another workstation's change.
    QCOMPARE(window->Bill()->Save(), TSaleBillController::BillSaved);
    QCOMPARE(m_fx->messenger.messages.join('\n'), QString("保存成功.单据号:000201"));
}

void tst_fm_UnionBillOperate::linksAndTotalsInOneUnit_data()
{
    QTest::addColumn<QString>("move"); // "+000202" 合单, "-000202" 排除帐单
    QTest::addColumn<bool>("fails");   // the write of the parent's totals fails
    // Four rows: merging and excluding, each once with the totals written and once with that write
    // failing.
    for (const char* move : {"+000202", "-000202"})
        for (const bool fails : {false, true})
            QTest::addRow("%s%s", move[0] == '+' ? "合单" : "排除帐单",
                          fails ? ", its totals not written" : "")
                << QString(move) << fails;
}

// 合单 and 排除帐单 on the front desk (508): the links and the parent's
// totals are stored together, so the parent's totals are always the lines
// of its own and of the bills merged into it; when a step of it fails
// neither is stored.
void tst_fm_UnionBillOperate::linksAndTotalsInOneUnit()
{
    QFETCH(QString, move);
    QFETCH(bool, fails);
    const TDeskCommands commands;
    const int cut = SaleTest::item("S01", "剪发", 0, 100);
    const bool merging = move.startsWith('+');
    // The starting totals fit the starting links: 100 for the parent alone when 000202 is still to
    // be merged, 100 + 80 = 180 when it is merged already.
    const int parent = deskBill("000201", "11", cut, 100, merging ? 100 : 180);
    deskBill("000202", "12", cut, 80, 80, merging ? 0 : parent);
    // The trigger stops only an update of the parent's sale total. Links are written to the
    // child's row and get through, so they must be undone when the totals fail.
    if (fails)
        AccountTest::exec(QStringLiteral("create trigger no_totals before update of decSaleTotal on Sale_Bill"
                                         " when new.intID = %1 begin select raise(abort, '磁盘已满'); end")
                              .arg(parent));
    const QStringList linksBefore = childrenOf(parent);
    // The parent's stored totals, and the lines of its own and of the bills
    // merged into it as the links are stored.
    const auto totals = [parent] {
        return SaleFixture::rows(
            QStringLiteral("select printf('%.2f|%.2f', decSaleTotal, decAccountReceivable) from Sale_Bill"
                           " where intID = %1")
                .arg(parent));
    };
    // Adds up the lines from the links as they stand, in the same text form as totals(), so the
    // two can be compared directly.
    const auto lines = [parent] {
        return SaleFixture::rows(
            QStringLiteral(
                "select printf('%.2f|%.2f', sum(decTotal), sum(decDiscountTotal)) from Sale_BillEntry"
                " where intBillID = %1 or intBillID in (select intID from Sale_Bill"
                " where intParentBillID = %1)")
                .arg(parent));
    };
    // Checks the test's own starting data, so a later mismatch comes from the command.
    QCOMPARE(totals(), lines());
    const QStringList totalsBefore = totals();

    auto window = SaleTest::ShowFrontDesk(true);
    window->LoadBill(parent);
    m_fx->messenger.clear();
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    auto timer = whenModal<Tfm_UnionBillOperate>([&](Tfm_UnionBillOperate* d) {
        makeMoves(d, {move});
        d->SaveButton()->click();
        if (d->isVisible())
            d->CancelButton()->click();
    });
    window->Command("btnUnionBillClick")->trigger();
    // After a failure neither half may remain: new links with old totals would make the parent's
    // amount wrong.
    if (fails) {
        QCOMPARE(childrenOf(parent), linksBefore);
        QCOMPARE(totals(), totalsBefore);
    } else {
        QCOMPARE(childrenOf(parent), merging ? QStringList("000202") : QStringList());
        QCOMPARE(totals(), QStringList(merging ? "180.00|180.00" : "100.00|100.00"));
    }
    // Holds in both cases. After a failed merge it is 100 against 100, after a successful one 180
    // against 180.
    QCOMPARE(totals(), lines());
    // The desk shows the parent as stored, with nothing left to save.
    QCOMPARE(window->Bill()->BillId(), parent);
    // totals() gives one row such as "180.00|180.00"; the part after the bar is the receivable
    // amount.
    QCOMPARE(window->Bill()->MoneyValue("decAccountReceivable").toString(2),
             totals().join(QString()).section('|', 1));
    QVERIFY(!window->Bill()->HasUnsavedWork());
}

void tst_fm_UnionBillOperate::deskShowsWhatIsMerged_data()
{
    QTest::addColumn<bool>("newMode");
    QTest::newRow("前台收银") << false;
    QTest::newRow("前台收银(新方式)") << true;
}

// A bill merged into another says so on either desk, naming that bill; the
// bill it is merged into shows the merged bill's lines beside its own (the
// classic desk on a page of their own) and totals of both.
void tst_fm_UnionBillOperate::deskShowsWhatIsMerged()
{
    QFETCH(bool, newMode);
    const int cut = SaleTest::item("S01", "剪发", 0, 100);
    // 180 is the parent's own 100 and the child's 80, as a completed merge would have stored it.
    const int parent = deskBill("000201", "11", cut, 100, 180);
    const int child = deskBill("000202", "12", cut, 80, 80, parent);

    auto window = SaleTest::ShowFrontDesk(newMode);
    window->LoadBill(child);
    QVERIFY(window->MergedStamp()->isVisible());
    QCOMPARE(window->MergedStamp()->text(), QString("已合单到【000201】"));

    window->LoadBill(parent);
    // The stamp from the child loaded before must go away again, since the same window now shows a
    // bill that is merged into nothing.
    QVERIFY(!window->MergedStamp()->isVisible());
    QCOMPARE(qobject_cast<QLineEdit*>(window->Field("decAccountReceivable"))->text(), QString("180.00"));
    // Showing the merged lines and the joint totals must not count as an edit, or the desk would
    // ask to save a bill nobody touched.
    QVERIFY(!window->Bill()->HasUnsavedWork());
    // The page of merged lines belongs to the classic desk, so the new one is done here.
    if (newMode)
        return;
    QTabWidget* tabs = window->EntryTabs();
    QVERIFY(tabs->isTabVisible(2));
    QCOMPARE(tabs->tabText(2), QString("〖合单项目〗"));
    QAbstractItemModel* merged = window->MergedLinesGrid()->model();
    // Only the child's line is on this page; the parent's own line stays out of it.
    QCOMPARE(merged->rowCount(), 1);
    QStringList shown;
    for (int c = 0; c < merged->columnCount(); ++c)
        shown << merged->index(0, c).data().toString();
    QCOMPARE(shown, QStringList({"000202", "S01", "剪发", "1", "80.00", "80.00", "80.00"}));
    // The child has no bills merged into it, so the page has to disappear again when it is loaded.
    window->LoadBill(child);
    QVERIFY(!tabs->isTabVisible(2));
}

void tst_fm_UnionBillOperate::emptyBill_data()
{
    QTest::addColumn<bool>("exclude");
    QTest::addColumn<bool>("confirm");
    // 0 means that the question about removing the empty bill must not come at all.
    QTest::addColumn<int>("removeAnswer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QStringList>("children");
    QTest::newRow("cancel, remove it")
        << false << false << int(IMessenger::Yes) << false << false << QStringList{"M1", "M2"};
    QTest::newRow("cancel, keep it") << false << false << int(IMessenger::No) << false << true
                                     << QStringList{"M1", "M2"};
    // Excluding N1 again brings the lists back to M1 and M2, so the confirm changes nothing and
    // the result is false. N1 is then merged into nothing, which is why the dialog asks whether to
    // remove it.
    QTest::newRow("excluded and confirmed, keep it as an ordinary bill")
        << true << true << int(IMessenger::No) << false << true << QStringList{"M1", "M2"};
    QTest::newRow("confirmed: merged, no question")
        << false << true << 0 << true << true << QStringList{"M1", "M2", "N1"};
}

void tst_fm_UnionBillOperate::emptyBill()
{
    QFETCH(bool, exclude);
    QFETCH(bool, confirm);
    QFETCH(int, removeAnswer);
    QFETCH(bool, result);
    QFETCH(bool, kept);
    QFETCH(QStringList, children);

    // The answers are used in the order of the questions: adding the empty bill, then the save if
    // confirmed, then the removal if it is asked.
    QList<IMessenger::Button> answers{IMessenger::Yes};
    if (confirm)
        answers << IMessenger::Yes;
    if (removeAnswer)
        answers << IMessenger::Button(removeAnswer);
    m_fx->messenger.scriptAnswers(answers);
    QStringList shownCodes;
    QString storedAtOnce;
    const bool answer =
        showUnion([&](Tfm_UnionBillOperate* d) {
            shownCodes << d->EmptyBillCode()->text() << d->EmptyAddCode()->text();
            // The second entry is stored as buyer type 2 with the name 散客男, as the stored row
            // below shows.
            d->BuyerKind()->setCurrentIndex(1);
            d->AddEmptyButton()->click();
            // Read while the dialog is still open: the empty bill is stored as soon as it is
            // added, but its parent is 0 until the confirm. A null in any joined column would make
            // the whole text null, so only the parent, which may be null, is replaced by 0.
            storedAtOnce =
                SaleFixture::rows("select vhrAddCode || '|' || intBuyerType || '|' || vhrBuyerName || '|' ||"
                                  " vhrBuyerCode || '|' || vhrFillMan || '|' || dtmFillDate || '|' ||"
                                  " coalesce(intParentBillID, 0) from Sale_Bill where vhrBillCode = 'N1'")
                    .join(',');
            // Adding used up N1 and A1, so the fields must now offer the next pair, N2 and A2.
            shownCodes << d->EmptyBillCode()->text() << d->EmptyAddCode()->text();
            if (exclude) {
                // Row 2 is the new bill, which follows M1 and M2 in the merged list.
                d->MergedGrid()->setCurrentIndex(d->MergedGrid()->model()->index(2, 0));
                d->ExcludeButton()->click();
            }
            (confirm ? d->SaveButton() : d->CancelButton())->click();
        }) == Tfm_UnionBillOperate::Changed;
    QCOMPARE(shownCodes, (QStringList{"N1", "A1", "N2", "A2"}));
    QCOMPARE(storedAtOnce, QStringLiteral("A1|2|散客男|2|收银员|2025-03-05 00:00:00|0"));
    QCOMPARE(answer, result);
    QStringList questions{"确定新增该空帐单并合单到当前帐单吗 ?"};
    if (confirm)
        questions << "确定保存改动后的设定吗 ?";
    if (removeAnswer)
        questions << "是否删除本次新增的空帐单 ?";
    QCOMPARE(m_fx->messenger.questions, questions);
    // Whether the bill still exists is separate from whether it is merged: a kept bill may stand
    // on its own, as in "cancel, keep it".
    QCOMPARE(scalar("select count(*) from Sale_Bill where vhrBillCode = 'N1'").toInt(), kept ? 1 : 0);
    QCOMPARE(childrenOf(m_parent), children);
}

void tst_fm_UnionBillOperate::readOnlyListsOnly()
{
    QStringList merged;
    QList<bool> enabled;
    QString count;
    const auto result = showUnion(
        [&](Tfm_UnionBillOperate* d) {
            merged = d->MergedCodes();
            enabled = {d->AddButton()->isEnabled(), d->ExcludeButton()->isEnabled(),
                       d->SaveButton()->isEnabled(), d->AddEmptyButton()->isEnabled()};
            count = d->CandidateCount()->text();
            // Sends the grid's double-click signal for the first merged bill directly. With the
            // buttons disabled this is the other way to move a bill, and it must do nothing here.
            d->MergedGrid()->doubleClicked(d->MergedGrid()->model()->index(0, 0));
            // Added to the first reading, so the expected list holds M1 and M2 twice when nothing
            // has moved.
            merged << d->MergedCodes();
            d->CancelButton()->click();
        },
        true);
    QCOMPARE(result, Tfm_UnionBillOperate::Unchanged);
    QCOMPARE(merged, (QStringList{"M1", "M2", "M1", "M2"}));
    QCOMPARE(enabled, (QList<bool>{false, false, false, false}));
    // C1 and C2 would qualify, but in a read-only dialog no candidates are listed.
    QCOMPARE(count, QStringLiteral("可加入帐单数: 0"));
    // Closing a read-only dialog must not ask anything, and no answer was scripted for it.
    QCOMPARE(m_fx->messenger.questions, QStringList());
}

KORVANE_TEST_MAIN(tst_fm_UnionBillOperate)

} // namespace tst_fm_UnionBillOperate_unit
#include "tst_fm_UnionBillOperate.moc"
