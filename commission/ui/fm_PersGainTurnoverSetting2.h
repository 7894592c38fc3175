#pragma once

#include "commission/ui/TurnoverTierWindow.h"

class QComboBox;
class QPushButton;
class QTabBar;

// The turnover-tier commission of a job or of one of its employees per
// service and product category, or per statistics category once any
// exists: one row per category, one group of value columns per tier of the
// job. Every cell change is stored at once.
class Tfm_PersGainTurnoverSetting2 : public TTurnoverTierWindow
{
    Q_OBJECT
public:
    Tfm_PersGainTurnoverSetting2(const QSqlDatabase& db, bool designated, bool billKinds,
                                 bool readOnly = false, QWidget* parent = nullptr);
    ~Tfm_PersGainTurnoverSetting2() override;

    // Shows the window modally; push: the push check box, in and out.
    static void ShowSettings(const QSqlDatabase& db, bool designated, bool& push, bool billKinds,
                             bool readOnly, QWidget* parent = nullptr);

    // The commands.
    void SelectJob(int index);
    void SelectOwner(int index); // 0 the job itself
    void SetCategoryTab(int tab);
    void AddTier();
    void DeleteTier();
    void EditCategories();

    int CategoryMode() const { return m_categoryMode; }
    int ColumnsPerTier() const { return int(m_valueColumns.size()); }
    int TierColumn(int tierIndex) const { return FixedColumns + tierIndex * ColumnsPerTier(); }

    const QStringList& Tiers() const { return m_tiers; }
    QComboBox* JobBox() const { return m_jobBox; }
    QComboBox* OwnerBox() const { return m_ownerBox; }
    QTabBar* CategoryTabs() const { return m_tabs; }
    QPushButton* DeleteTierButton() const { return m_deleteTier; }

protected:
    TTurnoverTierSettings::Place placeOf(int row, int column) const override;
    TTurnoverTierSettings::Column valueColumn(int column) const override;

private:
    void load();
    void readTiers();
    void buildGrid();
    void updateControls();

    QList<TTurnoverValueColumn> m_valueColumns;
    QList<TTurnoverCategories::Category> m_rows;

    QTabBar* m_tabs;
    QPushButton* m_categories;
};
