#pragma once

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class TGridFooter;

// "顾客久未来消费提醒": members who have not bought anything for a number
// of days, all of them, those with a card or those without.
class TfrmMemberNoSaleRemind : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMemberNoSaleRemind(QWidget* parent = nullptr);

    static void ShowMemberNoSaleRemind();

    void Search();
    // 0 all, 1 with a card, 2 without.
    void ShowKind(int kind);
    void SendSms();
    void SendSmsToAll();

    QLineEdit* LowerEdit() const { return m_lower; }
    QLineEdit* UpperEdit() const { return m_upper; }
    QButtonGroup* KindGroup() const { return m_kind; }
    QStandardItemModel* Members() const { return m_members; }
    QTableView* Grid() const { return m_grid; }

private:
    void UpdateFooter();

    QLineEdit* m_lower;
    QLineEdit* m_upper;
    QButtonGroup* m_kind;
    QStandardItemModel* m_members;
    QSortFilterProxyModel* m_shown;
    QTableView* m_grid;
    TGridFooter* m_footer;
};
