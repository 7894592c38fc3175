#pragma once

#include <QColor>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

class TDAOQuery;

// The item operation kinds: named lists of operations, each with a rate in
// percent and a before-cost flag, and the default kind of each item
// category and each item. Every accepted change is stored at once. In
// view-only mode every change is refused with its message. Refusals and
// database errors raise EKorvaneError.
class TItemOperateKinds
{
public:
    struct Kind
    {
        int Id = 0;
        QString Code;
        QString Name;
        QString Caption() const { return Code + QLatin1Char('.') + Name; }
    };
    struct Operation
    {
        int Id = 0; // 0 for a new one
        int KindId = 0;
        QString Code;
        QString Name;
        QString Rate; // as typed
        bool BeforeCostGain = false;
    };
    // A row of the defaults grid: a category (tab 1) or an item (tab 2).
    struct DefaultRow
    {
        int Id = 0;
        QString Code;
        QString Name;
        std::optional<int> OwnKind; // no value: none of its own
        QString Shown;              // the kind shown
        bool Inherited = false;     // shown in grey
    };

    // The kind value an item uses for "no operation kind".
    static QString NoKindText() { return QStringLiteral("无缺审操作种类"); }
    static QColor InheritedColor() { return QColor(170, 170, 170); }

    explicit TItemOperateKinds(const QSqlDatabase& db, bool viewOnly = false, int fallbackKind = 0);

    bool ViewOnly() const { return m_viewOnly; }

    QList<Kind> Kinds() const;
    QString NextKindCode() const;
    // Appends a kind with the next code; answers its id.
    int AddKind(const QString& name);
    // Deletes the kind, its operations and every default naming it.
    void DeleteKind(int kindId);

    QList<Operation> Operations(int kindId) const;
    Operation NewOperation(int kindId) const;
    // The message that refuses the operation, empty when it may be stored.
    static QString CheckOperation(const Operation& op);
    // Stores a new or changed operation; answers its id.
    int SaveOperation(const Operation& op);
    void DeleteOperation(int operationId);

    // Tab 1: the active categories under parent 3 (services) or 4 (products).
    QList<DefaultRow> CategoryDefaults(int parent) const;
    // Tab 2: the active items of a data type (0 services, 1 products) and
    // of a category (0 all).
    QList<DefaultRow> ItemDefaults(int dataType, int categoryId) const;
    // A new default (no value: none of its own). With resetItems the items
    // of the category lose their own defaults first.
    void SetCategoryDefault(int categoryId, std::optional<int> kindId, bool resetItems);
    void SetItemDefault(int itemId, std::optional<int> kindId);

    // Deletes every category and item default.
    void Initialise();
    // What closing the window does: deletes the defaults naming a kind that
    // no longer exists (an item's 0 stays).
    void CleanUp();

private:
    void refuseIfViewOnly(const QString& message) const;
    QString kindCaption(int kindId) const;
    // A row of the defaults grid from columns id, code, name, own kind.
    DefaultRow defaultRow(const TDAOQuery& q, std::optional<int> inherited) const;

    QSqlDatabase m_db;
    bool m_viewOnly;
    int m_fallbackKind;
};
