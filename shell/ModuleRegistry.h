#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

// The application-lifetime modules created by the start-up sequence, in
// creation order. A module whose subsystem has no data module of its own yet
// is held as a bare module under its class name, in its place in the order.
class TModuleRegistry
{
public:
    // Records a created module; the registry keeps it, its owner frees it.
    static void Add(const QString& className, QObject* module);
    // Creates a bare module of that class name owned by the given parent.
    static QObject* AddPlaceholder(const QString& className, QObject* owner);
    static QObject* Find(const QString& className);
    static QStringList CreationOrder();
    static void Clear();
};
