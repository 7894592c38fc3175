/*
 * Reads stored records again inside a unit of work and compares them with what a save was based
 * on. WriteCheck's functions test one row or condition; TLoadedState digests the rows of several
 * queries, and keeps that digest from Take until Check compares it with a fresh one. Both read
 * through TKeptRead, which borrows a prepared statement from the cache and gives it back. Results
 * of the program's own writes are read inside the unit but enter the state through an afterCommit
 * callback, so a rollback leaves the state alone.
 */
#include "core/WriteChecks.h"

#include "core/DAOQuery.h"
#include "core/StatementCache.h"
#include "core/TransactionGuard.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <cmath>

namespace {

// A read through a statement kept prepared on the connection: the reads of
// a save's checks run again at every save, inside its unit.
class TKeptRead
{
public:
    // If a step raises here, the destructor does not run, so the failed statement is destroyed
    // with m_statement instead of going back to the cache.
    TKeptRead(const QSqlDatabase& db, const QString& sql, const QVariantList& binds) : m_db(db), m_sql(sql)
    {
        QSqlError error;
        m_statement = TStatementCache::Take(db, sql, &error);
        if (!m_statement)
            RaiseError(QStringLiteral("读取数据失败: ") + error.text());
        QList<QVariant> values;
        values.reserve(binds.size());
        for (const QVariant& v : binds)
            values.append(TDAOQuery::storageValue(v));
        if (!m_statement->exec(values, &error)) {
            m_statement->finish();
            RaiseError(QStringLiteral("读取数据失败: ") + error.text());
        }
        // next() has the values written straight into this list, so it must already hold one slot
        // for each column.
        m_row.resize(m_statement->record().count());
    }
    ~TKeptRead() { TStatementCache::Give(m_db.connectionName(), m_sql, std::move(m_statement)); }
    TKeptRead(const TKeptRead&) = delete;
    TKeptRead& operator=(const TKeptRead&) = delete;

    // The next row's values; false after the last.
    bool next()
    {
        // A false next() can mean the last row or a failed read, so the statement's last error
        // goes to raiseRowsCutShort before the end is reported. Otherwise a broken read could pass
        // for a shorter record.
        if (m_statement->next() && m_statement->values(m_row.data()))
            return true;
        TDAOQuery::raiseRowsCutShort(m_db, m_statement->lastError());
        return false;
    }
    const QList<QVariant>& row() const { return m_row; }

private:
    QSqlDatabase m_db;
    QString m_sql;
    std::unique_ptr<TKeptStatement> m_statement;
    QList<QVariant> m_row;
};

// A value as the digest takes it: its kind (null, number or text) and its
// value, so that null, '' and 0 differ; a number by its value whether it
// was read as an integer or a real. Taken as it is held, without text made
// of it: a save reads its record twice, inside its unit.
void addValue(QCryptographicHash& hash, const QVariant& v)
{
    if (v.isNull()) {
        hash.addData(QByteArrayView("\x01n", 2));
        return;
    }
    const auto addBytes = [&hash](const auto& value) {
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&value), sizeof(value)));
    };
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        hash.addData(QByteArrayView("\x01i", 2));
        addBytes(v.toLongLong());
        return;
    case QMetaType::Double: {
        const double d = v.toDouble();
        const qint64 whole = qint64(d);
        // A whole number held as a real takes the integer's mark and bytes, so 5.0 digests like 5,
        // while 2.5 keeps the bytes of a real. The bound 9e15 lies just below 2^53, up to which a
        // double holds every integer exactly.
        if (double(whole) == d && std::abs(d) < 9e15) {
            hash.addData(QByteArrayView("\x01i", 2));
            addBytes(whole);
        } else {
            hash.addData(QByteArrayView("\x01d", 2));
            addBytes(d);
        }
        return;
    }
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(v.constData());
        hash.addData(QByteArrayView("\x01t", 2));
        // The length goes in before the characters, so that characters which happen to look like a
        // mark cannot shift the place where the text ends.
        addBytes(qsizetype(text.size()));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
        return;
    }
    default:
        hash.addData(QByteArrayView("\x01o", 2));
        hash.addData(v.toString().toUtf8());
        return;
    }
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
    TKeptRead read(db, sql, binds);
    // Only the first row counts. The query should therefore pick out one record, by its key for
    // instance.
    if (!read.next())
        throw EChangedElsewhere(gone);
    return read.row();
}

QVariant Value(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, const QString& gone)
{
    // A missing record has already raised in Row, so a null result here means that the stored
    // column is null or that the query has no columns.
    const QVariantList row = Row(db, sql, binds, gone);
    return row.isEmpty() ? QVariant() : row.first();
}

} // namespace WriteCheck

TLoadedState::TLoadedState(const QString& what)
{
    // Copies of a TLoadedState share one Data through m_data: a Take or Clear on one copy shows in
    // the others.
    m_data->what = what;
}

TLoadedState& TLoadedState::Record(const QString& sql, const QVariantList& binds)
{
    // Put in front, so that the record's own query is part 0 even when Lines was called first;
    // readNow judges by part 0 whether the record exists. A changed set of queries makes the old
    // digest incomparable, hence taken is reset.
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
        TKeptRead part(db, m_data->parts[p].sql, m_data->parts[p].binds);
        // 0x02 opens a query and 0x03 a row, so a row that moves from one query to the next
        // changes the digest even when its values are the same. Rows are digested in the order
        // they arrive: a query that can answer several rows needs a fixed ORDER BY, or an
        // unchanged record may read as modified.
        hash.addData(QByteArrayView("\x02", 1));
        int rows = 0;
        while (part.next()) {
            ++rows;
            hash.addData(QByteArrayView("\x03", 1));
            for (const QVariant& v : part.row())
                addValue(hash, v);
        }
        if (p == 0)
            read.exists = rows > 0;
    }
    read.digest = hash.result();
    return read;
}

void TLoadedState::Take(const QSqlDatabase& db)
{
    // When the read raises, nothing has been assigned yet and the earlier state stays in force.
    m_data->read = readNow(db);
    m_data->taken = true;
    m_data->forgetOwn();
}

void TLoadedState::Clear()
{
    // The name and the queries stay, so Take can be called again without building the state anew.
    m_data->taken = false;
    m_data->read = Read();
    m_data->forgetOwn();
}

bool TLoadedState::IsTaken() const
{
    return m_data->taken;
}

bool TLoadedState::Existed() const
{
    return m_data->taken && m_data->read.exists;
}

void TLoadedState::Check(const QSqlDatabase& db, OwnWrite own) const
{
    if (!m_data->taken)
        return;
    WriteCheck::RequireUnit(db);
    const Read now = readNow(db);
    // A record that was absent when taken and is still absent passes too.
    if (now.exists == m_data->read.exists && now.digest == m_data->read.digest)
        return;
    // Compared after the taken state and before the refusals. With A taken and B noted by this
    // program, reading B passes or names the own changes, depending on own; reading C, written on
    // top of B elsewhere, falls through to the general messages.
    if (m_data->ownNoted && now.exists == m_data->own.exists && now.digest == m_data->own.digest) {
        if (own == OwnWriteFits)
            return;
        throw EChangedElsewhere(OwnChangeText(m_data->what, m_data->ownChanges));
    }
    if (m_data->read.exists && !now.exists)
        throw EChangedElsewhere(WriteCheck::DeletedText(m_data->what));
    if (now.digest != m_data->read.digest)
        throw EChangedElsewhere(WriteCheck::ModifiedText(m_data->what));
}

void TLoadedState::Retake(const QSqlDatabase& db)
{
    // Read now, while the unit still sees the save's own writes, rather than in the callback:
    // after the commit another workstation's change could slip in and be taken for ours.
    const Read now = readNow(db);
    if (!TransactionGuard::isOpen(db)) {
        m_data->read = now;
        m_data->taken = true;
        m_data->forgetOwn();
        return;
    }
    // The window may close before the unit commits; the weak pointer lets the callback find the
    // state gone and do nothing.
    std::weak_ptr<Data> data = m_data;
    TransactionGuard::afterCommit(db, [data, now] {
        if (auto d = data.lock()) {
            d->read = now;
            d->taken = true;
            d->forgetOwn();
        }
    });
}

void TLoadedState::NoteOwnWrite(const QSqlDatabase& db, const QString& what)
{
    if (!m_data->taken)
        return;
    const Read now = readNow(db);
    std::weak_ptr<Data> data = m_data;
    TransactionGuard::afterCommit(db, [data, now, what] {
        auto d = data.lock();
        // The state may have been cleared between the write and the commit; there is then nothing
        // to set the note against.
        if (!d || !d->taken)
            return;
        // The digest is replaced by the latest one while the names add up, each once: 换卡, 充值 and
        // 换卡 again leave the last digest and two names for the message.
        d->own = now;
        d->ownNoted = true;
        if (!what.isEmpty() && !d->ownChanges.contains(what))
            d->ownChanges.append(what);
    });
}

bool TLoadedState::ReadsAsKnown(const QSqlDatabase& db) const
{
    // With no state taken nothing is known, so the answer is false; IsCurrent answers true in the
    // same case, because no change can be reported.
    if (!m_data->taken)
        return false;
    const Read now = readNow(db);
    const auto same = [&now](const Read& read) {
        return now.exists == read.exists && now.digest == read.digest;
    };
    return same(m_data->read) || (m_data->ownNoted && same(m_data->own));
}

QString TLoadedState::OwnChangeText(const QString& what, const QStringList& changes)
{
    return what + QStringLiteral("已被本机的") + changes.join(QStringLiteral("、")) +
           QStringLiteral("修改，请重新打开");
}

bool TLoadedState::IsCurrent(const QSqlDatabase& db) const
{
    if (!m_data->taken)
        return true;
    const Read now = readNow(db);
    return now.exists == m_data->read.exists && now.digest == m_data->read.digest;
}
