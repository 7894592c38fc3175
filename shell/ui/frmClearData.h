#pragma once

#include <QDialog>

class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "数据截断": removes old sale and stock bills up to a cut-off after a copy
// of the database (window 713).
class TfrmClearData : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmClearData(QWidget* parent = nullptr);

    // Creates the window, shows it modally and frees it.
    static void ShowClearDataDialog(QWidget* parent = nullptr);

    QDateTimeEdit* dtCutOff = nullptr;
    QLineEdit* edtBackupFile = nullptr;
    QPushButton* btnChange = nullptr;
    QGroupBox* grpProgress = nullptr;
    QProgressBar* pbSales = nullptr;
    QProgressBar* pbStock = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void ChangeClick();
    // "确定(&O)": true when the data was truncated (the window then closes).
    bool OKClick();

private:
    void SetBusy(bool busy);
    void Status(const QString& text);
};
