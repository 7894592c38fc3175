/*
 * Builds four modal stock report windows on top of TfrmMaterialListReport: month statistics,
 * product totals over dates, the stock list and the stock alert. Each constructor sets up its
 * filter controls or commands and hands its columns to SetColumns; a run then goes from RunReport
 * in the base class through BuildSql to a TMaterialReports query. The first two windows read their
 * filter controls in BuildSql and keep the values in their m_shown fields, so that RefreshSql
 * repeats the list on screen even after the filter was changed. The alert window also turns its
 * rows into SMS texts.
 */
#include "stock/ui/frmMaterialStockReports.h"

#include "core/DMSys.h"
#include "stock/DM_Material.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

namespace {

using TColumn = TfrmMaterialListReport::TColumn;

constexpr Qt::Alignment kCentred = Qt::AlignCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// The base of the other column helpers. Captions are Chinese and must go through fromUtf8, while
// the field names are plain ASCII. What is not set here keeps the defaults of TColumn: no footer,
// kind Text, and Decimals -1, which fixes no number of decimals.
TColumn stockColumn(const char* field, const char* caption, int width,
                    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, bool sortable = false)
{
    TColumn c;
    c.Field = QString::fromLatin1(field);
    c.Caption = QString::fromUtf8(caption);
    c.Width = width;
    c.Align = align;
    c.Sortable = sortable;
    return c;
}

// A quantity with two decimals and its sum below.
TColumn figureColumn(const char* field, const char* caption, int width, bool sortable, bool grouped = false)
{
    // The kind Count is what the export goes by, so a column of money has to replace it, as
    // moneyColumn does.
    TColumn c = stockColumn(field, caption, width, kRight, sortable);
    c.Decimals = 2;
    c.Grouped = grouped;
    c.FooterKind = TColumn::Sum;
    c.Kind = TColumnKind::Count;
    return c;
}

// An amount of money with its sum below.
TColumn moneyColumn(const char* field, const char* caption, int width, bool sortable)
{
    // Takes the two decimals, the right alignment and the sum from figureColumn; thousands
    // separators stay off, as no grouped flag is passed.
    TColumn c = figureColumn(field, caption, width, sortable);
    c.Kind = TColumnKind::Money;
    return c;
}

// Takes and returns the column by value, so that calls can be nested inside the lists given to
// SetColumns, as for the intYear column below.
TColumn withKind(TColumn c, TColumnKind kind)
{
    c.Kind = kind;
    return c;
}

// Keeps a field in the list without showing it. The four windows carry intID this way, the id by
// which Refresh goes back to its row.
TColumn hiddenColumn(const char* field)
{
    TColumn c = stockColumn(field, "ID", 0);
    c.Hidden = true;
    return c;
}

// Replaces the footer kind, so applied to a figureColumn it would take the sum away.
TColumn withFooter(TColumn c, TColumn::Footer kind)
{
    c.FooterKind = kind;
    return c;
}

QPushButton* flatButtonMaterial(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setObjectName(QStringLiteral("btnSearch"));
    return b;
}

} // namespace

// ---------------------------------------------------------------- 库存统计表

TfrmMaterialAmtTotal::TfrmMaterialAmtTotal(QWidget* parent)
    : TfrmMaterialListReport(QStringLiteral("库存统计表"), true, parent)
{
    QHBoxLayout* f = FilterLayout();
    m_year = new QSpinBox(FilterPanel());
    m_year->setObjectName(QStringLiteral("edtYear"));
    // The range also holds for typed years, so BuildSql gets a number of four digits.
    m_year->setRange(1900, 9999);
    m_month = new QComboBox(FilterPanel());
    m_month->setObjectName(QStringLiteral("cmbMonth"));
    // The month number is the item's data, which BuildSql reads. The items start at 1, so the
    // index is the month minus 1: March is index 2.
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(QString::number(m), m);
    m_search = flatButtonMaterial(QStringLiteral("查找"), FilterPanel());
    f->addWidget(m_year);
    f->addWidget(new QLabel(QStringLiteral("年"), FilterPanel()));
    f->addWidget(m_month);
    f->addWidget(new QLabel(QStringLiteral("月"), FilterPanel()));
    f->addWidget(m_search);
    // Runs without an extra condition, so a condition entered earlier through 查询 no longer applies
    // to the new list.
    connect(m_search, &QPushButton::clicked, this, [this] { RunReport(); });

    // The local clock serves only while there is no DMSys to ask for the time.
    const QDate today = DMSys ? DMSys->GetNow().date() : QDate::currentDate();
    m_year->setValue(today.year());
    m_month->setCurrentIndex(today.month() - 1);

    TColumn code = stockColumn("vhrCode", "编码", 60, kCentred);
    TColumn unit = stockColumn("vhrUnit", "单位", 40, kCentred);
    // Year and month are numbers and get the kind Count for the export, but no sum; the year's
    // footer cell holds the 合计 caption instead.
    SetColumns(
        {hiddenColumn("intID"),
         withFooter(withKind(stockColumn("intYear", "年份", 40, Qt::AlignLeft | Qt::AlignVCenter, true),
                             TColumnKind::Count),
                    TColumn::TotalCaption),
         withKind(stockColumn("intMonth", "月份", 30, Qt::AlignLeft | Qt::AlignVCenter, true),
                  TColumnKind::Count),
         stockColumn("vhrType", "分类", 80, Qt::AlignLeft | Qt::AlignVCenter, true), code,
         stockColumn("vhrName", "名称", 150, Qt::AlignLeft | Qt::AlignVCenter, true),
         stockColumn("vhrSpec", "规格", 70, Qt::AlignLeft | Qt::AlignVCenter, true), unit,
         figureColumn("decLastAmount", "上月结存数", 65, true),
         figureColumn("decInAmount", "当月入库数", 65, true),
         figureColumn("decOutAmount", "当月出库数", 65, true),
         figureColumn("decEndAmount", "当月结存数", 65, true)});
}

// Takes over a window made with new by the caller, whose pointer must not be used after the call.
// SetActivation has to come before exec, because exec shows the window and with that the first
// activation.
void TfrmMaterialAmtTotal::ShowStockStatistics(TfrmMaterialAmtTotal* window, bool openFind,
                                               bool runAtActivate)
{
    window->SetActivation(openFind, runAtActivate);
    window->exec();
    delete window;
}

// Reads the filter at each run and keeps year and month for RefreshSql. DMSys must exist by now,
// although the constructor can do without it.
TMaterialReports::TSql TfrmMaterialAmtTotal::BuildSql(const QString& condition,
                                                      const TMaterialReports::TParams& params)
{
    m_shownYear = m_year->value();
    m_shownMonth = m_month->currentData().toInt();
    return TMaterialReports::StockStatistics(DMSys->Connection(), m_shownYear, m_shownMonth, condition,
                                             params);
}

// Builds the statement anew instead of repeating the last one, so that the figures are read again.
// Year and month come from the last run and not from the boxes: with May on screen and the box
// moved to June, 刷新 still reads May.
TMaterialReports::TSql TfrmMaterialAmtTotal::RefreshSql(const TMaterialReports::TSql&,
                                                        const QString& condition,
                                                        const TMaterialReports::TParams& params)
{
    return TMaterialReports::StockStatistics(DMSys->Connection(), m_shownYear, m_shownMonth, condition,
                                             params);
}

// Puts the month in front of the condition, for example 2000年5月 and then the condition's text. It
// reads the boxes, as BuildSql does.
QString TfrmMaterialAmtTotal::ConditionText(const QString& conditionText) const
{
    return m_year->text() + QStringLiteral("年") + m_month->currentText() + QStringLiteral("月") +
           conditionText;
}

// A closed list is first run without a condition, and a confirmed condition then replaces it by a
// second run. Leaving the dialog without a condition keeps the list that is there, except in the
// case at the end.
void TfrmMaterialAmtTotal::Find()
{
    if (!IsOpen())
        RunReport();
    QString condition, text;
    TMaterialReports::TParams params;
    if (FindConditionEntered(condition, params, text)) {
        RunReport(condition, params, text);
        return;
    }
    // During the first activation an empty list is closed again, so that it counts as not open
    // when the activation decides whether to run the report itself. When 查询 is used later, an
    // empty list stays open.
    if (IsActivating() && IsOpen() && RowCount() == 0)
        CloseList();
}

// ---------------------------------------------------------------- 产品汇总

TfrmMaterialTotal::TfrmMaterialTotal(QWidget* parent)
    : TfrmMaterialListReport(QStringLiteral("产品汇总"), false, parent)
{
    QHBoxLayout* f = FilterLayout();
    const QDate today = DMSys ? DMSys->GetNow().date() : QDate::currentDate();
    m_from = new QDateEdit(today, FilterPanel());
    m_from->setObjectName(QStringLiteral("edtFrom"));
    m_to = new QDateEdit(today, FilterPanel());
    m_to->setObjectName(QStringLiteral("edtTo"));
    for (QDateEdit* d : {m_from, m_to}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    m_type = new QComboBox(FilterPanel());
    m_type->setObjectName(QStringLiteral("cmbBillType"));
    m_type->setMinimumWidth(120);
    // The blank first item carries 0, which BuildSql passes on when no single bill type is chosen.
    m_type->addItem(QString(), 0);
    QStringList names, ids;
    // Without a connection both lists stay empty and the blank item is the only choice. The lists
    // run in parallel: ids.at(i) belongs to names.at(i), so they must have the same length.
    if (DMSys && DMSys->IsConnected())
        TMaterialReports::ListBillTypes(names, ids);
    for (int i = 0; i < names.size(); ++i)
        m_type->addItem(names.at(i), ids.at(i).toInt());
    m_type->setCurrentIndex(0);
    m_search = flatButtonMaterial(QStringLiteral("查找"), FilterPanel());
    f->addWidget(new QLabel(QStringLiteral("日期 从"), FilterPanel()));
    f->addWidget(m_from);
    f->addWidget(new QLabel(QStringLiteral("到"), FilterPanel()));
    f->addWidget(m_to);
    f->addWidget(new QLabel(QStringLiteral("单据类型"), FilterPanel()));
    f->addWidget(m_type);
    f->addWidget(m_search);
    connect(m_search, &QPushButton::clicked, this, &TfrmMaterialTotal::Search);

    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    // The text before the bar is the upper title, so the three 出库 columns have 数量, 金额 and 成本金额
    // below the same word. The name column's footer shows the number of rows, not a sum.
    SetColumns(
        {hiddenColumn("intID"), withFooter(stockColumn("vhrBillType", "单据类型", 80), TColumn::TotalCaption),
         withFooter(stockColumn("vhrName", "名称", 150, left, true), TColumn::Count),
         stockColumn("vhrCode", "编码", 80), stockColumn("vhrType", "分类", 80, left, true),
         stockColumn("vhrUnit", "单位", 40, kCentred), figureColumn("decInAmount", "入库|数量", 60, true),
         moneyColumn("decInTotal", "入库|金额", 60, true),
         figureColumn("decOutAmount", "出库|数量", 60, false),
         moneyColumn("decOutTotal", "出库|金额", 60, false),
         moneyColumn("decOutCost", "出库|成本金额", 60, false),
         figureColumn("decAmount", "合计|数量", 60, false), moneyColumn("decTotal", "合计|金额", 60, false)});
}

// The window is built without 查询, so no condition dialog can be asked for and the first argument
// of SetActivation is fixed to false.
void TfrmMaterialTotal::ShowProductTotals(bool runAtActivate)
{
    auto* window = new TfrmMaterialTotal;
    window->SetActivation(false, runAtActivate);
    window->exec();
    delete window;
}

void TfrmMaterialTotal::Search()
{
    RunReport();
}

// Leaves the condition and its parameters out, since this window offers no condition dialog and
// the filter panel is the only source. The type's id and name and both dates are kept for
// RefreshSql.
TMaterialReports::TSql TfrmMaterialTotal::BuildSql(const QString&, const TMaterialReports::TParams&)
{
    m_shownType = m_type->currentData().toInt();
    m_shownTypeName = m_type->currentText();
    m_shownFrom = m_from->date();
    m_shownTo = m_to->date();
    return TMaterialReports::ProductTotals(DMSys->Connection(), m_shownType, m_shownTypeName, m_shownFrom,
                                           m_shownTo);
}

// Changing the type or the dates without pressing 查找 does not alter what 刷新 reads, because only
// the kept values are used.
TMaterialReports::TSql TfrmMaterialTotal::RefreshSql(const TMaterialReports::TSql&, const QString&,
                                                     const TMaterialReports::TParams&)
{
    return TMaterialReports::ProductTotals(DMSys->Connection(), m_shownType, m_shownTypeName, m_shownFrom,
                                           m_shownTo);
}

// Made from the filter alone; the condition's text is ignored just as BuildSql ignores the
// condition.
QString TfrmMaterialTotal::ConditionText(const QString&) const
{
    return TMaterialReports::ProductTotalsCaption(m_type->currentText(), m_from->text(), m_to->text());
}

// ---------------------------------------------------------------- 库存表

TfrmMaterialAmt::TfrmMaterialAmt(QWidget* parent)
    : TfrmMaterialListReport(QStringLiteral("库存表"), true, parent)
{
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    TColumn amount = figureColumn("decTotalAmount", "库存量", 50, true);
    // Built from stockColumn because figureColumn would put a sum below, which means nothing for
    // unit prices. The two decimals must therefore be set by hand.
    TColumn cost = withKind(stockColumn("decCostPrice", "成本单价", 60, kRight, true), TColumnKind::Money);
    cost.Decimals = 2;
    TColumn money = moneyColumn("decTotalMoney", "金额", 60, true);
    // No sum and no fixed decimals here, unlike the limit column of the alert window.
    TColumn limit = withKind(stockColumn("decLowerLimit", "下限", 40, kRight, true), TColumnKind::Count);
    SetColumns(
        {hiddenColumn("intID"), stockColumn("vhrCode", "编码", 60, kCentred, true),
         withFooter(stockColumn("vhrName", "名称", 100, kCentred, true), TColumn::TotalCaption),
         stockColumn("vhrUnit", "单位", 40, kCentred, true), amount, cost, money,
         stockColumn("vhrShortCode", "简码", 60, left, true),
         stockColumn("vhrType", "分类", 60, kCentred, true), stockColumn("vhrRemark", "说明", 80, left, true),
         stockColumn("vhrSpec", "规格", 50, left, true), stockColumn("vhrModel", "型号", 50, left, true),
         limit, stockColumn("vhrProducer", "生产商", 80, left, true),
         stockColumn("vhrProvider", "供应商", 80, left, true),
         stockColumn("vhrProducingArea", "产地", 80, left, true)});
}

// Creates and frees the window itself, so the caller hands nothing over, unlike with
// ShowStockStatistics.
void TfrmMaterialAmt::ShowStockList(bool openFind, bool runAtActivate)
{
    auto* window = new TfrmMaterialAmt;
    window->SetActivation(openFind, runAtActivate);
    window->exec();
    delete window;
}

// The query takes no value from a filter panel, so the base class's RefreshSql, which repeats the
// last statement, is enough.
TMaterialReports::TSql TfrmMaterialAmt::BuildSql(const QString& condition,
                                                 const TMaterialReports::TParams& params)
{
    return TMaterialReports::StockList(condition, params);
}

// ---------------------------------------------------------------- 库存报警

TfrmMaterialAmtAlert::TfrmMaterialAmtAlert(QWidget* parent)
    : TfrmMaterialListReport(QStringLiteral("库存报警"), true, parent)
{
    connect(AddCommand(QStringLiteral("单一产品发短信")), &QAction::triggered, this,
            &TfrmMaterialAmtAlert::SendOneProduct);
    connect(AddCommand(QStringLiteral("报警产品发短信")), &QAction::triggered, this,
            &TfrmMaterialAmtAlert::SendAllProducts);
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    // No column is sortable, so the titles cannot change the order of the rows, which the SMS
    // texts follow. Quantity and limit are grouped: 1234.5 appears as 1,234.50.
    SetColumns({hiddenColumn("intID"),
                withFooter(stockColumn("vhrCode", "编码", 60, kCentred), TColumn::TotalCaption),
                stockColumn("vhrName", "名称", 100, kCentred), stockColumn("vhrType", "分类", 80, kCentred),
                figureColumn("decTotalAmount", "库存量", 70, false, true),
                figureColumn("decLowerLimit", "下限", 60, false, true),
                stockColumn("vhrSpec", "规格", 80, left), stockColumn("vhrModel", "型号", 80, left),
                stockColumn("vhrProducingArea", "产地", 80, left)});
}

void TfrmMaterialAmtAlert::ShowStockAlert(bool openFind, bool runAtActivate)
{
    auto* window = new TfrmMaterialAmtAlert;
    window->SetActivation(openFind, runAtActivate);
    window->exec();
    delete window;
}

TMaterialReports::TSql TfrmMaterialAmtAlert::BuildSql(const QString& condition,
                                                      const TMaterialReports::TParams& params)
{
    return TMaterialReports::StockAlert(condition, params);
}

// The row counts in the shown order. The three fields are looked up by name and must stay in this
// window's column list.
QString TfrmMaterialAmtAlert::productText(int row) const
{
    return TMaterialReports::AlertProductText(Value(row, QStringLiteral("vhrName")).toString(),
                                              Value(row, QStringLiteral("decTotalAmount")).toDouble(),
                                              Value(row, QStringLiteral("decLowerLimit")).toDouble());
}

QString TfrmMaterialAmtAlert::OneProductText() const
{
    if (RowCount() == 0)
        return QString();
    // A negative current row, as when none is selected, becomes row 0, which exists because the
    // empty list has already returned.
    const int row = qMax(0, CurrentRow());
    return TMaterialReports::AlertOneText(productText(row), DMSys ? DMSys->ShopName() : QString());
}

QString TfrmMaterialAmtAlert::AllProductsText() const
{
    // Collects one text per row in the shown order; AlertAllText makes the message of them
    // together with the shop name.
    QStringList texts;
    for (int r = 0; r < RowCount(); ++r)
        texts << productText(r);
    return TMaterialReports::AlertAllText(texts, DMSys ? DMSys->ShopName() : QString());
}

// Sends to a single recipient, the stock-alert number that DM_Material supplies. Without DMSys
// there is no sender and nothing happens.
void TfrmMaterialAmtAlert::send(const QString& text)
{
    if (!DMSys)
        return;
    QStringList numbers{DM_Material ? DM_Material->GetAmtAlertSMSTel() : QString()};
    QString result;
    DMSys->SendSms(numbers, text, QString(), true, result);
}

void TfrmMaterialAmtAlert::SendOneProduct()
{
    // Returns before the text is made, so that an empty list sends no SMS without a product in it.
    if (RowCount() == 0)
        return;
    send(OneProductText());
}

void TfrmMaterialAmtAlert::SendAllProducts()
{
    if (RowCount() == 0)
        return;
    send(AllProductsText());
}
