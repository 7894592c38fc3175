#include "core/TransactionGuard.h"

#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <stdexcept>

namespace {

QMutex g_mutex;
QSet<QString>& openSet()
{
    static QSet<QString> s;
    return s;
}

} // namespace

TransactionGuard::TransactionGuard(const QSqlDatabase& db) : m_db(db)
{
    QMutexLocker lock(&g_mutex);
    if (openSet().contains(m_db.connectionName()))
        return;
    if (!m_db.transaction())
        throw std::runtime_error(("开始事务失败: " + m_db.lastError().text()).toStdString());
    openSet().insert(m_db.connectionName());
    m_owns = true;
}

TransactionGuard::~TransactionGuard()
{
    if (m_owns && !m_done)
        rollback();
}

void TransactionGuard::commit()
{
    if (!m_owns || m_done)
        return;
    if (!m_db.commit()) {
        const QString err = m_db.lastError().text();
        rollback();
        throw std::runtime_error(("提交事务失败: " + err).toStdString());
    }
    m_done = true;
    QMutexLocker lock(&g_mutex);
    openSet().remove(m_db.connectionName());
}

void TransactionGuard::rollback()
{
    if (!m_owns || m_done)
        return;
    m_db.rollback();
    m_done = true;
    QMutexLocker lock(&g_mutex);
    openSet().remove(m_db.connectionName());
}

bool TransactionGuard::isOpen(const QString& connectionName)
{
    QMutexLocker lock(&g_mutex);
    return openSet().contains(connectionName);
}
