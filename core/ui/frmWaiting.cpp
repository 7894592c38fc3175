/*
 * Shows a small window of fixed size with a text, an optional animation and a close picture while
 * the UI thread is busy. The text has to be set before ShowAndRepaint, because it is only stored
 * at first and reaches the label in showEvent. Closing through the picture just hides the window,
 * so its owner still has to free it.
 */
#include "core/ui/frmWaiting.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QScreen>
#include <QStyle>

TfrmWaiting::TfrmWaiting(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmWaiting"));
    setFixedSize(473, 66);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setGeometry(0, 0, 473, 66);

    m_animation = new QLabel(panel);
    m_animation->setObjectName(QStringLiteral("Animate1"));
    m_animation->setFixedSize(60, 50);
    m_animation->setAlignment(Qt::AlignCenter);

    m_info = new QLabel(QStringLiteral("正在处理，请稍候..."), panel);
    m_info->setObjectName(QStringLiteral("lblInfo"));

    m_closePicture = new QLabel(panel);
    m_closePicture->setObjectName(QStringLiteral("imgClose"));
    m_closePicture->setFixedSize(16, 16);
    m_closePicture->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16, 16));
    m_closePicture->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release on it.
    m_closePicture->installEventFilter(this);

    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 4, 4, 4);
    row->addWidget(m_animation);
    row->addSpacing(8);
    row->addWidget(m_info, 1);
    row->addWidget(m_closePicture, 0, Qt::AlignTop | Qt::AlignRight);
}

TfrmWaiting::~TfrmWaiting() = default;

std::unique_ptr<IWaitingWindow> TfrmWaiting::Create()
{
    return std::make_unique<TfrmWaiting>();
}

void TfrmWaiting::SetInfoText(const QString& text)
{
    m_infoText = text;
}

void TfrmWaiting::SetAnimationFile(const QString& fileName)
{
    if (m_movie) {
        // The label lets go of the old movie before that is deleted.
        m_animation->setMovie(nullptr);
        delete m_movie;
        m_movie = nullptr;
    }
    // Qt plays animated pictures (GIF and the like), not video files: an
    // animation named .avi is looked for beside it under the same name with
    // .gif.
    QString file = fileName;
    auto* movie = new QMovie(file, QByteArray(), this);
    if (!movie->isValid()) {
        delete movie;
        const QFileInfo fi(fileName);
        // completeBaseName drops only the last suffix: anim/wait.v2.avi becomes anim/wait.v2.gif.
        file = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".gif");
        movie = new QMovie(file, QByteArray(), this);
        if (!movie->isValid()) {
            delete movie;
            // Neither file can be played: m_movie stays null and the window works without an
            // animation.
            return;
        }
    }
    m_movie = movie;
    m_animation->setMovie(m_movie);
    m_movie->start();
}

void TfrmWaiting::ShowAndRepaint()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centre minus centre gives the top left corner: for an area of 1920 x 1040 at 0,0 that is
        // (959, 519) - (236, 32) = (723, 487).
        move(area.center() - rect().center());
    }
    show();
    // repaint draws at once, whereas update would wait for the event loop, which does not run
    // while long work holds the UI thread.
    repaint();
}

QString TfrmWaiting::LabelText() const
{
    return m_info->text();
}

bool TfrmWaiting::IsAnimating() const
{
    return m_movie && m_movie->state() == QMovie::Running;
}

void TfrmWaiting::showEvent(QShowEvent* event)
{
    // With no text set, the label keeps what it showed before, at first the constructor's default.
    if (!m_infoText.isEmpty())
        m_info->setText(m_infoText);
    QWidget::showEvent(event);
}

bool TfrmWaiting::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_closePicture && event->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
