#include "core/ui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

namespace ScreenFit {

namespace {

// The frame a window manager puts around a window; known only once a
// window has been mapped, so a usual one is assumed until then.
const QMargins kAssumedFrame(4, 34, 4, 4);

QMargins frameOf(const QWidget* window)
{
    if (window && window->isVisible() && window->windowHandle()) {
        const QMargins m = window->windowHandle()->frameMargins();
        if (!m.isNull())
            return m;
    }
    return kAssumedFrame;
}

QScreen* screenOf(const QWidget* window)
{
    if (window && window->screen())
        return window->screen();
    return QGuiApplication::primaryScreen();
}

// Fits every window and dialog as it is shown. The event reaches the
// filter before the window's own show handler and before the window is
// mapped, so the window comes up where it belongs.
class TScreenFitter : public QObject
{
public:
    explicit TScreenFitter(QObject* parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("ScreenFitter"));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool))
                FitOnScreen(w);
        }
        return false;
    }
};

} // namespace

QSize Available(const QWidget* window)
{
    QScreen* screen = screenOf(window);
    const QMargins frame = frameOf(window);
    const QSize area = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    return QSize(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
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

void FitOnScreen(QWidget* window)
{
    // A maximised window is fitted too: where it is not maximised (no
    // window manager, or restored) it keeps the size it is given here.
    if (!window || window->isFullScreen())
        return;
    QScreen* screen = screenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    const QSize old = window->size();
    const QSize size = old.boundedTo(Available(window)).expandedTo(window->minimumSize());
    // Where the frame goes (a window's position is its frame's): the centre
    // stays, inside the area; a window larger than the area (its smallest
    // size does not fit) keeps its top left corner on the screen.
    const QSize framed = size.grownBy(frame);
    QPoint pos = window->pos() + QPoint((old.width() - size.width()) / 2, (old.height() - size.height()) / 2);
    pos.setX(qMax(area.left(), qMin(pos.x(), area.right() + 1 - framed.width())));
    pos.setY(qMax(area.top(), qMin(pos.y(), area.bottom() + 1 - framed.height())));
    if (size != old)
        window->resize(size);
    if (pos != window->pos())
        window->move(pos);
}

void KeepWindowsOnScreen(QCoreApplication* app)
{
    if (!app || app->findChild<QObject*>(QStringLiteral("ScreenFitter"), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new TScreenFitter(app));
}

} // namespace ScreenFit
