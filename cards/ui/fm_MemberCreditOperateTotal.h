#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;
class TGridFooter;

// "会员挂帐操作汇总" (window 316): the borrowings on member credit and the
// repayments of all members, of all days or one business day, with their
// sums. Read only.
class Tfm_MemberCreditOperateTotal : public QDialog
{
    Q_OBJECT
public:
    enum
    {
        WindowId = 316
    };

    // Without a valid connection the list is read on the main one.
    explicit Tfm_MemberCreditOperateTotal(const QSqlDatabase& db, QWidget* parent = nullptr);
    static void ShowCreditTotals(const QSqlDatabase& db = QSqlDatabase());

    void Btn_GetDataClick();
    // A change of the day or the kind closes the list.
    void CloseList();

    QComboBox* ComboBox_Date = nullptr;
    QRadioButton* RadioButton_Type0 = nullptr;
    QRadioButton* RadioButton_Type1 = nullptr;
    QRadioButton* RadioButton_Type2 = nullptr;
    QPushButton* Btn_GetData = nullptr;
    QTableView* DBGridEh_Details = nullptr;
    TGridFooter* Footer = nullptr;
    QStandardItemModel* Model() const { return m_model; }

private:
    QSqlDatabase m_db;
    QStandardItemModel* m_model = nullptr;
};
