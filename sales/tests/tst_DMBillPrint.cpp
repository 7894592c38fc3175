// The printed bills: print settings, the sale datasets the receipts read,
// the receipt layouts on paper, the providers of the vouchers and the cash
// drawer.
#include "core/Errors.h"
#include "core/IniFile.h"
#include "sales/DMBillPrint.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/BillPrinter.h"
#include "sales/ui/frmBillPreview.h"

#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/WhenModal.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <QtTest>

namespace tst_DMBillPrint_unit {

using AccountTest::insert;

namespace {

// Stores a bill with fixed money, whatever entries follow: 100 before discount, 88 after it, 88 to
// receive. A test that checks sums must therefore add entries that come to the same totals. The
// result is used as the bill's id by storeEntry, pay and the print calls.
int storeBill(const QString& code, int buyerType, const QString& name, int parent = 0)
{
    // A card code is written for buyer type 3 alone, the type the tests use for members; other
    // bills get NULL. A parent of 0 is also written as NULL, so the bill stands by itself and
    // isn't merged into another.
    return insert(
        "insert into Sale_Bill (vhrBillCode, intBuyerType, vhrBuyerName, vhrBuyerCardCode, decSaleTotal,"
        " decDiscountTotal, decPreferentialMoney, decAccountReceivable, vhrFillMan, dtmFillDate,"
        " dtmCreateTime, intParentBillID, intIsAccount) values (?, ?, ?, ?, 100, 88, 0, 88, '收银员',"
        " '2025-03-05 00:00:00', '2025-03-05 09:30:00', ?, 1)",
        {code, buyerType, name, buyerType == 3 ? QVariant("C0001") : QVariant(),
         parent ? QVariant(parent) : QVariant()});
}

// The name serves as item code too. The quantity is fixed at 1, so the price equals the total, and
// discount is the factor that is paid, not the part taken off: 60 with 0.8 stores a discounted
// total of 48, and a factor of 1 means no discount.
int storeEntry(int bill, const QString& name, double total, double discount, const QString& employees = {})
{
    return insert(
        "insert into Sale_BillEntry (intBillID, intItemType, vhrItemCode, vhrItemName, decAmount, decPrice,"
        " decTotal, decDiscount, decDiscountTotal, vhrEmployeeName) values (?, 1, ?, ?, 1, ?, ?, ?, ?, ?)",
        {bill, name, name, total, total, discount, total * discount, employees});
}

// A cash or addCent of 0 is stored as NULL, meaning that nothing was recorded, so this helper
// can't store a real zero. The tests that need the card balance or counted columns insert their
// payment rows themselves.
void pay(int bill, int mode, double money, double cash = 0, double addCent = 0)
{
    insert("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decCashMoney, "
           "decAddCent)"
           " values (1, ?, ?, ?, ?, ?)",
           {bill, mode, money, cash ? QVariant(cash) : QVariant(), addCent ? QVariant(addCent) : QVariant()});
}

// Non-breaking spaces become plain ones so that expected texts can be written with ordinary
// spaces. Unlike receiptText this keeps no table structure, so it suits the sheets checked as
// running text.
QString plainText(const TDMBillPrint::TDocument& doc)
{
    return BillPrinter::Document(doc)->toPlainText().replace(QChar(0xa0), QLatin1Char(' '));
}

// The rows of a laid-out table, cells joined by '|'.
QStringList rowsOf(QTextTable* table)
{
    QStringList rows;
    for (int r = 0; r < table->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // cellAt gives the covering cell for every position of a span, so a cell over columns
            // 0 and 1 would come twice; it is taken at its own first column alone. Rows aren't
            // checked, so a cell that spans rows is repeated in each of them.
            if (cell.column() != c)
                continue; // spanned
            // The cursor selects from the start to the end of the cell, which takes in the text of
            // a cell with several paragraphs as well. An empty cell gives an empty string and
            // still keeps its place between the bars, as in "洗剪吹|1||".
            QTextCursor from = cell.firstCursorPosition();
            from.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            cells << from.selectedText().replace(QChar(0xa0), QLatin1Char(' ')).trimmed();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The document as it reads: each paragraph on a line of its own, each table
// row as one line (see rowsOf).
QStringList readLines(QTextDocument& text)
{
    // Walks the text blocks in document order, which keeps tables and paragraphs in the sequence a
    // reader sees.
    QStringList lines;
    QSet<QTextTable*> seen;
    for (QTextBlock b = text.begin(); b.isValid(); b = b.next()) {
        QTextTable* table = QTextCursor(b).currentTable();
        if (!table)
            lines << b.text().replace(QChar(0xa0), QLatin1Char(' '));
        else if (!seen.contains(table)) {
            // A table is made of many blocks, at least one for each cell. The first one met adds
            // the whole table, and the set keeps the later ones from adding it again.
            seen.insert(table);
            lines << rowsOf(table);
        }
    }
    return lines;
}

// Lines are joined with a newline so that a test can tie a search to the start of a line: "\n余额:|"
// finds the plain balance line but not "卡总余额:|", which ends in the same characters.
QString receiptText(const TDMBillPrint::TDocument& doc)
{
    return readLines(*BillPrinter::Document(doc)).join(QLatin1Char('\n'));
}

// Words, numbers and dates that the layout broke over two lines.
QStringList brokenTokens(QTextDocument& text)
{
    // A token starts with a digit or Latin letter and runs on over dots, colons, slashes, hyphens
    // and non-breaking spaces. A date and time joined by a non-breaking space is one token and
    // must stay on one line; with an ordinary space it is two and may wrap between them. Chinese
    // text isn't matched, as it may break between characters.
    static const QRegularExpression token(QStringLiteral("[0-9A-Za-z][0-9A-Za-z.:/\\-\\x{a0}]*"));
    QStringList broken;
    for (QTextBlock b = text.begin(); b.isValid(); b = b.next()) {
        const QTextLayout* layout = b.layout();
        // A block with one line can't hold a broken token. A block that hasn't been laid out has
        // no lines and is passed over too, so the document must be laid out before this call for
        // an empty result to mean anything.
        if (!layout || layout->lineCount() < 2)
            continue;
        for (auto it = token.globalMatch(b.text()); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QTextLine first = layout->lineForTextPosition(int(m.capturedStart()));
            // capturedEnd is one past the token, so the last character is at capturedEnd - 1.
            // Without the subtraction a token that ends exactly at a line break would count as
            // broken.
            const QTextLine last = layout->lineForTextPosition(int(m.capturedEnd()) - 1);
            if (first.isValid() && last.isValid() && first.lineNumber() != last.lineNumber())
                broken << m.captured();
        }
    }
    return broken;
}

} // namespace

// Qt Test calls init and cleanup around each test slot, and around each row of a slot that has a
// _data partner, so a case can change settings and bills without touching the next one. Because
// the class is declared in a source file, its moc output has to be included at the end of that
// file.
class tst_DMBillPrint : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void settings();
    void saleHeader();
    void entriesOfMergedBills();
    void receiptFormat1();
    void receiptFormat3Savings();
    void packageCardOptions_data();
    void packageCardOptions();
    void twoLineReceiptFitsOneSlip_data();
    void twoLineReceiptFitsOneSlip();
    void everyTemplateLaysOut();
    void billsKnowTheirKindAndCode();
    void templatesReadWriteAndCheck();
    void templateCopyChangesAlone();
    void templateCheckNamesTheFault_data();
    void templateCheckNamesTheFault();
    void damagedTemplateFileFallsBack();
    void ticketHeight_data();
    void ticketHeight();
    void providers();
    void cashDrawer_data();
    void cashDrawer();
    void cashDrawerTargetFails();

private:
    std::unique_ptr<SaleFixture> m_fx;
    // Declared after the fixture, so it is destroyed before it even if cleanup hasn't run.
    std::unique_ptr<TDMBillPrint> m_print;
    // Id of the bill that init stores: two entries, paid in cash.
    int m_bill = 0;
};

// Builds the bill most receipt tests read: 60 at 0.8 gives 48, and 40 without discount makes 88 in
// all, which agrees with the totals storeBill writes. It is paid with 100 in cash, hence 12
// change, and earns 8 points.
void tst_DMBillPrint::init()
{
    m_fx = std::make_unique<SaleFixture>();
    m_print = std::make_unique<TDMBillPrint>();
    // The settings are read after the fixture exists, since they come from its database.
    m_print->LoadPrintSettings();
    insert("insert into UseCompany (vhrName, vhrAddress, vhrLinkTel) values ('丽人坊', '花园路1号', "
           "'88886666')");
    m_bill = storeBill("XS0001", 1, "张三");
    const int entry = storeEntry(m_bill, "洗剪吹", 60, 0.8, "李四");
    storeEntry(m_bill, "护发素", 40, 1);
    const int employee = SaleTest::employee("E01", "李四");
    // Links the employee to the haircut entry and marks him as asked for by the customer. This
    // row, not the name kept in the entry, carries the flag behind the "-指" suffix in
    // receiptFormat1.
    insert("insert into Sale_EntryEmployee (intSaleBillID, intSaleEntryID, intEmployeeID, vhrEmployeeName,"
           " bitIsAssigner) values (?, ?, ?, '李四', 1)",
           {m_bill, entry, employee});
    // The bill is settled with 88 while the customer handed over 100. The two amounts are kept
    // apart so that the header can work out the change.
    pay(m_bill, 1, 88, 100, 8);
}

// The reverse of init: the print object goes first, while the fixture it was set up on is still
// there.
void tst_DMBillPrint::cleanup()
{
    m_print.reset();
    m_fx.reset();
}

void tst_DMBillPrint::settings()
{
    // A new database reads the defaults.
    QCOMPARE(m_print->GetSaleBillWidth(), 5.6);
    QCOMPARE(m_print->GetSaleBillDefaultPrintFmt(), 1);
    QVERIFY(m_print->GetMemberSignVisible());
    // These three texts are cleared on purpose: after reloading they must read as their defaults,
    // not as blanks, so a shop can't end up without a footer, a drawer command or an employee
    // title by emptying the field.
    m_print->SetPrintSaleFooterText(QString());
    m_print->SetOpenCashdrawerCommand(QString());
    m_print->SetPrintSaleEmployeeTitle(QString());
    m_print->SetSaleBillWidth(6.0);
    m_print->SetSaleBillNullRow(3);
    m_print->SetMemberSignVisible(false);
    m_print->SetPrintSaleAssignerStr(QStringLiteral("-指"));

    // A second object has none of the values held in m_print, so what it reports must have been
    // written to the database by the setters.
    TDMBillPrint reloaded;
    reloaded.LoadPrintSettings();
    QCOMPARE(reloaded.GetPrintSaleFooterText(), QStringLiteral("多谢惠顾,欢迎再次光临!"));
    QCOMPARE(reloaded.GetOpenCashdrawerCommand(), QStringLiteral("1B700041FF"));
    QCOMPARE(reloaded.GetPrintSaleEmployeeTitle(), QStringLiteral("服务员工:"));
    QCOMPARE(reloaded.GetSaleBillWidth(), 6.0);
    QCOMPARE(reloaded.GetSaleBillNullRow(), 3);
    QVERIFY(!reloaded.GetMemberSignVisible());
    QCOMPARE(reloaded.GetPrintSaleAssignerStr(), QStringLiteral("-指"));
    // The width is kept under a fixed id as well as a category and key. The helper returns each
    // row as one string with its columns joined by a bar.
    QCOMPARE(SaleFixture::rows("select vhrCategory, vhrKey from BasicData_SystemProfile where intID = 501"),
             QStringList{"Print|SaleBill_Width"});
}

void tst_DMBillPrint::saleHeader()
{
    const TPrintDataSet header = m_print->SaleBillHeader(m_bill);
    QCOMPARE(header.name, QStringLiteral("收银单主表"));
    QCOMPARE(header.rows.size(), 1);
    const TPrintRow& r = header.rows.first();
    QCOMPARE(r.value("现金实收").toDouble(), 100.0);
    // Change is the cash handed over less the amount paid: 100 - 88 = 12.
    QCOMPARE(r.value("现金找零").toDouble(), 12.0);
    QCOMPARE(r.value("积分").toDouble(), 8.0);
    QCOMPARE(r.value("单位名称").toString(), QStringLiteral("丽人坊"));
    // A walk-in bill prints no buyer name.
    QCOMPARE(r.value("顾客姓名").toString(), QString());

    // Without payments the bill still gives its row; a member's name shows.
    const int member = storeBill("XS0002", 3, "王五");
    // Payment rows must not decide whether the header exists: with none of them the single row
    // remains and its payment fields are null, which a template can tell from a zero.
    const TPrintDataSet unpaid = m_print->SaleBillHeader(member);
    QCOMPARE(unpaid.rows.size(), 1);
    QVERIFY(unpaid.rows.first().value("现金实收").isNull());
    QCOMPARE(unpaid.rows.first().value("顾客姓名").toString(), QStringLiteral("王五"));

    // The counted pair is rounded to cents.
    insert("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decRealMoney)"
           " values (1, ?, 7, 10.005, 3.333)",
           {member});
    // The header is asked for again after each insert, since it is a snapshot of the database:
    // 3.333 becomes 3.33.
    const TPrintRow counted = m_print->SaleBillHeader(member).rows.first();
    QCOMPARE(counted.value("计次实收额").toDouble(), 3.33);

    // The card's balance: a credit line's member balance (kept in the same
    // column) is not the card's; alone it is what the bill has.
    const int credit = storeBill("XS0003", 3, "王五");
    insert(
        "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decMoneyCardSurplus)"
        " values (1, ?, 10, 100, -100)",
        {credit});
    // With the mode 10 line as the single payment, its -100 is what the balance field shows.
    QCOMPARE(m_print->SaleBillHeader(credit).rows.first().value("会员卡余额").toDouble(), -100.0);
    insert(
        "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decMoneyCardSurplus)"
        " values (1, ?, 2, 50, 450)",
        {credit});
    // Now both lines are there, -100 from mode 10 and 450 from mode 2. The card's own line wins
    // although it was stored later, so the answer rests on the payment mode and not on the order
    // of rows.
    QCOMPARE(m_print->SaleBillHeader(credit).rows.first().value("会员卡余额").toDouble(), 450.0);
    // An unknown bill gives a dataset without rows, unlike an unpaid bill, which gives one.
    QCOMPARE(m_print->SaleBillHeader(999).rows.size(), 0);
}

// Asking for the parent's entries also brings those of the bills merged into it. Each row keeps
// the code of the bill it was sold on, parent first. The saving is total less discounted total:
// 200 - 200 = 0 and 100 - 90 = 10.
void tst_DMBillPrint::entriesOfMergedBills()
{
    const int parent = storeBill("XS0100", 1, QString());
    storeEntry(parent, "烫发", 200, 1);
    const int child = storeBill("XS0101", 1, QString(), parent);
    storeEntry(child, "染发", 100, 0.9);
    QStringList lines;
    for (const TPrintRow& r : m_print->SaleBillEntries(parent).rows)
        lines << r.value("单据号").toString() + "|" + r.value("项目名称").toString() + "|" +
                     QString::number(r.value("节省").toDouble());
    QCOMPARE(lines, (QStringList{"XS0100|烫发|0", "XS0101|染发|10"}));
}

void tst_DMBillPrint::receiptFormat1()
{
    m_print->SetPrintSaleAssignerStr(QStringLiteral("-指"));
    QTemporaryDir dir;
    // The signature line is the sole difference between the two passes; every other check must
    // hold both with and without it.
    for (bool sign : {true, false}) {
        m_print->SetMemberSignVisible(sign);
        // No format is passed, so the default format from the settings decides, which is 1 in a
        // new database.
        const TDMBillPrint::TDocument doc = m_print->RenderSaleBill(m_bill);
        QCOMPARE(doc.page.name, QStringLiteral("frxprt_Sale58"));
        QCOMPARE(doc.page.widthMm, 58.0);
        const QString text = receiptText(doc);
        for (const char* expected :
             {"收银单", "单据号:|XS0001", "丽人坊", "洗剪吹|1|60.00|48.00", "工:李四-指", "合计:|88.00",
              "应收:|88.00", "现金实收:|100.00\n找零:|12.00", "本次积分:|8", "消费日期:|2025-03-05 09:30:00",
              "电话:|88886666", "多谢惠顾,欢迎再次光临!"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // No discount given: its line is left out.
        QVERIFY(!text.contains(QStringLiteral("优惠:")));
        // The text must contain the line exactly when the setting is on, so one comparison covers
        // both passes.
        QCOMPARE(text.contains(QStringLiteral("顾客签字：____________")), sign);

        // The flag becomes 1 or 0 in the name, which gives each pass a PDF of its own.
        const QString pdf = dir.filePath(QStringLiteral("receipt%1.pdf").arg(sign));
        QVERIFY(BillPrinter::PrintToPdf(doc, pdf));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // 58 x 117 mm.
        const QRegularExpressionMatch box =
            QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"))
                .match(QString::fromLatin1(bytes));
        QVERIFY(box.hasMatch());
        // PDF sizes are in points, 72 to the inch: 58 mm is about 164.4 points and 117 mm about
        // 331.7. A difference below one point, roughly a third of a millimetre, is accepted as
        // rounding.
        QVERIFY(qAbs(box.captured(1).toDouble() - 58 / 25.4 * 72) < 1);
        QVERIFY(qAbs(box.captured(2).toDouble() - 117 / 25.4 * 72) < 1);
    }
    // With 3 taken off, 88 falls to 85 and the line that was left out above has to appear. The
    // bill is read anew at each rendering, so the update needs no reload.
    insert("update Sale_Bill set decPreferentialMoney = 3, decAccountReceivable = 85 where intID = ?",
           {m_bill});
    QVERIFY(receiptText(m_print->RenderSaleBill(m_bill)).contains(QStringLiteral("优惠:|3.00")));
}

// This layout adds up what the customer saved. The discounts save 100 - 88 = 12, and the 3 taken
// off the bill brings the closing line to 15.
void tst_DMBillPrint::receiptFormat3Savings()
{
    insert("update Sale_Bill set decPreferentialMoney = 3, decAccountReceivable = 85 where intID = ?",
           {m_bill});
    // Changing the default is enough to switch the template, as RenderSaleBill is called without a
    // format.
    m_print->SetSaleBillDefaultPrintFmt(3);
    const TDMBillPrint::TDocument doc = m_print->RenderSaleBill(m_bill);
    QCOMPARE(doc.page.name, QStringLiteral("frxprt_SaleAll58"));
    const QString text = receiptText(doc);
    for (const char* expected : {"消费项目:洗剪吹", "原价合计:|100.00", "折后合计:|88.00", "节省合计:|12.00",
                                 "本单总共为您节省:|15.00", "服务员工:李四"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
}

// Each row sets four options and lists texts the receipt must and must not hold. Balance type 0
// prints the card's total balance, 1 the balance of its money and 2 neither. The hidden lists
// matter as much as the shown ones, since a balance line of the wrong kind would otherwise pass
// unnoticed.
void tst_DMBillPrint::packageCardOptions_data()
{
    QTest::addColumn<int>("balanceType");
    QTest::addColumn<bool>("countedPay");
    QTest::addColumn<bool>("countedReal");
    QTest::addColumn<bool>("itemMoney");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    const QStringList lines{"洗剪吹|1|60.00|48.00", "护发素|1|40.00|40.00"};
    QTest::newRow("defaults") << 0 << true << true << true
                              << (lines +
                                  QStringList{"卡总余额:|300.00", "计次结算额:|48.00", "计次实收额:|30.00"})
                              << QStringList{"卡金余额", "\n余额:|"};
    QTest::newRow("card money balance") << 1 << true << true << true << QStringList{"卡金余额:|120.00"}
                                        << QStringList{"卡总余额", "\n余额:|"};
    QTest::newRow("no balance") << 2 << true << true << true << QStringList{"本次积分:|"}
                                << QStringList{"卡总余额", "卡金余额", "\n余额:|"};
    // The two counted lines have a switch each; this row turns both off, and the next keeps the
    // first one to show that they are independent.
    QTest::newRow("no counted lines") << 0 << false << false << true << QStringList{"卡总余额:|300.00"}
                                      << QStringList{"计次结算额", "计次实收额"};
    QTest::newRow("counted pay only")
        << 0 << true << false << true << QStringList{"计次结算额:|48.00"} << QStringList{"计次实收额"};
    // The counted item prints no money; the item paid from the card's money
    // still does, and so do the totals.
    QTest::newRow("no money of counted items")
        << 0 << true << true << false << QStringList{"洗剪吹|1||", "护发素|1|40.00|40.00", "合计:|88.00"}
        << QStringList{"48.00|"};
}

// Stores one bill paid in two ways, applies the row's options and searches the rendered text. The
// searches are for parts of the text, so an expected string may be a piece of a line or begin with
// a newline.
void tst_DMBillPrint::packageCardOptions()
{
    QFETCH(int, balanceType);
    QFETCH(bool, countedPay);
    QFETCH(bool, countedReal);
    QFETCH(bool, itemMoney);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    // A member's bill on a package card: the cut counted on the card, the
    // conditioner paid from its money.
    const int bill = storeBill("XS0200", 3, "王五");
    const int cut = storeEntry(bill, "洗剪吹", 60, 0.8);
    storeEntry(bill, "护发素", 40, 1);
    // The counted payment settles 48 but stands for 30 really received, and these are the two
    // amounts the counted lines print. The balances 120 and 300 differ so that the test can tell
    // which of them was printed.
    const int counted =
        insert("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decRealMoney,"
               " decAddCent, decMoneyCardSurplus, decBandCardSurplus) values (1, ?, 7, 48, 30, 2, 120, 300)",
               {bill});
    // Ties the counted payment to the haircut entry. It is what tells the counted item from the
    // conditioner when the money of counted items is to be left out.
    insert("insert into Sale_PayItemTimeDetails (intPayDetailID, intSaleEntryID, decPayMoney, decTime)"
           " values (?, ?, 48, 1)",
           {counted, cut});
    insert("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney,"
           " decMoneyCardSurplus, decBandCardSurplus) values (1, ?, 2, 40, 120, 300)",
           {bill});
    // The options are set before rendering, because the receipt takes them as they stand at that
    // moment.
    DM_Sale->SetSalePrintPCBType(balanceType);
    DM_Sale->SetSalePrintPCardTPMVisible(countedPay);
    DM_Sale->SetSalePrintPCardTRMVisible(countedReal);
    DM_Sale->SetPCardItemSalePrintMoney(itemMoney);

    const QString text = receiptText(m_print->RenderSaleBill(bill, 1));
    for (const QString& line : shown)
        QVERIFY2(text.contains(line), qPrintable(line + " not in\n" + text));
    for (const QString& line : hidden)
        QVERIFY2(!text.contains(line), qPrintable(line + " in\n" + text));
    // A money card without a package keeps its balance line whatever 223 says.
    const int plain = storeBill("XS0201", 3, "赵六");
    storeEntry(plain, "洗剪吹", 60, 1);
    insert("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney,"
           " decMoneyCardSurplus) values (1, ?, 2, 60, 200)",
           {plain});
    QVERIFY(receiptText(m_print->RenderSaleBill(plain, 1)).contains(QStringLiteral("\n余额:|200.00")));
}

// Names the template each format number must select, with the item rows expected on it.
void tst_DMBillPrint::twoLineReceiptFitsOneSlip_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QStringList>("lineRows");
    const QStringList priceQuantityAmount{"洗剪吹|1|60.00|48.00", "护发素|1|40.00|40.00"};
    QTest::newRow("0 旧打印格式") << 0 << "frxrprt_SaleBill58" << priceQuantityAmount;
    QTest::newRow("1 58mm打印格式一") << 1 << "frxprt_Sale58" << priceQuantityAmount;
    QTest::newRow("2 60mm打印格式") << 2 << "frxprt_Sale60" << priceQuantityAmount;
    // This format splits an item over two rows: quantity, price and total, then discount factor,
    // discounted amount and saving. The haircut gives 1, 60.00, 60.00 and then 0.8, 48.00, 12.00;
    // the undiscounted conditioner ends in a saving of 0.00.
    QTest::newRow("3 58mm打印格式二")
        << 3 << "frxprt_SaleAll58"
        << QStringList{"1|60.00|60.00", "0.8|48.00|12.00", "1|40.00|40.00", "1|40.00|0.00"};
    QTest::newRow("4 80MM打印格式") << 4 << "frxprt_Sale80" << priceQuantityAmount;
}

void tst_DMBillPrint::twoLineReceiptFitsOneSlip()
{
    QFETCH(int, format);
    QFETCH(QString, templateName);
    QFETCH(QStringList, lineRows);
    const TDMBillPrint::TDocument doc = m_print->RenderSaleBill(m_bill, format);
    QCOMPARE(doc.page.name, templateName);
    // One laid-out document is kept for the page count, the rows and the search for broken tokens,
    // so the three checks speak of the same layout.
    const auto text = BillPrinter::Document(doc);
    // One slip of the template's paper, laid out and printed.
    QCOMPARE(text->pageCount(), 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
    QVERIFY(BillPrinter::PrintToPdf(doc, pdf));
    QFile printed(pdf);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    // Counts page objects in the PDF. The word boundary keeps "/Type /Pages", the node above the
    // pages, from being counted as a second page.
    QCOMPARE(
        QString::fromLatin1(printed.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))),
        1);
    // Quantity, price and amount stand in columns of their own.
    const QStringList rows = readLines(*text);
    // The list is searched for a whole row, not for a part of one, so a figure that slipped into a
    // neighbouring column or an extra cell makes the check fail.
    for (const QString& row : lineRows)
        QVERIFY2(rows.contains(row), qPrintable(row + " not in\n" + rows.join('\n')));
    QVERIFY2(brokenTokens(*text).isEmpty(), qPrintable(brokenTokens(*text).join(' ')));
    // The bill's time, not its bare date.
    QVERIFY2(rows.contains(QStringLiteral("消费日期:|2025-03-05 09:30:00")), qPrintable(rows.join('\n')));

    const QString shots = qEnvironmentVariable("KORVANE_SHOTS");
    // With the variable set, the run also saves a picture of the preview for each format. The
    // handler has to be in place before Preview opens the dialog, and its reject closes the dialog
    // so that the test can go on.
    if (!shots.isEmpty()) {
        const auto grab = whenModal<TfrmBillPreview>([&](TfrmBillPreview* preview) {
            preview->grab().save(QDir(shots).filePath(QStringLiteral("receipt-format%1.png").arg(format)));
            preview->reject();
        });
        BillPrinter::Preview(doc);
    }
}

void tst_DMBillPrint::everyTemplateLaysOut()
{
    // The count is fixed, so adding or removing a template means changing this number.
    QCOMPARE(TDMBillPrint::TemplateNames().size(), 24);
    for (const QString& name : TDMBillPrint::TemplateNames()) {
        // Rendered without a single dataset, a template must still give paragraphs and not fail on
        // fields it can't fill.
        const TDMBillPrint::TDocument doc = m_print->Render(name, {});
        QVERIFY2(doc.html.contains("<p"), qPrintable(name));
    }
    // The old receipt reads the sale datasets under their old names.
    const TDMBillPrint::TDocument old = m_print->RenderSaleBill(m_bill, 0);
    QVERIFY2(receiptText(old).contains(QStringLiteral("单据号:|XS0001")), qPrintable(receiptText(old)));
    // A copy in the program folder is used instead of the built-in one.
    QDir().mkpath(m_print->TemplateFolder());
    QFile own(QDir(m_print->TemplateFolder()).filePath("frxprt_Sale58.xml"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("<report><band>自定义 [收银单主表.单据号]</band></report>");
    // Closing writes the buffered text to disk; RenderSaleBill reads the file through its own
    // handle and might otherwise find it empty.
    own.close();
    QCOMPARE(plainText(m_print->RenderSaleBill(m_bill, 1)).trimmed(), QStringLiteral("自定义 XS0001"));
    // A name that belongs to no template is an error for the caller, not an empty sheet.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, m_print->Render(QStringLiteral("frxnone"), {}));
}

// The page names the kind of bill and its code, by which its files are
// named: the code from the bill's main dataset or a voucher's variables;
// none for a sheet without one.
void tst_DMBillPrint::billsKnowTheirKindAndCode()
{
    // The title tells the kind of bill and the code tells which one, so both are compared as a
    // pair.
    const auto kindAndCode = [](const TDMBillPrint::TDocument& doc) {
        return QStringList{doc.page.title, doc.page.code};
    };
    QCOMPARE(kindAndCode(m_print->RenderSaleBill(m_bill)), (QStringList{"收银单", "XS0001"}));
    // The old receipt, which reads the datasets under their old names.
    QCOMPARE(kindAndCode(m_print->RenderSaleBill(m_bill, 0)), (QStringList{"收银单", "XS0001"}));
    const int stock = insert("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate)"
                             " values (1, 'RK0001', '2025-03-05 00:00:00')");
    QCOMPARE(kindAndCode(m_print->RenderMaterialBill(stock, QStringLiteral("frxrprt_BuyIn_B5"))),
             (QStringList{"采购入库单", "RK0001"}));
    // A voucher has no main dataset, so its code is asked from the provider. The blanks around it
    // must be gone in the page's code, which is expected as "CZ0009".
    m_print->OnCardSaveMoneyGetValue = [](const QString& variable, QString& value) {
        if (variable == QStringLiteral("单据号"))
            value = QStringLiteral(" CZ0009 ");
    };
    QCOMPARE(kindAndCode(m_print->Render(QStringLiteral("frxrprt_CardSaveMoney"), {})),
             (QStringList{"会员卡充值凭证", "CZ0009"}));
    QCOMPARE(kindAndCode(m_print->Render(QStringLiteral("frxrpt_EmpSaleTotal"), {})),
             (QStringList{"员工服务销售汇总", ""}));
}

void tst_DMBillPrint::templatesReadWriteAndCheck()
{
    // Every built-in template reads into the model, writes out and reads
    // back the same, and names only fields its datasets and print have.
    // A stock bill that is not there still gives its datasets' fields.
    const int stockBill = 0;
    for (const QString& name : TDMBillPrint::TemplateNames()) {
        const TBillTemplate t = TDMBillPrint::BuiltInTemplate(name);
        QVERIFY2(!t.items.isEmpty(), qPrintable(name));
        // Parse reports success by its result and fills the second argument, so the round trip
        // checks both that the written XML is accepted and that no element or attribute is lost on
        // the way.
        TBillTemplate again;
        QVERIFY2(TBillTemplate::Parse(t.ToXml(), again), qPrintable(name));
        QCOMPARE(again, t);
        if (name == QLatin1String("frxrpt_EmpSaleTotal"))
            continue; // its variables are the summary window's
        TDMBillPrint::TDocument doc;
        // The sale receipts are told by the start of their names and get the three sale datasets;
        // the remaining templates go through RenderMaterialBill, which gathers its own data.
        if (name.startsWith(QLatin1String("frxprt_")) || name.startsWith(QLatin1String("frxrprt_SaleBill")))
            doc = m_print->Render(name, {m_print->SaleBillHeader(m_bill), m_print->SaleBillEntries(m_bill),
                                         m_print->TimeSurplus(m_bill)});
        else
            doc = m_print->RenderMaterialBill(stockBill, name);
        QVERIFY(doc.source);
        // The catalog lists what the source can supply. An empty list means that no field,
        // variable, condition or format in the template is unknown to it.
        QCOMPARE(t.Check(doc.source->Catalog()), QStringList());
        // Laid out again from its source, the document is the same.
        QCOMPARE(LayOutBill(t, doc.source).html, doc.html);
    }
}

void tst_DMBillPrint::templateCopyChangesAlone()
{
    // A copy changed element by element leaves the template it was copied
    // from as it was (the designer keeps both for its undo).
    const TBillTemplate original = TDMBillPrint::BuiltInTemplate(QStringLiteral("frxprt_Sale58"));
    TBillTemplate copy = original;
    // A path leads down the tree by positions from 0: {2, 0} is the first child of the third item.
    // The text is changed through the returned pointer, so a tree shared between the copies would
    // show the change in the original too.
    copy.At({2, 0})->text = QStringLiteral("票号:|[收银单主表.单据号]");
    // ListOf gives the list that holds the element at the path, here the children of item 4, which
    // is why that item is one child shorter below.
    copy.ListOf({4, 0})->removeFirst();
    QCOMPARE(original, TDMBillPrint::BuiltInTemplate(QStringLiteral("frxprt_Sale58")));
    QCOMPARE(copy.At({2, 0})->text, QStringLiteral("票号:|[收银单主表.单据号]"));
    QCOMPARE(copy.At({4})->children.size(), original.At({4})->children.size() - 1);
}

// The XML of each row can be parsed; the fault is in what it refers to, and Check has to find it.
// The problem column holds the full message expected, and the sound row expects none.
void tst_DMBillPrint::templateCheckNamesTheFault_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("problem");
    QTest::newRow("sound")
        << "<report><band>[收银单主表.单据号] [Date] [SUM(收银单明细表.金额):0.00]</band></report>"
        << "";
    QTest::newRow("unknown field") << "<report><band>[收银单主表.会员电话]</band></report>"
                                   << "数据集“收银单主表”没有字段“会员电话”";
    QTest::newRow("unknown dataset") << "<report><band>[会员表.姓名]</band></report>"
                                     << "数据集“会员表”不存在（字段“会员表.姓名”）";
    // Inside a table with a dataset a bare name is looked up in that dataset: [项目名称] is found
    // there and [库存] is reported against it. Outside a table a bare name counts as a variable, as
    // the next row shows.
    QTest::newRow("field of the row") << "<report><table dataset=\"收银单明细表\" widths=\"50,50\">"
                                         "<cells>[项目名称]|[库存]</cells></table></report>"
                                      << "数据集“收银单明细表”没有字段“库存”";
    QTest::newRow("unknown variable") << "<report><band>[打印人]</band></report>"
                                      << "字段“打印人”不存在";
    // The sound row uses 0.00 and passes; a third decimal is no format the templates know, though
    // the field itself exists.
    QTest::newRow("bad format") << "<report><band>[收银单主表.应收:0.000]</band></report>"
                                << "字段“收银单主表.应收:0.000”的格式“0.000”无法识别";
    QTest::newRow("condition") << "<report><band if=\"收银单主表.卡号\">x</band></report>"
                               << "数据集“收银单主表”没有字段“卡号”";
    QTest::newRow("open bracket") << "<report><band>应收:[收银单主表.应收</band></report>"
                                  << "“应收:[收银单主表.应收”中的“[”没有对应的“]”";
}

void tst_DMBillPrint::templateCheckNamesTheFault()
{
    QFETCH(QString, xml);
    QFETCH(QString, problem);
    TBillTemplate t;
    QVERIFY(TBillTemplate::Parse(xml, t));
    // The receipt is rendered for its source alone: the catalog of a real bill says which
    // datasets, fields and variables exist.
    const TDMBillPrint::TDocument doc = m_print->RenderSaleBill(m_bill, 1);
    // The whole list is compared, so a second message about the same fault would fail the test as
    // well.
    QCOMPARE(t.Check(doc.source->Catalog()), problem.isEmpty() ? QStringList() : QStringList{problem});
}

void tst_DMBillPrint::damagedTemplateFileFallsBack()
{
    // A damaged copy in the program folder: the built-in receipt prints and
    // the message names the file.
    ScriptedMessenger& messenger = m_fx->messenger;
    // Cleared so that the count below covers this rendering alone.
    messenger.clear();
    QDir().mkpath(m_print->TemplateFolder());
    QFile own(m_print->TemplateFile("frxprt_Sale58"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    // The band and report elements are left open, so the file can't be read as a template.
    own.write("<report><band>半截");
    own.close();
    QVERIFY(receiptText(m_print->RenderSaleBill(m_bill, 1)).contains(QStringLiteral("单据号:|XS0001")));
    // One message for one rendering: the user is told of the damaged file once while the receipt
    // still prints.
    QCOMPARE(messenger.messages.size(), 1);
    QVERIFY2(messenger.messages.first().contains(QDir::toNativeSeparators(own.fileName())),
             qPrintable(messenger.messages.first()));
}

// The height starts at 110 for one entry and grows by 26.4 for each further one: 110 + 26.4 =
// 136.4 for two and 110 + 4 * 26.4 = 215.6 for five. No entries must give the same 110 and not a
// shorter page.
void tst_DMBillPrint::ticketHeight_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<double>("height");
    QTest::newRow("none") << 0 << 110.0;
    QTest::newRow("one") << 1 << 110.0;
    QTest::newRow("two") << 2 << 136.4;
    QTest::newRow("five") << 5 << 215.6;
}

void tst_DMBillPrint::ticketHeight()
{
    QFETCH(int, entries);
    QFETCH(double, height);
    // Compared with a small tolerance, since sums of values such as 26.4 aren't exact in binary
    // floating point.
    QVERIFY(qAbs(TDMBillPrint::AdjustTicketPageHeight(entries) - height) < 1e-9);
}

void tst_DMBillPrint::providers()
{
    const QString name = QStringLiteral("frxrprt_CardSaveMoney");
    // Without a provider the amount stays blank and the label is followed directly by the line
    // end; rendering must not fail for want of a handler.
    QVERIFY(plainText(m_print->Render(name, {})).contains(QStringLiteral("充值金额:\n")));
    int ends = 0;
    // The provider is called with a variable's name and fills in the value. For names it doesn't
    // know it leaves the value untouched, and those places stay as they would be without it.
    m_print->OnCardSaveMoneyGetValue = [](const QString& variable, QString& value) {
        if (variable == QStringLiteral("单位名称"))
            value = QStringLiteral("丽人坊");
        else if (variable == QStringLiteral("充值金额"))
            value = QStringLiteral("500.00");
    };
    m_print->OnCardSaveMoneyEndDoc = [&ends] { ++ends; };
    const QString text = plainText(m_print->Render(name, {}));
    QVERIFY2(text.startsWith(QStringLiteral("丽人坊\n会员卡充值凭证")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("充值金额:500.00")));
    // The end handler was set after the first rendering, so exactly one call belongs to the
    // second.
    QCOMPARE(ends, 1);
    // Another template does not ask this provider.
    QVERIFY(
        !plainText(m_print->Render(QStringLiteral("frxrpt_Card_WithdrawalRecords"), {})).contains("丽人坊"));
}

// The command is text in hexadecimal, two digits to a byte. A cleared command sends the default,
// and a last digit without a partner is dropped: 1B7 sends the single byte 1B.
void tst_DMBillPrint::cashDrawer_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("default") << QString() << QByteArray::fromHex("1B700041FF");
    QTest::newRow("three bytes") << "1B7000" << QByteArray::fromHex("1B7000");
    QTest::newRow("odd last digit ignored") << "1B7" << QByteArray::fromHex("1B");
}

void tst_DMBillPrint::cashDrawer()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, sent);
    const QString target = m_fx->home->filePath(QStringLiteral("drawer.bin"));
    // The drawer's target comes from the configuration file, so pointing it at an ordinary file
    // lets the test read back the very bytes that were sent. It must be set before OpenCashDrawer
    // is called.
    IniFile(m_fx->home->configPath())
        .setValue(QStringLiteral("CashDrawer"), QStringLiteral("Target"), target);
    m_print->SetOpenCashdrawerCommand(command);
    m_print->OpenCashDrawer();
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), sent);
    // A drawer that opens says nothing to the cashier.
    QCOMPARE(m_fx->messenger.messages, QStringList());
}

// The two failures are handled differently: a bad command is thrown to the caller, while a target
// that can't be opened ends in a message and a normal return, so that a sale can go on without the
// drawer.
void tst_DMBillPrint::cashDrawerTargetFails()
{
    const QString target = m_fx->home->filePath(QStringLiteral("drawer.bin"));
    IniFile(m_fx->home->configPath())
        .setValue(QStringLiteral("CashDrawer"), QStringLiteral("Target"), target);
    // Not hexadecimal: the conversion error goes to the caller, nothing is sent.
    m_print->SetOpenCashdrawerCommand(QStringLiteral("ZZ"));
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, m_print->OpenCashDrawer());
    // The file's absence shows that the command is converted before the target is opened.
    QVERIFY(!QFile::exists(target));
    // A target that cannot be written shows the message and returns.
    m_print->SetOpenCashdrawerCommand(QString());
    IniFile(m_fx->home->configPath())
        .setValue(QStringLiteral("CashDrawer"), QStringLiteral("Target"),
                  m_fx->home->filePath(QStringLiteral("no-such-folder/drawer.bin")));
    m_print->OpenCashDrawer();
    // The whole list is compared, so it also proves that the conversion error above put up no
    // message of its own.
    QCOMPARE(m_fx->messenger.messages, QStringList{"打开钱箱出错!"});
}

KORVANE_TEST_MAIN(tst_DMBillPrint)

} // namespace tst_DMBillPrint_unit
#include "tst_DMBillPrint.moc"
