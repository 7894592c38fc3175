/*
 * Lists reminder messages in a TFram_SMSSendQueue and sends the current one, the chosen category
 * or all of them. The frame does the sending; this window adds the confirmation, turns exceptions
 * into messages and refreshes the list afterwards. It also tells the shared DM_SMSSendQueue when
 * the list opens and closes, and Execute relies on that to keep a second window from appearing.
 * m_noted remembers that an opening was reported, so each is matched by one closing.
 */
#include "online/ui/frmNeedSMSSendQueue.h"

#include "core/Messenger.h"
#include "online/DM_SMSSendQueue.h"
#include "online/ui/Fram_SMSSendQueue.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

TfrmNeedSMSSendQueue::TfrmNeedSMSSendQueue(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNeedSMSSendQueue"));
    setWindowTitle(QStringLiteral("今日提醒短信发送列表"));
    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const auto button = [this, bar](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Buttons in a QDialog are auto-default, so Enter could otherwise trigger a send.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    m_send = button(QStringLiteral("发送短信"), "btnSend");
    m_sendCategory = button(QStringLiteral("分类发送"), "btnSendCategory");
    m_sendAll = button(QStringLiteral("全部发送"), "btnSendAll");
    m_refresh = button(QStringLiteral("刷新"), "btnRefresh");
    m_close = button(QStringLiteral("关闭"), "btnClose");
    bar->addSpacing(16);
    m_autoShow = new QCheckBox(QStringLiteral("当有短信(提醒)需要发送时,自动弹出."), this);
    m_autoShow->setObjectName(QStringLiteral("chkAutoShow"));
    bar->addWidget(m_autoShow);
    bar->addStretch(1);
    main->addLayout(bar);
    m_frame = new TFram_SMSSendQueue(this);
    main->addWidget(m_frame, 1);

    connect(m_send, &QPushButton::clicked, this, &TfrmNeedSMSSendQueue::SendCurrentWithDialog);
    connect(m_sendCategory, &QPushButton::clicked, this, &TfrmNeedSMSSendQueue::SendSelectedCategory);
    connect(m_sendAll, &QPushButton::clicked, this, &TfrmNeedSMSSendQueue::SendAll);
    connect(m_refresh, &QPushButton::clicked, m_frame, &TFram_SMSSendQueue::Refresh);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Listens to clicked, which setChecked does not emit, so only the operator's own action stores
    // the option.
    connect(m_autoShow, &QCheckBox::clicked, this, [](bool on) {
        try {
            if (DM_SMSSendQueue)
                DM_SMSSendQueue->SetAutoShowOption(on);
        } catch (const std::exception& e) {
            Messenger().showMessage(QString::fromUtf8(e.what()));
        }
    });

    m_frame->Prepare();
    resize(960, 560);
}

// Covers a window destroyed without passing through done; after done m_noted is false, and the
// closing is not reported twice.
TfrmNeedSMSSendQueue::~TfrmNeedSMSSendQueue()
{
    if (m_noted && DM_SMSSendQueue)
        DM_SMSSendQueue->NoteListClosed();
}

void TfrmNeedSMSSendQueue::Execute()
{
    if (DM_SMSSendQueue && DM_SMSSendQueue->IsListOpen())
        return;
    TfrmNeedSMSSendQueue window;
    window.exec();
}

void TfrmNeedSMSSendQueue::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Repeated show events while the list is open must not report it again. Once done has cleared
    // the flag, a new showing counts as a new opening.
    if (m_noted)
        return;
    m_noted = true;
    if (DM_SMSSendQueue) {
        DM_SMSSendQueue->NoteListShown();
        const QSignalBlocker quiet(m_autoShow);
        m_autoShow->setChecked(DM_SMSSendQueue->GetAutoShowOption());
    }
    m_frame->Refresh();
}

// Accepting, rejecting and closing the window all end here. The flag is cleared so that the
// destructor stays silent.
void TfrmNeedSMSSendQueue::done(int result)
{
    if (m_noted && DM_SMSSendQueue)
        DM_SMSSendQueue->NoteListClosed();
    m_noted = false;
    QDialog::done(result);
}

void TfrmNeedSMSSendQueue::SendCurrentWithDialog()
{
    try {
        m_frame->SendCurrent(true);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
    // Runs after a failure too, so the list is reread whatever the send achieved.
    m_frame->Refresh();
}

void TfrmNeedSMSSendQueue::SendSelectedCategory()
{
    sendAfterQuestion(QStringLiteral("确定发送已选分类的短信吗?"), [this] { m_frame->SendList(); });
}

void TfrmNeedSMSSendQueue::SendAll()
{
    sendAfterQuestion(QStringLiteral("确定发送所有短信吗?"), [this] { m_frame->SendAllCategories(); });
}

// Any answer but OK returns before sending or refreshing. An exception from the send is shown, and
// the refresh still follows.
void TfrmNeedSMSSendQueue::sendAfterQuestion(const QString& question, const std::function<void()>& send)
{
    if (Messenger().askTitled(QStringLiteral("提示"), question, IMessenger::Ok | IMessenger::Cancel) !=
        IMessenger::Ok)
        return;
    try {
        send();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
    m_frame->Refresh();
}
