/*
 * Shows the business figures of a date range in six small grids, exports them as one sheet, sends
 * a text message with them, and has a second window that recalculates days. The constructor builds
 * the grids through addGroup, which files each model and view under the group's title;
 * BuildSummary, ValueOf and exportClicked find them by that title. Showing the window queues a
 * click on the fetch button, which leads through refreshClicked to BuildSummary. BuildSummary
 * collects figures from DM_Business_Day by figure number, writes them into rows by row code, and
 * composes the message text last, so smsClicked depends on an earlier run.
 */
#include "reports/ui/frmSaleStatus.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/SmsSend.h"
#include "core/dm_Common.h"
#include "core/ui/GridColumnKind.h"
#include "reports/DM_Business_Day.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace {

// These titles are the box captions and also the keys of m_tables and m_grids, so every lookup
// must use the same constant. They are not the names in the export: that one takes the type name
// given to addGroup, for example 会员 for this window's 会员管理.
const QString kSaleGroup = QStringLiteral("前台收银");
const QString kMemberGroup = QStringLiteral("会员管理");
const QString kExpenseGroup = QStringLiteral("开支管理");
const QString kCreditGroup = QStringLiteral("挂账还款");
const QString kMaterialGroup = QStringLiteral("库存管理");
const QString kFooterGroup = QStringLiteral("合计");

// Both roles sit on the number cell of a row. The code identifies the row within its group only:
// 22 is 应收合计 in the sale group and 总计 in the footer group.
constexpr int kCodeRole = Qt::UserRole + 1;
constexpr int kTypeRole = Qt::UserRole + 2;

// Rounds before looking at the sign, so an amount such as -0.001 reads ￥0.00 and not -￥0.00. The
// minus goes before the currency sign: -1234.5 becomes -￥1,234.50. The fixed locale keeps the
// separators the same on every machine.
QString moneyTextSaleStatus(Money m)
{
    const Money r = m.rounded2();
    const QString digits =
        QLocale(QLocale::English, QLocale::UnitedStates).toString(qAbs(r.toDouble()), 'f', 2);
    return (r < Money() ? QStringLiteral("-￥") : QStringLiteral("￥")) + digits;
}

// Counts travel in the same Money map as the amounts; the cast drops any fraction instead of
// rounding it.
QString countTextSaleStatus(Money m)
{
    return QString::number(qint64(m.toDouble()));
}

// Widens the value column of a summary grid to its widest text (never
// below the 100 pixels it starts with); the grid keeps showing every
// column without scrolling.
void fitValueColumnSaleStatus(QTableView* view)
{
    const QAbstractItemModel* model = view->model();
    const QFontMetrics fm(view->font());
    // Starts from 100 and not from the present width, so a column widened for one range shrinks
    // again when the next range has shorter values. The 16 pixels are room around the text.
    int needed = 100;
    for (int r = 0; r < model->rowCount(); ++r)
        needed = qMax(needed, fm.horizontalAdvance(model->index(r, 2).data().toString()) + 16);
    if (needed == view->columnWidth(2))
        return;
    view->setColumnWidth(2, needed);
    // The view has a fixed width and no scroll bars, so it must grow with its column or the values
    // would be cut off. For a value column of 130 that is 30 + 124 + 130 = 284 pixels plus the
    // frame on both sides.
    view->setFixedWidth(view->columnWidth(0) + view->columnWidth(1) + needed + 2 * view->frameWidth());
}

QDateEdit* dateEditSaleStatus(QWidget* parent, const QString& name)
{
    auto* e = new QDateEdit(parent);
    e->setObjectName(name);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return e;
}

} // namespace

TfrmSaleStatus::TfrmSaleStatus(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSaleStatus"));
    setWindowTitle(QStringLiteral("经营状况"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    QMenu* menu = menuBar->addMenu(QStringLiteral("操作"));
    QAction* refresh = menu->addAction(QStringLiteral("刷新经营状况"));
    refresh->setObjectName(QStringLiteral("mnuBusiness_Day_Ref"));
    connect(refresh, &QAction::triggered, this, &TfrmSaleStatus::openDayRefresh);
    layout->setMenuBar(menuBar);

    auto* columns = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    columns->addLayout(left);
    columns->addLayout(right);
    // Each pair is a row code and its label. The rows appear in the order listed, and BuildSummary
    // fills them by code, so they can be moved freely; a new code also needs an entry there or its
    // value stays blank. The codes are not the figure numbers: code 32 shows figure 9.
    addGroup(kSaleGroup, QStringLiteral("前台收银"),
             {{1, "现金消费："},
              {2, "卡内消费："},
              {3, "积分消费："},
              {4, "次卡消费："},
              {5, "优惠券消费："},
              {6, "银行卡消费："},
              {7, "会员挂账消费："},
              {8, "消费免单："},
              {32, "计次结算账户额："},
              {33, "计次结算实收额："},
              {22, "应收合计："},
              {23, "优惠金额合计："},
              {24, "服务折后合计："},
              {25, "产品折后合计："},
              {9, "总 客 数："},
              {10, "女 客 数："},
              {11, "男 客 数："},
              {26, "客 单 价："},
              {12, "会 员 数："}},
             left);
    addGroup(kMemberGroup, QStringLiteral("会员"),
             {{13, "存款实收："},
              {14, "存款实收_现金："},
              {15, "存款实收_银行卡："},
              {16, "存款实收_会员挂账："},
              {17, "存款实收_免单："},
              {27, "存款实收_优惠券："},
              {18, "取款金额："}},
             right);
    addGroup(kExpenseGroup, QStringLiteral("店内收支"), {{1, "店内支出金额："}, {2, "店内收入金额："}},
             right);
    addGroup(kCreditGroup, QStringLiteral("挂账还款"),
             {{29, "挂账还款_现金："}, {30, "挂账还款_银行卡："}, {31, "挂账还款_免单："}}, right);
    addGroup(kMaterialGroup, QStringLiteral("库存管理"), {{1, "顾客退货："}}, right);
    right->addStretch();
    layout->addLayout(columns);

    // The totals and their formulas.
    auto* footerRow = new QHBoxLayout();
    auto* footerColumn = new QVBoxLayout();
    addGroup(kFooterGroup, QStringLiteral("合计"), {{20, "现金合计："}, {21, "银行卡合计："}, {22, "总计："}},
             footerColumn);
    footerColumn->addStretch();
    footerRow->addLayout(footerColumn);
    auto* formulas = new QGridLayout();
    formulas->addWidget(new QLabel(QStringLiteral("计算公式："), this), 0, 0);
    formulas->addWidget(new QLabel(QStringLiteral("现金合计＝"), this), 1, 0, Qt::AlignTop);
    // The formulas are label text and compute nothing. The totals arrive ready made as figures 33
    // to 35, so a change in how they are worked out must be repeated in these texts.
    formulas->addWidget(new QLabel(QStringLiteral("现金消费＋存款实收_现金\n＋挂账还款_现金＋店内收入\n"
                                                  "－取款金额－店内支出－顾客退货"),
                                   this),
                        1, 1);
    formulas->addWidget(new QLabel(QStringLiteral("总    计＝"), this), 1, 2, Qt::AlignTop);
    formulas->addWidget(
        new QLabel(QStringLiteral("现金消费＋卡内消费\n＋积分消费＋优惠券消费\n"
                                  "＋银行卡消费＋计次结算实收额\n＋挂账还款_现金＋挂账还款_银行卡\n"
                                  "＋存款实收＋店内收入\n－存款实收_免单－取款金额\n"
                                  "－店内支出－顾客退货"),
                   this),
        1, 3);
    formulas->setColumnStretch(4, 1);
    // Reaches only the labels created so far, which are those of the formulas; the info line and
    // the date labels below are made later and keep their own alignment.
    for (QLabel* label : findChildren<QLabel*>())
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    footerRow->addLayout(formulas, 1);
    layout->addLayout(footerRow);

    auto* bottom = new QHBoxLayout();
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lbl_info"));
    bottom->addWidget(m_info, 1);
    bottom->addWidget(new QLabel(QStringLiteral(" 从 "), this));
    m_begin = dateEditSaleStatus(this, QStringLiteral("DBDTEH_Find"));
    bottom->addWidget(m_begin);
    bottom->addWidget(new QLabel(QStringLiteral(" 到 "), this));
    m_end = dateEditSaleStatus(this, QStringLiteral("DBDTEH_FindEnd"));
    bottom->addWidget(m_end);
    const auto button = [&](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Keeps Enter from pressing a button in this dialog; keyPressEvent decides what Enter does
        // in the date fields.
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    QPushButton* exit = button(QStringLiteral("退出"), QStringLiteral("btnCancel"));
    QPushButton* exportButton = button(QStringLiteral("导出Excel"), QStringLiteral("btnExport"));
    // Kept in a member because showEvent and keyPressEvent click it from code and refreshClicked
    // disables it during a run.
    m_btnRef = button(QStringLiteral("提取数据"), QStringLiteral("btnRef"));
    QPushButton* sms = button(QStringLiteral("发送给老板"), QStringLiteral("btnSMS"));
    layout->addLayout(bottom);

    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(exportButton, &QPushButton::clicked, this, &TfrmSaleStatus::exportClicked);
    connect(m_btnRef, &QPushButton::clicked, this, &TfrmSaleStatus::refreshClicked);
    connect(sms, &QPushButton::clicked, this, &TfrmSaleStatus::smsClicked);
    // The window always takes the size its contents ask for, so it follows when
    // fitValueColumnSaleStatus widens a grid, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Builds one group: a box with a three-column grid of number, item and value, the values still
// empty. Model and view belong to the box; the maps only point at them. A title must be used once,
// since a second group under it would replace the first in the maps.
QTableView* TfrmSaleStatus::addGroup(const QString& title, const QString& typeName,
                                     const QList<QPair<int, QString>>& rows, QBoxLayout* target)
{
    auto* box = new QGroupBox(title, this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    auto* model = new QStandardItemModel(0, 3, box);
    model->setHorizontalHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("项目"), QStringLiteral("统计值")});
    for (int i = 0; i < rows.size(); ++i) {
        auto* number = new QStandardItem(QString::number(i + 1));
        number->setTextAlignment(Qt::AlignCenter);
        number->setData(rows[i].first, kCodeRole);
        // Only the first row carries the type name, so the exported sheet names each group once
        // and leaves the cells below it blank.
        number->setData(i == 0 ? typeName : QString(), kTypeRole);
        auto* item = new QStandardItem(rows[i].second);
        auto* value = new QStandardItem();
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model->appendRow({number, item, value});
    }
    auto* view = new QTableView(box);
    view->setObjectName(QStringLiteral("DBGEh_") + title);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->verticalHeader()->hide();
    // The fixed height set below counts on these 20 pixels per row: the 19 sale rows take 380
    // pixels plus header and frame. Change both together, as there is no scroll bar to reach a
    // hidden row.
    view->verticalHeader()->setDefaultSectionSize(20);
    view->setColumnWidth(0, 30);
    view->setColumnWidth(1, 124);
    view->setColumnWidth(2, 100);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row shows without scrolling.
    view->setFixedSize(30 + 124 + 100 + 2 * view->frameWidth(),
                       view->horizontalHeader()->sizeHint().height() + 20 * int(rows.size()) +
                           2 * view->frameWidth());
    boxLayout->addWidget(view, 0, Qt::AlignTop);
    target->addWidget(box);
    m_tables.insert(title, model);
    m_grids.insert(title, view);
    m_typeNames.insert(title, typeName);

    // The rows that enter the cash total: blue adds, fuchsia subtracts.
    const auto colour = [&](int code, const QColor& c) {
        // Searches by code and not by row position, so the colours stay with their items when rows
        // are reordered. BuildSummary later replaces only the text and the kind of a value cell,
        // which leaves the colour in place.
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->item(r, 0)->data(kCodeRole).toInt() == code) {
                model->item(r, 1)->setForeground(c);
                model->item(r, 2)->setForeground(c);
            }
        }
    };
    const QColor blue(Qt::blue), fuchsia(255, 0, 255);
    // The group has to be checked as well as the code: code 1 is cash sales here, but money paid
    // out in the expense group and returned goods in the material group. The seven coloured rows
    // are the seven terms of the cash formula, four added and three subtracted.
    if (title == kSaleGroup)
        colour(1, blue);
    if (title == kMemberGroup) {
        colour(14, blue);
        colour(18, fuchsia);
    }
    if (title == kExpenseGroup) {
        colour(2, blue);
        colour(1, fuchsia);
    }
    if (title == kCreditGroup)
        colour(29, blue);
    if (title == kMaterialGroup)
        colour(1, fuchsia);
    return view;
}

void TfrmSaleStatus::Execute()
{
    TfrmSaleStatus window;
    window.m_info->clear();
    const QDate today = DMSys->GetNow().date();
    // The range must be set before exec, because the click queued by showEvent reads these dates.
    // The window opens on a single day.
    window.SetRange(today, today);
    window.exec();
}

// Changes only the date fields; the grids keep their values until the next fetch.
void TfrmSaleStatus::SetRange(const QDate& begin, const QDate& end)
{
    m_begin->setDate(begin);
    m_end->setDate(end);
}

// Returns the text as displayed, currency sign included. The result is empty for an unknown group
// or code, and also before the first fetch has filled the grid.
QString TfrmSaleStatus::ValueOf(const QString& group, int code) const
{
    const QStandardItemModel* model = m_tables.value(group);
    if (!model)
        return QString();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->item(r, 0)->data(kCodeRole).toInt() == code)
            return model->item(r, 2)->text();
    }
    return QString();
}

void TfrmSaleStatus::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can receive more than one show event; only the first one fetches, so showing it
    // again does not repeat the queries.
    if (!m_shown) {
        m_shown = true;
        // Once the window is up: the waiting window lets events through, and
        // the window closed meanwhile (Esc) must end its modal loop.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                m_btnRef->click();
        });
    }
}

void TfrmSaleStatus::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (m_begin->hasFocus() || m_end->hasFocus())) {
        // A click on a disabled button does nothing, so Enter during a running fetch has no
        // effect. The return keeps the key from the dialog's own handling.
        m_btnRef->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Runs BuildSummary behind the waiting window and restores the button on both the normal and the
// failing path.
void TfrmSaleStatus::refreshClicked()
{
    // Must come before the waiting window, which lets events through: a second click could
    // otherwise start another fetch inside this one.
    m_btnRef->setEnabled(false);
    DMSys->ShowWaitingText(QStringLiteral("正在组织数据，请稍等... ..."));
    try {
        BuildSummary();
    } catch (const std::exception& e) {
        m_btnRef->setEnabled(true);
        // The waiting window goes first so that it does not stand over the message.
        DMSys->HideWaiting();
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return;
    }
    m_btnRef->setEnabled(true);
    DMSys->HideWaiting();
}

// Collects all figures before touching a grid, so a query that throws leaves the previous values
// on screen. The map f is keyed by figure number and shared by the formatting lambdas below; a
// number missing from it reads as a zero amount.
void TfrmSaleStatus::BuildSummary()
{
    const QDate first = m_begin->date();
    const QDate last = m_end->date();
    // Holds only the shop name until the last line of this method, where OwnerSmsText gets it as
    // its first argument and returns the full message.
    m_smsText = DMSys->GetShopName();
    m_info->setText(QStringLiteral("开始读取..."));
    // Clears the progress text on every way out, including an exception from one of the queries.
    struct ClearInfo
    {
        QLabel* label;
        ~ClearInfo() { label->clear(); }
    } clearInfo{m_info};

    const QSqlDatabase db = DMSys->Connection();
    TDM_Business_Day::TFigures f;
    QElapsedTimer timer;
    timer.start();
    const auto add = [&](const TDM_Business_Day::TFigures& more) {
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            f.insert(it.key(), it.value());
    };
    add(DM_Business_Day->ComputeFigures(db, 1, first, last));
    // Reports how long the first group took, in seconds: 1530 ms is shown as 1.53.
    m_info->setText(QStringLiteral("开始读取，用时：") + QString::number(timer.elapsed() / 1000.0));
    for (int group = 2; group <= 5; ++group)
        add(DM_Business_Day->ComputeFigures(db, group, first, last));
    // Must follow all five groups, because the derived figures are worked out from the merged map.
    add(TDM_Business_Day::DerivedFigures(f));

    // A figure's text and what it is: money or a count.
    using Figure = QPair<QString, TColumnKind>;
    // Writes one group's values by row code. A row whose code is not in the map gets an empty
    // text.
    const auto fill = [&](const QString& group, const QMap<int, Figure>& values) {
        QStandardItemModel* model = m_tables.value(group);
        for (int r = 0; r < model->rowCount(); ++r) {
            const Figure figure = values.value(model->item(r, 0)->data(kCodeRole).toInt());
            model->item(r, 2)->setText(figure.first);
            // Records on each cell whether it is money or a count; exportClicked copies this mark
            // to its own sheet.
            model->item(r, 2)->setData(int(figure.second), GridColumns::CellKindRole);
        }
        m_grids.value(group)->setCurrentIndex(model->index(0, 0));
        // Measures the new texts, so it has to come after the loop.
        fitValueColumnSaleStatus(m_grids.value(group));
    };
    const auto moneyFigure = [](Money m) {
        return Figure{moneyTextSaleStatus(m), TColumnKind::GroupedMoney};
    };
    const auto money = [&](int item) { return moneyFigure(f.value(item)); };
    const auto count = [&](int item) {
        return Figure{countTextSaleStatus(f.value(item)), TColumnKind::Count};
    };
    // The average per customer is used only when both the receivable total (figure 11) and the
    // customer count (figure 15) are above zero; a day without customers shows ￥0.00. The division
    // is not done here: figure 18 already holds the result.
    const Money average = f.value(11) > Money() && f.value(15) > Money() ? f.value(18).rounded2() : Money();
    // The first number is the row code given to addGroup, the second the figure number, and the
    // two differ from code 32 on: 22 takes figure 11 and 12 takes figure 19. Swapping them would
    // put a correct amount on the wrong row without any error.
    fill(kSaleGroup, {{1, money(1)},
                      {2, money(2)},
                      {3, money(3)},
                      {4, money(4)},
                      {5, money(5)},
                      {6, money(6)},
                      {7, money(7)},
                      {8, money(8)},
                      {32, money(9)},
                      {33, money(10)},
                      {22, money(11)},
                      {23, money(12)},
                      {24, money(13)},
                      {25, money(14)},
                      {9, count(15)},
                      {10, count(16)},
                      {11, count(17)},
                      {12, count(19)},
                      {26, moneyFigure(average)}});
    fill(kMemberGroup, {{13, money(20)},
                        {14, money(21)},
                        {15, money(22)},
                        {16, money(23)},
                        {17, money(24)},
                        {27, money(25)},
                        {18, money(26)}});
    fill(kExpenseGroup, {{1, money(27)}, {2, money(28)}});
    fill(kCreditGroup, {{29, money(29)}, {30, money(30)}, {31, money(31)}});
    fill(kMaterialGroup, {{1, money(32)}});
    // These codes repeat ones used in the sale group, which is harmless because each group has its
    // own model.
    fill(kFooterGroup, {{20, money(33)}, {21, money(34)}, {22, money(35)}});
    m_smsText = TDM_Business_Day::OwnerSmsText(m_smsText, f);
}

// Copies the displayed texts and does not query again, so the sheet matches the window even if the
// dates were changed after the last fetch.
void TfrmSaleStatus::exportClicked()
{
    // One sheet of all six groups: group, item, value.
    QStandardItemModel all(0, 3);
    all.setHorizontalHeaderLabels({QStringLiteral("分类"), QStringLiteral("项目"), QStringLiteral("统计值")});
    for (const QString& group :
         {kSaleGroup, kMemberGroup, kExpenseGroup, kCreditGroup, kMaterialGroup, kFooterGroup}) {
        const QStandardItemModel* model = m_tables.value(group);
        for (int r = 0; r < model->rowCount(); ++r) {
            auto* value = new QStandardItem(model->item(r, 2)->text());
            value->setData(model->item(r, 2)->data(GridColumns::CellKindRole), GridColumns::CellKindRole);
            all.appendRow({new QStandardItem(model->item(r, 0)->data(kTypeRole).toString()),
                           new QStandardItem(model->item(r, 1)->text()), value});
        }
    }
    // Model and view live on the stack and serve only the call below. The model is declared first,
    // so the view is destroyed before it.
    QTableView view(this);
    view.setModel(&all);
    // The value column mixes amounts and counts, so no single kind fits it; it is declared as
    // text, and each cell carries its own kind.
    GridColumns::SetKinds(&view, {TColumnKind::Text, TColumnKind::Text, TColumnKind::Text});
    view.hide();
    if (dm_Common)
        dm_Common->ExportGrid(&view);
}

// Sends the text composed by the last fetch; changing the dates alone does not change it.
void TfrmSaleStatus::smsClicked()
{
    SendToOwner({DMSys->GetBossMobilePhone()}, m_smsText);
}

// Takes the list by value, so a change made to it during sending stays in this call.
void TfrmSaleStatus::SendToOwner(QStringList phones, const QString& text)
{
    QString message;
    // A message to one person, however many numbers the dialog ends with.
    SendSmsOfCategory(2, phones, text, QStringLiteral("在【系统运行参数】中可以设置老板接收短信的电话号码"),
                      true, message);
}

// Starts the refresh window with the dates chosen here. Nothing is reloaded when it closes; the
// recalculated figures appear with the next fetch.
void TfrmSaleStatus::openDayRefresh()
{
    TfrmBusiness_Day_Ref::Execute(m_begin->date(), m_end->date());
}

// ---------------------------------------------------------------- refresh window

TfrmBusiness_Day_Ref::TfrmBusiness_Day_Ref(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBusiness_Day_Ref"));
    setWindowTitle(QStringLiteral("刷新经营状况"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("数据范围"), this);
    auto* row = new QHBoxLayout(box);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    row->addWidget(new QLabel(QStringLiteral("日期："), box));
    m_begin = dateEditSaleStatus(box, QStringLiteral("DBDTEH_Begin"));
    m_begin->setFont(font);
    row->addWidget(m_begin);
    row->addWidget(new QLabel(QStringLiteral(" 到 "), box));
    m_end = dateEditSaleStatus(box, QStringLiteral("DBDTEH_End"));
    m_end->setFont(font);
    row->addWidget(m_end);
    layout->addWidget(box);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_start = new QPushButton(QStringLiteral("开始刷新"), this);
    m_start->setObjectName(QStringLiteral("btnRef"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_start);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_start, &QPushButton::clicked, this, &TfrmBusiness_Day_Ref::startClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBusiness_Day_Ref::Execute(const QDate& begin, const QDate& end)
{
    TfrmBusiness_Day_Ref window;
    window.m_begin->setDate(begin);
    window.m_end->setDate(end);
    window.exec();
}

// Recalculates the chosen days one at a time after a confirmation. The window closes only on
// success; after a refusal or an error it stays open with its dates for another try.
void TfrmBusiness_Day_Ref::startClicked()
{
    const QDate first = m_begin->date();
    const QDate last = m_end->date();
    // Without this check a reversed range would skip the loop and still report success. Equal
    // dates pass and mean one day.
    if (first > last) {
        Messenger().showMessage(QStringLiteral("开始日期不能大于结束日期"));
        return;
    }
    if (Messenger().ask(QStringLiteral("是否开始刷新经营状况？"), IMessenger::Yes | IMessenger::No,
                        IMessenger::Information) != IMessenger::Yes)
        return;
    try {
        DMSys->ShowWaitingText(QStringLiteral("开始刷新数据, 请稍候..."));
        // Both ends are included: the 3rd to the 5th runs three times. An exception ends the loop,
        // so the days before the failing one have been processed and the later ones have not.
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            DMSys->ShowWaitingText(QStringLiteral("正在刷新%1数据, 请稍候...")
                                       .arg(QLocale().toString(day, QLocale::ShortFormat)));
            // Lets the waiting text for this day be painted before RecalcDay occupies the thread.
            QCoreApplication::processEvents();
            DM_Business_Day->RecalcDay(day);
        }
        DMSys->ShowWaitingText(QStringLiteral("刷新数据完成"));
        DMSys->HideWaiting();
    } catch (const std::exception& e) {
        // The try block is left before its own hide call when a day fails, so the waiting window
        // has to be closed here too.
        DMSys->HideWaiting();
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return;
    }
    Messenger().showMessage(QStringLiteral("刷新数据完成"));
    accept();
}
