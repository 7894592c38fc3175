#pragma once

#include "commission/TurnoverTierSettings.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;

// A value column of the tier windows by item kind: its bill kind, its part
// and its title (levels joined by "|").
struct TTurnoverValueColumn
{
    int billKind = 1;
    TTurnoverTierSettings::Column column;
    QString title;
};
// The value columns of one tier or section: the cost rate and the
// commission pairs, for bills without card and (billKinds) card bills.
QList<TTurnoverValueColumn> TurnoverValueColumns(bool designated, bool billKinds);

// Opens the key-correlation dialog on the statistics categories; true when
// anything was changed.
bool EditTurnoverStatisticsCategories(const QSqlDatabase& db, QWidget* parent);

// The turnover-tier commission of a job or of one of its employees per
// service and product category, or per statistics category once any
// exists: one row per category, one group of value columns per tier of the
// job. Every cell change is stored at once.
class Tfm_PersGainTurnoverSetting2 : public QDialog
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

    static constexpr int FixedColumns = 2;
    int CategoryMode() const { return m_categoryMode; }
    int ColumnsPerTier() const { return int(m_valueColumns.size()); }
    int TierColumn(int tierIndex) const { return FixedColumns + tierIndex * ColumnsPerTier(); }
    bool EditCell(int row, int column, const QString& text);
    QString CellText(int row, int column) const;
    bool CellInherited(int row, int column) const;
    QStringList ColumnTitles() const;

    const QStringList& Tiers() const { return m_tiers; }
    QTableWidget* Grid() const { return m_grid; }
    QLineEdit* LowerEdit() const { return m_lower; }
    QLineEdit* UpperEdit() const { return m_upper; }
    QComboBox* JobBox() const { return m_jobBox; }
    QComboBox* OwnerBox() const { return m_ownerBox; }
    QTabBar* CategoryTabs() const { return m_tabs; }
    QCheckBox* PushBox() const { return m_push; }
    QPushButton* DeleteTierButton() const { return m_deleteTier; }

private:
    void load();
    void fillOwners();
    void readTiers();
    void buildGrid();
    void refreshTexts();
    void updateControls();
    TTurnoverTierSettings::Place placeOf(int row, int column) const;
    void cellChanged(QTableWidgetItem* item);

    QSqlDatabase m_db;
    std::unique_ptr<TTurnoverTierSettings> m_settings;
    bool m_designated;
    bool m_billKinds;
    bool m_readOnly;
    int m_categoryMode = 1;
    bool m_storing = false;
    QStringList m_tiers;
    QList<TTurnoverValueColumn> m_valueColumns;
    QList<TTurnoverCategories::Category> m_rows;

    QLineEdit* m_lower;
    QLineEdit* m_upper;
    QPushButton* m_addTier;
    QComboBox* m_tierBox;
    QPushButton* m_deleteTier;
    QComboBox* m_jobBox;
    QComboBox* m_ownerBox;
    QTableWidget* m_grid;
    QCheckBox* m_push;
    QTabBar* m_tabs;
    QPushButton* m_categories;
};
