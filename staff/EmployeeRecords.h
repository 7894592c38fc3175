#pragma once

#include "core/Money.h"
#include "devices/EnrollLinks.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// The shop's staff: reading, checking and saving employee rows, their status
// and their (soft) deletion. Employees are never removed: deleting sets
// bitIsDel and drops the fingerprints. Codes and names are unique among the
// rows not deleted; a card code too when it is not empty.
class TEmployeeRecords
{
public:
    enum Status
    {
        OnTrial = 0,
        Regular = 1,
        Left = 2
    };

    struct TEmployee
    {
        int id = 0;
        QString code;
        QString name;
        QString sex;
        QDate birthday;
        QString cardNO; // identity card
        QDate work;
        int deptId = 0;
        int jobId = 0;
        QString address;
        QString postNO;
        QString linkTel;
        QString mobile;
        QString email;
        QString qq;
        QString diploma;
        QString nativePlace;
        Money basePay;
        QString empCardCode;
        int status = OnTrial;
    };

    // A failed check: the message and the field (a column name) to focus.
    struct TCheck
    {
        QString message;
        QString field;
        bool ok() const { return message.isEmpty(); }
    };

    // The fingerprint link table of employees.
    static TEnrollLinks::Table EnrollTable();

    // The next code of the numbering rule "员工编码" over the numeric codes
    // of live employees.
    static QString NextCode();
    // A new employee: regular or on trial, in the job (0 none), with the next
    // code.
    static TEmployee NewEmployee(bool regular, int jobId);
    // The employee of the id (deleted or not); none when there is none.
    static std::optional<TEmployee> Load(int id);

    // The checks before saving, in their order. The row's id is 0 for a new
    // employee.
    static TCheck Validate(const TEmployee& employee);
    // Checks again inside the unit and writes the row; answers its id.
    // Raises the check's message when it fails. afterRow runs in the same
    // unit with the row's id (the fingerprints are written there).
    static int Save(const TEmployee& employee, const std::function<void(int id)>& afterRow = {});

    // Sets the status of the employee.
    static void SetStatus(int id, int status);
    // Deletes the employee's fingerprints and sets bitIsDel, in one unit.
    static void Delete(int id);

    // The list: live employees with their department and job names, the
    // condition (text beginning " and " with ":name" placeholders, bound by
    // the caller) appended, in code order. Columns: intID, then those of the
    // list window in its order, then intJobID.
    static QString ListSql(const QString& condition);

    // The names (and ids) of the children not stopped of the top-level
    // base-data node of that name, in display order and code.
    struct TChoice
    {
        QString name;
        int id = 0;
    };
    static QList<TChoice> BaseDataChoices(const QString& rootName);
};
