#pragma once

#include "core/Money.h"
#include "core/StringObjectList.h"

#include <QDate>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The employee data module: the employee settings 104-122 (category
// "Employee" of the settings table) with the copies other modules read from
// memory, the page option of the item commission window in config.ini, and
// the employee queries of the wage sheet, the punching window, stock taking
// and the entry employee lists. Created once by the start-up sequence and
// reached through the global DM_Employee. Database errors pass to the caller
// as exceptions; getters answer their defaults for a missing row or an
// empty value.
class TDM_Employee : public QObject
{
    Q_OBJECT
public:
    explicit TDM_Employee(QObject* parent = nullptr);
    ~TDM_Employee() override;

    // Reads 107-110, 112, 113, 116-118, the upload option, 120-122 and the
    // item commission window's page (config.ini) into the current values.
    // Called once the database is open.
    void LoadSettings();

    // ---- 104-106: texts read from the table at each use ----
    // 104: "0" each employee by his own parameters, "1" shared by the
    // parameters' shares; "0" when missing or empty. An empty text is
    // stored as "0".
    QString GetCalcItemGainType() const;
    void SetCalcItemGainType(const QString& value);
    // 105 and 106: "0" when missing; stored as given ("-1" on, "0" off).
    QString GetPersCategoryUpdatePersParam() const;
    void SetPersCategoryUpdatePersParam(const QString& value);
    QString GetTurnoverPersCategoryUpdatePersParam() const;
    void SetTurnoverPersCategoryUpdatePersParam(const QString& value);

    // ---- flags: only the text "1" is true ----
    bool GetDistSpecify();              // 107
    void SetDistSpecify(bool on);       //
    bool GetTurnoverGainEvery();        // 108
    void SetTurnoverGainEvery(bool on); //
    bool GetTurnoverGainItemKind();     // 109
    void SetTurnoverGainItemKind(bool on);
    bool GetDistProductItemGain();         // 110
    void SetDistProductItemGain(bool on);  //
    bool GetJobChangeEmployeeSync() const; // 111, never kept
    void SetJobChangeEmployeeSync(bool on);
    bool GetDistBillKind();          // 112
    void SetDistBillKind(bool on);   //
    bool GetCreateCardGainBaseOFV(); // 113
    void SetCreateCardGainBaseOFV(bool on);
    bool GetTurnoverGainItemKindSection() const; // 118 (LoadSettings keeps it)
    void SetTurnoverGainItemKindSection(bool on);

    // ---- whole numbers ----
    // 116: 1 when missing, empty or not a number.
    int GetTurnoverCalcMode();
    void SetTurnoverCalcMode(int value);
    // 117: 1 when missing or empty, 0 when not a number.
    int GetMonthFirstDay();
    void SetMonthFirstDay(int value);
    // 120 and 121: 1 when missing, empty or not a number.
    int GetTurnoverBaseMoneyMode();
    void SetTurnoverBaseMoneyMode(int value);
    int GetCostBaseMoneyMode();
    void SetCostBaseMoneyMode(int value);
    // 122: a stored value as a number (1 when not one); when missing or
    // empty, 5 with the System flag 921 on, else 1.
    int GetGainBaseMoneyMode();
    void SetGainBaseMoneyMode(int value);

    // config.ini [Employee] DefaultSettingMode: the page the item commission
    // window opens on (1 commission, 2 turnover). Written (a value not above
    // 0 as "1") and read back by LoadSettings, where a value that is not a
    // number above 0 leaves 0 (the window's first page); the current value
    // is the one passed.
    void SetDefaultSettingMode(int mode);
    int DefaultSettingMode() const { return m_defaultSettingMode; }

    // The automatic upload of item turnover: always off.
    bool GetAutoUploadItemTurnover() const { return false; }
    void SetAutoUploadItemTurnover(bool) {}

    // ---- current values, read by other modules ----
    bool DistSpecify() const { return m_distSpecify; }
    bool TurnoverGainEvery() const { return m_turnoverGainEvery; }
    bool TurnoverGainItemKind() const { return m_turnoverGainItemKind; }
    bool DistProductItemGain() const { return m_distProductItemGain; }
    bool DistBillKind() const { return m_distBillKind; }
    bool CreateCardGainBaseOFV() const { return m_createCardGainBaseOFV; }
    bool TurnoverGainItemKindSection() const { return m_turnoverGainItemKindSection; }
    int TurnoverCalcMode() const { return m_turnoverCalcMode; }
    int MonthFirstDay() const { return m_monthFirstDay; }
    int TurnoverBaseMoneyMode() const { return m_turnoverBaseMoneyMode; }
    int CostBaseMoneyMode() const { return m_costBaseMoneyMode; }
    int GainBaseMoneyMode() const { return m_gainBaseMoneyMode; }
    bool AutoUploadItemTurnover() const { return m_autoUploadItemTurnover; }

    // ---- queries ----
    // The base query of employees not deleted, with vhrDeptName and
    // vhrJobName; callers append their own conditions (" and ...").
    static QString EmployeeSql();
    // "code.name" of every employee neither deleted nor left, by code, with
    // the employee id as the object. The list is cleared first.
    void ListActiveEmployees(TStringObjectList& list) const;
    // The employee (not deleted) as name=value pairs joined by ",", from
    // intID to vhrEmpCardCode; "%", "," and "=" inside a value are written
    // "%25", "%2C" and "%3D". Empty when there is no such employee.
    QString GetEmployeeRecordText(int employeeId) const;
    // A value of such a record text, decoded; empty when absent.
    static QString RecordTextValue(const QString& record, const QString& name);

    // Commission of the employee's serving on settled live bills whose fill
    // day lies from begin to end (both included). Rounded to cents only when
    // the total is above 0; otherwise the total stays as summed and both
    // parts are 0.
    struct TItemGainSum
    {
        Money total;
        Money service;
        Money product;
    };
    TItemGainSum SumEmployeeItemGain(int employeeId, const QDate& begin, const QDate& end) const;

    // The employee (not deleted) carrying the card code: id and name; 0 and
    // "" when the code is empty or nobody carries it.
    struct TFoundEmployee
    {
        int id = 0;
        QString name;
        QString cardCode;
    };
    TFoundEmployee FindEmployeeByCardCode(const QString& cardCode) const;
    // Card code and name of the employee with the id, deleted or not.
    TFoundEmployee FindEmployeeByID(int employeeId) const;
    // The amount of the wage item of that name (not stopped) for the
    // employee: his own, else his job's, else the item's; negated for a
    // penalty. 0 for an empty id or name or no such item.
    Money GetWageItemAmountByName(int employeeId, const QString& itemName) const;

private:
    QSqlDatabase connection() const;
    QString text(int id) const;
    bool flag(int id) const;
    void store(int id, const QString& key, const QString& value) const;
    void storeFlag(int id, const QString& key, bool on) const;

    bool m_distSpecify = false;
    bool m_turnoverGainEvery = false;
    bool m_turnoverGainItemKind = false;
    bool m_distProductItemGain = false;
    bool m_distBillKind = false;
    bool m_createCardGainBaseOFV = false;
    bool m_turnoverGainItemKindSection = false;
    int m_turnoverCalcMode = 1;
    int m_monthFirstDay = 1;
    int m_turnoverBaseMoneyMode = 1;
    int m_costBaseMoneyMode = 1;
    int m_gainBaseMoneyMode = 1;
    int m_defaultSettingMode = 0;
    bool m_autoUploadItemTurnover = false;
};

extern TDM_Employee* DM_Employee;
