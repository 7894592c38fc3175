#pragma once

#include "devices/CardPwdInputDialog.h"

#include <QDialog>

class QLabel;
class QPushButton;

// "持卡人输入密码": shown while the card holder types the card password on
// the card machine's keypad. It closes only through its cancel button
// (cancelled) or CloseInput (completed: Enter on the keypad, the serial
// machine's reply or a fingerprint match); the close box and Escape do
// nothing.
class Tfm_CardPwdInputCancel : public QDialog, public ICardPwdInputDialog
{
    Q_OBJECT
public:
    explicit Tfm_CardPwdInputCancel(QWidget* parent = nullptr);

    // Installs this dialog as the one every PIN input shows (start-up).
    static void RegisterAsPinDialog();
    // The label text of a prompt kind (the design text for other kinds).
    static QString PromptText(int promptKind);

    bool Execute(int promptKind) override;
    void CloseInput() override;

    bool Cancelled() const { return m_cancelled; }
    bool Completed() const { return m_completed; }

    QLabel* Label_Info = nullptr;
    QLabel* Image_Enroll = nullptr;
    QPushButton* Btn_Cancel = nullptr;

public slots:
    void Btn_CancelClick();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_cancelled = false;
    bool m_completed = false;
};
