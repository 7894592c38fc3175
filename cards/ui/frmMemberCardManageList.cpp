/*
 * Shows the status changes stored under one card number in a modal, read-only table with a title
 * and a record count. The static entry point reads the rows first and creates the window only if
 * there are some. The constructor then builds the title, grid and count from that same list, so
 * the three agree.
 */
#include "cards/ui/frmMemberCardManageList.h"

#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

bool TfrmMemberCardManageList::ShowCardStatusLog(const QString& cardNo, int maxRows, QWidget* parent)
{
    const QList<TCardStatusLogs::StatusRow> rows = TCardStatusLogs::StatusLog(cardNo, maxRows);
    // With no rows this returns before a window exists, so false means the operator saw nothing.
    // The true below comes only once the window is closed, because exec() blocks.
    if (rows.isEmpty())
        return false;
    TfrmMemberCardManageList window(cardNo, rows, parent);
    window.exec();
    return true;
}

TfrmMemberCardManageList::TfrmMemberCardManageList(const QString& cardNo,
                                                   const QList<TCardStatusLogs::StatusRow>& rows,
                                                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMemberCardManageList"));
    setWindowTitle(QStringLiteral("会员卡挂失、激活、换卡、退卡等操作记录"));
    resize(560, 320);
    auto* root = new QVBoxLayout(this);

    lblTitle = new QLabel(TCardStatusLogs::StatusLogTitle(cardNo, rows), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    // Scales the label's own font, so the title keeps its proportion: 10 pt becomes 13 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    lblTitle->setFont(bold);
    QPalette magenta = lblTitle->palette();
    magenta.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0xFF));
    lblTitle->setPalette(magenta);
    root->addWidget(lblTitle);

    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("操作时间"), QStringLiteral("操作"),
                                        QStringLiteral("换卡新号"), QStringLiteral("操作员")});
    // The items of a row follow the order of the header labels above; a new column has to go into
    // both, and the widths below go by index.
    for (const TCardStatusLogs::StatusRow& r : rows) {
        QList<QStandardItem*> items{new QStandardItem(r.OpTime.toString(QStringLiteral("yyyy-MM-dd hh:mm"))),
                                    new QStandardItem(r.Reason), new QStandardItem(r.NewCardNO),
                                    new QStandardItem(r.OpMan)};
        m_model->appendRow(items);
    }
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(m_model);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    DBGridEh1->setColumnWidth(0, 150);
    DBGridEh1->setColumnWidth(2, 140);
    root->addWidget(DBGridEh1, 1);

    // Counts the rows handed in, so a list cut off by maxRows shows the cut number.
    StatusBar1 = new QLabel(QStringLiteral("记录数:") + QString::number(rows.size()), this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    root->addWidget(StatusBar1);
    // Esc closes (QDialog's own key handling).
}
