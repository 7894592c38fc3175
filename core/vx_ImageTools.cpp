/*
 * Loads, scales and draws pictures that are first brought to one of two byte layouts, three bytes
 * per pixel or four with alpha, so that the loops can address channels directly. A load reads the
 * file, converts it and, when another size is wanted, goes through ResizePng, which takes the
 * placement from TargetRect and has DrawPng resample and copy. Thumbnails are first resampled to a
 * whole multiple of their final size and then averaged block by block. Nothing is kept between
 * calls.
 */
#include "core/vx_ImageTools.h"

#include "core/Errors.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <cmath>
#include <cstring>

namespace {

// Must stay 2 to the power 15, since the resampler also divides by it with a shift of 15.
constexpr int kOne = 32768; // 1.0 in 15-bit fixed point

// Answers only for the two working formats; any other would be taken for three bytes, so convert
// before asking.
int bytesPerPixel(const QImage& img)
{
    return img.format() == QImage::Format_RGBA8888 ? 4 : 3;
}

// Halving with div: rounds toward zero.
int halfOf(int v)
{
    // The argument is negative when a covering picture overhangs the box: -3 gives -1, where a
    // right shift would give -2.
    return v / 2;
}

} // namespace

QImage Tvx_ImageTools::ToWorkingFormat(const QImage& image)
{
    if (image.isNull())
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
}

QImage Tvx_ImageTools::NewBlank(int width, int height, bool withAlpha)
{
    // A side of 0 or less gives a null image, which callers test for. The pixels of a new QImage
    // are uninitialised, hence the fill.
    QImage img(qMax(0, width), qMax(0, height), withAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (!img.isNull())
        img.fill(withAlpha ? QColor(0, 0, 0, 0) : QColor(0, 0, 0));
    return img;
}

void Tvx_ImageTools::ResamplePngBilinear(const QImage& sourceImage, QImage& destination)
{
    if (sourceImage.isNull() || destination.isNull())
        return;
    const QImage src = ToWorkingFormat(sourceImage);
    if (destination.format() != QImage::Format_RGB888 && destination.format() != QImage::Format_RGBA8888)
        destination = ToWorkingFormat(destination);
    const int W = src.width(), H = src.height();
    const int w = destination.width(), h = destination.height();
    const int sbpp = bytesPerPixel(src), dbpp = bytesPerPixel(destination);
    const bool alpha = sbpp == 4 && dbpp == 4;
    // Dividing by w and not w - 1 means the last source column is approached but not reached: from
    // 4 columns to 2 the step is 3 * 32768 / 2 = 49152, and j = 1 falls halfway between columns 1
    // and 2.
    const qint64 sx = (qint64(W - 1) * kOne) / w;
    const qint64 sy = (qint64(H - 1) * kOne) / h;
    for (int i = 0; i < h; ++i) {
        const qint64 fy = i * sy;
        const int r = int(fy / kOne);
        // A source one pixel high has no next row: its weight is 0 anyway.
        const int r1 = qMin(r + 1, H - 1);
        const qint64 v = fy % kOne;
        const uchar* up = src.constScanLine(r);
        const uchar* down = src.constScanLine(r1);
        uchar* out = destination.scanLine(i);
        for (int j = 0; j < w; ++j) {
            const qint64 fx = j * sx;
            const int c = int(fx / kOne);
            const int c1 = qMin(c + 1, W - 1);
            const qint64 u = fx % kOne;
            // Two weights are truncated products and the other two remainders, so the four sum to
            // exactly 32768 and no channel can pass 255. With u = v = 16384 each is 8192.
            const qint64 a = u * (kOne - v) / kOne; // right upper
            const qint64 b = kOne - v - a;          // left upper
            const qint64 d = v * u / kOne;          // right lower
            const qint64 e = v - d;                 // left lower
            const uchar* lu = up + c * sbpp;
            const uchar* ru = up + c1 * sbpp;
            const uchar* ll = down + c * sbpp;
            const uchar* rl = down + c1 * sbpp;
            uchar* px = out + j * dbpp;
            // Alpha is interpolated like a colour only when both images have it; otherwise the
            // destination's alpha bytes stay as they were.
            const int channels = alpha ? 4 : 3;
            for (int k = 0; k < channels; ++k)
                px[k] = uchar((ru[k] * a + lu[k] * b + rl[k] * d + ll[k] * e) >> 15);
        }
    }
}

void Tvx_ImageTools::DrawPng(const QImage& png, QImage& canvas, const QRect& rect)
{
    if (png.isNull() || canvas.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return;
    QImage picture = ToWorkingFormat(png);
    if (picture.size() != rect.size()) {
        QImage scaled = NewBlank(rect.width(), rect.height(), picture.hasAlphaChannel());
        ResamplePngBilinear(picture, scaled);
        picture = scaled;
    }
    // A canvas in another format goes through QPainter, which blends by alpha, whereas the copy
    // further down overwrites.
    const bool ours = canvas.format() == QImage::Format_RGB888 || canvas.format() == QImage::Format_RGBA8888;
    if (!ours) {
        QPainter p(&canvas);
        p.drawImage(rect.topLeft(), picture);
        return;
    }
    // The bytes replace what the canvas held, alpha included, cut at the
    // canvas's edges.
    if (picture.format() != canvas.format())
        picture = picture.convertToFormat(canvas.format());
    const QRect cut = rect.intersected(canvas.rect());
    if (cut.isEmpty())
        return;
    const int bpp = bytesPerPixel(canvas);
    for (int y = cut.top(); y <= cut.bottom(); ++y) {
        // Picture rows and columns count from the rectangle's corner, not the canvas's: with
        // rect.left() at -3 the cut starts at 0 and three pixels of each row are skipped.
        const uchar* from = picture.constScanLine(y - rect.top()) + (cut.left() - rect.left()) * bpp;
        memcpy(canvas.scanLine(y) + cut.left() * bpp, from, size_t(cut.width() * bpp));
    }
}

// Scales by the side that settles the fit and centres along the other. For 200 x 100 into 100 x
// 100, lhs is 10000 and rhs 20000: mode 2 gives c = 200 and (-50, 0, 200, 100), mode 3 gives c =
// 50 and (0, 25, 100, 50).
QRect Tvx_ImageTools::TargetRect(int W, int H, int w, int h, int mode)
{
    if (W <= 0 || H <= 0)
        return QRect(0, 0, w, h);
    // w / W compared with h / H as real numbers, without rounding.
    const qint64 lhs = qint64(w) * H;
    const qint64 rhs = qint64(h) * W;
    if (mode == 2) {
        if (lhs > rhs) {
            const int c = int(qint64(w) * H / W);
            return QRect(0, halfOf(h - c), w, c);
        }
        const int c = int(qint64(h) * W / H);
        return QRect(halfOf(w - c), 0, c, h);
    }
    if (mode == 3) {
        if (lhs >= rhs) {
            const int c = int(qint64(h) * W / H);
            return QRect(halfOf(w - c), 0, c, h);
        }
        const int c = int(qint64(w) * H / W);
        return QRect(0, halfOf(h - c), w, c);
    }
    return QRect(0, 0, w, h);
}

void Tvx_ImageTools::ResizePng(QImage& png, int width, int height, int mode, const QColor& background)
{
    if (png.isNull())
        return;
    const QImage copy = ToWorkingFormat(png);
    const QRect target = TargetRect(copy.width(), copy.height(), width, height, mode);
    png = NewBlank(width, height, copy.hasAlphaChannel());
    if (png.isNull())
        return;
    // Only the margins keep this colour: DrawPng overwrites the target rectangle, alpha included,
    // so the background does not show through transparent pixels.
    if (mode == 3)
        png.fill(background);
    DrawPng(copy, png, target);
}

void Tvx_ImageTools::ShrinkPngByAverage(const QImage& sourceImage, QImage& destination, int factor)
{
    const QImage src = ToWorkingFormat(sourceImage);
    const int n = qMax(1, factor);
    if (src.isNull()) {
        destination = QImage();
        return;
    }
    // A source smaller than the factor on either side gives 0 here and so a null destination.
    const int w = src.width() / n, h = src.height() / n;
    const int bpp = bytesPerPixel(src);
    destination = NewBlank(w, h, bpp == 4);
    if (destination.isNull())
        return;
    const int area = n * n;
    for (int y = 0; y < h; ++y) {
        uchar* out = destination.scanLine(y);
        for (int x = 0; x < w; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < n; ++dy) {
                const uchar* line = src.constScanLine(n * y + dy) + n * x * bpp;
                for (int dx = 0; dx < n; ++dx)
                    for (int k = 0; k < bpp; ++k)
                        sum[k] += line[dx * bpp + k];
            }
            // The average truncates: 10, 11, 11 and 11 sum to 43 and give 10.
            for (int k = 0; k < bpp; ++k)
                out[x * bpp + k] = uchar(sum[k] / area);
        }
    }
}

QImage Tvx_ImageTools::MakeThumbnail(const QImage& sourceImage, int maxWidth, int maxHeight)
{
    const QImage src = ToWorkingFormat(sourceImage);
    if (src.isNull() || maxWidth <= 0 || maxHeight <= 0)
        return src;
    const int W = src.width(), H = src.height();
    // The smaller ratio makes the result cover the box: 1000 x 600 for 300 x 200 gives q = 3, v =
    // 333, u = 200 and k = 3, so the picture is resampled to 999 x 600 and averaged down to 333 x
    // 200.
    const double q = qMin(double(W) / maxWidth, double(H) / maxHeight);
    // A hair of slack so that exact quotients do not truncate one short.
    const int v = int(std::trunc(W / q + 1e-9));
    const int u = int(std::trunc(H / q + 1e-9));
    const int k = qMax(1, int(std::ceil(q - 1e-12)));
    QImage work = src;
    // With k = 1 one side of v x u equals the box, so the pre-scale is skipped and the picture
    // keeps its size.
    if (k * v != maxWidth && k * u != maxHeight) {
        work = NewBlank(k * v, k * u, src.hasAlphaChannel());
        ResamplePngBilinear(src, work);
    }
    QImage result;
    ShrinkPngByAverage(work, result, k);
    return result;
}

QImage Tvx_ImageTools::LoadImageAsPng(const QString& fileName, int width, int height)
{
    // The ending is judged before the disk is touched, so an unsupported one gives a null image
    // even when no such file exists.
    const QString ending = fileName.right(4).toLower();
    const char* format = nullptr;
    if (ending == QLatin1String(".bmp"))
        format = "BMP";
    else if (ending == QLatin1String(".jpg"))
        format = "JPEG";
    else if (ending == QLatin1String(".png"))
        format = "PNG";
    else
        return QImage();
    if (!QFileInfo(fileName).isFile())
        RaiseError(QStringLiteral("文件不存在: %1").arg(fileName));
    QImageReader reader(fileName, format);
    QImage picture = reader.read();
    if (picture.isNull())
        RaiseError(QStringLiteral("图片文件已损坏: %1").arg(fileName));
    QImage png = ToWorkingFormat(picture);
    // A size of 0 is the picture's own.
    const int w = width > 0 ? width : png.width();
    const int h = height > 0 ? height : png.height();
    // Mode 2 crops rather than distorts: a 200 x 100 picture asked for width 100 alone becomes 100
    // x 100, losing 50 columns on each side. The white goes unused, as only mode 3 paints a
    // background.
    if (png.size() != QSize(w, h))
        ResizePng(png, w, h, 2, Qt::white);
    return png;
}

QByteArray Tvx_ImageTools::PngToJpeg(const QImage& png)
{
    if (png.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG");
    return bytes;
}
