/*
 * Shows the address of the online management page in a modal window and hands it to the system's
 * browser. The constructor builds the address once into m_url. The first showEvent opens it, and
 * the button repeats that through the same OpenPage, which writes the outcome into m_state. The
 * address stays on view and selectable, so the page can be reached by hand if the browser fails.
 */
#include "online/ui/frmManageOnline.h"

#include "online/WebServices.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

std::function<bool(const QUrl&)> TfrmManageOnline::OpenUrl = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
};

TfrmManageOnline::TfrmManageOnline(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmManageOnline"));
    setWindowTitle(QStringLiteral("管理在线"));
    setModal(true);
    // Strict parsing leaves m_url invalid if the address is malformed; OpenPage then answers false
    // without calling OpenUrl.
    m_url = QUrl::fromEncoded(TOnlineServices::ManagementPageUrl().toLatin1(), QUrl::StrictMode);

    auto* layout = new QVBoxLayout(this);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("lblState"));
    m_state->setWordWrap(true);
    layout->addWidget(m_state);
    auto* link = new QLabel(this);
    link->setObjectName(QStringLiteral("lblUrl"));
    link->setTextFormat(Qt::PlainText);
    link->setText(m_url.toDisplayString());
    link->setWordWrap(true);
    link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(link);
    layout->addStretch();
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* again = new QPushButton(QStringLiteral("打开管理页面"), this);
    again->setObjectName(QStringLiteral("btnOpen"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(again);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(again, &QPushButton::clicked, this, [this] { OpenPage(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 180);
}

void TfrmManageOnline::Execute()
{
    TfrmManageOnline window;
    window.exec();
}

bool TfrmManageOnline::OpenPage()
{
    // The middle test matters because calling an empty std::function throws.
    const bool ok = m_url.isValid() && OpenUrl && OpenUrl(m_url);
    m_state->setText(ok ? QStringLiteral("管理页面已在浏览器中打开：")
                        : QStringLiteral("无法打开浏览器，请在浏览器中访问以下地址："));
    return ok;
}

void TfrmManageOnline::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can get further show events; m_opened keeps them from launching the browser again.
    if (!m_opened) {
        m_opened = true;
        OpenPage();
    }
}
