// The commission roles of a card operation: defaults, mutual clearing,
// refusals, marks and the emitted results.
#include "cards/ui/frm_MultiPersGain.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace tst_frm_MultiPersGain_unit {

using V = TMultiPersGainRows;

// Runs the frame against a fresh database and program folder for each test, with two lambdas
// standing in for the page that normally hosts it. One lambda supplies the default commission of
// an employee, the other turns each emitted result into a text, so a test can compare whole
// results with one list.
class tst_frm_MultiPersGain : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultRoles();
    void defaultsAndMutualClearing();
    void limits_data();
    void limits();
    void applyLinesLeavesNoMarks();
    void emitting();
    void hiddenValuesStillEmitted();
    void fullLookupAndReadOnly();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
    std::unique_ptr<Tfrm_MultiPersGain> m_frame;
    QStringList m_emitted;
    int m_e1 = 0;
    int m_e2 = 0;
};

void tst_frm_MultiPersGain::init()
{
    m_home = std::make_unique<TestHome>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    // dm_DAO works on the connection that DMSys provides, so DMSys has to be created first.
    dm_DAO->BindConnection(DMSys->Connection());
    TestSql::exec("insert into Employee (vhrCode, vhrName) values ('001', '张三'), ('002', '李四')");
    // The insert names no keys, so these ids rely on the two rows becoming 1 and 2 in an Employee
    // table that starts empty.
    m_e1 = 1;
    m_e2 = 2;
    m_emitted.clear();
    m_frame = std::make_unique<Tfrm_MultiPersGain>();
    // Employee 1 gets rate 5 and amount 10. For anyone else the amount equals the role kind, so a
    // result shows which role asked: employee 2 in the third role gets 3.
    m_frame->SetOnGetEmployeeGain([this](int kind, int employee, double& rate, Money& fixed) {
        rate = employee == m_e1 ? 5 : 0;
        fixed = Money::fromInt(employee == m_e1 ? 10 : kind);
    });
    // Context 42, kind 1, employee 2, rate 0 and amount 1 are recorded as "42|1|2|0|1.00".
    m_frame->SetOnEmitGain([this](int context, int kind, int employee, double rate, Money fixed) {
        m_emitted << QString("%1|%2|%3|%4|%5")
                         .arg(context)
                         .arg(kind)
                         .arg(employee)
                         .arg(rate)
                         .arg(fixed.toString(2));
    });
}

void tst_frm_MultiPersGain::cleanup()
{
    // Teardown mirrors init(): the frame goes while the global modules still exist, then dm_DAO
    // before the DMSys whose connection it uses. The globals are set to null so that no later test
    // meets a dangling pointer.
    m_frame.reset();
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_msg.reset();
    m_home.reset();
}

void tst_frm_MultiPersGain::defaultRoles()
{
    // init() stores employees but no roles, so the three rows expected here come from the frame's
    // own defaults.
    m_frame->LoadRoles();
    QCOMPARE(m_frame->Grid()->rowCount(), 3);
    QStringList roles;
    for (const auto& r : m_frame->Rows().Rows())
        roles << QString("%1 %2").arg(r.Kind).arg(r.Role);
    QCOMPARE(roles, QStringList({"1 第①提成", "2 第②提成", "3 第③提成"}));
    // The first employee sits at index 1, behind an entry that names nobody.
    QCOMPARE(m_frame->EmployeeBox(0)->itemText(1), QString("001.张三"));
    QVERIFY(!m_frame->Grid()->isColumnHidden(Tfrm_MultiPersGain::ColumnOf(V::GainRate)));
    QVERIFY(m_frame->Grid()->isColumnHidden(Tfrm_MultiPersGain::ColumnOf(V::CostRate)));
}

void tst_frm_MultiPersGain::defaultsAndMutualClearing()
{
    m_frame->LoadRoles();
    m_frame->ChooseEmployee(0, m_e1);
    QCOMPARE(m_frame->CellText(0, V::GainRate), QString("5"));
    QCOMPARE(m_frame->CellText(0, V::GainValue), QString("10"));
    QVERIFY(!m_frame->CellMarked(0, V::GainRate));
    // Rate and fixed amount exclude each other when typed. Entering 6 empties the 10, and both
    // cells are marked because both now differ from the defaults 5 and 10.
    QVERIFY(m_frame->EditCell(0, V::GainRate, "6"));
    QCOMPARE(m_frame->CellText(0, V::GainValue), QString());
    QVERIFY(m_frame->CellMarked(0, V::GainRate));
    QVERIFY(m_frame->CellMarked(0, V::GainValue));
    QVERIFY(m_frame->EditCell(0, V::GainValue, "12.5"));
    QCOMPARE(m_frame->CellText(0, V::GainRate), QString());
    // Choosing again resets the values and their references.
    m_frame->ChooseEmployee(0, m_e1);
    QVERIFY(!m_frame->CellMarked(0, V::GainRate));
    // Id 0 stands for no employee and empties both values.
    m_frame->ChooseEmployee(0, 0);
    QCOMPARE(m_frame->CellText(0, V::GainRate), QString());
    QCOMPARE(m_frame->CellText(0, V::GainValue), QString());
}

void tst_frm_MultiPersGain::limits_data()
{
    // An empty message means that the edit must be accepted. The rows pin the edges: a rate of
    // exactly 100 passes and 100.01 does not, while a fixed amount may be 0 but not negative.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("rate 100") << int(V::GainRate) << "100"
                              << "";
    QTest::newRow("rate 100.01") << int(V::GainRate) << "100.01"
                                 << "提成率数值有误";
    QTest::newRow("rate -1") << int(V::GainRate) << "-1"
                             << "提成率数值有误";
    QTest::newRow("fixed 0") << int(V::GainValue) << "0"
                             << "";
    QTest::newRow("fixed -1") << int(V::GainValue) << "-1"
                              << "固定提成数值有误";
}

void tst_frm_MultiPersGain::limits()
{
    QFETCH(int, which);
    QFETCH(QString, text);
    QFETCH(QString, message);
    m_frame->LoadRoles();
    m_frame->ChooseEmployee(0, m_e1);
    const bool accepted = m_frame->EditCell(0, V::Value(which), text);
    QCOMPARE(accepted, message.isEmpty());
    // Compares the whole message list, so an accepted edit must stay silent and a refused one must
    // speak exactly once.
    QCOMPARE(m_msg->messages, message.isEmpty() ? QStringList() : QStringList({message}));
    if (!accepted) // the stored values stay
        QCOMPARE(m_frame->CellText(0, V::GainRate) + "|" + m_frame->CellText(0, V::GainValue),
                 QString("5|10"));
}

void tst_frm_MultiPersGain::applyLinesLeavesNoMarks()
{
    m_frame->LoadRoles();
    // The operateid selects the role by its kind, so 2 fills the second row. Kind 9 matches no
    // role and the last line names none; both are ignored, which leaves rows 0 and 2 without an
    // employee.
    m_frame->ApplyLines({"operateid=2;employeeid=2;gainrate=7;gainvalue=3", "operateid=9;employeeid=1",
                         "employeeid=1;gainrate=1"});
    QCOMPARE(m_frame->Rows().Rows().at(1).EmployeeId, m_e2);
    QCOMPARE(m_frame->CellText(1, V::GainRate), QString("7"));
    QCOMPARE(m_frame->CellText(1, V::GainValue), QString("3")); // both may be set by lines
    QCOMPARE(m_frame->Rows().Rows().at(0).EmployeeId, 0);
    QCOMPARE(m_frame->Rows().Rows().at(2).EmployeeId, 0);
    for (int row = 0; row < 3; ++row)
        for (auto v : {V::GainRate, V::GainValue})
            QVERIFY(!m_frame->CellMarked(row, v));
    // The applied 7 has become the reference value, so changing it to 8 sets a mark although the
    // line itself set none.
    m_frame->EditCell(1, V::GainRate, "8");
    QVERIFY(m_frame->CellMarked(1, V::GainRate));
}

void tst_frm_MultiPersGain::emitting()
{
    m_frame->LoadRoles();
    m_frame->SetContextID(42);
    m_frame->EmitEmployeeGains();
    // Roles without an employee emit nothing.
    QVERIFY(m_emitted.isEmpty());
    m_frame->ChooseEmployee(0, m_e2);
    m_frame->ChooseEmployee(2, m_e2);
    // Emptying the rate also clears the default amount 3 of this role. The role is still emitted
    // because it has an employee, now with 0.00.
    m_frame->EditCell(2, V::GainRate, "");
    m_frame->EmitEmployeeGains();
    QCOMPARE(m_emitted, QStringList({"42|1|2|0|1.00", "42|3|2|0|0.00"}));
    // Without a receiver nothing is emitted, and nothing fails.
    m_frame->SetOnEmitGain({});
    m_frame->EmitEmployeeGains();
    QCOMPARE(m_emitted.size(), 2);
}

void tst_frm_MultiPersGain::hiddenValuesStillEmitted()
{
    m_frame->SetShowValues(false);
    m_frame->LoadRoles();
    for (int v = 0; v < V::ValueCount; ++v)
        QVERIFY(m_frame->Grid()->isColumnHidden(Tfrm_MultiPersGain::ColumnOf(V::Value(v))));
    QVERIFY(!m_frame->Grid()->isColumnHidden(1));
    // Hiding the columns must not stop the defaults from being filled in. The context was not set
    // in this test, so the result starts with 0.
    m_frame->ChooseEmployee(1, m_e1);
    m_frame->EmitEmployeeGains();
    QCOMPARE(m_emitted, QStringList({"0|2|1|5|10.00"}));
}

void tst_frm_MultiPersGain::fullLookupAndReadOnly()
{
    // init() has already installed the simple lookup, which would give amount 10. The 4 expected
    // below shows that the full lookup takes precedence.
    m_frame->SetOnGetEmployeeGainFull([](const QVariant&, int, const QVariant&, int, V::FullGain& full) {
        full.Values = {0, 4, 2, -1, 30, 0};
    });
    m_frame->SetEditable(false);
    m_frame->LoadRoles();
    m_frame->ChooseEmployee(0, m_e1);
    QCOMPARE(m_frame->CellText(0, V::GainValue), QString("4"));
    // Figures that are not positive count as not set, so these entries hold no value instead of 0
    // or -1.
    QVERIFY(!m_frame->Rows().Rows().at(0).Values[V::GainRate].has_value());
    QVERIFY(!m_frame->Rows().Rows().at(0).Values[V::CostValue].has_value());
    QCOMPARE(*m_frame->Rows().Rows().at(0).Values[V::TurnoverRate], 30.0);
    // The read-only state blocks edits of the values, while ChooseEmployee() above still works
    // when called from code.
    QVERIFY(!m_frame->EditCell(0, V::GainRate, "5"));
    QVERIFY(
        !(m_frame->Grid()->item(0, Tfrm_MultiPersGain::ColumnOf(V::GainRate))->flags() & Qt::ItemIsEditable));
}

KORVANE_TEST_MAIN(tst_frm_MultiPersGain)

} // namespace tst_frm_MultiPersGain_unit
#include "tst_frm_MultiPersGain.moc"
