#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TGridFooter;
class TSaleBillList;

// The bill list docked in the sale bill window: lists sale bills by fill
// date, settled state and void state, or by a part of the extra code, and
// hands a double-clicked bill to the window.
class TFram_SaleBillList : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_SaleBillList(QWidget* parent = nullptr);

    // Clears the condition, hides the message panel, puts both dates on
    // today and the settled-state box on "未结算".
    void Reset();
    // What "开始查找" does.
    void Refresh();
    // True when the bills matching the condition now are not the ones shown.
    bool NeedsRefresh() const;
    // A bill deleted on this desk leaves the list at once: a list that shows
    // bills is read again with its condition.
    void DropDeletedBill();
    int GetSelectedBillID() const;
    int GetShownCount() const;
    int CountMatching() const;
    void LoadList();

    // Called with the double-clicked bill (0 when the list is empty).
    std::function<void(int billId)> OnBillChosen;

    TSaleBillList* List() const { return m_list; }
    QDateEdit* DateFrom() const { return m_dateFrom; }
    QDateEdit* DateTo() const { return m_dateTo; }
    QCheckBox* AccountCheck() const { return m_account; }
    QCheckBox* BackOutCheck() const { return m_backOut; }
    QComboBox* AccountState() const { return m_isAccount; }
    QLineEdit* AddCodeEdit() const { return m_addCode; }
    QPushButton* FindButton() const { return m_find; }
    QPushButton* FindAddCodeButton() const { return m_findAddCode; }
    QTableView* Grid() const { return m_grid; }
    TGridFooter* Footer() const { return m_footer; }
    QLabel* MessagePanel() const { return m_message; }

    // The empty date of the date fields (they show nothing then).
    static QDate EmptyDate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void find();
    void findAddCode();
    void backOutClicked();
    void choose();
    void updateFooter();
    void showColumns();

    TSaleBillList* m_list;
    QDateEdit* m_dateFrom;
    QDateEdit* m_dateTo;
    QCheckBox* m_account;
    QCheckBox* m_backOut;
    QComboBox* m_isAccount;
    QPushButton* m_find;
    QLineEdit* m_addCode;
    QPushButton* m_findAddCode;
    QTableView* m_grid;
    TGridFooter* m_footer;
    QLabel* m_message;
};
