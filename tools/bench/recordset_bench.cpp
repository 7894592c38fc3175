// Reading RecordSet elements, the form in which the SMS service and the
// maker's services send tables.
//
//   korvane-bench-recordset [--rounds R] [--entries N,N,...] [--mb M] [--document]
//
// 1. One record of N entries (default 5,000 and 40,000), one entry per
//    column of a memory table of N text columns: the read's time and the
//    entries read per second. A reader linear in its input keeps the same
//    rate at every N.
// 2. A day-changes answer of the SMS service of M MB (M x 2^20 bytes of
//    SOAP reply, default 32, the largest reply the service client takes):
//    records of the six day-change fields, escaped inside the result
//    element. Read end to end as the SMS module reads it: the result text
//    out of the reply, then the answer into the module's day-changes table.
//    Prints both steps, their sum and the reply's megabytes per second.
//    With --document also the same reply read through documents (the reply,
//    then the answer) into a QStandardItemModel, for comparison (slow).
//
// Figures are medians of R rounds (default 5). The texts are made before
// the clock runs.
#include "core/DbTime.h"
#include "core/DataSetFields.h"
#include "online/RecordTable.h"
#include "online/SoapClient.h"
#include "online/dm_CSSMS.h"
#include "online/vx_XMLTools.h"
#include "tools/bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDomDocument>
#include <QStandardItemModel>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Bench;

namespace {

struct Options
{
    int rounds = 5;
    QList<int> entries{5000, 40000};
    int mb = 32;
    bool document = false;
};

// Each option that takes a value reads it from the next argument. When the option stands last,
// next is empty and toInt gives 0, so a bare "--rounds" runs one round. Text that is not a number
// ends the same way.
Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--rounds")) {
            o.rounds = std::max(1, next.toInt());
            ++i;
        } else if (a == QLatin1String("--entries")) {
            // The given list replaces the defaults instead of adding to them. Empty parts are
            // skipped, so "5000,,40000" gives two sizes and an empty value gives none, which
            // leaves the first table with its heading alone.
            o.entries.clear();
            for (const QString& n : next.split(QLatin1Char(','), Qt::SkipEmptyParts))
                o.entries.append(std::max(1, n.toInt()));
            ++i;
        } else if (a == QLatin1String("--document")) {
            o.document = true;
        } else if (a == QLatin1String("--mb")) {
            o.mb = std::max(1, next.toInt());
            ++i;
        } else {
            std::fprintf(stderr,
                         "usage: korvane-bench-recordset [--rounds R] [--entries N,N,...] [--mb M] "
                         "[--document]\n");
            // Ends the process from inside the parser with code 2, which keeps a wrong command
            // line apart from a failed read, where main returns 1.
            std::exit(2);
        }
    }
    return o;
}

// Makes a table with no rows whose columns carry a field's name and type under the DataSetFields
// header roles, not as the shown header text. The position in the list becomes the column number.
std::unique_ptr<QStandardItemModel> memoryTable(const QList<QPair<QString, int>>& fields)
{
    auto table = std::make_unique<QStandardItemModel>(0, int(fields.size()));
    for (int c = 0; c < fields.size(); ++c) {
        table->setHeaderData(c, Qt::Horizontal, fields[c].first, DataSetFields::FieldNameRole);
        table->setHeaderData(c, Qt::Horizontal, fields[c].second, DataSetFields::FieldTypeRole);
    }
    return table;
}

// Writes index, length, value and a closing semicolon. The length counts the UTF-16 units of the
// QString, not bytes, and lets a value hold commas and semicolons itself: entry(0, "值0;x") gives
// "0,4,值0;x;".
QString entry(int k, const QString& value)
{
    return QStringLiteral("%1,%2,").arg(k).arg(value.size()) + value + QLatin1Char(';');
}

// One record of n entries over n text fields.
QString wideRecordSet(int n)
{
    QString fields;
    QString record;
    for (int k = 0; k < n; ++k) {
        fields += QStringLiteral("<Field Index=\"%1\" Name=\"vhrF%1\" Type=\"TWideStringField\"/>").arg(k);
        // The value holds a semicolon and a character outside ASCII on purpose: a reader that
        // split at semicolons or counted bytes would fail the check of the last column in
        // wideRecords.
        record += entry(k, QStringLiteral("值%1;x").arg(k));
    }
    // The arg call binds to the first literal alone, before the fields and the record are joined
    // on, so their text is not searched for place markers.
    return QStringLiteral("<Root><RecordSet version=\"1.1\" Source=\"delphi-dataset\" Records=\"1\" "
                          "Fields=\"%1\"><Fields>")
               .arg(n) +
           fields + QStringLiteral("</Fields><Records><Record>") + record.toHtmlEscaped() +
           QStringLiteral("</Record></Records></RecordSet></Root>");
}

// The order here is the entry index in the records. dayChangesReply picks its type names by
// position (0 a date, 3 a float, the rest integers) and writes entries 0 to 5 by hand, so a change
// of order or type must be made there too.
const QList<QPair<QString, int>> kDayChangeFields{
    {"dDate", DataSetFields::DateTime},         {"nBuyPointCount", DataSetFields::Integer},
    {"nBuyPointTotal", DataSetFields::Integer}, {"fBuyPointMoney", DataSetFields::Float},
    {"nSendCount", DataSetFields::Integer},     {"nSendTotal", DataSetFields::Integer}};

// A SOAP reply of GetAccountDayChangeDetails of at most the given size in
// bytes (and within 200 bytes of it).
QByteArray dayChangesReply(qsizetype bytes, int* records)
{
    // The head stays plain XML, while the answer put after it is escaped, since it travels as the
    // text of the result element and not as child elements.
    QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                      "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
                      "<GetAccountDayChangeDetailsResponse xmlns=\"http://tempuri.org/\">"
                      "<GetAccountDayChangeDetailsResult>";
    QString answer = QStringLiteral("<Result Succeed=\"True\"><AccountDayChangeDetails><RecordSet version=\"1.1\" "
                                    "Source=\"delphi-dataset\"><Fields>");
    for (int c = 0; c < kDayChangeFields.size(); ++c)
        answer += QStringLiteral("<Field Index=\"%1\" Name=\"%2\" Type=\"%3\"/>")
                      .arg(c)
                      .arg(kDayChangeFields[c].first)
                      .arg(c == 0 ? "TDateTimeField" : c == 3 ? "TFloatField" : "TIntegerField");
    answer += QStringLiteral("</Fields><Records>");
    // The closing part is made before the loop because its length counts towards the size limit
    // each time a record is tried.
    const QByteArray tail = QString(QStringLiteral("</Records></RecordSet></AccountDayChangeDetails></Result>"))
                                .toHtmlEscaped()
                                .toUtf8() +
                            "</GetAccountDayChangeDetailsResult></GetAccountDayChangeDetailsResponse>"
                            "</soap:Body></soap:Envelope>";
    QByteArray reply = head + answer.toHtmlEscaped().toUtf8();
    reply.reserve(bytes);
    Random random(1);
    const QDate first(2000, 1, 1);
    int r = 0;
    for (;;) {
        // Record r is dated r days after 1 January 2000, so dayChanges can work out the date of
        // the last row from the count alone. The money is at most 5000.00, and its six digits are
        // as many as QString::number keeps by default: 123456 becomes "1234.56".
        const QString record = entry(0, first.addDays(r).toString(QStringLiteral("yyyy-MM-dd")) +
                                            QStringLiteral(" 00:00:00")) +
                               entry(1, QString::number(random.range(0, 20))) +
                               entry(2, QString::number(random.range(0, 50000))) +
                               entry(3, QString::number(random.range(0, 500000) / 100.0)) +
                               entry(4, QString::number(random.range(0, 400))) +
                               entry(5, QString::number(random.range(0, 90000)));
        // The tags are written already escaped, and the record between them holds digits, commas,
        // semicolons, colons, points, hyphens and spaces, none of which needs escaping.
        const QByteArray escaped = "&lt;Record&gt;" + record.toUtf8() + "&lt;/Record&gt;";
        // Tested before the record is added and with the tail counted in, so the finished reply
        // never passes the limit and no record is cut short.
        if (reply.size() + escaped.size() + tail.size() > bytes)
            break;
        reply += escaped;
        ++r;
    }
    *records = r;
    return reply + tail;
}

void wideRecords(const Options& o)
{
    std::printf("\nRecordSet: one record of N entries\n%-28s %12s %16s\n", "", "ms", "entries/s");
    for (int n : o.entries) {
        QDomDocument doc;
        if (!doc.setContent(wideRecordSet(n)))
            throw std::runtime_error("the record set does not parse");
        // The path starts below the document's root element, so "/RecordSet" finds the child of
        // Root. The document is parsed outside the clock: the figure is for reading the element
        // alone.
        const QDomElement rs = Tvx_XMLTools::GetNodeByPath(doc, QStringLiteral("/RecordSet"));
        QList<QPair<QString, int>> fields;
        // These names must match the ones wideRecordSet writes into its Fields element.
        for (int k = 0; k < n; ++k)
            fields.append({QStringLiteral("vhrF%1").arg(k), DataSetFields::WideString});
        // One empty table per round, made before the timing, so that no round reads into rows left
        // by an earlier one. The lambda takes the next table at each call, so it must not be
        // called more often than there are rounds.
        std::vector<std::unique_ptr<QStandardItemModel>> tables;
        for (int r = 0; r < o.rounds; ++r)
            tables.push_back(memoryTable(fields));
        int round = 0;
        const double ms =
            medianMs(o.rounds, [&] { Tvx_XMLTools::ReadRecordSet(rs, tables[size_t(round++)].get()); });
        const auto& last = tables.back();
        // A reader that stopped early or lost its place would show a wrong value in the last
        // column, so a fast but incomplete read is reported as an error and not as a figure.
        if (last->rowCount() != 1 ||
            last->index(0, n - 1).data().toString() != QStringLiteral("值%1;x").arg(n - 1))
            throw std::runtime_error("the record was not read whole");
        // 5,000 entries in 2 ms come to 5000 / 0.002 = 2,500,000 entries a second. A time of zero
        // prints a rate of 0 instead of dividing by it.
        std::printf("%-28s %12.3f %16.0f\n", qPrintable(QStringLiteral("%1 entries").arg(n)), ms,
                    ms > 0 ? n / (ms / 1000.0) : 0.0);
    }
}

void dayChanges(const Options& o)
{
    int records = 0;
    // Widened before the multiplication: as int, 2048 MB would overflow, being 2^31 bytes.
    const QByteArray reply = dayChangesReply(qsizetype(o.mb) * 1024 * 1024, &records);
    std::printf("\nRecordSet: a day-changes reply of %d MB (%lld bytes, %d records)\n%-28s %12s\n", o.mb,
                qlonglong(reply.size()), records, "", "ms");
    std::vector<double> soapTimes;
    std::vector<double> tableTimes;
    std::vector<double> totals;
    for (int r = 0; r < o.rounds; ++r) {
        // A new module each round, made before the clock starts, so that the table is filled from
        // the same state every time.
        Tdm_CSSMS module;
        auto start = Clock::now();
        const QString answer = TSoapClient::ParseReply(reply, QStringLiteral("GetAccountDayChangeDetails"));
        soapTimes.push_back(msSince(start));
        const auto middle = Clock::now();
        module.ApplyDayChangesReply(answer);
        tableTimes.push_back(msSince(middle));
        totals.push_back(msSince(start));
        const TRecordTable* table = module.AccountDayChangeDetails();
        // Checked after the times are taken. The row count, the date of the last row and the type
        // of its last field together show that the reply was read to its end and that integers
        // arrived as 64-bit numbers, not as text.
        if (table->rowCount() != records ||
            table->index(records - 1, 0).data().toDateTime() !=
                QDateTime(QDate(2000, 1, 1).addDays(records - 1), QTime(0, 0)) ||
            table->index(records - 1, 5).data().metaType().id() != QMetaType::LongLong)
            throw std::runtime_error("the answer was not read whole");
    }
    // Stays negative when the comparison was not asked for, which keeps its line out of the
    // printout.
    double documentMs = -1;
    if (o.document) {
        std::vector<double> documentTimes;
        for (int r = 0; r < o.rounds; ++r) {
            auto table = memoryTable(kDayChangeFields);
            const auto start = Clock::now();
            QDomDocument envelope;
            if (!envelope.setContent(reply, true))
                throw std::runtime_error("the reply does not parse");
            // Steps from the envelope to the body, the response and the result element. Its text
            // comes back with the entities resolved, so it is XML again and can be parsed a second
            // time below.
            const QString answer = envelope.documentElement()
                                       .firstChildElement()
                                       .firstChildElement()
                                       .firstChildElement()
                                       .text();
            QDomDocument doc;
            if (!doc.setContent(answer))
                throw std::runtime_error("the answer does not parse");
            Tvx_XMLTools::ReadRecordSet(Tvx_XMLTools::GetNodeByPath(
                                            doc, QStringLiteral("/AccountDayChangeDetails/RecordSet")),
                                        table.get());
            documentTimes.push_back(msSince(start));
            if (table->rowCount() != records)
                throw std::runtime_error("the answer was not read whole through documents");
        }
        documentMs = median(documentTimes);
    }
    // The median of the rounds' own totals, not the sum of the two medians, so the three printed
    // lines need not add up. Steps of 1, 2, 9 ms and 9, 2, 1 ms have medians of 2 and 2, but
    // totals of 10, 4, 10 with a median of 10.
    const double totalMs = median(totals);
    // Taken from the real length of the reply, which is a little under the size asked for.
    const double mb = double(reply.size()) / (1024.0 * 1024.0);
    std::printf("%-28s %12.3f\n%-28s %12.3f\n%-28s %12.3f  (%.3f s, %.1f MB/s)\n", "result text of the reply",
                median(soapTimes), "answer into the table", median(tableTimes), "together", totalMs,
                totalMs / 1000.0, totalMs > 0 ? mb / (totalMs / 1000.0) : 0.0);
    if (documentMs >= 0)
        std::printf("%-28s %12.3f  (%.3f s)\n", "through documents", documentMs, documentMs / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    DbTime::ReadTimeZoneOnce();
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    // A failed check in either part throws and lands here, so a failure in the first part also
    // keeps the second from running.
    try {
        wideRecords(o);
        dayChanges(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvane-bench-recordset: %s\n", e.what());
        return 1;
    }
    return 0;
}
