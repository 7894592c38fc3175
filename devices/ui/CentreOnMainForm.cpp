/*
 * Positions a window by subtracting its own rectangle's centre from the centre of the target, so
 * the window's size should be final before the call.
 */
#include "devices/ui/CentreOnMainForm.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

void CentreOnMainForm(QWidget* dialog)
{
    QWidget* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) {
            form = w;
            break;
        }
    if (!form)
        form = QApplication::activeWindow();
    // A dialog that is itself the active window falls through to the primary screen; with no
    // screen it stays put.
    if (form && form != dialog)
        dialog->move(form->frameGeometry().center() - dialog->rect().center());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
}
