/*
 * Masks a card number by its length: 12 digits keep 6 and 4 around two stars.
 */
#include "core/BankCardNo.h"

QString MaskBankCardNo(const QString& cardNo)
{
    const QString no = cardNo.trimmed();
    const qsizetype n = no.size();
    if (n > 10)
        return no.left(6) + QString(n - 10, QLatin1Char('*')) + no.right(4);
    if (n > 4)
        return QString(n - 4, QLatin1Char('*')) + no.right(4);
    return no;
}
