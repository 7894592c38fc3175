#pragma once

#include "core/DMSys.h"
#include "core/SmsService.h"

#include <QList>
#include <QStringList>

// The SMS service as a recording fake with a settable account state and
// login, and the SMS dialog as a scripted answer (1 send, 2 cancel) that
// records what it was given. Installs both in the system data module while it
// lives.
class RecordingSms final : public ISmsService
{
public:
    RecordingSms()
    {
        DMSys->SetSmsService(this);
        DMSys->EditSmsContent = [this](const QString&, QStringList& numbers, QString& content) {
            dialogNumbers << numbers;
            dialogTexts << content;
            return dialogAnswer;
        };
    }
    ~RecordingSms() override
    {
        if (DMSys) {
            DMSys->SetSmsService(nullptr);
            DMSys->EditSmsContent = nullptr;
        }
    }

    int state = Normal;
    bool loggedIn = true;
    int dialogAnswer = 1;
    int refreshCalls = 0;
    QStringList contexts;
    QList<QStringList> sent;
    QStringList texts;
    QList<QStringList> dialogNumbers;
    QStringList dialogTexts;

    bool IsLoggedIn() const override { return loggedIn; }
    void RefreshAccountStatus() override
    {
        ++refreshCalls;
        loggedIn = true;
    }
    int GetAccountState() const override { return state; }
    void SendSMSToList(const QString& context, QStringList& numbers, const QString& content, int& sendCount,
                       int& points) override
    {
        contexts << context;
        sent << numbers;
        texts << content;
        sendCount = int(numbers.size());
        points = sendCount;
    }
};
