// Merging unsettled bills into the bill on screen: which bills may join,
// moves that stay local until confirmed, and the empty bill made on the spot.
#include "core/testsupport/WhenModal.h"
#include "sales/UnionBills.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/fm_UnionBillOperate.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace tst_fm_UnionBillOperate_unit {

using AccountTest::insert;
using AccountTest::scalar;

namespace {

struct TBill
{
    QString code;
    QString created = QStringLiteral("2025-03-05 09:00:00");
    int parent = 0;
    QString accountTime = QString();
    int backOut = 0;
};

int storeBill(const TBill& b)
{
    return insert(
        "insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmCreateTime, dtmFillDate, intParentBillID,"
        " dtmAccountTime, intIsAccount, intBackOut) values (?, ?, ?, ?, ?, ?, ?, ?)",
        {b.code, QString(b.code + "A"), b.created, b.created, b.parent ? QVariant(b.parent) : QVariant(),
         b.accountTime.isEmpty() ? QVariant() : QVariant(b.accountTime), b.accountTime.isEmpty() ? 0 : 1,
         b.backOut});
}

QStringList childrenOf(int parent)
{
    return SaleFixture::rows(
        QStringLiteral("select vhrBillCode from Sale_Bill where intParentBillID = %1 order by vhrBillCode")
            .arg(parent));
}

using TAction = std::function<void(Tfm_UnionBillOperate*)>;

} // namespace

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
    void confirmLeavesABillThatGainedChildren();
    void emptyBill_data();
    void emptyBill();
    void readOnlyListsOnly();

private:
    // Runs ShowUnion on the parent with the action on the shown dialog.
    bool showUnion(TAction action, bool readOnly = false);

    std::unique_ptr<SaleFixture> m_fx;
    int m_parent = 0;
    int m_codeCalls = 0;
};

void tst_fm_UnionBillOperate::init()
{
    m_fx = std::make_unique<SaleFixture>();
    m_codeCalls = 0;
    // Now is 2025-03-05 10:00:00.
    m_parent = storeBill({"P"});
    storeBill({"M1", "2025-03-05 08:00:00", m_parent});
    storeBill({"M2", "2025-03-05 08:30:00", m_parent});
    storeBill({"C1"});
    storeBill({"C2", "2025-03-04 10:30:00"});
    storeBill({"OLD", "2025-03-04 09:00:00"});
    storeBill({"SETTLED", "2025-03-05 09:00:00", 0, "2025-03-05 09:30:00"});
    storeBill({"VOID", "2025-03-05 09:00:00", 0, QString(), 1});
    const int other = storeBill({"OTHER"});
    storeBill({"ELSEWHERE", "2025-03-05 09:00:00", other});
}

void tst_fm_UnionBillOperate::cleanup()
{
    m_fx.reset();
}

bool tst_fm_UnionBillOperate::showUnion(TAction action, bool readOnly)
{
    auto timer = whenModal<Tfm_UnionBillOperate>(std::move(action));
    return Tfm_UnionBillOperate::ShowUnion(
        DMSys->Connection(), m_parent,
        [this](QString& billCode, QString& addCode) {
            ++m_codeCalls;
            billCode = QStringLiteral("N%1").arg(m_codeCalls);
            addCode = QStringLiteral("A%1").arg(m_codeCalls);
        },
        QStringLiteral("收银员"), 5, readOnly);
}

void tst_fm_UnionBillOperate::candidatesLeaveOutWhatMayNotJoin()
{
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
    const bool result = showUnion([&](Tfm_UnionBillOperate* d) {
        checked = d->CandidateCodes();
        count = d->CandidateCount()->text();
        d->LastDayCheck()->setChecked(false);
        unchecked = d->CandidateCodes();
        d->CancelButton()->click();
    });
    QVERIFY(!result);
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
    QTest::newRow("no move") << QStringList{} << false << QStringList{"M1", "M2"};
    QTest::newRow("add one") << QStringList{"+C1"} << true << QStringList{"C1", "M1", "M2"};
    QTest::newRow("exclude all") << QStringList{"-M1", "-M2"} << true << QStringList{};
    QTest::newRow("add and back again") << QStringList{"+C2", "-C2"} << false << QStringList{"M1", "M2"};
    QTest::newRow("swap") << QStringList{"-M2", "+C2"} << true << QStringList{"C2", "M1"};
}

void tst_fm_UnionBillOperate::moves()
{
    QFETCH(QStringList, moves);
    QFETCH(bool, result);
    QFETCH(QStringList, children);
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    QStringList before;
    QStringList mergedCount;
    const bool answer = showUnion([&](Tfm_UnionBillOperate* d) {
        mergedCount << d->MergedCount()->text();
        for (const QString& move : moves) {
            const bool add = move.startsWith('+');
            QTableView* grid = add ? d->CandidateGrid() : d->MergedGrid();
            const QStringList codes = add ? d->CandidateCodes() : d->MergedCodes();
            grid->setCurrentIndex(grid->model()->index(int(codes.indexOf(move.mid(1))), 0));
            (add ? d->AddButton() : d->ExcludeButton())->click();
        }
        // Nothing is written before the confirm.
        before = childrenOf(m_parent);
        mergedCount << d->MergedCount()->text();
        d->SaveButton()->click();
    });
    QCOMPARE(before, (QStringList{"M1", "M2"}));
    QCOMPARE(mergedCount.first(), QStringLiteral("加入的帐单数: 2"));
    QCOMPARE(mergedCount.last(), QStringLiteral("加入的帐单数: %1").arg(children.size()));
    QCOMPARE(m_fx->messenger.questions, QStringList{"确定保存改动后的设定吗 ?"});
    QCOMPARE(answer, result);
    QCOMPARE(childrenOf(m_parent), children);
}

void tst_fm_UnionBillOperate::confirmLeavesABillThatGainedChildren()
{
    TUnionBills data(DMSys->Connection());
    const int c1 = scalar("select intID from Sale_Bill where vhrBillCode = 'C1'").toInt();
    const int c2 = scalar("select intID from Sale_Bill where vhrBillCode = 'C2'").toInt();
    insert("update Sale_Bill set intParentBillID = ? where intID = ?", {c1, c2});
    QVERIFY(data.SaveLinks(m_parent, {}, {c1}));
    QCOMPARE(childrenOf(m_parent), (QStringList{"M1", "M2"}));
    QCOMPARE(childrenOf(c1), QStringList{"C2"});
}

void tst_fm_UnionBillOperate::emptyBill_data()
{
    QTest::addColumn<bool>("exclude");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("removeAnswer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QStringList>("children");
    QTest::newRow("cancel, remove it")
        << false << false << int(IMessenger::Yes) << false << false << QStringList{"M1", "M2"};
    QTest::newRow("cancel, keep it") << false << false << int(IMessenger::No) << false << true
                                     << QStringList{"M1", "M2"};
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

    QList<IMessenger::Button> answers{IMessenger::Yes};
    if (confirm)
        answers << IMessenger::Yes;
    if (removeAnswer)
        answers << IMessenger::Button(removeAnswer);
    m_fx->messenger.scriptAnswers(answers);
    QStringList shownCodes;
    QString storedAtOnce;
    const bool answer = showUnion([&](Tfm_UnionBillOperate* d) {
        shownCodes << d->EmptyBillCode()->text() << d->EmptyAddCode()->text();
        d->BuyerKind()->setCurrentIndex(1);
        d->AddEmptyButton()->click();
        storedAtOnce =
            SaleFixture::rows("select vhrAddCode || '|' || intBuyerType || '|' || vhrBuyerName || '|' ||"
                              " vhrBuyerCode || '|' || vhrFillMan || '|' || dtmFillDate || '|' ||"
                              " coalesce(intParentBillID, 0) from Sale_Bill where vhrBillCode = 'N1'")
                .join(',');
        shownCodes << d->EmptyBillCode()->text() << d->EmptyAddCode()->text();
        if (exclude) {
            d->MergedGrid()->setCurrentIndex(d->MergedGrid()->model()->index(2, 0));
            d->ExcludeButton()->click();
        }
        (confirm ? d->SaveButton() : d->CancelButton())->click();
    });
    QCOMPARE(shownCodes, (QStringList{"N1", "A1", "N2", "A2"}));
    QCOMPARE(storedAtOnce, QStringLiteral("A1|2|散客男|2|收银员|2025-03-05 00:00:00|0"));
    QCOMPARE(answer, result);
    QStringList questions{"确定新增该空帐单并合单到当前帐单吗 ?"};
    if (confirm)
        questions << "确定保存改动后的设定吗 ?";
    if (removeAnswer)
        questions << "是否删除本次新增的空帐单 ?";
    QCOMPARE(m_fx->messenger.questions, questions);
    QCOMPARE(scalar("select count(*) from Sale_Bill where vhrBillCode = 'N1'").toInt(), kept ? 1 : 0);
    QCOMPARE(childrenOf(m_parent), children);
}

void tst_fm_UnionBillOperate::readOnlyListsOnly()
{
    QStringList merged;
    QList<bool> enabled;
    QString count;
    const bool result = showUnion(
        [&](Tfm_UnionBillOperate* d) {
            merged = d->MergedCodes();
            enabled = {d->AddButton()->isEnabled(), d->ExcludeButton()->isEnabled(),
                       d->SaveButton()->isEnabled(), d->AddEmptyButton()->isEnabled()};
            count = d->CandidateCount()->text();
            d->MergedGrid()->doubleClicked(d->MergedGrid()->model()->index(0, 0));
            merged << d->MergedCodes();
            d->CancelButton()->click();
        },
        true);
    QVERIFY(!result);
    QCOMPARE(merged, (QStringList{"M1", "M2", "M1", "M2"}));
    QCOMPARE(enabled, (QList<bool>{false, false, false, false}));
    QCOMPARE(count, QStringLiteral("可加入帐单数: 0"));
    QCOMPARE(m_fx->messenger.questions, QStringList());
}

KORVANE_TEST_MAIN(tst_fm_UnionBillOperate)

} // namespace tst_fm_UnionBillOperate_unit
#include "tst_fm_UnionBillOperate.moc"
