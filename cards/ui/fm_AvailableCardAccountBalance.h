#pragma once

#include "cards/PackageAccountAdjust.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "通卡账户剩余 & 计次余次调整": the accounts of a package card and the
// exchange between its time items and its stored value.
class Tfm_AvailableCardAccountBalance : public QDialog
{
    Q_OBJECT
public:
    Tfm_AvailableCardAccountBalance(int cardId, bool editable, bool adjustRight, QWidget* parent = nullptr);
    static void Execute(int cardId, bool editable, bool adjustRight);

    void TimeChange();
    void ChangeItem(int row);
    void ClearNonBalanceAccounts();
    void AppendItem();
    TPackageAccountAdjust& Data() { return m_data; }

    QLineEdit* edMoneySurplus = nullptr;
    QLineEdit* edFundSurplus = nullptr;
    QLineEdit* edMoneyAfter = nullptr;
    QLineEdit* edPoints = nullptr;
    QLineEdit* edTotalMoney = nullptr;
    QLineEdit* edTotalFund = nullptr;
    QTableWidget* DBGridEh_Account = nullptr;
    QLabel* lblFooter = nullptr;
    QComboBox* ComboBox_ItemCate = nullptr;
    QComboBox* ComboBox_Items = nullptr;
    QPushButton* Btn_AppendNewItem = nullptr;
    QLineEdit* edChangeMoney = nullptr;
    QPushButton* Btn_TimeChange = nullptr;
    QPushButton* Btn_ClearNonBalanceAccounts = nullptr;

private:
    void showAll();
    void cellEdited(int row, int column);
    void fillItems();
    bool run(const std::function<void()>& fn);

    TPackageAccountAdjust m_data;
    bool m_editable;
    bool m_adjustRight;
    bool m_loading = false;
};

// "更改计次项目": the item a time-item account moves to.
class Tfm_AvailableCardTimeItemChange : public QDialog
{
    Q_OBJECT
public:
    Tfm_AvailableCardTimeItemChange(const QString& currentItem, const QStringList& items,
                                    const QList<int>& ids, QWidget* parent = nullptr);
    // The chosen item's id; 0 when cancelled or nothing chosen.
    static int Execute(const QString& currentItem, const QStringList& items, const QList<int>& ids);
    QComboBox* cbNewItem = nullptr;
};
