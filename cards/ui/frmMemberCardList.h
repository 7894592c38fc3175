#pragma once

#include "core/QueryCondition.h"

#include <QDialog>
#include <functional>

class QAction;
class QMenuBar;
class QTableView;
class QToolBar;
class TFram_CardTypeTree;
class TFram_FindByLookUp;
class TGridFooter;
class TSqlPageModel;

// "会员卡信息管理" (window 302): every member card with its member, type,
// balance, times and points, searched by type, quick search or condition,
// and the launch point of the card dialog, batch creation, the card
// operations and the account history. The same window picks one card (mode
// 1) and edits points (mode 2, window 803, "会员卡积分修改").
class TfrmMemberCardList : public QDialog
{
    Q_OBJECT
public:
    enum
    {
        WindowId = 302,
        PointsWindowId = 803
    };
    enum Mode
    {
        Manage = 0,
        Pick = 1,
        Points = 2
    };
    // Pages of the card management window.
    enum Page
    {
        PageDeposit = 1,
        PageWithdrawal = 2,
        PageLoss = 3,
        PageActivate = 4,
        PageExchange = 5,
        PageReturn = 6,
        PagePassword = 7
    };

    // readOnly: the operator's right on the window is to look only; nothing
    // is written from it.
    explicit TfrmMemberCardList(int mode, bool readOnly = false, QWidget* parent = nullptr);

    static void ShowCardList(int mode, bool readOnly = false);
    // Mode 1: the picked card as an argument text (CardID, CardNO,
    // MemberCode, MemberName, SaleType); empty when nothing was picked.
    static QString PickCard();

    // The card dialog (new card: card id 0, no member, the type chosen in
    // the tree); true when a card was saved.
    static std::function<bool(int cardId, int memberId, int cardTypeId, int saleType)> EditCard;
    // The card management window on one of its pages with a card number.
    static std::function<void(int page, const QString& cardNo, bool readOnly)> OpenOperation;

    // ---- conditions ----
    void TypeFilter();
    void QuickFind();
    void Filter();
    void SetShowStopped(bool on);
    void LoadList();

    // ---- commands ----
    void NewCard(int saleType);
    void EditCurrentCard();
    void BatchCreate();
    void ShowAccountHistory();
    void OpenCardOperation(int page);
    void EditPoints();
    void ClearCardPoints();
    void ClearAllPoints();
    void GivePoints();
    void ShowPointsOperations();

    int CurrentCardID() const;
    QString CurrentCardNO() const;
    QString CurrentChoice() const;
    void GoToCard(int cardId);
    QAction* Action(const QString& objectName) const;

    TFram_CardTypeTree* TypeTree = nullptr;
    TFram_FindByLookUp* Lookup = nullptr;
    QTableView* Grid = nullptr;
    TSqlPageModel* Model = nullptr;
    TGridFooter* Footer = nullptr;
    QMenuBar* Menu = nullptr;
    QToolBar* MainTools = nullptr;
    QToolBar* PointsTools = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rowChosen();
    void reloadAt(int cardId);
    bool guarded(const std::function<void()>& command);

    int m_mode;
    bool m_readOnly;
    TQueryWhere m_search;
    bool m_showStopped = false;
    TQueryConditionRows m_findRows;
    // The card shown before the list was read again in another order.
    int m_keptCardId = 0;
};
