#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QVariant>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QObject;
class QXmlStreamReader;
class QXmlStreamWriter;

// The RecordSet element in which tables travel to and from the maker's
// services and into the upload queue, and the small XML helpers every server
// exchange uses. No state; every function may run on any thread, each on its
// own document and table.
//
// A RecordSet:
//   <RecordSet version="1.1" Source="delphi-dataset" Records="r" Fields="f">
//     <Fields><Field Index="p" Name="name" Type="TIntegerField"/>...</Fields>
//     <Records><Record>k,len,value;k,len,value;...</Record>...</Records>
//   </RecordSet>
// Field Index is the column's position among all columns of the table; the
// entries of a record are numbered over the written columns only. len counts
// UTF-16 code units of the value, which is not escaped beyond XML text
// escaping. A null entry (with nulls marked) is "k,-1,;".
//
// Tables are item models: a query (QSqlQueryModel) or a memory table (a plain
// model whose header carries the field names and type codes, see
// DataSetFields).
class Tvx_XMLTools
{
public:
    Tvx_XMLTools() = delete;

    // Writes one RecordSet element as the next child of the element the
    // writer has open. The column list holds names, or "name=alias", compared
    // without regard to case; an empty list writes every column. With
    // currentRowOnly only the current row is written (a row of nulls when it
    // does not exist, as on an empty table); otherwise every row (a query is
    // fetched to its end first).
    static void WriteRecordSet(QXmlStreamWriter& parent, QAbstractItemModel* table,
                               const QStringList& columnList, bool markNulls, bool currentRowOnly,
                               int currentRow = 0);

    // Appends one row per Record to the memory table. ReadRecordSetMapped
    // renames columns by "xmlName=localName" entries (the XML name compared
    // without regard to case). Values go to the table's column of that name
    // as its type takes them; an entry without a Field, a column the table
    // lacks or a value the column cannot take is skipped. A k or len that is
    // not a number, a Field Index that is not a number or a record cut short
    // raises EKorvaneError and ends the read; the rows read before stay.
    static void ReadRecordSet(const QDomElement& recordSet, QAbstractItemModel* table);
    static void ReadRecordSetMapped(const QDomElement& recordSet, QAbstractItemModel* table,
                                    const QStringList& renameList);

    // Rows read for a table and not yet in it: Count rows of cells over the
    // table's columns, row-major, an invalid value where no entry gave one.
    struct TRows
    {
        qsizetype Count = 0;
        QList<QVariant> Cells;
    };
    enum class TReplyState
    {
        NotXml,      // the text is not a well-formed XML document
        NoRecordSet, // no element at the path
        Read
    };
    // The RecordSet of an answer's XML text at the path below the document
    // element (as GetNodeByPath with a leading "/"; an empty path is the
    // document element), read for the table as ReadRecordSetMapped reads it,
    // in one pass over the text and without building a document. The table
    // is not touched: the rows come back whole or not at all. An entry
    // error in a well-formed text raises as ReadRecordSetMapped does; rows
    // is then empty.
    static TReplyState ReadReplyRecordSet(const QString& xml, const QString& path,
                                          const QAbstractItemModel* table, const QStringList& renameList,
                                          TRows& rows);
    // Appends the rows to the table they were read for: a TRecordTable takes
    // them in one step, another table in one insertion and then cell by cell.
    static void AppendRows(QAbstractItemModel* table, TRows rows);
    // Whether a document read from the same text keeps the text the reader
    // stands on: a document drops text that is only white space (a CDATA
    // section excepted).
    static bool IsDocumentText(const QXmlStreamReader& reader);

    // The element reached from the start node by a path of element names
    // separated by "/". A leading "/" starts at the document element (the
    // first name then names one of its children); empty segments are
    // skipped; each step takes the first child element of that name. A step
    // that finds nothing gives a null element, or with create appends the
    // element and goes on. An empty path answers the start node.
    static QDomElement GetNodeByPath(const QDomNode& start, const QString& path, bool create = false);

    // The success flag of a server reply: the document element's "Succeed"
    // read as a boolean text ("true"/"false" in any case, or a number, 0
    // false). On failure the cause is the element's "Cause". A missing or
    // other "Succeed" raises the conversion error.
    static bool CheckResult(const QDomDocument& document, QString& cause);
    // The boolean text as CheckResult reads it; raises the conversion error.
    static bool StrToBool(const QString& text);

    // A new document from "<?xml version='1.0' encoding='ENC'?><ROOT/>". The
    // owner is kept for the callers' sake only: documents are values here.
    static QDomDocument CreateDocument(QObject* owner, const QString& rootName, const QString& encoding);

    // The RecordSet type name of a column ("TIntegerField", ...).
    static QString FieldTypeName(const QAbstractItemModel* table, int column);
};
