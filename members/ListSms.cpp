/*
 * Takes one text through a row of gates: optional editing, number cleaning, the empty-text
 * question, the account state and then the send. The dialog changes the numbers and content in
 * place, so the later checks judge what the operator left. True comes back only when SendSMSToList
 * returned without throwing.
 */
#include "members/ListSms.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/SmsService.h"

#include <exception>

namespace ListSms {

QStringList NonBlank(const QStringList& numbers)
{
    QStringList result;
    for (const QString& n : numbers)
        if (!n.trimmed().isEmpty())
            result << n.trimmed();
    return result;
}

bool SendListSms(QStringList numbers, const QString& text, bool interactive, const QString& notOpenedText)
{
    const auto show = [interactive](const QString& message) {
        if (interactive)
            Messenger().showMessage(message);
    };
    QString content = text;
    if (interactive) {
        // A missing dialog handler counts as a cancel, and only the result 1 goes on; this exit
        // shows no message.
        if (!DMSys->EditSmsContent || DMSys->EditSmsContent(QString(), numbers, content) != 1)
            return false;
    }
    numbers = NonBlank(numbers);
    if (numbers.isEmpty()) {
        show(QStringLiteral("没有发现电话号码 !"));
        return false;
    }
    if (content.isEmpty()) {
        if (!interactive)
            return false;
        if (Messenger().ask(QStringLiteral("没有短信内容，是否继续发送？"),
                            IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
            return false;
    }
    // Chosen by the cleaned list: "a", " ", "b" leaves two numbers and takes parameter 3, a single
    // number takes 2.
    const QString category = TDMSys::GetMsgCateParam(numbers.size() == 1 ? 2 : 3);
    ISmsService* service = DMSys->GetSmsService();
    try {
        if (!service) {
            show(QStringLiteral("短信账户不可用"));
            return false;
        }
        // Must come before the state is read, so that a service not logged in is judged by its
        // refreshed state.
        if (!service->IsLoggedIn())
            service->RefreshAccountStatus();
        switch (service->GetAccountState()) {
        case ISmsService::NotOpened:
            show(notOpenedText);
            return false;
        case ISmsService::Normal: {
            int sent = 0;
            int points = 0;
            service->SendSMSToList(category, numbers, content, sent, points);
            show(QStringLiteral("短信发送完成!"));
            return true;
        }
        default:
            show(QStringLiteral("短信账户不可用"));
            return false;
        }
    } catch (const ESmsServiceError& e) {
        show(e.message());
    } catch (const std::exception& e) {
        show(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace ListSms
