#pragma once

#include <QSize>

class QCoreApplication;
class QScrollArea;
class QWidget;

// Windows that fit the screen they open on, down to 1024x768: a window
// opens at its preferred size or smaller, and a form taller than the
// screen scrolls instead of being cut off.
namespace ScreenFit {

// What a top-level window may take of its screen's free area: the area
// less the window frame (title bar and borders).
QSize Available(const QWidget* window);
// Resizes the window to its preferred size, bounded by Available().
void Resize(QWidget* window, QSize preferred);
// A frameless scroll area around the content, scrolling only where the
// content does not fit.
QScrollArea* Scrolling(QWidget* content, QWidget* parent);

// Brings a window about to be shown inside the free area of its screen,
// frame included: a window larger than the area is made as large as the
// area (keeping its centre), and one that would stand out of it is moved
// in. A full-screen window is left alone.
void FitOnScreen(QWidget* window);
// From now on every window and dialog of the application is fitted so
// when it is shown. Installed once; later calls do nothing.
void KeepWindowsOnScreen(QCoreApplication* app);

} // namespace ScreenFit
