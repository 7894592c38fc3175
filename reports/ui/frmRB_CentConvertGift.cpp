/*
 * Shows three modal member reports on top of TfrmReportBase: exchanges of points for gifts one by
 * one, the same exchanges summed per gift, and the usable cards per card type. The two gift
 * reports share a filter base whose search click rebuilds the condition and its descriptive line,
 * then calls RunSearch, which ends in the RunQuery of the concrete form. The card type report has
 * no filters: it reads its rows on a worker into a memory table that feeds both grid and chart,
 * and it starts its own search once shown.
 */
#include "reports/ui/frmRB_CentConvertGift.h"

#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/GridFooter.h"
#include "members/DM_Model_Member.h"
#include "members/MemoryTable.h"
#include "reports/MemberMoneyReports.h"
#include "reports/ui/ReportColumns.h"
#include "reports/ui/ReportFilters.h"
#include "reports/ui/WaitedRead.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TfrmRB_CentConvertGiftBase::TfrmRB_CentConvertGiftBase(bool total, QWidget* parent)
    : TfrmReportBase(parent), m_total(total)
{
    // total only picks the title in FormShow; the difference in data lies in the RunQuery of the
    // two derived forms. A derived class passes a constant, so its flag and its SQL must be kept
    // in step by hand.
    SetAllTitleButtons(true);
    FilterBox()->setFixedHeight(230);
    auto* layout = new QVBoxLayout(FilterBox());
    C_CardNO = new QLineEdit(FilterBox());
    C_CardNO->setObjectName(QStringLiteral("C_CardNO"));
    ReportFilters::AddLabelled(layout, QStringLiteral("卡号："), C_CardNO);
    auto* dates = new QGroupBox(FilterBox());
    dates->setObjectName(QStringLiteral("gbDate"));
    auto* datesLayout = new QVBoxLayout(dates);
    // The narrow panel leaves the dates little room inside the box's frame.
    datesLayout->setContentsMargins(4, 4, 4, 4);
    chkDate = new QCheckBox(QStringLiteral("日期"), dates);
    chkDate->setObjectName(QStringLiteral("chkDate"));
    chkDate->setChecked(true);
    datesLayout->addWidget(chkDate);
    C_Date_B = ReportFilters::NewDateEdit(dates, QStringLiteral("C_Date_B"));
    C_Date_E = ReportFilters::NewDateEdit(dates, QStringLiteral("C_Date_E"));
    datesLayout->addWidget(C_Date_B);
    datesLayout->addWidget(new QLabel(QStringLiteral(" 至 "), dates));
    datesLayout->addWidget(C_Date_E);
    layout->addWidget(dates);
    connect(chkDate, &QCheckBox::clicked, this, &TfrmRB_CentConvertGiftBase::chkDateClick);
    connect(FindButton(), &QPushButton::clicked, this, &TfrmRB_CentConvertGiftBase::btnFindClick);
}

void TfrmRB_CentConvertGiftBase::FormShow()
{
    const QString title =
        m_total ? QStringLiteral("积分兑换礼品汇总表") : QStringLiteral("积分兑换礼品明细表");
    SetCaption(title);
    TfrmReportBase::FormShow();
    ReportFilters::ShowToday(C_Date_B, C_Date_E);
    // Called by hand because setChecked emits no clicked signal: the tick set in the constructor
    // would otherwise not reach the date boxes until the user's first click.
    chkDateClick();
}

void TfrmRB_CentConvertGiftBase::chkDateClick()
{
    ReportFilters::FollowCheck(chkDate, C_Date_B, C_Date_E);
}

// Builds the condition and the line that describes it side by side, so that the line names the
// filters the query gets. With both filters off nothing is appended and the line is empty. With
// the date off and card number 1001 typed, the line is " 卡号:1001".
void TfrmRB_CentConvertGiftBase::btnFindClick()
{
    ClearCondition();
    QString line;
    if (chkDate->isChecked()) {
        QDate first, last;
        // A refused range ends the search here, before the condition line is set and before a
        // query runs.
        if (!ReportFilters::TakeDateRange(C_Date_B, C_Date_E, QStringLiteral("请输入日期"), first, last))
            return;
        TGiftReports::AppendDates(Condition(), first, last);
        line += ReportFilters::DateRangeLine(QStringLiteral("日期"), C_Date_B, C_Date_E);
    }
    const QString cardNO = C_CardNO->text();
    // Blanks alone count as no card number; other text is handed on as typed.
    if (!cardNO.trimmed().isEmpty()) {
        TGiftReports::AppendCardNO(Condition(), cardNO);
        line += QStringLiteral(" 卡号:") + cardNO;
    }
    SetConditionLine(line);
    // Has to be the last step: RunSearch works with the condition gathered above, so a filter
    // appended after it would miss this search.
    RunSearch();
}

TfrmRB_CentConvertGiftEntry::TfrmRB_CentConvertGiftEntry(QWidget* parent)
    : TfrmRB_CentConvertGiftBase(false, parent)
{
    setObjectName(QStringLiteral("frmRB_CentConvertGiftEntry"));
}

void TfrmRB_CentConvertGiftEntry::RunQuery()
{
    // Append goes with EntrySql, LookUp with TotalSql in the totals form below; change a statement
    // and its mode together.
    OpenReportQuery(TGiftReports::EntrySql(), TReportSqlMode::Append);
    using C = TReportColumn;
    // The footer calls below address these columns by field name, so a field renamed here must be
    // renamed there too.
    ApplyReportColumns(Grid(), {{QStringLiteral("vhrMemberCardNO"), QStringLiteral("会员卡号")},
                                {QStringLiteral("vhrMemberName"), QStringLiteral("姓名")},
                                {QStringLiteral("vhrMemberCardType"), QStringLiteral("卡类型")},
                                {QStringLiteral("vhrGiftName"), QStringLiteral("兑换礼品")},
                                {QStringLiteral("decAmount"), QStringLiteral("兑换数量"), C::Number},
                                {QStringLiteral("decCentPrice"), QStringLiteral("兑换单价"), C::Number},
                                {QStringLiteral("decTotalCent"), QStringLiteral("兑换积分"), C::Number},
                                {QStringLiteral("decCentSurplus"), QStringLiteral("剩余积分"), C::Number},
                                {QStringLiteral("vhrCreateMan"), QStringLiteral("操作员")},
                                {QStringLiteral("dtmCreateTime"), QStringLiteral("操作时间")}});
    SetFooterText(QStringLiteral("vhrMemberCardNO"), QStringLiteral("合计"));
    SetFooterCount(QStringLiteral("vhrMemberName"));
    // The unit price and the points left get no footer figure, since adding them up over the rows
    // would mean nothing.
    SetFooterNumber(QStringLiteral("decAmount"));
    SetFooterNumber(QStringLiteral("decTotalCent"));
    // Comes last because it takes both the grid with its columns and the footer with its finished
    // texts.
    FitColumnsToFooter(Grid(), Footer());
}

void TfrmRB_CentConvertGiftEntry::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_CentConvertGiftEntry>();
}

TfrmRB_CentConvertGiftTotal::TfrmRB_CentConvertGiftTotal(QWidget* parent)
    : TfrmRB_CentConvertGiftBase(true, parent)
{
    setObjectName(QStringLiteral("frmRB_CentConvertGiftTotal"));
}

void TfrmRB_CentConvertGiftTotal::RunQuery()
{
    OpenReportQuery(TGiftReports::TotalSql(), TReportSqlMode::LookUp);
    using C = TReportColumn;
    // A row stands for a gift and not for one exchange, so there is no member, operator or time to
    // show.
    ApplyReportColumns(Grid(), {{QStringLiteral("vhrGiftName"), QStringLiteral("兑换产品")},
                                {QStringLiteral("decAmount"), QStringLiteral("兑换数量"), C::Number},
                                {QStringLiteral("decTotalCent"), QStringLiteral("兑换积分"), C::Number}});
    SetFooterText(QStringLiteral("vhrGiftName"), QStringLiteral("合计"));
    SetFooterNumber(QStringLiteral("decAmount"));
    SetFooterNumber(QStringLiteral("decTotalCent"));
    FitColumnsToFooter(Grid(), Footer());
}

void TfrmRB_CentConvertGiftTotal::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_CentConvertGiftTotal>();
}

// ---------------------------------------------------------------- card types

TfrmRB_CardTypeSum::TfrmRB_CardTypeSum(QWidget* parent) : TfrmReportBase(parent)
{
    setObjectName(QStringLiteral("frmRB_CardTypeSum"));
    // Owned by the form through the parent argument. Searches empty and refill this one model, so
    // ChartData can keep pointing at it.
    m_result = MemoryTable::Create(TDM_Model_Member::CardTypeTotalFields(), this);
    // The figures are numbers the chart can draw.
    for (int c = 0; c < m_result->columnCount(); ++c) {
        // Picks the type by field name: decSurplus becomes Float and intCardCount Integer, while
        // vhrName keeps its type. intSaleType is left alone too, because it is a code and not a
        // figure.
        const QString field = DataSetFields::fieldName(m_result, c);
        if (field == QLatin1String("intCardCount"))
            m_result->setHeaderData(c, Qt::Horizontal, int(DataSetFields::Integer),
                                    DataSetFields::FieldTypeRole);
        else if (field.startsWith(QLatin1String("dec")))
            m_result->setHeaderData(c, Qt::Horizontal, int(DataSetFields::Float),
                                    DataSetFields::FieldTypeRole);
    }
    // Only the search button shows.
    FilterBox()->hide();
    // Goes straight to RunSearch, with no click handler in between, since there is no condition to
    // gather.
    connect(FindButton(), &QPushButton::clicked, this, &TfrmRB_CardTypeSum::RunSearch);
    // The chart reads the model that RunQuery fills, with vhrName as label and intCardCount as its
    // one series. The fields are plain strings here, so renaming them in CardTypeTotalFields gives
    // no compile error.
    ChartData = m_result;
    ChartKind = 1;
    ChartLabelField = QStringLiteral("vhrName");
    ChartSeries = {{QStringLiteral("有效卡数"), QStringLiteral("intCardCount")}};
}

void TfrmRB_CardTypeSum::FormShow()
{
    // The report searches by itself on opening, as nothing has to be chosen first. The zero timer
    // queues the click until the event loop runs again, and with the form as its context the click
    // is dropped if the form is destroyed before that.
    SetCaption(QStringLiteral("卡类型统计表"));
    TfrmReportBase::FormShow();
    // Computed once the window is up, under the wait dialog.
    QTimer::singleShot(0, this, [this] { FindButton()->click(); });
}

void TfrmRB_CardTypeSum::RunQuery()
{
    // Every usable card's movements are summed: read on a worker while the
    // window shows, with the wait dialog's stop.
    QList<QVariantMap> rows;
    // The worker fills only the local rows and error; the model belongs to the GUI thread and is
    // touched after Run has returned.
    QString error;
    const int outcome = TWaitedRead::Run(
        DMSys->Connection(), QStringLiteral("正在统计各卡类型的有效卡..."), 0,
        [&rows](const QSqlDatabase& db, const std::atomic_bool&) {
            // Reads through the connection handed in, not the program's own, because Qt allows a
            // database connection to be used only in the thread that created it.
            rows = TDM_Model_Member::ReadCardTypeTotals(db);
        },
        &error);
    // Outcome 2 brings the worker's error text out as an exception on this side. Of the other
    // outcomes only 1 means complete rows, so a stopped read returns before the old result is
    // touched.
    if (outcome == 2)
        RaiseError(error);
    if (outcome != 1)
        return;
    // Emptied only now, so the table holds either the previous figures or a complete new set, not
    // a mixture.
    MemoryTable::Empty(m_result);
    for (const QVariantMap& row : std::as_const(rows))
        MemoryTable::Append(m_result, row);
    ShowMemoryResult(m_result);
    using C = TReportColumn;
    ApplyReportColumns(Grid(), {{QStringLiteral("vhrCode"), QStringLiteral("卡类型编码"), C::Text, true},
                                {QStringLiteral("vhrName"), QStringLiteral("卡类型"), C::Text, true},
                                {QStringLiteral("intSaleType"), QStringLiteral("消费方式"), C::Text, true},
                                {QStringLiteral("intCardCount"), QStringLiteral("有效卡数"), C::Number},
                                {QStringLiteral("decSurplus"), QStringLiteral("剩余金额"), C::Money},
                                {QStringLiteral("decTimeSurplus"), QStringLiteral("剩余次数"), C::Number}});
    // Names and codes are paired by position: 1 shows as 金额, 2 as 次卡 and 3 as 套餐卡. Both lists must
    // keep the same length and order.
    SetReportPickList(Grid(), QStringLiteral("intSaleType"),
                      {QStringLiteral("金额"), QStringLiteral("次卡"), QStringLiteral("套餐卡")},
                      {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    SetFooterText(QStringLiteral("vhrCode"), QStringLiteral("合计"));
    for (const char* field : {"intCardCount", "decSurplus", "decTimeSurplus"})
        SetFooterNumber(QString::fromLatin1(field));
    FitColumnsToFooter(Grid(), Footer());
    SetMakeTime(DMSys ? DMSys->GetNow() : QDateTime::currentDateTime());
}

void TfrmRB_CardTypeSum::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_CardTypeSum>();
}
