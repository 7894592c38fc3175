#pragma once

#include "commission/CommissionPeople.h"
#include "commission/ui/TurnoverTierWindow.h"

class QComboBox;
class QPushButton;
class QTabBar;

// The turnover-tier commission of jobs and employees with tiers common to
// all items: one group of value columns per tier, one row per job or per
// employee. Every cell change is stored at once.
class Tfm_PersGainTurnoverSetting : public TTurnoverTierWindow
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

    // The first column of a tier's group.
    int TierColumn(int tierIndex) const;

    const QStringList& Tiers() const { return m_tiers; }
    QComboBox* TierBox() const { return m_tierBox; }
    QComboBox* JobFilterBox() const { return m_jobFilter; }
    QWidget* NotePanel() const { return m_note; }
    QPushButton* AddTierButton() const { return m_add; }
    QPushButton* DeleteTierButton() const { return m_deleteTier; }

protected:
    TTurnoverTierSettings::Place placeOf(int row, int column) const override;
    TTurnoverTierSettings::Column valueColumn(int column) const override;

private:
    struct ColumnInfo
    {
        int tier = 0;
        TTurnoverTierSettings::Column column;
    };
    void buildPage();
    void updateControls();

    int m_page = 0;
    QList<ColumnInfo> m_columns;
    QList<TCommissionPerson> m_jobs;
    QList<TCommissionPerson> m_employees;
    QList<TCommissionPerson> m_shown;

    QComboBox* m_jobFilter;
    QWidget* m_note;
    QTabBar* m_pages;
};
