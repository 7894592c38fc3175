/*
 * Runs a modal window with two linked grids: the records held by m_data above, and the product
 * lines of the current record below. The product names are read before the window opens, while the
 * records are loaded shortly after it is shown. Selecting a record refills the lines through the
 * selection model's signal. Confirming hands the record's id to m_data and then rebuilds both
 * grids from it, so the grids are a view of m_data and keep no data of their own beyond the id
 * stored in each row.
 */
#include "frmAllotConfirm.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "stock/ui/AllotGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QStandardItem* allotConfirmCell(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(align);
    return item;
}

QLabel* allotConfirmCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { background: #3a6ea5; color: white; padding: 3px; }"));
    return label;
}

} // namespace

// The callbacks are moved into the window, which lives on the stack for the length of exec(). If
// OpenProducts throws, the message is shown and the window never appears.
void TfrmAllotConfirm::ShowAllotConfirm(Tdm_RemoteSvr* link, const QSqlDatabase& db,
                                        TAllotConfirm::TPostAction post,
                                        TAllotConfirm::TRollbackAction rollback)
{
    TfrmAllotConfirm window(link, db, std::move(post), std::move(rollback));
    try {
        window.Data().OpenProducts();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    window.exec();
}

TfrmAllotConfirm::TfrmAllotConfirm(Tdm_RemoteSvr* link, const QSqlDatabase& db,
                                   TAllotConfirm::TPostAction post, TAllotConfirm::TRollbackAction rollback,
                                   QWidget* parent)
    : QDialog(parent), m_data(link, db, std::move(post), std::move(rollback))
{
    setObjectName(QStringLiteral("Tfm_OmniWarehouseAllotProductOperate"));
    setWindowTitle(QStringLiteral("调拨产品确认"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(760, 520);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        allotConfirmCaption(QStringLiteral(" 尚未确认上帐的从连锁仓库调拨给本店的产品调拨记录"), this));
    m_recordModel = new QStandardItemModel(this);
    m_records =
        AllotGrid::Create(m_recordModel,
                          {QStringLiteral("单号"), QStringLiteral("附加号"), QStringLiteral("单据日期"),
                           QStringLiteral("上帐|商品数"), QStringLiteral("上帐|总金额")},
                          this);
    m_records->setObjectName(QStringLiteral("grdRecords"));
    layout->addWidget(m_records, 1);

    layout->addWidget(allotConfirmCaption(QStringLiteral(" 当前调拨记录的产品明细"), this));
    auto* lower = new QHBoxLayout;
    m_lineModel = new QStandardItemModel(this);
    m_lines = AllotGrid::Create(m_lineModel,
                                {QStringLiteral("产品分类"), QStringLiteral("产品名称"),
                                 QStringLiteral("数量"), QStringLiteral("单位"),
                                 QStringLiteral("上帐成本|单价"), QStringLiteral("上帐成本|总金额")},
                                this);
    m_lines->setObjectName(QStringLiteral("grdLines"));
    lower->addWidget(m_lines, 1);
    auto* side = new QVBoxLayout;
    m_confirm = new QPushButton(QStringLiteral("调拨确认并上帐"), this);
    m_confirm->setObjectName(QStringLiteral("btnConfirm"));
    m_confirm->setMinimumHeight(32);
    side->addWidget(m_confirm);
    side->addStretch();
    lower->addLayout(side);
    layout->addLayout(lower, 1);

    connect(m_confirm, &QPushButton::clicked, this, &TfrmAllotConfirm::ConfirmCurrent);
    // The connection is to the selection model that the grid has at this moment. Setting another
    // model on the view later would give it a new selection model, and the lines would no longer
    // follow the current record.
    connect(m_records->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { fillLines(); });
    updateButton();
}

TfrmAllotConfirm::~TfrmAllotConfirm() = default;

void TfrmAllotConfirm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can receive more than one show event, for example after being hidden and shown
    // again; the flag keeps the later ones from loading again.
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    // The load runs from the event loop 10 ms later, so this handler returns first and the window
    // can be painted before the fetch begins.
    QTimer::singleShot(10, this, &TfrmAllotConfirm::LoadAllots);
}

void TfrmAllotConfirm::LoadAllots()
{
    // Set here too, so that a direct call made before the window is shown keeps showEvent from
    // starting a second load.
    m_loadStarted = true;
    try {
        m_data.Load();
    } catch (const std::exception& e) {
        // The grids are brought in line with m_data before the message is shown, so they do not
        // show older rows behind it.
        fillRecords();
        Messenger().showMessage(ErrorText(e));
        return;
    }
    fillRecords();
}

// The id is stored under UserRole in column 0, so it is read from there whichever column is
// current. With no current row the row becomes -1 and the result is 0.
int TfrmAllotConfirm::CurrentRecordId() const
{
    const int row = m_records->currentIndex().isValid() ? m_records->currentIndex().row() : -1;
    if (row < 0 || row >= m_recordModel->rowCount())
        return 0;
    return m_recordModel->item(row, 0)->data(Qt::UserRole).toInt();
}

// Rebuilds the upper grid and tries to keep the same record current, matching by id because row
// numbers shift when a record leaves the list. With records 11, 12 and 13 and 12 gone after
// confirming, no id matches, select stays 0 and 11 becomes current.
void TfrmAllotConfirm::fillRecords()
{
    // Must be read before the rows are removed, since removing them also takes away the current
    // index.
    const int keep = CurrentRecordId();
    m_recordModel->removeRows(0, m_recordModel->rowCount());
    int select = 0;
    const QList<TAllotConfirm::TRecord> records = m_data.Records();
    for (int i = 0; i < records.size(); ++i) {
        const TAllotConfirm::TRecord& r = records.at(i);
        QList<QStandardItem*> row{
            allotConfirmCell(r.BillCode), allotConfirmCell(r.AnnexCode),
            allotConfirmCell(r.BillDate.isValid() ? r.BillDate.toString(QStringLiteral("yyyy-MM-dd"))
                                                  : QString()),
            allotConfirmCell(QString::number(r.ProductCount), Qt::AlignRight | Qt::AlignVCenter),
            allotConfirmCell(AllotGrid::AmountText(r.TotalMoney), Qt::AlignRight | Qt::AlignVCenter)};
        row.first()->setData(r.Id, Qt::UserRole);
        m_recordModel->appendRow(row);
        if (r.Id == keep)
            select = i;
    }
    if (m_recordModel->rowCount() > 0)
        m_records->setCurrentIndex(m_recordModel->index(select, 0));
    AllotGrid::FitColumns(m_records);
    // Called directly as well as through the selection signal, because with no records no index is
    // set, and the lower grid must still be emptied.
    fillLines();
    updateButton();
}

// Without a current record the grid is just left empty. An invalid price gives a blank cell, which
// keeps "no price" distinct from a price of zero.
void TfrmAllotConfirm::fillLines()
{
    m_lineModel->removeRows(0, m_lineModel->rowCount());
    if (m_records->currentIndex().isValid()) {
        for (const TAllotConfirm::TLine& l : m_data.LinesOf(CurrentRecordId())) {
            const QVariant price = l.Price();
            m_lineModel->appendRow(
                {allotConfirmCell(l.ProductCateName), allotConfirmCell(l.ProductName),
                 allotConfirmCell(AllotGrid::AmountText(l.Amount), Qt::AlignRight | Qt::AlignVCenter),
                 allotConfirmCell(l.Unit, Qt::AlignCenter),
                 allotConfirmCell(price.isValid() ? AllotGrid::AmountText(price.toDouble()) : QString(),
                                  Qt::AlignRight | Qt::AlignVCenter),
                 allotConfirmCell(AllotGrid::AmountText(l.Money), Qt::AlignRight | Qt::AlignVCenter)});
        }
    }
    AllotGrid::FitColumns(m_lines);
}

void TfrmAllotConfirm::updateButton()
{
    m_confirm->setEnabled(m_recordModel->rowCount() > 0);
}

void TfrmAllotConfirm::ConfirmCurrent()
{
    if (!m_records->currentIndex().isValid())
        return;
    // The id is taken before the question, so the record that is booked is the one that was
    // current when the command was given.
    const int record = CurrentRecordId();
    if (Messenger().ask(QStringLiteral("确认当前从连锁仓库调拨产品在本店上帐吗 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    try {
        m_data.Confirm(record);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    // Runs after a failure as well, so the grids show whatever state Confirm left in m_data.
    fillRecords();
}
