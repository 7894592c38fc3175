/*
 * Searches the log of member card operations by kind, card type, card number and dates, and lists
 * the hits in a read-only grid that can be sorted and exported. The constructor builds the
 * filters, grid and footer but does not read the log; that happens in btnFindClick, which packs
 * the filters into one OpFilter and replaces the grid's rows. Both sides share the column numbers
 * 0 to 15, so labels, column kinds and the cells of a row must keep the same order.
 */
#include "cards/ui/frmMemberCardOpLog.h"

#include "cards/ui/fram_MemberCardNO.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/GridColumnKind.h"
#include "core/ui/GridExport.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridFunctions.h"
#include "core/ui/MoneyDelegate.h"
#include "members/DM_Member.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

void TfrmMemberCardOpLog::ShowMemberCardOpLog(QWidget* parent)
{
    TfrmMemberCardOpLog window(parent);
    window.exec();
}

TfrmMemberCardOpLog::TfrmMemberCardOpLog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMemberCardOpLog"));
    setWindowTitle(QStringLiteral("会员卡操作记录（退卡）"));
    resize(1100, 560);
    auto* root = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;

    C_OpType = new QComboBox(this);
    C_OpType->setObjectName(QStringLiteral("C_OpType"));
    // Walks the enum by number, so the kinds must stay consecutive and a kind placed after
    // KindActivate would not be offered. The number is kept as the item's data, from which
    // btnFindClick rebuilds the kind.
    for (int kind = TCardStatusLogs::KindIssue; kind <= TCardStatusLogs::KindActivate; ++kind)
        C_OpType->addItem(TCardStatusLogs::KindText(TCardStatusLogs::OpKind(kind)), kind);
    filters->addWidget(new QLabel(QStringLiteral("操作类型"), this));
    filters->addWidget(C_OpType);

    C_CardType = new QComboBox(this);
    C_CardType->setObjectName(QStringLiteral("C_CardType"));
    // Added before the types are loaded, so the box has a choice even if loading fails. Its data 0
    // goes into the filter as CardTypeId.
    C_CardType->addItem(QStringLiteral("全部"), 0);
    // A failure here is reported and the window still opens.
    try {
        DM_Member->ReloadCardTypeList();
        const QSqlQueryModel* types = DM_Member->MemberCardTypeList();
        for (int r = 0; r < types->rowCount(); ++r)
            C_CardType->addItem(types->record(r).value(QStringLiteral("vhrName")).toString(),
                                types->record(r).value(QStringLiteral("intID")).toInt());
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    filters->addWidget(new QLabel(QStringLiteral("会员卡类型"), this));
    filters->addWidget(C_CardType);

    fram_MemberCardNO1 = new Tfram_MemberCardNO(this);
    fram_MemberCardNO1->setObjectName(QStringLiteral("fram_MemberCardNO1"));
    fram_MemberCardNO1->Init(Tfram_MemberCardNO::AnyNumber, 0);
    // Taking a card from the reader only fills the number here.
    fram_MemberCardNO1->OnAfterInsertCard = [](bool) {};
    filters->addWidget(new QLabel(QStringLiteral("会员卡号"), this));
    filters->addWidget(fram_MemberCardNO1);

    C_Date = new QCheckBox(QStringLiteral("日期"), this);
    C_Date->setObjectName(QStringLiteral("C_Date"));
    // Takes the date from DMSys if it exists, else from the workstation's clock. Both edits start
    // on the same day.
    const QDate today = DMSys ? DMSys->GetNow().date() : QDate::currentDate();
    C_SDate = new QDateEdit(today, this);
    C_SDate->setObjectName(QStringLiteral("C_SDate"));
    C_EDate = new QDateEdit(today, this);
    C_EDate->setObjectName(QStringLiteral("C_EDate"));
    for (QDateEdit* d : {C_SDate, C_EDate}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        // Matches the unticked C_Date: its toggled signal fires only on a change, so the starting
        // state has to be set here.
        d->setEnabled(false);
    }
    filters->addWidget(C_Date);
    filters->addWidget(C_SDate);
    filters->addWidget(new QLabel(QStringLiteral("到"), this));
    filters->addWidget(C_EDate);
    btnFind = new QPushButton(QStringLiteral("查询"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    // Buttons in a QDialog are auto-default, and Enter in an input field could press one; this
    // turns that off.
    btnFind->setAutoDefault(false);
    filters->addWidget(btnFind);
    btnExport = new QPushButton(QStringLiteral("导出Excel"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setAutoDefault(false);
    filters->addWidget(btnExport);
    filters->addStretch();
    root->addLayout(filters);

    m_model = new QStandardItemModel(0, 16, this);
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("操作时间"), QStringLiteral("会员卡号"),
         QStringLiteral("姓名"), QStringLiteral("卡类型"), QStringLiteral("性别"), QStringLiteral("移动电话"),
         QStringLiteral("联系电话"), QStringLiteral("折扣"), QStringLiteral("信用额度"),
         QStringLiteral("状态"), QStringLiteral("会员卡管理|操作"), QStringLiteral("会员卡管理|原卡号"),
         QStringLiteral("会员卡管理|换新卡号"), QStringLiteral("操作员"), QStringLiteral("ID")});
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // The header is replaced before anything is set on it, since settings made on the former
    // header would be lost.
    DBGridEh1->setHorizontalHeader(new TBandedHeaderView(DBGridEh1));
    DBGridEh1->setModel(m_model);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->setColumnHidden(15, true);
    // Gives each column the text kind first; the lines after it override single columns, so the
    // loop has to come before them.
    for (int c = 0; c < m_model->columnCount(); ++c)
        GridColumns::SetKind(DBGridEh1, c, TColumnKind::Text);
    GridColumns::SetKind(DBGridEh1, 0, TColumnKind::Count);
    GridColumns::SetKind(DBGridEh1, 1, TColumnKind::Date);
    GridColumns::SetKind(DBGridEh1, 8, TColumnKind::Count);
    ShowMoneyColumn(DBGridEh1, 9);
    GridColumns::SetKind(DBGridEh1, 15, TColumnKind::Count);
    // A QHeaderView set by hand is not clickable by default and would then not emit
    // sectionClicked, which the sorting below depends on.
    DBGridEh1->horizontalHeader()->setSectionsClickable(true);
    root->addWidget(DBGridEh1, 1);
    Footer = new TGridFooter(DBGridEh1, this);
    root->addWidget(Footer);

    connect(btnFind, &QPushButton::clicked, this, &TfrmMemberCardOpLog::btnFindClick);
    connect(btnExport, &QPushButton::clicked, this, [this] { TGridExport::ExportGridWithDialog(DBGridEh1); });
    connect(C_Date, &QCheckBox::toggled, this, [this](bool on) {
        C_SDate->setEnabled(on);
        C_EDate->setEnabled(on);
    });
    // Connected after the box is filled, so the automatic selection of the first item does not
    // change the title.
    connect(C_OpType, &QComboBox::currentIndexChanged, this, [this] { captionFromKind(); });
    connect(DBGridEh1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortGridByTitleMemData(DBGridEh1, column); });
}

void TfrmMemberCardOpLog::captionFromKind()
{
    setWindowTitle(QStringLiteral("会员卡操作记录_") + C_OpType->currentText());
}

void TfrmMemberCardOpLog::btnFindClick()
{
    captionFromKind();
    // Both dates are copied even when the box is unticked; UseDates carries that choice.
    TCardStatusLogs::OpFilter filter;
    filter.Kind = TCardStatusLogs::OpKind(C_OpType->currentData().toInt());
    filter.CardTypeId = C_CardType->currentData().toInt();
    filter.CardNO = fram_MemberCardNO1->CardNO().trimmed();
    filter.UseDates = C_Date->isChecked();
    filter.From = C_SDate->date();
    filter.To = C_EDate->date();
    QList<TCardStatusLogs::OpRow> rows;
    // The query runs before the grid is touched, so after an error the previous rows and footer
    // remain.
    try {
        rows = TCardStatusLogs::OperationLog(filter);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    // Removes the rows only; clear() would also drop the header labels and columns.
    m_model->removeRows(0, m_model->rowCount());
    int n = 0;
    for (const TCardStatusLogs::OpRow& r : rows) {
        // Stores the value with its own type instead of as text, so numbers can be compared as
        // numbers; as text, 10 would come before 2.
        auto cell = [](const QVariant& v) {
            auto* item = new QStandardItem;
            item->setData(v, Qt::DisplayRole);
            return item;
        };
        // The braces are evaluated left to right and n is raised first, so numbering starts at 1.
        // The time is text with year, month and day in that order, so text order is also time
        // order within a century. Status 1 shows as 停用, any other value as 启用.
        m_model->appendRow({cell(++n), cell(r.OpTime.toString(QStringLiteral("yy-MM-dd hh:mm"))),
                            cell(r.CardNO), cell(r.MemberName), cell(r.CardTypeName), cell(r.Sex),
                            cell(r.MobilePhone), cell(r.Tel), cell(r.Discount), cell(r.Credit),
                            cell(r.Status == 1 ? QStringLiteral("停用") : QStringLiteral("启用")),
                            cell(r.StatusReason), cell(r.OldCardNO), cell(r.NewCardNO), cell(r.OpMan),
                            cell(r.CardId)});
    }
    Footer->Clear();
    Footer->SetText(0, QStringLiteral("合计"));
    Footer->SetText(1, QStringLiteral("记录数:") + QString::number(rows.size()));
    // An empty result has no first cell to select.
    if (m_model->rowCount() > 0)
        DBGridEh1->setCurrentIndex(m_model->index(0, 0));
    // Has to run before the minimum width is applied, as it sets the widths anew: a first column
    // that comes out at 30 is then widened to 48, while one at 60 stays.
    DBGridEh1->resizeColumnsToContents();
    // Room for the footer's "合计".
    DBGridEh1->setColumnWidth(0, qMax(DBGridEh1->columnWidth(0), 48));
}
