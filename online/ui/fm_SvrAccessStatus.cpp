/*
 * Shows how the client currently reaches its main and redundant servers and lets the operator
 * change that. Execute builds the window, LoadSettings copies the link's settings into the
 * controls, and a one-second timer then redraws the status from the link. The check boxes write to
 * the link at once, while the proxy fields are written when the edit button is pressed a second
 * time. Rebuilding the data correspondence runs as a separate task while a wait dialog collects
 * its result. The link has to exist; the upload module may be null.
 */
#include "online/ui/fm_SvrAccessStatus.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/SingleThreadTask.h"
#include "core/ui/fm_DisposeWaitDlg.h"
#include "online/dm_RemoteSvr.h"
#include "online/dm_UploadRecords.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The colour is set with every text, so a label that turns from bad to good does not keep its red.
void paintStatusSvr(QLabel* label, const QString& text, bool good)
{
    label->setText(text);
    label->setStyleSheet(good ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
}

// Combines two independent facts: whether the server answers and whether the operator allows its
// use. A server that answers but is blocked reads "可访问不允许", and RefreshStatus still paints it
// green because the colour follows reachability alone.
QString reachText(bool reachable, bool allowed)
{
    if (reachable)
        return allowed ? QStringLiteral("可访问") : QStringLiteral("可访问不允许");
    return allowed ? QStringLiteral("无法访问") : QStringLiteral("无访问不允许");
}

// The object name lets the label be found with findChild; the parent owns it.
QLabel* namedLabelSvr(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

// Asks for a title bar with just a close button. The controls stay empty until LoadSettings is
// called.
Tfm_SvrAccessStatus::Tfm_SvrAccessStatus(Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_link(link), m_uploads(uploads)
{
    setObjectName(QStringLiteral("fm_SvrAccessStatus"));
    setWindowTitle(QStringLiteral(" 服务端访问状态"));
    auto* outer = new QVBoxLayout(this);

    auto* state = new QGroupBox(QStringLiteral("客户端连接到服务端当前状态"), this);
    auto* sg = new QGridLayout(state);
    m_mainStatus = namedLabelSvr("lblMainStatus", state);
    m_reduStatus = namedLabelSvr("lblReduStatus", state);
    m_takeover = namedLabelSvr("lblTakeover", state);
    m_mainHeartbeat = namedLabelSvr("lblMainHeartbeat", state);
    m_reduHeartbeat = namedLabelSvr("lblReduHeartbeat", state);
    m_route = namedLabelSvr("lblRoute", state);
    sg->addWidget(new QLabel(QStringLiteral("主服务端状态"), state), 0, 0);
    sg->addWidget(m_mainStatus, 0, 1);
    sg->addWidget(new QLabel(QStringLiteral("最近一次心跳延迟"), state), 0, 2);
    sg->addWidget(m_mainHeartbeat, 0, 3);
    sg->addWidget(new QLabel(QStringLiteral("MSec"), state), 0, 4);
    sg->addWidget(new QLabel(QStringLiteral("冗余服务端状态"), state), 1, 0);
    sg->addWidget(m_reduStatus, 1, 1);
    sg->addWidget(new QLabel(QStringLiteral("最近一次心跳延迟"), state), 1, 2);
    sg->addWidget(m_reduHeartbeat, 1, 3);
    sg->addWidget(new QLabel(QStringLiteral("MSec"), state), 1, 4);
    sg->addWidget(new QLabel(QStringLiteral("冗余服务端接管"), state), 2, 0);
    sg->addWidget(m_takeover, 2, 1);
    sg->addWidget(new QLabel(QStringLiteral("客户端当前请求将发往"), state), 3, 0);
    sg->addWidget(m_route, 3, 1, 1, 4);
    outer->addWidget(state);

    auto* control = new QGroupBox(QStringLiteral("控制连接到服务端"), this);
    auto* cg = new QGridLayout(control);
    m_noMain = new QCheckBox(QStringLiteral("不连接到主服务端"), control);
    m_noMain->setObjectName(QStringLiteral("chkNoMain"));
    m_noRedu = new QCheckBox(QStringLiteral("不连接到冗余服务端"), control);
    m_noRedu->setObjectName(QStringLiteral("chkNoRedu"));
    m_useProxy = new QCheckBox(QStringLiteral("使用代理服务器"), control);
    m_useProxy->setObjectName(QStringLiteral("chkUseProxy"));
    cg->addWidget(m_noMain, 0, 0);
    cg->addWidget(m_noRedu, 0, 1);
    cg->addWidget(m_useProxy, 1, 0);
    m_proxyAddress = new QLineEdit(control);
    m_proxyAddress->setObjectName(QStringLiteral("edtProxyAddress"));
    m_proxyUser = new QLineEdit(control);
    m_proxyUser->setObjectName(QStringLiteral("edtProxyUser"));
    m_proxyPassword = new QLineEdit(control);
    m_proxyPassword->setObjectName(QStringLiteral("edtProxyPassword"));
    m_proxyPassword->setEchoMode(QLineEdit::Password);
    cg->addWidget(new QLabel(QStringLiteral("代理服务器 地  址"), control), 2, 0);
    cg->addWidget(m_proxyAddress, 2, 1, 1, 2);
    cg->addWidget(new QLabel(QStringLiteral("用户名"), control), 3, 0);
    cg->addWidget(m_proxyUser, 3, 1);
    cg->addWidget(new QLabel(QStringLiteral("密  码"), control), 4, 0);
    cg->addWidget(m_proxyPassword, 4, 1);
    m_editProxy = new QPushButton(QStringLiteral("修改代理服务参数"), control);
    m_editProxy->setObjectName(QStringLiteral("btnEditProxy"));
    m_cancelProxy = new QPushButton(QStringLiteral("取消修改"), control);
    m_cancelProxy->setObjectName(QStringLiteral("btnCancelProxy"));
    cg->addWidget(m_editProxy, 3, 2);
    cg->addWidget(m_cancelProxy, 4, 2);
    outer->addWidget(control);

    auto* queue = new QGroupBox(QStringLiteral("异步上传队列状况"), this);
    auto* qg = new QHBoxLayout(queue);
    m_pending = namedLabelSvr("lblPending", queue);
    qg->addWidget(new QLabel(QStringLiteral("当前等待上传的记录"), queue));
    qg->addWidget(m_pending);
    qg->addWidget(new QLabel(QStringLiteral("个"), queue));
    qg->addStretch();
    outer->addWidget(queue);

    auto* rebuild = new QGroupBox(QStringLiteral("重构服务端 ＆客户端基础数据对应关系"), this);
    auto* rg = new QVBoxLayout(rebuild);
    rg->addWidget(new QLabel(QStringLiteral("说明：可以使用本操作重建“项目”、“员工”在服"), rebuild));
    rg->addWidget(new QLabel(QStringLiteral("务端和客户端数据的相互间的对应关系。"), rebuild));
    auto* rebuildButton = new QPushButton(QStringLiteral("重构数据对应关系"), rebuild);
    rebuildButton->setObjectName(QStringLiteral("btnRebuild"));
    rg->addWidget(rebuildButton, 0, Qt::AlignRight);
    outer->addWidget(rebuild);

    auto* confirm = new QGroupBox(QStringLiteral("服务端会员操作在客户端的确认"), this);
    auto* fg = new QVBoxLayout(confirm);
    fg->addWidget(
        new QLabel(QStringLiteral("说明：服务端会员操作的结果与客户端不符时，在此处理。"), confirm));
    auto* mismatch = new QPushButton(QStringLiteral("显示服务端客户端数据不符处理窗口"), confirm);
    mismatch->setObjectName(QStringLiteral("btnMismatch"));
    fg->addWidget(mismatch, 0, Qt::AlignRight);
    outer->addWidget(confirm);

    // The box says "do not connect" while the link stores "allow", hence the negation here and in
    // LoadSettings. The clicked signal comes from the user and not from setChecked, and m_loading
    // additionally keeps loading from writing settings back.
    connect(m_noMain, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_loading)
            m_link->SetAllowMainSvr(!on);
    });
    connect(m_noRedu, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_loading)
            m_link->SetAllowReduSvr(!on);
    });
    connect(m_useProxy, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_loading)
            m_link->SetUseProxy(on);
    });
    connect(m_editProxy, &QPushButton::clicked, this, &Tfm_SvrAccessStatus::EditOrSaveProxy);
    connect(m_cancelProxy, &QPushButton::clicked, this, &Tfm_SvrAccessStatus::CancelProxyEdit);
    connect(rebuildButton, &QPushButton::clicked, this, &Tfm_SvrAccessStatus::RebuildCorrespondence);

    // The first tick comes a second after construction, so LoadSettings refreshes once itself. As
    // a child the timer goes with the window, and no tick can arrive after that.
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Tfm_SvrAccessStatus::RefreshStatus);
    m_timer->start();
}

// The window lives on the stack for the length of exec. Settings are loaded before it is shown,
// and a new window each time means an unfinished proxy edit is not carried over.
void Tfm_SvrAccessStatus::Execute()
{
    Tfm_SvrAccessStatus window(dm_RemoteSvr, dm_UploadRecords);
    window.LoadSettings();
    window.exec();
}

// Fills the controls from the link with m_loading set, then brings the edit state and status
// labels up to date.
void Tfm_SvrAccessStatus::LoadSettings()
{
    m_loading = true;
    m_noMain->setChecked(!m_link->AllowMainSvr());
    m_noRedu->setChecked(!m_link->AllowReduSvr());
    m_useProxy->setChecked(m_link->UseProxy());
    m_proxyAddress->setText(m_link->ProxyAddress());
    m_proxyUser->setText(m_link->ProxyUserName());
    m_proxyPassword->setText(m_link->ProxyPassword());
    m_loading = false;
    UpdateProxyEditState();
    RefreshStatus();
}

// Works from one snapshot of the link state, so the labels of one refresh agree with each other.
// Runs from the timer and must not touch the editable controls, or it would overwrite what the
// operator is typing.
void Tfm_SvrAccessStatus::RefreshStatus()
{
    const Tdm_RemoteSvr::TLinkState s = m_link->Link();
    const bool allowMain = m_link->AllowMainSvr();
    const bool allowRedu = m_link->AllowReduSvr();
    paintStatusSvr(m_mainStatus, reachText(s.MainReachable, allowMain), s.MainReachable);
    paintStatusSvr(m_reduStatus, reachText(s.RedundantReachable, allowRedu), s.RedundantReachable);
    m_takeover->setText(s.Takeover ? QStringLiteral("已接管") : QString());
    m_mainHeartbeat->setText(QString::number(s.MainHeartbeatMs));
    m_reduHeartbeat->setText(QString::number(s.RedundantHeartbeatMs));
    // Blocking the main server counts the same as not reaching it. With main reachable but
    // blocked, redundant reachable and allowed, and no takeover, the route is "转发主服务端": requests
    // go through the redundant server to the main one.
    const bool mainUsable = s.MainReachable && allowMain;
    if (mainUsable && !s.Takeover)
        paintStatusSvr(m_route, QStringLiteral("主服务端"), true);
    else if (!mainUsable && s.RedundantReachable && allowRedu && !s.Takeover)
        paintStatusSvr(m_route, QStringLiteral("转发主服务端"), true);
    else if (s.Takeover && allowRedu)
        paintStatusSvr(m_route, QStringLiteral("冗余服务端"), true);
    else
        paintStatusSvr(m_route, QStringLiteral("无服务端"), false);
    // Without an upload module the count is shown as 0.
    m_pending->setText(QString::number(m_uploads ? m_uploads->GetPendingCount() : 0));
}

// Applies m_editing to the proxy fields and buttons; call it after each change of the flag. The
// colours are read from the window's palette, since the Base of the fields themselves is replaced
// here.
void Tfm_SvrAccessStatus::UpdateProxyEditState()
{
    for (QLineEdit* e : {m_proxyAddress, m_proxyUser, m_proxyPassword}) {
        e->setReadOnly(!m_editing);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, palette().color(m_editing ? QPalette::Base : QPalette::ToolTipBase));
        e->setPalette(p);
    }
    m_editProxy->setText(m_editing ? QStringLiteral("保存代理服务参数") : QStringLiteral("修改代理服务参数"));
    m_cancelProxy->setEnabled(m_editing);
}

// One button with two meanings. The first press finds m_editing false, stores nothing and unlocks
// the fields; the second stores the three values and locks them again. The flag therefore has to
// be tested before it is flipped.
void Tfm_SvrAccessStatus::EditOrSaveProxy()
{
    if (m_editing) {
        m_link->SetProxyAddress(m_proxyAddress->text());
        m_link->SetProxyUserName(m_proxyUser->text());
        m_link->SetProxyPassword(m_proxyPassword->text());
    }
    m_editing = !m_editing;
    UpdateProxyEditState();
    if (m_editing)
        m_proxyAddress->setFocus();
}

// Typed values never reached the link before saving, so reading the fields back from it undoes the
// edit.
void Tfm_SvrAccessStatus::CancelProxyEdit()
{
    m_editing = false;
    m_proxyAddress->setText(m_link->ProxyAddress());
    m_proxyUser->setText(m_link->ProxyUserName());
    m_proxyPassword->setText(m_link->ProxyPassword());
    UpdateProxyEditState();
}

// Asks first, then runs the rebuild in a task and reports how it ended. The dialog and the module
// are checked before anything is started.
void Tfm_SvrAccessStatus::RebuildCorrespondence()
{
    if (Messenger().ask(QStringLiteral("确定要重构服务端与客户端对应数据的关系 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    // The task captures these two pointers and not the window, so it depends on the wait dialog
    // and the upload module staying alive until it has reported.
    Tfm_DisposeWaitDlg* wait = fm_DisposeWaitDlg;
    Tdm_UploadRecords* uploads = m_uploads;
    if (!wait || !uploads) {
        Messenger().showMessage(QStringLiteral("重构服务端与客户端数据对应关系失败：上传模块不可用"),
                                IMessenger::Warning);
        return;
    }
    // Has to come before the task starts, because a quick task may report its result before
    // ShowWait is entered.
    wait->PrepareWait();
    TSingleThreadTask::RunMethod([wait, uploads] {
        // An exception cannot cross into the waiting code by itself, so it is turned into a failed
        // result with its text. Success and a std::exception both report, which is what the wait
        // is there to receive.
        try {
            uploads->RestructureCorrespondence();
            wait->ReportResult(true, QString());
        } catch (const std::exception& e) {
            wait->ReportResult(false, ErrorText(e));
        }
    });
    QString error;
    const int result = wait->ShowWait(QStringLiteral("正在重构服务端与客户端数据对应关系"), &error, 0, 2);
    // A failure shows the text the task passed to ReportResult; a result that is neither Failed
    // nor Done shows nothing.
    if (result == Tfm_DisposeWaitDlg::Failed)
        Messenger().showMessage(error, IMessenger::Warning);
    else if (result == Tfm_DisposeWaitDlg::Done)
        Messenger().showMessage(QStringLiteral("重构服务端与客户端对应数据完成"));
}
