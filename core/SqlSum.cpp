#include "core/SqlSum.h"

#include "core/Errors.h"

void TSqlSum::Add(const QVariant& value)
{
    if (value.isNull())
        return;
    m_any = true;
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
        const qint64 n = value.toLongLong();
        m_real += double(n);
        if (!m_approx && !m_overflow && __builtin_add_overflow(m_whole, n, &m_whole))
            m_approx = m_overflow = true;
    } else {
        m_real += value.toDouble();
        m_approx = true;
    }
}

void TSqlSum::Add(const TSqlSum& later)
{
    if (!later.m_any)
        return;
    m_any = true;
    m_real += later.m_real;
    // Whole values are checked only while all before them were whole: the
    // later values' whole start then joins this sum, and its end as it was.
    if (m_approx)
        return;
    if (later.m_overflow || __builtin_add_overflow(m_whole, later.m_whole, &m_whole))
        m_approx = m_overflow = true;
    else
        m_approx = later.m_approx;
}

QVariant TSqlSum::Value() const
{
    if (!m_any)
        return QVariant(QMetaType::fromType<QString>());
    if (m_overflow)
        RaiseError(QStringLiteral("integer overflow"));
    return m_approx ? QVariant(m_real) : QVariant(m_whole);
}
