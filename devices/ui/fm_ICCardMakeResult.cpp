/*
 * Shows the outcome of making a card in a modal box that the user cannot dismiss. ShowResult
 * blocks in exec until CloseResult, called from elsewhere while the box is open, raises m_closing
 * and ends it.
 */
#include "devices/ui/fm_ICCardMakeResult.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

Tfm_ICCardMakeResult::Tfm_ICCardMakeResult(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("制卡结果"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    setModal(true);
    Panel_Info = new QLabel(this);
    Panel_Info->setObjectName(QStringLiteral("Panel_Info"));
    Panel_Info->setAlignment(Qt::AlignCenter);
    Panel_Info->setFrameShape(QFrame::Panel);
    Panel_Info->setFrameShadow(QFrame::Raised);
    QFont font = Panel_Info->font();
    font.setPixelSize(14);
    Panel_Info->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel_Info);
    setFixedSize(247, 52);
}

void Tfm_ICCardMakeResult::ShowResult(bool success)
{
    Panel_Info->setText(success ? QStringLiteral("制卡成功，请拔卡") : QStringLiteral("制卡失败，请拔卡"));
    // The box is reused, so the flag left up by the last CloseResult must be lowered, or Escape
    // would close it.
    m_closing = false;
    if (QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - rect().center());
    exec();
}

void Tfm_ICCardMakeResult::CloseResult()
{
    // Raised before done, so that the checks in reject and closeEvent no longer hold the box open.
    m_closing = true;
    done(QDialog::Accepted);
}

void Tfm_ICCardMakeResult::reject()
{
    if (m_closing)
        QDialog::reject();
}

void Tfm_ICCardMakeResult::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
