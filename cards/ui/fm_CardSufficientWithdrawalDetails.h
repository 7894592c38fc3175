#pragma once

#include <QDate>
#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;
class TGridFooter;

// "营业日会员卡存、取款明细" (window 318): the card top-ups and withdrawals
// of one business day with their totals, and the change of a top-up's pay
// mode afterwards.
class Tfm_CardSufficientWithdrawalDetails : public QDialog
{
    Q_OBJECT
public:
    using TAfterChange = std::function<void(const QDate& day)>;
    // Runs on the given connection (the main one when it is not valid);
    // modal.
    static void ShowDayDeposits(const QSqlDatabase& db, bool changesAllowed, const TAfterChange& afterChange,
                                QWidget* parent = nullptr);
    Tfm_CardSufficientWithdrawalDetails(const QSqlDatabase& db, bool changesAllowed,
                                        const TAfterChange& afterChange, QWidget* parent = nullptr);

    void Btn_GetDataClick();
    void ComboBox_TurnoverDaysChange();
    void RadioButton_AllClick();
    void Btn_ChangePayModeClick();

    bool ListShown() const { return m_listShown; }
    // The rows shown under the filter, and the current one (-1 for none).
    int ShownRowCount() const;
    int CurrentRow() const;
    QStandardItemModel* Details() const { return m_details; }

    QComboBox* ComboBox_TurnoverDays = nullptr;
    QRadioButton* RadioButton_All = nullptr;
    QRadioButton* RadioButton_In = nullptr;
    QRadioButton* RadioButton_Out = nullptr;
    QPushButton* Btn_GetData = nullptr;
    QPushButton* Btn_ChangePayMode = nullptr;
    QTableView* DBGridEh_Details = nullptr;
    TGridFooter* Footer = nullptr;
    QLabel* StatusBar = nullptr;

private:
    void applyFilter();
    void updateButtons();
    void closeList();

    QSqlDatabase m_db;
    bool m_changesAllowed;
    TAfterChange m_afterChange;
    bool m_listShown = false;
    QStandardItemModel* m_details;
};
