#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QWidget;

// The bill commands of the sale bill window: delete, back out, go to, find,
// union, renumbering, the entry rows, picking items, the serving employees,
// the windows of other modules, the cash drawer and the visual card. They
// plug into TfrmSaleBill::CommandHandlers().
void RegisterSaleBillCommands();
// The commands that open a window of another module: handler name and
// window id.
const QList<QPair<QString, int>>& SaleBillWindowCommands();

// What the commands ask outside the window, replaceable where a test or a
// later module answers instead.
struct TSaleBillCommandHooks
{
    // The administrator password for an action; true when given right.
    std::function<bool(const QString& action, QWidget* parent)> AskAdminPassword;
    // The item list picker of a data type (0 services, 1 products).
    std::function<bool(int dataType, int& itemId, QWidget* parent)> SelectItem;
    // The visual-card printer; without ReadCardNumber its menu is hidden.
    std::function<QString()> ReadCardNumber;
    std::function<bool()> CardIn;
    std::function<bool()> CardOut;
    std::function<bool()> EraseCard;
    std::function<bool()> CleanDevice;
    // Prints the sale bill's lines on the card; without it the print command
    // is hidden.
    std::function<bool(int billId)> PrintVisualCard;
};
TSaleBillCommandHooks& SaleBillCommandHooks();
