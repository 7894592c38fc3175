#pragma once

// Number texts of the data-access object's argument texts (only for the
// module's own .cpp files): account lines, summaries and positions carry
// numbers as their shortest decimal text ("150", "12.5", "-0.25", "0"); a
// missing, empty or unreadable value reads as 0.
#include "core/Money.h"
#include "core/vx_StrTools.h"

#include <QString>
#include <QVariant>

namespace DAOLines {

inline QString numberText(Money m)
{
    return m.toTrimmedString(4);
}

inline Money readMoney(const QString& line, const QString& name)
{
    Money m;
    if (!Money::parse(Tvx_StrTools::GetEncodedParamValue(line, name), &m))
        return Money();
    return m;
}

inline int readInt(const QString& line, const QString& name)
{
    const QString text = Tvx_StrTools::GetEncodedParamValue(line, name).trimmed();
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok)
        return n;
    // A whole number written with decimals ("5.00").
    Money m;
    if (Money::parse(text, &m) && m.raw() % Money::Scale == 0)
        return int(m.raw() / Money::Scale);
    return 0;
}

inline void setMoney(QString& line, const QString& name, Money value)
{
    Tvx_StrTools::SetEncodedParamValue(line, name, numberText(value));
}

inline void setInt(QString& line, const QString& name, qint64 value)
{
    Tvx_StrTools::SetEncodedParamValue(line, name, QString::number(value));
}

inline void setText(QString& line, const QString& name, const QString& value)
{
    Tvx_StrTools::SetEncodedParamValue(line, name, value);
}

// A database field as text: empty when null, numbers in their shortest form.
inline QString fieldText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return numberText(Money::fromVariant(v));
    default:
        return v.toString();
    }
}

} // namespace DAOLines
