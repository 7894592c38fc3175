#include "shell/ui/MessageBoxMessenger.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>

namespace {

QMessageBox::Icon toIcon(IMessenger::Icon icon)
{
    switch (icon) {
    case IMessenger::Warning:
        return QMessageBox::Warning;
    case IMessenger::Critical:
        return QMessageBox::Critical;
    case IMessenger::Question:
        return QMessageBox::Question;
    case IMessenger::Information:
        break;
    }
    return QMessageBox::Information;
}

// A box of the program: at least the minimum width (the box sizes itself
// to its layout, so the width is held by a spacer across its columns).
int execBox(QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, QApplication::activeWindow());
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(
            new QSpacerItem(MessageBoxMessenger::MinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
            grid->rowCount(), 0, 1, grid->columnCount());
    return box.exec();
}

} // namespace

void MessageBoxMessenger::showMessage(const QString& text, Icon icon)
{
    execBox(toIcon(icon), QStringLiteral("提示"), text, QMessageBox::Ok);
}

IMessenger::Button MessageBoxMessenger::ask(const QString& text, int buttons, Icon icon)
{
    return askTitled(QStringLiteral("提示"), text, buttons, icon);
}

IMessenger::Button MessageBoxMessenger::askTitled(const QString& title, const QString& text, int buttons,
                                                  Icon icon)
{
    QMessageBox::StandardButtons sb;
    if (buttons & Ok)
        sb |= QMessageBox::Ok;
    if (buttons & Cancel)
        sb |= QMessageBox::Cancel;
    if (buttons & Yes)
        sb |= QMessageBox::Yes;
    if (buttons & No)
        sb |= QMessageBox::No;
    switch (execBox(toIcon(icon), title, text, sb)) {
    case QMessageBox::Ok:
        return Ok;
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    default:
        return Cancel;
    }
}
