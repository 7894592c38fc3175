/*
 * Runs a modal list of allot request bills in which the paging state lives in m_sheet and the
 * widgets only reflect it. The tabs and page buttons send commands to m_sheet, and its PageChanged
 * and PageFailed signals bring the outcome back to the grid or to a message. setLinks re-reads
 * what m_sheet allows after a page arrives and after a command raises. New and existing bills open
 * in TfrmAllotRequestBill, and a committed or voided one makes the list ask for its page again.
 */
#include "frmAllotRequestSheet.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "stock/ui/AllotGrid.h"
#include "stock/ui/frmAllotRequestBill.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// An invalid time becomes an empty cell rather than a placeholder date.
QString requestSheetTimeText(const QDateTime& at)
{
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

} // namespace

void TfrmAllotRequestSheet::ShowAllotRequestSheet(Tdm_RemoteSvr* link)
{
    TfrmAllotRequestSheet window(link);
    // The constructor has already connected PageChanged and PageFailed, so the answer is caught
    // whether it comes during this call or later inside exec().
    window.RequestPage();
    window.exec();
}

TfrmAllotRequestSheet::TfrmAllotRequestSheet(Tdm_RemoteSvr* link, QWidget* parent)
    : QDialog(parent), m_link(link), m_sheet(link)
{
    setObjectName(QStringLiteral("Tfm_ProductAllotRequestSheet"));
    setWindowTitle(QStringLiteral("调拨产品申请"));
    resize(800, 560);

    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral(" 调拨产品申请单表"), this);
    caption->setStyleSheet(QStringLiteral("QLabel { background: #3a6ea5; color: white; padding: 3px; }"));
    layout->addWidget(caption);

    auto* middle = new QHBoxLayout;
    m_model = new QStandardItemModel(this);
    // The order of these seven titles is the order of the cell indexes in fillPage; a column added
    // or moved here has to be changed there too.
    m_grid =
        AllotGrid::Create(m_model,
                          {QStringLiteral("序号"), QStringLiteral("调拨申请单号"), QStringLiteral("开单时间"),
                           QStringLiteral("处理时间"), QStringLiteral("调拨申请|项目数"),
                           QStringLiteral("调拨申请|金额"), QStringLiteral("状态")},
                          this);
    m_grid->setObjectName(QStringLiteral("grdBills"));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    middle->addWidget(m_grid, 1);
    auto* side = new QVBoxLayout;
    m_new = new QPushButton(QStringLiteral("新增调拨申请单"), this);
    m_new->setObjectName(QStringLiteral("btnNew"));
    m_view = new QPushButton(QStringLiteral("查看调拨申请单"), this);
    m_view->setObjectName(QStringLiteral("btnView"));
    side->addWidget(m_new);
    side->addWidget(m_view);
    side->addStretch();
    middle->addLayout(side);
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tabStatus"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    // The tabs are added before currentChanged is connected further down. Adding the first tab to
    // an empty bar makes it current and emits that signal, which would otherwise start a page
    // request from the constructor. The position of a title is the number handed to SelectTab.
    for (const char* title : {"1.全部", "2.未处理", "3.已处理", "4.已作废", "5.已退回"})
        m_tabs->addTab(QString::fromUtf8(title));
    bottom->addWidget(m_tabs);
    bottom->addStretch();
    auto addLink = [this, bottom](const char* text, const char* name) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        // LinkButton finds the button by this object name, so the names given below are also its
        // lookup keys.
        button->setObjectName(QString::fromLatin1(name));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        bottom->addWidget(button);
        return button;
    };
    m_first = addLink("首 页", "lnkFirst");
    m_prior = addLink("上 页", "lnkPrior");
    m_next = addLink("下 页", "lnkNext");
    m_last = addLink("尾 页", "lnkLast");
    layout->addLayout(bottom);

    connect(&m_sheet, &TAllotRequestSheet::PageChanged, this, [this] {
        fillPage();
        setLinks();
    });
    connect(&m_sheet, &TAllotRequestSheet::PageFailed, this,
            [](const QString& error) { Messenger().showMessage(error); });
    connect(m_first, &QPushButton::clicked, this, [this] { runPageCommand(&TAllotRequestSheet::First); });
    connect(m_prior, &QPushButton::clicked, this, [this] { runPageCommand(&TAllotRequestSheet::Prior); });
    connect(m_next, &QPushButton::clicked, this, [this] { runPageCommand(&TAllotRequestSheet::Next); });
    connect(m_last, &QPushButton::clicked, this, [this] { runPageCommand(&TAllotRequestSheet::Last); });
    // SelectTab takes the tab number, so it cannot go through runPageCommand, which calls commands
    // without arguments; the same error handling is repeated here.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        try {
            m_sheet.SelectTab(tab);
        } catch (const std::exception& e) {
            setLinks();
            Messenger().showMessage(ErrorText(e));
        }
    });
    connect(m_new, &QPushButton::clicked, this, &TfrmAllotRequestSheet::NewBill);
    connect(m_view, &QPushButton::clicked, this, &TfrmAllotRequestSheet::ViewBill);
    connect(m_grid, &QTableView::doubleClicked, this, &TfrmAllotRequestSheet::ViewBill);
    setLinks();
}

QPushButton* TfrmAllotRequestSheet::LinkButton(const char* name) const
{
    // A name that belongs to no button of this window gives null.
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

void TfrmAllotRequestSheet::RequestPage()
{
    runPageCommand(&TAllotRequestSheet::RequestPage);
}

void TfrmAllotRequestSheet::runPageCommand(void (TAllotRequestSheet::*command)())
{
    try {
        (m_sheet.*command)();
    } catch (const std::exception& e) {
        // A command that raises may bring no PageChanged, so the buttons are set again from the
        // sheet's state before the message is shown.
        setLinks();
        Messenger().showMessage(ErrorText(e));
    }
}

void TfrmAllotRequestSheet::fillPage()
{
    // Only the rows are removed; clear() on the model would drop the column headings as well.
    m_model->removeRows(0, m_model->rowCount());
    for (const TAllotRequestSheet::TRow& r : m_sheet.Rows()) {
        QList<QStandardItem*> cells;
        for (int c = 0; c < 7; ++c)
            cells.append(new QStandardItem);
        cells[0]->setText(QString::number(r.Index));
        // The id travels on the first cell, where ViewBill reads it whichever column is current.
        cells[0]->setData(r.DetailId, Qt::UserRole);
        cells[1]->setText(r.BillCode);
        cells[2]->setText(requestSheetTimeText(r.CreateTime));
        cells[3]->setText(requestSheetTimeText(r.CompleteTime));
        cells[4]->setText(QString::number(r.ItemCount));
        cells[5]->setText(AllotGrid::AmountText(r.Money));
        cells[6]->setText(AllotRequest::StatusName(r.Status));
        for (int c : {0, 4, 5})
            cells[c]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_model->appendRow(cells);
    }
    // The first row is made current so that the view button has a bill to open straight away.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    AllotGrid::FitColumns(m_grid);
}

void TfrmAllotRequestSheet::setLinks()
{
    m_first->setEnabled(m_sheet.CanFirst());
    m_prior->setEnabled(m_sheet.CanPrior());
    m_next->setEnabled(m_sheet.CanNext());
    m_last->setEnabled(m_sheet.CanLast());
    m_view->setEnabled(m_sheet.CanView());
}

void TfrmAllotRequestSheet::openBill(int billId)
{
    if (TfrmAllotRequestBill::ShowBill(m_link, billId, this))
        RequestPage();
}

void TfrmAllotRequestSheet::NewBill()
{
    openBill(0);
}

void TfrmAllotRequestSheet::ViewBill()
{
    // A double click on the grid arrives here even while the view button is disabled, so the
    // sheet's permission is tested again.
    if (!m_sheet.CanView() || !m_grid->currentIndex().isValid())
        return;
    openBill(m_model->item(m_grid->currentIndex().row(), 0)->data(Qt::UserRole).toInt());
}
