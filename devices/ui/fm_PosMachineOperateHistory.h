#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QStandardItemModel;
class QTableView;

// "POS机操作历史": the approved sales, voids and settlements of the terminal,
// newest first, read only.
class Tfm_PosMachineOperateHistory : public QDialog
{
    Q_OBJECT
public:
    // Without a valid connection the common data module's is used.
    explicit Tfm_PosMachineOperateHistory(const QSqlDatabase& db, QWidget* parent = nullptr);

    // Opens the window modally and frees it when it closes.
    static void ShowHistory(const QSqlDatabase& db = QSqlDatabase());

    QTableView* DBGridEh_History = nullptr;
    QStandardItemModel* Model() const { return m_model; }

private:
    QStandardItemModel* m_model = nullptr;
};
