#pragma once

#include <QDialog>

class QLabel;

// "制卡结果": shown after a card was made, until the card is pulled out of
// the machine. It closes only through CloseResult; the close box and Escape
// do nothing.
class Tfm_ICCardMakeResult : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_ICCardMakeResult(QWidget* parent = nullptr);

    // "制卡成功，请拔卡" or "制卡失败，请拔卡", shown modally.
    void ShowResult(bool success);
    // The card was pulled out: closes the box.
    void CloseResult();

    QLabel* Panel_Info = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_closing = false;
};
