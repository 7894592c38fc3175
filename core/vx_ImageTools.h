#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

// Pictures as 8-bit RGB images with an optional separate alpha plane:
// loading bmp, jpg and png files, resizing to a box in three modes,
// thumbnails by a whole-number box average after a bilinear pre-scale, and
// drawing into a rectangle. The resampling is done in 15-bit fixed point so
// that results are the same to the pixel on every machine.
class Tvx_ImageTools
{
public:
    Tvx_ImageTools() = delete;

    // The image in the working format: RGB888, or RGBA8888 when it has an
    // alpha channel.
    static QImage ToWorkingFormat(const QImage& image);
    // A new blank image of the size (black; with a transparent alpha plane
    // when asked).
    static QImage NewBlank(int width, int height, bool withAlpha);

    // Draws the picture into the rectangle of the canvas, resampled
    // bilinearly when the sizes differ; what falls outside is cut.
    static void DrawPng(const QImage& png, QImage& canvas, const QRect& rect);
    // The picture becomes width x height: mode 1 stretches it, mode 2 covers
    // the box (the overflow is cut), mode 3 fits it on the background colour.
    static void ResizePng(QImage& png, int width, int height, int mode, const QColor& background);
    // The destination becomes the source shrunk by the factor: each pixel
    // the average of an n x n block; pixels past the last whole block are
    // ignored.
    static void ShrinkPngByAverage(const QImage& source, QImage& destination, int factor);
    // Fills the (sized) destination with the source resampled to its size.
    static void ResamplePngBilinear(const QImage& source, QImage& destination);
    // Loads a .bmp, .jpg or .png file; any other ending gives a null image.
    // A width or height of 0 is the picture's own. Raises EKorvaneError when
    // the file is missing or damaged.
    static QImage LoadImageAsPng(const QString& fileName, int width, int height);
    // The JPEG bytes of the picture (empty for a null one).
    static QByteArray PngToJpeg(const QImage& png);
    // A reduced copy that covers the box (one side equal to it); a picture
    // smaller than the box keeps its size.
    static QImage MakeThumbnail(const QImage& png, int maxWidth, int maxHeight);
    // The rectangle a resize draws into (exposed for the window previews).
    static QRect TargetRect(int sourceWidth, int sourceHeight, int width, int height, int mode);
};
