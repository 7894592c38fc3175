/*
 * Answers the SOAP calls of an SMS client and keeps what arrived, so that a test can compare it
 * afterwards. One handler picks the reply by operation name: token, login and login-state calls
 * come first, then a gate turns away requests without the current session, and sends, balance and
 * day changes follow. Public fields steer the replies and hold the recorded calls.
 */
#pragma once

// A local SMS service for the tests: a login with token and keyed proof
// opens a session (a cookie); sends and status calls need it.
#include "core/testsupport/FakeSoapServer.h"
#include "core/vx_StrTools.h"
#include "online/dm_CSSMS.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace FakeSms {

using Request = FakeSoapServer::Request;
using Response = FakeSoapServer::Response;

inline const QString kShop = QStringLiteral("{5E3A0C11-7B2D-4F00-9C1A-AB12CD34EF56}");

inline QString statusXml(int surplus, int maxWords, int state)
{
    return QStringLiteral("<AccountStatus nSurplus=\"%1\" nMaxWords=\"%2\" nAccountStatus=\"%3\"/>")
        .arg(surplus)
        .arg(maxWords)
        .arg(state);
}

// The SMS service: a login with token and keyed proof opens a session (a
// cookie); sends and status calls need it.
class FakeSmsService
{
public:
    FakeSmsService()
    {
        server.setHandler([this](const Request& r) { return handle(r); });
    }

    Response handle(const Request& r)
    {
        const QString op = r.Operation;
        // The cookie has to carry the current number, so a new login makes the earlier cookie
        // stale: the first login hands out 101, the second 102.
        const bool session =
            r.Headers.value("cookie").contains("smssession=" + QByteArray::number(sessionId));
        if (op == QLatin1String("GetOperateToken")) {
            if (tokenFails)
                return Response::httpError(503);
            return Response::result(token);
        }
        if (op == QLatin1String("OperateLogin")) {
            // Recorded before the proof is checked, so refused logins are in the list too. The
            // proof is recomputed from serial, token and password under the key; a wrong one gets
            // the plain result "false", not a fault.
            serials << r.param("sSerialNumber");
            const QString expected =
                Tvx_StrTools::EncodeTextWithKey(r.param("sSerialNumber") + token + password, key);
            if (r.param("sResult") != expected || r.param("sSerialNumber") != QStringLiteral("4;") + kShop)
                return Response::result(QStringLiteral("false"));
            ++sessionId;
            return Response::result(QStringLiteral("true"))
                .withHeader("Set-Cookie", "smssession=" + QByteArray::number(sessionId) + "; path=/");
        }
        // Stands before the session gate, so it can be asked without a login. With claimLoggedIn
        // it says true, although a send without the cookie still gets the fault below.
        if (op == QLatin1String("IsLogined"))
            return Response::result(session || claimLoggedIn ? QStringLiteral("true")
                                                             : QStringLiteral("false"));
        if (!session)
            return Response::fault(QStringLiteral("尚未登录"));
        if (op == QLatin1String("SendSMS_2")) {
            const QStringList numbers = r.param("sDestSet").split(QLatin1Char(','));
            // A send is recorded before onSend is asked, which therefore gets the batch number
            // counting from 1. A scripted reply returns at once and leaves surplus as it was;
            // otherwise three numbers take surplus from 1000 to 997 and report SendCount 3 and
            // DescPoints 6.
            batches << int(numbers.size());
            destSets << r.param("sDestSet");
            contexts << r.param("sContext");
            contents << r.param("sContent");
            if (onSend) {
                const std::optional<Response> scripted = onSend(int(batches.size()));
                if (scripted)
                    return *scripted;
            }
            surplus -= int(numbers.size());
            return Response::result(QStringLiteral("<Result Succeed=\"True\"><SendResult SendCount=\"%1\" "
                                                   "DescPoints=\"%2\"/>%3</Result>")
                                        .arg(numbers.size())
                                        .arg(2 * numbers.size())
                                        .arg(statusXml(surplus, 70, 1)));
        }
        if (op == QLatin1String("GetAccountStatus"))
            return Response::result(statusReply.isNull()
                                        ? QStringLiteral("<Result Succeed=\"1\">") +
                                              statusXml(surplus, 70, 1) + QStringLiteral("</Result>")
                                        : statusReply);
        if (op == QLatin1String("GetAccountDayChangeDetails"))
            return Response::result(dayChanges);
        return Response::fault(QStringLiteral("unknown operation"));
    }

    FakeSoapServer server;
    QString token = QStringLiteral("Tk-9f8E");
    QString password = QStringLiteral("Prot#1");
    QString key = Tdm_CSSMS::DefaultLoginKey();
    bool tokenFails = false;
    bool claimLoggedIn = false;
    int sessionId = 100;
    int surplus = 1000;
    // While null, the balance reply is built from surplus; any other text goes out as it stands.
    QString statusReply;
    QString dayChanges;
    std::function<std::optional<Response>(int batch)> onSend;
    QList<int> batches;
    QStringList destSets;
    QStringList contexts;
    QStringList contents;
    QStringList serials;
};

} // namespace FakeSms
