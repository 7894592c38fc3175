#pragma once

#include "commission/CardOperateGainDetails.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class Tfrm_DateRangePanel;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TGridFooter;

// The commissions earned on card issues and top-ups, by period, kind,
// employee and state, with the card operations they belong to. An entitled
// operator may mark a commission invalid or change an operation's
// commissions.
class Tfm_EmployeeCardOperateGainDetails : public QDialog
{
    Q_OBJECT
public:
    Tfm_EmployeeCardOperateGainDetails(const QSqlDatabase& db, bool canChange, QWidget* parent = nullptr);

    static void ShowDetails(const QSqlDatabase& db, bool canChange, QWidget* parent = nullptr);

    // "提取数据" and "修改提成".
    void LoadData();
    void ModifyCommission();
    // Toggles "提成有效" of a commission row as the grid's check box does.
    void SetRowValid(int row, bool valid);

    // The period: "全部" (no date limit) or a range of whole days.
    Tfrm_DateRangePanel* PeriodFrame() const { return m_period; }

    QTabWidget* Tabs() const { return m_tabs; }
    QTableWidget* DetailsGrid() const { return m_details; }
    QTableWidget* OperationsGrid() const { return m_operations; }
    QComboBox* KindBox() const { return m_kind; }
    QComboBox* EmployeeBox() const { return m_employee; }
    QComboBox* StateBox() const { return m_state; }
    QCheckBox* OnlyWithGainBox() const { return m_onlyWithGain; }
    QPushButton* LoadButton() const { return m_load; }
    QPushButton* ModifyButton() const { return m_modify; }
    QLabel* OperationsCount() const { return m_opCount; }
    QLabel* DetailsCount() const { return m_detailCount; }
    TGridFooter* Footer() const { return m_footer; }

private:
    TCardOperateGainDetails::Filter filter() const;
    void closeLists();
    void updateButtons();

    TCardOperateGainDetails m_data;
    bool m_canChange;
    bool m_loaded = false;
    bool m_filling = false;
    QList<TCardOperateGainDetails::Detail> m_detailRows;
    QList<TCardOperateGainDetails::Operation> m_operationRows;

    Tfrm_DateRangePanel* m_period;
    QComboBox* m_kind;
    QComboBox* m_employee;
    QComboBox* m_state;
    QCheckBox* m_onlyWithGain;
    QPushButton* m_load;
    QPushButton* m_modify;
    QTabWidget* m_tabs;
    QTableWidget* m_operations;
    QTableWidget* m_details;
    QLabel* m_opCount;
    QLabel* m_detailCount;
    TGridFooter* m_footer;
};
