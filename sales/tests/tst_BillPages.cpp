// A bill of several pages as it prints: its table's headings at the top of
// every page, and each row on one page only, in the PDF's text as on the
// pictures.
#include "sales/DMBillPrint.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/BillExport.h"
#include "sales/ui/BillPages.h"
#include "sales/ui/frmBillPreview.h"

#include "core/testsupport/TestFiles.h"
#include "core/testsupport/TestRegistry.h"
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace tst_BillPages_unit {

using AccountTest::insert;

class tst_BillPages : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void headingsOnEveryPageEachRowOnce_data();
    void headingsOnEveryPageEachRowOnce();
    void rtfMarksTheHeadingsToRepeat();
    void shots();

private:
    std::unique_ptr<SaleFixture> m_fx;
    std::unique_ptr<TDMBillPrint> m_print;
};

void tst_BillPages::init()
{
    m_fx = std::make_unique<SaleFixture>();
    m_print = std::make_unique<TDMBillPrint>();
    m_print->LoadPrintSettings();
    DMBillPrint = m_print.get();
}

void tst_BillPages::cleanup()
{
    DMBillPrint = nullptr;
    m_print.reset();
    m_fx.reset();
}

void tst_BillPages::headingsOnEveryPageEachRowOnce_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<int>("lines");
    QTest::newRow("purchase bill, B5") << "frxrprt_BuyIn_B5" << 160;
    QTest::newRow("purchase bill, A4") << "frxrprt_BuyIn_A4" << 200;
}

void tst_BillPages::headingsOnEveryPageEachRowOnce()
{
    QFETCH(QString, templateName);
    QFETCH(int, lines);
    const int bill = insert("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate)"
                            " values (1, 'CG0001', '2025-03-05 00:00:00')");
    for (int i = 1; i <= lines; ++i)
        insert("insert into Material_BillEntry (intBillID, vhrMaterialCode, vhrMaterialName, decAmount,"
               " decPrice, decTotal) values (?, ?, ?, 1, 10, 10)",
               {bill, QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')),
                QStringLiteral("洗发水%1号").arg(i, 4, 10, QLatin1Char('0'))});
    TfrmBillPreview preview(m_print->RenderMaterialBill(bill, templateName));
    const int count = preview.PageCount();
    QVERIFY2(count >= 3, qPrintable(QString::number(count)));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("采购入库单.pdf"));
    QVERIFY(preview.ExportTo(BillExport::Pdf, pdf));
    const QStringList pages = TestFiles::PdfPages(pdf);
    QCOMPARE(pages.size(), count);
    // The table's headings head every page the table goes on to.
    const QRegularExpression heading(QStringLiteral("商品编码\\s+商品名称"));
    int tablePages = 0;
    for (int i = 0; i < pages.size(); ++i) {
        const bool rows = pages.at(i).contains(QStringLiteral("洗发水"));
        tablePages += rows;
        QVERIFY2(pages.at(i).count(heading) == (rows ? 1 : 0),
                 qPrintable(QStringLiteral("page %1:\n%2").arg(i + 1).arg(pages.at(i))));
    }
    QVERIFY(tablePages >= 3);
    // Each row once in the whole text: none at a page's edge twice.
    const QString all = pages.join(QLatin1Char('\n'));
    for (int i = 1; i <= lines; ++i) {
        const QString name = QStringLiteral("洗发水%1号").arg(i, 4, 10, QLatin1Char('0'));
        QVERIFY2(all.count(name) == 1,
                 qPrintable(QStringLiteral("%1 is there %2 times").arg(name).arg(all.count(name))));
    }

    // The pages the preview finds a row on are the PDF's: the last row of
    // the first page there, the row after it on the second.
    const TBillPages& laid = preview.Pages();
    QVERIFY(laid.FindAll(QStringLiteral("洗发水0001号")).size() == 1);
    const int lastOnFirst = [&] {
        int last = 0;
        for (int i = 1; i <= lines; ++i)
            if (laid.PageOf(
                    laid.FindAll(QStringLiteral("洗发水%1号").arg(i, 4, 10, QLatin1Char('0'))).first()) == 0)
                last = i;
        return last;
    }();
    QVERIFY(lastOnFirst > 0 && lastOnFirst < lines);
    QVERIFY(pages.at(0).contains(QStringLiteral("洗发水%1号").arg(lastOnFirst, 4, 10, QLatin1Char('0'))));
    QVERIFY(pages.at(1).contains(QStringLiteral("洗发水%1号").arg(lastOnFirst + 1, 4, 10, QLatin1Char('0'))));
}

void tst_BillPages::rtfMarksTheHeadingsToRepeat()
{
    // The RTF of a bill of three pages: its table's heading row is marked to
    // head every page a word processor puts the table on, as the print does,
    // and it is the first row of its table; the item rows are not marked.
    const int bill = insert("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate)"
                            " values (1, 'CG0003', '2025-03-05 00:00:00')");
    for (int i = 1; i <= 160; ++i)
        insert("insert into Material_BillEntry (intBillID, vhrMaterialCode, vhrMaterialName, decAmount,"
               " decPrice, decTotal) values (?, ?, ?, 1, 10, 10)",
               {bill, QStringLiteral("P%1").arg(i), QStringLiteral("洗发水%1号").arg(i)});
    TfrmBillPreview preview(m_print->RenderMaterialBill(bill, QStringLiteral("frxrprt_BuyIn_B5")));
    QVERIFY2(preview.PageCount() >= 3, qPrintable(QString::number(preview.PageCount())));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("采购入库单.rtf"));
    QVERIFY(preview.ExportTo(BillExport::Rtf, path));
    const QByteArray rtf = TestFiles::Read(path);
    QVERIFY(rtf.startsWith("{\\rtf1"));

    const QByteArray heading = SheetFile::RtfText(QStringLiteral("商品编码"));
    const QByteArray item = SheetFile::RtfText(QStringLiteral("洗发水"));
    int headings = 0, items = 0;
    for (qsizetype at = rtf.indexOf("\\trowd"); at >= 0; at = rtf.indexOf("\\trowd", at + 1)) {
        const QByteArray row = rtf.mid(at, rtf.indexOf("\\row\n", at) - at);
        const QByteArray definition = row.left(row.indexOf('\n'));
        const bool marked = definition.contains("\\trhdr");
        if (row.contains(heading)) {
            ++headings;
            QVERIFY2(marked, definition.constData());
            QVERIFY2(rtf.left(at).endsWith("\\par\n"), rtf.mid(at - 80, 80).constData());
        } else {
            items += row.contains(item);
            QVERIFY2(!marked, row.constData());
        }
    }
    QCOMPARE(headings, 1);
    QCOMPARE(items, 160);
}

void tst_BillPages::shots()
{
    const QString dir = qEnvironmentVariable("KORVANE_SHOTS");
    if (dir.isEmpty())
        QSKIP("set KORVANE_SHOTS to a folder for the pictures");
    const int bill = insert("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate)"
                            " values (1, 'CG0002', '2025-03-05 00:00:00')");
    for (int i = 1; i <= 120; ++i)
        insert("insert into Material_BillEntry (intBillID, vhrMaterialCode, vhrMaterialName, vhrUnitName,"
               " decAmount, decPrice, decTotal) values (?, ?, ?, '瓶', 2, 35, 70)",
               {bill, QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')),
                QStringLiteral("护发精油%1号").arg(i)});
    TfrmBillPreview preview(m_print->RenderMaterialBill(bill, QStringLiteral("frxrprt_BuyIn_B5")));
    preview.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.GoToPage(2);
    QTest::qWait(200);
    QVERIFY(preview.grab().save(QDir(dir).filePath(QStringLiteral("preview_page2_headings.png"))));
    // The bill in every export, to be opened in the programs that read them.
    for (const BillExport::Format format : BillExport::Formats())
        QVERIFY(preview.ExportTo(format, QDir(dir).filePath(QStringLiteral("采购入库单.") +
                                                             BillExport::Extension(format))));
}

KORVANE_TEST_MAIN(tst_BillPages)

} // namespace tst_BillPages_unit
#include "tst_BillPages.moc"
