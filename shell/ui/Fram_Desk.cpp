/*
 * Builds the desk panel and keeps its counters current. The constructor creates the information
 * rows hidden; InitItems must then run to show them, register for finished refreshes and start the
 * load timer. The timer asks DM_Thread for a refresh, whose end brings ShowCounters to write the
 * new numbers into the rows. A click goes through ItemClick, which opens the matching list through
 * the hooks and requests another refresh. The operator's shortcuts are separate: LoadMyDesk
 * rebuilds them from the database once the desk is ready and a user is logged in.
 */
#include "shell/ui/Fram_Desk.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "members/MemberController.h"
#include "shell/DM_Remind.h"
#include "shell/DM_Thread.h"
#include "shell/DeskData.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/dmSystemWin.h"
#include "shell/ui/frmClientAccess.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One row of the information list. Kind is the key that FindItem, ShowCounter and ItemClick work
// with, so rows may be reordered but their kinds must stay unique and unchanged. Prefix is the
// text put before a number; it is empty for rows that show none.
struct ItemDef
{
    int Kind;
    const char* Caption;
    const char* Prefix;
};

// In display order.
const ItemDef kItems[] = {
    {0, "会员生日提醒", "会员生日提醒："},
    {1, "顾客提醒", "顾客提醒："},
    {2, "会员卡余额提醒", "会员卡余额提醒："},
    {3, "会员卡次数提醒", "会员卡次数提醒："},
    {4, "顾客久未来店提醒", "顾客久未来店提醒："},
    {8, "库存报警提醒", "库存报警提醒："},
    {9, "挂账提醒", "挂账提醒："},
    {10, "今日提醒短信", "今日提醒短信："},
    {5, "本店顾客排行榜", ""},
    {6, "服务器信息", "服务器信息："},
    {7, "服务器状态", ""},
};

// The default colour scheme (colours as stored: red in the low byte).
QColor fromRgbValue(int v)
{
    // For example 12679992 is 0xC17B38, which gives red 56, green 123 and blue 193.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

QLabel* groupBar(const QString& caption, QWidget* parent)
{
    auto* bar = new QLabel(caption, parent);
    bar->setObjectName(QStringLiteral("bar") + caption);
    // White on the scheme's blue, darkening to the right: the heading reads
    // on every part of its band.
    bar->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-weight: bold; padding: 4px 8px;"
                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %2, stop:1 %3); }")
            .arg(QColor(Qt::white).name(), fromRgbValue(12679992).name(), QColor(0x1e, 0x4a, 0x80).name()));
    return bar;
}

int currentUserId()
{
    // A user id that is empty or not a number becomes 0, the same as having no DMSys.
    return DMSys ? DMSys->CurrentUser().UserID.trimmed().toInt() : 0;
}

} // namespace

TFram_Desk::TFram_Desk(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fram_Desk"));
    setMinimumWidth(190);
    setMaximumWidth(230);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(6);

    auto* info = new QFrame(this);
    info->setObjectName(QStringLiteral("grpInfo"));
    // The selector names this one frame. QLabel derives from QFrame, so a plain QFrame rule would
    // paint the rows inside as well.
    info->setStyleSheet(
        QStringLiteral("QFrame#grpInfo { background: %1; }").arg(fromRgbValue(16363373).lighter(140).name()));
    m_infoLayout = new QVBoxLayout(info);
    m_infoLayout->setContentsMargins(0, 0, 0, 6);
    m_infoLayout->addWidget(groupBar(QStringLiteral("信息台"), info));
    root->addWidget(info);

    m_myDeskGroup = new QFrame(this);
    m_myDeskGroup->setObjectName(QStringLiteral("grpMyDesk"));
    m_myDeskGroup->setStyleSheet(QStringLiteral("QFrame#grpMyDesk { background: %1; }")
                                     .arg(fromRgbValue(16363373).lighter(140).name()));
    auto* deskLayout = new QVBoxLayout(m_myDeskGroup);
    deskLayout->setContentsMargins(0, 0, 0, 6);
    auto* barRow = new QHBoxLayout();
    barRow->setSpacing(0);
    barRow->addWidget(groupBar(QStringLiteral("我的工作台"), m_myDeskGroup), 1);
    auto* settings = new QToolButton(m_myDeskGroup);
    settings->setObjectName(QStringLiteral("btnDeskSet"));
    settings->setText(QStringLiteral("设置"));
    settings->setToolTip(QStringLiteral("工作台"));
    settings->setAutoRaise(true);
    connect(settings, &QToolButton::clicked, this, &TFram_Desk::runSettings);
    barRow->addWidget(settings);
    deskLayout->addLayout(barRow);
    m_myDesk = new QWidget(m_myDeskGroup);
    m_myDeskLayout = new QVBoxLayout(m_myDesk);
    m_myDeskLayout->setContentsMargins(12, 2, 4, 2);
    deskLayout->addWidget(m_myDesk);
    root->addWidget(m_myDeskGroup);
    // The stretch takes up the spare height, so both groups stay at the top of the panel.
    root->addStretch(1);

    m_tmrLoadData = new QTimer(this);
    m_tmrLoadData->setObjectName(QStringLiteral("tmrLoadData"));
    m_tmrLoadData->setInterval(2000);
    // Each start() gives one tick, two seconds later. Further refreshes come from clicks or from
    // ShowCounters starting the timer again.
    m_tmrLoadData->setSingleShot(true);
    connect(m_tmrLoadData, &QTimer::timeout, this, [this] {
        if (!m_ready)
            return;
        m_tmrLoadData->stop();
        if (DM_Thread)
            DM_Thread->StartRemindRefresh();
    });

    // Default opener, replaceable through hooks(). Without dmSystemWin the message stays empty, so
    // ItemClick shows nothing.
    m_hooks.openWindow = [](int id, QString& message) {
        return dmSystemWin ? dmSystemWin->OpenWindow(id, message) : false;
    };

    for (const ItemDef& d : kItems)
        addItem(d.Kind, QString::fromUtf8(d.Caption));
}

TFram_Desk::~TFram_Desk()
{
    // The callback holds a pointer to this desk and must not outlive it. A desk that never ran
    // InitItems did not set it, and so leaves it alone.
    if (DM_Thread && m_ready)
        DM_Thread->OnRemindFinished = nullptr;
}

void TFram_Desk::addItem(int kind, const QString& caption)
{
    auto* item = new TClickLabel(caption, this);
    item->setObjectName(QStringLiteral("itmInfo%1").arg(kind));
    // FindItem and InitItems recognise the row by this property, while the click handler below
    // keeps its own copy of the kind.
    item->setProperty("Kind", kind);
    item->setContentsMargins(12, 1, 4, 1);
    // Rows stay hidden until InitItems decides which of them to show.
    item->setVisible(false);
    connect(item, &TClickLabel::clicked, this, [this, kind] { ItemClick(kind); });
    m_infoLayout->addWidget(item);
    m_items.append(item);
}

QString TFram_Desk::CounterPrefix(int kind)
{
    for (const ItemDef& d : kItems) {
        if (d.Kind == kind)
            return QString::fromUtf8(d.Prefix);
    }
    return QString();
}

// Puts the rows back to their plain captions, without numbers, and decides which are visible. The
// numbers return when the next refresh finishes.
void TFram_Desk::InitItems()
{
    const QColor hot = fromRgbValue(12582385);
    for (TClickLabel* item : m_items) {
        const int kind = item->property("Kind").toInt();
        for (const ItemDef& d : kItems) {
            if (d.Kind == kind)
                item->setText(QString::fromUtf8(d.Caption));
        }
        QString style =
            QStringLiteral("QLabel { color: %1; } QLabel:hover { background: %2; }")
                .arg(kind == 10 ? QStringLiteral("#ff00ff") : QStringLiteral("#1f3a5f"), hot.name());
        item->setStyleSheet(style);
        if (kind == 3)
            item->setToolTip(QStringLiteral("剩余次数提醒"));
        bool shown = true;
        // The server row depends on the system setting, and without DMSys it stays hidden. Kind 7
        // is never shown here, though ItemClick still handles it.
        if (kind == 6)
            shown = DMSys && DMSys->IsServerInfoVisible();
        else if (kind == 7)
            shown = false;
        item->setVisible(shown);
    }
    m_myDeskGroup->setVisible(true);
    if (DM_Thread)
        DM_Thread->OnRemindFinished = [this] { ShowCounters(); };
    m_tmrLoadData->start();
    // From here on the timer's tick, LoadMyDesk and ShowServerMessages take effect; before this
    // they return at once.
    m_ready = true;
}

void TFram_Desk::LoadMyDesk()
{
    if (!m_ready || !DMSys || !DMSys->CurrentUser().IsLoggedIn())
        return;
    // The shortcuts are read before the old ones are deleted, so an exception from the query
    // leaves the present desk intact.
    const QList<TDeskData::TModule> modules = TDeskData::LoadMyDesk(DMSys->Connection(), currentUserId());
    // MyDeskItems returns its own list of pointers, so deleting the labels does not disturb the
    // loop. Deleting a label also takes it out of the layout.
    for (TClickLabel* old : MyDeskItems())
        delete old;
    for (const TDeskData::TModule& m : modules) {
        auto* item = new TClickLabel(m.Name, m_myDesk);
        item->setObjectName(QStringLiteral("itmDesk%1").arg(m.Id));
        // The click handler passes the label itself to the dispatcher, and this property carries
        // the module id with it.
        item->setProperty("Tag", m.Id);
        item->setStyleSheet(QStringLiteral("QLabel { color: #1f3a5f; } QLabel:hover { background: %1; }")
                                .arg(fromRgbValue(12582385).name()));
        connect(item, &TClickLabel::clicked, this, [item] {
            if (dmSystemWin)
                dmSystemWin->TagControlClick(item);
        });
        m_myDeskLayout->addWidget(item);
    }
}

QList<TClickLabel*> TFram_Desk::MyDeskItems() const
{
    // No separate list is kept: the direct children of m_myDesk are the shortcuts, in the order
    // LoadMyDesk created them.
    return m_myDesk->findChildren<TClickLabel*>(QString(), Qt::FindDirectChildrenOnly);
}

TClickLabel* TFram_Desk::FindItem(int kind) const
{
    for (TClickLabel* item : m_items) {
        if (item->property("Kind").toInt() == kind)
            return item;
    }
    return nullptr;
}

// Writes the prefix and the current number into one row; kind 3 with a value of 12 reads
// "会员卡次数提醒：12". A missing data source counts as 0. Kinds 5, 6 and 7 have no counter here and keep
// their text; the number of kind 6 is written by ShowServerMessages.
void TFram_Desk::ShowCounter(int kind)
{
    try {
        TClickLabel* item = FindItem(kind);
        if (!item)
            return;
        int value = 0;
        switch (kind) {
        case 0:
            value = DM_Remind ? DM_Remind->Get(TDM_Remind::Birthdays) : 0;
            break;
        case 1:
            value = DM_Remind ? DM_Remind->Get(TDM_Remind::TodayReminders) : 0;
            break;
        case 2:
            value = DM_Remind ? DM_Remind->Get(TDM_Remind::LowBalance) : 0;
            break;
        case 3:
            value = DM_Remind ? DM_Remind->Get(TDM_Remind::LowTimes) : 0;
            break;
        case 4:
            value = DM_Remind ? DM_Remind->Get(TDM_Remind::AbsentMembers) : 0;
            break;
        case 8:
            value = DM_Remind ? DM_Remind->Get(TDM_Remind::StockAlert) : 0;
            break;
        case 9:
            value = DM_Remind ? DM_Remind->Get(TDM_Remind::CreditMembers) : 0;
            break;
        case 10:
            value = m_hooks.pendingSmsTotal ? m_hooks.pendingSmsTotal() : 0;
            break;
        default:
            return;
        }
        item->setText(CounterPrefix(kind) + QString::number(value));
    } catch (...) {
        // The old caption stays.
    }
}

void TFram_Desk::ShowCounters()
{
    // These are the kinds ShowCounter has a source for. A new counter must be added in both
    // places, or a finished refresh will not update it.
    for (int kind : {0, 1, 2, 3, 4, 8, 9, 10})
        ShowCounter(kind);
    try {
        if (DMSys && DMSys->CurrentUser().IsLoggedIn() && m_hooks.startSmsAutoShowTimer)
            m_hooks.startSmsAutoShowTimer();
        const int pending = m_hooks.pendingSmsTotal ? m_hooks.pendingSmsTotal() : 0;
        // While the run count reads 1 and no messages are pending, one more refresh is scheduled.
        // Once the count has moved on, this no longer starts the timer, so the panel does not poll
        // endlessly.
        if (DM_Thread && DM_Thread->RemindRunCount() == 1 && pending == 0)
            m_tmrLoadData->start();
    } catch (...) {
    }
}

void TFram_Desk::ShowServerMessages()
{
    if (!m_ready)
        return;
    if (TClickLabel* item = FindItem(6)) {
        const int count = m_hooks.serverMessageCount ? m_hooks.serverMessageCount() : 0;
        item->setText(CounterPrefix(6) + QString::number(count));
    }
    // This acts like a click on the row, so it closes the popup if that is already visible.
    ItemClick(6);
}

void TFram_Desk::ItemClick(int kind)
{
    auto open = [this](int id) {
        QString message;
        if (m_hooks.openWindow)
            m_hooks.openWindow(id, message);
        // The opener's return value is not used; a message it filled in is what tells the user
        // that something is wrong.
        if (!message.isEmpty())
            Messenger().showMessage(message);
    };
    auto call = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    try {
        switch (kind) {
        case 0:
            open(310);
            break;
        case 8:
            open(410);
            break;
        case 1:
            if (m_hooks.showReminders)
                m_hooks.showReminders(DMSys ? DMSys->GetNow() : QDateTime::currentDateTime());
            break;
        case 2:
        case 3:
            // Kind 2 asks for the money list (mode 1) and kind 3 for the times list (mode 2).
            if (m_hooks.showBalanceRemind)
                m_hooks.showBalanceRemind(kind == 2 ? 1 : 2);
            break;
        case 4:
            call(m_hooks.showNoSaleRemind);
            break;
        case 5:
            call(m_hooks.showRankingList);
            break;
        case 9:
            // Without a MemberController both bounds are passed as 0.
            if (m_hooks.showCreditList)
                m_hooks.showCreditList(MemberController ? MemberController->GetRemindCreditBegin() : 0,
                                       MemberController ? MemberController->GetRemindCreditEnd() : 0);
            break;
        case 6: {
            TfrmClientAccess* popup = TfrmClientAccess::Current();
            // The row works as a toggle: a visible popup fades out, otherwise one is opened.
            if (popup && popup->isVisible()) {
                TfrmClientAccess::FadeOut();
            } else {
                const QWidget* host = parentWidget() ? parentWidget() : this;
                const QPoint origin = host->mapToGlobal(QPoint(0, 0));
                // Screen coordinates, measured from the parent's top left corner: with that corner
                // at (1000, 200) the popup is placed at (600, 300).
                TfrmClientAccess::Popup(origin.x() - 400, origin.y() + 100);
            }
            break;
        }
        case 7:
            call(m_hooks.showServerStatus);
            break;
        case 10:
            call(m_hooks.showSmsQueue);
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
    // Runs after a failed opening too, because the window may have changed the data behind the
    // counters. The line below shows the value held now; refreshed values follow through
    // OnRemindFinished.
    if (DM_Thread)
        DM_Thread->StartRemindRefresh();
    ShowCounter(kind);
}

void TFram_Desk::runSettings()
{
    // Only a result of 1 reloads the shortcuts. An unset hook counts as not confirmed.
    const bool confirmed = m_hooks.deskSettings && m_hooks.deskSettings() == 1;
    // "应用" may have changed the background even when the dialog was left.
    update();
    if (confirmed)
        LoadMyDesk();
}

void TFram_Desk::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!DMSys || !DMSys->GetBgShow())
        return;
    QPainter painter(this);
    const QRect area = rect();
    // The colour goes on first, so it remains wherever the picture is missing, transparent or too
    // small to cover the desk.
    painter.fillRect(area, fromRgbValue(DMSys->GetBgColor()));
    // The stored name is a file of the background folder, never a path.
    const QString name = QFileInfo(DMSys->GetBgPicFile()).fileName();
    const QString pos = DMSys->GetBgPos().trimmed();
    // Without a file name, or with a position other than these three, only the colour is painted.
    if (name.isEmpty() ||
        (pos != QLatin1String("0") && pos != QLatin1String("1") && pos != QLatin1String("2")))
        return;
    const QFileInfo file(TDMSys::GetAppPath() + QStringLiteral("BackGround/") + name);
    // Painting happens often, so the file is decoded again only when its path or modification time
    // differs. A missing file is remembered as a null picture until it appears and its time
    // changes.
    if (file.absoluteFilePath() != m_bgPath || file.lastModified() != m_bgTime) {
        m_bgPath = file.absoluteFilePath();
        m_bgTime = file.lastModified();
        m_bgPicture = file.isFile() ? QPixmap(m_bgPath) : QPixmap();
    }
    if (m_bgPicture.isNull())
        return;
    if (pos == QLatin1String("1"))
        painter.drawTiledPixmap(area, m_bgPicture);
    else if (pos == QLatin1String("2"))
        painter.drawPixmap(area, m_bgPicture);
    else
        painter.drawPixmap(area.x() + (area.width() - m_bgPicture.width()) / 2,
                           area.y() + (area.height() - m_bgPicture.height()) / 2, m_bgPicture);
}
