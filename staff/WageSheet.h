#pragma once

#include "core/Money.h"
#include "core/WriteChecks.h"
#include "staff/WagePeriods.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

// The monthly wage sheet (table Employee_Wage): one row per employee and
// wage period. The rows of the shown period are held in memory; calculations
// and hand edits change only them until the sheet is saved, which writes
// every changed row in one unit. Calculation always targets the current wage
// period; a posted period is read-only for good.
class TWageSheet
{
public:
    enum EditState
    {
        Browse = 0,
        Inserted = 1,
        Changed = 2,
        Saved = 3
    };
    enum GroupKind
    {
        ByDept = 0,
        ByJob = 1
    };
    struct TColumn
    {
        QString field;
        QString caption;
        bool editable = false; // the wage item columns
    };
    struct TRow
    {
        qint64 id = 0;
        QHash<QString, QVariant> values; // by field name
        bool changed = false;
        // What was loaded of the row (the columns the save writes).
        TLoadedState loaded;
        QVariant value(const QString& field) const { return values.value(field); }
    };
    struct TRange
    {
        QDateTime begin;
        QDateTime end;
    };
    struct TGroupNode
    {
        int id = 0;
        QString name;
    };

    // ---- periods and range ----
    // Begin: the period's begin date at 00:00:00. End: the day before the
    // next period's begin date at 23:59:59; without a next period, one month
    // after the begin less one day.
    static TRange CalcRange(const TWagePeriods::TPeriod& period);

    // ---- groups ----
    // The departments or jobs with a name, by display order.
    static QList<TGroupNode> GroupNodes(GroupKind kind);
    // The remembered tab ('职工分类'): 0 or 1; 0 when none is stored.
    static int LoadGroupTab();
    static void StoreGroupTab(int tab);
    // The settings row id kept for the remembered tab.
    static constexpr int kGroupTabSettingId = 123;

    // Employees not deleted and not left, by code: all, or those of the
    // group (department or job) when groupId is not 0.
    static QList<int> GroupEmployees(GroupKind kind, int groupId);
    // Brings the rows of the period up to date for the employees: an
    // existing row gets the employee's department and job, a missing one is
    // inserted with his code, name and base pay. One unit; false, writing
    // nothing, when the period is posted by then.
    static bool EnsureWageRows(int year, int month, const QList<int>& employees);
    // Whether the period of the year and month is posted.
    static bool IsPosted(int year, int month);
    // Why a posted period's rows are not written.
    static QString PostedMessage() { return QStringLiteral("工资结转后，将不能修改当前期间的数据和工资！"); }
    // Why posting a period that was posted meanwhile is refused.
    static QString AlreadyPostedMessage(int year, int month)
    {
        return QStringLiteral("%1年%2月的工资已经结转！").arg(year).arg(month);
    }

    // ---- the shown sheet ----
    // Reads the rows of the period (only the group's when groupId is not 0)
    // by employee code, and whether the period is posted.
    void Open(int year, int month, GroupKind kind, int groupId);
    int Year() const { return m_year; }
    int Month() const { return m_month; }
    bool CanChange() const { return m_canChange; }
    int State() const { return m_state; }
    // The answer "No" to the save question leaves the changes unsaved in
    // browse state.
    void SetState(int state) { m_state = state; }
    // "浏览", "新增", "修改" or "已结转"/"未结转" after saving.
    QString StateText() const;

    // The columns: fixed ones by settings 110 and 107, the wage items (a
    // stopped item only when its column sums to other than 0), 合计.
    const QList<TColumn>& Columns() const { return m_columns; }
    int ColumnOf(const QString& field) const;
    const QList<TRow>& Rows() const { return m_rows; }
    QList<TRow>& MutableRows() { return m_rows; }
    // The code shown for an employee id.
    QString EmployeeCode(int employeeId) const { return m_employeeCodes.value(employeeId); }
    // Sum of a column over the rows.
    Money ColumnSum(const QString& field) const;

    // A hand edit of a wage item column (empty or invalid: null); the
    // row's total follows. False when the sheet cannot change or the column
    // cannot be edited.
    bool SetValue(int row, const QString& field, const QVariant& value);

    // ---- calculation ----
    // Works out the rows (one or all) over the range; see the wage rules.
    // allRows keeps the name of an employee no longer found.
    void CalculateRows(const QList<int>& rows, const TRange& range, bool allRows);
    void CalculateAll(const TRange& range);
    // 合计: the sum of the columns from 基本工资 up to the one before 合计
    // (nulls 0), to cents. Only while the sheet can change.
    void CalcTotal(TRow& row) const;

    // Writes the changed rows in one unit; false (nothing written) when the
    // sheet opened posted or is empty. A month posted since it was opened
    // (on another workstation) is found inside the unit: the sheet becomes
    // read-only and the save raises PostedMessage(), writing nothing. A
    // changed row that another workstation changed or deleted since the
    // sheet loaded it refuses the whole save (EChangedElsewhere naming the
    // employees and the month), writing nothing.
    bool Save();
    // The columns the save writes: all but the id and the department and
    // job, which EnsureWageRows keeps up to date.
    static QStringList SavedFields();

    // ---- posting ----
    // Posts the current period: refused with the message when it has no
    // wage rows, or when it is no longer the period the user confirmed
    // (confirmedPeriodId, 0 for any: another workstation posted that one
    // meanwhile). Otherwise it becomes posted and the next period current
    // (created, with the year's following periods, when none follows). When
    // that month is the operator's choice, the chooser is asked before the
    // unit opens, and cancelling it posts nothing; should the stored periods
    // have changed meanwhile so that the choice no longer fits, the posting
    // is refused (EChangedElsewhere) and nothing is stored. The message
    // tells the outcome; answers the new current period on success.
    static std::optional<TWagePeriods::TPeriod> PostCurrentPeriod(QString& message,
                                                                  const TWagePeriods::TMonthChooser& chooser,
                                                                  const QDate& today,
                                                                  int confirmedPeriodId = 0);

    // ---- wage SMS ----
    // "<name>,你在<year>年<month>月的工资是<total>元." and the shop name.
    static QString SmsText(const TRow& row, const QString& shopName);
    // The employee's mobile (trimmed), or empty.
    static QString EmployeeMobile(int employeeId);
    // Sends the row's wage text to the employee's mobile through the
    // system's SMS sender (after the content dialog when interactive).
    // Without a mobile the result is the name and ",没有设置移动电话" and
    // nothing is sent. True when the text was handed to the SMS service.
    static bool SendWageSms(const TRow& row, bool interactive, QString& result);

    static QStringList TableFields();

private:
    void buildColumns();
    TLoadedState rowState(qint64 id, const QString& employeeName) const;
    void calculateRow(TRow& row, const TRange& range, bool allRows, const QHash<int, QVariant>& attendance);
    QHash<int, QVariant> manualAttendance(const TRange& range, int employeeId) const;

    int m_year = 0;
    int m_month = 0;
    bool m_canChange = true;
    int m_state = Browse;
    QList<TColumn> m_columns;
    QList<TRow> m_rows;
    QHash<int, QString> m_employeeCodes;
    QSet<QString> m_stoppedItemFields;
};
