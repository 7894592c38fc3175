/*
 * Reads a card number without any click: a timer started in the constructor calls the supplied
 * reader once the event loop runs. A number is shown and the dialog accepts itself, while a
 * failure asks whether to try again. ReadNumber wraps this for callers and copies the text out
 * after an accepted close, leaving number untouched otherwise.
 */
#include "devices/ui/frmVisualCardReadNO.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/ui/CentreOnMainForm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

TfrmVisualCardReadNO::TfrmVisualCardReadNO(int cardKind, TDM_VisualCard::Windows::Reader reader,
                                           QWidget* parent)
    : QDialog(parent), m_cardKind(cardKind), m_reader(std::move(reader))
{
    setObjectName(QStringLiteral("frmVisualCardReadNO"));
    setWindowTitle(QStringLiteral("读取可视卡的卡号"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("卡号:"), this));
    C_CardNO = new QLineEdit(this);
    C_CardNO->setObjectName(QStringLiteral("C_CardNO"));
    C_CardNO->setMinimumWidth(220);
    row->addWidget(C_CardNO);
    layout->addLayout(row);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);

    Timer = new QTimer(this);
    Timer->setInterval(100);
    connect(Timer, &QTimer::timeout, this, &TfrmVisualCardReadNO::TimerTimer);
    Timer->start();
}

bool TfrmVisualCardReadNO::ReadNumber(int cardKind, QString& number,
                                      const TDM_VisualCard::Windows::Reader& reader)
{
    TfrmVisualCardReadNO dialog(cardKind, reader);
    CentreOnMainForm(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    number = dialog.C_CardNO->text();
    return true;
}

void TfrmVisualCardReadNO::TimerTimer()
{
    // The timer repeats every 100 ms; stopping it first keeps a new read from starting while a
    // message box below is still open.
    Timer->stop();
    QString number;
    try {
        // Without a reader the number stays empty and takes the "无卡号" path.
        if (m_reader)
            m_reader(m_cardKind, number);
    } catch (const std::exception& e) {
        StatusBar->showMessage(ErrorText(e));
        // Yes waits 1000 ms and then restarts the 100 ms timer, so the next read comes after about
        // 1.1 seconds; No rejects the dialog.
        if (Messenger().askTitled(QStringLiteral("读卡失败"), QStringLiteral("读卡失败,是否重新读卡."),
                                  IMessenger::Yes | IMessenger::No) == IMessenger::Yes)
            QTimer::singleShot(1000, Timer, qOverload<>(&QTimer::start));
        else
            reject();
        return;
    }
    C_CardNO->setText(number);
    // The timer is already stopped, so an empty number leaves the dialog open without another
    // attempt.
    if (number.isEmpty()) {
        Messenger().showMessage(QStringLiteral("无卡号"));
        return;
    }
    QCoreApplication::processEvents();
    QTimer::singleShot(500, this, &QDialog::accept);
}
