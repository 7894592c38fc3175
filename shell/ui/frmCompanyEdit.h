#pragma once

#include "shell/CompanyInfo.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// "单位信息": edits the shop's own record (window 101).
class TfrmCompanyEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCompanyEdit(QWidget* parent = nullptr);

    // Creates the window, shows it modally and frees it.
    static void ShowCompanyEdit(QWidget* parent = nullptr);

    QLineEdit* edtCode = nullptr; // kept, not shown
    QLineEdit* edtName = nullptr;
    QLineEdit* edtAddress = nullptr;
    QLineEdit* edtLinkMan = nullptr;
    QLineEdit* edtLinkTel = nullptr;
    QLineEdit* edtFax = nullptr;
    QLineEdit* edtEMail = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // "确定(&O)": true when saved (the window then closes).
    bool SaveClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCompanyInfo m_info;
};
