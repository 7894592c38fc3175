// The template designer over a member's receipt: its texts, elements and
// paper edited beside the bill's preview, undone, checked and saved into the
// template folder (which the next print reads) or into the template row its
// caller opened.
#include "core/Errors.h"
#include "sales/DMBillPrint.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/BillPages.h"
#include "sales/ui/BillPrinter.h"
#include "sales/ui/frmBillDesigner.h"
#include "sales/ui/frmBillPreview.h"

#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/WhenModal.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

namespace tst_frmBillDesigner_unit {

using AccountTest::insert;
using AccountTest::scalar;

namespace {

// A member's settled bill: one item paid from the card.
int memberBill(const QString& code, const QString& item, double total)
{
    const int bill = insert(
        "insert into Sale_Bill (vhrBillCode, intBuyerType, vhrBuyerName, vhrBuyerCardCode, decSaleTotal,"
        " decDiscountTotal, decPreferentialMoney, decAccountReceivable, vhrFillMan, dtmFillDate, "
        "dtmCreateTime,"
        " intIsAccount) values (?, 3, '王五', 'C0001', ?, ?, 0, ?, '收银员', '2025-03-05 00:00:00',"
        " '2025-03-05 09:30:00', 1)",
        {code, total, total, total});
    insert(
        "insert into Sale_BillEntry (intBillID, intItemType, vhrItemCode, vhrItemName, decAmount, decPrice,"
        " decTotal, decDiscount, decDiscountTotal, vhrEmployeeName) values (?, 1, ?, ?, 1, ?, ?, 1, ?, "
        "'李四')",
        {bill, item, item, total, total, total});
    insert(
        "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decMoneyCardSurplus)"
        " values (1, ?, 2, ?, 200)",
        {bill, total});
    return bill;
}

// Paths into the 58 mm receipt: the bill code row of the first table, the
// line under that table, the row of the entries table.
const QList<int> kCodeRow{2, 0};
const QList<int> kLine{3};
const QList<int> kEntryRow{4, 0};

QString receiptText(int bill)
{
    return BillPrinter::Document(DMBillPrint->RenderSaleBill(bill, 1))
        ->toPlainText()
        .replace(QChar(0xa0), QLatin1Char(' '));
}

} // namespace

class tst_frmBillDesigner : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void editUndoAndSaveAsReachTheNextReceipt();
    void refusedSavesWriteNothing_data();
    void refusedSavesWriteNothing();
    void plainSaveWritesTheOpenTemplateRow();
    void fieldsInsertWhereTheTextIsRead();
    void elementsAddedAndRemoved();
    void paperOfReceiptAndStockBill();
    void fits1024x768();

private:
    std::unique_ptr<TfrmBillDesigner> open(int bill);
    std::unique_ptr<TfrmBillDesigner> open(std::shared_ptr<const TRenderSource> source);
    void editUndoAndSaveAs(TfrmBillDesigner* d);
    static void select(TfrmBillDesigner& d, const QList<int>& path);
    static void trigger(TfrmBillDesigner& d, const char* action);
    static QLineEdit* field(TfrmBillDesigner& d, const char* name);
    QString templateFile() const { return DMBillPrint->TemplateFile(QStringLiteral("frxprt_Sale58")); }

    std::unique_ptr<SaleFixture> m_fx;
    int m_bill = 0;
    int m_other = 0;
    // What the save-as dialog was shown and what it answers.
    QString m_folder;
    QString m_proposed;
    QString m_answer;
    int m_chosen = 0;
};

void tst_frmBillDesigner::init()
{
    m_fx = std::make_unique<SaleFixture>();
    DMBillPrint = new TDMBillPrint;
    DMBillPrint->LoadPrintSettings();
    insert("insert into UseCompany (vhrName, vhrAddress, vhrLinkTel) values ('丽人坊', '花园路1号', "
           "'88886666')");
    m_bill = memberBill("XS0001", "洗剪吹", 60);
    m_other = memberBill("XS0002", "烫发", 300);
    m_chosen = 0;
    m_answer = QStringLiteral("proposed");
    TfrmBillDesigner::SetFileChooser([this](QWidget*, const QString& folder, QString& fileName) {
        ++m_chosen;
        m_folder = folder;
        m_proposed = fileName;
        if (m_answer.isEmpty())
            return false;
        if (m_answer != QLatin1String("proposed"))
            fileName = m_answer;
        return true;
    });
}

void tst_frmBillDesigner::cleanup()
{
    TfrmBillDesigner::SetFileChooser({});
    delete DMBillPrint;
    DMBillPrint = nullptr;
    m_fx.reset();
}

std::unique_ptr<TfrmBillDesigner> tst_frmBillDesigner::open(int bill)
{
    return open(DMBillPrint->RenderSaleBill(bill, 1).source);
}

std::unique_ptr<TfrmBillDesigner> tst_frmBillDesigner::open(std::shared_ptr<const TRenderSource> source)
{
    auto d = std::make_unique<TfrmBillDesigner>(std::move(source));
    d->show();
    if (!QTest::qWaitForWindowExposed(d.get()))
        qWarning("designer not exposed");
    return d;
}

void tst_frmBillDesigner::select(TfrmBillDesigner& d, const QList<int>& path)
{
    auto* tree = d.findChild<QTreeWidget*>(QStringLiteral("Elements"));
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).value<QList<int>>() == path) {
            tree->setCurrentItem(*it);
            return;
        }
    QFAIL("no such element");
}

void tst_frmBillDesigner::trigger(TfrmBillDesigner& d, const char* action)
{
    QAction* a = d.findChild<QAction*>(QString::fromLatin1(action));
    QVERIFY2(a && a->isEnabled(), action);
    a->trigger();
}

QLineEdit* tst_frmBillDesigner::field(TfrmBillDesigner& d, const char* name)
{
    return d.findChild<QLineEdit*>(QString::fromLatin1(name));
}

void tst_frmBillDesigner::editUndoAndSaveAsReachTheNextReceipt()
{
    // Opened with 编辑 from the receipt's preview, by an operator who may
    // change the runtime parameters.
    insert("insert into BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse)"
           " values (705, 5, -1, -1, 0)");
    TfrmBillPreview preview(DMBillPrint->RenderSaleBill(m_bill, 1));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QVERIFY(preview.actEdit);
    bool edited = false;
    const auto designer = whenModal<TfrmBillDesigner>([&](TfrmBillDesigner* d) {
        // Its keys reach it as the window in front.
        QApplication::setActiveWindow(d);
        if (!QTest::qWaitForWindowActive(d))
            qWarning("the designer is not the active window");
        editUndoAndSaveAs(d);
        edited = !QTest::currentTestFailed();
        d->reject();
    });
    preview.actEdit->trigger();
    QVERIFY(edited);
    QVERIFY(!QTest::currentTestFailed());
    // Saved, the preview shows the bill in the changed template.
    const QString shown = preview.Pages().Document().html;
    QVERIFY(shown.indexOf("<hr/>") < shown.indexOf("No. 单据号"));
}

void tst_frmBillDesigner::editUndoAndSaveAs(TfrmBillDesigner* d)
{
    QVERIFY(d->PreviewText().contains(QStringLiteral("XS0001")));
    const TBillTemplate original = d->Template();
    QLineEdit* text = field(*d, "Text");
    // The bill code's caption typed over, letter by letter.
    const auto editCaption = [&] {
        select(*d, kCodeRow);
        QCOMPARE(text->text(), QStringLiteral("单据号:|[收银单主表.单据号]"));
        text->setFocus();
        QTest::keyClick(text, Qt::Key_Home);
        QTest::keyClicks(text, "No. ");
        QCOMPARE(d->Template().At(kCodeRow)->text, QStringLiteral("No. 单据号:|[收银单主表.单据号]"));
        // The line under the table goes above it.
        select(*d, kLine);
        trigger(*d, "Up");
        QCOMPARE(d->Template().items.at(2).kind, TBillTemplateItem::Line);
    };
    editCaption();
    // The preview follows each change.
    QVERIFY2(d->PreviewText().contains(QStringLiteral("No. 单据号:")), qPrintable(d->PreviewText()));
    QVERIFY(d->PreviewDocument().html.indexOf("<hr/>") < d->PreviewDocument().html.indexOf("No. 单据号"));

    // Ctrl+Z in the text field undoes the designer's last step (the move),
    // not the field's own typing; again, wherever the focus is, the typing
    // as one step.
    select(*d, {3, 0});
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(d->Template().items.at(3).kind, TBillTemplateItem::Line);
    QCOMPARE(d->Template().At(kCodeRow)->text, QStringLiteral("No. 单据号:|[收银单主表.单据号]"));
    QVERIFY(d->PreviewDocument().html.indexOf("<hr/>") > d->PreviewDocument().html.indexOf("No. 单据号"));
    QTest::keyClick(d, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(d->Template(), original);
    QCOMPARE(text->text(), QStringLiteral("单据号:|[收银单主表.单据号]"));
    QVERIFY(!d->PreviewText().contains(QStringLiteral("No. ")));
    QVERIFY(!d->findChild<QAction*>(QStringLiteral("Undo"))->isEnabled());

    // Done again and saved as the template file: the dialog starts in the
    // template folder (made for it) with the template's file name.
    editCaption();
    // Another name is written, and the cashier told it does not print.
    m_answer = QDir(DMBillPrint->TemplateFolder()).filePath(QStringLiteral("copy.xml"));
    trigger(*d, "SaveAs");
    QVERIFY(QFileInfo::exists(m_answer));
    QCOMPARE(m_fx->messenger.messages.size(), 1);
    QVERIFY2(m_fx->messenger.messages.first().contains(QStringLiteral("这个文件不会用于打印")),
             qPrintable(m_fx->messenger.messages.first()));
    QVERIFY(!d->Saved());
    QVERIFY(!QFileInfo::exists(templateFile()));
    m_fx->messenger.clear();
    m_answer = QStringLiteral("proposed");
    trigger(*d, "SaveAs");
    QCOMPARE(m_fx->messenger.messages, QStringList());
    QCOMPARE(m_folder, DMBillPrint->TemplateFolder());
    QVERIFY(QFileInfo(m_folder).isDir());
    QCOMPARE(m_proposed, templateFile());
    QVERIFY(d->Saved());
    // The next receipt, of another bill, prints the changed template.
    const QString next = receiptText(m_other);
    QVERIFY2(next.contains(QStringLiteral("No. 单据号:\nXS0002")), qPrintable(next));
    const QString html = DMBillPrint->RenderSaleBill(m_other, 1).html;
    QVERIFY(html.indexOf("<hr/>") < html.indexOf("No. 单据号"));
    // Saved: closing asks nothing.
    d->reject();
    QVERIFY(!d->isVisible());
    QCOMPARE(m_fx->messenger.questions, QStringList());
}

void tst_frmBillDesigner::refusedSavesWriteNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer"); // the file chosen; empty: cancelled
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("message");
    QTest::newRow("field no dataset has")
        << "卡号:|[收银单主表.会员电话]"
        << "SaveAs"
        << "proposed" << 0 << "打印格式有误，不能保存:\n数据集“收银单主表”没有字段“会员电话”";
    QTest::newRow("format that does not parse")
        << "应收:|[收银单主表.应收:0.000]"
        << "SaveAs"
        << "proposed" << 0 << "打印格式有误，不能保存:\n字段“收银单主表.应收:0.000”的格式“0.000”无法识别";
    QTest::newRow("save as cancelled") << "票号:|[收银单主表.单据号]"
                                       << "SaveAs"
                                       << "" << 1 << "";
    QTest::newRow("file that cannot be written")
        << "票号:|[收银单主表.单据号]"
        << "SaveAs"
        << "blocker/frxprt_Sale58.xml" << 1 << "不能保存打印格式文件 ";
    QTest::newRow("plain save without a template row")
        << "票号:|[收银单主表.单据号]"
        << "Save"
        << "proposed" << 0 << "没有打开的报表格式记录，不能保存。请用“另存为”把修改保存到报表格式文件夹。";
}

void tst_frmBillDesigner::refusedSavesWriteNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(int, chosen);
    QFETCH(QString, message);
    // A plain file where a folder is wanted.
    const QString blocker = QDir(m_fx->home->path()).filePath(QStringLiteral("blocker"));
    QFile plain(blocker);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    m_answer = answer;
    if (answer.startsWith(QLatin1String("blocker"))) {
        // The message ends in the system's words for why the file cannot
        // be written: its folder is no folder.
        m_answer = QDir(m_fx->home->path()).filePath(answer);
        message += QDir::toNativeSeparators(m_answer) + QStringLiteral(": ") + QStringLiteral("文件夹不存在");
    }

    auto d = open(m_bill);
    select(*d, kCodeRow);
    QLineEdit* edit = field(*d, "Text");
    edit->setText(text);
    emit edit->textEdited(text);
    trigger(*d, command.toLatin1().constData());
    QCOMPARE(m_chosen, chosen);
    QCOMPARE(m_fx->messenger.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(!QFileInfo::exists(templateFile()));
    QVERIFY(!d->Saved());
    // Still not saved: closing asks, and No keeps the designer open.
    m_fx->messenger.scriptAnswers({IMessenger::No});
    d->reject();
    QVERIFY(d->isVisible());
    QCOMPARE(m_fx->messenger.questions, QStringList{"打印格式已修改，还没有保存。不保存就关闭吗？"});
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    d->reject();
    QVERIFY(!d->isVisible());
    QVERIFY(!QFileInfo::exists(templateFile()));
}

void tst_frmBillDesigner::plainSaveWritesTheOpenTemplateRow()
{
    // No table of the schema keeps templates: the test brings its own.
    TestSql::exec(
        "create table Report_Format (intID integer primary key, vhrName text, imgFsReportFmt blob)");
    const int other = insert("insert into Report_Format (vhrName) values ('其它')");
    const int row = insert("insert into Report_Format (vhrName) values ('frxprt_Sale58')");
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, DMBillPrint->OpenTemplateRecord("Report_Format", "intID", 99));
    QVERIFY_THROWS_EXCEPTION(EKorvaneError,
                             DMBillPrint->OpenTemplateRecord("Report_Format where 1=1 --", "intID", row));
    QVERIFY(!DMBillPrint->HasTemplateRecord());
    DMBillPrint->OpenTemplateRecord("Report_Format", "intID", row);

    auto d = open(m_bill);
    select(*d, kCodeRow);
    QLineEdit* edit = field(*d, "Text");
    // A field no dataset has is refused with the row open too.
    edit->setText("[收银单主表.会员电话]");
    emit edit->textEdited(edit->text());
    trigger(*d, "Save");
    QCOMPARE(m_fx->messenger.messages.size(), 1);
    QVERIFY(m_fx->messenger.messages.first().contains("会员电话"));
    QVERIFY(scalar("select imgFsReportFmt from Report_Format where intID = ?", {row}).isNull());

    edit->setText("票号:|[收银单主表.单据号]");
    emit edit->textEdited(edit->text());
    trigger(*d, "Save");
    QCOMPARE(m_fx->messenger.messages.size(), 1);
    TBillTemplate stored;
    QVERIFY(TBillTemplate::Parse(
        QString::fromUtf8(
            scalar("select imgFsReportFmt from Report_Format where intID = ?", {row}).toByteArray()),
        stored));
    QCOMPARE(stored, d->Template());
    QCOMPARE(stored.At(kCodeRow)->text, QStringLiteral("票号:|[收银单主表.单据号]"));
    QVERIFY(scalar("select imgFsReportFmt from Report_Format where intID = ?", {other}).isNull());
    // The row is not what the print reads.
    QVERIFY(!d->Saved());
    QVERIFY(!QFileInfo::exists(templateFile()));
    d->reject();
    QCOMPARE(m_fx->messenger.questions, QStringList());
}

void tst_frmBillDesigner::fieldsInsertWhereTheTextIsRead()
{
    auto d = open(m_bill);
    auto* fields = d->findChild<QTreeWidget*>(QStringLiteral("Fields"));
    const auto doubleClick = [&](const QString& set, const QString& name) {
        for (QTreeWidgetItemIterator it(fields); *it; ++it)
            if ((*it)->parent() && (*it)->parent()->text(0) == set && (*it)->text(0) == name) {
                fields->expandItem((*it)->parent());
                fields->scrollToItem(*it);
                // As the mouse does it: a click, the second press as a
                // double click, the release.
                QWidget* viewport = fields->viewport();
                const QPoint at = fields->visualItemRect(*it).center();
                QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
                QMouseEvent twice(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(viewport, &twice);
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
                return;
            }
        QFAIL(qPrintable(name + " not listed"));
    };
    struct Case
    {
        QList<int> path;
        const char* edit;
        bool cleared;
        QString set, name, expected;
    };
    const Case cases[] = {
        // A band at the top names the dataset.
        {{1}, "Text", false, "收银单主表", "单据号", "[收银单主表.单位名称][收银单主表.单据号]"},
        // A row of the entries table reads the entry's fields bare.
        {kEntryRow, "Text", false, "收银单明细表", "员工",
         "[项目名称]|[数量:0.##]|[票面单价:0.00]|[票面金额:0.00][员工]"},
        // A variable by its name.
        {{0}, "Text", false, "变量", "Date", "收银单[Date]"},
        // A condition is an expression, without brackets.
        {{1}, "If", true, "收银单主表", "会员卡号", "收银单主表.会员卡号"},
    };
    for (const Case& c : cases) {
        select(*d, c.path);
        QLineEdit* edit = field(*d, c.edit);
        edit->setFocus();
        edit->end(false);
        if (c.cleared) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
        }
        doubleClick(c.set, c.name);
        QCOMPARE(m_fx->messenger.messages, QStringList());
        QCOMPARE(edit->text(), c.expected);
    }
    QCOMPARE(d->Template().At({1})->text, QStringLiteral("[收银单主表.单位名称][收银单主表.单据号]"));
    QCOMPARE(d->Template().At({1})->ifExpression, QStringLiteral("收银单主表.会员卡号"));
    const QString preview = d->PreviewText();
    for (const char* shown : {"收银单2025-03-05 10:00:00", "丽人坊XS0001", "60.00李四"})
        QVERIFY2(preview.contains(QString::fromUtf8(shown)), qPrintable(preview));
}

void tst_frmBillDesigner::elementsAddedAndRemoved()
{
    auto d = open(m_bill);
    const int count = int(d->Template().items.size());
    // A row wants a table.
    select(*d, {0});
    QVERIFY(!d->findChild<QAction*>(QStringLiteral("AddRow"))->isEnabled());
    trigger(*d, "AddTable");
    QCOMPARE(d->Template().items.at(1).kind, TBillTemplateItem::Table);
    QCOMPARE(d->Template().items.at(1).children.size(), 1);
    trigger(*d, "AddRow");
    trigger(*d, "AddLine");
    // Both went into the new table, after its row.
    const QList<TBillTemplateItem>& rows = d->Template().items.at(1).children;
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(1).text, QStringLiteral("新文字|"));
    QCOMPARE(rows.at(2).kind, TBillTemplateItem::Line);
    // A table added inside a table goes after it.
    trigger(*d, "AddTable");
    QCOMPARE(d->Template().items.at(2).kind, TBillTemplateItem::Table);
    trigger(*d, "AddBand");
    QCOMPARE(d->Template().items.at(3).text, QStringLiteral("新文字"));
    QCOMPARE(d->Template().items.size(), count + 3);
    QCOMPARE(d->PreviewText().count(QStringLiteral("新文字")), 4);
    // Removed with what it holds.
    select(*d, {1});
    trigger(*d, "Remove");
    QCOMPARE(d->Template().items.size(), count + 2);
    QCOMPARE(d->PreviewText().count(QStringLiteral("新文字")), 2);
    // The last element cannot go further down.
    select(*d, {int(d->Template().items.size()) - 1});
    QVERIFY(!d->findChild<QAction*>(QStringLiteral("Down"))->isEnabled());
}

void tst_frmBillDesigner::paperOfReceiptAndStockBill()
{
    DMBillPrint->SetSaleBillLeftMargin(0.5);
    auto d = open(m_bill);
    // The receipt's margins are the print settings'; they are shown, not
    // edited here.
    QCOMPARE(field(*d, "Paper2")->text(), QStringLiteral("5"));
    for (const char* margin : {"Paper2", "Paper3", "Paper4", "Paper5"})
        QVERIFY2(!field(*d, margin)->isEnabled(), margin);
    auto* note = d->findChild<QLabel*>(QStringLiteral("PaperNote"));
    QVERIFY(note->isVisible() && note->text().contains(QStringLiteral("打印设置")));

    QLineEdit* width = field(*d, "Paper0");
    const auto type = [&](const char* value) {
        width->setFocus();
        width->selectAll();
        QTest::keyClicks(width, value);
        QTest::keyClick(width, Qt::Key_Return);
    };
    type("5 8");
    QCOMPARE(m_fx->messenger.messages, QStringList{"纸张的宽度必须是数字。"});
    QCOMPARE(width->text(), QStringLiteral("58"));
    QVERIFY(!d->Template().paper.has_value());
    type("6");
    QCOMPARE(m_fx->messenger.messages.size(), 2);
    QVERIFY(m_fx->messenger.messages.last().contains(QStringLiteral("左右边距之和")));
    type("80");
    QCOMPARE(m_fx->messenger.messages.size(), 2);
    QCOMPARE(d->Template().paper->widthMm, 80.0);
    QCOMPARE(d->PreviewDocument().page.widthMm, 80.0);
    QCOMPARE(d->PreviewDocument().page.leftMm, 5.0);

    // A stock bill keeps its margins in its template.
    auto stock = open(DMBillPrint->RenderMaterialBill(0, QStringLiteral("frxrprt_SaleOut_A4")).source);
    QVERIFY(field(*stock, "Paper2")->isEnabled());
    QVERIFY(!stock->findChild<QLabel*>(QStringLiteral("PaperNote"))->isVisible());
}

void tst_frmBillDesigner::fits1024x768()
{
    auto d = open(m_bill);
    // A 1024x768 screen less the window frame.
    QVERIFY2(d->width() <= 1016 && d->height() <= 730,
             qPrintable(QString("%1x%2").arg(d->width()).arg(d->height())));
    QVERIFY(d->minimumSizeHint().width() <= 1016 && d->minimumSizeHint().height() <= 730);
    const auto whole = [&](QWidget* w) {
        const QRect at(w->mapTo(d.get(), QPoint(0, 0)), w->size());
        return w->isVisible() && QRect(QPoint(0, 0), d->size()).contains(at) &&
               w->visibleRegion().boundingRect().size() == w->size();
    };
    for (const char* name : {"Text", "If", "Unless", "Paper5", "Widths"})
        QVERIFY2(whole(field(*d, name)), name);
    QVERIFY(whole(d->findChild<QTreeWidget*>(QStringLiteral("Fields"))));
    // The receipt's page shows whole across the preview.
    auto* area = d->findChild<QScrollArea*>(QStringLiteral("Preview"));
    const auto pages = area->widget()->findChildren<QLabel*>();
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.first()->width() <= area->viewport()->width());

    const QString shots = qEnvironmentVariable("KORVANE_SHOTS");
    if (!shots.isEmpty()) {
        select(*d, kEntryRow);
        QTest::qWait(200);
        d->grab().save(QDir(shots).filePath(QStringLiteral("designer.png")));
    }
}

KORVANE_TEST_SCREEN(tst_frmBillDesigner, 1024, 768)
KORVANE_TEST_MAIN(tst_frmBillDesigner)

} // namespace tst_frmBillDesigner_unit
#include "tst_frmBillDesigner.moc"
