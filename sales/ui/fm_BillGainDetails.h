#pragma once

#include <QDialog>
#include <QList>

class QStandardItemModel;
class QTableView;
class QTableWidget;
struct TGainDetailRow;

// The commission details of a sale bill: one read-only line per employee of
// every entry, the entries painted in turn light green and light blue, and
// the sums of the money columns below.
class Tfm_BillGainDetails : public QDialog
{
    Q_OBJECT
public:
    enum Column
    {
        ColIndex,
        ColItemName,
        ColUnit,
        ColPrice,
        ColAmount,
        ColMoney,
        ColAfterDiscount,
        ColGainBase,
        ColTotalRate,
        ColFactor,
        ColOperateName,
        ColOperateRate,
        ColCostRate,
        ColCostValue,
        ColEmployee,
        ColAssigner,
        ColBeforeCost,
        ColGainRate,
        ColGainValue,
        ColGainMoney,
        ColumnCount
    };

    explicit Tfm_BillGainDetails(QWidget* parent = nullptr);

    // Fills the grid; the total-rate column shows only with the split by
    // shares.
    void SetRows(const QList<TGainDetailRow>& rows, bool showTotalRate);
    QTableView* Grid() const { return m_grid; }
    QTableWidget* Footer() const { return m_footer; }

    // Creates the dialog over the rows, shows it modally and frees it.
    static void ShowDetails(const QList<TGainDetailRow>& rows, bool showTotalRate, QWidget* parent);

private:
    void fitWidth();

    QStandardItemModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QTableWidget* m_footer = nullptr;
};
