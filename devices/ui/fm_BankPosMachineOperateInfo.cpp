/*
 * Shows a modal notice that lasts until the terminal module calls CloseWait. Install gives the
 * module a factory for these dialogs; ShowWait sets the text and blocks in exec, SetInfo changes
 * the text meanwhile, and CloseWait ends the loop. m_closed ties these together: it lets the
 * dialog close and keeps a late ShowWait from opening it. It is never reset, so one object serves
 * one wait.
 */
#include "devices/ui/fm_BankPosMachineOperateInfo.h"

#include "devices/ui/CentreOnMainForm.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("银行卡POS机操作");
}

Tfm_BankPosMachineOperateInfo::Tfm_BankPosMachineOperateInfo(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(kCaption);
    // A title without a close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    Label_Info = new QLabel(this);
    Label_Info->setObjectName(QStringLiteral("Label_Info"));
    Label_Info->setAlignment(Qt::AlignCenter);
    Label_Info->setWordWrap(true);
    QFont font = Label_Info->font();
    font.setPointSize(font.pointSize() + 3);
    font.setBold(true);
    Label_Info->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(Label_Info);
    setFixedSize(420, 140);

    Timer_Caption = new QTimer(this);
    Timer_Caption->setInterval(1000);
    connect(Timer_Caption, &QTimer::timeout, this, &Tfm_BankPosMachineOperateInfo::onTick);
}

Tfm_BankPosMachineOperateInfo::~Tfm_BankPosMachineOperateInfo() = default;

// A null module is accepted and leaves nothing installed. The caller of the factory owns the
// dialog it gets.
void Tfm_BankPosMachineOperateInfo::Install(Tdm_BankPosMachine* module)
{
    if (module)
        module->CreateWaitView = [] { return std::make_unique<Tfm_BankPosMachineOperateInfo>(); };
}

void Tfm_BankPosMachineOperateInfo::ShowWait(const QString& message)
{
    SetInfo(Info, message);
    // CloseWait may come first; entering exec then would wait for a close that has already
    // happened.
    if (m_closed)
        return;
    CentreOnMainForm(this);
    Timer_Caption->start();
    // Blocks here in a nested event loop, which also delivers the timer's ticks; the timer is
    // stopped once the loop ends.
    exec();
    Timer_Caption->stop();
}

void Tfm_BankPosMachineOperateInfo::SetInfo(int kind, const QString& message)
{
    QPalette pal = Label_Info->palette();
    // Only Error is red; every other kind shows blue.
    pal.setColor(QPalette::WindowText, kind == Error ? QColor(Qt::red) : QColor(Qt::blue));
    Label_Info->setPalette(pal);
    Label_Info->setText(message);
}

void Tfm_BankPosMachineOperateInfo::CloseWait()
{
    // Recorded even when the dialog is not visible, so that a ShowWait still to come returns at
    // once.
    m_closed = true;
    if (isVisible())
        done(QDialog::Accepted);
}

void Tfm_BankPosMachineOperateInfo::onTick()
{
    ++m_ticks;
    // The count wraps at eight: tick 1 gives two dots, tick 7 gives eight and tick 8 gives one.
    setWindowTitle(kCaption + QString(m_ticks % 8 + 1, QLatin1Char('.')));
}

void Tfm_BankPosMachineOperateInfo::keyPressEvent(QKeyEvent* event)
{
    // Escape must not end the wait: only the terminal's answer does.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfm_BankPosMachineOperateInfo::closeEvent(QCloseEvent* event)
{
    // Covers close requests that come by way of the window system, which the key handler does not
    // see.
    if (!m_closed)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
