/*
 * Shows the wage sheet of one month, lets its wage items be typed in, and runs calculation,
 * posting, printing, export and text messages on it. The window owns one TWageSheet, which
 * TWageSheetModel presents to the grid without a copy, so sorting and editing act on the sheet's
 * own rows. A click in the tree brings the current period's rows up to date and opens the sheet
 * for the year and month in the boxes. The calculations first bring the window to the current
 * unposted period. Two small dialogs confirm the calculation of all employees and the posting, and
 * errors of the commands end as messages in runWageStep().
 */
#include "staff/ui/frmEmployeeWage.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/WindowOpener.h"
#include "core/dm_DAO.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/GridColumnKind.h"
#include "core/ui/GridExport.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridPrinter.h"
#include "staff/ui/frmAccountMonthSet.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Background of the columns that cannot be typed in; the editable ones keep the grid's own colour.
const QColor kWageReadOnlyShade(255, 248, 240);
// 年份, 月份, 员工编码 and 员工姓名.
constexpr int kWageFrozenColumns = 4;

// The waiting form around a step; closed on every path.
class TWageWaiting
{
public:
    explicit TWageWaiting(const QString& text)
    {
        if (DMSys)
            DMSys->ShowWaitingText(text);
    }
    // Runs while an exception unwinds too, so the waiting form is gone before runWageStep() shows
    // the error.
    ~TWageWaiting()
    {
        if (DMSys)
            DMSys->HideWaiting();
    }
    // A copy would hide the waiting form a second time, and possibly while the step still runs.
    TWageWaiting(const TWageWaiting&) = delete;
    TWageWaiting& operator=(const TWageWaiting&) = delete;
};

// An amount that is not set stays blank, while a stored zero shows as "0.00".
QString wageMoneyText(const QVariant& v)
{
    return v.isNull() ? QString() : QString::number(Money::fromVariant(v).toDouble(), 'f', 2);
}

// The wage sheet's money: its amounts and every wage item.
bool isMoneyColumn(const TWageSheet::TColumn& c)
{
    return c.field.startsWith(QLatin1String("dec")) || c.editable;
}

// What each column of the sheet holds, for the export.
TColumnKind kindOf(const TWageSheet::TColumn& c)
{
    if (isMoneyColumn(c))
        return TColumnKind::Money;
    // The employee id is a number in the sheet, but the grid shows the employee's code in its
    // place, so that column counts as text. Other fields starting with "int" are counts, and what
    // remains is text.
    return c.field.startsWith(QLatin1String("int")) && c.field != QLatin1String("intEmployeeID")
               ? TColumnKind::Count
               : TColumnKind::Text;
}

// The English locale fixes the separators whatever the workstation's settings are: 1234.5 gives
// "￥1,234.50".
QString wageSumText(Money m)
{
    return QStringLiteral("￥") + QLocale(QLocale::English).toString(m.toDouble(), 'f', 2);
}

// Wraps the commands called from signals, since an exception must not pass through Qt's event
// loop. The rest of the step is skipped and control returns to the caller as if it had ended.
void runWageStep(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
}

QLineEdit* readOnlyEdit(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

} // namespace

// ---------------------------------------------------------------- model

TWageSheetModel::TWageSheetModel(TWageSheet& sheet, QObject* parent)
    : QAbstractTableModel(parent), m_sheet(sheet)
{}

// A table has no child rows, so a valid parent gets 0, as Qt asks of flat models. columnCount()
// does the same.
int TWageSheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_sheet.Rows().size());
}

int TWageSheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_sheet.Columns().size());
}

// Looks the value up by the column's field name, so the order of the columns is free to differ
// between sheets. Money is given as text with two decimals for showing and for editing, which lets
// the editor open on "1234.50".
QVariant TWageSheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TWageSheet::TColumn& c = m_sheet.Columns().at(index.column());
    const QVariant v = m_sheet.Rows().at(index.row()).value(c.field);
    const bool money = isMoneyColumn(c);
    switch (role) {
    case Qt::DisplayRole:
        if (c.field == QLatin1String("intEmployeeID"))
            return m_sheet.EmployeeCode(v.toInt());
        return money ? QVariant(wageMoneyText(v)) : v;
    case Qt::EditRole:
        return money ? QVariant(wageMoneyText(v)) : v;
    case Qt::TextAlignmentRole:
        return money ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                     : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return c.editable ? QVariant() : QVariant(kWageReadOnlyShade);
    default:
        return {};
    }
}

// Accepts typed money only. An empty text stores a null, which is not the same as zero, and a text
// that is no number is refused with a message before the sheet is touched. The sheet can still
// refuse the value itself through SetValue().
bool TWageSheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || m_readOnly)
        return false;
    const QString field = m_sheet.Columns().at(index.column()).field;
    // Commas are dropped so that an amount with thousands separators can be pasted: "1,234.50" is
    // read as 1234.50.
    const QString text = value.toString().remove(QLatin1Char(',')).trimmed();
    Money amount;
    QVariant stored;
    if (!text.isEmpty()) {
        if (!Money::parse(text, &amount)) {
            Messenger().showMessage(
                QStringLiteral("“%1”必须是数字.").arg(m_sheet.Columns().at(index.column()).caption),
                IMessenger::Warning);
            return false;
        }
        stored = amount.toVariant();
    }
    if (!m_sheet.SetValue(index.row(), field, stored))
        return false;
    // Signals the whole row and not just the cell, so the row's other amounts are redrawn as well.
    // The window also listens to this signal to renew the footer sums and the status bar.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

QVariant TWageSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == Qt::DisplayRole)
            return m_sheet.Columns().at(section).caption;
        if (role == Qt::TextAlignmentRole)
            return Qt::AlignCenter;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// A cell can be typed in only when three things agree: the window is not read only, the sheet can
// be changed, and the column is a wage item open to input.
Qt::ItemFlags TWageSheetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_readOnly && m_sheet.CanChange() &&
        m_sheet.Columns().at(index.column()).editable)
        f |= Qt::ItemIsEditable;
    return f;
}

// Reorders the sheet's own rows, so a row number in the grid is also the row number in m_sheet.
// CalcCurrentRow() and SendSms() rely on that.
void TWageSheetModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    const QString field = m_sheet.Columns().at(column).field;
    beginResetModel();
    auto& rows = m_sheet.MutableRows();
    // The sort is stable, so rows with equal values keep the order of the sort before. Sorting by
    // name and then by department leaves the names in order within each department.
    std::stable_sort(rows.begin(), rows.end(), [&](const TWageSheet::TRow& a, const TWageSheet::TRow& b) {
        const QVariant x = a.value(field);
        const QVariant y = b.value(field);
        const bool less = field.startsWith(QLatin1String("vhr")) ? x.toString() < y.toString()
                                                                 : x.toDouble() < y.toDouble();
        // Compares the swapped operands and does not negate less. For two equal values, 100 and
        // 100, the negation would be true both ways, which breaks the strict ordering
        // std::stable_sort requires.
        const bool greater = field.startsWith(QLatin1String("vhr")) ? y.toString() < x.toString()
                                                                    : y.toDouble() < x.toDouble();
        return order == Qt::AscendingOrder ? less : greater;
    });
    endResetModel();
}

// For a sheet that was opened anew, when rows and columns may both differ. The views drop their
// current cell, which RowsChanged() keeps.
void TWageSheetModel::Reset()
{
    beginResetModel();
    endResetModel();
}

// For new values in the same rows, as after a calculation. An empty sheet emits nothing, since
// there is no first or last cell to name.
void TWageSheetModel::RowsChanged()
{
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// ---------------------------------------------------------------- calculation confirmation

TfrmEmployeeWageCalc::TfrmEmployeeWageCalc(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEmployeeWageCalc"));
    setWindowTitle(QStringLiteral("工资计算"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtYear = readOnlyEdit(QStringLiteral("edtYear"), this);
    edtMonth = readOnlyEdit(QStringLiteral("edtMonth"), this);
    form->addRow(QStringLiteral("年份"), edtYear);
    form->addRow(QStringLiteral("期间"), edtMonth);
    layout->addLayout(form);
    lblNote = new QLabel(this);
    lblNote->setWordWrap(true);
    layout->addWidget(lblNote);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnCalc = new QPushButton(QStringLiteral("计算"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(btnCalc);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnCalc, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog only shows the current period and gives no way to choose another. Without one the
    // button that accepts is disabled, so an accepted dialog holds a year and a month.
    const auto current = TWagePeriods::CurrentPeriod();
    if (current) {
        edtYear->setText(QString::number(current->year));
        edtMonth->setText(QString::number(current->month));
        lblNote->setText(QStringLiteral("请检查当前期间的数据，要计算当前期间所有职工的工资，请点“计算”。"));
    } else {
        lblNote->setText(QStringLiteral("没有创建结转期间，不能进行下一步！"));
        btnCalc->setEnabled(false);
    }
    resize(360, sizeHint().height());
}

// The two references are written only when the dialog is accepted; after a cancel they keep the
// caller's values.
bool TfrmEmployeeWageCalc::Execute(int& year, int& month, QWidget* parent)
{
    TfrmEmployeeWageCalc dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    year = dialog.edtYear->text().toInt();
    month = dialog.edtMonth->text().toInt();
    return true;
}

// ---------------------------------------------------------------- posting wizard

TfrmEmployeeWageAccount::TfrmEmployeeWageAccount(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEmployeeWageAccount"));
    setWindowTitle(QStringLiteral("工资结转向导"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtYear = readOnlyEdit(QStringLiteral("edtYear"), this);
    edtMonth = readOnlyEdit(QStringLiteral("edtMonth"), this);
    form->addRow(QStringLiteral("年份"), edtYear);
    form->addRow(QStringLiteral("期间"), edtMonth);
    layout->addLayout(form);
    lblNote = new QLabel(this);
    lblNote->setWordWrap(true);
    layout->addWidget(lblNote);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnPost = new QPushButton(QStringLiteral("结转"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(btnPost);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnPost, &QPushButton::clicked, this, &TfrmEmployeeWageAccount::PostClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    const auto current = TWagePeriods::CurrentPeriod();
    if (current) {
        edtYear->setText(QString::number(current->year));
        edtMonth->setText(QString::number(current->month));
        lblNote->setText(QStringLiteral("注意：请检查当前期间的所有数据，单击【取消】返回。"
                                        "如果确认数据无误，请直接单击【结转】。"));
    } else {
        lblNote->setText(QStringLiteral("没有创建结转期间，不能进行下一步！"));
        btnPost->setEnabled(false);
    }
    resize(380, sizeHint().height());
}

// Answers whether a period was posted, which PostClick() records, and not merely how the dialog
// was closed.
bool TfrmEmployeeWageAccount::Execute(QWidget* parent)
{
    TfrmEmployeeWageAccount wizard(parent);
    wizard.exec();
    return wizard.Posted();
}

// Confirms and posts the current period. The period is read again here because it may have changed
// since the constructor showed it, and the question names the one just read. An error leaves the
// wizard open with its message shown.
void TfrmEmployeeWageAccount::PostClick()
{
    runWageStep([this] {
        const auto chooser = [this](int& year, int& month) {
            return TfrmWageAccountPeriod::Execute(year, month, this);
        };
        const QDate today = DMSys ? DMSys->GetNow().date() : QDate::currentDate();
        auto current = TWagePeriods::CurrentPeriod();
        // With no period at hand the user is offered the choice of one. If there is still none
        // afterwards, the click ends without posting.
        if (!current) {
            TWagePeriods::EnsureCurrentPeriod(chooser, today);
            current = TWagePeriods::CurrentPeriod();
            if (!current)
                return;
        }
        const QString title =
            QStringLiteral("工资结转：当前期间【%1年%2月】").arg(current->year).arg(current->month);
        if (Messenger().askTitled(
                title, QStringLiteral("工资结转后，将不能修改当前期间的数据和工资！确定要进行工资结转吗？"),
                IMessenger::Ok | IMessenger::Cancel) != IMessenger::Ok)
            return;
        QString message;
        // Passes the id of the period the user has just confirmed, so the posting is tied to that
        // one. The message is shown whatever the outcome, but only a returned next period counts
        // as posted and closes the wizard.
        const auto next = TWageSheet::PostCurrentPeriod(message, chooser, today, current->id);
        if (!message.isEmpty())
            Messenger().showMessage(message);
        if (next) {
            m_posted = true;
            accept();
        }
    });
}

// ---------------------------------------------------------------- wage window

TfrmEmployeeWage::TfrmEmployeeWage(bool readOnly, QWidget* parent) : QDialog(parent), m_readOnly(readOnly)
{
    setObjectName(QStringLiteral("frmEmployeeWage"));
    setWindowTitle(QStringLiteral("工资管理"));
    resize(1100, 640);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(QStringLiteral("文件(&F)"));
    mnuSave = file->addAction(QStringLiteral("保存(&S)"));
    mnuSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    file->addSeparator();
    mnuPreView = file->addAction(QStringLiteral("打印预览(&V)"));
    mnuPrint = file->addAction(QStringLiteral("打印(&P)"));
    mnuExcel = file->addAction(QStringLiteral("导出到Excel(&E)"));
    file->addSeparator();
    mnuExit = file->addAction(QStringLiteral("退出(&C)"));
    QMenu* wages = menu->addMenu(QStringLiteral("工资(&W)"));
    mnuCalc = wages->addAction(QStringLiteral("计算该员工(&C)"));
    mnuCalcThis = wages->addAction(QStringLiteral("计算当前所列出的员工(&T)"));
    mnuCalcAll = wages->addAction(QStringLiteral("计算所有员工(&A)..."));
    wages->addSeparator();
    mnuAccount = wages->addAction(QStringLiteral("结转(&J)..."));
    mnuAccountMonthSet = wages->addAction(QStringLiteral("设置(&O)..."));
    mnuReport = wages->addAction(QStringLiteral("报表(&R)"));
    wages->addSeparator();
    mniSendSMS = wages->addAction(QStringLiteral("发送短信（对当前个人）"));
    mniSendSMSAll = wages->addAction(QStringLiteral("群发短信（当前所有人员）"));
    // addAction() made the menus the parents of these commands; the window takes them over, as the
    // toolbar and the calculate button use them too.
    for (QAction* a : {mnuSave, mnuPreView, mnuPrint, mnuExcel, mnuExit, mnuCalc, mnuCalcThis, mnuCalcAll,
                       mnuAccount, mnuAccountMonthSet, mnuReport, mniSendSMS, mniSendSMSAll})
        a->setParent(this);
    mnuSave->setObjectName(QStringLiteral("mnuSave"));
    mnuCalc->setObjectName(QStringLiteral("mnuCalc"));
    mnuCalcThis->setObjectName(QStringLiteral("mnuCalcThis"));
    mnuCalcAll->setObjectName(QStringLiteral("mnuCalcAll"));
    mnuAccount->setObjectName(QStringLiteral("mnuAccount"));
    layout->setMenuBar(menu);

    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The tool buttons only trigger the menu commands, so each command has a single handler.
    connect(tools->addAction(QStringLiteral("保存")), &QAction::triggered, mnuSave, &QAction::trigger);
    auto* calcButton = new QToolButton(tools);
    calcButton->setText(QStringLiteral("计算"));
    calcButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto* calcMenu = new QMenu(calcButton);
    calcMenu->addAction(mnuCalc);
    calcMenu->addAction(mnuCalcThis);
    calcMenu->addAction(mnuCalcAll);
    calcButton->setMenu(calcMenu);
    // A click on the button itself calculates the listed employees; its arrow opens the menu with
    // all three calculations.
    connect(calcButton, &QToolButton::clicked, mnuCalcThis, &QAction::trigger);
    tools->addWidget(calcButton);
    connect(tools->addAction(QStringLiteral("结转")), &QAction::triggered, mnuAccount, &QAction::trigger);
    connect(tools->addAction(QStringLiteral("设置")), &QAction::triggered, mnuAccountMonthSet,
            &QAction::trigger);
    connect(tools->addAction(QStringLiteral("报表")), &QAction::triggered, mnuReport, &QAction::trigger);
    connect(tools->addAction(QStringLiteral("发送短信")), &QAction::triggered, mniSendSMS, &QAction::trigger);
    connect(tools->addAction(QStringLiteral("群发短信")), &QAction::triggered, mniSendSMSAll,
            &QAction::trigger);
    connect(tools->addAction(QStringLiteral("退出")), &QAction::triggered, mnuExit, &QAction::trigger);
    layout->addWidget(tools);

    auto* split = new QSplitter(this);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* period = new QHBoxLayout;
    edtYear = new QSpinBox(left);
    edtYear->setObjectName(QStringLiteral("edtYear"));
    edtYear->setRange(1999, 9999);
    edtMonth = new QSpinBox(left);
    edtMonth->setObjectName(QStringLiteral("edtMonth"));
    edtMonth->setRange(1, 12);
    period->addWidget(edtYear);
    period->addWidget(new QLabel(QStringLiteral("年"), left));
    period->addWidget(edtMonth);
    period->addWidget(new QLabel(QStringLiteral("月"), left));
    leftLayout->addLayout(period);
    tabGroups = new QTabBar(left);
    tabGroups->addTab(QStringLiteral(" 部门 "));
    tabGroups->addTab(QStringLiteral(" 职务 "));
    leftLayout->addWidget(tabGroups);
    tree = new QTreeWidget(left);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setHeaderHidden(true);
    leftLayout->addWidget(tree);
    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    lblCaption = new QLabel(right);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    rightLayout->addWidget(lblCaption);
    grid = new QTableView(right);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->horizontalHeader()->setDefaultSectionSize(70);
    grid->horizontalHeader()->setSortIndicatorShown(true);
    // A click on a column title now calls sort() of the model.
    grid->setSortingEnabled(true);
    m_model = new TWageSheetModel(m_sheet, this);
    m_model->SetReadOnly(m_readOnly);
    grid->setModel(m_model);
    // Year, month, code and name stay at the left when the sheet is
    // scrolled sideways, and with them the footer's "合计".
    SetGridFrozenCols(grid, kWageFrozenColumns);
    rightLayout->addWidget(grid);
    footer = new TGridFooter(grid, right);
    rightLayout->addWidget(footer);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 900});
    layout->addWidget(split, 1);

    auto* status = new QStatusBar(this);
    // Panels come in pairs: an even one is a caption, and the odd one after it holds the value and
    // takes the spare width. Panel 1 is the group, 3 the number of people, 5 the state of the
    // sheet and 7 the unposted month.
    for (int i = 0; i < 8; ++i) {
        auto* panel = new QLabel(status);
        m_panels << panel;
        status->addWidget(panel, i % 2 ? 1 : 0);
    }
    m_panels[0]->setText(QStringLiteral("范围"));
    m_panels[2]->setText(QStringLiteral("人数"));
    m_panels[4]->setText(QStringLiteral("状态"));
    m_panels[6]->setText(QStringLiteral("当前未结月份"));
    layout->addWidget(status);

    connect(mnuSave, &QAction::triggered, this, [this] { saveAndTell(); });
    connect(mnuCalc, &QAction::triggered, this, [this] { run([this] { CalcCurrentRow(); }); });
    connect(mnuCalcThis, &QAction::triggered, this, [this] { run([this] { CalcListed(); }); });
    connect(mnuCalcAll, &QAction::triggered, this, [this] { run([this] { CalcAll(); }); });
    connect(mnuAccount, &QAction::triggered, this, [this] { run([this] { Account(); }); });
    connect(mnuAccountMonthSet, &QAction::triggered, this, [this] { run([this] { PeriodSettings(); }); });
    connect(mnuReport, &QAction::triggered, this, [] { WindowDispatch::Open(507); });
    connect(mniSendSMS, &QAction::triggered, this, [this] { run([this] { SendSms(); }); });
    connect(mniSendSMSAll, &QAction::triggered, this, [this] { run([this] { SendSmsAll(); }); });
    connect(mnuPreView, &QAction::triggered, this, [this] { run([this] { PreviewSheet(); }); });
    connect(mnuPrint, &QAction::triggered, this, [this] { run([this] { PrintSheet(); }); });
    connect(mnuExcel, &QAction::triggered, this, [this] { run([this] { ExportSheet(); }); });
    connect(mnuExit, &QAction::triggered, this, &QDialog::close);
    connect(tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { run([this, item] { SelectGroup(item); }); });
    connect(tabGroups, &QTabBar::currentChanged, this, [this] { run([this] { BuildTree(); }); });
    // Covers typed cells as well as calculated rows, since both reach the window as dataChanged.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] {
        updateFooter();
        updateStatus();
    });
    for (QAction* a : {mnuSave, mnuCalc, mnuCalcThis, mnuCalcAll, mnuAccount, mnuAccountMonthSet})
        a->setEnabled(!m_readOnly);
    // The toolbar actions are not linked to the enabled state of the menu commands, so they are
    // found by caption and disabled here. A changed caption above has to be changed here too.
    for (QAction* a : tools->actions())
        if (a->text() == QStringLiteral("保存") || a->text() == QStringLiteral("结转") ||
            a->text() == QStringLiteral("设置"))
            a->setEnabled(!m_readOnly);
    calcButton->setEnabled(!m_readOnly);

    run([this] {
        const int tab = TWageSheet::LoadGroupTab();
        // Setting the stored tab would otherwise emit currentChanged and build the tree at once.
        // The explicit call below builds it just once, also when the stored tab is the first one
        // and no signal would come.
        const QSignalBlocker block(tabGroups);
        tabGroups->setCurrentIndex(tab);
        BuildTree();
    });
    // Outside the guarded step, so the status bar is filled even when the tree could not be
    // loaded.
    updateStatus();
}

TfrmEmployeeWage::~TfrmEmployeeWage() = default;

// Opens the window only when there is a current period to show. Loading runs as a guarded step,
// while the window itself runs outside it, as its commands catch their own errors.
void TfrmEmployeeWage::ShowWages(bool readOnly)
{
    TfrmEmployeeWage window(readOnly);
    bool loaded = false;
    runWageStep([&] {
        if (dm_DAO)
            dm_DAO->LoadTurnoverTierCache();
        loaded = window.LoadCurrentPeriod();
    });
    if (loaded)
        window.exec();
}

void TfrmEmployeeWage::run(const std::function<void()>& action)
{
    runWageStep(action);
}

// Gives the period functions a way to ask the user for a month without knowing any window. It
// captures this as the dialog's parent, so it must not outlive the window.
TWagePeriods::TMonthChooser TfrmEmployeeWage::chooser()
{
    return [this](int& year, int& month) { return TfrmWageAccountPeriod::Execute(year, month, this); };
}

// Sets the year and month boxes but opens no sheet; that happens with the first click in the tree
// or the first calculation. It answers false when no period exists, and ShowWages() then does not
// show the window.
bool TfrmEmployeeWage::LoadCurrentPeriod()
{
    const QDateTime now = DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
    const auto current = TWagePeriods::LoadCurrentPeriod(chooser(), now);
    if (!current)
        return false;
    edtYear->setValue(current->year);
    edtMonth->setValue(current->month);
    showCurrentPeriodPanel(*current);
    return true;
}

// Keeps the unposted period, which can differ from the month in the boxes. SelectGroup() and the
// calculations create rows for this period, so it must be renewed whenever another period becomes
// current.
void TfrmEmployeeWage::showCurrentPeriodPanel(const TWagePeriods::TPeriod& p)
{
    m_currentYear = p.year;
    m_currentMonth = p.month;
    m_panels[7]->setText(QStringLiteral("%1年%2月").arg(p.year).arg(p.month));
}

int TfrmEmployeeWage::ShownYear() const
{
    return edtYear->value();
}

int TfrmEmployeeWage::ShownMonth() const
{
    return edtMonth->value();
}

// value() gives a null pointer for a panel number out of range, and the answer is then an empty
// text.
QString TfrmEmployeeWage::StatusText(int panel) const
{
    return m_panels.value(panel) ? m_panels.at(panel)->text() : QString();
}

TWageSheet::GroupKind TfrmEmployeeWage::groupKind() const
{
    return tabGroups->currentIndex() == 1 ? TWageSheet::ByJob : TWageSheet::ByDept;
}

// 0 stands for all employees: either the root is selected or nothing is, as right after
// BuildTree().
int TfrmEmployeeWage::selectedGroupId() const
{
    const QTreeWidgetItem* item = tree->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

// Rebuilds the tree for the department or job tab. The sheet on the right stays as it is until a
// node is clicked.
void TfrmEmployeeWage::BuildTree()
{
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, QStringList{QStringLiteral("所有")});
    root->setData(0, Qt::UserRole, 0);
    for (const TWageSheet::TGroupNode& node : TWageSheet::GroupNodes(groupKind())) {
        auto* item = new QTreeWidgetItem(root, QStringList{node.name});
        item->setData(0, Qt::UserRole, node.id);
    }
    tree->expandAll();
}

// Brings the rows of the current period up to date for the group's employees and then opens the
// sheet of the month in the boxes. With 5 as the current month and 3 in the box, rows are ensured
// for month 5 but month 3 is shown. A read-only window, or one without a period, creates no rows.
void TfrmEmployeeWage::SelectGroup(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (tree->currentItem() != item)
        tree->setCurrentItem(item);
    if (!m_readOnly && m_currentYear > 0 &&
        !TWageSheet::EnsureWageRows(m_currentYear, m_currentMonth,
                                    TWageSheet::GroupEmployees(groupKind(), selectedGroupId()))) {
        // Posted on another workstation meanwhile: the rows of the period
        // that is current now are brought up to date instead.
        if (const auto current = TWagePeriods::CurrentPeriod()) {
            showCurrentPeriodPanel(*current);
            TWageSheet::EnsureWageRows(current->year, current->month,
                                       TWageSheet::GroupEmployees(groupKind(), selectedGroupId()));
        }
    }
    m_panels[1]->setText(item->text(0));
    OpenSheet();
}

// Loads the sheet for the boxes and the selected group, replacing the rows in m_sheet. The order
// matters: the model must be reset after Open() before the grid asks for its columns, and the
// column kinds are set anew because the columns may have changed.
void TfrmEmployeeWage::OpenSheet()
{
    TWageWaiting waiting(
        QStringLiteral("正在载入%1年%2月工资表，请稍等... ...").arg(ShownYear()).arg(ShownMonth()));
    m_sheet.Open(ShownYear(), ShownMonth(), groupKind(), selectedGroupId());
    m_model->Reset();
    GridColumns::ClearKinds(grid);
    for (int c = 0; c < m_sheet.Columns().size(); ++c)
        GridColumns::SetKind(grid, c, kindOf(m_sheet.Columns().at(c)));
    lblCaption->setText(QStringLiteral("%1年%2月 工资表").arg(ShownYear()).arg(ShownMonth()));
    grid->resizeColumnsToContents();
    // Columns narrower than 70 pixels after fitting are widened to 70; wider ones keep their
    // fitted width.
    for (int c = 0; c < m_model->columnCount(); ++c)
        grid->setColumnWidth(c, std::max(70, grid->columnWidth(c)));
    refreshSheetView();
}

// RowsChanged() already renews the footer and the status through dataChanged, but it is silent on
// an empty sheet. The direct calls clear the old sums in that case.
void TfrmEmployeeWage::refreshSheetView()
{
    m_model->RowsChanged();
    updateFooter();
    updateStatus();
}

void TfrmEmployeeWage::updateFooter()
{
    footer->Clear();
    footer->SetText(0, QStringLiteral("合计"));
    const auto& columns = m_sheet.Columns();
    // Starts at 4 because the first four columns hold year, month, code and name, where a sum has
    // no meaning.
    for (int c = 4; c < columns.size(); ++c)
        footer->SetText(c, wageSumText(m_sheet.ColumnSum(columns.at(c).field)));
    // A sum is read whole: its column widens to it.
    const QFontMetrics metrics(footer->font());
    // Columns only grow here: a sum 90 pixels wide asks for 102, so a column of 70 becomes 102 and
    // one of 120 stays.
    for (int c = 0; c < columns.size(); ++c) {
        const int wanted = metrics.horizontalAdvance(footer->Text(c)) + 12;
        if (grid->columnWidth(c) < wanted)
            grid->setColumnWidth(c, wanted);
    }
    footer->update();
}

void TfrmEmployeeWage::updateStatus()
{
    m_panels[3]->setText(QStringLiteral("%1 人").arg(m_sheet.Rows().size()));
    m_panels[5]->setText(m_sheet.StateText());
}

// Prepares any calculation: makes sure there is a current period, moves the window to it and
// answers the range to calculate over. Without a period it answers nullopt, and the flag only
// decides whether that is also told to the user.
std::optional<TWageSheet::TRange> TfrmEmployeeWage::calculationRange(bool currentRowOnly)
{
    const QDate today = DMSys ? DMSys->GetNow().date() : QDate::currentDate();
    auto current = TWagePeriods::CurrentPeriod();
    if (!current) {
        TWagePeriods::EnsureCurrentPeriod(chooser(), today);
        current = TWagePeriods::CurrentPeriod();
        if (!current) {
            if (currentRowOnly)
                Messenger().showMessage(QStringLiteral("未创建会计期间，请重试..."));
            return std::nullopt;
        }
    }
    // Only the current period is calculated. If the window shows month 3 while month 4 is current,
    // the boxes move to 4 and its sheet is opened; if they already agree, the loaded sheet stays.
    if (current->year != ShownYear() || current->month != ShownMonth()) {
        edtYear->setValue(current->year);
        edtMonth->setValue(current->month);
        OpenSheet();
    }
    showCurrentPeriodPanel(*current);
    return TWageSheet::CalcRange(*current);
}

void TfrmEmployeeWage::CalcCurrentRow()
{
    if (m_readOnly)
        return;
    const auto range = calculationRange(true);
    if (!range || m_sheet.Rows().isEmpty())
        return;
    // With no current cell the row is -1, and max makes it the first row. The test above has made
    // sure that there is one.
    const int row = std::max(0, grid->currentIndex().row());
    TWageWaiting waiting(QStringLiteral("正在计算，请稍等... ..."));
    m_sheet.CalculateRows({row}, *range, false);
    refreshSheetView();
}

// Creates missing rows for the selected group before opening the sheet, so employees without a row
// in this period are calculated too.
void TfrmEmployeeWage::CalcListed()
{
    if (m_readOnly)
        return;
    const auto range = calculationRange(false);
    if (!range)
        return;
    TWageSheet::EnsureWageRows(m_currentYear, m_currentMonth,
                               TWageSheet::GroupEmployees(groupKind(), selectedGroupId()));
    OpenSheet();
    // Created after OpenSheet(), which has its own waiting form and hides it on return; an earlier
    // one would be hidden before the calculation starts.
    TWageWaiting waiting(QStringLiteral("正在计算，请稍等... ..."));
    m_sheet.CalculateAll(*range);
    refreshSheetView();
}

// Calculates everyone, whatever group is selected, after a confirmation. The rows are created for
// group 0, and a cancelled dialog leaves them in place without calculating.
void TfrmEmployeeWage::CalcAll()
{
    if (m_readOnly)
        return;
    const auto range = calculationRange(false);
    if (!range)
        return;
    TWageSheet::EnsureWageRows(m_currentYear, m_currentMonth, TWageSheet::GroupEmployees(groupKind(), 0));
    int year = 0;
    int month = 0;
    if (!TfrmEmployeeWageCalc::Execute(year, month, this))
        return;
    edtYear->setValue(year);
    edtMonth->setValue(month);
    // The root must be selected before OpenSheet(), which reads the group from the tree and would
    // otherwise load the former group only. The group panel is set by hand because the tree reacts
    // to clicks, not to this call.
    tree->setCurrentItem(tree->topLevelItem(0));
    m_panels[1]->setText(QStringLiteral("所有"));
    OpenSheet();
    TWageWaiting waiting(QStringLiteral("正在计算%1年%2月工资，请稍等... ...").arg(year).arg(month));
    m_sheet.CalculateAll(*range);
    refreshSheetView();
}

// Stores the sheet and, when that fails because of another workstation, shows the stored state
// before passing the error on. The caller has to catch it, as saveAndTell() does.
bool TfrmEmployeeWage::SaveSheet()
{
    if (m_readOnly)
        return false;
    bool saved = false;
    try {
        saved = m_sheet.Save();
    } catch (const EChangedElsewhere&) {
        // Rows changed on another workstation meanwhile: nothing was
        // written; the rows are shown as they are stored now.
        OpenSheet();
        // Passed on after the reload so that the user also learns why the figures on screen have
        // changed.
        throw;
    } catch (...) {
        // Posted on another workstation meanwhile: the rows as posted are
        // shown, read-only, with the period that is current now.
        if (!m_sheet.CanChange()) {
            if (const auto current = TWagePeriods::CurrentPeriod())
                showCurrentPeriodPanel(*current);
            OpenSheet();
        }
        throw;
    }
    updateStatus();
    return saved;
}

// Reports success only when SaveSheet() answers true. After an exception saved is still false, and
// run() has already shown the error.
bool TfrmEmployeeWage::saveAndTell()
{
    bool saved = false;
    run([this, &saved] { saved = SaveSheet(); });
    if (saved)
        Messenger().showMessage(QStringLiteral("保存成功！"));
    return saved;
}

// Answers whether the caller may go on. A sheet that is neither new nor changed needs no question,
// and Cancel stops the caller.
bool TfrmEmployeeWage::AskSaveChanges()
{
    if (m_sheet.State() != TWageSheet::Inserted && m_sheet.State() != TWageSheet::Changed)
        return true;
    switch (Messenger().ask(QStringLiteral("是否保存当前数据？"),
                            IMessenger::Yes | IMessenger::No | IMessenger::Cancel)) {
    case IMessenger::Yes:
        // Goes on only when the figures are stored: a refused or failed
        // save keeps the window open on the sheet as the refusal left it.
        return saveAndTell();
    case IMessenger::No:
        // Marks the sheet as unchanged without writing it, so the same edits are not asked about
        // again.
        m_sheet.SetState(TWageSheet::Browse);
        updateStatus();
        return true;
    default:
        return false;
    }
}

// Unsaved figures are settled first, because the posted period can no longer be changed. Both a
// cancelled question and a wizard closed without posting end the command.
void TfrmEmployeeWage::Account()
{
    if (m_readOnly || !AskSaveChanges())
        return;
    if (!TfrmEmployeeWageAccount::Execute(this))
        return;
    // Posting has made another period current, so the boxes and the kept period follow it.
    if (const auto current = TWagePeriods::CurrentPeriod()) {
        edtYear->setValue(current->year);
        edtMonth->setValue(current->month);
        showCurrentPeriodPanel(*current);
    }
}

void TfrmEmployeeWage::PeriodSettings()
{
    if (m_readOnly)
        return;
    TfrmAccountMonthSet::Execute(m_currentYear, m_currentMonth, this);
}

void TfrmEmployeeWage::SendSms()
{
    const int row = grid->currentIndex().row();
    if (row < 0 || row >= m_sheet.Rows().size())
        return;
    QString result;
    // Shown only when the result ends with the text for a missing mobile number; other outcomes
    // are not repeated here.
    const bool sent = TWageSheet::SendWageSms(m_sheet.Rows().at(row), true, result);
    // The sender has shown its own outcome; a refusal before it is shown here.
    if (!sent && !result.isEmpty() && result.endsWith(QStringLiteral(",没有设置移动电话")))
        Messenger().showMessage(result);
}

void TfrmEmployeeWage::SendSmsAll()
{
    if (m_sheet.Rows().isEmpty())
        return;
    if (Messenger().ask(QStringLiteral("是否给当前所列出的员工发送短信？"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    for (const TWageSheet::TRow& row : m_sheet.Rows()) {
        QString result;
        // Employees without a mobile number are passed over silently, so a long list does not
        // bring up one message for each of them.
        if (TWageSheet::EmployeeMobile(row.value(QStringLiteral("intEmployeeID")).toInt()).isEmpty())
            continue;
        TWageSheet::SendWageSms(row, false, result);
        if (!result.isEmpty())
            Messenger().showMessage(result);
    }
}

// The heading names the month in the boxes and the group from the status bar. The footer sums are
// passed separately, since they belong to the footer widget and not to the grid.
void TfrmEmployeeWage::PreviewSheet()
{
    QPrinter printer;
    TGridSheet sheet{
        QStringLiteral("工资表"), DMSys ? DMSys->ShopName() : QString(),
        QStringLiteral("%1年%2月 %3").arg(ShownYear()).arg(ShownMonth()).arg(m_panels[1]->text())};
    TGridPrinter::Preview(&printer, grid, sheet, footer->Texts(), this);
}

void TfrmEmployeeWage::PrintSheet()
{
    QPrinter printer;
    TGridSheet sheet{
        QStringLiteral("工资表"), DMSys ? DMSys->ShopName() : QString(),
        QStringLiteral("%1年%2月 %3").arg(ShownYear()).arg(ShownMonth()).arg(m_panels[1]->text())};
    TGridPrinter::PrintWithDialog(&printer, grid, sheet, footer->Texts(), this);
}

void TfrmEmployeeWage::ExportSheet()
{
    TGridExport::ExportGridWithDialog(grid);
}

// The exit command calls close() and so comes through here as well. Ignoring the event keeps the
// window open when the question is cancelled or the save fails.
void TfrmEmployeeWage::closeEvent(QCloseEvent* event)
{
    if (!AskSaveChanges()) {
        event->ignore();
        return;
    }
    // Remembers the tab for the next opening, where the constructor reads it. It is a guarded step
    // of its own, so a failure shows a message but the window still closes.
    runWageStep([this] { TWageSheet::StoreGroupTab(tabGroups->currentIndex()); });
    QDialog::closeEvent(event);
}
