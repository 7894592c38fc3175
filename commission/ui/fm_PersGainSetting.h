#pragma once

#include "commission/PersGainSettings.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabBar;
class QTabWidget;
class QTableView;
class QTableWidget;
class TPersGainGridModel;

// The item commission and item turnover settings of jobs and employees:
// a job or employee list on the left, the item grid on the right whose
// value cells store own values as they are edited.
class Tfm_PersGainSetting : public QDialog
{
    Q_OBJECT
public:
    Tfm_PersGainSetting(const QSqlDatabase& db, const TPersGainSettings::Options& options, int settingMode,
                        QWidget* parent = nullptr);
    ~Tfm_PersGainSetting() override;

    // Shows the window modally. push: the push check box, in and out;
    // settingMode: 1 commission, 2 turnover (another value: commission), in
    // and out.
    static void ShowSettings(const QSqlDatabase& db, const TPersGainSettings::Options& options, bool& push,
                             int& settingMode, QWidget* parent = nullptr);

    TPersGainSettings& Settings() { return *m_settings; }
    int SettingMode() const;
    bool PushChecked() const;

    // The commands.
    void SetSettingMode(int mode);
    void ShowPage(int page); // 0 jobs, 1 employees
    void SelectListRow(int row);
    void SetItemTab(int tab);
    void InitialiseCommission();
    void InitialiseTurnover();
    void AddSection();
    void DeleteSection();

    // The grid: model column of a descriptor and of a cost column.
    int DescriptorColumn(int descriptorIndex) const;
    static int CostColumnIndex(TPersGainSettings::CostColumn column);
    // Writes a cell as the grid's editor does; false when refused.
    bool EditCell(int row, int column, const QString& text);
    QString CellText(int row, int column) const;
    bool CellInherited(int row, int column) const;

    QTableView* Grid() const { return m_grid; }
    QTableWidget* JobsGrid() const { return m_jobs; }
    QTableWidget* PeopleGrid() const { return m_people; }
    QComboBox* JobFilterBox() const { return m_jobFilter; }
    QComboBox* CardTypeBox() const { return m_cardType; }
    QComboBox* CategoryBox() const { return m_category; }
    QLineEdit* ShortCodeBox() const { return m_shortCode; }
    QCheckBox* PushBox() const { return m_push; }
    QLabel* HintLabel() const { return m_hint; }
    QGroupBox* SectionPanel() const { return m_sectionPanel; }

private:
    void fillPeople();
    void fillCategories();
    void reopenGrid();
    void applyColumns();
    void updateEnabled();
    void ownerChanged();
    bool run(const std::function<void()>& command);

    std::unique_ptr<TPersGainSettings> m_settings;
    TPersGainGridModel* m_model;
    bool m_ready = false;

    QRadioButton* m_commissionMode;
    QRadioButton* m_turnoverMode;
    QTabWidget* m_pages;
    QTableWidget* m_jobs;
    QCheckBox* m_push;
    QComboBox* m_jobFilter;
    QTableWidget* m_people;
    QList<TPersGainSettings::Person> m_shownPeople;
    QTabBar* m_itemTabs;
    QComboBox* m_category;
    QLineEdit* m_shortCode;
    QWidget* m_cardPanel;
    QComboBox* m_cardType;
    QGroupBox* m_sectionPanel;
    QLineEdit* m_lower;
    QLineEdit* m_upper;
    QComboBox* m_sectionBox;
    QTableView* m_grid;
    QLabel* m_hint;
};
