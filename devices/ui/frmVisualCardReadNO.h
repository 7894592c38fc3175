#pragma once

#include "devices/DM_VisualCard.h"

#include <QDialog>

class QLineEdit;
class QStatusBar;
class QTimer;

// "读取可视卡的卡号": reads the card number once the dialog is up, closes
// with OK half a second after a number came, and offers a retry when the
// reader fails.
class TfrmVisualCardReadNO : public QDialog
{
    Q_OBJECT
public:
    TfrmVisualCardReadNO(int cardKind, TDM_VisualCard::Windows::Reader reader, QWidget* parent = nullptr);

    // True with the number after an OK close.
    static bool ReadNumber(int cardKind, QString& number, const TDM_VisualCard::Windows::Reader& reader);

    QLineEdit* C_CardNO = nullptr;
    QStatusBar* StatusBar = nullptr;
    QTimer* Timer = nullptr;

private:
    void TimerTimer();

    int m_cardKind;
    TDM_VisualCard::Windows::Reader m_reader;
};
