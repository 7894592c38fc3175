#pragma once

#include "online/SmsMemberFilter.h"

#include <QDialog>
#include <QList>
#include <QSqlDatabase>

class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;

// "过滤会员手机号码": picks the members an SMS goes to by up to thirteen
// conditions, lists them ticked, and writes the ticked ones to Sel_Member.
class Tfm_FilteMemberMobileCode : public QDialog
{
    Q_OBJECT
public:
    // The condition groups, in the order they are shown.
    enum Group
    {
        Sex,
        CardState,
        Birthday,
        Credit,
        Created,
        CardTypes,
        CardKind,
        Issuer,
        LowBalance,
        Points,
        Periodic,
        Absent,
        Spending,
        GroupCount
    };

    explicit Tfm_FilteMemberMobileCode(const QSqlDatabase& db, QWidget* parent = nullptr);

    // Shows the window on the connection; true when the operator confirmed a
    // selection with "选择发送号码".
    static bool Execute(const QSqlDatabase& db);

    // Seconds the wait dialog stays at least while the members are read.
    static int& MinimumWaitSeconds();

    // Option 0 of every group is "全部".
    QRadioButton* Option(Group group, int option) const { return m_groups.at(group).options.at(option); }
    QLineEdit* BirthdayDaysEdit() const { return m_birthdayDays; }
    QLineEdit* CreditMinEdit() const { return m_creditMin; }
    QLineEdit* CreditMaxEdit() const { return m_creditMax; }
    QListWidget* CardTypeList() const { return m_cardTypes; }
    QComboBox* EmployeeBox() const { return m_employee; }
    QComboBox* ServiceItemBox() const { return m_item; }
    QLineEdit* PeriodicDaysEdit() const { return m_periodicDays; }
    QLineEdit* PeriodicRangeEdit() const { return m_periodicRange; }
    QTableView* ResultGrid() const { return m_grid; }
    QStandardItemModel* Result() const { return m_result; }
    QPushButton* FilterButton() const { return m_filter; }
    QPushButton* SelectButton() const { return m_select; }
    QLabel* TotalLabel() const { return m_total; }
    QLabel* SelectedLabel() const { return m_selected; }
    bool Confirmed() const { return m_confirmed; }

    // The chosen conditions; raises when an input does not hold a number.
    TSmsMemberConditions Conditions() const;
    // "根据条件过滤会员": raises with the message of a failure.
    void Filter();
    // "选择发送号码".
    void Confirm();

private:
    struct GroupWidgets
    {
        QGroupBox* box = nullptr;
        QList<QRadioButton*> options;
        QList<QList<QWidget*>> inputs; // per option
    };

    void buildGroups(QWidget* host);
    QRadioButton* addOption(Group group, const QString& caption, QLayout* layout);
    void bindInput(Group group, QWidget* input);
    int chosen(Group group) const;
    void prepare();
    void discardResult();
    void updateControls();
    void updateCounts();
    void runCommand(void (Tfm_FilteMemberMobileCode::*command)());

    QSqlDatabase m_db;
    QList<GroupWidgets> m_groups;
    QLineEdit* m_birthdayDays = nullptr;
    QLineEdit* m_creditMin = nullptr;
    QLineEdit* m_creditMax = nullptr;
    QDateTimeEdit* m_createdBefore = nullptr;
    QDateTimeEdit* m_createdAfter = nullptr;
    QListWidget* m_cardTypes = nullptr;
    QComboBox* m_employee = nullptr;
    QLineEdit* m_moneyLimit = nullptr;
    QLineEdit* m_timesLimit = nullptr;
    QLineEdit* m_pointsMin = nullptr;
    QLineEdit* m_pointsMax = nullptr;
    QLineEdit* m_periodicDays = nullptr;
    QComboBox* m_item = nullptr;
    QLineEdit* m_periodicRange = nullptr;
    QLineEdit* m_absentDays = nullptr;
    QDateEdit* m_spendFrom = nullptr;
    QDateEdit* m_spendTo = nullptr;
    QLineEdit* m_spendMin = nullptr;
    QLineEdit* m_spendMax = nullptr;
    QTableView* m_grid = nullptr;
    QStandardItemModel* m_result = nullptr;
    QPushButton* m_filter = nullptr;
    QPushButton* m_select = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_selected = nullptr;
    bool m_hasResult = false;
    bool m_confirmed = false;
};
