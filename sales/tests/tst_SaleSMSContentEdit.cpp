// The after-settle SMS template: its shown and stored forms, the editor's
// buttons, and substitution that leaves a typed "%" alone.
#include "core/testsupport/ScriptedMessenger.h"
#include "sales/DM_Sale.h"
#include "sales/SaleSmsTemplate.h"
#include "sales/tests/SaleFixture.h"
#include "sales/ui/frmSaleSMSContentEdit.h"

#include "core/testsupport/TestRegistry.h"
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace tst_SaleSMSContentEdit_unit {

// Checks the template first as plain text, where data rows run SaleSmsTemplate's conversions and
// substitution, and then through the edit form on top of the value DM_Sale keeps. A shown field
// [n], n from 1 to 7, stands for the stored placeholder %(n-1):s, so [4] is %3:s. QtTest feeds
// each slot from the _data slot of the same name and runs init and cleanup around every row, so
// each row gets a newly built SaleFixture.
class tst_SaleSMSContentEdit : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_f = std::make_unique<SaleFixture>(); }
    // Frees the fixture here because the assignment in init would build the new one before
    // destroying the old.
    void cleanup() { m_f.reset(); }

    void forms_data();
    void forms();
    void substitution_data();
    void substitution();
    void editorStoresTheStoredForm();
    void editorButtons();

private:
    std::unique_ptr<SaleFixture> m_f;
};

// Each row is checked in both directions, so both texts must convert into each other exactly.
void tst_SaleSMSContentEdit::forms_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::newRow("two fields and a word") << "[4]你好[7]"
                                           << "%3:s你好%6:s";
    // The stored side comes from the program, so a new default wording has to be entered here in
    // its shown form too.
    QTest::newRow("default") << "[4]你好,你的会员卡[5]本次扣款[2],剩余[3],[1] [6]"
                             << TDM_Sale::DefaultAfterAccountSMSTemplate();
    QTest::newRow("repeated field") << "[1][1]"
                                    << "%0:s%0:s";
    QTest::newRow("percent sign") << "满100%送[4]"
                                  << "满100%送%3:s";
    // Only 1 to 7 are fields: [0] and [8] have no placeholder and pass through both conversions
    // unchanged.
    QTest::newRow("out of range stays text") << "[0][8]%d"
                                             << "[0][8]%d";
}

void tst_SaleSMSContentEdit::forms()
{
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QCOMPARE(SaleSmsTemplate::ToStored(shown), stored);
    QCOMPARE(SaleSmsTemplate::ToShown(stored), shown);
    // Upper-case placeholders of an older text show too.
    QCOMPARE(SaleSmsTemplate::ToShown(QStringLiteral("%3:S你好")), QStringLiteral("[4]你好"));
}

void tst_SaleSMSContentEdit::substitution_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all seven") << "%0:s|%1:s|%2:s|%3:s|%4:s|%5:s|%6:s"
                               << "d|p|l|n|c|s|j";
    QTest::newRow("lone percent") << "满100%送"
                                  << "满100%送";
    // %7:s is one past the last of the seven values, and %% is not folded into a single percent
    // sign.
    QTest::newRow("other formats stay text") << "%s %d %% %7:s 100%"
                                              << "%s %d %% %7:s 100%";
    // The first % is plain text and does not escape the second, so %3:s is still replaced by "n"
    // and gives "%n".
    QTest::newRow("field after percent") << "%%3:s"
                                         << "%n";
}

void tst_SaleSMSContentEdit::substitution()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    // The position in the list is the placeholder's number: "d" answers %0:s and "j" answers %6:s.
    QCOMPARE(SaleSmsTemplate::Apply(stored, {"d", "p", "l", "n", "c", "s", "j"}), expected);
}

void tst_SaleSMSContentEdit::editorStoresTheStoredForm()
{
    ScriptedMessenger boxes;
    DM_Sale->SetAfterAccountSMSTemplate(QStringLiteral("%3:s您好%6:s"));
    {
        TfrmSaleSMSContentEdit editor;
        QCOMPARE(editor.ContentBox()->toPlainText(), QStringLiteral("[4]您好[7]"));
        // Confirmed without a change: stored as it was.
        editor.Confirm();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }
    // Reads the profile row itself, so a value held only in memory would not pass.
    QCOMPARE(SaleFixture::rows("select vhrValue1 from BasicData_SystemProfile where intID = 207"),
             QStringList{"%3:s您好%6:s"});

    TfrmSaleSMSContentEdit editor;
    editor.ContentBox()->setPlainText(QStringLiteral("满100%送[4]"));
    editor.Confirm();
    QCOMPARE(DM_Sale->GetAfterAccountSMSTemplate(), QStringLiteral("满100%送%3:s"));
    TfrmSaleSMSContentEdit again;
    // A second form has to convert the stored text back by itself.
    QCOMPARE(again.ContentBox()->toPlainText(), QStringLiteral("满100%送[4]"));

    // Cancel stores nothing.
    again.ContentBox()->setPlainText(QStringLiteral("别的"));
    again.CancelButton()->click();
    QCOMPARE(DM_Sale->GetAfterAccountSMSTemplate(), QStringLiteral("满100%送%3:s"));
    QVERIFY(boxes.messages.isEmpty());
}

void tst_SaleSMSContentEdit::editorButtons()
{
    TfrmSaleSMSContentEdit editor;
    QCOMPARE(editor.FieldButtons().size(), 7);
    editor.ContentBox()->clear();
    // Buttons count from 0 and fields from 1, so button 3 inserts [4].
    editor.FieldButtons().at(3)->click();
    // Goes in at the cursor, so this also needs the button to leave the cursor behind the field it
    // inserted.
    editor.ContentBox()->insertPlainText(QStringLiteral("你好"));
    editor.FieldButtons().at(6)->click();
    QCOMPARE(editor.ContentBox()->toPlainText(), QStringLiteral("[4]你好[7]"));
    editor.DefaultButton()->click();
    QCOMPARE(editor.ContentBox()->toPlainText(),
             SaleSmsTemplate::ToShown(TDM_Sale::DefaultAfterAccountSMSTemplate()));
    // A picture is saved only when the variable names a folder; an ordinary run skips this.
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty()) {
        editor.show();
        QCoreApplication::processEvents();
        editor.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/sale_sms_template.png"));
    }
    // The limit must hold for text set by code as well as for typing: 150 characters are cut to
    // MaxLength.
    editor.ContentBox()->setPlainText(QString(150, QLatin1Char('x')));
    QCOMPARE(editor.ContentBox()->toPlainText().size(), TfrmSaleSMSContentEdit::MaxLength);
}

KORVANE_TEST_MAIN(tst_SaleSMSContentEdit)

} // namespace tst_SaleSMSContentEdit_unit
#include "tst_SaleSMSContentEdit.moc"
