/*
 * Shows customers ranked by what they spent, with head counts in the footer. The first show event
 * runs LoadData and then LoadFooter; after that the load button reads the list again for the
 * current dates or for all time. LoadFooter depends on the rows LoadData has brought in, so the
 * order of the two matters. Finishing a date entry clears the "all" box but reads nothing by
 * itself.
 */
#include "members/ui/frmMemberRankinglist.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/ui/GridExport.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridFunctions.h"
#include "members/MemberRankingList.h"
#include "members/ui/ContactListGrid.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

TfrmMemberRankinglist::TfrmMemberRankinglist(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMemberRankinglist"));
    setWindowTitle(QStringLiteral("本店顾客排行榜"));
    resize(760, 560);
    auto* root = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("本店顾客排行榜"), this);
    header->setAlignment(Qt::AlignCenter);
    header->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));
    root->addWidget(header);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("统计日期"), this));
    const auto dateEdit = [this](const QString& name) {
        auto* e = new QDateEdit(this);
        e->setObjectName(name);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Both edits start on today's date, taken from DMSys when it exists and from the local
        // clock otherwise.
        e->setDate(DMSys ? DMSys->GetNow().date() : QDate::currentDate());
        // editingFinished comes on Enter or when the field loses the focus, not for each digit
        // typed, so a half-typed date doesn't clear the "all" box.
        connect(e, &QDateEdit::editingFinished, this, &TfrmMemberRankinglist::DateEdited);
        return e;
    };
    m_begin = dateEdit(QStringLiteral("C_BeginDate"));
    m_end = dateEdit(QStringLiteral("C_EndDate"));
    bar->addWidget(m_begin);
    bar->addWidget(new QLabel(QStringLiteral(" 到 "), this));
    bar->addWidget(m_end);
    m_all = new QCheckBox(QStringLiteral("所有"), this);
    // Checked before the first show, so the opening list covers all time although both dates stand
    // on today.
    m_all->setChecked(true);
    bar->addWidget(m_all);
    auto* load = new QPushButton(QStringLiteral("提取数据"), this);
    auto* exportButton = new QPushButton(QStringLiteral("导出"), this);
    for (QPushButton* b : {load, exportButton}) {
        // Keeps Enter in a date field from also pressing a button of the dialog.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    bar->addStretch();
    root->addLayout(bar);
    connect(load, &QPushButton::clicked, this, &TfrmMemberRankinglist::LoadData);
    connect(exportButton, &QPushButton::clicked, this, &TfrmMemberRankinglist::Export);

    m_model = new QSqlQueryModel(this);
    m_grid = ContactListGrid::NewGrid(this, QStringLiteral("DBGE_MemberRankinglist"));
    m_grid->setModel(m_model);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortGridByTitleAdo(m_grid, column); });
    m_footer = new TGridFooter(m_grid, this);
    root->addWidget(m_grid, 1);
    root->addWidget(m_footer);
}

void TfrmMemberRankinglist::ShowMemberRankingList()
{
    TfrmMemberRankinglist window;
    window.exec();
}

// A window can receive more than one show event, and the flag limits the automatic load to the
// first. It is set before loading, so a load that fails is not tried again by a later show event.
void TfrmMemberRankinglist::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    LoadData();
    LoadFooter();
}

void TfrmMemberRankinglist::DateEdited()
{
    // A usable range replaces the "all" choice; the list changes only when the load button is
    // pressed.
    if (m_begin->date().isValid() && m_end->date().isValid())
        m_all->setChecked(false);
}

void TfrmMemberRankinglist::LoadData()
{
    try {
        // The assignment is not reached when Load throws, so m_dateCaption keeps its former text
        // and the column setup below is skipped.
        m_dateCaption = TMemberRankingList::Load(m_model, m_all->isChecked(), m_begin->date(), m_end->date(),
                                                 m_begin->text(), m_end->text());
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
        return;
    }
    using namespace ContactListGrid;
    // Comes after the load because a QSqlQueryModel has no columns until a query has been set.
    ShowColumns(m_grid, m_model,
                {{QStringLiteral("vhrBuyerCode"), QStringLiteral("顾客编码")},
                 {QStringLiteral("vhrBuyerName"), QStringLiteral("顾客姓名")},
                 {QStringLiteral("intBuyerSex"), QStringLiteral("性别"),
                  [](const QVariant& v) {
                      // 1 gives "女" and 2 gives "男". Other values, such as 0 or a null that
                      // converts to 0, leave the cell blank.
                      return v.toInt() == 1 ? QStringLiteral("女")
                                            : (v.toInt() == 2 ? QStringLiteral("男") : QString());
                  }},
                 TListColumn::Money(QStringLiteral("TotalMoney"), QStringLiteral("消费金额")),
                 TListColumn::Count(QStringLiteral("SaleCount"), QStringLiteral("消费次数"))});
    // logicalIndex turns the first position on screen into a model column. If model column 3 is
    // displayed first, it returns 3 and that column gets the 120 pixels.
    m_grid->setColumnWidth(m_grid->horizontalHeader()->logicalIndex(0), 120);
}

void TfrmMemberRankinglist::LoadFooter()
{
    // With an empty list the counts are not queried and the footer is left as it is.
    if (ContactListGrid::RowCount(m_grid) == 0)
        return;
    TMemberRankingList::HeadCounts counts;
    try {
        // The counts take no dates, so they don't depend on the range chosen for the list.
        counts = TMemberRankingList::CountMembers();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
        return;
    }
    // The four counts borrow the cells under the first four columns and have nothing to do with
    // those columns' contents. The field names must match the ones given to ShowColumns in
    // LoadData.
    m_footer->SetText(QStringLiteral("vhrBuyerCode"), QStringLiteral("总顾客数：%1").arg(counts.Total));
    m_footer->SetText(QStringLiteral("vhrBuyerName"), QStringLiteral("男顾客数：%1").arg(counts.Men));
    m_footer->SetText(QStringLiteral("intBuyerSex"), QStringLiteral("女顾客数：%1").arg(counts.Women));
    m_footer->SetText(QStringLiteral("TotalMoney"), QStringLiteral("其它：%1").arg(counts.Others()));
}

void TfrmMemberRankinglist::Export()
{
    TGridExport::ExportGridWithDialog(m_grid);
}
