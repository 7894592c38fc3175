#pragma once

#include "sales/DMBillPrint.h"

#include <QList>
#include <QString>

// The printed forms of the stock bills: which template a bill type prints
// in which of its formats, the format choices the bill window offers (kept
// in the stock settings) and the laid-out bill.
namespace MaterialBillPrint {

struct TFormatChoice
{
    QString Caption;
    int Value = 0;
};

// The formats a bill type can choose from; empty when it has no choice.
QList<TFormatChoice> FormatChoices(int billType);
// The chosen format of the type as its setting holds it (0 without a choice).
int CurrentFormat(int billType);
// Keeps the chosen format in the type's setting.
void SetFormat(int billType, int value);
// The template a type prints in a format; empty when the type prints none.
QString TemplateOf(int billType, int format);
// The stored bill laid out in the chosen format of its type. Raises when the
// type prints nothing or the template is missing.
TDMBillPrint::TDocument Render(int billId, int billType);

} // namespace MaterialBillPrint
