/*
 * Declares a dialog that keeps its cards in one item model shown in a grid. Searching and the two
 * ways of sending messages are separate public calls, and the widgets can be read from outside.
 */
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TGridFooter;

// "会员卡余额提醒" (mode 1) / "会员卡剩余次数提醒" (mode 2): usable money
// cards with a low balance, or time cards with few times left.
class TfrmMemberCardBalanceRemind : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMemberCardBalanceRemind(int mode, QWidget* parent = nullptr);

    static void ShowBalanceRemind(int mode);

    void Search();
    void SendSms();
    void SendSmsToAll();

    // The class offers no setter for the mode, so a caller chooses it when constructing the dialog
    // or through ShowBalanceRemind.
    int Mode() const { return m_mode; }
    QLineEdit* LowerEdit() const { return m_lower; }
    QLineEdit* UpperEdit() const { return m_upper; }
    QTableView* Grid() const { return m_grid; }
    QStandardItemModel* Cards() const { return m_cards; }
    QLabel* ConditionText() const { return m_condition; }
    QPushButton* SendButton() const { return m_sendOne; }
    QPushButton* SendAllButton() const { return m_sendAll; }

private:
    int m_mode;
    QLineEdit* m_lower;
    QLineEdit* m_upper;
    QPushButton* m_sendOne;
    QPushButton* m_sendAll;
    QStandardItemModel* m_cards;
    QTableView* m_grid;
    TGridFooter* m_footer;
    QLabel* m_condition;
};
