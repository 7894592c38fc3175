/*
 * Builds a frameless splash of fixed size with one bold message on a white sunken panel and
 * centres it on the primary screen; the code that creates it must show and close it.
 */
#include "shell/ui/frmAppStartUp.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TfrmAppStartUp::TfrmAppStartUp(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAppStartUp"));
    setWindowTitle(QStringLiteral("开始启动"));
    setFixedSize(275, 39);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(QStringLiteral("系统正在启动，请稍候......"), panel);
    label->setObjectName(QStringLiteral("lblMessage"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(14);
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    inner->addWidget(label);
    layout->addWidget(panel);
    // Half the splash's own size is taken off the centre point: on a 1920x1040 work area (959,519)
    // minus (137,19) puts the corner at (822,500).
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}
