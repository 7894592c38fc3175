#pragma once

// What a bill's receipt prints, read from the laid-out document as the
// printer gets it.
#include "sales/DMBillPrint.h"
#include "sales/ui/BillPrinter.h"

#include <QStringList>
#include <QTextDocument>

namespace SaleTest {

// The value printed beside a caption of the receipt ("余额:"); "<none>"
// when the receipt has no such caption.
inline QString ReceiptValue(const TDMBillPrint& print, int billId, const QString& caption)
{
    const QStringList lines = BillPrinter::Document(print.RenderSaleBill(billId))
                                  ->toPlainText()
                                  .replace(QChar(0xa0), QLatin1Char(' '))
                                  .split(QLatin1Char('\n'));
    const auto at = lines.indexOf(caption);
    return at >= 0 && at + 1 < lines.size() ? lines.at(at + 1).trimmed() : QStringLiteral("<none>");
}

} // namespace SaleTest
