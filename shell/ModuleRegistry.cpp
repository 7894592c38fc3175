/*
 * Keeps one process-wide list of named modules, appended in creation order and searched from the
 * front, so the first of two equal names wins.
 */
#include "shell/ModuleRegistry.h"

#include <QHash>

namespace {

struct Entry
{
    QString name;
    // Turns null when the module is destroyed, so Find can give null for a name that CreationOrder
    // still lists.
    QPointer<QObject> module;
};

QList<Entry>& entries()
{
    static QList<Entry> e;
    return e;
}

} // namespace

void TModuleRegistry::Add(const QString& className, QObject* module)
{
    entries().append({className, module});
}

QObject* TModuleRegistry::AddPlaceholder(const QString& className, QObject* owner)
{
    auto* m = new QObject(owner);
    m->setObjectName(className);
    Add(className, m);
    return m;
}

QObject* TModuleRegistry::Find(const QString& className)
{
    for (const Entry& e : entries())
        if (e.name == className)
            return e.module;
    return nullptr;
}

QStringList TModuleRegistry::CreationOrder()
{
    QStringList out;
    for (const Entry& e : entries())
        out << e.name;
    return out;
}

void TModuleRegistry::Clear()
{
    entries().clear();
}
