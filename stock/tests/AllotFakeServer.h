#pragma once

// The chain's server for the allot tests: a local SOAP service that answers
// the remote calls by name from a script and keeps every call, reached
// through a real server link whose waits run in the link's wait window.
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/dm_DAO.h"
#include "core/testsupport/FakeSoapServer.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestSql.h"
#include "core/vx_StrTools.h"
#include "online/SoapClient.h"
#include "online/dm_RemoteSvr.h"
#include "online/ui/fm_RemoteCallWait.h"
#include "stock/tests/StockFixture.h"

#include <QDir>
#include <QHash>
#include <QPair>
#include <QWidget>
#include <functional>
#include <memory>

class AllotFakeServer
{
public:
    // A reply for a call's arguments ("<hang>": no answer at all).
    using Answer = std::function<QString(const QString& args)>;

    AllotFakeServer()
    {
        TSoapClient::ClearCookies();
        server.setHandler([this](const FakeSoapServer::Request& r) {
            if (r.Operation != QLatin1String("CommonRemoteCall"))
                return FakeSoapServer::Response::result(QStringLiteral("true"));
            const QString name = r.param(QStringLiteral("sCallName"));
            const QString args = r.param(QStringLiteral("sArgs"));
            calls.append({name, args});
            const auto answer = answers.constFind(name);
            if (answer == answers.cend())
                return FakeSoapServer::Response::result(result(false, QStringLiteral("未知的调用")));
            const QString reply = answer.value()(args);
            if (reply == QLatin1String("<hang>"))
                return FakeSoapServer::Response::hang();
            return FakeSoapServer::Response::result(reply);
        });
        Tdm_RemoteSvr::TLinkState s;
        s.MainBase = QStringLiteral("http://") + server.hostPort();
        s.MainReachable = true;
        link.SetLink(s);
        Tdm_RemoteSvr::TStoppableWait w;
        w.WaitForCall = [this](quint64 id, int delay) { return wait.WaitForCall(id, delay); };
        w.CallSucceeded = [this](quint64 id) { wait.CallSucceeded(id); };
        w.CallFailed = [this](quint64 id, const QString& e) { wait.CallFailed(id, e); };
        link.SetStoppableWaitWindow(w);
    }

    void answer(const QString& name, const QString& reply)
    {
        answers.insert(name, [reply](const QString&) { return reply; });
    }
    void answer(const QString& name, Answer a) { answers.insert(name, std::move(a)); }

    // The calls of a name, their argument texts in order.
    QStringList argsOf(const QString& name) const
    {
        QStringList out;
        for (const auto& c : calls) {
            if (c.first == name)
                out.append(c.second);
        }
        return out;
    }
    static QString arg(const QString& args, const QString& name)
    {
        return Tvx_StrTools::GetEncodedParamValue(args, name);
    }

    // "<Result Succeed=... Cause=...>inner</Result>"
    static QString result(bool ok, const QString& cause = QString(), const QString& inner = QString(),
                          const QString& attributes = QString())
    {
        return QStringLiteral("<Result Succeed=\"%1\" Cause=\"%2\" %3>%4</Result>")
            .arg(ok ? QStringLiteral("True") : QStringLiteral("False"), cause, attributes, inner);
    }

    // A RecordSet of the fields ("name" with its values as texts, an empty
    // text for a field left out of a record).
    static QString recordSet(const QStringList& fields, const QList<QStringList>& rows)
    {
        QString xml = QStringLiteral("<RecordSet version=\"1.1\" Source=\"delphi-dataset\"><Fields>");
        for (int i = 0; i < fields.size(); ++i)
            xml += QStringLiteral("<Field Index=\"%1\" Name=\"%2\" Type=\"TWideStringField\"/>")
                       .arg(i)
                       .arg(fields.at(i));
        xml += QStringLiteral("</Fields><Records>");
        for (const QStringList& row : rows) {
            QString text;
            for (int k = 0; k < row.size(); ++k)
                text += QStringLiteral("%1,%2,%3;").arg(k).arg(row.at(k).size()).arg(row.at(k));
            xml += QStringLiteral("<Record>") + text.toHtmlEscaped() + QStringLiteral("</Record>");
        }
        return xml + QStringLiteral("</Records></RecordSet>");
    }

    FakeSoapServer server;
    Tdm_RemoteSvr link;
    Tfm_RemoteCallWaitResult wait;
    QHash<QString, Answer> answers;
    QList<QPair<QString, QString>> calls;
};

// The modules the allot windows use on a fresh program folder: the stock
// fixture, base data, the data-access object on the main connection and a
// scripted messenger.
class AllotFixture : public StockFixture
{
public:
    AllotFixture()
    {
        DM_BaseData = new TDM_BaseData;
        dm_DAO = new Tdm_DAO;
        dm_DAO->BindConnection(DMSys->Connection());
    }
    ~AllotFixture()
    {
        delete dm_DAO;
        dm_DAO = nullptr;
        delete DM_BaseData;
        DM_BaseData = nullptr;
    }

    // A product of a category with a unit, known to the server by its key.
    static int addServerProduct(const QString& code, const QString& name, int serverKey, int category = 0,
                                int unit = 0)
    {
        const int id = addProduct(code, name);
        TestSql::exec(QStringLiteral("update ProductItem set intProItemType = ?, intUnit = ?, bitIsStop = 0"
                                     " where intID = ?"),
                      {category, unit, id});
        TestSql::exec(
            QStringLiteral("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey,"
                           " uGUID) values (46, ?, ?, ?)"),
            {id, serverKey, QStringLiteral("G%1").arg(serverKey)});
        return id;
    }
    static int addBaseData(int parent, const QString& code, const QString& name)
    {
        TestSql::exec(QStringLiteral("insert into BaseData (intParentID, vhrCode, vhrName, bitIsStoped)"
                                     " values (?, ?, ?, 0)"),
                      {parent, code, name});
        return TestSql::value(QStringLiteral("select max(intID) from BaseData")).toInt();
    }

    ScriptedMessenger messenger;
};

// Saves a picture of the widget when KORVANE_SCREENSHOTS names a folder.
inline void shotAllot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}
