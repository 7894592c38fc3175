#pragma once

#include "core/Errors.h"

#include <QString>
#include <QStringList>
#include <functional>

// What the one-off SMS sender of the system data module needs of the SMS
// service client. The client (with its login, batches and account figures)
// lives with the SMS module; the start-up sequence hands it to the system
// data module.
class ISmsService
{
public:
    // SMS account states of the service's status replies.
    enum AccountState
    {
        NotOpened = 0,
        Normal = 1,
        Unavailable = 2
    };

    virtual ~ISmsService() = default;

    // True once the login to the service succeeded in this run.
    virtual bool IsLoggedIn() const = 0;
    // Asks the service for the account status (logging in on the way) and
    // keeps the account state. Throws ESmsServiceError.
    virtual void RefreshAccountStatus() = 0;
    // The account state of the last status reply (AccountState).
    virtual int GetAccountState() const = 0;
    // Sends one text to every number of the list under a context text
    // ("MsgCate=" and the message category). The list's entries are trimmed
    // in place and empty ones removed. Gives back the numbers the service
    // accepted and the SMS units it deducted. Throws ESmsServiceError.
    virtual void SendSMSToList(const QString& context, QStringList& numbers, const QString& content,
                               int& sendCount, int& points) = 0;
};

// A failure reported by the SMS service (or by its client on its behalf);
// the message is shown to the operator as it is.
class ESmsServiceError : public EKorvaneError
{
public:
    using EKorvaneError::EKorvaneError;
};

// The dialog in which the operator edits the numbers and the text before a
// message is sent: (help line, numbers, text) → 1 when "发送" was chosen. The
// edited numbers and text come back through the arguments whatever the
// result.
using TSmsContentEditor = std::function<int(const QString& helpLine, QStringList& numbers, QString& content)>;
