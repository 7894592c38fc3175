#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QComboBox;
class QLabel;
class QTabBar;
class QTableView;
class TItemPriceTable;

// "设置项目单价": the base, member and card-type prices of the active items
// in one price category, each cell written as soon as it is edited.
class Tfm_ItemPriceSetting : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_ItemPriceSetting(const QSqlDatabase& db, QWidget* parent = nullptr);

    // Shows the prices modally with the option "修改会员价后是否使会员卡类型价
    // 与会员价相同" as given; answers the option's final state in it.
    static void ShowItemPrices(const QSqlDatabase& db, bool& sameCardTypeAsMember, QWidget* parent = nullptr);

    void Load();
    void InitCurrentCategory();
    void InitAll();

    TItemPriceTable* Table() const { return m_table; }
    QTabBar* DataTabs() const { return m_tabs; }
    QComboBox* CategoryFilter() const { return m_categories; }
    QComboBox* PriceCategories() const { return m_priceCategories; }
    QCheckBox* SameAsMember() const { return m_sameAsMember; }
    QTableView* Grid() const { return m_grid; }
    QTableView* FixedGrid() const { return m_fixed; }

private:
    void fillCategoryFilter();
    void layoutColumns();

    QSqlDatabase m_db;
    TItemPriceTable* m_table = nullptr;
    QTabBar* m_tabs = nullptr;
    QLabel* m_categoryLabel = nullptr;
    QComboBox* m_categories = nullptr;
    QComboBox* m_priceCategories = nullptr;
    QCheckBox* m_sameAsMember = nullptr;
    QTableView* m_fixed = nullptr;
    QTableView* m_grid = nullptr;
};
