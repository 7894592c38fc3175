#pragma once

#include "commission/ui/TurnoverTierWindow.h"

class QComboBox;
class QPushButton;
class QTabBar;

// The turnover-tier commission with sections of each category's own, for
// turnover amounts or customer counts: a category grid on the left, the
// selected category's sections with their values on the right. Every cell
// change is stored at once.
class Tfm_PersGainTurnoverSetting3 : public TTurnoverTierWindow
{
    Q_OBJECT
public:
    Tfm_PersGainTurnoverSetting3(const QSqlDatabase& db, bool designated, bool billKinds,
                                 bool readOnly = false, QWidget* parent = nullptr);
    ~Tfm_PersGainTurnoverSetting3() override;

    // Shows the window modally; push: the push check box, in and out.
    static void ShowSettings(const QSqlDatabase& db, bool designated, bool& push, bool billKinds,
                             bool readOnly, QWidget* parent = nullptr);

    // The commands.
    void SelectJob(int index);
    void SelectOwner(int index); // 0 the job itself
    void SetCategoryTab(int tab);
    void SelectCategory(int row);
    void SetTurnoverMode(int mode); // 1 amount, 2 customer count
    void AddSection();
    void DeleteSection();
    void InitialiseMode(int mode);
    void EditCategories();

    // The section grid: "序号", the section text, then the value fields.
    QStringList ShownSections() const;

    int CategoryMode() const { return m_categoryMode; }
    QTableWidget* CategoryGrid() const { return m_categoryGrid; }
    QTableWidget* SectionGrid() const { return m_grid; }
    QComboBox* JobBox() const { return m_jobBox; }
    QComboBox* OwnerBox() const { return m_ownerBox; }
    QPushButton* DeleteSectionButton() const { return m_deleteSection; }

protected:
    TTurnoverTierSettings::Place placeOf(int row, int column) const override;
    TTurnoverTierSettings::Column valueColumn(int column) const override;
    // At most two decimals.
    QString valueText(const TTurnoverTierSettings::Cell& cell) const override;

private:
    void load();
    void buildCategories();
    void reloadSections();
    void showSections();
    void updateControls();
    int currentCategory() const;

    bool m_billKinds;
    QList<TTurnoverValueColumn> m_valueColumns;
    QList<TTurnoverCategories::Category> m_categories;
    QList<TTurnoverTierSettings::Section> m_sections; // of every category
    QList<TTurnoverTierSettings::Section> m_shown;

    QTableWidget* m_categoryGrid;
    QTabBar* m_categoryTabs;
    QPushButton* m_categoryButton;
    QPushButton* m_deleteSection;
    QTabBar* m_modeTabs;
};
