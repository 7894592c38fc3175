#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QSqlQueryModel;
class QTableView;

// "顾客生日提醒": the members whose solar or lunar birthday falls in a
// date range, with their SMS.
class TfrmMemberByBirthday : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMemberByBirthday(QWidget* parent = nullptr);

    // Lists the birthdays of the day and shows the window modally.
    static void ShowMemberBirthdays(const QDate& date);

    void LoadRange(const QDate& begin, const QDate& end);
    void Find();
    void SendSms();
    void SendSmsToAll();
    void ShowSaleHistory();

    QDateEdit* BeginEdit() const { return m_begin; }
    QDateEdit* EndEdit() const { return m_end; }
    QLabel* LeapMonthLabel() const { return m_leapMonth; }
    QTableView* Grid() const { return m_grid; }

private:
    QDateEdit* m_begin;
    QDateEdit* m_end;
    QLabel* m_leapMonth;
    QSqlQueryModel* m_model;
    QTableView* m_grid;
};
