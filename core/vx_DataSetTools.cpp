#include "core/vx_DataSetTools.h"

#include "core/Conversion.h"
#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Gb2312.h"
#include "core/vx_StrTools.h"

#include <QAbstractItemModel>
#include <QSqlField>
#include <QSqlRecord>
#include <QStringDecoder>

namespace {

// The bytes of a URL-coded text as Tvx_StrTools::UrlDecode takes them before
// it reads them as GB2312: "%" and the next two characters give the low byte
// of their hexadecimal value (0 when they are not hexadecimal or missing),
// '+' a space, other characters their GB2312 bytes.
QByteArray urlDecodedBytes(const QString& text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%')) {
            const QString two = text.mid(i + 1, 2);
            bytes += char(two.size() == 2 ? quint8(Tvx_StrTools::HexToInt64(two) & 0xFF) : 0);
            i += two.size();
        } else if (c == QLatin1Char('+')) {
            bytes += ' ';
        } else {
            bytes += Gb2312::encode(QString(c));
        }
    }
    return bytes;
}

// True when the bytes are a valid text for the decoder.
bool decodes(QStringDecoder&& decoder, const QByteArray& bytes)
{
    const QString text = decoder.decode(bytes); // decoding happens here
    return !decoder.hasError();
}

// The value of a name in an argument text. Argument texts carry GB2312 bytes:
// Tvx_StrTools::SetEncodedParamValue writes them so and
// Tvx_StrTools::GetEncodedParamValue reads them back, so a value is read the
// way it was written even when its bytes also happen to be valid UTF-8 (the
// name 郑 is D6 A3). Only a value whose bytes are not GB2312 at all, as
// written by a writer that coded UTF-8, is read as UTF-8.
QString encodedParamValue(const QString& params, const QString& name)
{
    // The pair the reader takes is the last one of the name with a value.
    QString value;
    QString coded;
    QString rest = params;
    while (!rest.isEmpty()) {
        const QString piece = Tvx_StrTools::SplitAtChar(rest, ';', true);
        const QString pieceValue = Tvx_StrTools::GetEncodedParamValue(piece, name);
        if (pieceValue.isEmpty())
            continue;
        value = pieceValue;
        coded = piece.mid(piece.indexOf(QLatin1Char('=')) + 1);
    }
    if (value.isEmpty())
        return value;

    const QByteArray bytes = urlDecodedBytes(coded);
    if (decodes(QStringDecoder("GB2312"), bytes))
        return value;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? value : text;
}

// The text converted to the value a field of the type code takes.
QVariant convertText(const QString& text, int typeCode)
{
    using namespace DataSetFields;
    switch (typeCode) {
    case Integer:
        return Conversion::ToInt64OrRaise(text);
    case Float:
        return Conversion::ToFloatOrRaise(text);
    case DateTime: {
        const QDateTime v = DbTime::fromText(text);
        if (!v.isValid())
            Conversion::RaiseNotADateTime(text);
        return v;
    }
    case Boolean: {
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("t"))
            return true;
        if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("f"))
            return false;
        Conversion::RaiseNotABoolean(text);
    }
    default:
        return text;
    }
}

} // namespace

void Tvx_DataSetTools::FillFieldsFromParams(const QString& params, QSqlRecord& record)
{
    for (int i = 0; i < record.count(); ++i) {
        const QString value = encodedParamValue(params, record.fieldName(i));
        if (value.isEmpty())
            continue;
        record.setValue(i, convertText(value, DataSetFields::fieldTypeCode(record.field(i))));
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
