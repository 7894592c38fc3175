/*
 * Shows one image file in a fixed-size modal window centred on the primary screen. ShowImage
 * builds the window on the stack, lets Prepare size and fill it, and returns once the operator
 * closes it.
 */
#include "members/ui/frmMainImage.h"

#include "core/vx_ImageTools.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TfrmMainImage::TfrmMainImage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMainImage"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setScaledContents(true);
    m_image->setFixedSize(300, 400);
    layout->addWidget(m_image);
}

void TfrmMainImage::Prepare(const QString& filePath, int width, int height)
{
    m_image->setFixedSize(width, height);
    setFixedSize(width, height);
    QImage picture;
    try {
        picture = Tvx_ImageTools::LoadImageAsPng(filePath, 0, 0);
    } catch (const std::exception&) {
        // An unreadable file still opens the window, with an empty picture area.
        picture = QImage();
    }
    m_image->setPixmap(QPixmap::fromImage(picture));
    setWindowTitle(QStringLiteral("%1 X %2").arg(width).arg(height));
    // Needs the size set above, because rect() supplies half the window: at 300 by 400 its centre
    // is (149, 199), so a screen centre of (959, 519) puts the corner at (810, 320).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmMainImage::ShowImage(const QString& filePath, int width, int height)
{
    TfrmMainImage window;
    window.Prepare(filePath, width, height);
    window.exec();
}
