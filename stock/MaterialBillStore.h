#pragma once

#include "core/WriteChecks.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TMaterialBillEntryModel;

// The head of one stock bill as the bill window shows and edits it.
struct TMaterialBillHead
{
    int Id = 0; // 0: a new bill never saved
    int BillType = 1;
    QString BillCode;
    QDateTime BillDate;
    int AccountYear = 0;
    int AccountPeriod = 0;
    QVariant OwnerId;
    QString OwnerCode;
    QString OwnerName;
    QVariant HandlerId;
    QString HandlerCode;
    QString HandlerName;
    QString Remark;
    int CreateManId = 0;
    QString CreateMan;
    QString EditMan;
    QDateTime EditTime;
    QString AuditMan;
    int IsAudit = 0;
    int BackOut = 0;
    // What LoadBill read of the head and the entries, which SaveBill writes
    // over (shared by copies).
    TLoadedState Loaded;
};

// One row of an owner or handler pick list.
struct TMaterialBillPick
{
    int Id = 0;
    QString Code;
    QString Name;
};

// Reading, checking, saving, deleting and finding the stock bills that the
// bill window edits. Saving and deleting each run as one unit of work.
class TMaterialBillStore
{
public:
    TMaterialBillStore() = delete;

    // The caption and title of a bill type; false when the type is unknown.
    static bool LoadBillType(int billType, QString& name, QString& display);
    // The owner and handler pick lists of a type: suppliers, members or
    // employees (empty for the allot types).
    static QList<TMaterialBillPick> OwnerList(int billType);
    static QList<TMaterialBillPick> HandlerList(int billType);

    // The bill of the type with the id and the loaded state of its head and
    // entries (the entry model loads the entries); false when there is none.
    static bool LoadBill(int billType, int billId, TMaterialBillHead& head);

    // Moves over all bills of a type (voided ones included); 0 when the
    // type has none. Prior and next wrap around to the last and the first.
    static int FirstBillId(int billType);
    static int LastBillId(int billType);
    static int PriorBillId(int billType, int billId);
    static int NextBillId(int billType, int billId);
    // The bill of the type with exactly that code; 0 when none.
    static int FindBillByCode(int billType, const QString& code);

    // True when the month of the date is exactly one period that is not
    // posted; its year and month then go to the out-parameters.
    static bool CheckPeriod(const QDateTime& billDate, int& year, int& period);

    // The checks before a save, in order. On failure the message and the
    // row of the entry at fault (-1 for the head, -2 for the bill date);
    // an entry short of stock is cleared.
    struct TCheck
    {
        bool Ok = true;
        QString Message;
        int Row = -1;
    };
    static TCheck ValidateBill(TMaterialBillHead& head, TMaterialBillEntryModel& entries);

    // Writes the head and every entry change in one unit of work and
    // answers the bill id. A new bill draws its code again here, so a code
    // taken meanwhile is not reused. Raises with the reason, writing
    // nothing, when the bill was audited or voided or the database refuses;
    // EChangedElsewhere when the bill was deleted ("单据已被其他工作站删除")
    // or its head or entries changed ("单据已被其他工作站修改，请重新打开")
    // since LoadBill read it. What it stored becomes the loaded state.
    static int SaveBill(TMaterialBillHead& head, TMaterialBillEntryModel& entries);
    // Removes the bill and its entries in one unit of work; raises the
    // reason, removing nothing, on failure. With the state the window
    // loaded (TMaterialBillHead::Loaded): EChangedElsewhere when the bill
    // was deleted or its head or entries changed since then.
    static void DeleteBill(int billId, const TLoadedState& loaded = TLoadedState());
};
