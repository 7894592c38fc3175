#pragma once

#include <QString>
#include <QStringList>

// The SMS step the reminder windows share: one text to a list of numbers
// through the SMS service of the system data module. Interactively the
// operator first edits the numbers and the text in the SMS dialog, and every
// outcome is shown; otherwise nothing is shown and errors stay silent.
namespace ListSms {

inline QString NotOpenedText()
{
    return QStringLiteral("短信账户尚未开通!");
}
// The not-opened message of the birthday, low-balance and absence lists.
inline QString ListsNotOpenedText()
{
    return QStringLiteral("短信账户尚未开通 !");
}

// True when the text went to the service.
bool SendListSms(QStringList numbers, const QString& text, bool interactive,
                 const QString& notOpenedText = NotOpenedText());

// The non-blank numbers of a list, trimmed, in list order.
QStringList NonBlank(const QStringList& numbers);

} // namespace ListSms
