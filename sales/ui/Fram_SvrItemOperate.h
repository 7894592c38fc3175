#pragma once

#include "sales/ProductItemCatalogue.h"

#include <QWidget>

class QPushButton;
class QTableWidget;

// The operation steps of a service item inside its edit window: 序号,
// 名称, 比例(%) and 成本前提成, kept in the grid until the item is saved.
class TFram_SvrItemOperate : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_SvrItemOperate(QWidget* parent = nullptr);

    // Shows the steps of the item (none for 0) and enables the buttons.
    void LoadItem(int itemId);
    int ItemId() const { return m_itemId; }
    // The steps as the grid holds them.
    TProductItemCatalogue::Steps Steps() const;

    // "增加" and "删除".
    void AddStep();
    void DeleteStep();

    QTableWidget* Grid() const { return m_grid; }

private:
    void addRow(const TProductItemCatalogue::Step& step);

    int m_itemId = 0;
    bool m_loaded = false;
    QTableWidget* m_grid;
    QPushButton* m_add;
    QPushButton* m_delete;
};
