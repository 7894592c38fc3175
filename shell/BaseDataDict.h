#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// The base-data dictionary as its window and edit dialog read and change it:
// one branch (the children of a fixed root row of BaseData) at a time.
// Codes are unique over the whole table; an entry's code is its parent's
// code followed by a sequence number of at least two digits.
class TBaseDataDict
{
public:
    explicit TBaseDataDict(const QSqlDatabase& db);

    struct TEntry
    {
        int Id = 0;
        int ParentId = 0;
        int Type = 2; // 1 system data, 2 user data
        QString Code;
        QString Name;
        QString ShortCode;
        int ShowNo = 0;
        bool Stopped = false;
        QString Guid;
    };
    struct TCounts
    {
        int All = 0;
        int Active = 0;
        int Stopped = 0;
    };

    // The active system root of that name; none unless exactly one.
    std::optional<TEntry> FindRoot(const QString& name) const;
    // A node's children with a name, active or stopped ones, in display
    // order. Raises "未找到上级ID！" for an id of 0 or less.
    QList<TEntry> Children(int parentId, bool stopped) const;
    TCounts Count(int rootId) const;
    std::optional<TEntry> Load(int id) const;
    QString NameOf(int id) const;
    void SetStopped(int id, bool stopped) const;

    // A new user entry under the parent, with a new GUID and the proposed
    // code.
    TEntry NewEntry(int parentId, const QString& parentCode) const;
    // The parent code followed by the largest numeric sequence among the
    // parent's children plus one, at least two digits ("01" for the first).
    QString ProposeCode(int parentId, const QString& parentCode) const;
    // Checks and writes the entry (a new one gets its id). Raises
    // "编码不能为空！", "名称不能为空！",
    // "编码已被使用，请重新输入未使用的编码！" or "系统数据，不能修改！".
    void Save(TEntry& entry) const;

    static QString EmptyCodeText() { return QStringLiteral("编码不能为空！"); }
    static QString EmptyNameText() { return QStringLiteral("名称不能为空！"); }
    static QString CodeUsedText() { return QStringLiteral("编码已被使用，请重新输入未使用的编码！"); }
    static QString SystemDataText() { return QStringLiteral("系统数据，不能修改！"); }

private:
    QSqlDatabase m_db;
};
