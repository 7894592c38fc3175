// Suppliers: the list with its quick find, the code proposal, the editor's
// checks and the status switch.
#include "stock/tests/StockFixture.h"

#include "core/Errors.h"
#include "stock/MaterialCompanies.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlQueryModel>
#include <QtTest>

namespace tst_MaterialCompanies_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Inserts directly, past the checks and trimming of Save, so a test controls status and display
// number exactly. The id is read back as the highest one, which holds as long as nothing else
// inserts in between.
int addSupplierRow(const QString& code, const QString& name, int status, int showNo = 0)
{
    exec("insert into Material_Company (vhrCode, vhrName, intStatus, intShowNO) values (?, ?, ?, ?)",
         {code, name, status, showNo});
    return value("select max(intID) from Material_Company").toInt();
}

// Returns the codes in the order LoadList delivers them, so a comparison checks the sorting as
// well as the selection. QSqlQueryModel may fetch large results in portions and count just the
// fetched rows; the few suppliers here fit into the first portion.
QStringList supplierCodesListed(bool showDisabled, const TMaterialCompanies::TFilter& filter)
{
    QSqlQueryModel model;
    TMaterialCompanies::LoadList(&model, showDisabled, filter);
    QStringList codes;
    for (int r = 0; r < model.rowCount(); ++r)
        codes << model.index(r, TMaterialCompanies::ColCode).data().toString();
    return codes;
}

} // namespace

class tst_MaterialCompanies : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listAndStatus();
    void quickFind_data();
    void quickFind();
    void conditionFilter();
    void validate_data();
    void validate();
    void saveNewAndEdit();
    void proposeCode();

private:
    std::unique_ptr<StockFixture> m_f;
    int m_a = 0;
    int m_b = 0;
    int m_off = 0;
};

void tst_MaterialCompanies::init()
{
    m_f = std::make_unique<StockFixture>();
    // Both enabled suppliers have display number 2 and are inserted with 0002 first, so a list in
    // insertion order would differ from the expected order by code.
    m_a = addSupplierRow("0002", "丽人日化", 0, 2);
    // The name contains %, _ and a quote, the characters that have a meaning in LIKE patterns and
    // SQL strings; quickFind searches for them.
    m_b = addSupplierRow("0001", "50%_折扣'批发", 0, 2);
    m_off = addSupplierRow("0003", "旧货商", 1);
}

void tst_MaterialCompanies::cleanup()
{
    m_f.reset();
}

void tst_MaterialCompanies::listAndStatus()
{
    QSqlQueryModel model;
    TMaterialCompanies::LoadList(&model, false, {});
    QCOMPARE(model.headerData(TMaterialCompanies::ColStatus, Qt::Horizontal).toString(), QString("状态"));
    QCOMPARE(model.headerData(TMaterialCompanies::ColRemark, Qt::Horizontal).toString(), QString("备注"));
    // Display order, then code.
    QCOMPARE(supplierCodesListed(false, {}), QStringList({"0001", "0002"}));
    // The flag switches views and does not widen the list: true shows the disabled suppliers
    // without the enabled ones.
    QCOMPARE(supplierCodesListed(true, {}), QStringList{"0003"});

    // Enabling a disabled one moves it from the one view to the other.
    TMaterialCompanies::ToggleStatus(m_off);
    QCOMPARE(supplierCodesListed(true, {}), QStringList());
    // 0003 has display number 0 and goes ahead of the two with 2, although its code is the
    // highest.
    QCOMPARE(supplierCodesListed(false, {}), QStringList({"0003", "0001", "0002"}));
    TMaterialCompanies::ToggleStatus(m_a);
    QCOMPARE(supplierCodesListed(true, {}), QStringList{"0002"});
    QCOMPARE(TMaterialCompanies::StatusName(1), QString("禁用"));
    QCOMPARE(TMaterialCompanies::StatusName(0), QString("启用"));

    QVERIFY(TMaterialCompanies::Delete(m_b));
    // The second delete finds no row any more and reports that with false instead of throwing.
    QVERIFY(!TMaterialCompanies::Delete(m_b));
    QCOMPARE(supplierCodesListed(false, {}), QStringList{"0003"});
}

void tst_MaterialCompanies::quickFind_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("listed");
    // Blanks count as empty, so no condition is made from them and both enabled suppliers remain.
    // The disabled 0003 stays out of all these rows.
    QTest::newRow("both empty: all") << "  "
                                     << "" << QStringList({"0001", "0002"});
    QTest::newRow("code part") << "02"
                               << "" << QStringList{"0002"};
    // As a wildcard the percent sign would match every name and list both suppliers. Getting 0001
    // alone shows that it was escaped; the underscore row works the same way.
    QTest::newRow("percent literally") << ""
                                       << "%" << QStringList{"0001"};
    QTest::newRow("underscore literally") << ""
                                          << "_" << QStringList{"0001"};
    QTest::newRow("quote literally") << ""
                                     << "'批" << QStringList{"0001"};
    // Each condition alone has a hit, the code 0002 and the name 0001, but no supplier meets both.
    QTest::newRow("both must hold") << "0002"
                                    << "%" << QStringList();
    // Joined into the statement as it is, this text would turn the condition true for every row.
    // An empty list shows that it was compared as a name.
    QTest::newRow("nothing like it") << ""
                                     << "x' or '1'='1" << QStringList();
}

void tst_MaterialCompanies::quickFind()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QTEST(supplierCodesListed(false, TMaterialCompanies::QuickFindFilter(code, name)), "listed");
}

void tst_MaterialCompanies::conditionFilter()
{
    // The placeholder in Text and the name in Params must be the same, as the value is bound by
    // that name. A TQueryWhere without conditions has to give an empty filter text.
    TQueryWhere where;
    where.Text = QStringLiteral("\"vhrName\" = :qv1");
    where.Params << qMakePair(QStringLiteral(":qv1"), QVariant(QStringLiteral("丽人日化")));
    QCOMPARE(supplierCodesListed(false, TMaterialCompanies::ConditionFilter(where)), QStringList{"0002"});
    QCOMPARE(TMaterialCompanies::ConditionFilter(TQueryWhere()).Text, QString());
}

void tst_MaterialCompanies::validate_data()
{
    QTest::addColumn<int>("editing"); // 0 new, 1 the first supplier
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("field");
    const int code = TMaterialCompanies::CodeField;
    const int name = TMaterialCompanies::NameField;
    QTest::newRow("no code") << 0 << " "
                             << "甲"
                             << "编码不能为空！" << code;
    QTest::newRow("no name") << 0 << "0009"
                             << " "
                             << "名称不能为空！" << name;
    // Disabled suppliers still occupy their code, though the normal list does not show them.
    QTest::newRow("code of a disabled one") << 0 << "0003"
                                            << "甲"
                                            << "编码已被使用，请重新输入未使用的编码！" << code;
    QTest::newRow("name of a disabled one") << 0 << "0009"
                                            << "旧货商"
                                            << "旧货商 已经存在！但是已被禁用！" << name;
    // The name is trimmed before the lookup, and the message shows it without the blanks.
    QTest::newRow("name of an enabled one") << 0 << "0009"
                                            << " 丽人日化 "
                                            << "丽人日化 已经存在！" << name;
    QTest::newRow("new and free") << 0 << "0009"
                                  << "甲"
                                  << "" << 0;
    // The supplier's own row is left out of both lookups; otherwise an unchanged record could not
    // be saved.
    QTest::newRow("edit keeps its own") << 1 << "0002"
                                        << "丽人日化"
                                        << "" << 0;
    QTest::newRow("edit takes another's code") << 1 << "0001"
                                               << "丽人日化"
                                               << "编码已被使用，请重新输入未使用的编码！" << code;
    // When editing, the message does not mention that the holder of the name is disabled; for a
    // new supplier with the same name it does.
    QTest::newRow("edit takes a disabled name") << 1 << "0002"
                                                << "旧货商"
                                                << "旧货商 已经存在！" << name;
}

void tst_MaterialCompanies::validate()
{
    QFETCH(int, editing);
    QFETCH(QString, code);
    QFETCH(QString, name);
    TMaterialCompany c;
    // An id of 0 marks a new supplier, any other one names the row being edited.
    c.Id = editing ? m_a : 0;
    c.Code = code;
    c.Name = name;
    const TMaterialCompanies::TCheck check = TMaterialCompanies::Validate(c);
    QTEST(check.Message, "message");
    QTEST(int(check.At), "field");
    // Ok and an empty message go together, and the field is then 0.
    QCOMPARE(check.Ok, check.Message.isEmpty());
}

void tst_MaterialCompanies::saveNewAndEdit()
{
    TMaterialCompany c;
    // The blanks are removed on saving: the record is read back with the code 0009.
    c.Code = QStringLiteral(" 0009 ");
    c.Name = QStringLiteral("美发用品");
    c.LinkMan = QStringLiteral("陈");
    c.Remark = QStringLiteral("月结");
    c.Status = TMaterialCompanies::Disabled;
    const int id = TMaterialCompanies::Save(c);
    QVERIFY(id > 0);
    TMaterialCompany loaded;
    QVERIFY(TMaterialCompanies::Load(id, loaded));
    QCOMPARE(QStringList({loaded.Code, loaded.Name, loaded.LinkMan, loaded.Remark}),
             QStringList({"0009", "美发用品", "陈", "月结"}));
    QCOMPARE(loaded.Status, int(TMaterialCompanies::Disabled));

    loaded.Status = TMaterialCompanies::Enabled;
    loaded.Fax = QStringLiteral("010-1");
    // The loaded record carries its id, so this save updates that row and returns the same id
    // instead of creating another supplier.
    QCOMPARE(TMaterialCompanies::Save(loaded), id);
    QCOMPARE(rows("select vhrFax || '|' || intStatus from Material_Company where intID = ?", {id}),
             QStringList{"010-1|0"});

    // A refused save writes nothing.
    TMaterialCompany twin;
    twin.Code = QStringLiteral("0009");
    twin.Name = QStringLiteral("别家");
    // The twin has no id and is treated as new, so its code collides with the record saved above.
    // Save runs into this by itself, without Validate being called first.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, TMaterialCompanies::Save(twin));
    // Three suppliers from init() plus the one saved here.
    QCOMPARE(value("select count(*) from Material_Company").toInt(), 4);
    QVERIFY(!TMaterialCompanies::Load(9999, loaded));
}

void tst_MaterialCompanies::proposeCode()
{
    // The highest code is 0003 of the disabled supplier, so it counts too, and the proposal keeps
    // the width of four digits.
    QCOMPARE(TMaterialCompanies::ProposeCode(), QString("0004"));
    // A typed code of letters is not counted.
    addSupplierRow("A99", "甲", 0);
    QCOMPARE(TMaterialCompanies::ProposeCode(), QString("0004"));
    // The proposal depends on this profile entry. Without it the answer is the text -1, not an
    // empty string or an exception.
    exec("delete from BasicData_SystemProfile where vhrCategory = 'USERSET' and vhrKey = '进货商编码'");
    QCOMPARE(TMaterialCompanies::ProposeCode(), QString("-1"));
}

KORVANE_TEST_MAIN(tst_MaterialCompanies)

} // namespace tst_MaterialCompanies_unit
#include "tst_MaterialCompanies.moc"
