#pragma once

#include "core/Money.h"
#include "core/WriteChecks.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// Attendance kept by hand: work classes, attendance statuses (each with a
// reward or a penalty amount) and the registrations of an employee with a
// class and a status. An audited registration is final, and its signed
// amount goes into the wage sheet. Refusals pass to the caller as
// EKorvaneError with the message for the user.

struct TWorkClassRow
{
    int id = 0;
    int showNo = 0;
    QString name;
    QString begin; // on-duty time "HH:mm:ss"
    QString end;   // off-duty time "HH:mm:ss"
};

struct TWorkStatusRow
{
    int id = 0;
    int showNo = 0;
    QString name;
    int inOut = 0;     // 0 特殊, 1 上班, 2 下班
    int property = -1; // -1 惩罚, 1 奖励
    Money amount;      // whole units
};

struct TCheckWorkLogRow
{
    int id = 0;
    int classId = 0;
    int inOut = -1; // -1 none chosen; 0 特殊, 1 上班, 2 下班
    int employeeId = 0;
    int statusId = 0;
    QString reason;
    bool timeGiven = false; // the registration time is kept as entered
    QDateTime factTime;
    int checkType = 0;
    bool audited = false;
    // Copies made when saved.
    QString className;
    QString beginTime;
    QString endTime;
    QString employeeCode;
    QString employeeName;
    QString statusName;
    int property = 0;
    Money amount;
    QString editMan;
    // What was read of a stored registration: an edit saves over it only
    // while it reads the same.
    TLoadedState loaded;
};

class TManualAttendance
{
public:
    // On the connection given, else on the data-access object's.
    explicit TManualAttendance(const QSqlDatabase& db = QSqlDatabase());

    QSqlDatabase Connection() const { return m_db; }

    // A time typed for a class, as "HH:mm:ss"; empty when it is not one.
    static QString ClassTime(const QString& text);

    // ---- work classes ----
    // The message refusing the class (which field: 1 name, 2 on duty, 3 off
    // duty), empty when it may be stored.
    QString CheckWorkClass(const TWorkClassRow& row, int* field = nullptr) const;
    // Checks and stores (inserts when the id is 0, setting it).
    void SaveWorkClass(TWorkClassRow& row);
    TWorkClassRow WorkClass(int id) const;
    void DeleteWorkClass(int id);

    // ---- statuses ----
    void SaveWorkStatus(TWorkStatusRow& row);
    TWorkStatusRow WorkStatus(int id) const;
    void DeleteWorkStatus(int id);

    // ---- registrations ----
    // Reads the registration (raising when it is gone) with its loaded state.
    TCheckWorkLogRow Log(int id) const;
    bool HasLog(int id) const;
    // Checks the choices, refreshes the copies from the chosen rows, counts
    // the save, audits when asked, records the editor of an edited row and
    // the registration time, and stores the row. An edited registration
    // that another workstation deleted or changed since it was read is
    // refused (EChangedElsewhere), storing nothing.
    void SaveLog(TCheckWorkLogRow& row, bool audit, const QString& userName, const QDateTime& now);
    // Refuses to edit an audited registration.
    void CheckCanEditLog(int id) const;
    void DeleteLog(int id);
    // Audits one registration; refuses an audited one.
    void AuditLog(int id);
    // Audits every registration not yet audited; answers how many.
    int AuditAll();
    // The list's condition (without "Where") for the month of the date:
    // registration dates compared as ISO dates.
    static QString MonthCondition(const QDate& anyDay);

private:
    QSqlDatabase m_db;
};
