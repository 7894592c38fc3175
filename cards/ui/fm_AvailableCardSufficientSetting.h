#pragma once

#include "cards/PackageTopUpSplit.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "开卡充值设置": the split of a package card's top-up, item by item. Writes
// nothing: the lines go back to the caller.
class Tfm_AvailableCardSufficientSetting : public QDialog
{
    Q_OBJECT
public:
    Tfm_AvailableCardSufficientSetting(int cardId, int cardTypeId, const QStringList& lines, Money paid,
                                       Money total, bool adjustRight, QWidget* parent = nullptr);
    // True when the split was saved; lines, paid and total are then replaced.
    static bool Execute(int cardId, int cardTypeId, QStringList& lines, Money& paid, Money& total,
                        bool adjustRight);

    // "保存设置": checks, asks, closes saved.
    void Save();
    void AppendItem();
    TPackageTopUpSplit& Data() { return m_data; }
    bool Saved() const { return m_saved; }

    QLineEdit* edPaid = nullptr;
    QLineEdit* edGift = nullptr;
    QLineEdit* edStoredValue = nullptr;
    QTableWidget* DBGridEh_Account = nullptr;
    QLabel* lblSum = nullptr;
    QLabel* lblCount = nullptr;
    QComboBox* ComboBox_ItemCate = nullptr;
    QComboBox* ComboBox_Items = nullptr;
    QPushButton* Btn_AppendNewItem = nullptr;
    QLineEdit* edLastTotal = nullptr;
    QLineEdit* edTotalPaid = nullptr;
    QPushButton* Btn_Save = nullptr;
    QPushButton* Btn_Cancel = nullptr;

private:
    void showAll();
    void cellEdited(int row, int column);
    void fillItems();

    TPackageTopUpSplit m_data;
    bool m_adjustRight;
    bool m_loading = false;
    bool m_saved = false;
};
