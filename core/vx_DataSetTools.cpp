#include "core/vx_DataSetTools.h"

#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Gb2312.h"

#include <QAbstractItemModel>
#include <QSqlField>
#include <QSqlRecord>
#include <QStringDecoder>

namespace {

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// URL decoding of an argument text part: "%XX" gives the byte XX ("%" with
// no two hexadecimal digits after it gives 0), '+' a space, other characters
// stand for themselves. The bytes are read as UTF-8, or as GB2312 when they
// are not valid UTF-8.
QString urlDecode(const QString& text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%')) {
            const int hi = i + 1 < text.size() ? hexDigit(text.at(i + 1)) : -1;
            const int lo = i + 2 < text.size() ? hexDigit(text.at(i + 2)) : -1;
            bytes.append(hi >= 0 && lo >= 0 ? char(hi * 16 + lo) : '\0');
            i += 2;
        } else if (c == QLatin1Char('+')) {
            bytes.append(' ');
        } else {
            bytes.append(QString(c).toUtf8());
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    return utf8.hasError() ? Gb2312::decode(bytes) : decoded;
}

// The value of a name in an argument text; the last matching pair wins.
QString encodedParamValue(const QString& params, const QString& name)
{
    QString result;
    const QString wanted = name.toLower();
    for (const QString& piece : params.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0 || eq == piece.size() - 1)
            continue;
        if (urlDecode(piece.left(eq)).toLower() == wanted)
            result = urlDecode(piece.mid(eq + 1));
    }
    return result;
}

[[noreturn]] void conversionError(const QString& text, const char* what)
{
    RaiseError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

// The text converted to the value a field of the type code takes.
QVariant convertText(const QString& text, int typeCode)
{
    using namespace DataSetFields;
    bool ok = false;
    switch (typeCode) {
    case Integer: {
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (!ok)
            conversionError(text, "integer value");
        return v;
    }
    case Float: {
        const double v = text.trimmed().toDouble(&ok);
        if (!ok)
            conversionError(text, "floating point value");
        return v;
    }
    case DateTime: {
        const QDateTime v = DbTime::fromText(text);
        if (!v.isValid())
            conversionError(text, "date and time");
        return v;
    }
    case Boolean: {
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("t"))
            return true;
        if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("f"))
            return false;
        conversionError(text, "boolean value");
    }
    default:
        return text;
    }
}

int typeCodeOf(const QSqlField& field)
{
    using namespace DataSetFields;
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Float;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return DateTime;
    case QMetaType::Bool:
        return Boolean;
    default:
        return String;
    }
}

} // namespace

void Tvx_DataSetTools::FillFieldsFromParams(const QString& params, QSqlRecord& record)
{
    for (int i = 0; i < record.count(); ++i) {
        const QString value = encodedParamValue(params, record.fieldName(i));
        if (value.isEmpty())
            continue;
        record.setValue(i, convertText(value, typeCodeOf(record.field(i))));
    }
}

void Tvx_DataSetTools::FillFieldsFromParams(const QString& params, QAbstractItemModel* table, int row)
{
    if (!table || row < 0 || row >= table->rowCount())
        return;
    for (int c = 0; c < table->columnCount(); ++c) {
        const QString name = DataSetFields::fieldName(table, c);
        if (name.isEmpty())
            continue;
        const QString value = encodedParamValue(params, name);
        if (value.isEmpty())
            continue;
        table->setData(table->index(row, c), convertText(value, DataSetFields::fieldTypeCode(table, c)),
                       Qt::EditRole);
    }
}

void Tvx_DataSetTools::CopyRecord(const QSqlRecord& source, QSqlRecord& destination,
                                  const QStringList& includeNames, const QStringList& excludeNames)
{
    for (int i = 0; i < source.count(); ++i) {
        const QString name = source.fieldName(i);
        if (!includeNames.isEmpty()) {
            if (!includeNames.contains(name, Qt::CaseInsensitive))
                continue;
        } else if (excludeNames.contains(name, Qt::CaseInsensitive)) {
            continue;
        }
        const int target = destination.indexOf(name);
        if (target < 0)
            continue;
        destination.setValue(target, source.value(i));
    }
}
