#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

// The database initialisation (数据初始化): empties chosen categories of the
// shop's data with a fixed list of statements. Users, rights, settings and
// the shop record are never touched.
class TInitDataBase
{
public:
    // One statement of a category, with the text shown while it runs.
    struct TStatement
    {
        int Category;
        QString Table;
        QString Sql;
        QString Remark;
    };
    // A tick box of the category group, in the order of the group.
    struct TCategory
    {
        int Tag;
        QString Caption;
        bool Checked; // ticked when the window opens
    };

    // The statement table, in its order.
    static const QList<TStatement>& Statements();
    // The tick boxes, in the order of the group (the order categories run).
    static const QList<TCategory>& Categories();
    // The chosen tags in the order of the group.
    static QList<int> InRunOrder(const QList<int>& tags);

    // Program folder + "Init" + "yyyyMMdd HHmm" + ".mdbbak".
    static QString BackupFileName(const QDateTime& now);
    // Copies the database there with the background work paused and the
    // connections closed; they are opened again also after a failure.
    // False when the copy failed.
    static bool Backup(const QString& file);

    // Called before a statement runs and after it ran (done), inside the
    // run's unit: it may only take the texts, never wait or handle events.
    using TProgress = std::function<void(const TStatement& statement, bool done)>;
    // Called after each category, inside the unit as well.
    using TCategoryDone = std::function<void(int tag)>;
    // Runs the statements of the chosen categories in the order of the
    // group, in one unit of work: a failing statement raises its error and
    // nothing of the run stays done.
    static void Run(const QList<int>& tags, const TProgress& progress = {},
                    const TCategoryDone& categoryDone = {});
};
