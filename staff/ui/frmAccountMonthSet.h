#pragma once

#include "staff/WagePeriods.h"

#include <QDialog>

class QComboBox;
class QMenu;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;

// The start-month dialog ("设置启用月份"): a year (1999 to 9999) and a month.
class TfrmWageAccountPeriod : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmWageAccountPeriod(QWidget* parent = nullptr);
    // Preset to the year and month (today's when either is 0 or less); after
    // 确定 they hold the choice. False when the dialog was cancelled.
    static bool Execute(int& year, int& month, QWidget* parent = nullptr);

    QSpinBox* edtYear = nullptr;
    QComboBox* cbMonth = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

// The wage period settings ("设置"): the start day of the wage months and the
// begin dates of the periods from the current one on.
class TfrmAccountMonthSet : public QDialog
{
    Q_OBJECT
public:
    TfrmAccountMonthSet(int year, int month, QWidget* parent = nullptr);
    static void Execute(int year, int month, QWidget* parent = nullptr);

    // Stores the start day and moves the listed begin dates to it.
    void ApplyStartDay(int day);
    // "重新设置开始日期(从这里开始)" on the row.
    void ResetFromRow(int row);
    // Stores an edited begin date ("YYYY-MM-DD"); false with a message when
    // it is not a date.
    bool SetBeginDate(int row, const QString& text);
    void Reload();

    QSpinBox* edtStartDay = nullptr;
    QTableView* grid = nullptr;
    QAction* mnuReset = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnReturn = nullptr;
    const QList<TWagePeriods::TPeriod>& Periods() const { return m_periods; }

private:
    void run(const std::function<void()>& action);

    int m_year;
    int m_month;
    QList<TWagePeriods::TPeriod> m_periods;
    QStandardItemModel* m_model = nullptr;
    bool m_loading = false;
};
