// The supplier list and editor, offscreen: opening through the dispatcher,
// adding with "应用", the editor's refusals, the disabled view and its
// switch, the quick find, deleting and a read-only right.
#include "stock/tests/StockFixture.h"

#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/WhenModal.h"
#include "stock/ui/StockWindows.h"
#include "stock/ui/frmMaterialCompanyEdit.h"
#include "stock/ui/frmMaterialCompanyList.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMap>
#include <QSqlQueryModel>
#include <QTableView>
#include <QtTest>

namespace tst_frmMaterialCompanyList_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Writes a PNG only when the environment variable names a directory, so an ordinary run leaves no
// files behind. The result of the save is not looked at: a directory that does not exist gives no
// picture, but it fails no test.
void supplierShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Reads the codes from the model in row order, so a comparison with the result checks the sorting
// as well as which suppliers are shown.
QStringList listedSupplierCodes(const TfrmMaterialCompanyList& list)
{
    QStringList codes;
    for (int r = 0; r < list.model->rowCount(); ++r)
        codes << list.model->index(r, TMaterialCompanies::ColCode).data().toString();
    return codes;
}

} // namespace

class tst_frmMaterialCompanyList : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensThroughDispatcherAndApplies();
    void editorRefusals();
    void disabledViewAndSwitch();
    void quickFindAndDelete();
    void readOnlyRightWritesNothing();

private:
    std::unique_ptr<StockFixture> m_f;
    std::unique_ptr<ScriptedMessenger> m_msg;
};

void tst_frmMaterialCompanyList::init()
{
    m_f = std::make_unique<StockFixture>();
    m_msg = std::make_unique<ScriptedMessenger>();
    // The tests lean on these three rows. The second name holds %, _ and a quote (doubled here for
    // SQL) for the quick find, and the third supplier is disabled (intStatus 1), so the normal
    // view shows just 0001 and 0002. The rows get the ids 1 to 3, which later tests use directly.
    exec("insert into Material_Company (vhrCode, vhrName, intStatus, intShowNO, vhrLinkMan) values"
         " ('0001', '丽人日化', 0, 0, '陈'), ('0002', '50%_折扣''批发', 0, 0, ''), ('0003', '旧货商', 1, 0, "
         "'')");
}

void tst_frmMaterialCompanyList::cleanup()
{
    // Editor() is shared by all list windows and outlives a test. The read-only test puts a lambda
    // there that refers to its own local variables, so the real editor has to be put back before
    // another test opens one.
    TfrmMaterialCompanyList::Editor() = [](int mode, int id, const QString& caption, bool readOnly,
                                           QWidget* parent) {
        TfrmMaterialCompanyEdit edit(mode, id, caption, readOnly, parent);
        edit.exec();
    };
    // Torn down in the reverse order of init: the messenger first, the fixture last.
    m_msg.reset();
    m_f.reset();
}

void tst_frmMaterialCompanyList::opensThroughDispatcherAndApplies()
{
    QMap<int, TWindowOpener> openers;
    RegisterStockWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QVERIFY(openers.contains(401));

    // The results are gathered while the window is open and compared after it has closed. A
    // failing QCOMPARE returns from the lambda it stands in, so inside the callback it would skip
    // close() and leave the window waiting.
    QStringList listedAtStart, listedAfter, proposed, statusCaptions;
    bool panelHidden = false;
    int currentAfter = 0;
    // Set up before the opener is called, because that call does not come back until the window is
    // closed. The same holds for the editor callback inside and NewSupplier().
    auto timer = whenModal<TfrmMaterialCompanyList>([&](TfrmMaterialCompanyList* list) {
        listedAtStart = listedSupplierCodes(*list);
        panelHidden = !list->pnlFind->isVisible();
        statusCaptions << list->actStatus->text();
        supplierShot(list, "supplier-list");
        // The real editor: two suppliers in a row with "应用", then cancel.
        auto editor = whenModal<TfrmMaterialCompanyEdit>([&](TfrmMaterialCompanyEdit* edit) {
            // What the editor offers is noted twice. At first it is code 0004, one past the
            // disabled 0003, with show number 0; after the first ApplyClick() it is 0005 with an
            // empty name, so applying saves and starts the next supplier in the same window.
            proposed << edit->edtCode->text() << edit->spnShowNO->text();
            edit->edtName->setText("美发用品");
            edit->edtLinkTel->setText("010-5555");
            supplierShot(edit, "supplier-edit");
            edit->ApplyClick();
            proposed << edit->edtCode->text() << edit->edtName->text();
            edit->edtName->setText("染膏批发");
            // The second supplier is saved as disabled. That is why 0005 is in the table below but
            // not among the codes the list shows afterwards.
            edit->chkDisabled->setChecked(true);
            edit->ApplyClick();
            edit->reject();
        });
        list->NewSupplier();
        listedAfter = listedSupplierCodes(*list);
        currentAfter = list->CurrentId();
        list->close();
    });
    TWindowRequest request{401, 1, {}};
    QVERIFY(openers.value(401)(request));
    QCOMPARE(listedAtStart, QStringList({"0001", "0002"}));
    QVERIFY(panelHidden);
    QCOMPARE(statusCaptions, QStringList{"停用(&U)"});
    QCOMPARE(proposed, QStringList({"0004", "0", "0005", ""}));
    // The condition skips the three rows from init. In SQL, joining with NULL gives NULL, so the
    // expected "0005|染膏批发||1" also shows that an empty phone number is stored as empty text and
    // not as NULL.
    QCOMPARE(
        rows("select vhrCode || '|' || vhrName || '|' || vhrLinkTel || '|' || intStatus from Material_Company"
             " where intID > 3 order by intID"),
        QStringList({"0004|美发用品|010-5555|0", "0005|染膏批发||1"}));
    // The list shows the saved suppliers once the editor is closed, on the last row.
    QCOMPARE(listedAfter, QStringList({"0001", "0002", "0004"}));
    // 0005 was saved last but is hidden in this view, so the current row is 0004, the last one
    // that can be seen.
    QCOMPARE(currentAfter, value("select intID from Material_Company where vhrCode = '0004'").toInt());
    QCOMPARE(m_msg->messages, QStringList());
}

// Each of the three OkClick() calls meets a different refusal, and the fields are changed in
// between so that only one thing is wrong at a time. After them the editor must still be open and
// the table must still hold three rows.
void tst_frmMaterialCompanyList::editorRefusals()
{
    TfrmMaterialCompanyEdit edit(TfrmMaterialCompanyEdit::NewMode, 0, "供货商管理");
    edit.show();
    QCOMPARE(edit.edtCode->text(), QString("0004"));
    // 0003 belongs to the disabled supplier: codes of disabled suppliers count as used too.
    edit.edtCode->setText("0003");
    edit.edtName->setText("甲");
    edit.OkClick();
    edit.edtName->setText("旧货商");
    // A free code, so that the name is what gets refused.
    edit.edtCode->setText("0009");
    edit.OkClick();
    // A name of blanks counts as empty.
    edit.edtName->setText(" ");
    edit.OkClick();
    QCOMPARE(m_msg->messages, QStringList({"编码已被使用，请重新输入未使用的编码！",
                                           "旧货商 已经存在！但是已被禁用！", "名称不能为空！"}));
    QVERIFY(edit.isVisible());
    QCOMPARE(value("select count(*) from Material_Company").toInt(), 3);

    // An edited supplier may keep its own name.
    m_msg->clear();
    TfrmMaterialCompanyEdit old(TfrmMaterialCompanyEdit::EditMode, 1, "供货商管理");
    old.show();
    QCOMPARE(old.edtName->text(), QString("丽人日化"));
    QCOMPARE(old.edtLinkMan->text(), QString("陈"));
    old.edtFax->setText("88");
    // The name is unchanged and already in the table under id 1. The check for repeated names has
    // to pass over the supplier being edited, or no existing supplier could be saved.
    old.OkClick();
    QCOMPARE(m_msg->messages, QStringList());
    QCOMPARE(old.result(), int(QDialog::Accepted));
    QCOMPARE(value("select vhrFax from Material_Company where intID = 1").toString(), QString("88"));

    // Without a numbering rule the code box gets "-1".
    exec("delete from BasicData_SystemProfile where vhrCategory = 'USERSET' and vhrKey = '进货商编码'");
    TfrmMaterialCompanyEdit noRule(TfrmMaterialCompanyEdit::NewMode, 0, "供货商管理");
    noRule.show();
    QCOMPARE(noRule.edtCode->text(), QString("-1"));

    // No supplier has the id 0, and the message already comes on opening. As it is the sole
    // message since the last clear, the "-1" case above was silent.
    TfrmMaterialCompanyEdit missing(TfrmMaterialCompanyEdit::EditMode, 0, "供货商管理");
    missing.show();
    QCOMPARE(m_msg->messages, QStringList{"编辑时，未找到相应的数据对象！"});
}

// The list shows either the enabled or the disabled suppliers, not both together, and the caption
// of actStatus names what it would do to a row of the current view. A supplier whose status is
// switched therefore drops out of the view at once.
void tst_frmMaterialCompanyList::disabledViewAndSwitch()
{
    TfrmMaterialCompanyList list;
    list.show();
    list.actShowDisabled->trigger();
    QVERIFY(list.ShowsDisabled());
    QCOMPARE(listedSupplierCodes(list), QStringList{"0003"});
    QCOMPARE(list.actStatus->text(), QString("启用(&U)"));
    supplierShot(&list, "supplier-list-disabled");
    // No row is selected by the test here; the action works on 0003, the one row shown, and leaves
    // the view empty.
    list.actStatus->trigger();
    QCOMPARE(listedSupplierCodes(list), QStringList());
    QCOMPARE(value("select intStatus from Material_Company where vhrCode = '0003'").toInt(), 0);
    list.actShowDisabled->trigger();
    QCOMPARE(listedSupplierCodes(list), QStringList({"0001", "0002", "0003"}));
    list.grid->selectRow(0);
    list.ToggleSupplierStatus();
    QCOMPARE(listedSupplierCodes(list), QStringList({"0002", "0003"}));
}

void tst_frmMaterialCompanyList::quickFindAndDelete()
{
    TfrmMaterialCompanyList list;
    list.show();
    list.QuickFind();
    QVERIFY(list.pnlFind->isVisible());
    // Both characters are LIKE wildcards. Taken as such they would match 0001 as well; only 0002
    // has them literally in its name.
    list.cbFindName->setEditText("%_");
    list.RunQuickFind();
    QCOMPARE(listedSupplierCodes(list), QStringList{"0002"});
    // A lone quote must be searched for as text and not end the SQL string.
    list.cbFindName->setEditText("'");
    list.RunQuickFind();
    QCOMPARE(listedSupplierCodes(list), QStringList{"0002"});
    QCOMPARE(list.cbFindName->count(), 2); // the boxes remember what was looked for
    list.HideQuickFind();
    QVERIFY(!list.pnlFind->isVisible());
    QCOMPARE(listedSupplierCodes(list), QStringList{"0002"}); // the filter stays
    list.QuickFind();
    list.cbFindName->setEditText("");
    list.RunQuickFind();
    QCOMPARE(listedSupplierCodes(list), QStringList({"0001", "0002"}));

    list.grid->selectRow(1);
    // The first DeleteSupplier() gets No and the second Yes. The row stays selected after No, so
    // the same supplier is asked about twice and deleted the second time.
    m_msg->scriptAnswers({IMessenger::No, IMessenger::Yes});
    list.DeleteSupplier();
    QCOMPARE(listedSupplierCodes(list), QStringList({"0001", "0002"}));
    list.DeleteSupplier();
    QCOMPARE(m_msg->questions, QStringList({"是否确定要删除 50%_折扣'批发", "是否确定要删除 50%_折扣'批发"}));
    QCOMPARE(m_msg->messages, QStringList{"删除成功！"});
    QCOMPARE(listedSupplierCodes(list), QStringList{"0001"});
}

void tst_frmMaterialCompanyList::readOnlyRightWritesNothing()
{
    const QStringList before = rows("select * from Material_Company order by intID");
    int editorMode = 0;
    bool editorReadOnly = false;
    // Stands in for the editor and only notes how it was called, so no window opens and blocks the
    // test.
    TfrmMaterialCompanyList::Editor() = [&](int mode, int, const QString&, bool readOnly, QWidget*) {
        editorMode = mode;
        editorReadOnly = readOnly;
    };
    TfrmMaterialCompanyList list(true);
    list.show();
    for (QAction* a : {list.actNew, list.actDelete, list.actStatus})
        QVERIFY(!a->isEnabled());
    // With Yes as the default answer, a question that did come up would be confirmed, and the
    // write would show in the comparison of the rows at the end.
    m_msg->setDefaultAnswer(IMessenger::Yes);
    // Called directly, past the disabled actions, so the methods themselves have to refuse.
    list.NewSupplier();
    list.DeleteSupplier();
    list.ToggleSupplierStatus();
    QCOMPARE(editorMode, 0);
    // Looking at a supplier is still allowed: the editor opens, but is told to be read-only.
    list.EditSupplier();
    QCOMPARE(editorMode, int(TfrmMaterialCompanyEdit::EditMode));
    QVERIFY(editorReadOnly);

    TfrmMaterialCompanyEdit edit(TfrmMaterialCompanyEdit::EditMode, 1, "供货商管理", true);
    edit.show();
    QVERIFY(!edit.btnOK->isEnabled() && !edit.btnApply->isEnabled());
    edit.edtName->setText("改名");
    edit.OkClick();
    edit.ApplyClick();
    QCOMPARE(rows("select * from Material_Company order by intID"), before);
    QCOMPARE(m_msg->questions, QStringList());
}

KORVANE_TEST_MAIN(tst_frmMaterialCompanyList)

} // namespace tst_frmMaterialCompanyList_unit
#include "tst_frmMaterialCompanyList.moc"
