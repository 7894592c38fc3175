/*
 * Shows the terminal's transaction history as a table that cannot be edited. The constructor does
 * all the work: it picks a connection, reads the rows once through Tdm_BankPosMachine::ReadHistory
 * and copies them as text into an eight-column model behind the view. Nothing reads again later,
 * so a transaction made while the dialog is open appears after it is opened anew.
 */
#include "devices/ui/fm_PosMachineOperateHistory.h"

#include "core/dm_Common.h"
#include "core/ui/BandedHeaderView.h"
#include "devices/dm_BankPosMachine.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

Tfm_PosMachineOperateHistory::Tfm_PosMachineOperateHistory(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("POS机操作历史"));
    setObjectName(QStringLiteral("fm_PosMachineOperateHistory"));

    m_model = new QStandardItemModel(0, 8, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("交易种类"), QStringLiteral("单号"),
                                        QStringLiteral("银行卡号"), QStringLiteral("发卡行代号"),
                                        QStringLiteral("金额|入账"), QStringLiteral("金额|出帐"),
                                        QStringLiteral("交易时间"), QStringLiteral("操作时间")});
    // A caller's valid connection wins; without one, and with dm_Common null, ReadHistory receives
    // an invalid QSqlDatabase.
    const QSqlDatabase connection =
        db.isValid() ? db : (dm_Common ? dm_Common->Connection() : QSqlDatabase());
    const QList<TPosHistoryRow> rows = Tdm_BankPosMachine::ReadHistory(connection);
    for (const TPosHistoryRow& row : rows) {
        QList<QStandardItem*> items;
        // The order must match the header labels; the alignment below counts on it too, with 4 and
        // 5 being the two amount columns.
        for (const QString& text : {row.kindText, row.billCode, row.cardNo, row.issCode, row.received,
                                    row.paidOut, row.txnTime, row.time})
            items.append(new QStandardItem(text));
        items[0]->setTextAlignment(Qt::AlignCenter);
        items[3]->setTextAlignment(Qt::AlignCenter);
        items[4]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items[5]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_model->appendRow(items);
    }

    DBGridEh_History = new QTableView(this);
    DBGridEh_History->setObjectName(QStringLiteral("DBGridEh_History"));
    DBGridEh_History->setHorizontalHeader(new TBandedHeaderView(DBGridEh_History));
    DBGridEh_History->setModel(m_model);
    DBGridEh_History->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh_History->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh_History->verticalHeader()->setDefaultSectionSize(22);
    // The widths are measured from the cells, so this comes after the model is filled and set.
    DBGridEh_History->resizeColumnsToContents();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh_History);
    resize(900, 420);
}

void Tfm_PosMachineOperateHistory::ShowHistory(const QSqlDatabase& db)
{
    Tfm_PosMachineOperateHistory form(db);
    form.exec();
}
