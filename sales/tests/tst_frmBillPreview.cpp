// The preview of the printed bills over a settled member bill's receipt:
// its nine exports, the names typed and proposed, the folder each operator
// used last, failures to write, Cancel in the file dialogs, find, the
// prepared document saved and opened again, paging, full screen and Esc,
// page setup and 编辑 by the operator's right.
#include "core/ui/SheetFile.h"
#include "sales/DMBillPrint.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/BillPages.h"
#include "sales/ui/BillPrinter.h"
#include "sales/ui/frmBillDesigner.h"
#include "sales/ui/frmBillPageSetup.h"
#include "sales/ui/frmBillPreview.h"

#include "core/testsupport/TestFiles.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/WhenModal.h"
#include "core/testsupport/XlsxSheet.h"
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>
#include <tiffio.h>

namespace tst_frmBillPreview_unit {

using AccountTest::insert;
using BillExport::Format;

namespace {

// The short bill carries this code as it stands and the long bills carry it with an L appended. A
// search for kCode in an export therefore succeeds for both kinds of bill, which
// typedExtensionIsKept relies on.
const QString kCode = QStringLiteral("XS20250305007");

// The pages of a TIFF file and whether each is compressed.
int tiffPages(const QString& path, bool* compressed)
{
    // A file that cannot be opened gives 0 pages and leaves compressed untouched, so callers set
    // it to false first. The path goes through encodeName because libtiff takes the bytes of a
    // file name, not a QString.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return 0;
    int pages = 0;
    *compressed = true;
    // Opening for reading already loads the first directory, so the body runs once before
    // TIFFReadDirectory moves on. A loop that tested first would miss page 1 and report a single
    // page file as 0.
    do {
        // Set anew for each page: a page whose tag cannot be read then counts as uncompressed
        // instead of inheriting the value of the page before it. One uncompressed page makes the
        // result false for the whole file.
        uint16_t compression = COMPRESSION_NONE;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        *compressed = *compressed && compression != COMPRESSION_NONE;
        ++pages;
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
}

// Pixels of the find highlight's colour.
int highlighted(const QImage& image)
{
    int count = 0;
    // Grabbed widgets and rendered pages may come in different pixel formats. Converting them
    // first lets one colour test serve both.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            // The comparison adds 0 or 1. The limits take an amber such as (255, 210, 0) and leave
            // out pure yellow, whose green of 255 is over the limit, and white, whose blue is too
            // high. The range, rather than one exact colour, allows for blended pixels around the
            // letters.
            count += qRed(p) > 230 && qGreen(p) > 190 && qGreen(p) < 235 && qBlue(p) < 60;
        }
    return count;
}

// The right edges (\cellx) of the RTF table row whose cells hold the text.
QList<int> rtfEdgesOfRow(const QByteArray& rtf, const QString& text)
{
    // The text is looked up in the form RtfText writes it, since characters outside ASCII do not
    // stand in the file as they are typed here. Only the first occurrence counts, so the text
    // should not appear earlier outside its table.
    const qsizetype at = rtf.indexOf(SheetFile::RtfText(text));
    // Searching backwards from the text finds the nearest row definition before it, which is that
    // of its own row. A missing text, or one with no row before it, ends in an empty list, and
    // edgesFollow then fails on the count.
    const qsizetype row = at < 0 ? -1 : rtf.lastIndexOf("\\trowd", at);
    QList<int> edges;
    if (row < 0)
        return edges;
    // Only the line that starts with the row definition is read. The cells' contents on later
    // lines cannot add edges.
    const QByteArray definition = rtf.mid(row, rtf.indexOf('\n', row) - row);
    // Split at the backslashes, a control word such as \cellx1224 becomes the part cellx1224.
    // Dropping its five letters leaves 1224, the edge in twips from the left of the table.
    for (const QByteArray& part : definition.split('\\'))
        if (part.startsWith("cellx"))
            edges << part.mid(5).toInt();
    return edges;
}

// Whether the edges are the widths' (percent) over the width, to a twip.
bool edgesFollow(const QList<int>& edges, const QList<int>& percents, int width)
{
    // The number of edges has to match before they are compared by index. This is also what
    // catches a row that was not found, or one whose last cell failed to span the remaining
    // columns.
    if (edges.size() != percents.size())
        return false;
    int sum = 0;
    for (int i = 0; i < edges.size(); ++i) {
        sum += percents.at(i);
        // The percentages are added up before the division, so rounding does not pile up from
        // column to column. For a width of 3061 and 40, 12, 24, 24 the edges expected are 1224,
        // 1591, 2326 and 3061. One twip either way allows the writer to round where this integer
        // division cuts off.
        if (qAbs(edges.at(i) - width * sum / 100) > 1)
            return false;
    }
    return true;
}

// The text in UTF-16 (big-endian, with its mark), as a PDF's information
// dictionary holds it.
QByteArray pdfText(const QString& text)
{
    // The two bytes of the mark come first, then each character with its high byte first: 收,
    // U+6536, adds 65 and 36. The result is compared with raw file bytes, so it suits only texts
    // whose bytes include no parenthesis or backslash, which a PDF string may write escaped.
    QByteArray out("\xFE\xFF");
    for (const QChar ch : text)
        out += char(ch.unicode() >> 8), out += char(ch.unicode() & 0xFF);
    return out;
}

// Reading is granted in either case and write decides only the second flag, with -1 for set and 0
// for not set. The tests use user 5, the operator logged in by the fixture, and purview 705, the
// one that brings the 编辑 command. Grant it before the preview is built, because the tests find the
// command present or absent from then on.
void addRight(int user, int purview, bool write)
{
    insert("insert into BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse)"
           " values (?, ?, -1, ?, 0)",
           {purview, user, write ? -1 : 0});
}

// A 58 mm stock ticket of five lines: 215.6 mm high.
int stockTicket()
{
    // Returns the bill's id, which the entries below refer to. The number of entries matters:
    // editLaysTheBillOutAgain expects the height that five lines produce, so another count needs
    // another height there.
    const int bill = insert("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate)"
                            " values (2, 'CK0001', '2025-03-05 00:00:00')");
    for (int i = 1; i <= 5; ++i)
        insert("insert into Material_BillEntry (intBillID, vhrMaterialCode, vhrMaterialName, decAmount,"
               " decPrice, decTotal) values (?, ?, ?, 1, 10, 10)",
               {bill, QStringLiteral("P%1").arg(i), QStringLiteral("洗发水%1").arg(i)});
    return bill;
}

} // namespace

// Qt Test runs the private slots as tests, calling init and cleanup around each one and around
// each row of its _data function. One object serves them all, so whatever a test leaves in the
// fields or in the preview's static hooks would reach the next test unless init or cleanup resets
// it.
class tst_frmBillPreview : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exportsEveryFormat_data();
    void exportsEveryFormat();
    void picturesOfSeveralPages();
    void typedExtensionIsKept_data();
    void typedExtensionIsKept();
    void receiptIsNamedAfterItsKindAndCode();
    void fileDialogsProposeTheBillsName_data();
    void fileDialogsProposeTheBillsName();
    void foldersAreRememberedPerOperator();
    void rtfReadsLikeThePrint();
    void spreadsheetCellsByFieldFormat_data();
    void spreadsheetCellsByFieldFormat();
    void spreadsheetMoneyShowsTwoDecimals();
    void writeFailureLeavesNothing_data();
    void writeFailureLeavesNothing();
    void cancelInEveryFileDialogWritesNothing();
    void findShowsEachPlaceOnItsPage();
    void preparedDocumentOpensAsPrinted();
    void openRefusesWhatIsNoPreparedDocument_data();
    void openRefusesWhatIsNoPreparedDocument();
    void preparedDocumentFetchesNothing();
    void preparedDocumentKeepsHowRowsShow();
    void pagesKeepTheTemplatesPaper_data();
    void pagesKeepTheTemplatesPaper();
    void growingPageHoldsItsContent();
    void movingThroughPagesOutlineAndZoom();
    void escapeLeavesFullScreenFirst();
    void pageSetupLaysPagesOutAgain();
    void editByTheOperatorsRight_data();
    void editByTheOperatorsRight();
    void editLaysTheBillOutAgain_data();
    void editLaysTheBillOutAgain();
    void shots();

private:
    // A settled member bill paid from the card; with lines, that many more
    // entries, so that the receipt runs over several slips.
    int settledMemberBill(int lines = 0);
    std::unique_ptr<TfrmBillPreview> show(const TBillDocument& doc);
    // The file dialogs answer with the name in the folder (without
    // extension) and count the questions.
    void chooseIn(const QTemporaryDir& dir, const QString& name);

    // The user's home for the file dialogs' folders: its documents folder
    // and the workstation's settings.
    std::unique_ptr<QTemporaryDir> m_home;
    // The folder the dialogs must propose while an operator has no remembered folder. It lies
    // inside m_home and is removed with it.
    QString m_documents;
    // The environment is process wide, so the values found by init are kept as raw bytes and put
    // back by cleanup.
    QByteArray m_oldHome;
    QByteArray m_oldConfigHome;
    std::unique_ptr<SaleFixture> m_fx;
    std::unique_ptr<TDMBillPrint> m_print;
    // A copy of the preview's editor hook as it was before the test. editLaysTheBillOutAgain
    // replaces the hook with lambdas that refer to its own local variables.
    TfrmBillPreview::TemplateEditor m_editor;
    // The id of the bill with two entries, inserted afresh for each test. Its receipt takes one
    // page.
    int m_bill = 0;
    // One entry for each question put to the file chooser. chooseIn writes the kind of dialog and
    // its filter, while the cancel test records the filter alone.
    QStringList m_asked;
};

// The order matters: the home folder and the settings path are redirected before the fixture or a
// preview can look at them, and the fixture is there before the first insert. Every test so begins
// with no remembered folder, one company, one member with a card and one settled bill.
void tst_frmBillPreview::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_documents = QDir(m_home->path()).filePath(QStringLiteral("Documents"));
    // The folder has to exist, because receiptIsNamedAfterItsKindAndCode accepts the proposed
    // names and writes its files there.
    QDir().mkpath(m_documents);
    m_oldHome = qgetenv("HOME");
    m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    // On Linux, Qt derives the documents folder from HOME and from the user directory settings
    // under XDG_CONFIG_HOME. That second folder is empty here, so the answer is the plain
    // Documents folder under the temporary home, whatever the machine's own user has set.
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath(QStringLiteral(".config"))));
    // The path applies only to QSettings objects created afterwards, so it has to be set before
    // the code under test opens its settings. Without it the folders remembered by one test would
    // be found by the next and would end up in the user's real settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       m_home->filePath(QStringLiteral("registry")));
    m_fx = std::make_unique<SaleFixture>();
    m_print = std::make_unique<TDMBillPrint>();
    m_print->LoadPrintSettings();
    // The global pointer is lent the test's own object and does not own it. cleanup clears the
    // pointer before the object is destroyed.
    DMBillPrint = m_print.get();
    m_editor = TfrmBillPreview::Editor();
    insert("insert into UseCompany (vhrName, vhrAddress, vhrLinkTel) values ('丽人坊', '花园路1号', "
           "'88886666')");
    // The bill inserted below names its buyer by this name and by the card number C0001, so these
    // three places must be changed together.
    const int member = insert("insert into Member_Info (vhrCode, vhrName) values ('M1', '张三')");
    insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intMemberID, intStatus) values (1, 'C0001', "
           "?, 0)",
           {member});
    m_bill = settledMemberBill();
    m_asked.clear();
}

// Undoes init roughly in reverse. The chooser and the editor go first because the lambdas set by a
// test refer to variables that no longer exist once it has returned. The print module is dropped
// before the fixture it was created after, and the temporary home goes last, when the environment
// no longer points into it.
void tst_frmBillPreview::cleanup()
{
    TfrmBillPreview::SetFileChooser({});
    TfrmBillPreview::Editor() = m_editor;
    DMBillPrint = nullptr;
    m_print.reset();
    m_fx.reset();
    qputenv("HOME", m_oldHome);
    // qgetenv gives the same empty result for an unset variable and an empty one. Both are
    // restored as unset, which means the same thing for this variable.
    if (m_oldConfigHome.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
    m_home.reset();
}

// Returns the new bill's id. The amounts agree for the short bill: 60 at 0.8 is 48, plus 40
// undiscounted makes the 88 due, which is also the amount paid. The extra lines do not change the
// head's 100 and 88, so tests that look at amounts use the short bill.
int tst_frmBillPreview::settledMemberBill(int lines)
{
    const int bill =
        insert("insert into Sale_Bill (vhrBillCode, intBuyerType, vhrBuyerName, vhrBuyerCardCode,"
               " decSaleTotal, decDiscountTotal, decPreferentialMoney, decAccountReceivable,"
               " vhrFillMan, dtmFillDate, dtmCreateTime, intIsAccount)"
               " values (?, 3, '张三', 'C0001', 100, 88, 0, 88, '收银员', '2025-03-05 00:00:00',"
               " '2025-03-05 09:30:00', 1)",
               {lines ? kCode + QStringLiteral("L") : kCode});
    // The quantity is fixed at 1, so the price equals the total, and the discount is a factor: 60
    // with 0.8 is stored with a discounted total of 48. The name doubles as the item code.
    const auto entry = [bill](const QString& name, double total, double discount) {
        insert("insert into Sale_BillEntry (intBillID, intItemType, vhrItemCode, vhrItemName, decAmount,"
               " decPrice, decTotal, decDiscount, decDiscountTotal, vhrEmployeeName)"
               " values (?, 1, ?, ?, 1, ?, ?, ?, ?, '李四')",
               {bill, name, name, total, total, discount, total * discount});
    };
    entry(QStringLiteral("洗剪吹"), 60, 0.8);
    entry(QStringLiteral("护发素"), 40, 1);
    // The numbers are padded to two digits, 项目01 to 项目30, which lets the find test look for 项目30
    // and mean exactly one entry. With lines at 0 the loop adds nothing.
    for (int i = 1; i <= lines; ++i)
        entry(QStringLiteral("项目%1").arg(i, 2, 10, QLatin1Char('0')), 10, 1);
    insert(
        "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decMoneyCardSurplus)"
        " values (1, ?, 2, 88, 412)",
        {bill});
    return bill;
}

// Grabbing pixels, sending keys and checking visibility all need a window that is really on
// screen, hence the wait. A timeout only warns, so the test goes on and fails at its own check.
// The caller owns the preview and it closes when the pointer leaves the test's scope.
std::unique_ptr<TfrmBillPreview> tst_frmBillPreview::show(const TBillDocument& doc)
{
    auto preview = std::make_unique<TfrmBillPreview>(doc);
    preview->show();
    if (!QTest::qWaitForWindowExposed(preview.get()))
        qWarning("the preview was not shown");
    return preview;
}

// The folder is captured by reference, since a QTemporaryDir cannot be copied, and so must outlive
// every dialog answered with it. The name is copied. The proposed file name is overwritten, so
// tests that want to see the proposal install their own chooser. Calling this again replaces the
// earlier answer.
void tst_frmBillPreview::chooseIn(const QTemporaryDir& dir, const QString& name)
{
    TfrmBillPreview::SetFileChooser(
        [this, &dir, name](QWidget*, bool save, const QString&, const QString& filter, QString& fileName) {
            m_asked << QStringLiteral("%1 %2").arg(save ? "save" : "open", filter);
            fileName = dir.filePath(name);
            return true;
        });
}

// ---------------------------------------------------------------- exports

void tst_frmBillPreview::exportsEveryFormat_data()
{
    // The format travels as an int and is cast back in the test. start holds the first bytes the
    // file must have, and is empty where the row has no single signature. holdsCode is true only
    // for formats whose text can be found as plain UTF-8 bytes, unlike a compressed workbook or a
    // picture.
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<bool>("holdsCode");
    QTest::newRow("text") << int(BillExport::Text) << QByteArray() << true;
    QTest::newRow("html") << int(BillExport::Html) << QByteArray("<!DOCTYPE html>") << true;
    QTest::newRow("spreadsheet") << int(BillExport::Excel) << QByteArray("PK\x03\x04") << false;
    QTest::newRow("pdf") << int(BillExport::Pdf) << QByteArray("%PDF") << false;
    // No start is given because a TIFF may begin with either of two byte order marks. The test
    // body looks at them itself.
    QTest::newRow("tiff") << int(BillExport::Tiff) << QByteArray() << false;
    QTest::newRow("jpeg") << int(BillExport::Jpeg) << QByteArray("\xFF\xD8") << false;
    QTest::newRow("bmp") << int(BillExport::Bmp) << QByteArray("BM") << false;
    QTest::newRow("rtf") << int(BillExport::Rtf) << QByteArray("{\\rtf") << true;
    QTest::newRow("xml") << int(BillExport::Xml) << QByteArray("<?xml") << true;
}

// The checks common to all formats come first: one question with the format's own filter, one file
// with the extension added, no message, and the right first bytes. The switch then adds what only
// one format can show.
void tst_frmBillPreview::exportsEveryFormat()
{
    QFETCH(int, format);
    QFETCH(QByteArray, start);
    QFETCH(bool, holdsCode);
    const auto f = Format(format);
    const auto preview = show(m_print->RenderSaleBill(m_bill));
    QTemporaryDir dir;
    chooseIn(dir, QStringLiteral("小票"));
    QVERIFY(preview->Export(f));
    QCOMPARE(m_asked, QStringList("save " + BillExport::Filter(f)));
    // The extension of the format is added to the name typed.
    const QString file = QStringLiteral("小票.") + BillExport::Extension(f);
    QCOMPARE(TestFiles::In(dir.path()), QStringList(file));
    QVERIFY(m_fx->messenger.messages.isEmpty());
    const QString path = dir.filePath(file);
    const QByteArray bytes = TestFiles::Read(path);
    QVERIFY2(bytes.startsWith(start), bytes.left(16).toHex(' ').constData());
    if (holdsCode)
        QVERIFY2(bytes.contains(kCode.toUtf8()), bytes.left(400).constData());
    // The pictures are compared with the page rendered at the resolution the export uses. Taking
    // the constant from the preview keeps the test valid if that resolution changes.
    const QSize page = preview->Pages().PageImage(0, TfrmBillPreview::ImageDotsPerInch).size();
    switch (f) {
    case BillExport::Text:
        QVERIFY(QString::fromUtf8(bytes).contains(QStringLiteral("张三")));
        break;
    case BillExport::Excel: {
        // A workbook whose sheet has the laid-out rows, cells in columns.
        QProcess unzip;
        // Lists only the names in the archive, one per line. The unzip program must be installed,
        // as a process that cannot start fails the check below.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path});
        QVERIFY(unzip.waitForFinished());
        QVERIFY(unzip.readAllStandardOutput().contains("xl/worksheets/"));
        const QList<QStringList> sheet = ReadXlsxSheet(path);
        // Every laid-out row that prints something is a row of the sheet.
        const QList<TLaidRow>& rows = preview->Pages().Document().rows;
        // Laid-out rows whose cells are all empty, such as spacing, leave no row in the sheet. The
        // expected number is therefore counted from the rows with text, not taken from the size of
        // the list.
        QCOMPARE(sheet.size(), std::count_if(rows.cbegin(), rows.cend(), [](const TLaidRow& row) {
                     return std::any_of(row.cells.cbegin(), row.cells.cend(),
                                        [](const TLaidCell& cell) { return !cell.text.isEmpty(); });
                 }));
        // The row with the code may have two cells at most, its caption and the code. More cells
        // would mean the text had been scattered over columns.
        QVERIFY2(std::any_of(sheet.cbegin(), sheet.cend(),
                             [](const QStringList& row) {
                                 return row.join(QLatin1Char(' ')).contains(kCode) && row.size() <= 2;
                             }),
                 qPrintable(sheet.value(0).join('|')));
        QVERIFY(std::any_of(sheet.cbegin(), sheet.cend(), [](const QStringList& row) {
            return row.size() >= 3 && row.contains(QStringLiteral("洗剪吹"));
        }));
        // Money in a number format is a number cell there (read back marked
        // "#"); the codes stay text.
        QVERIFY2(std::any_of(sheet.cbegin(), sheet.cend(),
                             [](const QStringList& row) {
                                 // The discounted total of this entry is 60 times 0.8. The mark in
                                 // front shows that it was read from a number cell and not from
                                 // the text 48.00.
                                 return row.contains(QStringLiteral("洗剪吹")) &&
                                        row.contains(QStringLiteral("#48"));
                             }),
                 qPrintable([&sheet] {
                     // Builds the whole sheet as one line for the failure message, with bars
                     // between cells and slashes between rows.
                     QStringList all;
                     for (const QStringList& row : sheet)
                         all << row.join(QLatin1Char('|'));
                     return all.join(QLatin1String(" / "));
                 }()));
        break;
    }
    case BillExport::Tiff: {
        // II stands for little-endian and MM for big-endian numbers in the file, and a reader has
        // to accept both.
        QVERIFY2(bytes.startsWith("II*") || bytes.startsWith("MM\0*"), bytes.left(4).toHex().constData());
        bool compressed = false;
        // The short bill fits one slip, so exactly one directory is expected.
        // picturesOfSeveralPages covers the longer case.
        QCOMPARE(tiffPages(path, &compressed), 1);
        QVERIFY(compressed);
        break;
    }
    case BillExport::Jpeg:
    case BillExport::Bmp:
        QCOMPARE(QImage(path).size(), page);
        break;
    default:
        break;
    }
}

// A picture format holds one page per file, so page 1 takes the name as typed and page n adds _n
// before the extension, with the letter case kept: bill.JPG, bill_2.JPG and so on. TIFF can hold
// all the pages and stays a single file.
void tst_frmBillPreview::picturesOfSeveralPages()
{
    const auto preview = show(m_print->RenderSaleBill(settledMemberBill(30)));
    const int pages = preview->PageCount();
    // At least three pages are needed to tell numbering apart from a special case for the second
    // page.
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    QTemporaryDir dir;
    chooseIn(dir, QStringLiteral("bill.JPG"));
    QVERIFY(preview->Export(BillExport::Jpeg));
    QStringList expected{QStringLiteral("bill.JPG")};
    for (int n = 2; n <= pages; ++n)
        expected << QStringLiteral("bill_%1.JPG").arg(n);
    // The list is compared with a folder listing in sorted order. Sorting by text also covers ten
    // pages or more, where bill_10 comes before bill_2.
    expected.sort();
    QCOMPARE(TestFiles::In(dir.path()), expected);
    // Each picture is its page.
    const QImage last(dir.filePath(QStringLiteral("bill_%1.JPG").arg(pages)), "jpeg");
    QCOMPARE(last.size(), preview->Pages().PageImage(pages - 1, TfrmBillPreview::ImageDotsPerInch).size());

    // TIFF: one file of all the pages.
    QTemporaryDir tiffDir;
    chooseIn(tiffDir, QStringLiteral("bill"));
    QVERIFY(preview->Export(BillExport::Tiff));
    QCOMPARE(TestFiles::In(tiffDir.path()), QStringList("bill.tif"));
    bool compressed = false;
    QCOMPARE(tiffPages(tiffDir.filePath(QStringLiteral("bill.tif")), &compressed), pages);
    QVERIFY(compressed);
}

// A name typed with one of its kind's extensions, in any letter case, is
// written as typed; one without them gets the kind's extension. The pages
// of a picture export follow the extension used.
void tst_frmBillPreview::typedExtensionIsKept_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // Page n of a picture export; empty for a file of all the pages.
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QByteArray>("start");
    const QByteArray page("<!DOCTYPE html>");
    QTest::newRow("web page, .html") << int(BillExport::Html) << "bill.html"
                                     << "bill.html"
                                     << "" << page;
    QTest::newRow("web page, .HTM") << int(BillExport::Html) << "bill.HTM"
                                    << "bill.HTM"
                                    << "" << page;
    QTest::newRow("web page, none") << int(BillExport::Html) << "bill"
                                    << "bill.htm"
                                    << "" << page;
    // Only the extensions of the chosen kind count. One that belongs to another kind is treated as
    // part of the name, so .htm is added after .txt.
    QTest::newRow("web page after a text's extension") << int(BillExport::Html) << "bill.txt"
                                                       << "bill.txt.htm"
                                                       << "" << page;
    QTest::newRow("jpeg, .jpeg") << int(BillExport::Jpeg) << "bill.jpeg"
                                 << "bill.jpeg"
                                 << "bill_%1.jpeg" << QByteArray("\xFF\xD8");
    QTest::newRow("jpeg, .JPG") << int(BillExport::Jpeg) << "bill.JPG"
                                << "bill.JPG"
                                << "bill_%1.JPG" << QByteArray("\xFF\xD8");
    QTest::newRow("jpeg, none") << int(BillExport::Jpeg) << "bill"
                                << "bill.jpg"
                                << "bill_%1.jpg" << QByteArray("\xFF\xD8");
    // The page number goes in front of the extension that was added, after everything typed:
    // bill.jpg gives bill.jpg.bmp for page 1 and bill.jpg_2.bmp for page 2.
    QTest::newRow("bmp after a jpeg's extension") << int(BillExport::Bmp) << "bill.jpg"
                                                  << "bill.jpg.bmp"
                                                  << "bill.jpg_%1.bmp" << QByteArray("BM");
    QTest::newRow("tiff, .TIFF") << int(BillExport::Tiff) << "bill.TIFF"
                                 << "bill.TIFF"
                                 << "" << QByteArray("II*");
    QTest::newRow("tiff, .tif") << int(BillExport::Tiff) << "bill.tif"
                                << "bill.tif"
                                << "" << QByteArray("II*");
    QTest::newRow("text, .txt") << int(BillExport::Text) << "bill.txt"
                                << "bill.txt"
                                << "" << QByteArray();
    QTest::newRow("text, .TXT") << int(BillExport::Text) << "bill.TXT"
                                << "bill.TXT"
                                << "" << QByteArray();
    QTest::newRow("text, none") << int(BillExport::Text) << "bill"
                                << "bill.txt"
                                << "" << QByteArray();
    QTest::newRow("text after a web page's extension") << int(BillExport::Text) << "bill.htm"
                                                       << "bill.htm.txt"
                                                       << "" << QByteArray();
    QTest::newRow("spreadsheet, .XLSX") << int(BillExport::Excel) << "bill.XLSX"
                                        << "bill.XLSX"
                                        << "" << QByteArray("PK\x03\x04");
}

// The long bill is used for every row, so that a picture export has pages to number and the other
// formats show that they still write one file.
void tst_frmBillPreview::typedExtensionIsKept()
{
    QFETCH(int, format);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, pageName);
    QFETCH(QByteArray, start);
    const auto preview = show(m_print->RenderSaleBill(settledMemberBill(30)));
    const int pages = preview->PageCount();
    QVERIFY(pages >= 3);
    QTemporaryDir dir;
    chooseIn(dir, typed);
    QVERIFY(preview->Export(Format(format)));
    QStringList expected{written};
    // An empty pageName ends the loop at once, which leaves the single written name as the whole
    // expectation.
    for (int n = 2; !pageName.isEmpty() && n <= pages; ++n)
        expected << pageName.arg(n);
    expected.sort();
    QCOMPARE(TestFiles::In(dir.path()), expected);
    for (const QString& file : expected) {
        const QByteArray bytes = TestFiles::Read(dir.filePath(file));
        QVERIFY2(bytes.startsWith(start), qPrintable(file));
        // A text file has no signature, and startsWith with empty bytes is always true. The bill's
        // code is looked for instead, so that an empty file does not pass.
        if (start.isEmpty())
            QVERIFY(QString::fromUtf8(bytes).contains(kCode));
    }
    QVERIFY(m_fx->messenger.messages.isEmpty());
}

// A receipt's files are proposed under its kind and code, in the documents
// folder the first time; its web page, its PDF and its print to PDF are
// titled so.
void tst_frmBillPreview::receiptIsNamedAfterItsKindAndCode()
{
    const auto preview = show(m_print->RenderSaleBill(m_bill));
    // The template's name is established first, because the checks below require that neither the
    // files nor their titles use it.
    QCOMPARE(preview->Pages().Document().page.name, QStringLiteral("frxprt_Sale58"));
    // File names join the kind and the code with an underscore, while titles shown to a reader use
    // a space.
    const QString base = QStringLiteral("收银单_") + kCode;
    const QString caption = QStringLiteral("收银单 ") + kCode;
    // Each dialog's name is taken as proposed.
    QStringList proposed;
    // Returning true without touching fileName accepts the proposal, so each file is written under
    // exactly the name recorded here.
    TfrmBillPreview::SetFileChooser([&](QWidget*, bool, const QString&, const QString&, QString& fileName) {
        proposed << fileName;
        return true;
    });
    QVERIFY(preview->Export(BillExport::Pdf));
    QVERIFY(preview->Export(BillExport::Html));
    QVERIFY(preview->SavePrepared());
    // The second and third proposals lie in the same folder because that is where the first file
    // was just written. This is consistent with the remembered folder and not a separate rule.
    QCOMPARE(proposed, (QStringList{QDir(m_documents).filePath(base + QStringLiteral(".pdf")),
                                    QDir(m_documents).filePath(base + QStringLiteral(".htm")),
                                    QDir(m_documents).filePath(base + QStringLiteral(".kvp"))}));
    QCOMPARE(TestFiles::In(m_documents),
             (QStringList{base + QStringLiteral(".htm"), base + QStringLiteral(".kvp"),
                          base + QStringLiteral(".pdf")}));
    const QByteArray html = TestFiles::Read(QDir(m_documents).filePath(base + QStringLiteral(".htm")));
    QVERIFY2(html.contains((QStringLiteral("<title>") + caption + QStringLiteral("</title>")).toUtf8()),
             html.left(300).constData());
    const QByteArray pdf = TestFiles::Read(QDir(m_documents).filePath(base + QStringLiteral(".pdf")));
    // The title stands in the information dictionary as a string in parentheses. The next check
    // looks for the template's name in the same encoding, since a search for its plain letters
    // could miss it.
    QVERIFY(pdf.contains("/Title " + QByteArray("(") + pdfText(caption) + ")"));
    QVERIFY(!pdf.contains(pdfText(QStringLiteral("frxprt_Sale58"))));

    // Printed on a PDF printer: the job, and so its file, is titled so.
    QPrinter printer(QPrinter::HighResolution);
    // PDF output writes to the named file and needs no printer on the machine. The document name
    // set while printing becomes the title in that file.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = QDir(m_home->path()).filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);
    QVERIFY(BillPrinter::PrintOn(printer, preview->Pages(), 1));
    QCOMPARE(printer.docName(), caption);
    QVERIFY(TestFiles::Read(printed).contains("/Title " + QByteArray("(") + pdfText(caption) + ")"));

    // Opened again, the prepared document keeps the name; opened by an
    // earlier version's file, which has only the template's name, that
    // name is proposed.
    const QByteArray saved = TestFiles::Read(QDir(m_documents).filePath(base + QStringLiteral(".kvp")));
    // The document without a bill name is made from the one just saved by cutting out its title
    // and code attributes. The texts cut must match the writer's output exactly, including the
    // leading space.
    QByteArray earlier = saved;
    earlier.replace(QStringLiteral(" title=\"收银单\"").toUtf8(), "");
    earlier.replace((QStringLiteral(" code=\"") + kCode + QStringLiteral("\"")).toUtf8(), "");
    // A replace that finds nothing passes silently. The smaller size shows that something was
    // really removed, so that the second case below does not quietly repeat the first.
    QVERIFY(earlier.size() < saved.size());
    QTemporaryDir dir;
    QFile old(dir.filePath(QStringLiteral("old.kvp")));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(earlier) == earlier.size());
    old.close();
    // The first case opens the complete document and expects its base name, the second opens the
    // stripped one and expects the template's name.
    for (const auto& [file, name] :
         {std::pair{QDir(m_documents).filePath(base + QStringLiteral(".kvp")), base},
          std::pair{old.fileName(), QStringLiteral("frxprt_Sale58")}}) {
        const auto other = show(m_print->RenderSaleBill(m_bill));
        proposed.clear();
        // The open dialog is answered with the file and the save dialog is cancelled. Nothing is
        // written, but the name proposed for the export has been recorded. The file is captured as
        // a copy of its own because it is a structured binding.
        TfrmBillPreview::SetFileChooser(
            [&, file = file](QWidget*, bool save, const QString&, const QString&, QString& fileName) {
                proposed << fileName;
                if (!save)
                    fileName = file;
                return !save;
            });
        QVERIFY(other->LoadPrepared());
        QVERIFY(!other->Export(BillExport::Pdf));
        // Entry 0 is the proposal of the open dialog and entry 1 that of the export. The folder
        // expected is the one the document was opened from.
        QCOMPARE(proposed.value(1), QDir(QFileInfo(file).absolutePath()).filePath(name + ".pdf"));
    }
    QVERIFY(m_fx->messenger.messages.isEmpty());
}

// base is the expected name without folder and extension. Kind and code are joined when both are
// there, the kind stands alone without a code, and the template's name is used when both are
// empty.
void tst_frmBillPreview::fileDialogsProposeTheBillsName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("base");
    QTest::newRow("receipt") << "收银单"
                             << "000123"
                             << "frxprt_Sale58"
                             << "收银单_000123";
    QTest::newRow("stock bill") << "采购入库单"
                                << "RK0001"
                                << "frxrprt_BuyIn_B5"
                                << "采购入库单_RK0001";
    QTest::newRow("sheet without a code") << "员工服务销售汇总"
                                          << ""
                                          << "frxrpt_EmpSaleTotal"
                                          << "员工服务销售汇总";
    QTest::newRow("prepared by an earlier version") << ""
                                                    << ""
                                                    << "frxrprt_BuyIn_B5"
                                                    << "frxrprt_BuyIn_B5";
    // Each character that a file name cannot hold becomes one underscore: the slash, the colon and
    // the star of RK/03:1* give RK_03_1_.
    QTest::newRow("code a file name cannot hold") << "采购入库单"
                                                  << "RK/03:1*"
                                                  << "frxrprt_BuyIn_B5"
                                                  << "采购入库单_RK_03_1_";
}

// Every file dialog of the preview, for any bill: the save dialogs propose
// the bill's name with their extension, the open dialog its folder.
void tst_frmBillPreview::fileDialogsProposeTheBillsName()
{
    QFETCH(QString, title);
    QFETCH(QString, code);
    QFETCH(QString, templateName);
    QFETCH(QString, base);
    // A document built by hand is enough, because the names come only from its page fields. It
    // needs neither database rows nor a template, and any title and code can be tried.
    TBillDocument doc;
    doc.page.name = templateName;
    doc.page.title = title;
    doc.page.code = code;
    doc.page.widthMm = 80;
    doc.page.heightMm = 100;
    doc.html = QStringLiteral("<html><body><p>单据</p></body></html>");
    const auto preview = show(doc);
    QStringList asked;
    // Every dialog is cancelled after its proposal has been noted. The remembered folder therefore
    // never moves, and all the proposals can be expected in the documents folder.
    TfrmBillPreview::SetFileChooser(
        [&](QWidget*, bool save, const QString&, const QString&, QString& fileName) {
            asked << QStringLiteral("%1 %2").arg(save ? "save" : "open", fileName);
            return false;
        });
    QStringList expected;
    for (const Format f : BillExport::Formats()) {
        QVERIFY(!preview->Export(f));
        expected << QStringLiteral("save ") +
                        QDir(m_documents).filePath(base + "." + BillExport::Extension(f));
    }
    QVERIFY(!preview->SavePrepared());
    expected << QStringLiteral("save ") + QDir(m_documents).filePath(base + ".kvp");
    QVERIFY(!preview->LoadPrepared());
    // The open dialog gets a folder without a file name, unlike the save dialogs.
    expected << QStringLiteral("open ") + m_documents;
    QCOMPARE(asked, expected);
    QVERIFY(TestFiles::In(m_documents).isEmpty());
}

// Each operator's dialogs start in the folder he wrote or opened a file in
// last; the first time, or when that folder is gone, in the documents
// folder. A file that could not be written moves nothing.
void tst_frmBillPreview::foldersAreRememberedPerOperator()
{
    const auto preview = show(m_print->RenderSaleBill(m_bill));
    QString proposed;
    QString answer;
    // An empty answer means Cancel, and an answer is used up by the first dialog. A test step can
    // thus set one answer for one write, and the calls that only look at the proposal write
    // nothing.
    TfrmBillPreview::SetFileChooser([&](QWidget*, bool, const QString&, const QString&, QString& fileName) {
        proposed = fileName;
        if (answer.isEmpty())
            return false;
        fileName = answer;
        answer.clear();
        return true;
    });
    // The folder the next export is proposed in.
    const auto folder = [&](Format f) {
        // The proposal is cleared first so that a dialog that never opened cannot pass with an old
        // value. The export is cancelled, since answer is empty at that point, and its result is
        // ignored. Call this only while no answer is waiting, or it would write a file and move
        // the folder it is meant to report.
        proposed.clear();
        preview->Export(f);
        return QFileInfo(proposed).absolutePath();
    };
    const TCurrentUser cashier = DMSys->CurrentUser();
    const TCurrentUser manager{QStringLiteral("6"), QStringLiteral("店长"), QStringLiteral("1"), QString()};
    QTemporaryDir cashierDir, managerDir, workstationDir;

    QCOMPARE(folder(BillExport::Pdf), m_documents);
    answer = cashierDir.filePath(QStringLiteral("小票"));
    QVERIFY(preview->Export(BillExport::Text));
    QCOMPARE(folder(BillExport::Pdf), cashierDir.path());
    QVERIFY(!preview->LoadPrepared());
    // For opening, the folder itself is proposed, so it is compared directly and not through the
    // folder helper, which would strip its last part.
    QCOMPARE(proposed, cashierDir.path());

    // Another operator starts in the documents folder and keeps his own.
    DMSys->SetCurrentUser(manager);
    QCOMPARE(folder(BillExport::Html), m_documents);
    // Saving a prepared document moves the folder as an export does. The file is also needed
    // further on, when the cashier opens it.
    answer = managerDir.filePath(QStringLiteral("单据.kvp"));
    QVERIFY(preview->SavePrepared());
    QCOMPARE(folder(BillExport::Html), managerDir.path());
    DMSys->SetCurrentUser(cashier);
    QCOMPARE(folder(BillExport::Rtf), cashierDir.path());

    // A file that cannot be written: the folder stays.
    answer = cashierDir.filePath(QStringLiteral("无此文件夹/小票"));
    // The folder named here does not exist inside cashierDir and is not created. The failed write
    // gives one message and must leave the cashier's folder as it was.
    QVERIFY(!preview->Export(BillExport::Text));
    QCOMPARE(m_fx->messenger.messages.size(), 1);
    QCOMPARE(folder(BillExport::Text), cashierDir.path());

    // A folder opened from counts too.
    answer = managerDir.filePath(QStringLiteral("单据.kvp"));
    // The cashier opens the manager's file, so from here on both operators remember the same
    // folder. The last steps depend on that.
    QVERIFY(preview->LoadPrepared());
    QCOMPARE(folder(BillExport::Pdf), managerDir.path());

    // Nobody logged in: the workstation's own folder.
    DMSys->SetCurrentUser({});
    // With nobody logged in there is still the first time to go through: neither operator's folder
    // is taken over.
    QCOMPARE(folder(BillExport::Pdf), m_documents);
    answer = workstationDir.filePath(QStringLiteral("x"));
    QVERIFY(preview->Export(BillExport::Xml));
    QCOMPARE(folder(BillExport::Pdf), workstationDir.path());

    // A folder that is gone: the documents folder again.
    DMSys->SetCurrentUser(cashier);
    QCOMPARE(folder(BillExport::Pdf), managerDir.path());
    // Removing the folder affects both operators at once, because the cashier had opened a file
    // there and the manager had saved one. Each must fall back to the documents folder.
    QVERIFY(managerDir.remove());
    QCOMPARE(folder(BillExport::Pdf), m_documents);
    DMSys->SetCurrentUser(manager);
    QCOMPARE(folder(BillExport::Pdf), m_documents);
}

// ---------------------------------------------------------------- RTF and spreadsheet

// The RTF reads as the print: the title centred and bold, the lines of text
// in their alignment, the tables' columns as wide as on the page (header
// and lines alike, a row's last cell reaching over the columns it spans).
void tst_frmBillPreview::rtfReadsLikeThePrint()
{
    const auto preview = show(m_print->RenderSaleBill(m_bill));
    QTemporaryDir dir;
    chooseIn(dir, QStringLiteral("小票"));
    QVERIFY(preview->Export(BillExport::Rtf));
    const QByteArray rtf = TestFiles::Read(dir.filePath(QStringLiteral("小票.rtf")));
    const TBillPage page = preview->Pages().LaidOutDocument().page;
    // The printable width in twips, 1440 to the inch of 25.4 mm. Paper with 54 mm between its
    // margins gives 3061.
    const int width = qRound((page.widthMm - page.leftMm - page.rightMm) * 1440 / 25.4);

    // RTF gives font sizes in half points, so fs24 is the 12 point title and fs16 the 8 point text
    // below. qc centres a paragraph and ql aligns it left.
    QVERIFY2(
        rtf.contains("\\pard\\qc\\fs24\\b " + SheetFile::RtfText(QStringLiteral("收银单")) + "\\b0\\par\n"),
        rtf.left(600).constData());
    QVERIFY(rtf.contains("\\pard\\qc\\fs16 " + SheetFile::RtfText(QStringLiteral("丽人坊")) + "\\par\n"));
    QVERIFY(rtf.contains("\\pard\\ql\\fs16 " + SheetFile::RtfText(QStringLiteral("顾客签字：____________")) +
                         "\\par\n"));

    // The items' table is 40,12,24,24 on the page; its header is bold.
    const QList<QList<int>> items{rtfEdgesOfRow(rtf, QStringLiteral("消费项目")),
                                  rtfEdgesOfRow(rtf, QStringLiteral("洗剪吹")),
                                  rtfEdgesOfRow(rtf, QStringLiteral("护发素"))};
    for (const QList<int>& edges : items)
        QVERIFY2(
            edgesFollow(edges, {40, 12, 24, 24}, width),
            qPrintable(
                QStringLiteral("%1 of %2").arg(QString::number(edges.value(0)), QString::number(width))));
    // The header cell has the bold switched on and off around its text. The next check looks for
    // an entry's cell without it, so bold running on into the lines would be noticed.
    QVERIFY(rtf.contains("\\pard\\intbl\\ql\\fs16\\b " + SheetFile::RtfText(QStringLiteral("消费项目")) +
                         "\\b0\\cell"));
    QVERIFY(
        rtf.contains("\\pard\\intbl\\ql\\fs16 " + SheetFile::RtfText(QStringLiteral("洗剪吹")) + "\\cell"));
    // The code's table is 34,66, the date's 30,70.
    QVERIFY(edgesFollow(rtfEdgesOfRow(rtf, kCode), {34, 66}, width));
    QVERIFY(edgesFollow(rtfEdgesOfRow(rtf, QStringLiteral("2025-03-05 09:30:00")), {30, 70}, width));

    // A row of fewer cells than the table's columns: its last cell spans
    // the rest; a row without widths (an earlier version's document): its
    // cells alike.
    TBillDocument doc;
    doc.page = page;
    // Builds a table row directly, with texts but no field names, so that the two special shapes
    // below can be tried without a template that produces them.
    const auto cellsRow = [](const QStringList& texts, const QList<int>& widths) {
        TLaidRow row;
        row.kind = QStringLiteral("cells");
        for (const QString& text : texts)
            row.cells.append({text, {}});
        row.widths = widths;
        return row;
    };
    // The two cells meet three columns of 50, 20 and 30: the first cell ends at 50 percent and the
    // second takes 20 and 30 together, which is why the edges are checked against 50 and 50. The
    // other row has three cells and no widths, and each gets a third.
    doc.rows = {cellsRow({QStringLiteral("合计"), QStringLiteral("450.00")}, {50, 20, 30}),
                cellsRow({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}, {})};
    const QByteArray made = BillExport::RtfBytes(doc);
    QVERIFY(edgesFollow(rtfEdgesOfRow(made, QStringLiteral("合计")), {50, 50}, width));
    const QList<int> alike = rtfEdgesOfRow(made, QStringLiteral("甲"));
    QCOMPARE(alike, (QList<int>{width / 3, width * 2 / 3, width}));
}

void tst_frmBillPreview::spreadsheetCellsByFieldFormat_data()
{
    // fields lists what a cell was filled from, each with an optional format after the colon. The
    // rows show that the format of the field, not the look of the text, decides whether the cell
    // becomes a number.
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("numberFormat");
    QTest::newRow("money") << QStringList("收银单主表.应收:0.00") << "450.00" << true << 450.0 << "0.00";
    // The grouping comma has to be read as part of the number: 1,250.50 becomes 1250.5 and keeps
    // the grouped format for display.
    QTest::newRow("money grouped") << QStringList("剩余次数:#,##0.00") << "1,250.50" << true << 1250.5
                                   << "#,##0.00";
    // A format with optional decimals makes a number but sets no number format on the cell, so a
    // count of 1.5 shows as 1.5.
    QTest::newRow("count") << QStringList("数量:0.##") << "1.5" << true << 1.5 << "";
    // As a number this code would lose its leading zeros and turn into 123.
    QTest::newRow("code") << QStringList("收银单主表.单据号") << "000123" << false << 0.0 << "";
    // Sixteen digits are more than a spreadsheet keeps exactly in a number, so the card number
    // must remain text.
    QTest::newRow("card number") << QStringList("收银单主表.会员卡号") << "6222000011112222" << false << 0.0
                                 << "";
    // Two fields share the cell. Although both are money, their joined text is not one number, so
    // the cell stays text.
    QTest::newRow("money with a caption")
        << QStringList{"a:0.00", "b:0.00"} << "1.00 2.00" << false << 0.0 << "";
    // An empty amount stays empty text. A number cell would show a 0 that is not on the print.
    QTest::newRow("money left empty") << QStringList("收银单主表.优惠金额:0.00") << "" << false << 0.0 << "";
}

void tst_frmBillPreview::spreadsheetCellsByFieldFormat()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, number);
    QFETCH(QString, numberFormat);
    TBillDocument doc;
    TLaidRow row;
    row.kind = QStringLiteral("band");
    row.cells = {{text, fields}};
    doc.rows = {row};
    // value(0) gives a default constructed cell when the sheet has no such row or column, so a
    // missing row shows up in the comparisons below instead of as an access out of range.
    const TSheetCell cell = BillExport::Sheet(doc).rows.value(0).value(0);
    QCOMPARE(cell.text, text);
    QCOMPARE(cell.isNumber, isNumber);
    QCOMPARE(cell.number, number);
    QCOMPARE(cell.numberFormat, numberFormat);
}

// Money in the receipt's workbook shows two decimals and stays a number; a
// count stays a plain number, the code text.
void tst_frmBillPreview::spreadsheetMoneyShowsTwoDecimals()
{
    const auto preview = show(m_print->RenderSaleBill(m_bill));
    QTemporaryDir dir;
    chooseIn(dir, QStringLiteral("小票"));
    QVERIFY(preview->Export(BillExport::Excel));
    const QString path = dir.filePath(QStringLiteral("小票.xlsx"));
    const QMap<QString, QString> cells = ReadXlsxCells(path);
    const QMap<QString, QString> formats = ReadXlsxNumberFormats(path);
    // The row of the sheet (from 1) whose first cell is the text.
    const auto rowOf = [&cells](const QString& first) {
        const QString ref = cells.key(first);
        return ref.startsWith(QLatin1Char('A')) ? ref.mid(1) : QString();
    };
    const QString line = rowOf(QStringLiteral("洗剪吹"));
    const QString due = rowOf(QStringLiteral("应收:"));
    const QString code = rowOf(QStringLiteral("单据号:"));
    QVERIFY(!line.isEmpty() && !due.isEmpty() && !code.isEmpty());
    // 洗剪吹 | 1 | 60.00 | 48.00: the count plain, the money in two decimals.
    QCOMPARE((QStringList{cells.value("B" + line), cells.value("C" + line), cells.value("D" + line)}),
             (QStringList{"#1", "#60", "#48"}));
    QVERIFY(!formats.contains("B" + line));
    QCOMPARE(formats.value("C" + line), QStringLiteral("0.00"));
    QCOMPARE(formats.value("D" + line), QStringLiteral("0.00"));
    QCOMPARE(cells.value("B" + due), QStringLiteral("#88"));
    QCOMPARE(formats.value("B" + due), QStringLiteral("0.00"));
    // The code stays text.
    QCOMPARE(cells.value("B" + code), kCode);
    QVERIFY(!formats.contains("B" + code));
}

// format is -1 for the prepared document, which is not one of the export formats. blocker names a
// folder created where a file should go, and failing is the path the message has to name, which
// includes the extension added to the name.
void tst_frmBillPreview::writeFailureLeavesNothing_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("failing");
    // A folder that is not there, or a folder where the file would go.
    QTest::newRow("text, no such folder") << int(BillExport::Text) << "无此文件夹/bill"
                                          << ""
                                          << "无此文件夹/bill.txt";
    QTest::newRow("spreadsheet over a folder") << int(BillExport::Excel) << "bill"
                                               << "bill.xlsx"
                                               << "bill.xlsx";
    QTest::newRow("pdf over a folder") << int(BillExport::Pdf) << "bill"
                                       << "bill.pdf"
                                       << "bill.pdf";
    QTest::newRow("tiff, no such folder") << int(BillExport::Tiff) << "无此文件夹/bill"
                                          << ""
                                          << "无此文件夹/bill.tif";
    // Page 2 cannot be written: page 1 and 3 are not written either.
    QTest::newRow("jpeg, page 2 over a folder") << int(BillExport::Jpeg) << "bill"
                                                << "bill_2.jpg"
                                                << "bill_2.jpg";
    QTest::newRow("prepared document over a folder") << -1 << "bill"
                                                     << "bill.kvp"
                                                     << "bill.kvp";
}

// The long bill is needed for the picture row, whose second page is the one that fails. With a
// single page that file would never be attempted.
void tst_frmBillPreview::writeFailureLeavesNothing()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(QString, blocker);
    QFETCH(QString, failing);
    const auto preview = show(m_print->RenderSaleBill(settledMemberBill(30)));
    QTemporaryDir dir;
    if (!blocker.isEmpty())
        QVERIFY(QDir(dir.path()).mkdir(blocker));
    // The listing already contains the blocking folder. Comparing with it afterwards shows that no
    // page and no leftover file stayed behind, and that the folder itself was not removed.
    const QStringList before = TestFiles::In(dir.path());
    chooseIn(dir, name);
    QVERIFY(!(format < 0 ? preview->SavePrepared() : preview->Export(Format(format))));
    QCOMPARE(m_fx->messenger.messages.size(), 1);
    const QString said = m_fx->messenger.messages.first();
    // Only the start up to the colon is compared. The reason after it comes from the system and
    // may differ between machines.
    QVERIFY2(said.startsWith(QStringLiteral("无法写入文件") + dir.filePath(failing) + QStringLiteral(": ")),
             qPrintable(said));
    QCOMPARE(TestFiles::In(dir.path()), before);
}

void tst_frmBillPreview::cancelInEveryFileDialogWritesNothing()
{
    const auto preview = show(m_print->RenderSaleBill(m_bill));
    const QString shown = preview->Pages().Document().html;
    QTemporaryDir dir;
    TfrmBillPreview::SetFileChooser(
        [&](QWidget*, bool, const QString&, const QString& filter, QString& fileName) {
            m_asked << filter;
            // A usable name is filled in although the dialog is cancelled. The code must go by the
            // returned false and not by whether a name is there.
            fileName = dir.filePath(QStringLiteral("bill"));
            return false;
        });
    for (const Format f : BillExport::Formats())
        QVERIFY(!preview->Export(f));
    QVERIFY(!preview->SavePrepared());
    QVERIFY(!preview->LoadPrepared());
    // Nine export formats, one save and one open of a prepared document. Adding a format changes
    // this number.
    QCOMPARE(m_asked.size(), 11);
    QVERIFY(TestFiles::In(dir.path()).isEmpty());
    QVERIFY(m_fx->messenger.messages.isEmpty());
    QCOMPARE(preview->Pages().Document().html, shown);
}

// ---------------------------------------------------------------- find

void tst_frmBillPreview::findShowsEachPlaceOnItsPage()
{
    const int bill = settledMemberBill(30);
    const auto preview = show(m_print->RenderSaleBill(bill));
    const int pages = preview->PageCount();
    QVERIFY(pages >= 3);
    const QString code = kCode + QStringLiteral("L");
    // Starting on the last page makes the move visible: a find that marked the code but did not
    // turn the page would otherwise pass.
    preview->GoToPage(pages);
    QCOMPARE(preview->CurrentPage(), pages);
    // Without a find nothing on the page has the highlight's colour, so the pixels counted later
    // can only come from the marking.
    QCOMPARE(highlighted(preview->view->grab().toImage()), 0);

    // The bill code, typed and entered: its page shows with the code marked.
    preview->edtFind->setFocus();
    QTest::keyClicks(preview->edtFind, code);
    QTest::keyClick(preview->edtFind, Qt::Key_Return);
    QCOMPARE(preview->FoundPlace().selectedText(), code);
    QCOMPARE(preview->CurrentPage(), 1);
    QCOMPARE(preview->edtPage->text(), QStringLiteral("1"));
    QVERIFY(highlighted(preview->view->grab().toImage()) > 20);
    // The same place drawn straight from the pages, without the preview widget. This separates a
    // marking that is not drawn from one the view fails to show.
    QVERIFY(highlighted(preview->Pages().PageImage(0, 96, {preview->FoundPlace()})) > 20);

    // The last line lands on the last page.
    QVERIFY(preview->FindNext(QStringLiteral("项目30")));
    QCOMPARE(preview->CurrentPage(), pages);

    // A text on every page: each place in turn, page by page, then the
    // first again.
    const QList<QTextCursor> all = preview->Pages().FindAll(QStringLiteral("项目"));
    // There are more than 30 places because the header 消费项目 contains the text as well as the 30
    // added entries.
    QVERIFY(all.size() > 30);
    QList<int> visited;
    // One search more than there are places, so the last one has to wrap around to the first.
    for (int i = 0; i <= all.size(); ++i) {
        QVERIFY(preview->FindNext(QStringLiteral("项目")));
        visited << preview->CurrentPage();
    }
    QCOMPARE(visited.first(), 1);
    QCOMPARE(visited.at(all.size() - 1), pages);
    // The last visit is left out of the order check because it is the wrapped one. A run such as
    // 1, 1, 2, 3, 1 is right: rising through the pages, then back to 1.
    QVERIFY(std::is_sorted(visited.cbegin(), visited.cend() - 1));
    QCOMPARE(visited.last(), 1);
    QVERIFY(m_fx->messenger.messages.isEmpty());

    // A text that is nowhere gives false and exactly one message. The finds before it, including
    // the one that wrapped, must have given none.
    QVERIFY(!preview->FindNext(QStringLiteral("烫染")));
    QCOMPARE(m_fx->messenger.messages, QStringList(QStringLiteral("没有找到“烫染”")));
}

// ---------------------------------------------------------------- prepared documents

void tst_frmBillPreview::preparedDocumentOpensAsPrinted()
{
    // Without this right there would be no 编辑 command at all, and the check that it is disabled
    // after opening would have nothing to look at.
    addRight(5, 705, true);
    const int bill = settledMemberBill(30);
    const auto printed = show(m_print->RenderSaleBill(bill));
    QTemporaryDir dir;
    chooseIn(dir, QStringLiteral("bill"));
    QVERIFY(printed->SavePrepared());
    QCOMPARE(m_asked, QStringList("save " + TfrmBillPreview::PreparedFilter()));
    QCOMPARE(TestFiles::In(dir.path()), QStringList("bill.kvp"));
    // The pages are kept as pictures before anything is deleted, and compared pixel by pixel after
    // opening. The resolution is low to keep this quick and has to be the same on both sides.
    QList<QImage> pages;
    for (int i = 0; i < printed->PageCount(); ++i)
        pages << printed->Pages().PageImage(i, 72);

    // Opened where the bill's data is gone: the pages as they printed.
    TestSql::exec("delete from Sale_BillEntry where intBillID = ?", {bill});
    TestSql::exec("delete from Sale_Bill where intID = ?", {bill});
    TfrmBillPreview::SetFileChooser(
        [&](QWidget*, bool save, const QString&, const QString& filter, QString& name) {
            m_asked << QStringLiteral("%1 %2").arg(save ? "save" : "open", filter);
            name = dir.filePath(QStringLiteral("bill.kvp"));
            return true;
        });
    const auto other = show(m_print->RenderSaleBill(m_bill));
    QVERIFY(other->actEdit && other->actEdit->isEnabled());
    QVERIFY(other->LoadPrepared());
    QCOMPARE(m_asked.last(), "open " + TfrmBillPreview::PreparedFilter());
    QCOMPARE(other->PageCount(), int(pages.size()));
    for (int i = 0; i < pages.size(); ++i)
        QVERIFY2(other->Pages().PageImage(i, 72) == pages.at(i), qPrintable(QString::number(i)));
    // The outline has been refilled for the opened document, since the receipt shown before has
    // fewer pages.
    QCOMPARE(other->lstOutline->count(), int(pages.size()));
    // Nothing to lay out again: no designer.
    QVERIFY(!other->actEdit->isEnabled());
    QVERIFY(m_fx->messenger.messages.isEmpty());
}

// Empty bytes mean that no file is written at all. An empty reason means that its wording comes
// from the XML reader or the system. The check for it is then always true, and only the start of
// the message counts.
void tst_frmBillPreview::openRefusesWhatIsNoPreparedDocument_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a workbook") << QByteArray("PK\x03\x04\x14\x00\x06\x00") << "";
    QTest::newRow("the XML export") << QByteArray("<?xml version=\"1.0\"?><bill template=\"x\"/>")
                                    << "不是预览文档";
    QTest::newRow("a page of no size")
        << QByteArray(
               "<korvane-prepared-bill version=\"1\" template=\"x\" width=\"0\" height=\"0\" left=\"0\""
               " right=\"0\" top=\"0\" bottom=\"0\"><html>x</html></korvane-prepared-bill>")
        << "纸张大小有误";
    // The text ends in the middle of a tag. The attributes before it are complete and valid, so
    // the reader must notice the broken end and not stop after a good first element.
    QTest::newRow("cut short") << QByteArray(
                                      "<korvane-prepared-bill version=\"1\" template=\"x\" width=\"58\""
                                      " height=\"117\" left=\"2\" right=\"2\" top=\"2\" bottom=\"2\"><ht")
                               << "";
    QTest::newRow("no such file") << QByteArray() << "";
}

void tst_frmBillPreview::openRefusesWhatIsNoPreparedDocument()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("单据.kvp"));
    // The file object lives only in this block, so its data is flushed and the file closed before
    // the preview opens it.
    if (!bytes.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const auto preview = show(m_print->RenderSaleBill(m_bill));
    const QString shown = preview->Pages().Document().html;
    chooseIn(dir, QStringLiteral("单据.kvp"));
    QVERIFY(!preview->LoadPrepared());
    QCOMPARE(m_fx->messenger.messages.size(), 1);
    const QString said = m_fx->messenger.messages.first();
    QVERIFY2(said.startsWith(QStringLiteral("无法打开预览文档") + QDir::toNativeSeparators(path) + ": "),
             qPrintable(said));
    QVERIFY2(said.contains(reason), qPrintable(said));
    // A refused file must not disturb the bill on screen. The new document may replace the old one
    // only once it has been read completely.
    QCOMPARE(preview->Pages().Document().html, shown);
}

void tst_frmBillPreview::preparedDocumentFetchesNothing()
{
    // A prepared document that names a picture on this machine: the
    // picture is not read.
    QTemporaryDir dir;
    QImage red(40, 40, QImage::Format_RGB32);
    // A plain red that the receipt itself does not use, so that a single pixel of it on the page
    // would show that the picture had been loaded.
    red.fill(Qt::red);
    const QString picture = dir.filePath(QStringLiteral("red.png"));
    QVERIFY(red.save(picture));
    TBillDocument doc;
    // The fields are the name, the paper of 58 by 117 mm, four margins of 2 mm and whether the
    // page grows. The paper is valid, so the document cannot be refused for its size.
    doc.page = {QStringLiteral("x"), 58, 117, 2, 2, 2, 2, false};
    doc.html =
        QStringLiteral("<html><body><p>%1</p><img src=\"%2\" width=\"100\" height=\"100\"/></body></html>")
            .arg(kCode, QUrl::fromLocalFile(picture).toString());
    QFile file(dir.filePath(QStringLiteral("x.kvp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(doc.ToPrepared());
    file.close();
    const auto preview = show(m_print->RenderSaleBill(m_bill));
    chooseIn(dir, QStringLiteral("x.kvp"));
    // Our layout names no picture: a document that does is refused.
    QVERIFY(!preview->LoadPrepared());
    QVERIFY(m_fx->messenger.messages.value(0).contains(QStringLiteral("预览文档的内容无法识别")));
    // The code is still there because the receipt shown before has stayed. The refused document
    // does not have to be shown for this.
    QVERIFY(preview->Pages().Text().toPlainText().contains(kCode));
    const QImage page = preview->Pages().PageImage(0, 96);
    int reds = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            reds += page.pixel(x, y) == qRgb(255, 0, 0);
    QCOMPARE(reds, 0);
}

// A prepared document keeps how its rows show (alignment, weight, the
// tables' columns); one of an earlier version, without them, opens with
// its rows plain.
void tst_frmBillPreview::preparedDocumentKeepsHowRowsShow()
{
    const TBillDocument doc = m_print->RenderSaleBill(m_bill);
    const TLaidRow& title = doc.rows.first();
    QCOMPARE(title.cells.value(0).text, QStringLiteral("收银单"));
    QCOMPARE(title.align, QStringLiteral("center"));
    QVERIFY(title.bold);
    QCOMPARE(title.size, 12);
    const auto header = std::find_if(doc.rows.cbegin(), doc.rows.cend(),
                                     [](const TLaidRow& row) { return row.kind == QLatin1String("head"); });
    QVERIFY(header != doc.rows.cend());
    QCOMPARE(header->widths, (QList<int>{40, 12, 24, 24}));
    QVERIFY(header->bold);

    TBillDocument read;
    // Writing and reading back must give the same look for every row. The comparison runs over all
    // rows, so an attribute written for tables only would be noticed.
    QVERIFY(TBillDocument::FromPrepared(doc.ToPrepared(), read));
    QCOMPARE(read.rows.size(), doc.rows.size());
    for (int i = 0; i < doc.rows.size(); ++i) {
        QCOMPARE(read.rows.at(i).align, doc.rows.at(i).align);
        QCOMPARE(read.rows.at(i).bold, doc.rows.at(i).bold);
        QCOMPARE(read.rows.at(i).size, doc.rows.at(i).size);
        QCOMPARE(read.rows.at(i).widths, doc.rows.at(i).widths);
    }
    // The XML export names them too.
    QVERIFY(doc.ToXml().contains("kind=\"head\" bold=\"1\" size=\"8\" widths=\"40,12,24,24\""));

    // An earlier version's document.
    QStringList lines = QString::fromUtf8(doc.ToPrepared()).split(QLatin1Char('\n'));
    // Only lines that begin a band element are changed, because the page's own markup may use an
    // align attribute too. This needs the writer to put each band tag at the start of a line, and
    // the next check shows that the widths are really gone.
    for (QString& line : lines)
        if (line.trimmed().startsWith(QLatin1String("<band ")))
            line.remove(QRegularExpression(QStringLiteral(" (align|bold|size|widths)=\"[^\"]*\"")));
    const QString earlier = lines.join(QLatin1Char('\n'));
    QVERIFY(!earlier.contains(QStringLiteral("widths=")));
    // The result is read into the same object as before. The checks below therefore also show that
    // the styles of the first reading do not survive in it.
    QVERIFY(TBillDocument::FromPrepared(earlier.toUtf8(), read));
    QCOMPARE(read.rows.size(), doc.rows.size());
    QVERIFY(std::all_of(read.rows.cbegin(), read.rows.cend(), [](const TLaidRow& row) {
        return row.align.isEmpty() && !row.bold && row.size == 0 && row.widths.isEmpty();
    }));
    QCOMPARE(read.rows.first().cells.value(0).text, QStringLiteral("收银单"));
}

// ---------------------------------------------------------------- pages

void tst_frmBillPreview::pagesKeepTheTemplatesPaper_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QSizeF>("paper");
    QTest::newRow("58 mm receipt") << "frxprt_Sale58" << QSizeF(58, 117);
    QTest::newRow("A4 stock bill") << "frxrprt_BuyIn_A4" << QSizeF(210, 297);
    // Wider than it is high, so the size must be kept as given and not turned to upright paper.
    QTest::newRow("22 x 14 cm stock bill, wider than high") << "frxrprt_SaleOut_2214" << QSizeF(220, 140);
}

void tst_frmBillPreview::pagesKeepTheTemplatesPaper()
{
    QFETCH(QString, templateName);
    QFETCH(QSizeF, paper);
    // The template is rendered without data, since only its paper matters here.
    const TBillPages pages(m_print->Render(templateName, {}));
    QCOMPARE(pages.PageLayout().fullRect(QPageLayout::Millimeter).size(), paper);
    // At 254 dots per inch a millimetre is exactly 10 pixels, so 58 by 117 mm must give 580 by
    // 1170 without rounding.
    const QSize picture = pages.PageImage(0, 254).size();
    QCOMPARE(picture, (paper * 10).toSize());
    // The text is laid out as wide as the paper's printable area.
    const QRectF body = pages.PageLayout().paintRect(QPageLayout::Millimeter);
    // The text document measures its page in units of its own, so the proportions are compared and
    // not the sizes. They agree only if the margins were taken off on all sides.
    QVERIFY(qAbs(pages.Text().pageSize().width() / pages.Text().pageSize().height() -
                 body.width() / body.height()) < 0.01);
}

void tst_frmBillPreview::growingPageHoldsItsContent()
{
    TBillDocument doc;
    // The last value makes the page grow. The 90 mm of height are too little for 40 lines, so the
    // page has to become higher.
    doc.page = {QStringLiteral("x"), 56, 90, 2, 2, 2, 2, true};
    doc.html = QStringLiteral("<html><body>");
    for (int i = 1; i <= 40; ++i)
        doc.html += QStringLiteral("<p>第%1行</p>").arg(i);
    doc.html += QStringLiteral("</body></html>");
    // A ticket that grows is one page as high as its lines.
    const TBillPages grown(doc);
    QCOMPARE(grown.PageCount(), 1);
    const double height = grown.PageLayout().fullRect(QPageLayout::Millimeter).height();
    QVERIFY2(height > 150, qPrintable(QString::number(height)));
    QCOMPARE(grown.PageLayout().fullRect(QPageLayout::Millimeter).width(), 56.0);
    // The grown height is reported by the laid-out document, which is what the RTF test reads its
    // page from. The document passed in keeps its 90 mm, as the second layout below shows.
    QCOMPARE(grown.LaidOutDocument().page.heightMm, height);
    QVERIFY(grown.Text().toPlainText().contains(QStringLiteral("第40行")));
    // Paper of a fixed height takes the lines over several pages.
    doc.page.grows = false;
    QVERIFY(TBillPages(doc).PageCount() > 1);
}

void tst_frmBillPreview::movingThroughPagesOutlineAndZoom()
{
    const auto preview = show(m_print->RenderSaleBill(settledMemberBill(30)));
    const int pages = preview->PageCount();
    QCOMPARE(preview->view->pageCount(), pages);
    QCOMPARE(preview->edtPage->text(), QStringLiteral("1"));
    QCOMPARE(preview->lblPageCount->text().trimmed(), QStringLiteral("/ %1").arg(pages));
    QVERIFY(!preview->actPrior->isEnabled() && preview->actNext->isEnabled());
    preview->actNext->trigger();
    QCOMPARE(preview->CurrentPage(), 2);
    preview->actLast->trigger();
    QCOMPARE(preview->CurrentPage(), pages);
    QVERIFY(!preview->actNext->isEnabled());
    preview->actFirst->trigger();
    QCOMPARE(preview->CurrentPage(), 1);
    // A page number typed.
    preview->edtPage->selectAll();
    QTest::keyClicks(preview->edtPage, QString::number(pages));
    QTest::keyClick(preview->edtPage, Qt::Key_Return);
    QCOMPARE(preview->CurrentPage(), pages);

    // The outline lists the pages; a page picked there shows.
    QVERIFY(!preview->lstOutline->isVisible());
    preview->actOutline->trigger();
    QVERIFY(preview->lstOutline->isVisible());
    QCOMPARE(preview->lstOutline->count(), pages);
    QCOMPARE(preview->lstOutline->item(1)->text(), QStringLiteral("第 2 页"));
    // Page numbers start at 1 and outline rows at 0, so the last page is row pages - 1 and the
    // item at index 1 is page 2. The outline follows the current page even when that changed while
    // it was hidden.
    QCOMPARE(preview->lstOutline->currentRow(), pages - 1);
    preview->lstOutline->setCurrentRow(1);
    QCOMPARE(preview->CurrentPage(), 2);
    preview->actOutline->trigger();
    QVERIFY(!preview->lstOutline->isVisible());

    // Zoom: page width, a percentage, the whole page.
    const auto zoom = [&](const QString& text) { emit preview->cmbZoom->textActivated(text); };
    zoom(QStringLiteral("页宽"));
    QCOMPARE(preview->view->zoomMode(), QPrintPreviewWidget::FitToWidth);
    zoom(QStringLiteral("150%"));
    QCOMPARE(preview->view->zoomMode(), QPrintPreviewWidget::CustomZoom);
    QCOMPARE(preview->view->zoomFactor(), 1.5);
    // A percentage typed without its sign: 80 and Return must give the factor 0.8.
    preview->cmbZoom->setCurrentText(QStringLiteral("80"));
    QTest::keyClick(preview->cmbZoom->lineEdit(), Qt::Key_Return);
    QCOMPARE(preview->view->zoomFactor(), 0.8);
    zoom(QStringLiteral("整页"));
    QCOMPARE(preview->view->zoomMode(), QPrintPreviewWidget::FitInView);

    // Full screen, on and off.
    preview->actFullScreen->trigger();
    QVERIFY(preview->windowState() & Qt::WindowFullScreen);
    preview->actFullScreen->trigger();
    QVERIFY(!(preview->windowState() & Qt::WindowFullScreen));
}

// Esc in full screen leaves it and keeps the preview open; the file bar
// shows the way back while it is on. Outside full screen Esc closes the
// preview.
void tst_frmBillPreview::escapeLeavesFullScreenFirst()
{
    const auto preview = show(m_print->RenderSaleBill(m_bill));
    preview->activateWindow();
    // Esc and F11 reach the dialog as key events and shortcuts, which need an active window.
    QVERIFY(QTest::qWaitForWindowActive(preview.get()));
    // Counts how often the dialog has closed. It must stay at 0 until the last Esc.
    QSignalSpy finished(preview.get(), &QDialog::finished);
    // The print preview widget does not hand out the view that shows the pages, so it is found by
    // its type. It is where the keyboard focus usually lies, and Esc has to work from there.
    auto* pages = preview->view->findChild<QGraphicsView*>();
    QVERIFY(pages);
    auto* exitButton =
        qobject_cast<QToolButton*>(preview->fileBar->widgetForAction(preview->actExitFullScreen));
    QVERIFY(exitButton);
    QCOMPARE(exitButton->text(), QStringLiteral("退出全屏"));
    // Visibility of bar buttons settles in the event loop after the action changes. The retrying
    // check waits for that where a plain one could look too early.
    QTRY_VERIFY(!exitButton->isVisible() && !preview->lblFullScreenHint->isVisible());

    preview->actFullScreen->trigger();
    QVERIFY(preview->isFullScreen());
    QTRY_VERIFY(exitButton->isVisible() && preview->lblFullScreenHint->isVisible());
    QVERIFY(preview->lblFullScreenHint->text().contains(QStringLiteral("Esc")));
    QVERIFY(preview->lblFullScreenHint->text().contains(QStringLiteral("F11")));
    // Esc where the pages are shown, and where the find text is typed.
    for (QWidget* at : {static_cast<QWidget*>(pages), static_cast<QWidget*>(preview->edtFind)}) {
        // The first round finds full screen already on, the second has to turn it on again because
        // Esc has just left it.
        if (!preview->isFullScreen())
            preview->actFullScreen->trigger();
        QVERIFY(preview->isFullScreen());
        QTest::keyClick(at, Qt::Key_Escape);
        QVERIFY(!preview->isFullScreen());
        QVERIFY(preview->isVisible());
        // A QDialog closes on Esc by default. Nothing may have finished here, which shows that the
        // key was used up by leaving full screen.
        QCOMPARE(finished.count(), 0);
        // The command is checkable and must be unchecked again, otherwise the next trigger would
        // switch the wrong way.
        QVERIFY(!preview->actFullScreen->isChecked());
        QTRY_VERIFY(!exitButton->isVisible() && !preview->lblFullScreenHint->isVisible());
    }

    // F11 on and off; the button.
    QTest::keyClick(pages, Qt::Key_F11);
    QVERIFY(preview->isFullScreen());
    QVERIFY(preview->actFullScreen->isChecked());
    QTest::keyClick(pages, Qt::Key_F11);
    QVERIFY(!preview->isFullScreen());
    QTest::keyClick(pages, Qt::Key_F11);
    QTRY_VERIFY(exitButton->isVisible());
    QTest::mouseClick(exitButton, Qt::LeftButton);
    QVERIFY(!preview->isFullScreen());
    QCOMPARE(finished.count(), 0);

    // Full screen left by other means: the command and the way back follow.
    preview->showFullScreen();
    QVERIFY(preview->actFullScreen->isChecked());
    QTRY_VERIFY(exitButton->isVisible());
    preview->showNormal();
    QVERIFY(!preview->actFullScreen->isChecked());
    QTRY_VERIFY(!exitButton->isVisible());

    // A maximised preview is maximised again when full screen ends.
    preview->showMaximized();
    preview->actFullScreen->trigger();
    QTest::keyClick(pages, Qt::Key_Escape);
    QVERIFY(preview->isMaximized());
    QVERIFY(preview->isVisible());
    QCOMPARE(finished.count(), 0);

    // Outside full screen, Esc closes the preview.
    QTest::keyClick(pages, Qt::Key_Escape);
    QCOMPARE(finished.count(), 1);
    // The signal's argument is the dialog's result, so Esc counts as a rejection and not as an
    // accepted dialog.
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    QVERIFY(!preview->isVisible());
}

void tst_frmBillPreview::pageSetupLaysPagesOutAgain()
{
    const auto preview = show(m_print->RenderSaleBill(m_bill));
    const int pages = preview->PageCount();
    // The width of the laid-out text is the measure for both dialogs: unchanged after Cancel, and
    // clearly smaller after the wider margin.
    const double width = preview->Pages().Text().pageSize().width();
    // The setup opens on the bill's paper; Cancel changes nothing.
    QSizeF shown;
    // The answer is arranged before the command is triggered, because the setup runs modally and
    // trigger does not return until the dialog is closed. The same holds for the second dialog and
    // for the designer in editByTheOperatorsRight.
    auto cancel = whenModal<TfrmBillPageSetup>([&](TfrmBillPageSetup* d) {
        shown = QSizeF(d->edtWidth->value(), d->edtHeight->value());
        d->reject();
    });
    preview->actPageSetup->trigger();
    QCOMPARE(shown, QSizeF(58, 117));
    QCOMPARE(preview->Pages().Text().pageSize().width(), width);
    // Margins that leave no paper are refused; a wider left margin then:
    // narrower lines, more slips, the paper as it was.
    auto setup = whenModal<TfrmBillPageSetup>([](TfrmBillPageSetup* d) {
        // The first accept is refused with a message and leaves the dialog open, so the same call
        // can put in 20 and accept again. Only that second value reaches the pages.
        d->edtLeft->setValue(50);
        d->accept();
        QVERIFY(d->isVisible());
        d->edtLeft->setValue(20);
        d->accept();
    });
    preview->actPageSetup->trigger();
    QCOMPARE(m_fx->messenger.messages, QStringList(QStringLiteral("边距太大，纸张上没有可打印的地方。")));
    QCOMPARE(preview->Pages().PageLayout().fullRect(QPageLayout::Millimeter).size(), QSizeF(58, 117));
    QCOMPARE(preview->Pages().PageLayout().margins(QPageLayout::Millimeter).left(), 20.0);
    QVERIFY(preview->Pages().Text().pageSize().width() < width * 0.8);
    QVERIFY(preview->PageCount() > pages);
    // The view and the page count beside the number field must both follow the new layout.
    QCOMPARE(preview->view->pageCount(), preview->PageCount());
    QCOMPARE(preview->lblPageCount->text().trimmed(), QStringLiteral("/ %1").arg(preview->PageCount()));
    // What is exported is what is shown.
    QTemporaryDir dir;
    chooseIn(dir, QStringLiteral("bill"));
    QVERIFY(preview->Export(BillExport::Bmp));
    // BMP writes one file per page, so the number of files shows whether the export used the new
    // layout or the old one.
    QCOMPARE(TestFiles::In(dir.path()).size(), preview->PageCount());
}

// ---------------------------------------------------------------- edit

void tst_frmBillPreview::editByTheOperatorsRight_data()
{
    QTest::addColumn<int>("right"); // 1 write, 2 read, 0 none
    QTest::newRow("may change the runtime parameters") << 1;
    QTest::newRow("may only read them") << 2;
    QTest::newRow("no right") << 0;
}

void tst_frmBillPreview::editByTheOperatorsRight()
{
    QFETCH(int, right);
    // With 0 no entry is made for the purview at all, which is a different case from an entry that
    // allows reading only.
    if (right)
        addRight(5, 705, right == 1);
    // The right on another window does not count.
    addRight(5, 704, true);
    const auto preview = show(m_print->RenderSaleBill(m_bill));
    // Without the right to write, the command is not merely disabled: it does not exist, so the
    // pointer is null. Code that uses actEdit has to check it first.
    QCOMPARE(preview->actEdit != nullptr, right == 1);
    const auto captions = [&] {
        QStringList texts;
        for (QAction* a : preview->fileBar->actions())
            texts << a->text();
        return texts;
    }();
    // The file bar is checked on its own, since a command can exist without being placed on it, or
    // the other way round.
    QCOMPARE(captions.contains(QStringLiteral("编辑")), right == 1);
    if (right != 1)
        return;
    QVERIFY(preview->actEdit->isEnabled());
    const QString shown = preview->Pages().Document().html;
    bool opened = false;
    // No test editor is set here, so the command must open the real designer. Rejecting it leaves
    // the bill exactly as it was shown.
    auto designer = whenModal<TfrmBillDesigner>([&](TfrmBillDesigner* d) {
        opened = true;
        d->reject();
    });
    preview->actEdit->trigger();
    QVERIFY(opened);
    QCOMPARE(preview->Pages().Document().html, shown);
}

// Each template is reduced to one band with the word 改过 and the bill's code, so a new layout is
// recognised by its whole text. height is that of the paper first printed on.
void tst_frmBillPreview::editLaysTheBillOutAgain_data()
{
    QTest::addColumn<bool>("ticket");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("height");
    QTest::newRow("receipt") << false << "<report><band>改过 [收银单主表.单据号]</band></report>" << 117.0;
    QTest::newRow("58 mm ticket of five lines")
        << true << "<report><band>改过 [单据主表.单据号]</band></report>" << 215.6;
}

void tst_frmBillPreview::editLaysTheBillOutAgain()
{
    QFETCH(bool, ticket);
    QFETCH(QString, text);
    QFETCH(double, height);
    // Granted before the preview is created, so that the 编辑 command exists to be triggered.
    addRight(5, 705, true);
    const TBillDocument doc = ticket ? m_print->RenderMaterialBill(stockTicket(), "frxrprt_SaleOut_58")
                                     : m_print->RenderSaleBill(m_bill);
    const auto preview = show(doc);
    const QString code = ticket ? QStringLiteral("CK0001") : kCode;
    std::shared_ptr<const TRenderSource> edited;
    // Stands in for the designer: it stores a template under the name the bill was printed with
    // and returns true for saved. The source is kept to compare it with the document's.
    TfrmBillPreview::Editor() = [&](std::shared_ptr<const TRenderSource> source, QWidget*) {
        edited = source;
        // Opening a file for writing does not create its folder, so that comes first. The file is
        // closed when the lambda returns, before the preview reads the template again.
        QDir().mkpath(m_print->TemplateFolder());
        QFile own(m_print->TemplateFile(source->templateName));
        own.open(QIODevice::WriteOnly);
        own.write(text.toUtf8());
        return true;
    };
    // The bill is laid out again from what it was printed from, not the
    // database.
    TestSql::exec("delete from Sale_Bill");
    TestSql::exec("delete from Material_Bill");
    preview->actEdit->trigger();
    // Two shared pointers are equal only if they point to the same object, so the editor must get
    // the very source of the document and not a copy.
    QCOMPARE(edited, doc.source);
    QCOMPARE(preview->Pages().Text().toPlainText().trimmed(), QStringLiteral("改过 ") + code);
    // The text has shrunk to one line but the ticket keeps its 215.6 mm, and the receipt its 117.
    QCOMPARE(preview->Pages().PageLayout().fullRect(QPageLayout::Millimeter).height(), height);
    QCOMPARE(preview->view->pageCount(), 1);
    QVERIFY(preview->actEdit->isEnabled());

    // Not saved: the bill stays as it is.
    TfrmBillPreview::Editor() = [](std::shared_ptr<const TRenderSource>, QWidget*) { return false; };
    // The stored template is removed as well. If the preview laid the bill out again in spite of
    // the false answer, the changed text would disappear and the comparison below would fail.
    QFile::remove(m_print->TemplateFile(doc.source->templateName));
    preview->actEdit->trigger();
    QCOMPARE(preview->Pages().Text().toPlainText().trimmed(), QStringLiteral("改过 ") + code);
    QVERIFY(m_fx->messenger.messages.isEmpty());
}

// ---------------------------------------------------------------- pictures

void tst_frmBillPreview::shots()
{
    const QString dir = qEnvironmentVariable("KORVANE_SHOTS");
    if (dir.isEmpty())
        QSKIP("set KORVANE_SHOTS to a folder for the pictures");
    // With the right granted, the pictures show the file bar with its 编辑 command.
    addRight(5, 705, true);
    const int stock = insert("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate)"
                             " values (1, 'RK0001', '2025-03-05 00:00:00')");
    for (int i = 1; i <= 8; ++i)
        insert("insert into Material_BillEntry (intBillID, vhrMaterialCode, vhrMaterialName, vhrUnitName,"
               " decAmount, decPrice, decTotal) values (?, ?, ?, '瓶', 2, 35, 70)",
               {stock, QStringLiteral("P%1").arg(i), QStringLiteral("护发精油%1号").arg(i)});
    const QList<QPair<QString, TBillDocument>> bills{
        {QStringLiteral("preview_receipt.png"), m_print->RenderSaleBill(m_bill)},
        {QStringLiteral("preview_stock.png"), m_print->RenderMaterialBill(stock, "frxrprt_BuyIn_A4")}};
    for (const auto& [name, doc] : bills) {
        const auto preview = show(doc);
        preview->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        // Finding the code first puts the highlight into the picture. Each bill is searched for
        // its own code.
        QVERIFY(preview->FindNext(name.contains("receipt") ? kCode : QStringLiteral("RK0001")));
        QVERIFY(preview->grab().save(QDir(dir).filePath(name)));
    }
    // Full screen, with its way back.
    const auto preview = show(m_print->RenderSaleBill(m_bill));
    preview->actFullScreen->trigger();
    // The window system may take a moment to apply the new state, and a picture taken at once
    // could still show the old window.
    QTest::qWait(300);
    QVERIFY(preview->isFullScreen());
    QVERIFY(preview->grab().save(QDir(dir).filePath(QStringLiteral("preview_fullscreen.png"))));
    // The receipt's exports, to be read in their programs.
    for (const Format f : {BillExport::Rtf, BillExport::Excel, BillExport::Pdf, BillExport::Html})
        QVERIFY(
            preview->ExportTo(f, QDir(dir).filePath(QStringLiteral("receipt.") + BillExport::Extension(f))));
}

KORVANE_TEST_MAIN(tst_frmBillPreview)

} // namespace tst_frmBillPreview_unit

#include "tst_frmBillPreview.moc"
