#pragma once

#include <QString>
#include <QStringList>

// Sends one text as TDMSys::SendSms does, under the given message category
// whatever the number of recipients (the owner's summary goes out as a
// message to one person even when more numbers are typed in the dialog).
bool SendSmsOfCategory(quint8 category, QStringList& phoneNumbers, const QString& text,
                       const QString& helpLine, bool interactive, QString& resultMessage);
