// Files that come from outside the program: a template copied into the
// program folder's FReports and a prepared document opened with 打开. Bad
// or hostile ones are refused with a message naming the file (the built-in
// template prints instead), nothing they name is read from the disk, and
// what the program saves itself opens again. A receipt prints long card
// numbers as they are.
#include "sales/BillMarkup.h"
#include "sales/DMBillPrint.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/BillExport.h"
#include "sales/ui/BillPages.h"
#include "sales/ui/frmBillPreview.h"

#include "core/testsupport/TestRegistry.h"
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tst_BillFilesFromOutside_unit {

using AccountTest::insert;

namespace {

// Number of the first bill this program run inserts; settledMemberBill adds a counter to later
// ones, so a search for this text also matches those. The data functions put it into prepared
// markup as well.
const QString kCode = QStringLiteral("XS20250305009");

// Tells whether anything opened a file while it was watched.
class TOpenWatch
{
public:
    // Events are queued from the moment the watch is added, so an instance has to be made after
    // the file is written and before the code under test runs. IN_NONBLOCK matters because Opened
    // reads in the good case too, when the queue is empty, and would otherwise wait forever.
    explicit TOpenWatch(const QString& path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Ends the program instead of going on, because a watch that was not set up would report
        // nothing and the "not opened" checks would pass without having tested anything.
        if (m_fd < 0 || inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS) < 0)
            qFatal("cannot watch %s", qPrintable(path));
    }
    // Closing the descriptor also removes the watch in the kernel.
    ~TOpenWatch() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    TOpenWatch(const TOpenWatch&) = delete;
    TOpenWatch& operator=(const TOpenWatch&) = delete;

    // A queued event makes read return its length; an empty queue gives -1, which counts as not
    // opened. Reading takes the events out of the queue, so a second call tells only about what
    // happened since the first.
    bool Opened() const
    {
        // One event with the longest file name fits well within this buffer; a buffer too small
        // for the next event would make read fail and look like an unopened file.
        char events[4096];
        return ::read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
};

// A picture the test owns, that a hostile file names.
QString ownPicture(const QTemporaryDir& dir)
{
    // A real, loadable picture is written so that any attempt to show it would succeed and be seen
    // by the watch. The file lives in the caller's temporary folder and goes with it.
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("red.png"));
    red.save(path);
    return path;
}

QByteArray repeated(const QByteArray& part, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// A receipt template of the 58 mm kind with the body given.
QByteArray receiptTemplate(const QByteArray& body, const QByteArray& reportAttributes = {})
{
    // The extra attributes are pasted directly behind the size, so they have to bring their own
    // leading space. The body is pasted as raw XML. The first band prints the bill number alone,
    // without any other text, which lets a test tell this template's output from the built-in
    // one's.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"frxprt_Sale58\" size=\"8\"" +
           reportAttributes + ">\n<band>[收银单主表.单据号]</band>\n" + body + "\n</report>\n";
}

// A prepared document of the page and markup given.
QByteArray prepared(const QByteArray& html, const QByteArray& page = "width=\"58\" height=\"117\"",
                    const QByteArray& rows = {})
{
    // The markup is escaped and travels as text inside the html element, while page and rows go in
    // as raw XML. Markup that is itself wrong therefore leaves the outer XML well formed: an
    // unknown entity arrives as &amp;bogus; and comes to light when the inner markup is looked at.
    return "<?xml version=\"1.0\"?>\n<korvane-prepared-bill version=\"1\" template=\"frxprt_Sale58\" " +
           page + " left=\"2\" right=\"2\" top=\"2\" bottom=\"2\"><html>" +
           QString::fromUtf8(html).toHtmlEscaped().toUtf8() + "</html><rows>" + rows +
           "</rows></korvane-prepared-bill>\n";
}

// The data rows are built before the test function has its temporary folder, so they carry this
// marker and the test replaces it with the picture's file URL.
QByteArray picturePlaceholder()
{
    return "@PICTURE@";
}

// Files that are no ordinary files, and a file larger than its bound.
const QByteArray kPipe = "@PIPE@";
// Becomes a symbolic link to a device that delivers zeros without end, so reading it until the end
// would not finish.
const QByteArray kEndless = "@ENDLESS@";
// Becomes a file whose length alone is past the bound; as a hole it takes next to no disk space,
// even for the 65536KB bound.
const QByteArray kSparse = "@SPARSE@";

// Puts the bytes at the path, or the kind of file they name.
bool putFile(const QString& path, const QByteArray& bytes, qint64 bound)
{
    // The markers are compared with the whole content, so ordinary bytes cannot be mistaken for
    // one. A pipe without a writer blocks whoever opens it for reading in the ordinary way, so a
    // reader has to look at the kind of file first.
    if (bytes == kPipe)
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (bytes == kEndless)
        return QFile::link(QStringLiteral("/dev/zero"), path);
    // The file is closed when this goes out of scope, so its bytes are on disk before the caller
    // lets the program read it.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A file past the bound, all of it a hole.
    if (bytes == kSparse)
        return f.resize(bound + 1);
    // A short write or a failure, which returns -1, both give false, so a test does not go on with
    // half a file.
    return f.write(bytes) == bytes.size();
}

} // namespace

class tst_BillFilesFromOutside : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void templatesFromOutside_data();
    void templatesFromOutside();
    void largeFiguresWithinMoneysRangePrint_data();
    void largeFiguresWithinMoneysRangePrint();
    void preparedDocumentsFromOutside_data();
    void preparedDocumentsFromOutside();
    void whatThePreviewSavesOpensAgain_data();
    void whatThePreviewSavesOpensAgain();
    void aLongTicketGoesOnOnFurtherPages();
    void aBillPastItsBoundIsNotPrinted();
    void picturesOfTheLargestPageStayWithinBounds();
    void receiptsPrintLongCardNumbers_data();
    void receiptsPrintLongCardNumbers();

private:
    // Inserts a settled bill with its entries and one payment and returns its id; each call makes
    // a further bill under a new number.
    int settledMemberBill(const QString& cardNumber, int lines = 0);

    // Declared before m_print, so that even without cleanup the fixture is destroyed after the
    // print module that works on its data.
    std::unique_ptr<SaleFixture> m_fx;
    std::unique_ptr<TDMBillPrint> m_print;
    int m_bill = 0;
};

// Each data row runs on a fresh fixture and print module. The fixture comes first, because the
// settings and inserts that follow need what it sets up.
void tst_BillFilesFromOutside::init()
{
    m_fx = std::make_unique<SaleFixture>();
    m_print = std::make_unique<TDMBillPrint>();
    m_print->LoadPrintSettings();
    // The global has to point at this instance while a test runs, and cleanup takes it back before
    // the instance is destroyed.
    DMBillPrint = m_print.get();
    insert("insert into UseCompany (vhrName, vhrAddress, vhrLinkTel) values ('丽人坊', '花园路1号', "
           "'88886666')");
    m_bill = settledMemberBill(QStringLiteral("C0001"));
}

void tst_BillFilesFromOutside::cleanup()
{
    // The chooser is static and the tests install lambdas that hold a reference to a local path,
    // so it must not outlive the test function that set it.
    TfrmBillPreview::SetFileChooser({});
    // Cleared before the reset below, so the global does not point at a destroyed object at any
    // time.
    DMBillPrint = nullptr;
    m_print.reset();
    m_fx.reset();
}

int tst_BillFilesFromOutside::settledMemberBill(const QString& cardNumber, int lines)
{
    // Static, so the numbering runs on through all tests and rows of the process. The first bill
    // gets the plain code; for the second, made++ yields 1 and made is then 2, which gives the
    // code with 2 appended.
    static int made = 0;
    const int bill =
        insert("insert into Sale_Bill (vhrBillCode, intBuyerType, vhrBuyerName, vhrBuyerCardCode,"
               " decSaleTotal, decDiscountTotal, decPreferentialMoney, decAccountReceivable,"
               " vhrFillMan, dtmFillDate, dtmCreateTime, intIsAccount)"
               " values (?, 3, '张三', ?, 100, 88, 0, 88, '收银员', '2025-03-05 00:00:00',"
               " '2025-03-05 09:30:00', 1)",
               {made++ ? kCode + QString::number(made) : kCode, cardNumber});
    // The two standard entries of 44 add up to the 88 receivable in the bill row. Further lines
    // requested by a caller add 44 each without changing the totals stored in the bill.
    for (int i = 0; i < 2 + lines; ++i)
        insert("insert into Sale_BillEntry (intBillID, intItemType, vhrItemCode, vhrItemName, decAmount,"
               " decPrice, decTotal, decDiscount, decDiscountTotal, vhrEmployeeName)"
               " values (?, 1, ?, ?, 1, 44, 44, 1, 44, '李四')",
               {bill, QStringLiteral("X%1").arg(i), QStringLiteral("项目%1").arg(i)});
    // A single payment of 88 settles the whole receivable.
    insert(
        "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decMoneyCardSurplus)"
        " values (1, ?, 2, 88, 412)",
        {bill});
    return bill;
}

// ---------------------------------------------------------------- templates

void tst_BillFilesFromOutside::templatesFromOutside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // Written with entities because it is placed inside an XML attribute; once the XML is read, it
    // is an ordinary img element again.
    const QByteArray picture =
        "&lt;img src=&quot;" + picturePlaceholder() + "&quot; width=&quot;90&quot;&gt;";
    // After XML reading, the align value ends in a quote and a closing bracket followed by the img
    // element. Pasted unescaped into the generated markup it would close its attribute and the
    // picture would become an element of the page, so the value is refused as an alignment.
    QTest::newRow("align carrying markup")
        << receiptTemplate("<band align=\"center;&quot;&gt;" + picture + "&lt;p x=&quot;\">x</band>")
        << "对齐方式";
    // Five thousand levels against a bound of 6, deep enough to trouble a reader that recurses
    // without counting.
    QTest::newRow("nested five thousand deep")
        << receiptTemplate(repeated("<rows>", 5000) + repeated("</rows>", 5000)) << "元素嵌套超过6层";
    // Seven blocks also exceed six levels, yet the message expected is that of the repeat rule.
    // With the two entries of the bill, blocks repeating inside each other could double at each
    // level, 2 to the power of 7 being 128.
    QTest::newRow("repeated blocks inside repeated blocks")
        << receiptTemplate(repeated("<rows dataset=\"收银单明细表\">", 7) + "<band>[项目名称]</band>" +
                           repeated("</rows>", 7))
        << "按数据集重复的元素不能放在另一个按数据集重复的元素里";
    // 10000 millimetres on both sides; the width is the side the message has to name.
    QTest::newRow("paper of ten metres")
        << receiptTemplate({},
                           " width=\"10000\" height=\"10000\" left=\"2\" right=\"2\" top=\"2\" bottom=\"2\"")
        << "纸张的宽度";
    // The blank inside the figure must not be skipped or end the number at 5; the message quotes
    // the value as written.
    QTest::newRow("paper that is no number")
        << receiptTemplate({}, " width=\"5 8\" height=\"117\"") << "width“5 8”不是数字";
    QTest::newRow("size of ten thousand points")
        << receiptTemplate("<band size=\"10000\">x</band>") << "字号10000应在 1 到 72 之间";
    QTest::newRow("widths that are no numbers")
        << receiptTemplate("<table widths=\"a,b\"><cells>x|y</cells></table>") << "列宽“a,b”";
    // The padding sits in an XML comment, so the template is well formed and its length of over
    // 2048KB is the one thing to refuse.
    QTest::newRow("a file of two megabytes")
        << receiptTemplate("<!-- " + QByteArray(2 * 1024 * 1024, 'x') + " -->") << "文件超过1024KB";
    // 1000000000000001 is refused, while the figures near 900000000000000 in
    // largeFiguresWithinMoneysRangePrint have to print. Each operand is a plain figure; it is the
    // sum that the message quotes as out of range.
    QTest::newRow("a sum past money's range") << receiptTemplate("<band>[1 + 1000000000000000]</band>")
                                              << "字段“1 + 1000000000000000”的数值超出金额范围";
    // The same rule below nought, and for an expression that decides whether a band is shown
    // instead of being printed.
    QTest::newRow("a condition summing below money's range")
        << receiptTemplate("<band if=\"-1 + -1000000000000000\">x</band>")
        << "字段“-1 + -1000000000000000”的数值超出金额范围";
    // The length is given because the header contains zero bytes: without it the array would end
    // after the first 8 of these 16 bytes.
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "";
    QTest::newRow("a pipe") << kPipe << "不是文件";
    QTest::newRow("a link to a device that never ends") << kEndless << "不是文件";
    QTest::newRow("a file of one byte past the bound") << kSparse << "文件超过1024KB";
}

void tst_BillFilesFromOutside::templatesFromOutside()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir own;
    // The picture has to exist before the watch below is set, or writing it would count as opening
    // it.
    const QString picture = ownPicture(own);
    // Rows without the marker pass through unchanged.
    bytes.replace(picturePlaceholder(), QUrl::fromLocalFile(picture).toString().toUtf8());
    const QString file = m_print->TemplateFile(QStringLiteral("frxprt_Sale58"));
    QVERIFY(QDir().mkpath(m_print->TemplateFolder()));
    // The file has to be in place before RenderSaleBill is called, since format 1 looks for its
    // template under this name.
    QVERIFY(putFile(file, bytes, BillLimits::MaxTemplateBytes));
    const TOpenWatch watch(picture);
    QElapsedTimer clock;
    clock.start();
    // The receipt prints from the built-in template, and the cashier is told
    // which file is wrong and why.
    const TBillDocument doc = m_print->RenderSaleBill(m_bill, 1);
    // Laying out the pages belongs to the watched part: a text document loads its pictures during
    // layout, so a picture that slipped into the markup would be opened here and not in the
    // rendering above.
    const TBillPages pages(doc);
    // Exactly one message: the file is reported, and the printing that follows from the built-in
    // template adds no further complaint.
    QCOMPARE(m_fx->messenger.messages.size(), 1);
    const QString said = m_fx->messenger.messages.first();
    QVERIFY2(said.startsWith(QStringLiteral("打印格式文件有误: ") + QDir::toNativeSeparators(file)),
             qPrintable(said));
    QVERIFY2(said.contains(reason), qPrintable(said));
    QVERIFY(said.endsWith(QStringLiteral("将使用系统内置的打印格式。")));
    QVERIFY(pages.Text().toPlainText().contains(kCode));
    // The templates from receiptTemplate print the number without this word, so finding it shows
    // that the built-in template was used.
    QVERIFY(pages.Text().toPlainText().contains(QStringLiteral("收银单")));
    QVERIFY(!watch.Opened());
    // A bad file is refused at once, whatever it asks for.
    qInfo("refused in %lld ms", clock.elapsed());
    // A wide limit that a slow machine meets, while reading an endless device or multiplying
    // blocks would not.
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
}

void tst_BillFilesFromOutside::largeFiguresWithinMoneysRangePrint_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("printed");
    // 500000000000000 + 400000000000000 + 22.5 is 900000000000022.5, and the format behind the
    // colon prints it with two decimals. The half shows that the decimals survive at this size.
    QTest::newRow("nine hundred million million") << "500000000000000 + 400000000000000 + 22.5:0.00"
                                                  << "900000000000022.50";
    QTest::newRow("below nought") << "-500000000000000 + -400000000000000:0.00"
                                  << "-900000000000000.00";
    // The standard bill has two entries of 44, so the sum is 88, and 88 + 99999999999912 gives
    // 100000000000000.
    QTest::newRow("the bill's lines") << "SUM(收银单明细表.金额) + 99999999999912:0.00"
                                      << "100000000000000.00";
}

void tst_BillFilesFromOutside::largeFiguresWithinMoneysRangePrint()
{
    // Sums money can hold print from the file as the figures they are.
    QFETCH(QString, expression);
    QFETCH(QString, printed);
    QVERIFY(QDir().mkpath(m_print->TemplateFolder()));
    QVERIFY(putFile(m_print->TemplateFile(QStringLiteral("frxprt_Sale58")),
                    receiptTemplate("<band>合计:[" + expression.toUtf8() + "]</band>"),
                    BillLimits::MaxTemplateBytes));
    const QString text = TBillPages(m_print->RenderSaleBill(m_bill, 1)).Text().toPlainText();
    // No message means the template was accepted; otherwise the built-in one would have printed in
    // its place.
    QVERIFY2(m_fx->messenger.messages.isEmpty(), qPrintable(m_fx->messenger.messages.join('\n')));
    // The label directly before the figure fixes where it starts, so a figure with extra leading
    // digits or a lost sign does not match.
    QVERIFY2(text.contains(QStringLiteral("合计:") + printed), qPrintable(text));
}

// ---------------------------------------------------------------- prepared documents

void tst_BillFilesFromOutside::preparedDocumentsFromOutside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // A paragraph the markup check accepts, so that in the rows using it the refusal comes from
    // the part added around it.
    const QByteArray p = "<p style=\"margin:0;font-size:9pt;\">" + kCode.toUtf8() + "</p>";
    // The message names the position of a table, so the nesting is refused as misplaced markup
    // before any layout has to work through thirty levels.
    QTest::newRow("tables nested thirty deep")
        << prepared("<html><body>" + repeated("<table><tr><td>", 30) + "x" +
                    repeated("</td></tr></table>", 30) + "</body></html>")
        << "元素“table”的位置不对";
    // This row and the three after it name the same picture file in four ways: as an element, in a
    // style, in an attribute and as a style sheet. Each is refused by the name of the element or
    // attribute, without a look at where the path leads.
    QTest::newRow("a picture at a path of this machine")
        << prepared("<html><body>" + p + "<img src=\"" + picturePlaceholder() + "\"/></body></html>")
        << "无法识别的元素“img";
    QTest::newRow("a picture behind a style") << prepared("<html><body><p style=\"background-image:url(" +
                                                          picturePlaceholder() + ")\">x</p></body></html>")
                                              << "无法识别的属性 style";
    QTest::newRow("a picture behind an attribute")
        << prepared("<html><body background=\"" + picturePlaceholder() + "\">" + p + "</body></html>")
        << "无法识别的属性 background";
    QTest::newRow("a link to a style sheet")
        << prepared("<html><link rel=\"stylesheet\" href=\"" + picturePlaceholder() + "\"/><body>" + p +
                    "</body></html>")
        << "无法识别的元素“link";
    QTest::newRow("an entity of its own") << prepared("<html><body><p>&bogus;</p></body></html>") << "&bogus";
    QTest::newRow("a page of ten by ten metres")
        << prepared("<html><body>" + p + "</body></html>", "width=\"10000\" height=\"10000\"")
        << "纸张大小有误";
    QTest::newRow("a page of no size")
        << prepared("<html><body>" + p + "</body></html>", "width=\"0\" height=\"0\"") << "纸张大小有误";
    // One row more than the 20000 allowed, each of them valid by itself.
    QTest::newRow("more lines than a bill has")
        << prepared("<html><body>" + p + "</body></html>", "width=\"58\" height=\"117\"",
                    repeated("<band name=\"Band1\" kind=\"band\"><cell>x</cell></band>", 20001))
        << "预览文档超过20000行";
    // Well-formed XML with another root element, so it is the root that tells it is no prepared
    // document.
    QTest::newRow("the XML export of a bill")
        << QByteArray("<?xml version=\"1.0\"?><bill template=\"x\"/>") << "文件不是预览文档";
    QTest::newRow("a workbook") << QByteArray("PK\x03\x04\x14\x00\x06\x00") << "文件不是预览文档";
    // The text is the phrase the test forbids in the message, but without its full stop, so the
    // file's own content cannot be confused with the parser's words.
    QTest::newRow("plain text") << QByteArray("需要开始标记") << "文件不是预览文档";
    QTest::newRow("a pipe") << kPipe << "不是文件";
    QTest::newRow("a link to a device that never ends") << kEndless << "不是文件";
    QTest::newRow("a file of one byte past the bound") << kSparse << "文件超过65536KB";
    // The first 200 bytes hold the complete start tag of the root and break off inside the escaped
    // markup. The file is therefore recognised as a prepared document and reported as damaged,
    // unlike the rows above that are not one at all.
    QTest::newRow("cut short") << prepared("<html><body>" + p + "</body></html>").left(200)
                               << "预览文档已损坏";
}

void tst_BillFilesFromOutside::preparedDocumentsFromOutside()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString picture = ownPicture(dir);
    bytes.replace(picturePlaceholder(), QUrl::fromLocalFile(picture).toString().toUtf8());
    const QString path = dir.filePath(QStringLiteral("收到的单据.kvp"));
    QVERIFY(putFile(path, bytes, BillLimits::MaxPreparedBytes));
    // The preview shows a good bill first, so the test can see that a refused file leaves it
    // alone.
    TfrmBillPreview preview(m_print->RenderSaleBill(m_bill));
    const QString shown = preview.Pages().Document().html;
    // Stands in for the file dialog. It ignores its other arguments and answers with the path,
    // which is held by reference and so has to stay alive until the load is done.
    TfrmBillPreview::SetFileChooser([&path](QWidget*, bool, const QString&, const QString&, QString& name) {
        name = path;
        return true;
    });
    // Set after the preview was built, so that just the loading is observed.
    const TOpenWatch watch(picture);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!preview.LoadPrepared());
    qInfo("refused in %lld ms", clock.elapsed());
    // A bad file is refused at once, whatever it asks for.
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_fx->messenger.messages.size(), 1);
    const QString said = m_fx->messenger.messages.first();
    QVERIFY2(said.startsWith(QStringLiteral("无法打开预览文档") + QDir::toNativeSeparators(path) + ": "),
             qPrintable(said));
    QVERIFY2(said.contains(reason), qPrintable(said));
    // Never the XML parser's own words.
    QVERIFY2(!said.contains(QStringLiteral("需要开始标记。")) && !said.contains(QStringLiteral("Premature")),
             qPrintable(said));
    // The markup is compared whole: a load that fails halfway must not have replaced any of it.
    QCOMPARE(preview.Pages().Document().html, shown);
    QVERIFY(!watch.Opened());
}

void tst_BillFilesFromOutside::whatThePreviewSavesOpensAgain_data()
{
    QTest::addColumn<QString>("templateName");
    // The rows come from the program's own list, so a template added there is tested without a
    // change here.
    for (const QString& name : TDMBillPrint::TemplateNames())
        QTest::newRow(qPrintable(name)) << name;
}

void tst_BillFilesFromOutside::whatThePreviewSavesOpensAgain()
{
    // Every bill the program lays out, saved as the preview saves it, opens
    // again as it was: the check of a prepared document's markup takes all
    // our layout writes.
    QFETCH(QString, templateName);
    // Templates with these two prefixes are filled from the sale bill; the others are rendered
    // without data sets, which still brings out their fixed markup.
    const bool receipt = templateName.startsWith(QLatin1String("frxprt_Sale")) ||
                         templateName.startsWith(QLatin1String("frxrprt_SaleBill"));
    const TBillDocument doc =
        receipt
            ? m_print->Render(templateName, {m_print->SaleBillHeader(m_bill),
                                             m_print->SaleBillEntries(m_bill), m_print->TimeSurplus(m_bill)})
            : m_print->Render(templateName, {});
    QString problem;
    // Checked directly before the round trip, so that a rejected piece of markup is reported with
    // its own reason.
    QVERIFY2(BillMarkup::Check(doc.html, &problem), qPrintable(problem));
    const TBillPages pages(doc);
    TBillDocument again;
    // The document saved is the one taken from the laid-out pages, not doc itself, so the
    // comparison below also shows that layout leaves markup and row count as they were.
    QVERIFY2(TBillDocument::FromPrepared(pages.LaidOutDocument().ToPrepared(), again, &problem),
             qPrintable(problem));
    QCOMPARE(again.html, doc.html);
    QCOMPARE(again.rows.size(), doc.rows.size());
    QCOMPARE(TBillPages(again).PageCount(), pages.PageCount());
}

void tst_BillFilesFromOutside::aLongTicketGoesOnOnFurtherPages()
{
    // A 58 mm stock ticket grows with its lines, up to the longest paper;
    // past it the ticket goes on on further pages, and what the preview
    // saves, 打开 opens.
    const int bill = insert("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate)"
                            " values (2, 'CK0009', '2025-03-05 00:00:00')");
    // Enough lines to outgrow the longest paper, so the height below is the bound itself and a
    // second page is needed.
    for (int i = 1; i <= 1600; ++i)
        insert("insert into Material_BillEntry (intBillID, vhrMaterialCode, vhrMaterialName, decAmount,"
               " decPrice, decTotal) values (?, ?, ?, 1, 10, 10)",
               {bill, QStringLiteral("P%1").arg(i), QStringLiteral("洗发水%1").arg(i)});
    const TBillDocument doc = m_print->RenderMaterialBill(bill, QStringLiteral("frxrprt_SaleOut_58"));
    QCOMPARE(doc.page.heightMm, BillLimits::MaxPaperHeightMm);
    TfrmBillPreview preview(doc);
    QVERIFY2(preview.PageCount() >= 2, qPrintable(QString::number(preview.PageCount())));
    // The real page is measured besides the document's own height; the hundredth of a millimetre
    // allows for rounding.
    const double height = preview.Pages().PageLayout().fullRect(QPageLayout::Millimeter).height();
    QVERIFY2(height <= BillLimits::MaxPaperHeightMm + 0.01, qPrintable(QString::number(height)));
    // The last line's name proves that the ticket was continued and not cut at the end of the
    // first page.
    QVERIFY(preview.Pages().Text().toPlainText().contains(QStringLiteral("洗发水1600")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("长单.kvp"));
    TfrmBillPreview::SetFileChooser([&path](QWidget*, bool, const QString&, const QString&, QString& name) {
        name = path;
        return true;
    });
    QVERIFY(preview.SavePrepared());
    // The second preview starts with a different bill, so matching page counts have to come from
    // the loaded file.
    TfrmBillPreview other(m_print->RenderSaleBill(m_bill));
    QVERIFY(other.LoadPrepared());
    QCOMPARE(other.PageCount(), preview.PageCount());
    QVERIFY(m_fx->messenger.messages.isEmpty());
}

void tst_BillFilesFromOutside::aBillPastItsBoundIsNotPrinted()
{
    // More lines than a bill may have: refused, naming the template, never
    // printed in part as if it were whole.
    TPrintDataSet entries{QStringLiteral("单据明细表"), {}, {QStringLiteral("商品名称")}};
    // The loop includes the bound, which makes MaxLaidRows + 1 rows, the smallest number that has
    // to be refused.
    for (int i = 0; i <= BillLimits::MaxLaidRows; ++i)
        entries.rows.append({{QStringLiteral("商品名称"), QStringLiteral("洗发水%1").arg(i)}});
    // QFAIL returns from the test, so the checks in the handler run just when the exception was
    // thrown.
    try {
        m_print->Render(QStringLiteral("frxrprt_BuyIn_A4"), {entries});
        QFAIL("a bill past its bound was laid out");
    } catch (const EKorvaneError& e) {
        const QString said = ErrorText(e);
        QVERIFY2(said.contains(QStringLiteral("frxrprt_BuyIn_A4")) &&
                     said.contains(QStringLiteral("打印内容超过20000行")),
                 qPrintable(said));
    }
}

void tst_BillFilesFromOutside::picturesOfTheLargestPageStayWithinBounds()
{
    // A page as large as a bill may be is exported at a resolution its
    // picture can be held at.
    TBillDocument doc;
    // Both sides are at their largest at once, which gives the greatest picture area a valid page
    // can ask for; the four tens are the margins.
    doc.page = {QStringLiteral("x"),
                BillLimits::MaxPaperWidthMm,
                BillLimits::MaxPaperHeightMm,
                10,
                10,
                10,
                10,
                false};
    doc.html = QStringLiteral("<html><body><p>%1</p></body></html>").arg(kCode);
    TfrmBillPreview preview(doc);
    const TBillPages& pages = preview.Pages();
    // The resolution has to come out lower than asked for, but above zero, or there would be no
    // picture at all.
    const int dpi = pages.ImageDotsPerInch(TfrmBillPreview::ImageDotsPerInch);
    QVERIFY2(dpi < TfrmBillPreview::ImageDotsPerInch && dpi > 0, qPrintable(QString::number(dpi)));
    // The full resolution is passed on purpose: PageImage has to lower it by itself, without
    // relying on its caller.
    const QImage picture = pages.PageImage(0, TfrmBillPreview::ImageDotsPerInch);
    QVERIFY(!picture.isNull());
    // Widened before multiplying, because the product of two int sides can overflow. Area and
    // longer side are separate bounds: a long narrow page may keep to the first and break the
    // second.
    QVERIFY(qint64(picture.width()) * picture.height() <= TBillPages::MaxImagePixels);
    QVERIFY(std::max(picture.width(), picture.height()) <= TBillPages::MaxImageSide);
    // An ordinary receipt keeps the resolution asked for.
    const TBillPages receipt(m_print->RenderSaleBill(m_bill));
    QCOMPARE(receipt.ImageDotsPerInch(TfrmBillPreview::ImageDotsPerInch), TfrmBillPreview::ImageDotsPerInch);

    QTemporaryDir dir;
    QVERIFY(preview.ExportTo(BillExport::Jpeg, dir.filePath(QStringLiteral("大纸.jpg"))));
    // The exported file has the size of the page picture, so the export goes by the same reduced
    // resolution.
    QCOMPARE(QImage(dir.filePath(QStringLiteral("大纸.jpg"))).size(), picture.size());
}

// ---------------------------------------------------------------- card numbers

void tst_BillFilesFromOutside::receiptsPrintLongCardNumbers_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("cardNumber");
    // Both numbers, of 16 and 19 digits, would be out of range if taken as money, since
    // 1000000000000001 already is. The longer one also has more digits than a double can hold
    // exactly, so a detour through a number would change it in print.
    for (int format = 0; format <= 4; ++format)
        for (const char* number : {"6222021234567890", "6222021234567890123"})
            QTest::addRow("format %d, %d digits", format, int(strlen(number))) << format << QString(number);
}

void tst_BillFilesFromOutside::receiptsPrintLongCardNumbers()
{
    // The receipts show the card's line when there is a card number: the
    // condition tests the number as text, which is there, and the number
    // prints as it is.
    QFETCH(int, format);
    QFETCH(QString, cardNumber);
    // A further bill beside the one from init, so the card number printed can come from nowhere
    // else.
    const int bill = settledMemberBill(cardNumber);
    const TBillDocument doc = m_print->RenderSaleBill(bill, format);
    // A condition that read the number as a sum would be reported here as out of range.
    QVERIFY(m_fx->messenger.messages.isEmpty());
    const QString text = TBillPages(doc).Text().toPlainText();
    QVERIFY2(text.contains(cardNumber), qPrintable(text));
    // A blank card number shows no card line.
    const int walkIn = settledMemberBill(QString());
    const TBillDocument none = m_print->RenderSaleBill(walkIn, format);
    // The label is looked for, not a number: a line with the label and an empty value would be
    // wrong too.
    QVERIFY2(!none.html.contains(QStringLiteral("卡号:")), qPrintable(none.html));
}

KORVANE_TEST_MAIN(tst_BillFilesFromOutside)

} // namespace tst_BillFilesFromOutside_unit
#include "tst_BillFilesFromOutside.moc"
