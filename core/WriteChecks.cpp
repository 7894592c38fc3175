#include "core/WriteChecks.h"

#include "core/TransactionGuard.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        RaiseError(QStringLiteral("读取数据失败: ") + q.lastError().text());
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        RaiseError(QStringLiteral("读取数据失败: ") + q.lastError().text());
    return q;
}

// A value as the digest takes it: its kind (null, number or text) and its
// text, so that null, '' and 0 differ.
void addValue(QCryptographicHash& hash, const QVariant& v)
{
    if (v.isNull()) {
        hash.addData(QByteArrayView("\x01n", 2));
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        hash.addData(QByteArrayView("\x01d", 2));
        break;
    default:
        hash.addData(QByteArrayView("\x01t", 2));
        break;
    }
    hash.addData(v.toString().toUtf8());
}

} // namespace

namespace WriteCheck {

QString DeletedText(const QString& what)
{
    return what + QStringLiteral("已被其他工作站删除");
}

QString ModifiedText(const QString& what)
{
    return what + QStringLiteral("已被其他工作站修改，请重新打开");
}

void Require(bool holds, const QString& message)
{
    if (!holds)
        throw EChangedElsewhere(message);
}

void RequireUnit(const QSqlDatabase& db)
{
    if (!TransactionGuard::isOpen(db))
        RaiseError(QStringLiteral("内部错误: 核对数据须在事务之内"));
}

QVariantList Row(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, const QString& gone)
{
    RequireUnit(db);
    QSqlQuery q = run(db, sql, binds);
    if (!q.next())
        throw EChangedElsewhere(gone);
    QVariantList row;
    const int n = q.record().count();
    row.reserve(n);
    for (int i = 0; i < n; ++i)
        row.append(q.value(i));
    return row;
}

QVariant Value(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, const QString& gone)
{
    const QVariantList row = Row(db, sql, binds, gone);
    return row.isEmpty() ? QVariant() : row.first();
}

} // namespace WriteCheck

TLoadedState::TLoadedState(const QString& what)
{
    m_data->what = what;
}

TLoadedState& TLoadedState::Record(const QString& sql, const QVariantList& binds)
{
    m_data->parts.prepend(Part{sql, binds});
    m_data->taken = false;
    return *this;
}

TLoadedState& TLoadedState::Lines(const QString& sql, const QVariantList& binds)
{
    m_data->parts.append(Part{sql, binds});
    m_data->taken = false;
    return *this;
}

TLoadedState::Read TLoadedState::readNow(const QSqlDatabase& db) const
{
    Read read;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int p = 0; p < m_data->parts.size(); ++p) {
        QSqlQuery q = run(db, m_data->parts[p].sql, m_data->parts[p].binds);
        hash.addData(QByteArrayView("\x02", 1));
        int rows = 0;
        while (q.next()) {
            ++rows;
            hash.addData(QByteArrayView("\x03", 1));
            const int n = q.record().count();
            for (int i = 0; i < n; ++i)
                addValue(hash, q.value(i));
        }
        if (p == 0)
            read.exists = rows > 0;
    }
    read.digest = hash.result();
    return read;
}

void TLoadedState::Take(const QSqlDatabase& db)
{
    m_data->read = readNow(db);
    m_data->taken = true;
}

void TLoadedState::Clear()
{
    m_data->taken = false;
    m_data->read = Read();
}

bool TLoadedState::IsTaken() const
{
    return m_data->taken;
}

bool TLoadedState::Existed() const
{
    return m_data->taken && m_data->read.exists;
}

void TLoadedState::Check(const QSqlDatabase& db) const
{
    if (!m_data->taken)
        return;
    WriteCheck::RequireUnit(db);
    const Read now = readNow(db);
    if (m_data->read.exists && !now.exists)
        throw EChangedElsewhere(WriteCheck::DeletedText(m_data->what));
    if (now.digest != m_data->read.digest)
        throw EChangedElsewhere(WriteCheck::ModifiedText(m_data->what));
}

void TLoadedState::Retake(const QSqlDatabase& db)
{
    const Read now = readNow(db);
    if (!TransactionGuard::isOpen(db)) {
        m_data->read = now;
        m_data->taken = true;
        return;
    }
    std::weak_ptr<Data> data = m_data;
    TransactionGuard::afterCommit(db, [data, now] {
        if (auto d = data.lock()) {
            d->read = now;
            d->taken = true;
        }
    });
}

bool TLoadedState::IsCurrent(const QSqlDatabase& db) const
{
    if (!m_data->taken)
        return true;
    const Read now = readNow(db);
    return now.exists == m_data->read.exists && now.digest == m_data->read.digest;
}
