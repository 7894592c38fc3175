#pragma once

#include <QDialog>

class QLineEdit;

// The go-to dialog (转到): the user types the code of a bill to open.
class TfrmSaleGoto : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSaleGoto(QWidget* parent = nullptr);

    QLineEdit* BillCodeEdit() const { return m_billCode; }
    QString BillCode() const;

private:
    QLineEdit* m_billCode;
};
