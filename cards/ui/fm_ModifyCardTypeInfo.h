#pragma once

#include "cards/PackageCardType.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// "新增套餐卡类型" / "修改套餐卡类型属性": the editor of a package card type,
// its items with their time ratios and the default opening deposit.
class Tfm_ModifyCardTypeInfo : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_ModifyCardTypeInfo(int cardTypeId, QWidget* parent = nullptr);
    // Returns the type's id when the user left with "保存退出", else 0.
    static int EditPackageCardType(int cardTypeId);

    void LoadCardType(int cardTypeId);
    // Saves after the checks; false with the message shown.
    bool SaveCardType();
    void AddCurrentItem();
    void RemoveCurrentItem();
    TPackageCardType& Data() { return m_data; }

    QLineEdit* edCode = nullptr;
    QLineEdit* edName = nullptr;
    QSpinBox* edShowNo = nullptr;
    QLineEdit* edJFRate = nullptr;
    QLineEdit* edDiscount = nullptr;
    QLineEdit* edMinimum = nullptr;
    QLineEdit* edRemark = nullptr;
    QCheckBox* cbWithdrawal = nullptr;
    QCheckBox* cbStop = nullptr;
    QSpinBox* edLifeDays = nullptr;
    QLineEdit* edPaid = nullptr;
    QLineEdit* edGift = nullptr;
    QLineEdit* edStoredValue = nullptr;
    QTableWidget* gridItems = nullptr;
    QLabel* lblItemsSum = nullptr;
    QLabel* lblItemsCount = nullptr;
    QComboBox* cbCategory = nullptr;
    QTableWidget* gridAddable = nullptr;
    QLabel* lblAddableCount = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnLinePost = nullptr;
    QPushButton* btnLineCancel = nullptr;
    QPushButton* btnFundModes = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnSaveExit = nullptr;
    QPushButton* btnCancelExit = nullptr;

protected:
    void reject() override;

private:
    void showLines();
    void showAddable();
    void refreshFigures();
    void collectRecord();
    void lineEdited(int row, int column);

    TPackageCardType m_data;
    QList<int> m_addableShown;
    bool m_loading = false;
    bool m_closingSaved = false;
};
