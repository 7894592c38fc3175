#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

// "修改充值结算方式": the new pay mode of a top-up.
class Tfm_ChangeSufficientPayMode : public QDialog
{
    Q_OBJECT
public:
    // True when a new mode was confirmed; the mode then holds its code.
    static bool ChoosePayMode(int& payMode, QWidget* parent = nullptr);
    explicit Tfm_ChangeSufficientPayMode(int payMode, QWidget* parent = nullptr);

    int NewPayMode() const;
    void ComboBox_PayMode_NewChange();

    QComboBox* ComboBox_PayMode_Old = nullptr;
    QComboBox* ComboBox_PayMode_New = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};
