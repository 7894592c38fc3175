/*
 * Lists the points operations booked on one card in a read-only grid, with a filter by kind and an
 * export. The constructor lays the grid over a MemoryTable whose columns follow
 * TDM_Model_Member::PointsOperationFields, and the first show runs Query. Query gets its filter
 * string from BuildCondition, lets MemberController fill Table and selects the first row. The grid
 * uses Table directly as its model, so reloading the table is all a refresh needs.
 */
#include "cards/ui/frmCentOperateDetailList.h"

#include "cards/ui/fram_MemberCardNO.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/GridColumnKind.h"
#include "core/ui/GridExport.h"
#include "core/vx_StrTools.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "members/MemoryTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

struct TShownField
{
    const char* field;
    const char* caption;
    TColumnKind kind = TColumnKind::Text;
};

// Grid captions by field; fields without one stay hidden.
const QList<TShownField>& captions()
{
    // The order here is the left-to-right order of the grid. Each field must also occur in
    // PointsOperationFields, since the constructor finds its column by that name.
    static const QList<TShownField> list = {{"vhrBillCode", "单据号"},
                                            {"vhrMemberCardNO", "卡号"},
                                            {"vhrMemberName", "姓名"},
                                            {"vhrMemberCardType", "卡类型"},
                                            {"vhrOpModeName", "操作方式"},
                                            {"decOpCent", "积分", TColumnKind::Count},
                                            {"decCentSurplus", "累计积分", TColumnKind::Count},
                                            {"dtmOpTime", "时间", TColumnKind::Date},
                                            {"vhrOpManName", "操作员"},
                                            {"vhrShopName", "操作店铺"}};
    return list;
}

} // namespace

TfrmCentOperateDetailList::TfrmCentOperateDetailList(const QString& cardNo, int kind, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("积分操作明细"));
    setObjectName(QStringLiteral("frmCentOperateDetailList"));
    resize(900, 480);

    Fram_CardNO = new Tfram_MemberCardNO(this);
    Fram_CardNO->Init(Tfram_MemberCardNO::AnyNumber, 0);
    chkOperateMode = new QCheckBox(QStringLiteral("操作方式"), this);
    chkOperateMode->setObjectName(QStringLiteral("chkOperateMode"));
    C_CentOperateMode = new QComboBox(this);
    C_CentOperateMode->setObjectName(QStringLiteral("C_CentOperateMode"));
    // Each entry carries its kind number as a string, so the lookup below searches for a string
    // too. A kind without an entry, such as 9, gives -1 from findData and the first entry stays
    // selected.
    for (int k = 1; k <= 7; ++k)
        C_CentOperateMode->addItem(TDMSys::GetCentOperateKindName(k), QString::number(k));
    C_CentOperateMode->setCurrentIndex(0);
    if (const int i = C_CentOperateMode->findData(QString::number(kind)); kind > 0 && i >= 0)
        C_CentOperateMode->setCurrentIndex(i);
    // toggled is emitted only when the tick changes, so the initial state has to be set by hand to
    // match the unticked check box.
    C_CentOperateMode->setEnabled(false);
    connect(chkOperateMode, &QCheckBox::toggled, C_CentOperateMode, &QWidget::setEnabled);
    auto* query = new QPushButton(QStringLiteral("查询"), this);
    query->setObjectName(QStringLiteral("btnQuery"));
    auto* exportButton = new QPushButton(QStringLiteral("导出"), this);
    exportButton->setObjectName(QStringLiteral("btnExport"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // Push buttons in a QDialog are auto-default, so without this Enter in an input field could
    // press one of them.
    for (QPushButton* b : {query, exportButton, close})
        b->setAutoDefault(false);

    Table = MemoryTable::Create(TDM_Model_Member::PointsOperationFields(), this);
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("DBGEh_Detail"));
    Grid->setModel(Table);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->verticalHeader()->hide();
    const QStringList fields = TDM_Model_Member::PointsOperationFields();
    for (int c = 0; c < fields.size(); ++c)
        Grid->setColumnHidden(c, true);
    int shown = 0;
    for (const auto& [field, caption, kind] : captions()) {
        const int c = int(fields.indexOf(QLatin1String(field)));
        GridColumns::SetKind(Grid, c, kind);
        Table->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(caption), Qt::DisplayRole);
        // The shop column gets its caption and its place in the order but stays hidden.
        Grid->setColumnHidden(c, QLatin1String(field) == QLatin1String("vhrShopName"));
        // moveSection works on visual positions, and earlier moves may have shifted this column,
        // so its present position is looked up each time. Filling from the left, vhrBillCode goes
        // to 0, vhrMemberCardNO to 1 and so on; later moves leave the columns already placed where
        // they are.
        Grid->horizontalHeader()->moveSection(Grid->horizontalHeader()->visualIndex(c), shown++);
    }
    Grid->setColumnWidth(int(fields.indexOf(QStringLiteral("dtmOpTime"))), 150);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("卡号："), this));
    top->addWidget(Fram_CardNO);
    top->addWidget(chkOperateMode);
    top->addWidget(C_CentOperateMode);
    top->addStretch();
    top->addWidget(query);
    top->addWidget(exportButton);
    top->addWidget(close);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(Grid);

    connect(query, &QPushButton::clicked, this, &TfrmCentOperateDetailList::Query);
    connect(exportButton, &QPushButton::clicked, this, [this] { TGridExport::ExportGridWithDialog(Grid); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    Fram_CardNO->SetCardNO(cardNo);
}

QString TfrmCentOperateDetailList::BuildCondition(QString& error) const
{
    // Query judges failure by this text alone, so a message left from an earlier call must not
    // survive.
    error.clear();
    const QString cardNo = Fram_CardNO->CardNO().trimmed();
    if (cardNo.isEmpty()) {
        error = QStringLiteral("卡号不能为空");
        return QString();
    }
    QString condition;
    Tvx_StrTools::SetEncodedParamValue(condition, QStringLiteral("CardNO"), cardNo);
    if (chkOperateMode->isChecked())
        Tvx_StrTools::SetEncodedParamValue(condition, QStringLiteral("OperateMode"),
                                           C_CentOperateMode->currentData().toString());
    return condition;
}

void TfrmCentOperateDetailList::Query()
{
    QString error;
    const QString condition = BuildCondition(error);
    if (!error.isEmpty()) {
        Messenger().showMessage(error, IMessenger::Warning);
        return;
    }
    // Both ways out from here have to call HideWaiting. On failure it comes before the message, so
    // that the wait display is not left up while the operator reads it.
    DMSys->ShowWaiting();
    try {
        MemberController->LoadPointsOperations(condition, Table);
    } catch (const std::exception& e) {
        DMSys->HideWaiting();
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return;
    }
    DMSys->HideWaiting();
    if (Table->rowCount() > 0)
        Grid->setCurrentIndex(Table->index(0, 0));
}

void TfrmCentOperateDetailList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get more than one show event, for instance when it is hidden and shown again;
    // the flag limits the automatic query to the first. With no card number that query ends in the
    // error text of BuildCondition.
    if (!m_shown) {
        m_shown = true;
        Query();
    }
}

void TfrmCentOperateDetailList::ShowOperations(const QString& cardNo, int kind)
{
    TfrmCentOperateDetailList list(cardNo, kind);
    list.exec();
}
