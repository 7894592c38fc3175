#pragma once

#include "core/QueryCondition.h"

#include <QDialog>
#include <functional>

class QAction;
class QLabel;
class QMenuBar;
class QPushButton;
class QTableView;
class QToolBar;
class TFram_FindByLookUp;
class TSqlPageModel;

// "顾客信息管理": the customer management window (ListMode 0) and the member
// chooser (ListMode 1). Lists the live members, searches them and starts the
// member commands.
class TfrmMemberList : public QDialog
{
    Q_OBJECT
public:
    TfrmMemberList(int listMode, QWidget* parent = nullptr);

    static void ShowMemberList();
    // The MemberChoice of the picked row, empty when nothing was chosen.
    static QString PickMember(bool removeMenus);
    static int PickMemberId();

    // Opens the card dialog for a new card of the member with the sale type
    // (1 money, 2 time, 3 package); the card module installs it. Without it
    // the card commands are disabled.
    static std::function<int(int cardId, int memberId, int saleType)> EditCard;
    // The credit ledger of the member (member id, repayment allowed); the
    // card module installs it.
    static std::function<void(int memberId, bool canRepay)> ShowMemberCredit;

    int ListMode() const { return m_listMode; }
    void LoadList();
    void QuickFind();
    void Filter();
    void NewMember();
    void EditMember();
    void DeleteCurrentMember();
    void IssueCard(int saleType);
    void CreditRepayment();
    void ImageLog();
    void WeightLoss();
    void ExtraRecords();
    void RegenerateCodes();
    void ShowStatistics();

    int CurrentMemberId() const;
    QString CurrentChoice() const;
    void SetCurrentRow(int row);
    int RowCount() const;

    QTableView* Grid() const { return m_grid; }
    TFram_FindByLookUp* Lookup() const { return m_lookup; }
    QLabel* StatusText() const { return m_status; }
    QAction* Action(const QString& text) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString CurrentText(int column) const;
    void GoToMember(int memberId);
    // Each column as wide as its heading and the rows in view (free text at
    // most a few words wide); the times always whole.
    void FitColumns();

    int m_listMode;
    TQueryWhere m_where;
    TQueryConditionRows m_filterRows;
    TSqlPageModel* m_model;
    // The member shown before the list was read again in another order.
    int m_keptMemberId = 0;
    QTableView* m_grid;
    TFram_FindByLookUp* m_lookup;
    QLabel* m_status;
    QMenuBar* m_menu;
    QToolBar* m_toolbar;
};
