// The fields of an extra-record category: the rules of a field row, the
// stored form of its items, and the field dialog.
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/WhenModal.h"
#include "members/ExtraRecordFieldTable.h"
#include "members/ui/fmExtraRecordCateFieldInput.h"

#include "core/testsupport/TestRegistry.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace tst_ExtraRecordFields_unit {

namespace {

// Types into an edit as a user does (textEdited follows).
void type(QLineEdit* edit, const QString& text)
{
    // setText emits textChanged but not textEdited, so the signal is raised by hand with the whole
    // new text. Without it, slots that follow a user's typing would not run.
    edit->setText(edit->text() + text);
    emit edit->textEdited(edit->text());
}

} // namespace

// Each test owns a TExtraRecordFieldTable and moves it through Append, the setters and Post or
// Cancel. The dialog tests put the dialog on top of such a table, and m_messenger collects what it
// tells the user.
class tst_ExtraRecordFields : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so messages collected in one row cannot
    // turn up in the next.
    void init() { m_messenger = new ScriptedMessenger; }
    void cleanup() { delete m_messenger; }

    void fieldChecks_data();
    void fieldChecks();
    void newFieldAndKindRules();
    void itemsText_data();
    void itemsText();
    void fieldDialogItems();
    void fieldDialogRefusesAndStaysOpen();

private:
    ScriptedMessenger* m_messenger = nullptr;
};

// An empty message means that Post must accept the row. The values follow the order of the
// columns, and width and height only matter for kind 7.
void tst_ExtraRecordFields::fieldChecks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("listWidth");
    QTest::addColumn<QString>("items");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("message");
    QTest::newRow("short text") << 1 << "肤质"
                                << "肤质" << 20 << "" << 0 << 0 << "";
    QTest::newRow("blank name") << 1 << " "
                                << "肤质" << 20 << "" << 0 << 0 << "字段名称不能为空";
    QTest::newRow("blank caption") << 1 << "肤质"
                                   << " " << 20 << "" << 0 << 0 << "字段列表名不能为空";
    QTest::newRow("short text without width") << 1 << "肤质"
                                              << "肤质" << 0 << "" << 0 << 0 << "列表宽度数值无效";
    // Same zero list width as the row before: refused for kind 1, accepted for kind 2.
    QTest::newRow("number without width") << 2 << "体重"
                                          << "体重" << 0 << "" << 0 << 0 << "";
    QTest::newRow("check box without items") << 6 << "症状"
                                             << "症状" << 0 << "" << 0 << 0 << "复选字段必须设置项目";
    QTest::newRow("check box with an item") << 6 << "症状"
                                            << "症状" << 0 << "1,A" << 0 << 0 << "";
    // The limits themselves are allowed: 120 to 400 wide and 90 to 400 high. The later rows step
    // one pixel outside, one side at a time, so only one message can apply.
    QTest::newRow("picture 120x90") << 7 << "照片"
                                    << "照片" << 0 << "" << 120 << 90 << "";
    QTest::newRow("picture 400x400") << 7 << "照片"
                                     << "照片" << 0 << "" << 400 << 400 << "";
    QTest::newRow("picture 119x90") << 7 << "照片"
                                    << "照片" << 0 << "" << 119 << 90 << "图片宽度不能小于 120 像素";
    QTest::newRow("picture 401x90") << 7 << "照片"
                                    << "照片" << 0 << "" << 401 << 90 << "图片宽度不能大于 400 像素";
    QTest::newRow("picture 120x89") << 7 << "照片"
                                    << "照片" << 0 << "" << 120 << 89 << "图片高度不能小于 90 像素";
    QTest::newRow("picture 120x401") << 7 << "照片"
                                     << "照片" << 0 << "" << 120 << 401 << "图片高度不能大于 400 像素";
}

void tst_ExtraRecordFields::fieldChecks()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(int, listWidth);
    QFETCH(QString, items);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, message);
    TExtraRecordFieldTable table;
    int posted = 0;
    table.OnPosted = [&posted] { ++posted; };
    table.Append();
    // The order of the setters matters. SetKind puts in a list width of its own (5 for kind 2),
    // which would replace the 0 under test, and SetName overwrites the caption, which would hide
    // the blank one.
    table.SetKind(kind);
    table.SetName(name);
    table.SetLabelName(label);
    table.SetListWidth(listWidth);
    table.SetItems(items);
    if (kind == 7) {
        table.SetImageWidth(width);
        table.SetImageHeight(height);
    }
    // ErrorOf gives the text of the error Post raises, and an empty text when Post succeeds, so
    // one comparison serves both outcomes.
    QCOMPARE(ErrorOf([&] { table.Post(); }), message);
    // A refused row stays in edit and out of the table.
    QCOMPARE(table.Count(), message.isEmpty() ? 1 : 0);
    // OnPosted has to run once for an accepted row and not at all for a refused one.
    QCOMPARE(posted, message.isEmpty() ? 1 : 0);
    QCOMPARE(table.GetState() == TExtraRecordFieldTable::Browse, message.isEmpty());
}

void tst_ExtraRecordFields::newFieldAndKindRules()
{
    TExtraRecordFieldTable table;
    int kindChanges = 0;
    // Hooked up before Append, so the final count of 3 also shows that starting a new field does
    // not report a change of kind.
    table.OnKindChanged = [&kindChanges] { ++kindChanges; };
    table.Append();
    // A copy of the edit buffer, so the starting values are compared as they were right after
    // Append.
    TExtraRecordField f = table.Buffer();
    QCOMPARE(f.intID, -1);
    QCOMPARE(f.intIndex, 1);
    QCOMPARE(f.intDataType, 1);
    QCOMPARE(f.intListWidth, 20);
    QCOMPARE(f.intImageWidth, 120);
    QCOMPARE(f.intImageHeight, 90);

    // A caption is set first to show that SetName replaces an existing one instead of only filling
    // an empty one.
    table.SetLabelName("旧标题");
    table.SetName("体重");
    QCOMPARE(table.Buffer().vhrLabelName, QString("体重"));
    // The unit is given while the kind is still 1, so that the switch to kind 2 has something to
    // clear.
    table.SetUnit("kg");
    table.SetKind(2);
    QCOMPARE(table.Buffer().intListWidth, 5);
    QCOMPARE(table.Buffer().vhrUnit, QString());
    QVERIFY(table.Buffer().bitListShow);
    // Each change of kind sets the width and the list flag afresh: kind 4 gives 0 and hidden, then
    // kind 3 gives 10 and shown again.
    table.SetKind(4);
    QCOMPARE(table.Buffer().intListWidth, 0);
    QVERIFY(!table.Buffer().bitListShow);
    table.SetKind(3);
    QCOMPARE(table.Buffer().intListWidth, 10);
    QVERIFY(table.Buffer().bitListShow);
    QCOMPARE(kindChanges, 3);

    // A cancelled new field gives its position back; temporary ids go on.
    table.Cancel();
    QCOMPARE(table.Count(), 0);
    table.Append();
    QCOMPARE(table.Buffer().intID, -2);
    QCOMPARE(table.Buffer().intIndex, 1);
}

void tst_ExtraRecordFields::itemsText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("stored");
    // A space is stored as a plus sign, & separates the items, and each Chinese character takes
    // two percent-encoded bytes. Kind 1 stores no keys, so the zeros only fill the list.
    QTest::newRow("own short texts") << 1 << int(ExtraFieldItems::Custom) << QStringList{"A B", "洗发"}
                                     << QList<int>{0, 0} << "A+B&%CF%B4%B7%A2";
    // Kind 6 stores "key,text". A comma or ampersand inside a text is encoded (%2C, %26), so it
    // cannot be taken for a separator.
    QTest::newRow("check box with keys") << 6 << int(ExtraFieldItems::Custom) << QStringList{"有", "a&b,c"}
                                         << QList<int>{1, 3} << "1,%D3%D0&3,a%26b%2Cc";
    QTest::newRow("no items") << 1 << int(ExtraFieldItems::Custom) << QStringList{} << QList<int>{} << "";
    // The modes other than Custom store just a marker and read back with no items.
    QTest::newRow("services") << 1 << int(ExtraFieldItems::ServiceItems) << QStringList{} << QList<int>{}
                              << "[{ServiceItems}]";
    QTest::newRow("products") << 1 << int(ExtraFieldItems::ProductItems) << QStringList{} << QList<int>{}
                              << "[{ProductItems}]";
    QTest::newRow("employees") << 1 << int(ExtraFieldItems::Employee) << QStringList{} << QList<int>{}
                               << "[{Employee}]";
}

void tst_ExtraRecordFields::itemsText()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, keys);
    QFETCH(QString, stored);
    QList<ExtraFieldItems::Item> items;
    for (int i = 0; i < texts.size(); ++i)
        items.append({keys.at(i), texts.at(i)});
    QCOMPARE(ExtraFieldItems::Write(ExtraFieldItems::Mode(mode), items, kind), stored);
    QList<ExtraFieldItems::Item> read;
    // Reads the expected text, not the output of Write, so each direction is checked by itself.
    QCOMPARE(int(ExtraFieldItems::Read(stored, kind, read)), mode);
    // QCOMPARE leaves the function on a mismatch, so the loop below cannot index past the end of
    // texts or keys.
    QCOMPARE(read.size(), items.size());
    for (int i = 0; i < read.size(); ++i) {
        QCOMPARE(read.at(i).text, texts.at(i));
        if (kind == 6)
            QCOMPARE(read.at(i).key, keys.at(i));
    }
}

void tst_ExtraRecordFields::fieldDialogItems()
{
    TExtraRecordFieldTable table;
    table.Append();
    // The dialog edits the table's buffer directly: each change can be seen in Buffer() before
    // anything is saved.
    Tfm_ExtraRecordCateFieldInput dialog(&table);
    auto* kind = dialog.findChild<QComboBox*>("DBComboBoxEh_FieldType");
    auto* pick = dialog.findChild<QComboBox*>("ComboBox_Pick");
    auto* newPick = dialog.findChild<QLineEdit*>("Edit_NewPick");
    auto* label = dialog.findChild<QLineEdit*>("DBEditEh_LabelName");
    type(dialog.findChild<QLineEdit*>("DBEditEh_Name"), "症状");
    QCOMPARE(label->text(), QString("症状"));
    QCOMPARE(table.Buffer().vhrLabelName, QString("症状"));

    // A short text chosen among the services keeps no own items.
    dialog.findChild<QAbstractButton*>("RadioButton_Mode1")->click();
    QCOMPARE(table.Buffer().vhrItems, QString("[{ServiceItems}]"));
    QVERIFY(!newPick->isEnabled());
    dialog.findChild<QAbstractButton*>("RadioButton_Mode0")->click();
    QCOMPARE(table.Buffer().vhrItems, QString());
    QVERIFY(newPick->isEnabled());

    kind->setCurrentIndex(kind->findData(6));
    // The dialog has not been shown, so isVisible would be false for every child. isVisibleTo
    // tells whether the button would appear along with the dialog.
    QVERIFY(!dialog.findChild<QWidget*>("RadioButton_Mode0")->isVisibleTo(&dialog));
    QVERIFY(!dialog.findChild<QLineEdit*>("DBEditEh_ListWidth")->isEnabled());
    auto add = [&](const QString& text) {
        newPick->setText(text);
        dialog.AppendPick();
    };
    add("红肿");
    add("瘙痒");
    // The duplicate and the blank text are refused in this order and use up no key: the two
    // accepted items hold 1 and 2, and the pick stays on the last accepted one.
    add("红肿");
    add("  ");
    QCOMPARE(m_messenger->messages, QStringList({"相同的项目已经存在", "未设置新项目的内容"}));
    QCOMPARE(pick->currentText(), QString("瘙痒"));
    QCOMPARE(table.Buffer().vhrItems, QString("1,%BA%EC%D6%D7&2,%F0%FE%D1%F7"));
    // Removed and added again, an item gets a new key.
    dialog.DeletePick();
    // Removing the current item, key 2, moves the pick to the remaining one. The item added next
    // gets 3: records store keys, so a reused 2 would give old records a new meaning.
    QCOMPARE(pick->currentText(), QString("红肿"));
    add("瘙痒");
    QCOMPARE(table.Buffer().vhrItems, QString("1,%BA%EC%D6%D7&3,%F0%FE%D1%F7"));
    dialog.grab().save("/tmp/h59cate/field_CheckItems.png");
    QVERIFY(dialog.Save());
    QCOMPARE(table.Count(), 1);
    // The highest key handed out is kept with the field, so numbering can go on from there in a
    // later edit.
    QCOMPARE(table.At(0).intKeyMax, 3);
    QVERIFY(!table.At(0).bitListShow);

    // Editing a stored field: its kind cannot change; its items are read back.
    table.Edit();
    Tfm_ExtraRecordCateFieldInput again(&table);
    QVERIFY(!again.findChild<QComboBox*>("DBComboBoxEh_FieldType")->isEnabled());
    auto* pickAgain = again.findChild<QComboBox*>("ComboBox_Pick");
    QCOMPARE(pickAgain->count(), 2);
    // The combo box carries each item's key as its data; the gap left by key 2 survives storing
    // and reading.
    QCOMPARE(pickAgain->itemData(1).toInt(), 3);
    // Rejecting the dialog also ends the edit that table.Edit() began.
    again.reject();
    QCOMPARE(table.GetState(), TExtraRecordFieldTable::Browse);
}

void tst_ExtraRecordFields::fieldDialogRefusesAndStaysOpen()
{
    TExtraRecordFieldTable table;
    table.Append();
    table.SetName("症状");
    table.SetKind(6);
    bool stayed = false;
    // Set up before EditField, which does not return until the dialog is closed.
    auto timer =
        whenModal<Tfm_ExtraRecordCateFieldInput>([this, &stayed](Tfm_ExtraRecordCateFieldInput* dialog) {
            dialog->findChild<QPushButton*>("Btn_Save")->click();
            // The result is kept in a flag and verified after the dialog has closed. Cancel is
            // then clicked whatever the result, so that EditField can return.
            stayed = dialog->isVisible() && m_messenger->messages == QStringList{"复选字段必须设置项目"};
            dialog->findChild<QPushButton*>("Btn_Cancel")->click();
        });
    QVERIFY(!Tfm_ExtraRecordCateFieldInput::EditField(&table));
    QVERIFY(stayed);
    QCOMPARE(table.Count(), 0);
    QCOMPARE(table.GetState(), TExtraRecordFieldTable::Browse);
}

KORVANE_TEST_MAIN(tst_ExtraRecordFields)

} // namespace tst_ExtraRecordFields_unit
#include "tst_ExtraRecordFields.moc"
