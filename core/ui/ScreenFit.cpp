#include "core/ui/ScreenFit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

namespace ScreenFit {

namespace {

// The frame a window manager puts around a window before it is shown.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 38;

} // namespace

QSize Available(const QWidget* window)
{
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(1024 - kFrameWidth, 768 - kFrameHeight);
    const QSize area = screen->availableGeometry().size();
    int frameWidth = kFrameWidth;
    int frameHeight = kFrameHeight;
    if (window && window->isVisible()) {
        frameWidth = window->frameGeometry().width() - window->geometry().width();
        frameHeight = window->frameGeometry().height() - window->geometry().height();
    }
    return QSize(area.width() - frameWidth, area.height() - frameHeight);
}

void Resize(QWidget* window, QSize preferred)
{
    window->resize(preferred.boundedTo(Available(window)));
}

QScrollArea* Scrolling(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setWidget(content);
    return area;
}

} // namespace ScreenFit
