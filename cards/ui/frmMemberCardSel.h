#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTabBar;
class QTableView;

// "选择会员卡": one of a member's cards (neither returned nor removed with the
// member), shown under the tabs "正常", "已挂失" and "全部".
class TfrmMemberCardSel : public QDialog
{
    Q_OBJECT
public:
    // The count of the member's cards; when it is exactly 1 the cards are
    // loaded into the member data module's second card table and cardNo is
    // that card's number, else empty.
    static int FindOnlyCardOfMember(int memberId, QString& cardNo);
    // True with the chosen card's id and number when the user chose one;
    // false with 0 and an empty number otherwise.
    static bool PickCardOfMember(int memberId, int& cardId, QString& cardNo, QWidget* parent = nullptr);

    explicit TfrmMemberCardSel(int memberId, QWidget* parent = nullptr);

    enum Filter
    {
        Normal,
        Lost,
        All
    };
    void SetFilter(Filter filter);
    // Rows the grid shows under the current tab.
    int VisibleRows() const;
    QString VisibleCardNo(int row) const;
    // Takes the current row; closes as OK for a card id above 0.
    void TakeCurrent();

    int ChosenId() const { return m_cardId; }
    QString ChosenCardNo() const { return m_cardNo; }
    QTableView* Grid() const { return DBGridEh1; }
    QTabBar* Tabs() const { return TabControl1; }
    QLabel* EmptyLabel() const { return lblInfo; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStandardItemModel* m_cards = nullptr;
    QStandardItemModel* m_view = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QTabBar* TabControl1 = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QLabel* lblInfo = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    int m_cardId = 0;
    QString m_cardNo;
};
