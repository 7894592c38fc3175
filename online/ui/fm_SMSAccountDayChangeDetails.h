#pragma once

#include <QDialog>

class QAbstractItemModel;
class QLabel;
class QTableView;

// "短信账户日变更明细": the daily changes of the SMS account, read-only,
// with the count and the sums below.
class Tfm_SMSAccountDayChangeDetails : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_SMSAccountDayChangeDetails(QAbstractItemModel* changes, QWidget* parent = nullptr);

    static void Execute(QAbstractItemModel* changes);

    QTableView* Grid() const { return m_grid; }
    // "序号" count, then the sums of the five figures.
    QLabel* Footer() const { return m_footer; }

private:
    QTableView* m_grid = nullptr;
    QLabel* m_footer = nullptr;
};
