#pragma once

#include <QString>

// A bank card number as the program may store and show it: the first 6 and
// the last 4 digits, every other digit '*'. A number of 10 digits or fewer
// shows only its last 4. Masking a masked number changes nothing.
QString MaskBankCardNo(const QString& cardNo);
