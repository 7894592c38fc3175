/*
 * Declares a dialog that writes numbers through a caller-supplied writer and repeats itself with a
 * timer for runs and retries.
 */
#pragma once

#include "devices/DM_VisualCard.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;

// Window 322 "可视卡制卡": writes card numbers (prefix and number, counted up
// when asked) onto visual cards, one card or a run of cards.
class TfrmVisualCardWriteNO : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmVisualCardWriteNO(TDM_VisualCard::Windows::Writer writer, QWidget* parent = nullptr);

    static void ShowMaking(const TDM_VisualCard::Windows::Writer& writer);

    // 0 for a magnetic card, 1 for a chip card.
    int CardKind() const;
    void SetCardKind(int kind);

    QLineEdit* C_Prefix = nullptr;
    QLineEdit* C_CardNO = nullptr;
    // Read-only; the prefix followed by the number, rebuilt whenever either changes.
    QLineEdit* C_FullCardNO = nullptr;
    QCheckBox* C_CardNO_AutoIncrement = nullptr;
    QCheckBox* C_AutoLoopWrite = nullptr;
    QPushButton* btnWrite = nullptr;
    QPushButton* btnRead = nullptr;
    // The last number written or read; empty after a failed read.
    QLineEdit* C_CurCardNO = nullptr;
    QPushButton* btnResumeBlankCard = nullptr;
    QRadioButton* rbMagnetic = nullptr;
    QRadioButton* rbChip = nullptr;
    QStatusBar* StatusBar = nullptr;
    // Started for the next card of a run or for a retry; stopped again at each tick.
    QTimer* Timer = nullptr;

public slots:
    void btnWriteClick();
    void btnReadClick();
    void btnResumeBlankCardClick();

private:
    void UpdateFullNumber();
    void CardKindChanged();

    // May be empty; every write then counts as failed.
    TDM_VisualCard::Windows::Writer m_writer;
    QButtonGroup* rgWriteCategory = nullptr;
};
