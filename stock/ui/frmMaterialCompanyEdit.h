#pragma once

#include "stock/MaterialCompanies.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The supplier editor (供货商设置): one new or one existing supplier. "应用"
// on a new supplier saves it and starts the next one at once. Read only, it
// shows the supplier and saves nothing.
class TfrmMaterialCompanyEdit : public QDialog
{
    Q_OBJECT
public:
    enum Mode
    {
        NewMode = 1,
        EditMode = 2,
        SavedMode = 3
    };

    TfrmMaterialCompanyEdit(int mode, int id, const QString& caption, bool readOnly = false,
                            QWidget* parent = nullptr);

    int Mode() const { return m_mode; }
    int Id() const { return m_company.Id; }
    const TMaterialCompany& Company() const { return m_company; }

    // The steps and buttons.
    void StartNewSupplier();
    void LoadSupplier();
    void ProposeCode();
    bool ValidateInput();
    bool SaveSupplier();
    void OkClick();
    void ApplyClick();

    QLineEdit* edtCode = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtAddress = nullptr;
    QLineEdit* edtLinkMan = nullptr;
    QLineEdit* edtLinkTel = nullptr;
    QLineEdit* edtPrincipal = nullptr;
    QLineEdit* edtPrincipalTel = nullptr;
    QLineEdit* edtBankNO = nullptr;
    QLineEdit* edtPostCode = nullptr;
    QLineEdit* edtFax = nullptr;
    QSpinBox* spnShowNO = nullptr;
    QPlainTextEdit* edtRemark = nullptr;
    QCheckBox* chkDisabled = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCompany();
    void collect();

    int m_mode = NewMode;
    bool m_readOnly = false;
    bool m_shown = false;
    TMaterialCompany m_company;
};
