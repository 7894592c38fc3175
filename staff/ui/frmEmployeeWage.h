#pragma once

#include "staff/WageSheet.h"

#include <QAbstractTableModel>
#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TGridFooter;

// The rows of a wage sheet for the grid: one column per sheet column; the
// wage item columns are editable while the sheet can change.
class TWageSheetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TWageSheetModel(TWageSheet& sheet, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;
    void Reset();
    void RowsChanged();
    void SetReadOnly(bool on) { m_readOnly = on; }

private:
    TWageSheet& m_sheet;
    bool m_readOnly = false;
};

// The calculation confirmation ("工资计算"): the current period, read-only.
class TfrmEmployeeWageCalc : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEmployeeWageCalc(QWidget* parent = nullptr);
    // True after 计算; year and month are those of the current period.
    static bool Execute(int& year, int& month, QWidget* parent = nullptr);
    QLineEdit* edtYear = nullptr;
    QLineEdit* edtMonth = nullptr;
    QLabel* lblNote = nullptr;
    QPushButton* btnCalc = nullptr;
    QPushButton* btnCancel = nullptr;
};

// The posting wizard ("工资结转向导").
class TfrmEmployeeWageAccount : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEmployeeWageAccount(QWidget* parent = nullptr);
    // True when the period was posted.
    static bool Execute(QWidget* parent = nullptr);
    void PostClick();
    bool Posted() const { return m_posted; }
    QLineEdit* edtYear = nullptr;
    QLineEdit* edtMonth = nullptr;
    QLabel* lblNote = nullptr;
    QPushButton* btnPost = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    bool m_posted = false;
};

// The wage window ("工资管理"): the monthly wage sheet of a department or
// job, its calculation, saving, posting, wage SMS, print and export. Opened
// read only (right 2) it calculates, saves and posts nothing.
class TfrmEmployeeWage : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEmployeeWage(bool readOnly = false, QWidget* parent = nullptr);
    ~TfrmEmployeeWage() override;
    // Window 205: settles the current period and runs the window.
    static void ShowWages(bool readOnly);

    // Settles the current period (asking for the month when needed) and
    // shows it; false when none could be made current.
    bool LoadCurrentPeriod();
    void BuildTree();
    // A click on a group: brings the current period's rows of its employees
    // up to date, then loads the shown period's sheet of the group.
    void SelectGroup(QTreeWidgetItem* item);
    void OpenSheet();

    void CalcCurrentRow();
    void CalcListed();
    void CalcAll();
    bool SaveSheet();
    // The save question in edit states 1 and 2; false when cancelled, or
    // when the answer was to save and the save was refused or failed.
    bool AskSaveChanges();
    void Account();
    void PeriodSettings();
    void SendSms();
    void SendSmsAll();
    void PreviewSheet();
    void PrintSheet();
    void ExportSheet();

    int ShownYear() const;
    int ShownMonth() const;
    TWageSheet& Sheet() { return m_sheet; }
    TWageSheetModel* Model() const { return m_model; }
    QString StatusText(int panel) const;

    QSpinBox* edtYear = nullptr;
    QSpinBox* edtMonth = nullptr;
    QTabBar* tabGroups = nullptr;
    QTreeWidget* tree = nullptr;
    QLabel* lblCaption = nullptr;
    QTableView* grid = nullptr;
    TGridFooter* footer = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuCalc = nullptr;
    QAction* mnuCalcThis = nullptr;
    QAction* mnuCalcAll = nullptr;
    QAction* mnuAccount = nullptr;
    QAction* mnuAccountMonthSet = nullptr;
    QAction* mnuReport = nullptr;
    QAction* mniSendSMS = nullptr;
    QAction* mniSendSMSAll = nullptr;
    QAction* mnuPreView = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuExcel = nullptr;
    QAction* mnuExit = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::optional<TWageSheet::TRange> calculationRange(bool currentRowOnly);
    void showCurrentPeriodPanel(const TWagePeriods::TPeriod& p);
    void refreshSheetView();
    void updateStatus();
    void updateFooter();
    TWageSheet::GroupKind groupKind() const;
    int selectedGroupId() const;
    TWagePeriods::TMonthChooser chooser();
    void run(const std::function<void()>& action);
    // Saves the sheet and says so; false when nothing was saved (a refusal
    // has been shown).
    bool saveAndTell();

    bool m_readOnly;
    TWageSheet m_sheet;
    TWageSheetModel* m_model = nullptr;
    QList<QLabel*> m_panels;
    int m_currentYear = 0;
    int m_currentMonth = 0;
};
