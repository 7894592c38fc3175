/*
 * Builds the navigation window in its constructor: toolbar, category column, two stacks of tile
 * pages, the desk and the status bar. Two static tables pair window ids with captions, and the
 * page number indexes both tables, both stacks and the category buttons. ShowPage is the way to a
 * page: it has ensurePage draw the tiles on the first visit, then switches both stacks. Tiles
 * carry their window id in the "Tag" property and are handed to the bindPage action, while toolbar
 * buttons read m_actions at the click, so the shell can wire the actions after construction.
 * Initialize runs after the login and applies what depends on DMSys.
 */
#include "shell/ui/frmNavigation_Alder.h"

#include "core/DMSys.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/Fram_Desk.h"
#include "shell/ui/frmHelp.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// Set at the end of the constructor and cleared by the destructor, so it is null while no finished
// window exists.
TfrmNavigation_Alder* frmNavigation_Alder = nullptr;

namespace {

using Entries = QList<QPair<int, QString>>;

// The position is the page number and must match the order of functionTable and reportTable. The
// count of eight is also written out in FunctionEntries, ReportEntries, the page loop of the
// constructor and ShowPage, so a new category means changing them together.
const char* kCategories[] = {"基础数据",   "员工管理", "会员管理", "积分管理",
                             "进销存管理", "前台管理", "财务管理", "系统管理"};

// The outer index is the page, the inner order is the order of the tiles. The page can't be worked
// out from an id: 609 stands on page 5 and the 800s stand on page 3.
const QList<Entries>& functionTable()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<Entries> t = {
        {{101, "单位信息"},
         {102, "部门信息"},
         {103, "职务信息"},
         {105, "服务项目分类"},
         {104, "服务项目信息"},
         {106, "项目操作种类设置"},
         {107, "项目价格设置"}},
        {{201, "员工信息"},
         {203, "员工提成设置"},
         {206, "业绩提成设置"},
         {207, "会员卡提成设置"},
         {204, "工资项目设置"},
         {211, "员工工资项目设置"},
         {205, "工资管理"}},
        {{308, "会员卡类型"},
         {301, "顾客信息"},
         {315, "IC卡制卡"},
         {313, "卡类型折扣"},
         {302, "会员办卡"},
         {309, "密码修改"},
         {314, "重新设置密码"},
         {306, "会员存款"},
         {307, "会员取款"},
         {303, "会员换卡"},
         {311, "会员卡激活"},
         {304, "会员卡挂失"},
         {305, "会员退卡"},
         {322, "可视卡制卡"}},
        {{801, "礼品管理"}, {802, "积分兑换"}, {803, "积分修改"}},
        {{401, "供应商管理"},
         {423, "产品项目分类"},
         {402, "产品项目信息"},
         {406, "销售出库"},
         {425, "领用出库"},
         {403, "采购入库"},
         {405, "顾客退货"},
         {408, "退货供应商"},
         {432, "调拨产品申请"},
         {430, "调拨产品确认"},
         {433, "库存盘点"}},
        {{501, "前台收银"}, {508, "前台收银(新)"}, {609, "收银账单审核"}},
        {{601, "店内收支"},
         {602, "班次设置"},
         {606, "考勤评定设置"},
         {608, "排班设置"},
         {603, "考勤登记"},
         {604, "考勤复核"}},
        {{701, "用户管理"},
         {705, "系统运行参数"},
         {706, "数据备份"},
         {707, "数据还原"},
         {708, "系统初始化"},
         {712, "数据压缩"},
         {713, "数据截断"}},
    };
    return t;
}

// Same page order as functionTable. An id may stand on two pages, as 210 does on pages 1 and 5;
// buildPage puts the page number into the object names, which keeps the two tiles apart.
const QList<Entries>& reportTable()
{
    // Pages 0 and 7 have no reports, but their empty lists must stay: without the first one each
    // later category would show its neighbour's reports.
    static const QList<Entries> t = {
        {},
        {{208, "会员卡提成明细表"}, {209, "员工业绩(区分项目类别)提成计算明细表"}, {210, "员工业绩汇总表"}},
        {{312, "会员综合报表"},
         {317, "会员卡操作记录"},
         {316, "会员挂帐操作汇总"},
         {319, "卡类型统计表"},
         {318, "营业日会员卡存、取款明细"}},
        {{804, "积分兑换礼品明细表"}, {805, "积分兑换礼品统计表"}},
        {{409, "库存查询"},
         {410, "库存报警"},
         {415, "顾客退货明细表"},
         {416, "顾客退货统计表"},
         {411, "采购入库明细表"},
         {412, "采购入库统计表"},
         {421, "退供应商明细表"},
         {422, "退供应商统计表"},
         {417, "销售出库明细表"},
         {418, "销售出库统计表"},
         {424, "库存统计表"},
         {428, "产品汇总"},
         {426, "领用出库明细表"},
         {427, "领用出库统计表"},
         {413, "盘盈入库明细表"},
         {414, "盘盈入库统计表"},
         {419, "盘亏出库明细表"},
         {420, "盘亏出库统计表"}},
        {{509, "员工每月业绩对比表"},
         {511, "员工每天业绩对比表"},
         {510, "项目每月营业额对比表"},
         {512, "每天营业对比表"},
         {210, "员工业绩汇总表"},
         {513, "员工每天业绩提成汇总表"},
         {514, "员工每月业绩提成汇总表"},
         {507, "前台收银综合报表"},
         {517, "员工项目业绩汇总表"}},
        {{605, "考勤报表"}, {607, "店内收支报表"}},
        {},
    };
    return t;
}

// The tiles of a page in rows as wide as the page: a row takes as many
// tiles as fit and the rest go on the next one, so that no tile is cut at
// the window's right edge.
class TTileFlowLayout : public QLayout
{
public:
    // Passing the parent to QLayout installs this layout on that widget, so buildPage needs no
    // setLayout call.
    TTileFlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing) {}
    ~TTileFlowLayout() override
    {
        // QLayout leaves its items to the subclass. takeAt(0) answers null once the list is empty,
        // which ends the loop; the tile widgets themselves belong to their parent widget.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    // The layout owns the item from here on; addWidget arrives here with the item it wraps around
    // the widget.
    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // Qt walks a layout by raising the index until it gets null, so an index past the end must
    // answer null; value() does that where at() would assert.
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    // The height depends on how many tiles fit in a row, so the scroll area has to ask
    // heightForWidth to know how far the page scrolls.
    bool hasHeightForWidth() const override { return true; }
    // A dry run of arrange, which moves nothing. The height of 0 does no harm because arrange
    // reads the left, top and right edges of the area and not its bottom.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        // One tile a row at the least.
        QSize size;
        // Takes the widest and the tallest minimum over the tiles, not their sum. With cells fixed
        // at 100 the page can shrink to 100 plus its margins, and the rest wraps.
        for (const QLayoutItem* item : m_items)
            size = size.expandedTo(item->minimumSize());
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    void setGeometry(const QRect& rect) override
    {
        // The base class stores the rectangle that geometry() reports; the tiles are moved by
        // arrange.
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // Places the tiles (when apply) and answers the height they take.
    int arrange(const QRect& rect, bool apply) const
    {
        // Positions are worked out inside the margins, while the height answered at the end
        // includes them.
        const QRect area = rect.marginsRemoved(contentsMargins());
        int x = area.x();
        int y = area.y();
        int rowHeight = 0;
        for (QLayoutItem* item : m_items) {
            const QSize size = item->sizeHint();
            // QRect::right() is the last pixel inside, hence the + 1. With tiles of 100, a spacing
            // of 10 and an area 320 wide from 0, tiles start at 0, 110 and 220; the third ends at
            // exactly 320 and stays, the fourth would start at 330 and wraps. The test on x keeps
            // a tile wider than the area on its row, as wrapping it would just leave an empty row
            // above.
            if (x > area.x() && x + size.width() > area.right() + 1) {
                x = area.x();
                y += rowHeight + m_spacing;
                rowHeight = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + m_spacing;
            // The tallest tile sets the row's height, so a caption of three lines pushes the next
            // row down for its neighbours too.
            rowHeight = qMax(rowHeight, size.height());
        }
        // The last row is added here because y moves on only at a wrap. Rows of 80 and 95 with a
        // spacing of 10 give 80 + 10 + 95 = 185 plus the top and bottom margins; a page without
        // tiles takes just the margins.
        return y + rowHeight - rect.y() + contentsMargins().bottom();
    }

    QList<QLayoutItem*> m_items;
    int m_spacing;
};

// Runs an action if the shell has set it. Calling an empty std::function would throw
// std::bad_function_call.
void call(const std::function<void()>& f)
{
    if (f)
        f();
}

} // namespace

QList<QPair<int, QString>> TfrmNavigation_Alder::FunctionEntries(int page)
{
    // A page outside 0 to 7 answers an empty list, since at() must not be given an index out of
    // range.
    return page >= 0 && page < 8 ? functionTable().at(page) : Entries();
}

QList<QPair<int, QString>> TfrmNavigation_Alder::ReportEntries(int page)
{
    return page >= 0 && page < 8 ? reportTable().at(page) : Entries();
}

QStringList TfrmNavigation_Alder::CategoryCaptions()
{
    QStringList out;
    for (const char* c : kCategories)
        out << QString::fromUtf8(c);
    return out;
}

// The order matters: the closing calls to ShowPage and RefreshStatusPanes use the buttons, the
// title, the stacks and the panes, so these must exist by then. m_actions is still empty
// throughout.
TfrmNavigation_Alder::TfrmNavigation_Alder(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmNavigation_Alder"));
    setWindowTitle(QStringLiteral("导航"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Toolbar.
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbMain"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(28, 28));
    // Adds one button. The handlers passed in capture this and not the action itself, so they see
    // what m_actions holds at the moment of the click.
    auto addTool = [this](const char* caption, const char* name, int colour, std::function<void()> run) {
        QAction* a = m_toolBar->addAction(QIcon(EntryPicture(QString::fromUtf8(caption), 28, colour)),
                                          QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [run] { run(); });
        return a;
    };
    addTool("锁屏", "actLock", 7, [this] { call(m_actions.lockScreen); });
    addTool("工作台", "actDesk", 0, [this] {
        // An unset action counts as not confirmed; the desk is then repainted but not reloaded.
        const bool confirmed = m_actions.deskSettings && m_actions.deskSettings() == 1;
        m_desk->update(); // "应用" may have changed the background
        if (confirmed)
            m_desk->LoadMyDesk();
    });
    addTool("重新登陆", "actRelogin", 1, [this] {
        // True means a new login: the after-login action runs first, then the parts that show the
        // operator or follow the settings are refreshed.
        if (m_actions.relogin && m_actions.relogin()) {
            call(m_actions.afterRelogin);
            RefreshStatusPanes();
            m_desk->LoadMyDesk();
            ApplyAttendanceMode();
        } else if (m_actions.relogin) {
            call(m_actions.terminate);
        }
    });
    addTool("修改密码", "actPassword", 2, [this] { call(m_actions.changePassword); });
    addTool("升级", "actUpgrade", 3, [this] { call(m_actions.checkUpdate); });
    m_actHelp = addTool("帮助", "actHelp", 4, [this] { call(m_actions.help); });
    m_actOnline = addTool("管理在线", "actOnline", 5, [this] {
        if (m_actions.openWindow)
            m_actions.openWindow(709);
    });
    m_actUpload = addTool("上传", "actUpload", 6, [this] { call(m_actions.upload); });
    m_actUpload->setToolTip(QStringLiteral("上传数据"));
    m_actUpload->setVisible(false);
    addTool("短信", "actSms", 0, [this] { call(m_actions.sms); });
    m_actBusiness = addTool("经营状况", "actBusiness", 1, [this] {
        if (m_actions.openWindow)
            m_actions.openWindow(610);
    });
    addTool("操作向导", "actGuide", 2, [this] { call(m_actions.operationGuide); });
    root->addWidget(m_toolBar);

    auto* body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    // Category column with the logo panel under it.
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("pnlCategories"));
    left->setFixedWidth(150);
    left->setAutoFillBackground(true);
    QPalette lp = left->palette();
    lp.setColor(QPalette::Window, QColor(0x2f, 0x4f, 0x6f));
    left->setPalette(lp);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(8, 12, 8, 12);
    leftLayout->setSpacing(6);
    const QStringList captions = CategoryCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QPushButton(captions[i], left);
        b->setObjectName(QStringLiteral("btnCategory%1").arg(i));
        b->setCheckable(true);
        // Buttons under the same parent form one exclusive group: checking one unchecks the last,
        // and a click on the checked one leaves it checked.
        b->setAutoExclusive(true);
        b->setMinimumHeight(40);
        b->setStyleSheet(QStringLiteral(
            "QPushButton { color: white; background: #3d6286; border: 1px solid #24405c; border-radius: 4px;"
            " font-size: 15px; } QPushButton:checked { background: #f0a030; color: #1d2b38; font-weight: "
            "bold; }"));
        // clicked comes from the mouse, the keyboard or click(), but not from setChecked, so
        // ShowPage can check the button without being called again.
        connect(b, &QPushButton::clicked, this, [this, i] { ShowPage(i); });
        // The list index is the page number, which ShowPage relies on.
        m_categories << b;
        leftLayout->addWidget(b);
    }
    // The stretch takes the spare height and so keeps the logo panel at the bottom of the column.
    leftLayout->addStretch();
    m_logoPanel = new QWidget(left);
    m_logoPanel->setObjectName(QStringLiteral("pnlLogo"));
    auto* logoLayout = new QVBoxLayout(m_logoPanel);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    auto* site = new QLabel(
        QStringLiteral("<a style='color:#cfe3f7' href='https://www.norv.example/'>访问公司网站</a>"),
        m_logoPanel);
    site->setObjectName(QStringLiteral("lblWebSite"));
    // The pages open through the help window's opener, which says so when
    // no browser can show them.
    connect(site, &QLabel::linkActivated, this,
            [](const QString& link) { TfrmHelp::OpenWebPage(QUrl(link)); });
    auto* chat = new QLabel(
        QStringLiteral("<a style='color:#cfe3f7' href='https://www.norv.example/service/'>在线客服</a>"),
        m_logoPanel);
    chat->setObjectName(QStringLiteral("lblOnlineService"));
    connect(chat, &QLabel::linkActivated, this,
            [](const QString& link) { TfrmHelp::OpenWebPage(QUrl(link)); });
    logoLayout->addWidget(site);
    logoLayout->addWidget(chat);
    leftLayout->addWidget(m_logoPanel);
    body->addWidget(left);

    // Pages.
    auto* pagesArea = new QWidget(this);
    auto* pagesLayout = new QVBoxLayout(pagesArea);
    pagesLayout->setContentsMargins(16, 8, 16, 8);
    m_title = new QLabel(pagesArea);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = m_title->font();
    tf.setPixelSize(20);
    tf.setBold(true);
    m_title->setFont(tf);
    m_title->setStyleSheet(QStringLiteral("color: #2f4f6f;"));
    pagesLayout->addWidget(m_title);
    auto* fnCaption = new QLabel(QStringLiteral("功能"), pagesArea);
    fnCaption->setStyleSheet(QStringLiteral("color:#6b7c8f; border-bottom: 1px solid #c8d3de;"));
    pagesLayout->addWidget(fnCaption);
    m_functionPages = new QStackedWidget(pagesArea);
    m_functionPages->setObjectName(QStringLiteral("pcFunctions"));
    m_reportPages = new QStackedWidget(pagesArea);
    m_reportPages->setObjectName(QStringLiteral("pcReports"));
    // A category's pictures are drawn when its page is first shown: until
    // then it is an empty page.
    for (int i = 0; i < 8; ++i) {
        // The placeholders give each page its index in the stack from the start; ensurePage later
        // swaps one for the drawn page at the same index.
        m_functionPages->addWidget(new QWidget());
        m_reportPages->addWidget(new QWidget());
    }
    pagesLayout->addWidget(m_functionPages, 3);
    auto* rpCaption = new QLabel(QStringLiteral("报表"), pagesArea);
    rpCaption->setStyleSheet(QStringLiteral("color:#6b7c8f; border-bottom: 1px solid #c8d3de;"));
    pagesLayout->addWidget(rpCaption);
    pagesLayout->addWidget(m_reportPages, 2);
    body->addWidget(pagesArea, 1);
    m_desk = new TFram_Desk(this);
    // Forwards to the action at the time of the call, as it is not set yet here. An unset action
    // answers 0, which is not the 1 of a confirmed dialog.
    m_desk->hooks().deskSettings = [this] { return m_actions.deskSettings ? m_actions.deskSettings() : 0; };
    body->addWidget(m_desk);
    root->addLayout(body, 1);

    // Status bar.
    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("sbNavigation"));
    status->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #c0c8d0; padding: 2px 6px; }"));
    auto* sl = new QHBoxLayout(status);
    sl->setContentsMargins(2, 2, 2, 2);
    auto* glyph = new QLabel(status);
    glyph->setObjectName(QStringLiteral("paneGlyph"));
    glyph->hide();
    sl->addWidget(glyph);
    // Each call also adds the label to the layout, so the order of the calls is the order of the
    // panes from left to right.
    auto pane = [&](const char* name, int width) {
        auto* l = new QLabel(status);
        l->setObjectName(QLatin1String(name));
        l->setMinimumWidth(width);
        l->setAlignment(Qt::AlignCenter);
        sl->addWidget(l);
        return l;
    };
    m_shopPane = pane("paneShop", 230);
    m_operatorPane = pane("paneOperator", 120);
    m_clockPane = pane("paneClock", 260);
    m_exitPane = new TClickLabel(QStringLiteral("安全退出"), status);
    m_exitPane->setObjectName(QStringLiteral("paneExit"));
    sl->addWidget(m_exitPane);
    connect(m_exitPane, &TClickLabel::clicked, this, [this] { call(m_actions.safeExit); });
    m_supportPane = pane("paneSupport", 200);
    sl->addStretch();
    m_checkPane = new QLabel(status);
    m_checkPane->setObjectName(QStringLiteral("paneDatabaseCheck"));
    m_checkPane->hide();
    sl->addWidget(m_checkPane);
    m_checkBar = new QProgressBar(status);
    m_checkBar->setObjectName(QStringLiteral("pbDatabaseCheck"));
    // ShowDatabaseCheck passes a percentage; QProgressBar ignores a value outside this range.
    m_checkBar->setRange(0, 100);
    m_checkBar->setFixedWidth(160);
    m_checkBar->hide();
    sl->addWidget(m_checkBar);
    root->addWidget(status);

    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &TfrmNavigation_Alder::updateClock);
    // One tick a second, to match the seconds in the clock pane. The first text comes from
    // RefreshStatusPanes below, so the pane isn't blank until the first tick.
    clock->start(1000);

    // The page shown at start.
    m_categories[5]->setChecked(true);
    // setChecked does not emit clicked, so the page has to be shown by an explicit call.
    ShowPage(5);
    RefreshStatusPanes();
    frmNavigation_Alder = this;
}

TfrmNavigation_Alder::~TfrmNavigation_Alder()
{
    // Clears the pointer only if it still means this window; a window created later may have taken
    // it over.
    if (frmNavigation_Alder == this)
        frmNavigation_Alder = nullptr;
}

// Makes a scrolling page of tiles without a parent; ensurePage gives it to a stack, which then
// owns it. The prefix is "F" for functions or "R" for reports and goes into the object names with
// page and id, as in "imgF6_604" and "lblF6_604". ApplyAttendanceMode finds its tiles by these
// names, so their form must not change on its own.
QWidget* TfrmNavigation_Alder::buildPage(const QList<QPair<int, QString>>& entries, const QString& prefix,
                                         int page)
{
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("ts%1%2").arg(prefix).arg(page));
    // The inner widget follows the width of the view, which is what makes the tiles wrap again
    // when the window is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* w = new QWidget(scroll);
    auto* tiles = new TTileFlowLayout(w, 10);
    const int size = prefix == QLatin1String("F") ? 48 : 36;
    int n = 0;
    for (const auto& [id, caption] : entries) {
        auto* cell = new QWidget(w);
        cell->setFixedWidth(100);
        auto* cl = new QVBoxLayout(cell);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->setSpacing(2);
        auto* pic = new TClickLabel(cell);
        pic->setObjectName(QStringLiteral("img%1%2_%3").arg(prefix).arg(page).arg(id));
        // The colour number is the id's hundreds plus the tile's position, so tiles of one hundred
        // side by side get different numbers: 603 and 604, fifth and sixth on page 6, give 6 + 4 =
        // 10 and 6 + 5 = 11.
        pic->setPixmap(EntryPicture(caption, size, id / 100 + n));
        pic->setAlignment(Qt::AlignCenter);
        // The window id; picture and caption both carry it, so either can be matched to its
        // window.
        pic->setProperty("Tag", id);
        auto* lbl = new TClickLabel(caption, cell);
        lbl->setObjectName(QStringLiteral("lbl%1%2_%3").arg(prefix).arg(page).arg(id));
        lbl->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        lbl->setWordWrap(true);
        lbl->setProperty("Tag", id);
        // A caption that wraps to two or three lines keeps them all, and the
        // picture above it keeps its whole height: the grid row is as tall
        // as the tallest tile needs.
        pic->setMinimumHeight(size);
        // The cell has not been laid out yet, but its fixed width of 100 is also its maximum
        // width, so the wrapped height can be computed now.
        lbl->setMinimumHeight(lbl->heightForWidth(cell->maximumWidth()));
        cl->addWidget(pic);
        cl->addWidget(lbl);
        tiles->addWidget(cell);
        ++n;
    }
    // The page scrolls down when its rows do not fit, never sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(w);
    return scroll;
}

// Needs the operator's login, as the settings read from DMSys decide what is visible. Without
// DMSys the online and help buttons and the logo panel are hidden.
void TfrmNavigation_Alder::Initialize()
{
    // click() emits clicked, so this checks the button and runs ShowPage(5) in one step.
    m_categories[5]->click();
    m_actUpload->setVisible(false);
    m_actOnline->setVisible(DMSys && DMSys->IsOnLineVisible());
    m_actHelp->setVisible(DMSys && DMSys->IsHelpVisible());
    m_logoPanel->setVisible(DMSys && DMSys->IsLogoVisible());
    // The desk's items are set up once, before the first LoadMyDesk; a later call of Initialize
    // just reloads the desk.
    if (!m_desk->IsReady())
        m_desk->InitItems();
    m_desk->LoadMyDesk();
    ApplyAttendanceMode();
}

void TfrmNavigation_Alder::ensurePage(int index)
{
    // A page is drawn once; later visits keep the same widgets and their bindings.
    if (m_builtPages.contains(index))
        return;
    m_builtPages.insert(index);
    const QList<QPair<QStackedWidget*, QWidget*>> built = {
        {m_functionPages, buildPage(FunctionEntries(index), QStringLiteral("F"), index)},
        {m_reportPages, buildPage(ReportEntries(index), QStringLiteral("R"), index)}};
    for (const auto& [stack, page] : built) {
        QWidget* empty = stack->widget(index);
        // Inserting first moves the placeholder to index + 1, and removing it brings the later
        // pages back to their own indexes. removeWidget does not delete the widget, so that is
        // done here.
        stack->insertWidget(index, page);
        stack->removeWidget(empty);
        delete empty;
    }
    // The new pictures open their windows as the others do, and the
    // attendance page follows the attendance mode.
    for (const auto& [stack, page] : built) {
        // The constructor draws page 5 before anyone can set this action, so that page does not
        // get bound here.
        if (m_actions.bindPage)
            m_actions.bindPage(page);
    }
    // ApplyAttendanceMode finds no tiles while this page is undrawn, so a mode set earlier has to
    // be applied now.
    if (index == kAttendancePage)
        ApplyAttendanceMode();
}

void TfrmNavigation_Alder::ShowPage(int index)
{
    // An index outside 0 to 7 leaves the current page as it is.
    if (index < 0 || index > 7)
        return;
    // Must come before the stacks switch, or the empty placeholder would be shown.
    ensurePage(index);
    m_functionPages->setCurrentIndex(index);
    m_reportPages->setCurrentIndex(index);
    // For calls that do not come from a click; the exclusive group unchecks the previous button.
    if (!m_categories[index]->isChecked())
        m_categories[index]->setChecked(true);
    m_title->setText(QString(8, QLatin1Char(' ')) + CategoryCaptions().at(index));
}

int TfrmNavigation_Alder::CurrentPage() const
{
    // ShowPage moves both stacks together, so the function stack speaks for the report stack too.
    return m_functionPages->currentIndex();
}

QString TfrmNavigation_Alder::TitleText() const
{
    return m_title->text();
}

// Shows the attendance tiles of the mode in force: 608 in the new mode, 604 and 606 in the old
// one. It can be repeated at will, as after a re-login, since each tile is set either way.
void TfrmNavigation_Alder::ApplyAttendanceMode()
{
    // Without DMSys the new mode is assumed.
    const bool newMode = DMSys ? DMSys->GetCanNewAttendance() : true;
    auto setShown = [this](int id, bool shown) {
        for (auto* l : findChildren<TClickLabel*>()) {
            // The search covers the whole window, the desk included; "F6_" in the name limits it
            // to the function tiles of page 6.
            if (l->property("Tag").toInt() == id && l->objectName().contains(QLatin1String("F6_")))
                l->setProperty("AttendanceHidden", !shown);
        }
        for (auto* l : findChildren<TClickLabel*>()) {
            // Hides the cell around picture and caption, so that both go together. The first loop
            // has by then marked both labels with "AttendanceHidden", which records that the mode
            // is the reason.
            if (l->property("Tag").toInt() == id && l->objectName().contains(QLatin1String("F6_")))
                l->parentWidget()->setVisible(shown);
        }
    };
    setShown(604, !newMode);
    setShown(606, !newMode);
    setShown(608, newMode);
    m_actBusiness->setVisible(true);
}

void TfrmNavigation_Alder::RefreshStatusPanes()
{
    m_shopPane->setText(QStringLiteral("单位：") + (DMSys ? DMSys->GetShopName() : QString()));
    m_operatorPane->setText(QStringLiteral("操作员：") + (DMSys ? DMSys->CurrentUser().UserName : QString()));
    // A name of blanks counts as none, so the pane does not show the prefix alone.
    const QString company = DMSys ? DMSys->GetTechnicCompany().trimmed() : QString();
    m_supportPane->setText(company.isEmpty() ? QString() : QStringLiteral("技术支持：") + company);
    // A login changes which clock is used, so the text is renewed at once and not at the next
    // tick.
    updateClock();
}

void TfrmNavigation_Alder::updateClock()
{
    // The program clock once an operator is logged in; the machine's clock
    // before that.
    const QDateTime now =
        DMSys && DMSys->CurrentUser().IsLoggedIn() ? DMSys->GetNow() : QDateTime::currentDateTime();
    // The fixed Chinese locale gives the weekday in Chinese whatever the system's language is.
    m_clockPane->setText(QLocale(QLocale::Chinese, QLocale::China)
                             .toString(now, QStringLiteral("yyyy年MM月dd日 dddd HH:mm:ss")));
}

void TfrmNavigation_Alder::ShowDatabaseCheck(int percent)
{
    // Removes the red style that the finding of an earlier check may have left.
    m_checkPane->setStyleSheet(QString());
    m_checkPane->setText(QStringLiteral("正在检查数据库"));
    // The check takes the support pane's place while it runs, so that the
    // status bar stays within a 1024-pixel screen.
    m_supportPane->hide();
    m_checkPane->show();
    m_checkBar->setValue(percent);
    m_checkBar->show();
}

// With a finding, the support pane hidden by ShowDatabaseCheck stays hidden, as the text keeps its
// place; a later check that ends without one brings it back.
void TfrmNavigation_Alder::EndDatabaseCheck(const QString& finding)
{
    m_checkBar->hide();
    if (finding.isEmpty()) {
        m_checkPane->hide();
        m_supportPane->show();
        return;
    }
    m_checkPane->setStyleSheet(QStringLiteral("QLabel { color: #c00000; font-weight: bold; }"));
    m_checkPane->setText(finding);
    m_checkPane->show();
}
