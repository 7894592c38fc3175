#pragma once

#include "staff/WageItemAmounts.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QStandardItem;
class QStandardItemModel;
class QTabBar;
class QTableView;

// The wage item amounts per job and per employee ("工种/员工工资项目设置").
// Grey amounts are inherited (employee from job, job from the item). Opened
// read only every edit is refused.
class Tfm_EmployeeWageItemSetting : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_EmployeeWageItemSetting(bool readOnly, bool push, QWidget* parent = nullptr);
    // Window 211: shows the window modally with the push box ticked from
    // push, and gives back its state.
    static void ShowSettings(bool readOnly, bool& push);

    void Reload();
    // Shows the job list (tab 0) or the employee list (tab 1).
    void ShowList(int tab);
    // An edited cell: stores the amount and redraws the list.
    void CellEdited(int row, int column, const QString& text);
    bool Push() const;
    // Grey (inherited) amount of a cell.
    static constexpr int InheritedRole = Qt::UserRole + 1;

    QTabBar* tabs = nullptr;
    QCheckBox* chkPush = nullptr;
    QComboBox* cbJobFilter = nullptr;
    QLabel* lblJobFilter = nullptr;
    QTableView* grid = nullptr;
    QStandardItemModel* model() const { return m_model; }
    const TWageItemAmounts& Amounts() const { return m_amounts; }

private:
    void fillRows();
    // Redraws the amounts of the rows shown.
    void updateCells();
    void onItemChanged(QStandardItem* item);

    TWageItemAmounts m_amounts;
    QStandardItemModel* m_model = nullptr;
    QList<TWageItemAmounts::TOwner> m_owners;
    bool m_ready = false;
};
