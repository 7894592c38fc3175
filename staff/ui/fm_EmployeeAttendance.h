#pragma once

#include "staff/DM_Employee.h"

#include <QDateTime>
#include <QDialog>
#include <QSqlDatabase>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;
class TCardEventOwnerGuard;

// The result of a punch ("员工考勤结果"): date, shift and result, the result
// red when abnormal and green otherwise. Modal; closes by its timer when
// given seconds, by Escape, or when the card is taken out.
class Tfm_EmployeeAttendanceResult : public QDialog
{
    Q_OBJECT
public:
    Tfm_EmployeeAttendanceResult(int seconds, const QString& shift, const QDate& date, const QString& result,
                                 bool abnormal, QWidget* parent = nullptr);
    ~Tfm_EmployeeAttendanceResult() override;

    // Shows the box modally; returns when it is closed.
    static void ShowResult(int seconds, const QString& shift, const QDate& date, const QString& result,
                           bool abnormal);
    // The box on screen, or nullptr.
    static Tfm_EmployeeAttendanceResult* Current();

    QLabel* lblDate = nullptr;
    QLabel* lblShift = nullptr;
    QLabel* lblResult = nullptr;
    QTimer* Timer = nullptr;
    bool Abnormal() const { return m_abnormal; }

private:
    bool m_abnormal = false;
};

// The punching window ("员工考勤打卡"): an employee names himself by his card
// on the card machine, by a card reader typing into the card box, or by a
// fingerprint; the shifts open for punching now are found and the punch is
// recorded, with the result in the result box. While it is open it owns the
// card events and the fingerprint search results and gives them back when it
// closes, also when it closes through an error.
class Tfm_EmployeeAttendance : public QDialog
{
    Q_OBJECT
public:
    using TFindByCard = std::function<TDM_Employee::TFoundEmployee(const QString& cardCode)>;
    using TFindById = std::function<TDM_Employee::TFoundEmployee(int employeeId)>;

    Tfm_EmployeeAttendance(const QSqlDatabase& db, int minutesBefore, int minutesAfter, TFindByCard byCard,
                           TFindById byId, QWidget* parent = nullptr);
    ~Tfm_EmployeeAttendance() override;

    static void ShowPunching(const QSqlDatabase& db, int minutesBefore, int minutesAfter, TFindByCard byCard,
                             TFindById byId);

    // The clock of the window (the program clock unless replaced).
    std::function<QDateTime()> Clock;
    // Seconds the result box stays when it closes by itself.
    int ResultSeconds = 5;

    QGroupBox* grpCard = nullptr;
    QLineEdit* edtCard = nullptr;
    QLabel* lblName = nullptr;
    QLabel* imgFinger = nullptr;
    QComboBox* cbShift = nullptr;
    QLabel* lblWorkStart = nullptr;
    QLabel* lblWorkEnd = nullptr;
    QLabel* lblPunchStart = nullptr;
    QLabel* lblPunchEnd = nullptr;
    QRadioButton* rbOutside = nullptr;
    QRadioButton* rbClockIn = nullptr;
    QRadioButton* rbClockOut = nullptr;
    QLabel* lblClock = nullptr;
    QTimer* CardTimer = nullptr;

    // Finds the employee (by the id when above 0, else by the card box) and
    // punches or asks for the shift.
    void LookUp(int employeeId);
    // The card machine's owner callback and the fingerprint search result.
    void CardChanged(QObject* sender);
    void FingerprintFound(int employeeId);
    bool WaitingForShift() const { return m_waitingForShift; }
    int EmployeeId() const { return m_employeeId; }
    void RefreshPanel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TKeyStroke
    {
        QChar key;
        QDateTime time;
    };

    void buildUi();
    void fillShifts();
    void shiftChosen(int index);
    void punch();
    void showResult(const QString& shift, const QDate& date, const QString& result, bool abnormal);
    QDateTime now() const;

    QSqlDatabase m_db;
    int m_before = 15;
    int m_after = 30;
    TFindByCard m_byCard;
    TFindById m_byId;
    int m_employeeId = 0;
    QList<int> m_openShifts;
    bool m_waitingForShift = false;
    bool m_autoClose = true;
    bool m_filling = false;
    QList<TKeyStroke> m_keys;
    std::unique_ptr<TCardEventOwnerGuard> m_cardOwner;
    std::function<void(int)> m_savedSearchResult;
    bool m_searchTaken = false;
};
