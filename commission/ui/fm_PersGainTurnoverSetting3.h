#pragma once

#include "commission/TurnoverTierSettings.h"
#include "commission/ui/fm_PersGainTurnoverSetting2.h"

#include <QDialog>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;

// The turnover-tier commission with sections of each category's own, for
// turnover amounts or customer counts: a category grid on the left, the
// selected category's sections with their values on the right. Every cell
// change is stored at once.
class Tfm_PersGainTurnoverSetting3 : public QDialog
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
    static constexpr int FixedColumns = 2;
    bool EditCell(int row, int column, const QString& text);
    QString CellText(int row, int column) const;
    bool CellInherited(int row, int column) const;
    QStringList ColumnTitles() const;
    QStringList ShownSections() const;

    int CategoryMode() const { return m_categoryMode; }
    QTableWidget* CategoryGrid() const { return m_categoryGrid; }
    QTableWidget* SectionGrid() const { return m_grid; }
    QLineEdit* LowerEdit() const { return m_lower; }
    QLineEdit* UpperEdit() const { return m_upper; }
    QComboBox* JobBox() const { return m_jobBox; }
    QComboBox* OwnerBox() const { return m_ownerBox; }
    QCheckBox* PushBox() const { return m_push; }
    QPushButton* DeleteSectionButton() const { return m_deleteSection; }

private:
    void load();
    void fillOwners();
    void buildCategories();
    void reloadSections();
    void showSections();
    void refreshTexts();
    void updateControls();
    int currentCategory() const;
    TTurnoverTierSettings::Place placeOf(int row, int column) const;
    void cellChanged(QTableWidgetItem* item);

    QSqlDatabase m_db;
    std::unique_ptr<TTurnoverTierSettings> m_settings;
    bool m_designated;
    bool m_billKinds;
    bool m_readOnly;
    int m_categoryMode = 1;
    bool m_storing = false;
    QList<TTurnoverValueColumn> m_valueColumns;
    QList<TTurnoverCategories::Category> m_categories;
    QList<TTurnoverTierSettings::Section> m_sections; // of every category
    QList<TTurnoverTierSettings::Section> m_shown;

    QComboBox* m_jobBox;
    QComboBox* m_ownerBox;
    QTableWidget* m_categoryGrid;
    QTabBar* m_categoryTabs;
    QPushButton* m_categoryButton;
    QLineEdit* m_lower;
    QLineEdit* m_upper;
    QPushButton* m_addSection;
    QPushButton* m_deleteSection;
    QTableWidget* m_grid;
    QCheckBox* m_push;
    QTabBar* m_modeTabs;
};
