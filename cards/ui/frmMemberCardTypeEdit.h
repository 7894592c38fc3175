#pragma once

#include "cards/CardTypes.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "金额卡类型设置" / "次卡类型设置": the editor of one money or time card type.
class TfrmMemberCardTypeEdit : public QDialog
{
    Q_OBJECT
public:
    TfrmMemberCardTypeEdit(int cardTypeId, int saleType, QWidget* parent = nullptr);
    // Opens the editor modally for the type (0: a new one of the sale type).
    static void EditCardType(int cardTypeId, int saleType);

    // Validates and saves; false (with the message shown and the cursor on
    // the field) when refused.
    bool Apply();
    const TCardTypeRecord& Record() const { return m_record; }

    QLineEdit* edCode = nullptr;
    QLineEdit* edName = nullptr;
    QDoubleSpinBox* edDiscount = nullptr;
    QDoubleSpinBox* edJFRate = nullptr;
    QLineEdit* edTimeMoney = nullptr;
    QLineEdit* edTimeRate = nullptr;
    QLineEdit* edBaseValue = nullptr;
    QSpinBox* edLifeDays = nullptr;
    QDoubleSpinBox* edGainRote = nullptr;
    QLineEdit* edMinimum = nullptr;
    QSpinBox* edShowNo = nullptr;
    QLineEdit* edRemark = nullptr;
    QCheckBox* cbStop = nullptr;
    QCheckBox* cbWithdrawal = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRecord();
    void focusField(const QString& field);
    QList<QWidget*> m_order;
    TCardTypeRecord m_record;
    int m_saleType;
};
