#pragma once

#include "cards/MemberCreditBook.h"

#include <QDialog>
#include <QList>
#include <QSqlDatabase>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// "会员挂帐选择会员": every live member with the balance, limit and available
// limit of the member's credit account, to choose the member a bill is
// charged to on credit. The search box filters as it is typed (prefix of
// the short code, mobile or name).
class Tfm_MemberCreditSelectMember : public QDialog
{
    Q_OBJECT
public:
    // Without a valid connection the members are read on the main one.
    explicit Tfm_MemberCreditSelectMember(const QSqlDatabase& db, QWidget* parent = nullptr);

    // Shows the chooser modally: the chosen member's id, 0 when none.
    static int PickMember(const QSqlDatabase& db = QSqlDatabase());

    int SelectedMemberId() const { return m_result; }
    // The member of the current row, 0 when there is none.
    int CurrentMemberId() const;

    void Btn_SelectClick();
    void Btn_AccountDetailsClick();
    void Btn_MemberEnrollClick();
    void ComboBox_SearchKindChange();
    void Edit_SearchStringChange();

    QComboBox* ComboBox_SearchKind = nullptr;
    QLineEdit* Edit_SearchString = nullptr;
    QTableView* DBGridEh_MemberSet = nullptr;
    QPushButton* Btn_Select = nullptr;
    QPushButton* Btn_AccountDetails = nullptr;
    QPushButton* Btn_MemberEnroll = nullptr;
    QStandardItemModel* Model() const { return m_model; }

private:
    void ApplyFilter();

    QSqlDatabase m_db;
    QList<TCreditMemberRow> m_rows;
    QStandardItemModel* m_model = nullptr;
    int m_result = 0;
};
