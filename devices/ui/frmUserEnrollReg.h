#pragma once

#include <QDialog>

class QPushButton;
class TFram_UserEnroll;

// "登记指纹": the fingers of one operator, captured, replaced and kept on
// "确定(&O)". Captures of a cancelled dialog are deleted with it.
class TfrmUserEnrollReg : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUserEnrollReg(QWidget* parent = nullptr);

    void LoadUser(int userId);
    // Keeps the fingers on screen for the user; raises "用户不存在" for an
    // id below 1 and stays open then.
    void Save();

    TFram_UserEnroll* Fram_UserEnroll = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void reject() override;

private:
    int m_userId = 0;
};

// Opens the dialog for one operator; true when it was confirmed.
bool ShowUserEnrollDialog(int userId, QWidget* parent = nullptr);
