#pragma once

#include "devices/dm_BankPosMachine.h"

#include <QDialog>

class QLabel;
class QTimer;
class QKeyEvent;
class QCloseEvent;

// "银行卡POS机操作": what the cashier sees while the terminal works. The
// terminal module's worker fills it with its messages (blue: information,
// red: a refusal) and closes it; the cashier cannot close it. The caption
// grows by one to eight dots every second.
class Tfm_BankPosMachineOperateInfo : public QDialog, public IBankPosWaitView
{
    Q_OBJECT
public:
    explicit Tfm_BankPosMachineOperateInfo(QWidget* parent = nullptr);
    ~Tfm_BankPosMachineOperateInfo() override;

    // Makes the terminal module show this dialog for its exchanges.
    static void Install(Tdm_BankPosMachine* module);

    void ShowWait(const QString& message) override;
    void SetInfo(int kind, const QString& message) override;
    void CloseWait() override;

    QLabel* Label_Info = nullptr;
    QTimer* Timer_Caption = nullptr;
    int Ticks() const { return m_ticks; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onTick();

    int m_ticks = 0;
    bool m_closed = false;
};
