#pragma once

#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/dm_DAO.h"
#include "core/testsupport/FakeSoapServer.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "online/RecordTable.h"
#include "online/SoapClient.h"
#include "online/dm_RemoteSvr.h"
#include "online/dm_UploadRecords.h"
#include "online/vx_XMLTools.h"

#include <QEventLoop>
#include <QStringList>
#include <QVariantList>
#include <QXmlStreamWriter>

// What the synchronisation tests share: server RecordSets and the link's
// stoppable wait as the wait window gives it.
namespace SyncTestSupport {

// A RecordSet element under an element of the given name, from field names
// ("name:i" integer, "name:f" float, "name:d" date-time, else text) and rows.
inline QString RecordSetXml(const QString& parent, const QStringList& fields, const QList<QVariantList>& rows)
{
    TRecordTable table(int(fields.size()));
    for (int c = 0; c < fields.size(); ++c) {
        QString name = fields.at(c);
        int type = DataSetFields::String;
        if (name.endsWith(QLatin1String(":i")))
            type = DataSetFields::Integer;
        else if (name.endsWith(QLatin1String(":f")))
            type = DataSetFields::Float;
        else if (name.endsWith(QLatin1String(":d")))
            type = DataSetFields::DateTime;
        if (name.contains(QLatin1Char(':')))
            name.truncate(name.indexOf(QLatin1Char(':')));
        table.setHeaderData(c, Qt::Horizontal, name, DataSetFields::FieldNameRole);
        table.setHeaderData(c, Qt::Horizontal, type, DataSetFields::FieldTypeRole);
    }
    QList<QVariant> cells;
    for (const QVariantList& row : rows)
        cells << row;
    table.AppendRows(cells);
    QString xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement(parent);
    Tvx_XMLTools::WriteRecordSet(w, &table, QStringList(), true, false);
    w.writeEndElement();
    return xml;
}

// A reply document text with its result.
inline QString ReplyXml(const QString& body, bool ok = true, const QString& cause = QString())
{
    return QStringLiteral("<Result Succeed=\"%1\" Cause=\"%2\">%3</Result>")
        .arg(ok ? QStringLiteral("True") : QStringLiteral("False"), cause, body);
}

// The stoppable wait of the link: an event loop that lets the fake server
// answer.
struct LoopWait
{
    QEventLoop Loop;
    quint64 Awaited = 0;
    bool Success = false;
    QString Error;

    Tdm_RemoteSvr::TStoppableWait hooks()
    {
        Tdm_RemoteSvr::TStoppableWait w;
        w.WaitForCall = [this](quint64 id, int) {
            Awaited = id;
            Loop.exec();
            if (!Success)
                throw TRemoteSvrException(Error);
            return true;
        };
        w.CallSucceeded = [this](quint64 id) {
            if (id == Awaited) {
                Success = true;
                Loop.quit();
            }
        };
        w.CallFailed = [this](quint64 id, const QString& e) {
            if (id == Awaited) {
                Success = false;
                Error = e;
                Loop.quit();
            }
        };
        return w;
    }
};

// A program folder with its database, the data-access object, the upload
// module and a link whose main server is a fake server on 127.0.0.1 (marked
// reachable) that answers what the handler gives.
struct TFixture
{
    TestHome Home;
    Tdm_UploadRecords* Uploads = nullptr;
    FakeSoapServer Server;
    Tdm_RemoteSvr Link;
    LoopWait Wait;

    TFixture()
    {
        TSoapClient::ClearCookies();
        DMSys = new TDMSys;
        dm_DAO = new Tdm_DAO;
        dm_DAO->BindConnection(DMSys->Connection());
        Uploads = new Tdm_UploadRecords;
        Tdm_RemoteSvr::TLinkState s;
        s.MainBase = QStringLiteral("http://") + Server.hostPort();
        s.MainReachable = true;
        Link.SetLink(s);
        Link.SetStoppableWaitWindow(Wait.hooks());
        TestSql::exec("delete from BaseData where intParentID in (2,3,4,6)");
        TestSql::exec("delete from ProductItem");
        TestSql::exec("delete from Employee");
    }
    ~TFixture()
    {
        delete Uploads;
        delete dm_DAO;
        dm_DAO = nullptr;
        delete DMSys;
        DMSys = nullptr;
    }
    TFixture(const TFixture&) = delete;
    TFixture& operator=(const TFixture&) = delete;
};

} // namespace SyncTestSupport
