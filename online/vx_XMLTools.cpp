#include "online/vx_XMLTools.h"

#include "online/RecordTable.h"

#include "core/Conversion.h"
#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Money.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <climits>
#include <cmath>
#include <exception>

namespace {

enum class Kind
{
    AutoInc,
    Integer,
    Float,
    Bcd,
    Currency,
    Boolean,
    DateTime,
    WideString,
    String,
    Memo,
    Blob,
    Guid
};

QString typeName(Kind kind)
{
    switch (kind) {
    case Kind::AutoInc:
        return QStringLiteral("TAutoIncField");
    case Kind::Integer:
        return QStringLiteral("TIntegerField");
    case Kind::Float:
        return QStringLiteral("TFloatField");
    case Kind::Bcd:
        return QStringLiteral("TBCDField");
    case Kind::Currency:
        return QStringLiteral("TCurrencyField");
    case Kind::Boolean:
        return QStringLiteral("TBooleanField");
    case Kind::DateTime:
        return QStringLiteral("TDateTimeField");
    case Kind::WideString:
        return QStringLiteral("TWideStringField");
    case Kind::String:
        return QStringLiteral("TStringField");
    case Kind::Memo:
        return QStringLiteral("TMemoField");
    case Kind::Blob:
        return QStringLiteral("TBlobField");
    case Kind::Guid:
        return QStringLiteral("TGuidField");
    }
    return QStringLiteral("TWideStringField");
}

bool hasPrefix(const QString& name, const char* prefix)
{
    return name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

bool isGuidName(const QString& name)
{
    return hasPrefix(name, "u") && name.contains(QLatin1String("GUID"), Qt::CaseInsensitive);
}

// A memory table declares its fields in its header; a query's columns follow
// the name prefixes of the schema, then the type of the value.
Kind columnKind(const QAbstractItemModel* model, int column)
{
    const QString name = DataSetFields::fieldName(model, column);
    bool declared = false;
    const int code = model->headerData(column, Qt::Horizontal, DataSetFields::FieldTypeRole).toInt(&declared);
    declared = declared && code >= DataSetFields::Integer && code <= DataSetFields::WideString;
    if (!declared) {
        if (name.compare(QLatin1String("intID"), Qt::CaseInsensitive) == 0)
            return Kind::AutoInc;
        if (isGuidName(name))
            return Kind::Guid;
        if (hasPrefix(name, "dec"))
            return Kind::Bcd;
        if (const auto* query = qobject_cast<const QSqlQueryModel*>(DataSetFields::dataSet(model));
            query && query->record().field(column).metaType().id() == QMetaType::QByteArray &&
            !hasPrefix(name, "txt"))
            return Kind::Blob;
    }
    switch (DataSetFields::schemaTypeCode(model, column)) {
    case DataSetFields::Integer:
        return Kind::Integer;
    case DataSetFields::Float:
        return declared && hasPrefix(name, "dec") ? Kind::Currency : Kind::Float;
    case DataSetFields::DateTime:
        return Kind::DateTime;
    case DataSetFields::Boolean:
        return Kind::Boolean;
    case DataSetFields::Memo:
        return Kind::Memo;
    case DataSetFields::String:
        if (declared)
            return isGuidName(name) ? Kind::Guid : Kind::String;
        return Kind::WideString;
    default:
        return Kind::WideString;
    }
}

// General number format: no thousands separator, '.' as the decimal point,
// no trailing zeros.
QString floatText(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

QString dateTimeText(const QVariant& value)
{
    QDateTime dt;
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        dt = value.toDateTime();
        break;
    case QMetaType::QDate:
        dt = QDateTime(value.toDate(), QTime(0, 0));
        break;
    case QMetaType::QTime:
        // A time alone lies on the zero day of the stored day values.
        dt = QDateTime(DbTime::earliest().date(), value.toTime());
        break;
    default:
        dt = DbTime::fromText(value.toString().trimmed());
        break;
    }
    if (!dt.isValid())
        return value.toString();
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString valueText(Kind kind, const QVariant& value)
{
    switch (kind) {
    case Kind::DateTime:
        return dateTimeText(value);
    case Kind::Boolean: {
        if (value.metaType().id() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("True");
            if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("False");
            double d = 0;
            return Conversion::TryToFloat(t, &d)
                       ? (d != 0.0 ? QStringLiteral("True") : QStringLiteral("False"))
                       : value.toString();
        }
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    case Kind::Float:
    case Kind::Bcd:
    case Kind::Currency: {
        if (value.metaType() == QMetaType::fromType<Money>())
            return floatText(value.value<Money>().toDouble());
        double d = 0;
        return Conversion::TryToFloat(value.toString(), &d) ? floatText(d) : value.toString();
    }
    case Kind::AutoInc:
    case Kind::Integer: {
        bool ok = false;
        const qlonglong n = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return QString::number(n);
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18
                   ? QString::number(qlonglong(d))
                   : value.toString();
    }
    default:
        return value.toString();
    }
}

struct ColumnEntry
{
    QString Name;
    QString Alias;
};

struct WrittenColumn
{
    int Index = 0;
    QString Name;
    Kind Type = Kind::WideString;
};

int toInteger(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        Conversion::RaiseNotAnInteger(text);
    return n;
}

// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" (or with a 'T') written with all
// its digits, as the services write their dates: read without the general
// date reader. Anything else answers an invalid value and goes the long way.
QDateTime plainDateTime(QStringView t)
{
    if (t.size() != 10 && t.size() != 19)
        return QDateTime();
    auto digits = [&](qsizetype from, qsizetype count, int* out) {
        int v = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = t.at(i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        *out = v;
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!digits(0, 4, &y) || t.at(4) != u'-' || !digits(5, 2, &mo) || t.at(7) != u'-' || !digits(8, 2, &d))
        return QDateTime();
    if (t.size() == 19 && ((t.at(10) != u' ' && t.at(10) != u'T') || !digits(11, 2, &h) || t.at(13) != u':' ||
                           !digits(14, 2, &mi) || t.at(16) != u':' || !digits(17, 2, &s)))
        return QDateTime();
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return DbTime::wallClock(date, time);
}

// Up to 18 digits with an optional '-' and nothing else, read without the
// general number reader.
bool plainInteger(QStringView t, qlonglong* out)
{
    const bool negative = !t.isEmpty() && t.front() == u'-';
    const QStringView digits = negative ? t.mid(1) : t;
    if (digits.isEmpty() || digits.size() > 18)
        return false;
    qlonglong v = 0;
    for (const QChar ch : digits) {
        const char16_t c = ch.unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    *out = negative ? -v : v;
    return true;
}

// How a column takes the values of a RecordSet: a memory table's declared
// type, or text for a column without one.
struct ColumnTaker
{
    bool Declared = false;
    int Code = 0;

    // The value as the column takes it; an invalid variant when it cannot.
    QVariant operator()(QStringView text) const
    {
        if (!Declared)
            return text.toString();
        bool ok = false;
        switch (Code) {
        case DataSetFields::Integer: {
            qlonglong n = 0;
            if (plainInteger(text, &n))
                return n;
            n = text.trimmed().toLongLong(&ok);
            return ok ? QVariant(n) : QVariant();
        }
        case DataSetFields::Float: {
            const double d = text.trimmed().toDouble(&ok);
            return ok && std::isfinite(d) ? QVariant(d) : QVariant();
        }
        case DataSetFields::DateTime: {
            QDateTime dt = plainDateTime(text);
            if (!dt.isValid())
                dt = DbTime::fromText(text.toString().trimmed());
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
        case DataSetFields::Boolean: {
            const QStringView t = text.trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
                return true;
            if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
                return false;
            return QVariant();
        }
        default:
            return text.toString();
        }
    }
};

// Reads the records of one RecordSet for one table: the Fields name the
// entries, each entry goes to the table's column of that name (after the
// renames), and each record becomes one row of cells over the table's
// columns, in order. Entry errors raise EKorvaneError.
class RecordDecoder
{
public:
    RecordDecoder(const QAbstractItemModel* table, const QStringList& renameList)
    {
        for (const QString& item : renameList) {
            const int eq = item.indexOf(QLatin1Char('='));
            if (eq < 0 || eq == item.size() - 1)
                continue;
            const QString xmlName = item.left(eq).toLower();
            if (!m_renames.contains(xmlName))
                m_renames.insert(xmlName, item.mid(eq + 1));
        }
        m_width = table->columnCount();
        // The first column of a name, compared without regard to case.
        for (int c = m_width - 1; c >= 0; --c)
            m_tableColumns.insert(DataSetFields::fieldName(table, c).toCaseFolded(), c);
        for (int c = 0; c < m_width; ++c) {
            ColumnTaker taker;
            const int code =
                table->headerData(c, Qt::Horizontal, DataSetFields::FieldTypeRole).toInt(&taker.Declared);
            taker.Code = code;
            m_takers.append(taker);
        }
    }

    int Width() const { return m_width; }

    // One Field element: its Index attribute and its Name.
    void AddField(const QString& indexText, const QString& name)
    {
        const int index = toInteger(indexText);
        if (!m_names.contains(index))
            m_names.insert(index, name);
        ++m_fieldCount;
        m_columns.clear();
    }

    // Appends the row of one record's text to the cells.
    void Decode(QStringView all, QList<QVariant>& cells)
    {
        const qsizetype first = cells.size();
        cells.resize(first + m_width);
        qsizetype pos = 0;
        const qsizetype size = all.size();
        const int n = m_fieldCount;
        // The number up to the next ',' (or the rest of the text).
        auto number = [&] {
            const qsizetype comma = all.indexOf(QLatin1Char(','), pos);
            const QStringView digits = comma < 0 ? all.mid(pos) : all.mid(pos, comma - pos);
            pos = comma < 0 ? size : comma + 1;
            qlonglong plain = 0;
            if (plainInteger(digits, &plain) && plain >= INT_MIN && plain <= INT_MAX)
                return int(plain);
            bool ok = false;
            const int parsed = digits.toInt(&ok);
            if (!ok)
                Conversion::RaiseNotAnInteger(digits.toString());
            return parsed;
        };
        while (pos < size) {
            const int k = number();
            const int len = number();
            const qsizetype rest = size - pos;

            QStringView value;
            bool isNull = false;
            if (len >= 0 && len < rest && all.at(pos + len) == QLatin1Char(';')) {
                value = all.mid(pos, len);
                pos += len + 1;
            } else if (len == -1 && rest > 0 && all.at(pos) == QLatin1Char(';')) {
                isNull = true;
                pos += 1;
            } else {
                // The stated length does not fit: the value runs up to the
                // next entry's number, or for the last column up to the
                // final ';'.
                qsizetype end = -1;
                if (k < n - 1)
                    end = all.indexOf(QStringLiteral(";%1,").arg(k + 1), pos);
                if (end >= 0) {
                    value = all.mid(pos, end - pos);
                    pos = end + 1;
                } else {
                    if (rest == 0 || !all.endsWith(QLatin1Char(';')))
                        RaiseError(QStringLiteral("RecordSet 记录数据不完整"));
                    value = all.mid(pos, rest - 1);
                    pos = size;
                }
            }
            if (isNull || value.isEmpty())
                continue;
            const int column = columnOf(k);
            if (column < 0)
                continue;
            QVariant converted = m_takers.at(column)(value);
            if (converted.isValid())
                cells[first + column] = std::move(converted);
        }
    }

private:
    // The column of an entry number (-1 when none), resolved once per
    // number, not for every entry.
    int columnOf(int k)
    {
        if (k >= 0 && k < m_columns.size() && m_columns.at(k) != Unresolved)
            return m_columns.at(k);
        int column = -1;
        const auto name = m_names.constFind(k);
        if (name != m_names.cend())
            column = m_tableColumns.value(m_renames.value(name->toLower(), *name).toCaseFolded(), -1);
        if (k >= 0 && k < MaxDirect) {
            if (k >= m_columns.size())
                m_columns.resize(k + 1, Unresolved);
            m_columns[k] = column;
        }
        return column;
    }

    static constexpr int Unresolved = -2;
    static constexpr int MaxDirect = 1 << 16;
    int m_width = 0;
    int m_fieldCount = 0;
    QHash<QString, QString> m_renames;  // lower-cased XML name -> local name
    QHash<int, QString> m_names;        // Field Index -> name
    QHash<QString, int> m_tableColumns; // case-folded name -> column
    QList<ColumnTaker> m_takers;        // per column
    QList<int> m_columns;               // entry number -> column
};

// Plain records read straight from the text, without the XML reader: a
// run of <Record>text</Record> elements, white space between them, whose
// text holds no markup, no carriage return, no character XML refuses and
// only the predefined and numeric references. The scan stops before the
// first thing that is not such a record (the closing tag of the records,
// a comment, a record with a CDATA section, anything unusual), and the XML
// reader takes it from there, so the result is the one the reader gives.
class PlainRecordScan
{
public:
    explicit PlainRecordScan(QStringView xml) : m_xml(xml) {}

    // Reads plain records from pos on, handing each record's text and where
    // it ends to take; answers where the scan stopped.
    template <typename Take> qsizetype Read(qsizetype pos, Take&& take)
    {
        static constexpr QStringView open = u"<Record>";
        static constexpr QStringView close = u"</Record>";
        const qsizetype size = m_xml.size();
        for (;;) {
            qsizetype at = pos;
            while (at < size && isSpace(m_xml.at(at).unicode()))
                ++at;
            if (!m_xml.sliced(at).startsWith(open))
                return pos;
            const qsizetype first = at + open.size();
            qsizetype end = first;
            bool references = false;
            if (!plainText(first, &end, &references) || !m_xml.sliced(end).startsWith(close))
                return pos;
            const QStringView raw = m_xml.sliced(first, end - first);
            if (!references) {
                take(raw.trimmed().isEmpty() ? QStringView() : raw, end);
            } else {
                if (!resolve(raw))
                    return pos;
                take(QStringView(m_text).trimmed().isEmpty() ? QStringView() : QStringView(m_text), end);
            }
            pos = end + close.size();
        }
    }

private:
    static bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

    // Whether the text from first up to the next '<' (at *end) is plain.
    bool plainText(qsizetype first, qsizetype* end, bool* references) const
    {
        const qsizetype size = m_xml.size();
        const char16_t* d = m_xml.utf16();
        for (qsizetype i = first; i < size; ++i) {
            const char16_t c = d[i];
            if (c >= 0x20 && c < 0xD800 && c != u'<' && c != u'&' && c != u'>')
                continue;
            switch (c) {
            case u'<':
                *end = i;
                return true;
            case u'&':
                *references = true;
                continue;
            case u'>':
                if (i >= first + 2 && d[i - 1] == u']' && d[i - 2] == u']')
                    return false;
                continue;
            case u'\t':
            case u'\n':
                continue;
            default:
                break;
            }
            if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
                return false;
            if (QChar::isHighSurrogate(c)) {
                if (i + 1 >= size || !QChar::isLowSurrogate(d[i + 1]))
                    return false;
                ++i;
            } else if (QChar::isLowSurrogate(c)) {
                return false;
            }
        }
        return false;
    }

    // The text with its references resolved into m_text; false for a
    // reference the scan does not take.
    bool resolve(QStringView raw)
    {
        m_text.resize(0);
        qsizetype i = 0;
        while (i < raw.size()) {
            const qsizetype amp = raw.indexOf(u'&', i);
            if (amp < 0) {
                m_text += raw.sliced(i);
                break;
            }
            m_text += raw.sliced(i, amp - i);
            const qsizetype semi = raw.indexOf(u';', amp);
            if (semi < 0)
                return false;
            const QStringView name = raw.sliced(amp + 1, semi - amp - 1);
            if (name == u"amp")
                m_text += u'&';
            else if (name == u"lt")
                m_text += u'<';
            else if (name == u"gt")
                m_text += u'>';
            else if (name == u"quot")
                m_text += u'"';
            else if (name == u"apos")
                m_text += u'\'';
            else if (!numeric(name))
                return false;
            i = semi + 1;
        }
        return true;
    }

    bool numeric(QStringView name)
    {
        if (name.size() < 2 || name.front() != u'#')
            return false;
        const bool hex = name.at(1) == u'x';
        const QStringView digits = name.sliced(hex ? 2 : 1);
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        char32_t code = 0;
        for (const QChar ch : digits) {
            const char16_t c = ch.unicode();
            int v = -1;
            if (c >= u'0' && c <= u'9')
                v = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                v = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                v = c - u'A' + 10;
            if (v < 0)
                return false;
            code = code * (hex ? 16 : 10) + char32_t(v);
        }
        const bool legal = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (!legal)
            return false;
        const char32_t one[1] = {code};
        m_text += QString::fromUcs4(one, 1);
        return true;
    }

    QStringView m_xml;
    QString m_text;
};

} // namespace

QString Tvx_XMLTools::FieldTypeName(const QAbstractItemModel* table, int column)
{
    return typeName(columnKind(table, column));
}

void Tvx_XMLTools::WriteRecordSet(QXmlStreamWriter& parent, QAbstractItemModel* table,
                                  const QStringList& columnList, bool markNulls, bool currentRowOnly,
                                  int currentRow)
{
    QList<ColumnEntry> entries;
    for (const QString& item : columnList) {
        const int eq = item.indexOf(QLatin1Char('='));
        ColumnEntry e;
        e.Name = (eq < 0 ? item : item.left(eq)).toLower();
        e.Alias = eq < 0 ? QString() : item.mid(eq + 1);
        entries.append(e);
    }

    QList<WrittenColumn> columns;
    for (int p = 0; p < table->columnCount(); ++p) {
        const QString name = DataSetFields::fieldName(table, p);
        WrittenColumn c{p, name, columnKind(table, p)};
        if (!entries.isEmpty()) {
            const QString lower = name.toLower();
            const auto it = std::find_if(entries.cbegin(), entries.cend(),
                                         [&](const ColumnEntry& e) { return e.Name == lower; });
            if (it == entries.cend())
                continue;
            if (!it->Alias.isEmpty())
                c.Name = it->Alias;
        }
        columns.append(c);
    }

    QList<int> rows;
    if (currentRowOnly) {
        rows.append(currentRow);
    } else {
        while (table->canFetchMore(QModelIndex()))
            table->fetchMore(QModelIndex());
        for (int r = 0; r < table->rowCount(); ++r)
            rows.append(r);
    }

    // The counts stand before the children in the element, so they are
    // known before anything is written.
    parent.writeStartElement(QStringLiteral("RecordSet"));
    parent.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    parent.writeAttribute(QStringLiteral("Source"), QStringLiteral("delphi-dataset"));
    parent.writeAttribute(QStringLiteral("Records"), QString::number(rows.size()));
    parent.writeAttribute(QStringLiteral("Fields"), QString::number(columns.size()));

    parent.writeStartElement(QStringLiteral("Fields"));
    for (const WrittenColumn& c : columns) {
        parent.writeStartElement(QStringLiteral("Field"));
        parent.writeAttribute(QStringLiteral("Index"), QString::number(c.Index));
        parent.writeAttribute(QStringLiteral("Name"), c.Name);
        parent.writeAttribute(QStringLiteral("Type"), typeName(c.Type));
        parent.writeEndElement();
    }
    parent.writeEndElement();

    parent.writeStartElement(QStringLiteral("Records"));
    const int rowCount = table->rowCount();
    for (int row : rows) {
        QString text;
        int k = 0;
        for (const WrittenColumn& c : columns) {
            QVariant value;
            if (row >= 0 && row < rowCount)
                value = table->index(row, c.Index).data(Qt::EditRole);
            if (value.isNull() && markNulls) {
                text += QStringLiteral("%1,-1,;").arg(k);
            } else {
                const QString v = value.isNull() ? QString() : valueText(c.Type, value);
                text += QStringLiteral("%1,%2,").arg(k).arg(v.size()) + v + QLatin1Char(';');
            }
            ++k;
        }
        // A carriage return goes as a character reference: a parser would
        // turn a plain one (with its line feed) into a line feed alone.
        parent.writeStartElement(QStringLiteral("Record"));
        const QStringList parts = text.split(QLatin1Char('\r'));
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0)
                parent.writeEntityReference(QStringLiteral("#13"));
            if (!parts[i].isEmpty())
                parent.writeCharacters(parts[i]);
        }
        parent.writeEndElement();
    }
    parent.writeEndElement(); // Records
    parent.writeEndElement(); // RecordSet
}

void Tvx_XMLTools::ReadRecordSet(const QDomElement& recordSet, QAbstractItemModel* table)
{
    ReadRecordSetMapped(recordSet, table, QStringList());
}

void Tvx_XMLTools::ReadRecordSetMapped(const QDomElement& recordSet, QAbstractItemModel* table,
                                       const QStringList& renameList)
{
    RecordDecoder decoder(table, renameList);
    const QDomElement fields = recordSet.firstChildElement(QStringLiteral("Fields"));
    for (QDomElement f = fields.firstChildElement(QStringLiteral("Field")); !f.isNull();
         f = f.nextSiblingElement(QStringLiteral("Field")))
        decoder.AddField(f.attribute(QStringLiteral("Index")), f.attribute(QStringLiteral("Name")));

    // The rows read before a record that fails still go in.
    TRows rows;
    const QDomElement records = recordSet.firstChildElement(QStringLiteral("Records"));
    try {
        for (QDomElement r = records.firstChildElement(QStringLiteral("Record")); !r.isNull();
             r = r.nextSiblingElement(QStringLiteral("Record"))) {
            decoder.Decode(r.text(), rows.Cells);
            ++rows.Count;
        }
    } catch (const EKorvaneError&) {
        rows.Cells.resize(rows.Count * decoder.Width());
        AppendRows(table, std::move(rows));
        throw;
    }
    AppendRows(table, std::move(rows));
}

namespace {

// A chunk of the text ends right after a "<Records>" tag, so that the reader
// stands at its end when it reports the element and the plain records that
// follow can be read without it.
constexpr QStringView kRecordsTag = u"<Records>";

// One pass over an answer's text: follows the path through the first child
// of each name to the RecordSet, hands its Fields to the decoder and decodes
// its records into the rows. Records met before the Fields are complete wait
// for them. The first failure of the decoder is kept and ends the decoding,
// not the pass: the text must still be well-formed.
class ReplyRecordSetReader
{
public:
    ReplyRecordSetReader(const QString& xml, const QString& path, RecordDecoder& decoder,
                         Tvx_XMLTools::TRows& rows)
        : m_xml(xml), m_steps(path.split(QLatin1Char('/'), Qt::SkipEmptyParts)), m_decoder(decoder),
          m_rows(rows)
    {
        m_reader.setNamespaceProcessing(false); // as a document reads it
        m_nextRecordsTag = xml.indexOf(kRecordsTag);
    }

    void Read()
    {
        give();
        while (!m_reader.atEnd() ||
               (m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && give())) {
            const QXmlStreamReader::TokenType token = m_reader.readNext();
            if (token != QXmlStreamReader::Characters || m_reader.isCDATA())
                endRun();
            switch (token) {
            case QXmlStreamReader::StartElement:
                startElement();
                break;
            case QXmlStreamReader::EndElement:
                endElement();
                break;
            case QXmlStreamReader::Characters:
                if (m_recordDepth && m_reader.isCDATA())
                    m_text += m_reader.text();
                else if (m_recordDepth)
                    m_run += m_reader.text();
                break;
            default:
                break;
            }
        }
    }

    bool NotXml() const { return m_reader.hasError(); }
    bool Found() const { return m_found; }
    std::exception_ptr Failure() const { return m_failure; }

private:
    // The text goes to the reader in chunks: given all at once, it would be
    // copied whole twice before the first token.
    bool give()
    {
        qsizetype chunk = qMin(qsizetype(1) << 16, m_xml.size() - m_given);
        if (chunk <= 0)
            return false;
        while (m_nextRecordsTag >= 0 && m_nextRecordsTag + kRecordsTag.size() <= m_given)
            m_nextRecordsTag = m_xml.indexOf(kRecordsTag, m_nextRecordsTag + 1);
        if (m_nextRecordsTag >= 0 && m_nextRecordsTag + kRecordsTag.size() < m_given + chunk)
            chunk = m_nextRecordsTag + kRecordsTag.size() - m_given;
        if (m_given + chunk < m_xml.size() && m_xml.at(m_given + chunk - 1).isHighSurrogate())
            --chunk; // a pair stays together
        m_reader.addData(m_xml.sliced(m_given, chunk));
        m_given += chunk;
        return true;
    }

    void startElement()
    {
        ++m_depth;
        const QStringView name = m_reader.qualifiedName();
        if (m_depth == 1) {
            m_matched = 1;
            if (m_steps.isEmpty()) {
                m_found = true;
                m_setDepth = 1;
            }
        } else if (!m_found && !m_lost && m_depth == m_matched + 1 && name == m_steps.at(m_matched - 1)) {
            m_matched = m_depth;
            if (m_matched == m_steps.size() + 1) {
                m_found = true;
                m_setDepth = m_depth;
            }
        } else if (m_found && m_depth == m_setDepth + 1 && m_setDepth > 0 && !m_recordDepth) {
            if (name == QLatin1String("Fields") && !m_fieldsSeen) {
                m_fieldsSeen = m_inFields = true;
            } else if (name == QLatin1String("Records") && !m_recordsSeen) {
                m_recordsSeen = m_inRecords = true;
                readPlainRecords();
            }
        } else if (m_found && m_depth == m_setDepth + 2 && m_inFields && name == QLatin1String("Field")) {
            addField();
        } else if (m_found && m_depth == m_setDepth + 2 && m_inRecords && name == QLatin1String("Record")) {
            m_recordDepth = m_depth;
            m_text.resize(0); // keeps its room for the next record
        }
    }

    void endElement()
    {
        if (m_recordDepth && m_depth == m_recordDepth) {
            m_recordDepth = 0;
            if (m_fieldsDone)
                decode(m_text);
            else
                m_waiting.append(m_text);
        } else if (m_found && m_setDepth > 0 && m_depth == m_setDepth + 1) {
            if (m_inFields) {
                m_inFields = false;
                m_fieldsDone = true;
                takeWaiting();
            }
            m_inRecords = false;
        } else if (m_found && m_depth == m_setDepth && m_setDepth > 0) {
            m_fieldsDone = true;
            takeWaiting();
            m_setDepth = -1; // read; later elements of the name do not count
        } else if (!m_found && m_depth == m_matched && m_depth > 1) {
            m_lost = true;
        }
        --m_depth;
    }

    // Plain records right after the "<Records>" tag are read from the text
    // itself, past the reader, into room for as many records as the rest of
    // the text holds at the size of the first ones.
    void readPlainRecords()
    {
        if (m_reader.characterOffset() != m_given || !QStringView(m_xml).first(m_given).endsWith(kRecordsTag))
            return;
        const qsizetype start = m_given;
        qsizetype seen = 0;
        m_given = PlainRecordScan(m_xml).Read(m_given, [&](QStringView record, qsizetype end) {
            if (++seen == 1024 && m_fieldsDone)
                m_rows.Cells.reserve(m_rows.Cells.size() + (m_xml.size() - start) /
                                                               qMax(qsizetype(1), (end - start) / seen) *
                                                               m_decoder.Width() * 21 / 20);
            if (m_fieldsDone)
                decode(record);
            else
                m_waiting.append(record.toString());
        });
    }

    void addField()
    {
        if (m_failure)
            return;
        const QXmlStreamAttributes a = m_reader.attributes();
        try {
            m_decoder.AddField(a.value(QLatin1String("Index")).toString(),
                               a.value(QLatin1String("Name")).toString());
        } catch (const EKorvaneError&) {
            m_failure = std::current_exception();
        }
    }

    // Text between two bits of markup may come in several parts; a document
    // keeps it or drops it whole.
    void endRun()
    {
        if (!m_run.isEmpty()) {
            if (!QStringView(m_run).trimmed().isEmpty())
                m_text += m_run;
            m_run.resize(0);
        }
    }

    void decode(QStringView record)
    {
        if (m_failure)
            return;
        try {
            m_decoder.Decode(record, m_rows.Cells);
            ++m_rows.Count;
        } catch (const EKorvaneError&) {
            m_failure = std::current_exception();
        }
    }

    void takeWaiting()
    {
        for (const QString& record : std::as_const(m_waiting))
            decode(record);
        m_waiting.clear();
    }

    const QString& m_xml;
    const QStringList m_steps;
    RecordDecoder& m_decoder;
    Tvx_XMLTools::TRows& m_rows;
    QXmlStreamReader m_reader;
    qsizetype m_given = 0;
    qsizetype m_nextRecordsTag = -1;
    int m_depth = 0;
    // The depth of the last element on the path (the document element is 1).
    int m_matched = 0;
    bool m_lost = false;
    int m_setDepth = 0; // the RecordSet's depth once found
    bool m_found = false;
    bool m_fieldsSeen = false, m_recordsSeen = false;
    bool m_inFields = false, m_inRecords = false, m_fieldsDone = false;
    int m_recordDepth = 0; // inside a Record: its depth
    QString m_text;
    QString m_run;
    QStringList m_waiting; // records met before the Fields were complete
    std::exception_ptr m_failure;
};

} // namespace

Tvx_XMLTools::TReplyState Tvx_XMLTools::ReadReplyRecordSet(const QString& xml, const QString& path,
                                                           const QAbstractItemModel* table,
                                                           const QStringList& renameList, TRows& rows)
{
    rows = TRows();
    RecordDecoder decoder(table, renameList);
    ReplyRecordSetReader reader(xml, path, decoder, rows);
    reader.Read();
    if (reader.NotXml()) {
        rows = TRows();
        return TReplyState::NotXml;
    }
    if (!reader.Found()) {
        rows = TRows();
        return TReplyState::NoRecordSet;
    }
    if (reader.Failure()) {
        rows = TRows();
        std::rethrow_exception(reader.Failure());
    }
    return TReplyState::Read;
}

bool Tvx_XMLTools::IsDocumentText(const QXmlStreamReader& reader)
{
    return !reader.isWhitespace() && (reader.isCDATA() || !reader.text().trimmed().isEmpty());
}

void Tvx_XMLTools::AppendRows(QAbstractItemModel* table, TRows rows)
{
    if (rows.Count <= 0)
        return;
    if (auto* memory = qobject_cast<TRecordTable*>(table); memory && memory->columnCount() > 0) {
        memory->AppendRows(std::move(rows.Cells));
        return;
    }
    const int first = table->rowCount();
    if (!table->insertRows(first, int(rows.Count)))
        RaiseError(QStringLiteral("数据表不能添加记录"));
    const qsizetype width = rows.Cells.size() / rows.Count;
    const int columns = int(qMin(width, qsizetype(table->columnCount())));
    for (qsizetype r = 0; r < rows.Count; ++r)
        for (int c = 0; c < columns; ++c) {
            const QVariant& v = rows.Cells.at(r * width + c);
            if (v.isValid())
                table->setData(table->index(first + int(r), c), v, Qt::EditRole);
        }
}

QDomElement Tvx_XMLTools::GetNodeByPath(const QDomNode& start, const QString& path, bool create)
{
    QDomNode node = start;
    if (path.startsWith(QLatin1Char('/'))) {
        const QDomDocument doc = start.isDocument() ? start.toDocument() : start.ownerDocument();
        node = doc.documentElement();
    }
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (node.isNull())
            return QDomElement();
        QDomElement next = node.firstChildElement(name);
        if (next.isNull()) {
            if (!create)
                return QDomElement();
            QDomDocument doc = node.isDocument() ? node.toDocument() : node.ownerDocument();
            next = doc.createElement(name);
            node.appendChild(next);
        }
        node = next;
    }
    return node.toElement();
}

bool Tvx_XMLTools::StrToBool(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    double d = 0;
    if (!Conversion::TryToFloat(t, &d))
        Conversion::RaiseNotABoolean(text);
    return d != 0.0;
}

bool Tvx_XMLTools::CheckResult(const QDomDocument& document, QString& cause)
{
    const QDomElement root = document.documentElement();
    const bool ok = StrToBool(root.attribute(QStringLiteral("Succeed")));
    cause = ok ? QString() : root.attribute(QStringLiteral("Cause"));
    return ok;
}

QDomDocument Tvx_XMLTools::CreateDocument(QObject* owner, const QString& rootName, const QString& encoding)
{
    Q_UNUSED(owner);
    QDomDocument doc;
    const QString text = QStringLiteral("<?xml version='1.0' encoding='%1'?><%2/>").arg(encoding, rootName);
    QString message;
    if (!doc.setContent(text, &message))
        RaiseError(message);
    return doc;
}
