/*
 * Builds the search pane with its bill grid and runs the searches. The find button turns the dates
 * and states into a filter, while the extra code is searched for on its own. Each sets its
 * condition on m_list and then calls LoadList(), which reads the bills and refreshes columns and
 * footer. A double-click hands the id of the current bill to OnBillChosen. The delegate changes
 * only how values are drawn, so the model keeps the stored ones.
 */
#include "sales/ui/Fram_SaleBillList.h"

#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Money.h"
#include "core/SqlPageModel.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridFunctions.h"
#include "sales/SaleBillList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The grid's column of a field of the list.
int billListColumn(const char* field)
{
    // Gives -1 for a name that is not among the list's fields.
    return int(TSaleBillList::Fields().indexOf(QLatin1String(field)));
}

// Two decimals with grouped thousands: 1234.5 gives "1,234.50".
QString thousands(double value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'f', 2);
}

// Shows the stored values the way the cashier reads them.
class TBillListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The default would format numbers by the locale, with grouping. Here the plain text is kept,
    // and initStyleOption() then replaces it for the fields that need their own form.
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        Q_UNUSED(locale);
        return value.toString();
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // Must run first, since it fills in the text and alignment that the branches below
        // overwrite.
        QStyledItemDelegate::initStyleOption(option, index);
        const QString field = TSaleBillList::Fields().value(index.column());
        const QVariant v = index.data();
        if (v.isNull()) {
            option->text.clear();
            return;
        }
        if (field == QLatin1String("intBuyerType")) {
            static const QStringList kinds = {QStringLiteral("散客女"), QStringLiteral("散客男"),
                                              QStringLiteral("会员"), QStringLiteral("无卡顾客")};
            // Kinds count from 1 and the list from 0, so 3 takes entry 2, "会员". A kind outside 1
            // to 4 shows nothing.
            const int kind = v.toInt();
            option->text = kind >= 1 && kind <= 4 ? kinds.at(kind - 1) : QString();
        } else if (field == QLatin1String("decSaleTotal") || field == QLatin1String("decDiscountTotal")) {
            // These two sums must be tested before the general "dec" branch. 1234.5 becomes
            // "￥1,234.50" here but "1234.50" there.
            option->text = QStringLiteral("￥") + thousands(v.toDouble());
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        } else if (field.startsWith(QLatin1String("dec"))) {
            option->text = QString::number(v.toDouble(), 'f', 2);
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        } else if (field.startsWith(QLatin1String("dtm"))) {
            // A text that cannot be read as a time is shown as stored and not left blank.
            const QDateTime dt = DbTime::fromText(v.toString());
            option->text =
                dt.isValid() ? dt.toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")) : v.toString();
        }
    }
};

} // namespace

// Stands for "no date" in both date fields. It is their minimum, so it can be entered, and find()
// compares with it.
QDate TFram_SaleBillList::EmptyDate()
{
    return QDate(1899, 12, 30);
}

TFram_SaleBillList::TFram_SaleBillList(QWidget* parent) : QWidget(parent), m_list(new TSaleBillList(this))
{
    setObjectName(QStringLiteral("Fram_SaleBillList"));
    auto makeDate = [this](const QString& name) {
        auto* edit = new QDateEdit(this);
        edit->setObjectName(name);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        edit->setMinimumDate(EmptyDate());
        // Shown in place of the minimum date, so "no date" looks blank. It has to be a space
        // because an empty text switches this feature off.
        edit->setSpecialValueText(QStringLiteral(" "));
        return edit;
    };
    m_dateFrom = makeDate(QStringLiteral("DBDTEh_FillDate_B"));
    m_dateTo = makeDate(QStringLiteral("DBDTEh_FillDate_E"));
    m_account = new QCheckBox(QStringLiteral("结算"), this);
    m_account->setObjectName(QStringLiteral("DBCHBEh_Account"));
    m_account->setChecked(true);
    m_backOut = new QCheckBox(QStringLiteral("作废"), this);
    m_backOut->setObjectName(QStringLiteral("DBCHBEh_BackOut"));
    m_isAccount = new QComboBox(this);
    m_isAccount->setObjectName(QStringLiteral("CF_IsAccount"));
    // find() reads the state from the item data, so the captions can change freely. The first item
    // is the one Reset() selects.
    m_isAccount->addItem(QStringLiteral("未结算"), TSaleBillList::Unsettled);
    m_isAccount->addItem(QStringLiteral("已结算"), TSaleBillList::Settled);
    m_isAccount->addItem(QStringLiteral("全部"), TSaleBillList::AllStates);
    m_find = new QPushButton(QStringLiteral("开始查找"), this);
    m_find->setObjectName(QStringLiteral("btnFind"));
    m_addCode = new QLineEdit(this);
    m_addCode->setObjectName(QStringLiteral("DBEh_FindAddCode"));
    m_addCode->setMaxLength(50);
    // Lets Enter in this field start the search.
    m_addCode->installEventFilter(this);
    m_findAddCode = new QPushButton(QStringLiteral("查找附加号"), this);
    m_findAddCode->setObjectName(QStringLiteral("btnFindAddCode"));

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh_BillList"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->verticalHeader()->hide();
    m_grid->setItemDelegate(new TBillListDelegate(m_grid));
    m_grid->setModel(m_list->Model());
    FitColumnsOnBorderDoubleClick(m_grid);
    m_footer = new TGridFooter(m_grid, this);

    // A child of the grid, outside any layout, so it floats over the rows. LoadList() places it
    // each time.
    m_message = new QLabel(QStringLiteral("正在提取数..."), m_grid);
    m_message->setObjectName(QStringLiteral("pnlMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFrameShape(QFrame::Box);
    // Without its own background the rows would show through the text.
    m_message->setAutoFillBackground(true);
    m_message->resize(180, 40);
    m_message->hide();

    // The pane is narrow: the two dates, the states and the extra code each
    // get a row of their own, and a date is never narrower than its whole
    // day.
    auto* row1 = new QGridLayout;
    row1->addWidget(new QLabel(QStringLiteral("制单日期"), this), 0, 0);
    row1->addWidget(m_dateFrom, 0, 1);
    row1->addWidget(new QLabel(QStringLiteral("至"), this), 1, 0, Qt::AlignRight);
    row1->addWidget(m_dateTo, 1, 1);
    row1->setColumnStretch(2, 1);
    for (QDateEdit* edit : {m_dateFrom, m_dateTo})
        edit->setMinimumWidth(edit->sizeHint().width());
    auto* states = new QHBoxLayout;
    states->addWidget(m_account);
    states->addWidget(m_isAccount);
    states->addWidget(m_backOut);
    states->addWidget(m_find);
    states->addStretch();
    auto* row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(QStringLiteral("附加号"), this));
    row2->addWidget(m_addCode);
    row2->addWidget(m_findAddCode);
    row2->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(row1);
    layout->addLayout(states);
    layout->addLayout(row2);
    // Only the grid has a stretch factor, so it takes the spare height.
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_footer);

    connect(m_find, &QPushButton::clicked, this, &TFram_SaleBillList::find);
    connect(m_findAddCode, &QPushButton::clicked, this, &TFram_SaleBillList::findAddCode);
    // clicked() is sent for the user's clicks only; setChecked() in code does not run the handler.
    connect(m_backOut, &QCheckBox::clicked, this, &TFram_SaleBillList::backOutClicked);
    // Mouse events of a table view arrive at its viewport, so the filter has to sit there to see
    // the double-click.
    m_grid->viewport()->installEventFilter(this);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortGridByTitleAdo(m_grid, column); });
    // The list stays empty until the first search rather than reading every
    // bill there is.
    showColumns();
    updateFooter();
    // Last, since it sets controls created above.
    Reset();
}

// Drops the search condition and puts both dates on today and the state on "未结算". The two check
// boxes and the extra code keep their values, and no search is run.
void TFram_SaleBillList::Reset()
{
    m_list->ClearCondition();
    m_message->hide();
    const QDate today = DMSys->GetNow().date();
    m_dateFrom->setDate(today);
    m_dateTo->setDate(today);
    m_isAccount->setCurrentIndex(0);
}

// Searches by the controls as they stand now. After a search by extra code this switches the list
// to the dates and states.
void TFram_SaleBillList::Refresh()
{
    find();
}

void TFram_SaleBillList::find()
{
    TSaleBillList::TFilter filter;
    const QDate from = m_dateFrom->date();
    const QDate to = m_dateTo->date();
    // The range applies only when both dates are given. With a first date and a blank second one,
    // neither limits the search.
    if (from != EmptyDate() && to != EmptyDate()) {
        filter.from = from;
        filter.to = to;
    }
    // The chosen state is passed along in any case, and bySettled tells whether the box beside it
    // is ticked.
    filter.bySettled = m_account->isChecked();
    filter.settledState = m_isAccount->currentData().toInt();
    filter.backOut = m_backOut->isChecked();
    m_list->SetFilter(filter);
    LoadList();
}

// Searches by the text alone without reading the dates and states. An empty text starts no search
// and leaves the present list as it is.
void TFram_SaleBillList::findAddCode()
{
    const QString text = m_addCode->text();
    if (text.isEmpty()) {
        // The focus is set before the message is shown.
        m_addCode->setFocus();
        Messenger().showMessage(QStringLiteral("请输入附加号"));
        return;
    }
    m_list->SetAddCodeSearch(text);
    LoadList();
}

void TFram_SaleBillList::backOutClicked()
{
    // Ticking "作废" unticks "结算", and unticking it ticks it again. It works one way only: clicking
    // "结算" leaves "作废" alone.
    m_account->setChecked(!m_backOut->isChecked());
}

bool TFram_SaleBillList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The event is consumed, so the view does not handle the double-click as well.
        choose();
        return true;
    }
    if (watched == m_addCode && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            findAddCode();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Reads the list for the condition already set on m_list; the controls are not looked at here.
void TFram_SaleBillList::LoadList()
{
    // Centred afresh on each load because the grid may have been resized: in a grid 800 wide the
    // 180 wide label starts at 310.
    m_message->move((m_grid->width() - m_message->width()) / 2, (m_grid->height() - m_message->height()) / 2);
    m_message->show();
    // Paints at once. A mere update would wait for the event loop, which gets no turn before
    // Load() is called.
    m_message->repaint();
    // A new list shows in the query's order, not in an earlier title sort.
    m_list->Model()->sort(-1);
    // The arrow would otherwise still point at the title of the earlier sort.
    m_grid->horizontalHeader()->setSortIndicatorShown(false);
    try {
        m_list->Load();
    } catch (const std::exception& e) {
        // Hidden before the message box opens, so the waiting text does not stand behind it. After
        // a failure the columns and footer are still refreshed below.
        m_message->hide();
        Messenger().showMessage(ErrorText(e));
    }
    m_message->hide();
    showColumns();
    updateFooter();
}

// Hides the buyer code and the bill id from view only; the model still has both fields.
void TFram_SaleBillList::showColumns()
{
    m_grid->setColumnHidden(billListColumn("vhrBuyerCode"), true);
    m_grid->setColumnHidden(billListColumn("intID"), true);
}

void TFram_SaleBillList::updateFooter()
{
    m_footer->Clear();
    m_footer->SetText(0, QStringLiteral("合计"));
    // The number of bills stands under the buyer name. This count and both sums come from m_list,
    // not from adding up the grid's rows.
    m_footer->SetText(billListColumn("vhrBuyerName"), QString::number(m_list->ShownCount()));
    m_footer->SetText(billListColumn("decSaleTotal"),
                      QStringLiteral("￥") + thousands(m_list->SaleTotal().toDouble()));
    m_footer->SetText(billListColumn("decDiscountTotal"),
                      QStringLiteral("￥") + thousands(m_list->DiscountTotal().toDouble()));
}

// Compares numbers only: 12 shown against 13 matching asks for a refresh, while 12 against 12 does
// not, even if a bill's content changed. A failing count is reported and gives false.
bool TFram_SaleBillList::NeedsRefresh() const
{
    try {
        return GetShownCount() != CountMatching();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return false;
    }
}

void TFram_SaleBillList::DropDeletedBill()
{
    // The count and the sums of the footer hold the bill even where its
    // page was never read: any list shown is read again.
    if (m_list->ShownCount() > 0)
        LoadList();
}

int TFram_SaleBillList::GetSelectedBillID() const
{
    const QModelIndex current = m_grid->currentIndex();
    // No current row gives 0, the same value choose() passes for an empty list.
    if (!current.isValid())
        return 0;
    return m_list->BillIdAt(current.row());
}

int TFram_SaleBillList::GetShownCount() const
{
    return m_list->ShownCount();
}

// Errors pass through to the caller; NeedsRefresh() catches them for its own use.
int TFram_SaleBillList::CountMatching() const
{
    return m_list->CountMatching();
}

void TFram_SaleBillList::choose()
{
    // The bill of the current row: the press before the double-click made
    // the clicked row current. An empty list passes 0.
    if (OnBillChosen)
        OnBillChosen(m_list->ShownCount() == 0 ? 0 : GetSelectedBillID());
}
