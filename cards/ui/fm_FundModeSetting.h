#pragma once

#include "cards/DepositModes.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;

// "卡类型开卡套餐模式定制": the deposit modes of a package card type.
class Tfm_FundModeSetting : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_FundModeSetting(QWidget* parent = nullptr);
    // Opens the modes of the type (every package type when the id is 0 or
    // there is no caption); raises when no package type exists.
    static void EditDepositModes(int cardTypeId, bool readOnly, const QString& caption);

    void Open(int cardTypeId, bool readOnly, const QString& caption);
    void AddMode();
    void DeleteMode();
    void SaveChanges();
    void CancelChanges();
    // Chooses a mode of the list (asks to save a changed one first).
    void ChooseMode(int listIndex);
    TDepositModes& Data() { return m_data; }

    QLineEdit* edPaid = nullptr;
    QLineEdit* edGift = nullptr;
    QLineEdit* edStoredValue = nullptr;
    QTableWidget* gridItems = nullptr;
    QLabel* lblSum = nullptr;
    QStatusBar* statusBar = nullptr;
    QComboBox* cbCardType = nullptr;
    QComboBox* cbMode = nullptr;
    QPushButton* btnDeleteMode = nullptr;
    QLineEdit* edNewName = nullptr;
    QPushButton* btnAddMode = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnExit = nullptr;

protected:
    void reject() override;

private:
    void showAll();
    void refreshStates();
    void itemEdited(int row, int column);
    void run(const std::function<void()>& fn);

    TDepositModes m_data;
    bool m_loading = false;
};
