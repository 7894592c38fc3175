#pragma once

#include "core/QueryCondition.h"
#include "sales/ProductItemCatalogue.h"

#include <QDialog>
#include <functional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class TFram_ProductTypeTree;

// The item list ("项目信息"): services or products in their categories, to
// maintain (mode 0), to pick one (mode 1) or to pick items for a callback
// (mode 2).
class TfrmProductItemList : public QDialog
{
    Q_OBJECT
public:
    enum Mode
    {
        Browse = 0,
        PickOne = 1,
        PickMany = 2
    };
    using TItemCallback = std::function<bool(int itemId)>;

    TfrmProductItemList(int dataType, int mode, QWidget* parent = nullptr);

    // Window 104 (services) and 402 (products).
    static void ShowItems(int dataType, QWidget* parent = nullptr);
    // One item picked: true with its id.
    static bool SelectItem(int dataType, int& itemId, QWidget* parent = nullptr);
    // Items handed to the callback one by one.
    static void SelectItems(int dataType, const TItemCallback& callback, QWidget* parent = nullptr);

    void SetCallback(const TItemCallback& callback) { m_callback = callback; }

    // The commands.
    void CategoryChanged();
    void QuickSearch(const QString& key);
    void Filter();
    void NewItem();
    void EditItem();
    void StopOrStart();
    void Pick();
    void PickAll();
    void RecalcCodes();
    void RecalcShortCodes();
    void SetShowStopped(bool on);
    void SetMultiSelect(bool on);

    QTableView* Grid() const { return m_grid; }
    QSqlQueryModel* Query() const { return m_query; }
    TFram_ProductTypeTree* Tree() const { return m_tree; }
    QLineEdit* KeyBox() const { return m_key; }
    QGroupBox* SearchBox() const { return m_search; }
    QCheckBox* MultiBox() const { return m_multi; }
    QAction* Action(const QString& text) const;
    int CurrentItemId() const;
    int PickedId() const { return m_picked; }
    const TProductItemCatalogue::Condition& CurrentCondition() const { return m_condition; }

    // The item edit window, replaceable by tests: (caption, state, item id,
    // data type, default category) → id of the item saved (0 for none).
    using TEditor = std::function<int(const QString&, int, int, int, int)>;
    static void SetEditor(TEditor editor);

    // The stock module's rebuild of one product's lots from its bills
    // (installed at start-up): true when it was done.
    using TLotRebuilder = std::function<bool(int productId)>;
    static void SetLotRebuilder(TLotRebuilder rebuilder);
    // "重新计算当前产品入出库" and "重新计算所有产品入出库" (products):
    // the current row's product, or every row of the list from first to
    // last; then the list is read again and "操作成功" shown. Nothing on an
    // empty list.
    void RebuildCurrentLots();
    void RebuildAllLots();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void applyColumns();
    void goToItem(int itemId);
    void updateStopAction();
    bool run(const std::function<void()>& command);
    // Rebuilds the products of the rows of the grid.
    void rebuildLots(const QList<int>& rows);

    int m_dataType;
    int m_mode;
    bool m_showStopped = false;
    bool m_multiSelect = false;
    bool m_shown = false;
    int m_picked = 0;
    TProductItemCatalogue::Condition m_condition;
    TQueryConditionRows m_rows;
    TItemCallback m_callback;
    TProductItemCatalogue m_catalogue;

    TFram_ProductTypeTree* m_tree;
    QTableView* m_grid;
    QSqlQueryModel* m_query;
    QGroupBox* m_search;
    QLineEdit* m_key;
    QCheckBox* m_multi;
    QPushButton* m_pickAll;
    QCheckBox* m_stoppedBox;
    QList<QAction*> m_actions;
};
