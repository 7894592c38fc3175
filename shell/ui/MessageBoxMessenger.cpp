#include "shell/ui/MessageBoxMessenger.h"

#include <QApplication>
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

} // namespace

void MessageBoxMessenger::showMessage(const QString& text, Icon icon)
{
    QMessageBox box(toIcon(icon), QStringLiteral("提示"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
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
    QMessageBox box(toIcon(icon), title, text, sb, QApplication::activeWindow());
    switch (box.exec()) {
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
