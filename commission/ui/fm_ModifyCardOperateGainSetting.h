#pragma once

#include "core/Money.h"

#include <QDateTime>
#include <QDialog>

class Tfrm_MultiPersGain;
class QLineEdit;

// Replaces the employees and commission of one stored card operation.
class Tfm_ModifyCardOperateGainSetting : public QDialog
{
    Q_OBJECT
public:
    Tfm_ModifyCardOperateGainSetting(int operateRecordId, const QString& cardNo, const QDateTime& time,
                                     const QString& cardTypeName, int kind, int cardId, Money base,
                                     QWidget* parent = nullptr);

    // Shows the dialog modally; true when the operator saved. An operation
    // record id of 0 or below gets a message and no dialog.
    static bool ModifyCommission(int operateRecordId, const QString& cardNo, const QDateTime& time,
                                 const QString& cardTypeName, int kind, int cardId, Money base,
                                 QWidget* parent = nullptr);

    // "保存": asks, then replaces the commissions and closes; false when not
    // saved.
    bool Save();

    Tfrm_MultiPersGain* Frame() const { return m_frame; }
    QLineEdit* BaseBox() const { return m_base; }

private:
    int m_record;
    QString m_cardNo;
    QString m_cardTypeName;
    int m_kind;
    int m_cardId;
    Money m_amount;
    Tfrm_MultiPersGain* m_frame;
    QLineEdit* m_base;
};
