#pragma once

#include "commission/CommissionPeople.h"
#include "commission/TurnoverTierSettings.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;

// The turnover-tier commission of jobs and employees with tiers common to
// all items: one group of value columns per tier, one row per job or per
// employee. Every cell change is stored at once.
class Tfm_PersGainTurnoverSetting : public QDialog
{
    Q_OBJECT
public:
    // readOnly: the cells and tiers cannot be changed.
    Tfm_PersGainTurnoverSetting(const QSqlDatabase& db, bool designated, bool readOnly = false,
                                QWidget* parent = nullptr);
    ~Tfm_PersGainTurnoverSetting() override;

    // Shows the window modally; push: the push check box, in and out.
    static void ShowSettings(const QSqlDatabase& db, bool designated, bool readOnly, bool& push,
                             QWidget* parent = nullptr);

    // The commands.
    void ShowPage(int page); // 0 jobs, 1 employees
    void SetJobFilter(int index);
    void AddTier();
    void DeleteTier();

    // The grid: the first column of a tier's group, and what a cell shows.
    static constexpr int FixedColumns = 2;
    int TierColumn(int tierIndex) const;
    // Writes a cell as the grid's editor does; false when refused.
    bool EditCell(int row, int column, const QString& text);
    QString CellText(int row, int column) const;
    bool CellInherited(int row, int column) const;
    QStringList ColumnTitles() const;

    const QStringList& Tiers() const { return m_tiers; }
    QTableWidget* Grid() const { return m_grid; }
    QLineEdit* LowerEdit() const { return m_lower; }
    QLineEdit* UpperEdit() const { return m_upper; }
    QComboBox* TierBox() const { return m_tierBox; }
    QComboBox* JobFilterBox() const { return m_jobFilter; }
    QCheckBox* PushBox() const { return m_push; }
    QWidget* NotePanel() const { return m_note; }
    QPushButton* AddTierButton() const { return m_addTier; }
    QPushButton* DeleteTierButton() const { return m_deleteTier; }

private:
    struct ColumnInfo
    {
        int tier = 0;
        TTurnoverTierSettings::Column column;
    };
    void buildPage();
    void fillTierBox();
    void refreshTexts();
    void updateControls();
    TTurnoverTierSettings::Place placeOf(int row, int column) const;
    void cellChanged(QTableWidgetItem* item);

    std::unique_ptr<TTurnoverTierSettings> m_settings;
    bool m_designated;
    bool m_readOnly;
    int m_page = 0;
    bool m_storing = false;
    QStringList m_tiers;
    QList<ColumnInfo> m_columns;
    QList<TCommissionPerson> m_jobs;
    QList<TCommissionPerson> m_employees;
    QList<TCommissionPerson> m_shown;

    QLineEdit* m_lower;
    QLineEdit* m_upper;
    QComboBox* m_tierBox;
    QPushButton* m_deleteTier;
    QPushButton* m_addTier;
    QComboBox* m_jobFilter;
    QTableWidget* m_grid;
    QCheckBox* m_push;
    QWidget* m_note;
    QTabBar* m_pages;
};

// The note under the tier grids: "注意：" in red, then that values in
// grey are inherited by an employee from his job.
QWidget* NewTurnoverInheritedNote(QWidget* parent = nullptr);
// The label of the push check box of the tier windows.
QString TurnoverPushCaption();
// Sets the width of a value column of a tier grid: room for minChars
// characters and at least for the lowest level of its title.
void FitTurnoverColumn(QTableWidget* grid, int column, int minChars);
