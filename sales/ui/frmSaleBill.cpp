/*
 * Builds the cashier's window and connects it to a bill controller, which holds the bill being
 * entered while the widgets show it. Typed values go to the controller when an editor finishes,
 * and its signals bring them back through showBillValues, with m_filling marking the fill so that
 * it is not taken for typing. The constructor makes the controller first, then the widgets, then
 * the wiring and settings; the destructor undoes this in a fixed order. The first show starts a
 * new bill. Leaving a bill, by list, navigation or closing, passes through AskSaveCurrent, and an
 * application-wide event filter turns Enter, arrows and special keys into commands or focus moves.
 */
#include "sales/ui/frmSaleBill.h"

#include "core/ui/FieldInput.h"
#include "core/ui/ScreenFit.h"

#include "cards/dm_AccountMgr.h"
#include "cards/ui/frmInputPSW.h"
#include "core/BatchDataSet.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/dm_DAO.h"
#include "devices/CardEventOwnerGuard.h"
#include "devices/DM_CustomerDisplay.h"
#include "sales/DMBillPrint.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillBuyer.h"
#include "sales/SaleBillCommands.h"
#include "sales/SaleBillSettle.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/UnionBills.h"
#include "sales/ui/BillPrinter.h"
#include "sales/ui/ClassicEntryGrid.h"
#include "sales/ui/Fram_SaleBillList.h"
#include "sales/ui/SaleBillCommands.h"
#include "sales/ui/fm_SelectItemTool.h"
#include "sales/ui/frm_BillMultiPay.h"
#include "sales/ui/frm_SvrItemInput.h"
#include "staff/DM_Employee.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Delay before the bill list is read again. The timer is single-shot and starting it again
// restarts the count, so several requests within 5 seconds end in one refresh.
constexpr int kListRefreshMs = 5000;
constexpr int kMergedTab = 2;          // classic mode: the lines of the merged bills
constexpr int kSettleVirtualKey = 106; // the keypad "*"

const QColor kInfoColour(255, 255, 225);

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Read-only rather than disabled, so the text can still be selected and copied. Going back takes
// the base colour from the application's palette, not from the edit, so the look can be switched
// back and forth; showBillValues does this for the buyer's name on each fill.
void setReadOnlyLook(QLineEdit* edit, bool readOnly)
{
    edit->setReadOnly(readOnly);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, readOnly ? kInfoColour : QApplication::palette().color(QPalette::Base));
    edit->setPalette(p);
}

// The width a line edit needs to show a number of the digits whole: the
// digits at the widest digit's width, one pixel for the cursor after them,
// the edit's own margin of 2 pixels on each side, its margins and frame.
int widthForDigits(const QLineEdit* edit, int digits)
{
    // Measured in the edit's own font, so a font set later is not taken into account.
    const QFontMetrics metrics = edit->fontMetrics();
    int widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    const QMargins margins = edit->textMargins() + edit->contentsMargins();
    QStyleOptionFrame frame;
    // initFrom takes over the widget's state, rectangle and palette but not the frame width, which
    // is therefore asked from the style on the next line; without it the result would be short by
    // the frame.
    frame.initFrom(edit);
    frame.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit);
    // With a widest digit of 7 pixels, 19 digits give 19 * 7 + 1 + 4 = 138 pixels before the
    // margins; the style then adds its frame.
    const QSize contents(widest * digits + 1 + 2 * 2 + margins.left() + margins.right(), metrics.height());
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, contents, edit).width();
}

// Null gives an empty text, so a missing amount looks different from an amount of zero, which
// reads 0.00. The Chinese locale groups the thousands: 1234.5 becomes 1,234.50.
QString moneyText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    return QLocale(QLocale::Chinese, QLocale::China).toString(Money::fromVariant(value).toDouble(), 'f', 2);
}

// The text must match the stored form exactly, down to the seconds. Null, a date without a time or
// text in another form gives an empty string, which leaves the label blank.
QString timeText(const QVariant& value)
{
    const QDateTime t = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t.isValid() ? t.toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")) : QString();
}

// Follows the chain of QObject parents, starting with the object itself, so a container counts as
// inside itself and a cell editor counts as inside its grid. A null object gives false.
bool inside(const QObject* object, const QWidget* container)
{
    for (const QObject* o = object; o; o = o->parent())
        if (o == container)
            return true;
    return false;
}

} // namespace

// One table shared by the windows of this class, keyed by command name. Being a static inside the
// function it exists from the first call on, so a module can install a handler before a window is
// made. addCommand and buildMemberPanel read it while the window is built to decide what is
// enabled, so a handler has to be there before that for its button to work.
QHash<QString, TfrmSaleBill::TCommandHandler>& TfrmSaleBill::CommandHandlers()
{
    static QHash<QString, TCommandHandler> handlers;
    return handlers;
}

// The window lives on the stack and runs its own event loop; the call returns when it is closed.
// The mode is read once here and handed over, and without DM_Sale the classic mode is chosen.
void TfrmSaleBill::ShowSaleBill()
{
    TfrmSaleBill window(DM_Sale && DM_Sale->GetNewMode(), QApplication::activeWindow());
    window.exec();
}

// The order of the steps matters: the controller exists before the panels that take its payment
// and item model, buildMenus runs before buildHeader, which borrows a command from it, and the
// wiring and applySettings come after the widgets they reach for.
TfrmSaleBill::TfrmSaleBill(bool newMode, QWidget* parent) : QDialog(parent), m_newMode(newMode)
{
    setObjectName(QStringLiteral("frmSaleBill"));
    setWindowTitle(QStringLiteral("前台收银"));
    // A dialog does not get these two buttons by itself; the flags already set are kept.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    ScreenFit::Resize(this, QSize(1260, 780));
    // The controller owns the buyer and settlement parts; the two pointers taken from it below are
    // borrowed and are valid as long as m_bill is.
    m_bill = new TSaleBillController(newMode, this);
    m_buyer = &m_bill->Buyer();
    m_settle = &m_bill->Settlement();
    // The commission method of the employee settings decides whether a new
    // mode bill can be entered and how its lines share commission.
    if (DM_Employee)
        m_bill->calcItemGainType = DM_Employee->GetCalcItemGainType();

    // The layout has to be there before buildMenus, which sets the menu bar on it and adds the
    // toolbar as its first row.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildMenus();

    // ---- the title band with the bill code and the stamps ----
    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("Panel_Title"));
    // Without this the child widget would not paint the gradient set in its palette.
    band->setAutoFillBackground(true);
    QPalette bp = band->palette();
    QLinearGradient g(0, 0, 1, 0);
    // In object mode the coordinates run from 0 to 1 over the widget, so the gradient stretches
    // with the band when the window is resized.
    g.setCoordinateMode(QGradient::ObjectMode);
    g.setColorAt(0, QColor(24, 70, 140));
    g.setColorAt(1, QColor(90, 140, 210));
    bp.setBrush(QPalette::Window, g);
    band->setPalette(bp);
    m_title = new QLabel(QStringLiteral("前 台 收 银"), band);
    m_title->setObjectName(QStringLiteral("Label_Title"));
    QFont tf = m_title->font();
    tf.setPointSizeF(tf.pointSizeF() * 2);
    tf.setBold(true);
    m_title->setFont(tf);
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    m_billCode = new QLabel(band);
    QFont cf = m_billCode->font();
    cf.setPointSizeF(cf.pointSizeF() * 1.3);
    cf.setBold(true);
    m_billCode->setFont(cf);
    m_billCode->setStyleSheet(QStringLiteral("color: #fff6c0;"));
    // Makes a stamp in the band. It is hidden explicitly, since it would otherwise appear together
    // with the window; showStamps decides later which ones are seen.
    const auto stamp = [band](const QString& text) {
        auto* label = new QLabel(text, band);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: #e00000; border: 3px solid #e00000; border-radius: 6px;"
                                            " background: rgba(255,255,255,200); padding: 0 10px;"
                                            " font-size: 20pt; font-weight: bold;"));
        label->hide();
        return label;
    };
    m_settledStamp = stamp(QStringLiteral("已结"));
    m_settledStamp->setObjectName(QStringLiteral("Panel_Settled"));
    m_voidStamp = stamp(QStringLiteral("作废"));
    m_voidStamp->setObjectName(QStringLiteral("Panel_BackOut"));
    // A bill merged into another is settled with that bill.
    m_mergedStamp = stamp(QString());
    m_mergedStamp->setObjectName(QStringLiteral("Panel_Merged"));
    // The merged stamp carries a bill code and so has a longer text; it reuses the common style
    // with a smaller font. The replacement looks for the text 20pt, so it depends on the size
    // written in the lambda above.
    m_mergedStamp->setStyleSheet(
        m_mergedStamp->styleSheet().replace(QStringLiteral("20pt"), QStringLiteral("14pt")));
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(14, 4, 14, 4);
    bandLayout->addWidget(m_title);
    bandLayout->addSpacing(30);
    bandLayout->addWidget(m_billCode);
    // The stretch pushes the stamps to the right edge. Hidden stamps take no room, so the visible
    // ones stand next to each other.
    bandLayout->addStretch(1);
    bandLayout->addWidget(m_mergedStamp);
    bandLayout->addWidget(m_settledStamp);
    bandLayout->addWidget(m_voidStamp);
    layout->addWidget(band);

    // ---- the bill on the left, the list of bills on the right ----
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* billSide = new QWidget(splitter);
    auto* billLayout = new QVBoxLayout(billSide);
    billLayout->setContentsMargins(6, 6, 3, 6);
    billLayout->setSpacing(4);
    billLayout->addWidget(buildHeader());
    billLayout->addWidget(buildMemberPanel());
    billLayout->addWidget(buildEntryArea(), 1);
    billLayout->addWidget(buildTotals());
    // The frame works on the payment held by the controller, which is why the destructor removes
    // the frame before the controller.
    m_payFrame = new Tfrm_BillMultiPay(m_bill->Payment(), billSide);
    m_payFrame->SetConnection(DMSys->Connection());
    auto* payBox = new QGroupBox(QStringLiteral("收款"), billSide);
    auto* payLayout = new QVBoxLayout(payBox);
    payLayout->setContentsMargins(4, 2, 4, 4);
    payLayout->addWidget(m_payFrame);
    billLayout->addWidget(payBox);
    splitter->addWidget(billSide);
    splitter->addWidget(buildListPane());
    // Only the bill side grows with the window; the list keeps the width the user gives it.
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({1000, 250});
    layout->addWidget(splitter, 1);

    m_listTimer = new QTimer(this);
    m_listTimer->setSingleShot(true);
    m_listTimer->setInterval(kListRefreshMs);
    // The list is asked first, so a list that needs nothing is left alone when the time is up.
    connect(m_listTimer, &QTimer::timeout, this, [this] {
        m_listTimer->stop();
        if (m_billList->NeedsRefresh())
            m_billList->Refresh();
    });

    // The lambdas connected here use the widgets directly without null checks, so wiring comes
    // after the whole window is built.
    wireController();
    wireItemFrame();
    wireSettle();
    wireBuyer();
    applySettings();
    // The guard holds the callback that leads card events to this window. The sender is ignored,
    // since onCardEvent asks the device itself for its state.
    m_cardOwner = std::make_unique<TCardEventOwnerGuard>([this](QObject*) { onCardEvent(); });
    // Installed on the application, the filter sees the events of other windows too; eventFilter
    // narrows them down to key presses meant for this one.
    qApp->installEventFilter(this);
    // A bill chosen in the list replaces the one on screen.
    m_billList->OnBillChosen = [this](int billId) {
        // Ids of 0 and below are ignored. If the save question is answered with staying, the bill
        // on screen is kept.
        if (billId > 0 && AskSaveCurrent())
            LoadBill(billId);
    };
    m_billList->Reset();
}

TfrmSaleBill::~TfrmSaleBill()
{
    // Key presses and card events are cut off first, so neither can call into a window that is
    // being taken apart.
    qApp->removeEventFilter(this);
    m_cardOwner.reset();
    // Editors losing the focus while they go write nothing back.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // The payment frame lets go of the bill's payment; the bill's datasets
    // close while the rest of the window is still whole.
    delete m_payFrame;
    m_payFrame = nullptr;
    // Takes back the pointer set in wireSettle, so the controller cannot call the window while its
    // own parts are closing.
    m_bill->SetCashier(nullptr);
    // Deleted here and not left to the QObject parent, which would get to it only after the
    // members of this class are gone. Deleting a child also removes it from its parent, so it is
    // not deleted twice.
    delete m_bill;
    m_bill = nullptr;
}

// ---------------------------------------------------------------- building

QAction* TfrmSaleBill::addCommand(const QString& name, const QString& menuText, const QKeySequence& key,
                                  std::function<void()> handler)
{
    // The name serves as object name, as key in m_commands and as key in CommandHandlers, so the
    // three must stay the same text. Menu and toolbar share the one action, so enabling or hiding
    // it affects both. An empty handler means that the command is carried out by an installed one.
    auto* action = new QAction(menuText, this);
    action->setObjectName(name);
    QString toolText = menuText;
    // Removes a one-letter mnemonic in brackets, with or without the ampersand, then loose
    // ampersands and dots: "开单(&N)" becomes "开单", "会员办卡(C)" becomes "会员办卡" and "选择项目..." becomes
    // "选择项目". Brackets with more than one character stay, as in "读卡(磁卡)".
    toolText.remove(QRegularExpression(QStringLiteral("\\(&?.\\)|&|\\.\\.\\.")));
    action->setIconText(toolText);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    if (handler) {
        connect(action, &QAction::triggered, this, [handler] { handler(); });
    } else {
        // A command of a later part: its module installs the handler.
        action->setEnabled(CommandHandlers().contains(name));
        // The handler is looked up again at the moment of the click, so one replaced later is
        // used. The enabled state above, however, is taken once, while the window is built.
        connect(action, &QAction::triggered, this, [this, name] {
            if (auto h = CommandHandlers().value(name))
                h(*this);
        });
    }
    // The action also belongs to the window itself, so its shortcut works while the window is
    // active, independent of the menu or toolbar it sits in.
    addAction(action);
    m_commands.insert(name, action);
    return action;
}

// Makes the commands first and then picks them by name for the toolbar. An empty last argument to
// addCommand leaves the command to the handler installed under its name. The window must already
// have its vertical layout.
void TfrmSaleBill::buildMenus()
{
    auto* bar = new QMenuBar(this);
    QMenu* billMenu = bar->addMenu(QStringLiteral("单据(&B)"));
    billMenu->addAction(addCommand(QStringLiteral("mnuNewClick"), QStringLiteral("开单(&N)"), Qt::Key_F2,
                                   [this] { mnuNewClick(); }));
    billMenu->addAction(addCommand(QStringLiteral("mnuSaveClick"), QStringLiteral("保存(&S)"), Qt::Key_F5,
                                   [this] { mnuSaveClick(); }));
    billMenu->addAction(addCommand(QStringLiteral("mnuAccountClick"), QStringLiteral("结算(&A)"), Qt::Key_F6,
                                   [this] { mnuAccountClick(); }));
    billMenu->addAction(addCommand(QStringLiteral("mnuInputAccountMoneyClick"),
                                   QStringLiteral("输入结算金额"), Qt::Key_F10,
                                   [this] { mnuInputAccountMoneyClick(); }));
    billMenu->addSeparator();
    billMenu->addAction(addCommand(QStringLiteral("mnuDelClick"), QStringLiteral("删除(&D)"),
                                   QKeySequence(Qt::CTRL | Qt::Key_Delete), {}));
    billMenu->addAction(addCommand(QStringLiteral("mnuBackOutClick"), QStringLiteral("作废(&B)"), {}, {}));
    billMenu->addAction(addCommand(QStringLiteral("btnUnionBillClick"), QStringLiteral("合单"), {}, {}));
    billMenu->addSeparator();
    billMenu->addAction(addCommand(QStringLiteral("mnuExitClick"), QStringLiteral("退出(&C)"), {},
                                   [this] { mnuExitClick(); }));

    QMenu* entryMenu = bar->addMenu(QStringLiteral("项目(&P)"));
    entryMenu->addAction(addCommand(QStringLiteral("mnuNewEntryClick"), QStringLiteral("增加空行"), {}, {}));
    entryMenu->addAction(addCommand(QStringLiteral("mnuDelEntryClick"), QStringLiteral("删除此行"), {}, {}));
    entryMenu->addAction(
        addCommand(QStringLiteral("mnuProductClick"), QStringLiteral("选择项目..."), Qt::Key_F4, {}));
    entryMenu->addAction(addCommand(QStringLiteral("mnuSaleEntryEmployeeClick"),
                                    QStringLiteral("选择服务员工(&E)"), Qt::Key_F9, {}));
    entryMenu->addAction(addCommand(QStringLiteral("mnuConsumeItemInputClick"),
                                    QStringLiteral("新增消费项目输入"), Qt::Key_F11,
                                    [this] { mnuConsumeItemInputClick(); }));

    QMenu* memberMenu = bar->addMenu(QStringLiteral("会员(&M)"));
    memberMenu->addAction(addCommand(QStringLiteral("mnuMemberClick"), QStringLiteral("选择会员(&S)"),
                                     Qt::Key_F3, [this] { m_buyer->PickCard(); }));
    memberMenu->addAction(
        addCommand(QStringLiteral("mnuMemberCardNewClick"), QStringLiteral("会员办卡(C)"), Qt::Key_F7, {}));
    memberMenu->addAction(addCommand(QStringLiteral("mnuMemberCardMoneyClick"),
                                     QStringLiteral("会员卡充值(&I)"), Qt::Key_F8, {}));
    memberMenu->addAction(addCommand(QStringLiteral("mnuMemeberCardPSWReSetClick"),
                                     QStringLiteral("重新设置会员卡密码(&R)"), {}, {}));

    QMenu* viewMenu = bar->addMenu(QStringLiteral("查看(&V)"));
    // The first and last ids are asked at the moment of the click, so bills added meanwhile are
    // reached.
    viewMenu->addAction(addCommand(QStringLiteral("mnuFirstClick"), QStringLiteral("最前"), {},
                                   [this] { navigate(DM_Sale->GetFirstBillID()); }));
    // The edit state goes along with the id, so that the search for the neighbour can tell a bill
    // still being entered from one that was loaded. The next command does the same.
    viewMenu->addAction(addCommand(QStringLiteral("mnuPriorClick"), QStringLiteral("上条"), {}, [this] {
        navigate(
            TSaleBillCommands::PriorBillID(m_bill->BillId(), m_bill->GetEditState() == ISaleBillWindow::New));
    }));
    viewMenu->addAction(addCommand(QStringLiteral("mnuNextClick"), QStringLiteral("下条"), {}, [this] {
        navigate(
            TSaleBillCommands::NextBillID(m_bill->BillId(), m_bill->GetEditState() == ISaleBillWindow::New));
    }));
    viewMenu->addAction(addCommand(QStringLiteral("mnuLastClick"), QStringLiteral("最后"), {},
                                   [this] { navigate(DM_Sale->GetLastBillID()); }));
    viewMenu->addAction(addCommand(QStringLiteral("mnuGotoClick"), QStringLiteral("转到"), {}, {}));
    viewMenu->addAction(addCommand(QStringLiteral("mnuFindClick"), QStringLiteral("查找(&F)"),
                                   QKeySequence(Qt::CTRL | Qt::Key_F), {}));

    QMenu* reportMenu = bar->addMenu(QStringLiteral("报表(&R)"));
    reportMenu->addAction(
        addCommand(QStringLiteral("mnuReportClick"), QStringLiteral("前台报表(&R)"), {}, {}));
    reportMenu->addAction(
        addCommand(QStringLiteral("mniMemberRptClick"), QStringLiteral("会员报表"), {}, {}));
    reportMenu->addAction(
        addCommand(QStringLiteral("mnuSaleStatusClick"), QStringLiteral("经营状况"), {}, {}));

    QMenu* toolMenu = bar->addMenu(QStringLiteral("工具(&T)"));
    toolMenu->addAction(
        addCommand(QStringLiteral("rbtnOpenCashdrawerClick"), QStringLiteral("钱箱"), {}, {}));
    toolMenu->addAction(
        addCommand(QStringLiteral("mniPosMachineOperateClick"), QStringLiteral("银联POS机操作"), {}, {}));
    toolMenu->addAction(
        addCommand(QStringLiteral("mnuInitAotoSaleCodeClick"), QStringLiteral("重新生成收银单据号"), {}, {}));
    // The visual-card printer's commands, shown only with the device.
    toolMenu->addAction(
        addCommand(QStringLiteral("mnuPrintVisualCardClick"), QStringLiteral("可视卡打印"), {}, {}));
    // VisualCardPrintVisible reports this visibility, so the hook has to be set before the window
    // is made.
    m_commands.value(QStringLiteral("mnuPrintVisualCardClick"))
        ->setVisible(bool(SaleBillCommandHooks().PrintVisualCard));
    QMenu* visualCard = toolMenu->addMenu(QStringLiteral("可视卡"));
    visualCard->menuAction()->setObjectName(QStringLiteral("VisualCardMenu"));
    // The names are plain ASCII and the captions are UTF-8 text, hence the two different
    // conversions below.
    for (const auto& [name, text] :
         {std::pair{"MenuItem1Click", "读卡(磁卡)"}, std::pair{"mnuVisualCardInputClick", "进卡"},
          std::pair{"mnuVisualCardOutClick", "出卡"}, std::pair{"mnuVisualCardEraseClick", "擦除卡"},
          std::pair{"mnuVisualCardCleanClick", "清洗设备"}})
        visualCard->addAction(addCommand(QLatin1String(name), QString::fromUtf8(text), {}, {}));
    // Hiding the menu's own action hides the whole submenu with its five commands. It depends on
    // the card reading hook, separately from the print command above.
    visualCard->menuAction()->setVisible(bool(SaleBillCommandHooks().ReadCardNumber));
    QMenu* helpMenu = bar->addMenu(QStringLiteral("帮助(&H)"));
    helpMenu->addAction(addCommand(QStringLiteral("mnuHelpClick"), QStringLiteral("帮助(&H)"), {}, {}));
    // The layout places the menu bar above its rows, since a dialog has no menu area of its own.
    layout()->setMenuBar(bar);

    // ---- the toolbar ----
    m_topButtons = new QWidget(this);
    auto* tools = new QToolBar(m_topButtons);
    tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tools->setIconSize(QSize(24, 24));
    QStyle* s = style();
    // The toolbar in order. An empty name stands for a separator, and the icon beside it is a
    // filler that is not used. Each other name must have been passed to addCommand above, because
    // the loop uses the action it finds without a check.
    const QList<QPair<QString, QStyle::StandardPixmap>> buttons = {
        {QStringLiteral("mnuNewClick"), QStyle::SP_FileIcon},
        {QStringLiteral("mnuSaveClick"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("mnuAccountClick"), QStyle::SP_DialogApplyButton},
        {QStringLiteral("mnuDelClick"), QStyle::SP_TrashIcon},
        {QStringLiteral("mnuBackOutClick"), QStyle::SP_DialogCancelButton},
        {QString(), QStyle::SP_CustomBase},
        {QStringLiteral("mnuNewEntryClick"), QStyle::SP_FileDialogNewFolder},
        {QStringLiteral("mnuDelEntryClick"), QStyle::SP_DialogDiscardButton},
        {QStringLiteral("mnuProductClick"), QStyle::SP_FileDialogDetailedView},
        {QString(), QStyle::SP_CustomBase},
        {QStringLiteral("mnuMemberClick"), QStyle::SP_DirHomeIcon},
        {QStringLiteral("mnuMemberCardNewClick"), QStyle::SP_DriveFDIcon},
        {QStringLiteral("mnuMemberCardMoneyClick"), QStyle::SP_DriveHDIcon},
        {QString(), QStyle::SP_CustomBase},
        {QStringLiteral("mnuFirstClick"), QStyle::SP_MediaSkipBackward},
        {QStringLiteral("mnuPriorClick"), QStyle::SP_MediaSeekBackward},
        {QStringLiteral("mnuNextClick"), QStyle::SP_MediaSeekForward},
        {QStringLiteral("mnuLastClick"), QStyle::SP_MediaSkipForward},
        {QStringLiteral("mnuFindClick"), QStyle::SP_FileDialogContentsView},
        {QString(), QStyle::SP_CustomBase},
        {QStringLiteral("mnuReportClick"), QStyle::SP_FileDialogListView},
        {QStringLiteral("rbtnOpenCashdrawerClick"), QStyle::SP_DriveCDIcon},
        {QStringLiteral("mnuPrintVisualCardClick"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("mnuHelpClick"), QStyle::SP_DialogHelpButton},
        {QStringLiteral("mnuExitClick"), QStyle::SP_DialogCloseButton}};
    for (const auto& [name, icon] : buttons) {
        if (name.isEmpty()) {
            tools->addSeparator();
            continue;
        }
        QAction* action = m_commands.value(name);
        action->setIcon(s->standardIcon(icon));
        tools->addAction(action);
    }
    // Shorter captions for the toolbar. They replace the icon text that addCommand derived, while
    // the menu keeps the full text.
    m_commands.value(QStringLiteral("mnuNewClick"))->setIconText(QStringLiteral("开单"));
    m_commands.value(QStringLiteral("mnuNewEntryClick"))->setIconText(QStringLiteral("插行"));
    m_commands.value(QStringLiteral("mnuDelEntryClick"))->setIconText(QStringLiteral("删行"));
    m_commands.value(QStringLiteral("mnuProductClick"))->setIconText(QStringLiteral("项目"));
    m_commands.value(QStringLiteral("mnuMemberClick"))->setIconText(QStringLiteral("选会员"));
    m_commands.value(QStringLiteral("mnuMemberCardNewClick"))->setIconText(QStringLiteral("办卡"));
    m_commands.value(QStringLiteral("mnuMemberCardMoneyClick"))->setIconText(QStringLiteral("充值"));
    m_commands.value(QStringLiteral("mnuReportClick"))->setIconText(QStringLiteral("报表"));
    m_commands.value(QStringLiteral("mnuFindClick"))->setIconText(QStringLiteral("查找"));

    // Kept out of the toolbar so that applySettings can show it in the new mode and hide it in the
    // classic mode.
    m_unionButton = new QToolButton(m_topButtons);
    // The default action gives the button its text and icon, so the button's own icon is set after
    // it; set before, it would be replaced.
    m_unionButton->setDefaultAction(m_commands.value(QStringLiteral("btnUnionBillClick")));
    m_unionButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_unionButton->setIcon(s->standardIcon(QStyle::SP_FileDialogStart));
    auto* topLayout = new QHBoxLayout(m_topButtons);
    topLayout->setContentsMargins(4, 0, 4, 0);
    topLayout->addWidget(tools, 1);
    topLayout->addWidget(m_unionButton);
    // The cast holds because the constructor gives the window a QVBoxLayout. The toolbar becomes
    // its first row, as nothing else has been added yet.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_topButtons);
}

// Each field that shows a bill column has the column's name as object name, and showBillValues and
// the editing handlers use that name to read and write the bill. Renaming a widget therefore
// changes which column it stands for.
QWidget* TfrmSaleBill::buildHeader()
{
    m_header = new QGroupBox(this);
    m_header->setObjectName(QStringLiteral("Panel_BillHead"));
    auto* grid = new QGridLayout(m_header);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);

    // Makes an edit and registers it under its name. A length of 0 sets no limit of its own and
    // leaves the default of QLineEdit.
    const auto line = [this](const QString& column, int maxLength) {
        auto* edit = new QLineEdit(m_header);
        edit->setObjectName(column);
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        m_fields.insert(column, edit);
        return edit;
    };
    m_buyerType = new QComboBox(m_header);
    m_buyerType->setObjectName(QStringLiteral("intBuyerType"));
    // The order is part of the data: the value stored is the index plus 1, so the third entry is
    // type 3, the member, which showBillValues tests for. New types can only go at the end, and
    // the range test there has to grow with them.
    m_buyerType->addItems({QStringLiteral("1-散客女"), QStringLiteral("2-散客男"), QStringLiteral("3-会员"),
                           QStringLiteral("4-无卡顾客")});
    m_fields.insert(QStringLiteral("intBuyerType"), m_buyerType);
    // The card entry is an input for the buyer, not one of the edits filled from the bill, so
    // showBillValues leaves it alone.
    m_cardNo = line(QStringLiteral("edtCardNo"), 0);
    m_cardNo->setPlaceholderText(QStringLiteral("刷卡或输入卡号"));
    m_swipe = new QToolButton(m_header);
    m_swipe->setObjectName(QStringLiteral("btnSwipeCard"));
    m_swipe->setText(QStringLiteral("刷卡"));
    m_fingerprint = new QToolButton(m_header);
    m_fingerprint->setObjectName(QStringLiteral("btnFingerprint"));
    m_fingerprint->setText(QStringLiteral("指纹"));
    auto* findMember = new QToolButton(m_header);
    findMember->setText(QStringLiteral("查找会员(F3)"));
    // Taking the action replaces the button's text with the action's caption, so the text with the
    // key is set once more after it.
    findMember->setDefaultAction(m_commands.value(QStringLiteral("mnuMemberClick")));
    findMember->setText(QStringLiteral("查找会员(F3)"));
    auto* cardRow = new QHBoxLayout;
    cardRow->setSpacing(2);
    cardRow->addWidget(m_cardNo, 1);
    cardRow->addWidget(m_swipe);
    cardRow->addWidget(m_fingerprint);
    cardRow->addWidget(findMember);
    m_addCode = line(QStringLiteral("vhrAddCode"), 50);
    m_buyerCode = line(QStringLiteral("vhrBuyerCode"), 0);
    setReadOnlyLook(m_buyerCode, true);
    m_buyerName = line(QStringLiteral("vhrBuyerName"), 20);
    m_pickBuyer = new QToolButton(m_header);
    m_pickBuyer->setObjectName(QStringLiteral("btnPickBuyer"));
    m_pickBuyer->setText(QStringLiteral("选择顾客..."));
    m_pickBuyer->setEnabled(false);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(2);
    nameRow->addWidget(m_buyerName, 1);
    nameRow->addWidget(m_pickBuyer);
    m_sex = new QComboBox(m_header);
    m_sex->setObjectName(QStringLiteral("intBuyerSex"));
    // Index 0 is stored as 1 and index 1 as 2, so a stored value of 0 means that no sex is given.
    m_sex->addItems({QStringLiteral("女"), QStringLiteral("男")});
    m_fields.insert(QStringLiteral("intBuyerSex"), m_sex);
    m_tel = line(QStringLiteral("vhrBuyerTel"), 20);
    m_cardCode = line(QStringLiteral("vhrBuyerCardCode"), 0);
    setReadOnlyLook(m_cardCode, true);
    // A card number of 19 digits shows whole.
    m_cardCode->setMinimumWidth(widthForDigits(m_cardCode, 19));
    m_date = new QDateEdit(m_header);
    m_date->setObjectName(QStringLiteral("dtmFillDate"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_fields.insert(QStringLiteral("dtmFillDate"), m_date);
    m_remark = line(QStringLiteral("vhrRemark"), 0);

    int row = 0;
    grid->addWidget(caption(QStringLiteral("顾客类型"), m_header), row, 0);
    grid->addWidget(m_buyerType, row, 1);
    grid->addWidget(caption(QStringLiteral("会员刷卡"), m_header), row, 2);
    grid->addLayout(cardRow, row, 3);
    grid->addWidget(caption(QStringLiteral("附加号"), m_header), row, 4);
    grid->addWidget(m_addCode, row, 5);
    grid->addWidget(caption(QStringLiteral("单据日期"), m_header), row, 6);
    grid->addWidget(m_date, row, 7);
    ++row;
    grid->addWidget(caption(QStringLiteral("顾客编码"), m_header), row, 0);
    grid->addWidget(m_buyerCode, row, 1);
    grid->addWidget(caption(QStringLiteral("顾客姓名"), m_header), row, 2);
    grid->addLayout(nameRow, row, 3);
    grid->addWidget(caption(QStringLiteral("性　　别"), m_header), row, 4);
    grid->addWidget(m_sex, row, 5);
    grid->addWidget(caption(QStringLiteral("电话号码"), m_header), row, 6);
    grid->addWidget(m_tel, row, 7);
    ++row;
    // The card number reaches under the card entry, so that a long number
    // shows whole without narrowing the columns above.
    grid->addWidget(caption(QStringLiteral("会员卡号"), m_header), row, 0);
    grid->addWidget(m_cardCode, row, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("说　　明"), m_header), row, 4);
    grid->addWidget(m_remark, row, 5, 1, 3);
    // The four field columns share the width in the ratio 2:4:2:2, which gives the card entry with
    // its three buttons the largest part; the caption columns have no stretch.
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 4);
    grid->setColumnStretch(5, 2);
    grid->setColumnStretch(7, 2);

    // Typed values go to the bill.
    for (QLineEdit* edit : {m_buyerName, m_tel, m_remark}) {
        // editingFinished also comes when the focus leaves without typing. The modified flag,
        // which setText clears, tells typed text from filled text, so passing through a field does
        // not write to the bill.
        const QString column = edit->objectName();
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, column] {
            if (!m_filling && edit->isModified())
                m_bill->SetValue(column, edit->text());
        });
    }
    connect(m_addCode, &QLineEdit::editingFinished, this, [this] {
        if (m_filling || !m_addCode->isModified())
            return;
        // Cleared before the value is written and the message shown: the message takes the focus,
        // which can raise editingFinished a second time, and that call then finds nothing to do.
        m_addCode->setModified(false);
        // The value goes to the bill before the check, so a repeated number is reported but stays
        // in the bill and in the field.
        m_bill->SetValue(QStringLiteral("vhrAddCode"), m_addCode->text());
        if (!DM_Sale->IsAddCodeFree(m_bill->BillId(), m_addCode->text()))
            Messenger().showMessage(QStringLiteral("附加号无效,附加号重复了!"));
    });
    // activated comes from the user's choice and not from setCurrentIndex. Before the first
    // successful show m_shown is false, and a choice is not passed on.
    connect(m_buyerType, &QComboBox::activated, this, [this](int index) {
        if (m_shown && !m_filling)
            m_bill->SetBuyerType(index + 1);
    });
    connect(m_sex, &QComboBox::activated, this, [this](int index) {
        if (!m_filling)
            m_bill->SetValue(QStringLiteral("intBuyerSex"), index + 1);
    });
    // dateChanged is raised by setDate as well, so m_filling is what keeps a date being displayed
    // from being written back. The date is stored with the time 00:00.
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (!m_filling)
            m_bill->SetValue(QStringLiteral("dtmFillDate"), QDateTime(date, QTime(0, 0)));
    });
    return m_header;
}

// The values are display fields outside the tab order. They are not in m_fields; ClearMember finds
// them as the line edits of this panel, so an edit added here for input would be emptied with
// them.
QWidget* TfrmSaleBill::buildMemberPanel()
{
    m_memberPanel = new QGroupBox(QStringLiteral("会员信息"), this);
    m_memberPanel->setObjectName(QStringLiteral("Panel_Member"));
    auto* grid = new QGridLayout(m_memberPanel);
    grid->setContentsMargins(8, 2, 8, 4);
    grid->setVerticalSpacing(3);
    const QStringList captions = {QStringLiteral("卡类型"),   QStringLiteral("卡余额"),
                                  QStringLiteral("可用余额"), QStringLiteral("信用额度"),
                                  QStringLiteral("享受折扣"), QStringLiteral("积分"),
                                  QStringLiteral("积分比"),   QStringLiteral("消费方式"),
                                  QStringLiteral("剩余次数"), QStringLiteral("可用次数")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* value = new QLineEdit(m_memberPanel);
        value->setObjectName(QStringLiteral("Member_") + captions.at(i));
        setReadOnlyLook(value, true);
        value->setFocusPolicy(Qt::NoFocus);
        value->setMinimumWidth(60);
        // Five pairs of caption and value to a row: entry 7 lands in row 7 / 5 = 1, with its
        // caption in column (7 % 5) * 2 = 4 and its value in column 5.
        grid->addWidget(caption(captions.at(i), m_memberPanel), i / 5, (i % 5) * 2);
        grid->addWidget(value, i / 5, (i % 5) * 2 + 1);
    }
    auto* tools = new QHBoxLayout;
    for (const QString& name : {QStringLiteral("顾客消费历史"), QStringLiteral("卡信息"),
                                QStringLiteral("卡账户明细"), QStringLiteral("会员附属记录")}) {
        auto* button = new QToolButton(m_memberPanel);
        button->setText(name);
        button->setAutoRaise(true);
        // For these buttons the caption itself is the key in CommandHandlers, so changing the text
        // cuts the button off from its handler.
        button->setEnabled(CommandHandlers().contains(name));
        connect(button, &QToolButton::clicked, this, [this, name] {
            if (auto h = CommandHandlers().value(name))
                h(*this);
        });
        tools->addWidget(button);
    }
    tools->addStretch(1);
    // The buttons take the third row across the ten columns of the five pairs above.
    grid->addLayout(tools, 2, 0, 1, 10);
    return m_memberPanel;
}

// Both entry forms are built whatever the mode, so their pointers can be used in either; the mode
// decides which one the stack shows and which one the controller works with.
QWidget* TfrmSaleBill::buildEntryArea()
{
    m_entryArea = new QStackedWidget(this);
    m_entryTabs = new QTabWidget(m_entryArea);
    m_entryTabs->setObjectName(QStringLiteral("PageControl_Entries"));
    // Services first, then products. CurrentEntryKind, applySettings and kMergedTab rely on these
    // positions.
    for (bool service : {true, false}) {
        auto* page = new QWidget(m_entryTabs);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->setSpacing(0);
        auto* grid = new QTableView(page);
        grid->setObjectName(service ? QStringLiteral("DBGrid_Service") : QStringLiteral("DBGrid_Product"));
        grid->verticalHeader()->setDefaultSectionSize(22);
        grid->horizontalHeader()->setStretchLastSection(true);
        auto* footer = new QLabel(page);
        footer->setObjectName(service ? QStringLiteral("Footer_Service") : QStringLiteral("Footer_Product"));
        footer->setContentsMargins(6, 2, 6, 2);
        pageLayout->addWidget(grid, 1);
        pageLayout->addWidget(footer);
        auto* entries = new TClassicEntryGrid(service ? 0 : 1, grid, footer);
        // A change of the lines makes the controller add up the bill again; the new totals return
        // through ValuesChanged.
        entries->OnEntriesChanged = [this] { m_bill->TotalsFromEntries(); };
        // The button in the grid runs the same handler as the F9 command and does nothing when
        // none is installed.
        entries->OnEmployeeButton = [this] {
            if (auto h = CommandHandlers().value(QStringLiteral("mnuSaleEntryEmployeeClick")))
                h(*this);
        };
        m_entryTabs->addTab(page, service ? QStringLiteral("〖服务项目〗") : QStringLiteral("【产品销售】"));
        (service ? m_serviceGrid : m_productGrid) = grid;
        (service ? m_serviceEntries : m_productEntries) = entries;
    }
    // The lines of the bills merged into the bill: settled with it, changed
    // only on their own bill.
    auto* mergedPage = new QWidget(m_entryTabs);
    auto* mergedLayout = new QVBoxLayout(mergedPage);
    mergedLayout->setContentsMargins(0, 0, 0, 0);
    // Seven columns in the order of the headings; showMergedLines builds its rows in the same
    // order.
    m_mergedLines = new QStandardItemModel(0, 7, mergedPage);
    m_mergedLines->setHorizontalHeaderLabels(
        {QStringLiteral("单据号"), QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("数量"),
         QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("折后金额")});
    m_mergedGrid = new QTableView(mergedPage);
    m_mergedGrid->setObjectName(QStringLiteral("DBGrid_MergedLines"));
    m_mergedGrid->setModel(m_mergedLines);
    m_mergedGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_mergedGrid->verticalHeader()->setDefaultSectionSize(22);
    m_mergedGrid->horizontalHeader()->setStretchLastSection(true);
    mergedLayout->addWidget(m_mergedGrid);
    m_entryTabs->addTab(mergedPage, QStringLiteral("〖合单项目〗"));
    // Hidden until showMergedLines finds lines to put on it.
    m_entryTabs->setTabVisible(kMergedTab, false);
    m_entryArea->addWidget(m_entryTabs);
    m_itemFrame = new Tfrm_SvrItemInput(m_entryArea);
    m_entryArea->addWidget(m_itemFrame);
    // The cast gives both branches of the choice the same pointer type.
    m_entryArea->setCurrentWidget(m_newMode ? static_cast<QWidget*>(m_itemFrame) : m_entryTabs);
    // In the new mode the controller keeps the lines in the item frame's model, so this has to
    // wait until the frame exists. In the classic mode no model is handed over.
    if (m_newMode)
        m_bill->SetItemModel(m_itemFrame->Model(), m_itemFrame->Operations());
    return m_entryArea;
}

QWidget* TfrmSaleBill::buildTotals()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel_Totals"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 0, 2, 0);
    // Makes one amount field with its caption. The object name is again the bill column. Read-only
    // fields take no focus, so Tab and Enter pass from one editable field to the next.
    const auto figure = [this, panel, row](const QString& column, const QString& text, bool readOnly) {
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(column);
        edit->setAlignment(Qt::AlignRight);
        edit->setMaximumWidth(120);
        QFont f = edit->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.2);
        edit->setFont(f);
        setReadOnlyLook(edit, readOnly);
        if (readOnly)
            edit->setFocusPolicy(Qt::NoFocus);
        m_fields.insert(column, edit);
        row->addWidget(caption(text, panel));
        row->addWidget(edit);
        row->addSpacing(8);
        return edit;
    };
    m_saleTotal = figure(QStringLiteral("decSaleTotal"), QStringLiteral("消费合计"), true);
    m_discountTotal = figure(QStringLiteral("decDiscountTotal"), QStringLiteral("折后合计"), true);
    m_preferential = figure(QStringLiteral("decPreferentialMoney"), QStringLiteral("优惠金额"), false);
    m_preferential->setMaxLength(FieldInput::kMaxNumberLength);
    m_receivable = figure(QStringLiteral("decAccountReceivable"), QStringLiteral("应收金额"), true);
    m_receivable->setStyleSheet(QStringLiteral("color: #d00000;"));
    m_gainRote = figure(QStringLiteral("decGainMoneyRote"), QStringLiteral("提成系数"), false);
    m_gainRote->setMaximumWidth(72);
    m_gainRote->setToolTip(QStringLiteral("系数范围:0.01~1"));
    m_gainRote->setMaxLength(FieldInput::kMaxNumberLength);
    row->addStretch(1);
    // Typed amounts are checked here before they reach the bill; a refused one leaves the bill
    // unchanged.
    connect(m_preferential, &QLineEdit::editingFinished, this, [this] {
        if (m_filling || !m_preferential->isModified())
            return;
        // Needed before the error path below: showBillValues skips an edit that has the focus and
        // is modified, so with the flag still set a refused text would stay in the field after
        // Enter. It also keeps a focus change by the message from starting the check again.
        m_preferential->setModified(false);
        try {
            m_bill->SetPreferentialMoney(
                FieldInput::Money2(m_preferential, QStringLiteral("优惠金额"), -FieldInput::kMaxMoney));
        } catch (const std::exception& e) {
            // The bill keeps its amount; the field shows it again.
            showBillValues();
            Messenger().showMessage(ErrorText(e));
        }
    });
    connect(m_gainRote, &QLineEdit::editingFinished, this, [this] {
        if (m_filling || !m_gainRote->isModified())
            return;
        m_gainRote->setModified(false);
        try {
            // An empty field skips the range check and is passed on as empty, which takes the
            // factor away. Otherwise the number must lie between 0.01 and 1: 0.5 is accepted, 1.5
            // is outside and the field shows the bill's factor again.
            const QString text = m_gainRote->text().trimmed();
            if (!text.isEmpty())
                FieldInput::Number(m_gainRote, QStringLiteral("提成系数"), {0.01, 1});
            m_bill->SetGainFactor(text);
        } catch (const std::exception& e) {
            showBillValues();
            Messenger().showMessage(ErrorText(e));
        }
    });

    auto* people = new QWidget(this);
    auto* grid = new QHBoxLayout(people);
    grid->setContentsMargins(2, 0, 2, 0);
    // Adds a label pair and returns the one for the value, which showBillValues fills. These are
    // plain labels, so nothing here can be edited.
    const auto info = [people, grid](const QString& text) {
        grid->addWidget(new QLabel(text, people));
        auto* value = new QLabel(people);
        value->setMinimumWidth(70);
        QPalette p = value->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 128));
        value->setPalette(p);
        grid->addWidget(value);
        grid->addSpacing(10);
        return value;
    };
    m_fillMan = info(QStringLiteral("制单人"));
    m_createTime = info(QStringLiteral("开单时间"));
    m_accountMan = info(QStringLiteral("结算人"));
    m_accountTime = info(QStringLiteral("结算时间"));
    grid->addStretch(1);

    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(panel);
    v->addWidget(people);
    return box;
}

QWidget* TfrmSaleBill::buildListPane()
{
    m_listPane = new QGroupBox(QStringLiteral("单据列表"), this);
    m_listPane->setObjectName(QStringLiteral("Panel_BillList"));
    m_listPane->setMinimumWidth(220);
    auto* layout = new QVBoxLayout(m_listPane);
    layout->setContentsMargins(4, 4, 4, 4);
    m_billList = new TFram_SaleBillList(m_listPane);
    layout->addWidget(m_billList);
    return m_listPane;
}

// ---------------------------------------------------------------- wiring

void TfrmSaleBill::wireController()
{
    // A bill newly on screen needs its values, its stamps and the buyer's card read again; a mere
    // change of values, below, refreshes just the fields.
    connect(m_bill, &TSaleBillController::BillShown, this, [this] {
        showBillValues();
        showStamps();
        m_buyer->RefreshCard();
    });
    connect(m_bill, &TSaleBillController::ValuesChanged, this, [this] { showBillValues(); });
    connect(m_bill, &TSaleBillController::EditableChanged, this,
            [this](bool editable) { lockControls(editable); });
    connect(m_bill, &TSaleBillController::FocusField, this,
            [this](TSaleBillController::Field field, int column) { focusField(field, column); });
    connect(m_bill, &TSaleBillController::SetFirstFocus, this, [this] { setFirstFocus(); });
    // Only when automatic loading is switched on. A request while the timer is running starts the
    // 5 seconds anew.
    connect(m_bill, &TSaleBillController::StartListRefresh, this, [this] {
        if (DM_Sale->GetIsAutoLoadSaleList())
            m_listTimer->start();
    });
    connect(m_bill, &TSaleBillController::BillDeleted, this, [this] { m_billList->DropDeletedBill(); });
    connect(m_bill, &TSaleBillController::InputAccountMoney, this, [this] { mnuInputAccountMoneyClick(); });
    // Empties the member panel and the card entry. clear does not raise editingFinished, so
    // nothing is written to the bill by it.
    connect(m_bill, &TSaleBillController::ClearMember, this, [this] {
        for (QLineEdit* edit : m_memberPanel->findChildren<QLineEdit*>())
            edit->clear();
        m_cardNo->clear();
    });
    connect(m_bill, &TSaleBillController::ClearCustomerDisplay, this, [] {
        if (DM_CustomerDisplay)
            DM_CustomerDisplay->Clear();
    });
    // An installed input window has precedence. Without one, the item picker is used, and only on
    // a bill that can be edited.
    connect(m_bill, &TSaleBillController::OpenConsumeItemInput, this, [this] {
        if (auto h = CommandHandlers().value(QStringLiteral("ConsumeItemInput"))) {
            h(*this);
            return;
        }
        // Without the keyboard input window: the item picker adds an entry.
        if (!m_bill->IsEditable() || !fm_SelectItemTool)
            return;
        // The picker opens with no starting character and with the item type the frame is showing.
        // A result of 0 or less adds nothing, and the focus goes to the grid in both cases.
        const int itemId = fm_SelectItemTool->PickItem(QChar(), m_itemFrame->Model()->ItemType());
        if (itemId > 0)
            m_itemFrame->AddItem(itemId);
        m_itemFrame->Grid()->setFocus();
    });
}

void TfrmSaleBill::wireItemFrame()
{
    m_itemFrame->SetConnection(DMSys->Connection());
}

// The settlement does not know the widgets; it asks by signals for the focus, the printing and the
// cash drawer, and the window carries them out or passes over what is not available.
void TfrmSaleBill::wireSettle()
{
    TSaleBillSettle* settle = m_settle;
    // Takes the focus from the field being typed in, so that its text is in the bill when the
    // settlement works on it.
    connect(settle, &TSaleBillSettle::PostEditor, this, [this] { postEditor(); });
    // A request to enable the command does not override a void bill; showStamps applies the same
    // condition.
    connect(settle, &TSaleBillSettle::EnableCommand, this, [this](bool enabled) {
        if (QAction* a = m_commands.value(QStringLiteral("mnuAccountClick")))
            a->setEnabled(enabled && !(m_bill->HasBill() && m_bill->IsBackedOut()));
    });
    connect(settle, &TSaleBillSettle::FocusPayment, this, [this] { m_payFrame->FocusPayInput(); });
    // setFocus is skipped while lockControls has the field disabled.
    connect(settle, &TSaleBillSettle::FocusCardNo, this, [this] {
        if (m_cardNo->isEnabled())
            m_cardNo->setFocus();
    });
    connect(settle, &TSaleBillSettle::FocusNewBill, this, [this] {
        if (QAction* a = m_commands.value(QStringLiteral("mnuNewClick")))
            for (QObject* w : a->associatedObjects())
                if (auto* button = qobject_cast<QWidget*>(w); button && button->isVisible())
                    button->setFocus();
    });
    // The controller keeps this pointer until the destructor of the window takes it back.
    m_bill->SetCashier(this);
    connect(settle, &TSaleBillSettle::OpenCashDrawer, this, [] {
        if (DMBillPrint)
            DMBillPrint->OpenCashDrawer();
    });
    // An error while rendering or printing ends here as a message. It must not leave the slot,
    // since Qt does not carry exceptions through signal calls, and it does not undo what the
    // settlement has done.
    connect(settle, &TSaleBillSettle::PrintReceipt, this, [this] {
        if (!DMBillPrint)
            return;
        try {
            BillPrinter::PrintOrPreview(DMBillPrint->RenderSaleBill(m_bill->BillId()),
                                        DM_Sale->GetSalePrintCopies(), this);
        } catch (const std::exception& e) {
            Messenger().showMessage(QStringLiteral("小票打印失败: ") + ErrorText(e));
        }
    });
    connect(settle, &TSaleBillSettle::PrintVisualCard, this, [this] {
        if (auto h = CommandHandlers().value(QStringLiteral("mnuPrintVisualCardClick")))
            h(*this);
    });
}

// Hands the question to the password window with this window as its parent. The checker is moved
// on, so the local one is empty afterwards.
bool TfrmSaleBill::AskPassword(int mode, int fingerprintOwnerId, TChecker checker, int defaultId,
                               const QString& caption, const QString& purview)
{
    return TfrmInputPSW::AskPassword(mode, fingerprintOwnerId, std::move(checker), defaultId, caption,
                                     purview, this);
}

// This is the visibility set on the action in buildMenus, not whether its menu is open at the
// moment.
bool TfrmSaleBill::VisualCardPrintVisible() const
{
    QAction* a = m_commands.value(QStringLiteral("mnuPrintVisualCardClick"));
    return a && a->isVisible();
}

// Applies the settings that hold for the whole life of the window. It needs the finished widgets,
// and the commission method the constructor put into the controller.
void TfrmSaleBill::applySettings()
{
    // 212: the card number can only be swiped; 213: the date is given.
    setReadOnlyLook(m_cardNo, DM_Sale->GetIsOnlySwipeCardOfSale());
    m_date->setReadOnly(DM_Sale->GetSaleBillDateIsReadOnly());
    m_commands.value(QStringLiteral("mnuHelpClick"))->setVisible(DMSys->IsHelpVisible());
    // The command that renumbers the bills is offered to the user with id 1 alone.
    m_commands.value(QStringLiteral("mnuInitAotoSaleCodeClick"))
        ->setVisible(DMSys->CurrentUser().UserID.trimmed() == QLatin1String("1"));
    TSvrItemEntryModel* model = m_itemFrame->Model();
    if (m_newMode) {
        m_unionButton->show();
        m_topButtons->setFixedHeight(70);
        QAction* employees = m_commands.value(QStringLiteral("mnuSaleEntryEmployeeClick"));
        // Disabled as well as hidden, so its key F9 does nothing in the new mode.
        employees->setVisible(false);
        employees->setEnabled(false);
        m_itemFrame->SetPriceEditable(!DM_Sale->GetIsPriceReadOnly());
        m_itemFrame->SetShowItemNote(DM_Sale->GetShowItemNote());
        model->costReducesTurnover = DM_Sale->GetIsItemCostCalcTurnover();
        model->SetShowGainParams(DM_Sale->GetCanShowGainParam());
        // Compared as text: the value "1" switches the sharing on, and other values, as well as
        // the controller's default when there is no DM_Employee, are judged by the same test.
        model->splitByShares = m_bill->calcItemGainType == QLatin1String("1");
        // Without the employee module the three modes keep the values the model starts with.
        if (DM_Employee) {
            model->turnoverBaseMode = DM_Employee->TurnoverBaseMoneyMode();
            model->costBaseMode = DM_Employee->CostBaseMoneyMode();
            model->gainBaseMode = DM_Employee->GainBaseMoneyMode();
        }
        // Setting 2 starts with type 2 and other values with type 1. The classic branch makes the
        // same choice with tab 1 or tab 0.
        m_itemFrame->SetItemType(DM_Sale->GetSaleBillStartItemMode() == 2 ? 2 : 1);
    } else {
        m_unionButton->hide();
        // Hiding the button does not touch the entry in the bill menu, so the command itself is
        // disabled too.
        m_commands.value(QStringLiteral("btnUnionBillClick"))->setEnabled(false);
        // Small icons with the text beside them need less height than the 70 pixels of the new
        // mode, where the text stands below.
        m_topButtons->setFixedHeight(40);
        for (QToolBar* tools : m_topButtons->findChildren<QToolBar*>()) {
            tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            tools->setIconSize(QSize(16, 16));
        }
        m_entryTabs->setCurrentIndex(DM_Sale->GetSaleBillStartItemMode() == 2 ? 1 : 0);
        for (TClassicEntryGrid* entries : {m_serviceEntries, m_productEntries})
            entries->SetPriceReadOnly(DM_Sale->GetIsPriceReadOnly());
    }
}

// ---------------------------------------------------------------- showing

void TfrmSaleBill::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events come again, for instance after the window was minimised; the set-up below is
    // done once. m_shown is set further down, so a window that could not start a bill tries again
    // with its next show.
    if (m_shown)
        return;
    setReadOnlyLook(m_tel, DM_Sale->GetBuyerTelReadOnly());
    // The rate is the money of one exchange divided by the points it costs, that is, the money for
    // a single point.
    m_payFrame->SetPointsRate(DM_Sale->GetCentExchangeMoney() / DM_Sale->GetCentExchangeIntegral());
    m_payFrame->SetCouponConversion(DM_Sale->GetMoneyTicketPayBeforeDiscount());
    if (!m_newMode) {
        m_serviceEntries->RefreshPickList();
        m_productEntries->RefreshPickList();
    }
    // Without the right conditions for a bill the window stays open but locked, and no new bill is
    // started.
    if (!m_bill->CanStartBill()) {
        lockControls(false);
        return;
    }
    m_shown = true;
    // Runs from the event loop, after the show event has been dealt with, so the new bill starts
    // in a window that is on screen. With this as context the call is dropped if the window is
    // gone by then.
    QTimer::singleShot(1, this, [this] {
        m_commands.value(QStringLiteral("mnuConsumeItemInputClick"))->setEnabled(m_newMode);
        mnuNewClick();
    });
}

// Fills the fields from the bill. A field that has the focus and holds typed text is left as it
// is, so a refresh caused by another field does not wipe out what the user is typing.
void TfrmSaleBill::showBillValues()
{
    // Set for the whole fill, because some widgets report a change made by the program just as one
    // made by hand; without it setDate would write the date back to the bill.
    m_filling = true;
    const auto text = [this](const QString& column) { return m_bill->Value(column).toString(); };
    m_billCode->setText(m_bill->HasBill() ? QStringLiteral("单据号：") + text(QStringLiteral("vhrBillCode"))
                                          : QString());
    for (QLineEdit* edit : {m_addCode, m_buyerCode, m_buyerName, m_tel, m_cardCode, m_remark}) {
        if (!edit->hasFocus() || !edit->isModified())
            edit->setText(text(edit->objectName()));
    }
    const int buyerType = m_bill->Value(QStringLiteral("intBuyerType")).toInt();
    // Types 1 to 4 map to the entries 0 to 3, so a member, type 3, selects index 2. A missing or
    // unknown type gives -1, which leaves the box empty.
    m_buyerType->setCurrentIndex(buyerType >= 1 && buyerType <= 4 ? buyerType - 1 : -1);
    const int sex = m_bill->Value(QStringLiteral("intBuyerSex")).toInt();
    m_sex->setCurrentIndex(sex == 1 || sex == 2 ? sex - 1 : -1);
    // If the bill has no readable date, the field keeps the one it shows.
    const QDateTime date =
        QDateTime::fromString(text(QStringLiteral("dtmFillDate")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (date.isValid())
        m_date->setDate(date.date());
    // Without a bill the totals read 0, as on a new bill.
    const bool hasBill = m_bill->HasBill();
    // The preferential amount is the exception among the four: it shows the controller's value
    // with or without a bill, and is blank when that is null.
    for (QLineEdit* edit : {m_saleTotal, m_discountTotal, m_preferential, m_receivable}) {
        const QVariant value = m_bill->Value(edit->objectName());
        if (!edit->hasFocus() || !edit->isModified())
            edit->setText(moneyText(hasBill || edit == m_preferential ? value : QVariant(0)));
    }
    // Null leaves the field empty, which is also how the user clears the factor; 0.5 reads 0.50.
    const QVariant rote = m_bill->Value(QStringLiteral("decGainMoneyRote"));
    if (!m_gainRote->hasFocus() || !m_gainRote->isModified())
        m_gainRote->setText(rote.isNull() ? QString() : QString::number(rote.toDouble(), 'f', 2));
    m_fillMan->setText(text(QStringLiteral("vhrFillMan")));
    m_createTime->setText(timeText(m_bill->Value(QStringLiteral("dtmCreateTime"))));
    m_accountMan->setText(text(QStringLiteral("vhrAccountMan")));
    m_accountTime->setText(timeText(m_bill->Value(QStringLiteral("dtmAccountTime"))));
    // A member's name comes from the card; other buyers' names are typed.
    setReadOnlyLook(m_buyerName, buyerType == 3);
    updateBuyerTools();
    // Cleared last, after the buyer tools are updated as well; from here on changes count as
    // typing again.
    m_filling = false;
}

// An empty code means that the bill is not merged into another one. The stamps are independent of
// each other, so a merged bill that is settled shows both.
void TfrmSaleBill::showStamps()
{
    const QString parentCode = m_bill->MergedIntoCode();
    m_mergedStamp->setText(QStringLiteral("已合单到【%1】").arg(parentCode));
    m_mergedStamp->setVisible(!parentCode.isEmpty());
    if (!m_newMode)
        showMergedLines();
    // HasBill is asked first, so the state of a bill is not read when there is none.
    m_settledStamp->setVisible(m_bill->HasBill() && m_bill->IsSettled());
    m_voidStamp->setVisible(m_bill->HasBill() && m_bill->IsBackedOut());
    // A void bill is never settled.
    if (QAction* settle = m_commands.value(QStringLiteral("mnuAccountClick")))
        settle->setEnabled(!(m_bill->HasBill() && m_bill->IsBackedOut()));
}

void TfrmSaleBill::showMergedLines()
{
    // Removes the rows and keeps the headings, which clear would take away as well.
    m_mergedLines->removeRows(0, m_mergedLines->rowCount());
    // Maps bill ids to their codes for the first column. The merged bills are read just when there
    // are lines to show; a line whose bill is not among them gets an empty code.
    QHash<int, QString> codes;
    const QList<TSaleEntry>& lines = DM_Sale->ClassicMergedLines();
    if (!lines.isEmpty() && m_bill->BillId() > 0)
        for (const TUnionBills::TBill& bill : TUnionBills(DMSys->Connection()).MergedBills(m_bill->BillId()))
            codes.insert(bill.id, bill.code);
    for (const TSaleEntry& e : lines) {
        QList<QStandardItem*> row;
        // The seven texts follow the headings set in buildEntryArea.
        for (const QString& text :
             {codes.value(e.intBillID), e.vhrItemCode, e.vhrItemName,
              TrimmedNumberText(QString::number(e.decAmount, 'f', 2)), e.decPrice.toString(2),
              e.decTotal.toString(2), e.decDiscountTotal.toString(2)})
            row << new QStandardItem(text);
        // Columns 3 to 6, from the amount on, hold numbers and are aligned to the right.
        for (int c = 3; c < row.size(); ++c)
            row.at(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The model owns the items from here on and deletes them with their rows.
        m_mergedLines->appendRow(row);
    }
    m_entryTabs->setTabVisible(kMergedTab, !lines.isEmpty());
}

// Opens or locks the fields as the controller reports the bill editable or not. Navigation,
// printing and the list are left alone, so a locked bill can still be looked at and left.
void TfrmSaleBill::lockControls(bool editable)
{
    // Widgets placed through the nested layouts are direct children of the header too, so the card
    // and name rows are included, while the inner parts of combo boxes are left to their owners.
    for (QWidget* w : m_header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->setEnabled(editable);
    for (QLineEdit* edit : {m_preferential, m_gainRote})
        edit->setEnabled(editable);
    if (!m_newMode) {
        m_serviceEntries->SetEditable(editable);
        m_productEntries->SetEditable(editable);
    }
    // The frame stays enabled on a locked bill when its payment is read-only: the payment then
    // guards itself and can still be looked through.
    m_payFrame->setEnabled(editable || m_payFrame->Payment().IsReadOnly());
    // Saving needs an editable bill; the item input needs the new mode as well. On an editable
    // classic bill the first is enabled and the second is not.
    for (const QString& name : {QStringLiteral("mnuSaveClick"), QStringLiteral("mnuConsumeItemInputClick")})
        if (QAction* a = m_commands.value(name))
            a->setEnabled(editable && (name != QLatin1String("mnuConsumeItemInputClick") || m_newMode));
}

// Brings the cursor to the field the controller names. A disabled target is left without the
// focus.
void TfrmSaleBill::focusField(TSaleBillController::Field field, int column)
{
    QWidget* target = nullptr;
    switch (field) {
    case TSaleBillController::DateField:
        target = m_date;
        break;
    case TSaleBillController::AddCodeField:
        target = m_addCode;
        break;
    case TSaleBillController::BuyerTypeField:
        target = m_buyerType;
        break;
    case TSaleBillController::PreferentialField:
        target = m_preferential;
        break;
    case TSaleBillController::ServiceGrid:
    case TSaleBillController::ProductGrid: {
        const bool service = field == TSaleBillController::ServiceGrid;
        QTableView* grid = service ? m_serviceGrid : m_productGrid;
        // The grid's parent is its tab page, as built in buildEntryArea. The page is brought to
        // the front first, since a grid on a hidden page could not receive keys.
        m_entryTabs->setCurrentWidget(grid->parentWidget());
        TBatchDataSet* entries = service ? DM_Sale->ServiceEntries() : DM_Sale->ProductEntries();
        (void)column;
        // The cell chosen is the item column in the current row of the dataset; the column passed
        // in is not used. With no current row the grid gets the focus without a change of cell.
        const int c = entries->FieldIndex(TClassicEntryGrid::ItemField());
        if (entries->CurrentRow() >= 0 && c >= 0)
            grid->setCurrentIndex(grid->model()->index(entries->CurrentRow(), c));
        target = grid;
        break;
    }
    case TSaleBillController::NoField:
        break;
    }
    if (target && target->isEnabled())
        target->setFocus();
}

void TfrmSaleBill::setFirstFocus()
{
    QWidget* target = m_buyerType;
    // The setting for the card number takes precedence over the first focus setting. Of the
    // latter, 1 is the date, 2 the additional number and 4 the card entry; other values leave the
    // buyer type.
    if (DM_Sale->GetSaleBillCardNONewPOS()) {
        target = m_cardNo;
    } else {
        switch (DM_Sale->GetSaleBillFirstFocus()) {
        case 1:
            target = m_date;
            break;
        case 2:
            target = m_addCode;
            // Puts the cursor behind the text without selecting it, so typing adds to the number
            // instead of replacing it.
            m_addCode->end(false);
            break;
        case 4:
            target = m_cardNo;
            break;
        default:
            break;
        }
    }
    if (target->isEnabled() && target->isVisible())
        target->setFocus();
}

// ---------------------------------------------------------------- commands

void TfrmSaleBill::mnuNewClick()
{
    m_bill->NewBill();
}

void TfrmSaleBill::mnuSaveClick()
{
    // A shortcut does not move the focus, so the text still being typed has to be written to the
    // bill before it is saved.
    postEditor();
    m_bill->Save();
}

void TfrmSaleBill::mnuAccountClick()
{
    // There is no postEditor here; the settlement asks for it through its PostEditor signal.
    m_settle->Settle();
}

void TfrmSaleBill::mnuInputAccountMoneyClick()
{
    // A settled or void bill takes no more payment.
    if (m_bill->HasBill() && (m_bill->IsSettled() || m_bill->IsBackedOut()))
        return;
    // Moving the focus to the remark finishes the field being edited, so its value is in the bill
    // before the card and the payment are looked at.
    if (m_remark->isEnabled() && m_remark->isVisible())
        m_remark->setFocus();
    // The payment shows the card as it is now.
    m_settle->CardBalancesMoved();
    m_payFrame->FocusPayInput();
}

void TfrmSaleBill::mnuConsumeItemInputClick()
{
    m_bill->ConsumeItemInput();
}

void TfrmSaleBill::mnuExitClick()
{
    // Goes through closeEvent, so leaving by the menu asks about unsaved changes too.
    close();
}

void TfrmSaleBill::LoadBill(int billId)
{
    m_bill->LoadBill(billId);
}

// Taking the focus away makes a line edit raise editingFinished, and its handler then writes the
// text to the bill. Returns the widget that had the focus, so that the caller can give it back, or
// null when the focus was outside this window.
QWidget* TfrmSaleBill::postEditor()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !inside(focus, this))
        return nullptr;
    focus->clearFocus();
    return focus;
}

// True means that the bill on screen may be left. The widget is held in a QPointer because a cell
// editor of a grid can be deleted once it loses the focus; the pointer is then null and nothing is
// restored.
bool TfrmSaleBill::AskSaveCurrent()
{
    // What is being typed is a part of the bill the question is about.
    const QPointer<QWidget> typedIn = postEditor();
    const bool go = m_bill->AskSaveCurrent();
    // Staying with the bill puts the cursor back where the user was typing.
    if (!go && typedIn)
        typedIn->setFocus();
    return go;
}

// 0 for services and 1 for products. In the new mode item type 2 means products; in the classic
// mode the tab decides, and the tab of merged lines counts as 0.
int TfrmSaleBill::CurrentEntryKind() const
{
    if (m_newMode)
        return m_itemFrame->Model()->ItemType() == 2 ? 1 : 0;
    return m_entryTabs->currentIndex() == 1 ? 1 : 0;
}

// An id of 0 or less, as when there is no bill in that direction, does nothing and does not raise
// the save question.
void TfrmSaleBill::navigate(int billId)
{
    if (billId > 0 && AskSaveCurrent())
        LoadBill(billId);
}

void TfrmSaleBill::RefreshPaymentFrame()
{
    m_bill->ResetPayment();
}

void TfrmSaleBill::onCardEvent()
{
    // Only the active cashier window takes the card in the reader.
    if (isActiveWindow() && dm_CardDevice)
        m_buyer->CardDeviceChanged(dm_CardDevice->IsCardPresent(), dm_CardDevice->IsSystemCard(),
                                   dm_CardDevice->CardNo());
}

// ---------------------------------------------------------------- closing

void TfrmSaleBill::closeEvent(QCloseEvent* event)
{
    // An ignored close event keeps the window open.
    if (!AskSaveCurrent()) {
        event->ignore();
        return;
    }
    // Set before the base class is called, because QDialog::closeEvent calls reject, which would
    // otherwise ask the question a second time.
    m_closing = true;
    QDialog::closeEvent(event);
}

// Esc comes here directly, without a close event, so the question is asked here as well unless
// closeEvent has already done it. An answer to stay leaves the window open.
void TfrmSaleBill::reject()
{
    // Esc and the window's close button go through the save question.
    if (m_closing || AskSaveCurrent()) {
        m_closing = true;
        QDialog::reject();
    }
}

// ---------------------------------------------------------------- keys

bool TfrmSaleBill::eventFilter(QObject* watched, QEvent* event)
{
    // A key press that is not accepted travels on to the parent widgets, and the filter sees it at
    // each stop. Taking it only at the focus widget, or at the window when nothing has the focus,
    // handles it once. The type test comes before the cast, since window objects that are not
    // widgets receive keys too.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isActiveWindow() &&
        static_cast<QWidget*>(watched)->window() == this &&
        (watched == QApplication::focusWidget() || (!QApplication::focusWidget() && watched == this)))
        return handleKey(watched, static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

// Returning true swallows the key, false lets it go on to the widget. The two command keys are
// tested first, so they work in whichever field has the focus, and a character that matches one is
// not typed into it.
bool TfrmSaleBill::handleKey(QObject* watched, QKeyEvent* key)
{
    const int code = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (TSaleBillController::IsVirtualKey(DM_Sale->GetConsumeItemInputKV(), code, mods)) {
        mnuConsumeItemInputClick();
        return true;
    }
    if (TSaleBillController::IsVirtualKey(kSettleVirtualKey, code, mods)) {
        mnuAccountClick();
        return true;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (code == Qt::Key_Return || code == Qt::Key_Enter) {
        if (qobject_cast<QAbstractItemView*>(widget) == nullptr &&
            qobject_cast<QComboBox*>(widget->parent()) &&
            static_cast<QComboBox*>(widget->parent())->view() == widget)
            return false;
        if (m_newMode) {
            // The item frame's grids take Enter themselves.
            if (inside(widget, m_itemFrame) && (qobject_cast<QAbstractItemView*>(widget) ||
                                                qobject_cast<QAbstractItemView*>(widget->parentWidget())))
                return false;
            // In the new mode Enter moves to the next field of the tab order.
            focusNextChild();
        } else {
            // In the classic mode the widget itself gets a Tab, so a grid can move between its
            // cells in its own way. The new event passes this filter again, but as a Tab it does
            // not reach this branch, so there is no loop. sendEvent delivers at once and does not
            // take ownership, so the event can live on the stack.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(widget, &tab);
        }
        // Enter is used up here and does not reach the dialog, where it could press a default
        // button.
        return true;
    }
    // The arrows leave a header field only at its ends: with three characters in it, Right moves
    // on from position 3 but just moves the cursor at position 2. In an empty field both arrows
    // leave. With text selected, the edit keeps the key, and widgets other than line edits use
    // their arrows themselves.
    if ((code == Qt::Key_Left || code == Qt::Key_Right) && mods == Qt::NoModifier &&
        inside(widget, m_header)) {
        if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && !edit->hasSelectedText()) {
            if (code == Qt::Key_Left && edit->cursorPosition() == 0) {
                focusPreviousChild();
                return true;
            }
            if (code == Qt::Key_Right && edit->cursorPosition() == edit->text().size()) {
                focusNextChild();
                return true;
            }
        }
    }
    return false;
}
