// Resizing, resampling, thumbnails and loading of pictures; fonts as text.
#include "core/Errors.h"
#include "core/vx_FontTools.h"
#include "core/vx_ImageTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QTemporaryDir>
#include <QtTest>

namespace tst_vx_ImageTools_unit {

namespace {

// Every pixel a different colour, so that a misplaced pixel shows.
QImage pattern(int w, int h, bool alpha = false)
{
    // With alpha the opacity rises by 3 per column, starting fully transparent at column 0;
    // without it each pixel is opaque.
    QImage img = Tvx_ImageTools::NewBlank(w, h, alpha);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(
                x, y, QColor((x * 7) % 256, (y * 13) % 256, (x + y) % 256, alpha ? (x * 3) % 256 : 255));
    return img;
}

} // namespace

// The slots build their expected pictures with the class's own simpler steps, such as the bilinear
// resampler, whose arithmetic is checked on its own in bilinearWeights. If that slot fails
// together with others, start there.
class tst_vx_ImageTools : public QObject
{
    Q_OBJECT
private slots:
    void resizeModes_data();
    void resizeModes();
    void bilinearWeights();
    void narrowSourceResamplesInsideIt();
    void shrinkAveragesWholeBlocks();
    void thumbnails_data();
    void thumbnails();
    void loadingByEnding();
    void jpegOfAPicture();
    void fontTextRoundTrip();
    void fontTextParsing();
};

void tst_vx_ImageTools::resizeModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRect>("target");
    QTest::newRow("stretch") << 1 << QRect(0, 0, 100, 100);
    // Cover takes the larger ratio: max(100/400, 100/200) = 0.5 gives 200 x 100. Centring sets x
    // to (100 - 200) / 2 = -50, so 50 columns fall away on each side.
    QTest::newRow("cover cuts the sides") << 2 << QRect(-50, 0, 200, 100);
    // Fit takes the smaller ratio, 0.25, which gives 100 x 50 and leaves bands of 25 rows above
    // and below.
    QTest::newRow("fit on the background") << 3 << QRect(0, 25, 100, 50);
}

void tst_vx_ImageTools::resizeModes()
{
    QFETCH(int, mode);
    QFETCH(QRect, target);
    const QImage source = pattern(400, 200);
    QCOMPARE(Tvx_ImageTools::TargetRect(400, 200, 100, 100, mode), target);
    QImage png = source;
    Tvx_ImageTools::ResizePng(png, 100, 100, mode, QColor(10, 20, 30));
    QCOMPARE(png.size(), QSize(100, 100));
    // The box holds the source resampled to the target and cut at the box.
    QImage expected = Tvx_ImageTools::NewBlank(target.width(), target.height(), false);
    Tvx_ImageTools::ResamplePngBilinear(source, expected);
    // The points are chosen to lie inside the target in all three modes; in fit mode it covers
    // only rows 25 to 74.
    for (const QPoint& p : {QPoint(0, 30), QPoint(99, 30), QPoint(50, 70)}) {
        // Moves from box to target coordinates: in cover mode box point (0, 30) is (50, 30) of the
        // resampled picture.
        const QPoint inside = p - target.topLeft();
        QCOMPARE(png.pixelColor(p), expected.pixelColor(inside));
    }
    // Rows 10 and 80 lie in the bands above and below the picture, where only the background
    // colour may show.
    if (mode == 3) {
        QCOMPARE(png.pixelColor(50, 10), QColor(10, 20, 30));
        QCOMPARE(png.pixelColor(50, 80), QColor(10, 20, 30));
    }
}

void tst_vx_ImageTools::bilinearWeights()
{
    // 3 x 2 source into 4 x 3: steps sx = 2*32768/4 = 16384, sy = 32768/3.
    QImage src = Tvx_ImageTools::NewBlank(3, 2, false);
    const int values[2][3] = {{0, 100, 200}, {60, 160, 250}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            src.setPixelColor(x, y, QColor(values[y][x], 255 - values[y][x], 7));
    QImage dst = Tvx_ImageTools::NewBlank(4, 3, false);
    Tvx_ImageTools::ResamplePngBilinear(src, dst);
    // Recomputes one red value in 15-bit fixed point, where 32768 stands for 1. For row 1, column
    // 1: v = 10922 and u = 16384 give a = 10923 and d = 5461. The sum 100 * 10923 + 0 * 10923 +
    // 160 * 5461 + 60 * 5461 = 2293720, shifted right by 15, is 69. Exact arithmetic would give
    // 70, so the truncation is part of what is tested.
    auto expect = [&](int i, int j) {
        // The row step is an integer division, 32768 / 3 = 10922; keeping the fraction would shift
        // the weights and some of the results.
        const qint64 fy = qint64(i) * (32768 / 3), fx = qint64(j) * 16384;
        const int r = int(fy / 32768), c = int(fx / 32768);
        const qint64 v = fy % 32768, u = fx % 32768;
        const qint64 a = u * (32768 - v) / 32768, d = v * u / 32768;
        return int((values[r][c + 1] * a + values[r][c] * (32768 - v - a) + values[r + 1][c + 1] * d +
                    values[r + 1][c] * (v - d)) >>
                   15);
    };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            QCOMPARE(dst.pixelColor(j, i).red(), expect(i, j));
            QCOMPARE(dst.pixelColor(j, i).blue(), 7); // the weights add up to one
        }
    QCOMPARE(dst.pixelColor(0, 0).red(), 0);
    // Column 2 falls at 2 * 16384 = 32768, exactly on source column 1, so its value arrives
    // unmixed.
    QCOMPARE(dst.pixelColor(2, 0).red(), 100);
}

void tst_vx_ImageTools::narrowSourceResamplesInsideIt()
{
    // One pixel wide or high: no column or row past the edge is read.
    for (const QSize& size : {QSize(1, 40), QSize(40, 1), QSize(1, 1)}) {
        const QImage src = pattern(size.width(), size.height(), true);
        QImage dst = Tvx_ImageTools::NewBlank(30, 30, true);
        Tvx_ImageTools::ResamplePngBilinear(src, dst);
        // Looks at the far edge of the side that is one pixel long: the last column for width 1,
        // otherwise the last row. The 1 x 1 source takes the first branch.
        if (size.width() == 1)
            QCOMPARE(dst.pixelColor(29, 0), src.pixelColor(0, 0));
        else
            QCOMPARE(dst.pixelColor(0, 29), src.pixelColor(0, 0));
    }
}

void tst_vx_ImageTools::shrinkAveragesWholeBlocks()
{
    // With factor 2 a side of 5 gives two whole blocks and a remainder of one. That last row and
    // column get blue 255 against 3 elsewhere, so they would show if they entered an average.
    QImage src = Tvx_ImageTools::NewBlank(5, 5, true);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            src.setPixelColor(x, y, QColor(x * 10 + y, 200, x == 4 || y == 4 ? 255 : 3, x * 50));
    QImage dst;
    Tvx_ImageTools::ShrinkPngByAverage(src, dst, 2);
    QCOMPARE(dst.size(), QSize(2, 2));
    QVERIFY(dst.hasAlphaChannel());
    // Block (1,0): pixels x 2..3, y 0..1: red (20+21+30+31)/4 = 25.
    QCOMPARE(dst.pixelColor(1, 0).red(), 25);
    // Block (0,1) covers x 0..1 and y 2..3; its sum of 30 gives 7 after integer division.
    QCOMPARE(dst.pixelColor(0, 1).red(), (2 + 3 + 12 + 13) / 4);
    // The last row and column are ignored.
    QCOMPARE(dst.pixelColor(1, 1).blue(), 3);
    QCOMPARE(dst.pixelColor(1, 1).alpha(), (100 + 150 + 100 + 150) / 4);
    // A source smaller than the factor gives an empty image.
    Tvx_ImageTools::ShrinkPngByAverage(pattern(1, 1), dst, 2);
    // The output still held the 2 x 2 picture from the first call, so it has to be cleared and not
    // left as it was.
    QVERIFY(dst.isNull());
}

void tst_vx_ImageTools::thumbnails_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("result");
    // The box is a size to cover, not a limit: max(400/1000, 400/500) = 0.8 gives 800 x 400, and
    // nothing is cropped.
    QTest::newRow("pre-scaled, halved") << QSize(1000, 500) << QSize(400, 400) << QSize(800, 400);
    // A source smaller than the box is not enlarged.
    QTest::newRow("smaller than the box") << QSize(50, 50) << QSize(100, 100) << QSize(50, 50);
    QTest::newRow("exact factor") << QSize(800, 600) << QSize(400, 300) << QSize(400, 300);
    // The width decides here: max(150/300, 200/900) = 0.5, so the height of 450 goes well past the
    // box.
    QTest::newRow("tall") << QSize(300, 900) << QSize(150, 200) << QSize(150, 450);
}

void tst_vx_ImageTools::thumbnails()
{
    QFETCH(QSize, source);
    QFETCH(QSize, box);
    QFETCH(QSize, result);
    const QImage src = pattern(source.width(), source.height());
    const QImage thumb = Tvx_ImageTools::MakeThumbnail(src, box.width(), box.height());
    QCOMPARE(thumb.size(), result);
    // A source that keeps its size must come through pixel for pixel; only its storage format may
    // change.
    if (source == result)
        QCOMPARE(thumb, Tvx_ImageTools::ToWorkingFormat(src));
    if (source == QSize(1000, 500)) {
        // The pre-scale to 1600 x 800 then the average of 2 x 2 blocks.
        QImage big = Tvx_ImageTools::NewBlank(1600, 800, false);
        Tvx_ImageTools::ResamplePngBilinear(src, big);
        QImage expected;
        Tvx_ImageTools::ShrinkPngByAverage(big, expected, 2);
        QCOMPARE(thumb, expected);
    }
}

void tst_vx_ImageTools::loadingByEnding()
{
    QTemporaryDir dir;
    const QImage src = pattern(40, 20);
    QVERIFY(src.save(dir.filePath("a.png"), "PNG"));
    // The upper-case ending checks that the case of the letters does not matter.
    QVERIFY(src.save(dir.filePath("b.BMP"), "BMP"));
    QVERIFY(src.save(dir.filePath("c.jpg"), "JPEG"));
    QVERIFY(src.save(dir.filePath("d.jpeg"), "JPEG"));
    QVERIFY(src.save(dir.filePath("e.gif.png"), "PNG"));

    // A size of 0 x 0 asks for the picture as it is, without resizing.
    QCOMPARE(Tvx_ImageTools::LoadImageAsPng(dir.filePath("a.png"), 0, 0), src);
    QCOMPARE(Tvx_ImageTools::LoadImageAsPng(dir.filePath("b.BMP"), 0, 0), src);
    // JPEG is lossy, so only the size can be compared.
    QCOMPARE(Tvx_ImageTools::LoadImageAsPng(dir.filePath("c.jpg"), 0, 0).size(), QSize(40, 20));
    // The file is a valid JPEG, but the ending decides and .jpeg is not one that is loaded; the
    // answer is a null image.
    QVERIFY(Tvx_ImageTools::LoadImageAsPng(dir.filePath("d.jpeg"), 0, 0).isNull());
    // No such file exists, yet this gives a null image where a missing .png raises: the ending is
    // judged before the file is opened.
    QVERIFY(Tvx_ImageTools::LoadImageAsPng(dir.filePath("x.gif"), 0, 0).isNull());
    // Resized in cover mode on white to the size asked.
    const QImage sized = Tvx_ImageTools::LoadImageAsPng(dir.filePath("a.png"), 20, 20);
    QCOMPARE(sized.size(), QSize(20, 20));
    QImage expected = src;
    Tvx_ImageTools::ResizePng(expected, 20, 20, 2, Qt::white);
    QCOMPARE(sized, expected);
    // Missing and damaged files raise.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, Tvx_ImageTools::LoadImageAsPng(dir.filePath("none.png"), 0, 0));
    QFile damaged(dir.filePath("bad.jpg"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a picture");
    damaged.close();
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, Tvx_ImageTools::LoadImageAsPng(dir.filePath("bad.jpg"), 0, 0));
}

void tst_vx_ImageTools::jpegOfAPicture()
{
    // A null picture gives empty bytes and no exception.
    QVERIFY(Tvx_ImageTools::PngToJpeg(QImage()).isEmpty());
    // The source has alpha, which JPEG cannot hold; encoding must still succeed.
    const QByteArray jpeg = Tvx_ImageTools::PngToJpeg(pattern(16, 8, true));
    QImage back;
    QVERIFY(back.loadFromData(jpeg, "JPEG"));
    QCOMPARE(back.size(), QSize(16, 8));
}

void tst_vx_ImageTools::fontTextRoundTrip()
{
    TFontSpec font;
    // The fields are charset, colour, height, name, pitch, size, then four flags in the order
    // bold, italic, underline, strike-out.
    Tvx_FontTools::TextToFont("134,0,-12,宋体,0,9,[1000]", font);
    QCOMPARE(font.Charset, 134);
    QCOMPARE(font.Height, -12);
    QCOMPARE(font.Name, QString("宋体"));
    QCOMPARE(font.Size, 9);
    QVERIFY(font.Bold && !font.Italic && !font.Underline && !font.StrikeOut);
    // The point size comes from Size; Height, here -12, is not used for it.
    QCOMPARE(font.ToQFont().pointSize(), 9);
    QVERIFY(font.ToQFont().bold());

    TFontSpec original;
    original.Charset = 1;
    original.Color = -16777192; // a system colour
    original.Height = -16;
    original.Name = "Arial";
    original.Pitch = 2;
    original.Size = 12;
    original.Italic = original.StrikeOut = true;
    const QString text = Tvx_FontTools::FontToText(original);
    QCOMPARE(text, QString("1,-16777192,-16,Arial,2,12,[0101]"));
    TFontSpec copy;
    Tvx_FontTools::TextToFont(text, copy);
    QCOMPARE(copy, original);
    QVERIFY(copy.ToQColor().isValid());
    // The red part sits in the lowest byte, the reverse of the usual RRGGBB order.
    QCOMPARE(Tvx_FontTools::ColorFromValue(0x0000FF), QColor(255, 0, 0));
}

void tst_vx_ImageTools::fontTextParsing()
{
    // A '0' flag removes no style the font has.
    TFontSpec font;
    font.Underline = true;
    font.Bold = true;
    Tvx_FontTools::TextToFont("134,0,-12,宋体,0,9,[0000]", font);
    QVERIFY(font.Bold && font.Underline);
    // A field that is not a number raises; the fields before it stay set.
    TFontSpec partial;
    // Size comes after the pitch field that fails to parse, so the 30 must survive; the flags come
    // later still and must not make the font bold.
    partial.Size = 30;
    QVERIFY_THROWS_EXCEPTION(EKorvaneError,
                             Tvx_FontTools::TextToFont("134,255,-12,黑体,x,9,[1111]", partial));
    QCOMPARE(partial.Charset, 134);
    QCOMPARE(partial.Color, 255);
    QCOMPARE(partial.Name, QString("黑体"));
    QCOMPARE(partial.Size, 30);
    QVERIFY(!partial.Bold);
}

KORVANE_TEST_MAIN(tst_vx_ImageTools)

} // namespace tst_vx_ImageTools_unit
#include "tst_vx_ImageTools.moc"
