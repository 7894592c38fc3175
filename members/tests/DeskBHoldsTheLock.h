#pragma once

// Desk B at the moment that matters: on a thread and a connection of its
// own it takes the database's write lock, writes, and holds the lock a
// while before it commits. Desk A, meanwhile, reads the file as it was for
// the checks its form makes before saving, then its unit waits for desk B's
// commit and reads desk B's rows inside it.
#include "core/DBHelper.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <chrono>
#include <future>
#include <thread>

class DeskBHoldsTheLock
{
public:
    // The statements, each with its values, run in one transaction.
    explicit DeskBHoldsTheLock(QList<std::pair<QString, QVariantList>> statements)
    {
        const QString connection = TDBHelper::BuildConnectionString();
        std::promise<QString> begun;
        m_begun = begun.get_future();
        m_thread = std::thread([this, connection, statements, begun = std::move(begun)]() mutable {
            const QString name = QStringLiteral("desk_b_holds_the_lock");
            {
                QSqlDatabase db = TDBHelper::OpenConnection(connection, name, 20000);
                QSqlQuery q(db);
                QString error;
                if (!q.exec(QStringLiteral("begin immediate")))
                    error = q.lastError().text();
                for (const auto& [sql, values] : statements) {
                    if (!error.isEmpty())
                        break;
                    q.prepare(sql);
                    for (const QVariant& v : values)
                        q.addBindValue(v);
                    if (!q.exec())
                        error = q.lastError().text() + QStringLiteral(": ") + sql;
                }
                begun.set_value(error);
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                if (error.isEmpty() && !q.exec(QStringLiteral("commit")))
                    m_commitError = q.lastError().text();
                else if (!error.isEmpty())
                    q.exec(QStringLiteral("rollback"));
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        m_error = m_begun.get();
    }
    ~DeskBHoldsTheLock() { Wait(); }
    DeskBHoldsTheLock(const DeskBHoldsTheLock&) = delete;
    DeskBHoldsTheLock& operator=(const DeskBHoldsTheLock&) = delete;

    // Empty when desk B's statements ran and committed.
    QString Wait()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_error.isEmpty() ? m_commitError : m_error;
    }

private:
    std::future<QString> m_begun;
    std::thread m_thread;
    QString m_error;
    QString m_commitError;
};
