#include "core/StatementCache.h"

#include "core/SqliteRun.h"

#include <QObject>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlResult>
#include <QThread>
#include <QVariant>
#include <unordered_map>

namespace {

// At most this many statements per connection; the one given back longest
// ago goes first.
constexpr int kCapacity = 200;

// The statements of one connection, a child of its driver so that both go
// together (the driver finalises its statements before it is deleted).
class Store final : public QObject
{
public:
    explicit Store(QSqlDriver* driver) : QObject(driver) { setObjectName(name()); }
    static QString name() { return QStringLiteral("korvane_statement_cache"); }

    struct Entry
    {
        std::unique_ptr<TKeptStatement> statement;
        quint64 used = 0;
    };
    // A text with its hash, so that neither a look-up nor a removal hashes
    // the whole text again.
    struct Key
    {
        QString text;
        size_t hash = 0;
        bool operator==(const Key& other) const { return hash == other.hash && text == other.text; }
    };
    struct KeyHash
    {
        size_t operator()(const Key& key) const noexcept { return key.hash; }
    };
    std::unordered_map<Key, Entry, KeyHash> entries;
    quint64 clock = 0;
};

// The store of the connection's driver, made on first use; none when the
// driver is not SQLite's or lives in another thread.
Store* storeOf(const QSqlDatabase& db, bool create)
{
    QSqlDriver* driver = db.driver();
    if (!driver || driver->thread() != QThread::currentThread())
        return nullptr;
    auto* store = driver->findChild<Store*>(Store::name(), Qt::FindDirectChildrenOnly);
    if (!store && create && qstrcmp(driver->handle().typeName(), "sqlite3*") == 0)
        store = new Store(driver);
    return store;
}

// Whether the text has "*" for a list of columns ("select *", "t.*",
// "returning *"). Such a statement's columns change when its table's do, and
// the driver sizes a kept statement's row by the columns it was prepared
// with: when the driver runs it, it is prepared each time instead.
bool hasStarColumns(const QString& sql)
{
    for (qsizetype i = sql.indexOf(QLatin1Char('*')); i >= 0; i = sql.indexOf(QLatin1Char('*'), i + 1)) {
        qsizetype j = i - 1;
        while (j >= 0 && sql.at(j).isSpace())
            --j;
        if (j < 0)
            return true;
        const QChar before = sql.at(j);
        if (before == QLatin1Char(',') || before == QLatin1Char('.'))
            return true;
        qsizetype k = j;
        while (k >= 0 && (sql.at(k).isLetterOrNumber() || sql.at(k) == QLatin1Char('_')))
            --k;
        const QStringView word = QStringView(sql).mid(k + 1, j - k);
        for (const char* keyword : {"select", "distinct", "all", "returning"})
            if (word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

} // namespace

namespace TStatementCache {

std::unique_ptr<TKeptStatement> Take(const QSqlDatabase& db, const QString& sql, QSqlError* error)
{
    const size_t hash = qHash(sql);
    if (Store* store = storeOf(db, false)) {
        auto it = store->entries.find(Store::Key{sql, hash});
        if (it != store->entries.end()) {
            std::unique_ptr<TKeptStatement> kept = std::move(it->second.statement);
            store->entries.erase(it);
            if (kept->StillPrepared())
                return kept;
        }
    }
    std::unique_ptr<TKeptStatement> kept = TKeptStatement::Prepare(db, sql, error);
    if (kept)
        kept->textHash = hash;
    return kept;
}

void Give(const QString& connectionName, const QString& sql, std::unique_ptr<TKeptStatement> statement)
{
    if (!statement)
        return;
    statement->finish();
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isValid() || !db.isOpen() || !statement->StillPrepared())
        return;
    if (!statement->run && hasStarColumns(sql))
        return;
    Store* store = storeOf(db, true);
    if (!store)
        return;
    if (statement->textHash == 0)
        statement->textHash = qHash(sql);
    Store::Key key{sql, statement->textHash};
    if (store->entries.size() >= kCapacity) {
        if (store->entries.count(key))
            return;
        auto oldest = store->entries.begin();
        for (auto it = store->entries.begin(); it != store->entries.end(); ++it)
            if (it->second.used < oldest->second.used)
                oldest = it;
        store->entries.erase(oldest);
    }
    // One look-up: a text kept meanwhile (by a second user) keeps its own.
    store->entries.try_emplace(std::move(key), Store::Entry{std::move(statement), ++store->clock});
}

bool StillPrepared(const QSqlQuery& q)
{
    const QSqlResult* r = q.result();
    if (!r)
        return false;
    const QVariant v = r->handle();
    if (!v.isValid() || !QByteArray(v.typeName()).endsWith('*'))
        return true;
    return *static_cast<const void* const*>(v.constData()) != nullptr;
}

bool Keeps(const QString& sql)
{
    return !hasStarColumns(sql);
}

TReadRows ReadRows(const QSqlDatabase& db, const QString& sql, const QVariantMap& values, QSqlRecord* columns,
                   const TRowValues& onRow, QSqlError* error)
{
    QSqlError failed;
    std::unique_ptr<TKeptStatement> kept = Take(db, sql, &failed);
    if (!kept) {
        if (error)
            *error = failed;
        return TReadRows::Failed;
    }
    // Given back finished whatever happens to the rows: kept for the next
    // read even when this one is not run here, so that the text is
    // prepared once.
    const auto giveBack = qScopeGuard([&] { Give(db.connectionName(), sql, std::move(kept)); });
    if (!kept->run)
        return TReadRows::NotRun;
    QList<QVariant> bound;
    for (const QString& name : kept->run->parameterNames()) {
        const auto it = values.constFind(name);
        if (it == values.cend())
            return TReadRows::NotRun;
        bound << *it;
    }
    TKeptStatement* const k = kept.get();
    const auto fail = [&](const QSqlError& e) {
        if (error)
            *error = e;
        return TReadRows::Failed;
    };
    if (!k->exec(bound, &failed))
        return fail(failed);
    const QSqlRecord fields = k->record();
    if (columns)
        *columns = fields;
    QList<QVariant> row(fields.count());
    while (k->next()) {
        // The connection closed under the rows.
        if (!k->values(row.data()))
            return fail(
                QSqlError(QStringLiteral("Unable to fetch row"), QString(), QSqlError::ConnectionError));
        onRow(row.constData());
    }
    if (k->lastError().isValid())
        return fail(k->lastError());
    return TReadRows::Read;
}

int Size(const QSqlDatabase& db)
{
    const Store* store = storeOf(db, false);
    int n = 0;
    if (store)
        for (const auto& [text, entry] : store->entries)
            n += entry.statement->StillPrepared() ? 1 : 0;
    return n;
}

} // namespace TStatementCache

TKeptStatement::TKeptStatement() = default;
TKeptStatement::~TKeptStatement() = default;

std::unique_ptr<TKeptStatement> TKeptStatement::Prepare(const QSqlDatabase& db, const QString& sql,
                                                        QSqlError* error)
{
    auto kept = std::make_unique<TKeptStatement>();
    kept->query = std::make_unique<QSqlQuery>(db);
    kept->query->setForwardOnly(true);
    if (!kept->query->prepare(sql)) {
        if (error)
            *error = kept->query->lastError();
        return nullptr;
    }
    kept->run = TSqliteRun::Of(*kept->query);
    return kept;
}

bool TKeptStatement::StillPrepared() const
{
    return run ? run->StillPrepared() : TStatementCache::StillPrepared(*query);
}

void TKeptStatement::finish()
{
    if (run)
        run->finish();
    else
        query->finish();
}

bool TKeptStatement::exec(const QList<QVariant>& values, QSqlError* error)
{
    if (run)
        return run->exec(values, error);
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    if (query->exec())
        return true;
    if (error)
        *error = query->lastError();
    return false;
}

bool TKeptStatement::next()
{
    return run ? run->next() : query->next();
}

QSqlError TKeptStatement::lastError() const
{
    return run ? run->lastError() : query->lastError();
}

QVariant TKeptStatement::value(int column) const
{
    return run ? run->value(column) : query->value(column);
}

bool TKeptStatement::values(QVariant* out) const
{
    if (run)
        return run->values(out);
    if (!query->isValid())
        return false;
    const int columns = query->record().count();
    for (int c = 0; c < columns; ++c)
        out[c] = query->value(c);
    return true;
}

bool TKeptStatement::isNull(int column) const
{
    return run ? run->isNull(column) : query->isNull(column);
}

QSqlRecord TKeptStatement::record() const
{
    return run ? run->record() : query->record();
}

bool TKeptStatement::isSelect() const
{
    return run ? run->isSelect() : query->isSelect();
}

int TKeptStatement::numRowsAffected() const
{
    return run ? run->numRowsAffected() : query->numRowsAffected();
}

qint64 TKeptStatement::lastInsertId() const
{
    return run ? run->lastInsertId() : query->lastInsertId().toLongLong();
}
