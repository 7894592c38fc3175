// The preview's files on a full disk: each of the nine exports and the
// prepared document report that they could not be written, leave the file
// they would have replaced byte for byte and leave no temporary file; a
// picture export whose later page cannot take its name leaves every old
// page as it was.
#include "sales/DMBillPrint.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/BillExport.h"
#include "sales/ui/BillPages.h"
#include "sales/ui/BillPrinter.h"
#include "sales/ui/frmBillPreview.h"

#include "core/testsupport/FullDisk.h"
#include "core/testsupport/TestFiles.h"
#include "core/testsupport/TestRegistry.h"
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_BillExportFullDisk_unit {

using AccountTest::insert;

// Each test stores a bill, renders it through m_print, opens a preview on the result and has it
// write over files planted beforehand. It then checks the refusal, the error text and what is left
// in the folder. init and cleanup run around each data row as well as each plain test, so the
// messenger starts empty and a count of one message means this export reported once.
class tst_BillExportFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exportsOnAFullDisk_data();
    void exportsOnAFullDisk();
    void preparedDocumentAndPdfPrintOnAFullDisk();
    void pagesThatCannotTakeTheirNames_data();
    void pagesThatCannotTakeTheirNames();

private:
    // Stores a settled bill with the given number of lines and returns its id. The header totals
    // stay at 100 whatever the count, while each line adds 10, so bill(2) has lines worth 20.
    // These tests look at files and page counts, not at sums.
    int bill(int lines);

    // Owns the database and messenger the tests use, so it is created before m_print and released
    // after it.
    std::unique_ptr<SaleFixture> m_fx;
    std::unique_ptr<TDMBillPrint> m_print;
};

void tst_BillExportFullDisk::init()
{
    m_fx = std::make_unique<SaleFixture>();
    m_print = std::make_unique<TDMBillPrint>();
    m_print->LoadPrintSettings();
    // The global only borrows the object; m_print keeps ownership, and cleanup clears the global
    // before freeing it.
    DMBillPrint = m_print.get();
}

void tst_BillExportFullDisk::cleanup()
{
    // The chooser is shared by all previews and may hold a reference to a test's local disk, gone
    // once the test returns. Clearing it here also covers a test that stopped early at a failed
    // check.
    TfrmBillPreview::SetFileChooser({});
    DMBillPrint = nullptr;
    m_print.reset();
    m_fx.reset();
}

int tst_BillExportFullDisk::bill(int lines)
{
    const int id = insert("insert into Sale_Bill (vhrBillCode, intBuyerType, decSaleTotal, decDiscountTotal,"
                          " decAccountReceivable, vhrFillMan, dtmFillDate, intIsAccount)"
                          " values ('XS0001', 1, 100, 100, 100, '收银员', '2025-03-05 00:00:00', 1)");
    for (int i = 1; i <= lines; ++i)
        insert("insert into Sale_BillEntry (intBillID, intItemType, vhrItemCode, vhrItemName, decAmount,"
               " decPrice, decTotal, decDiscount, decDiscountTotal) values (?, 1, ?, ?, 1, 10, 10, 1, 10)",
               {id, QStringLiteral("X%1").arg(i), QStringLiteral("项目%1").arg(i)});
    return id;
}

void tst_BillExportFullDisk::exportsOnAFullDisk_data()
{
    QTest::addColumn<int>("format");
    // The format travels as an int and is cast back in the test; its extension names the row.
    for (const BillExport::Format format : BillExport::Formats())
        QTest::newRow(qPrintable(BillExport::Extension(format))) << int(format);
}

void tst_BillExportFullDisk::exportsOnAFullDisk()
{
    QFETCH(int, format);
    const auto f = BillExport::Format(format);
    TfrmBillPreview preview(m_print->RenderSaleBill(bill(2)));
    TFullDisk disk;
    const QString name = QStringLiteral("小票.") + BillExport::Extension(f);
    // Yesterday's file has to be stored before Fill takes up the remaining space.
    disk.Put(name, "the export of yesterday");
    disk.Fill();
    QVERIFY(!preview.ExportTo(f, disk.FilePath(name)));
    QCOMPARE(m_fx->messenger.messages.size(), 1);
    const QString said = m_fx->messenger.messages.first();
    QVERIFY2(said.startsWith(QStringLiteral("无法写入文件")) && said.contains(QStringLiteral("磁盘空间不足")),
             qPrintable(said));
    const QMap<QString, QByteArray> files = disk.Files();
    // Comparing the whole list of names, not just looking for this one, also exposes a leftover
    // temporary file.
    QCOMPARE(files.keys(), QStringList(name));
    QCOMPARE(files.value(name), QByteArray("the export of yesterday"));
}

void tst_BillExportFullDisk::preparedDocumentAndPdfPrintOnAFullDisk()
{
    const TBillDocument doc = m_print->RenderSaleBill(bill(2));
    TfrmBillPreview preview(doc);
    TFullDisk disk;
    disk.Put(QStringLiteral("小票.kvp"), "yesterday's bill");
    disk.Put(QStringLiteral("小票.pdf"), "yesterday's print");
    disk.Fill();
    // Stands in for the file dialog: the path goes back through the last parameter, and true means
    // a file was chosen.
    TfrmBillPreview::SetFileChooser([&disk](QWidget*, bool, const QString&, const QString&, QString& name) {
        name = disk.FilePath(QStringLiteral("小票.kvp"));
        return true;
    });
    QVERIFY(!preview.SavePrepared());
    QCOMPARE(m_fx->messenger.messages.size(), 1);
    QVERIFY2(m_fx->messenger.messages.first().contains(QStringLiteral("磁盘空间不足")),
             qPrintable(m_fx->messenger.messages.first()));
    QString why;
    // This call hands its error back through why, so the text is checked there and not in the
    // messenger.
    QVERIFY(!BillPrinter::PrintToPdf(doc, disk.FilePath(QStringLiteral("小票.pdf")), &why));
    QVERIFY2(why.contains(QStringLiteral("磁盘空间不足")), qPrintable(why));
    const QMap<QString, QByteArray> files = disk.Files();
    // QMap returns its keys sorted, so the expected names are listed in ascending order, kvp
    // before pdf.
    QCOMPARE(files.keys(), (QStringList{QStringLiteral("小票.kvp"), QStringLiteral("小票.pdf")}));
    QCOMPARE(files.value(QStringLiteral("小票.kvp")), QByteArray("yesterday's bill"));
    QCOMPARE(files.value(QStringLiteral("小票.pdf")), QByteArray("yesterday's print"));
}

void tst_BillExportFullDisk::pagesThatCannotTakeTheirNames_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("jpeg") << int(BillExport::Jpeg);
    QTest::newRow("bmp") << int(BillExport::Bmp);
}

void tst_BillExportFullDisk::pagesThatCannotTakeTheirNames()
{
    // The pictures of a receipt of three slips, over yesterday's: page 2's
    // name is taken by a folder. Every old page stays as it was.
    QFETCH(int, format);
    const auto f = BillExport::Format(format);
    TfrmBillPreview preview(m_print->RenderSaleBill(bill(90)));
    // Three pages give the blocked page 2 a neighbour on each side, and names.at(1) below needs at
    // least two names.
    QVERIFY2(preview.PageCount() >= 3, qPrintable(QString::number(preview.PageCount())));
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("小票.") + BillExport::Extension(f));
    const QStringList names = BillExport::FileNames(f, first, preview.PageCount());
    for (int i = 0; i < names.size(); ++i) {
        if (i == 1) {
            // The inner folder keeps page 2's folder from being empty, so it cannot be removed as
            // an empty directory to make way for the picture.
            QVERIFY(QDir().mkpath(names.at(i) + QStringLiteral("/inside")));
            continue;
        }
        // The file closes at the end of each pass, so its bytes are on disk before the export
        // starts.
        QFile old(names.at(i));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray("old page ") + QByteArray::number(i + 1));
    }
    const QStringList before = TestFiles::In(dir.path());
    QVERIFY(!preview.ExportTo(f, first));
    QCOMPARE(m_fx->messenger.messages.size(), 1);
    QVERIFY2(m_fx->messenger.messages.first().contains(QFileInfo(names.at(1)).fileName()),
             qPrintable(m_fx->messenger.messages.first()));
    QCOMPARE(TestFiles::In(dir.path()), before);
    // Each old page carries its own number, so page 3 must still read "old page 3"; index 1 is
    // skipped because it is the folder.
    for (int i = 0; i < names.size(); ++i)
        if (i != 1)
            QCOMPARE(TestFiles::Read(names.at(i)), QByteArray("old page ") + QByteArray::number(i + 1));
}

KORVANE_TEST_MAIN(tst_BillExportFullDisk)

} // namespace tst_BillExportFullDisk_unit
#include "tst_BillExportFullDisk.moc"
