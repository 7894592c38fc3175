/*
 * Builds menu windows whose entries open reports, and fills three of them: front desk, shop income
 * and expense, and members. Each derived constructor sets its title and calls AddEntry once per
 * report, so the order of those calls is both the order on screen and the index OpenEntry takes.
 * AddEntry keeps the labels and the handler in m_entries and makes the window the event filter of
 * both labels. A left click then travels from eventFilter through OpenEntry to the stored handler.
 * The static Execute functions hand their window class to ReportParts::ExecuteModal.
 */
#include "reports/ui/frmReportListBase.h"

#include "reports/ui/ReportParts.h"
#include "reports/ui/frmRB_EmpGain.h"
#include "reports/ui/frmRB_MemberMoney.h"
#include "reports/ui/frmRB_Revenue.h"
#include "reports/ui/frmRB_SaleBillTotal.h"
#include "reports/ui/frmRB_SaleItemTotal.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The picture beside each entry: a small ruled sheet.
QPixmap reportListEntryPicture()
{
    // The pixmap starts with undefined pixels, so it is made transparent first; otherwise the area
    // around the sheet would show garbage.
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x3a, 0x6e, 0xa5), 1.5));
    painter.setBrush(QColor(0xf4, 0xf8, 0xff));
    painter.drawRoundedRect(QRectF(5.5, 2.5, 21, 27), 2, 2);
    painter.setPen(QPen(QColor(0x3a, 0x6e, 0xa5), 1));
    // Gives four rules, at y = 9, 14, 19 and 24, all above the sheet's lower edge at 29.5.
    for (int y = 9; y <= 24; y += 5)
        painter.drawLine(QPointF(9, y), QPointF(23, y));
    painter.drawLine(QPointF(14, 7), QPointF(14, 26));
    return picture;
}

// The title picture: a band that fades from blue to white.
QPixmap reportListTitlePicture()
{
    // The gradient covers the whole pixmap, so no separate fill is needed. The size is only a
    // starting one: the title label scales the picture to its own size.
    QPixmap picture(400, 48);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, picture.width(), 0);
    gradient.setColorAt(0, QColor(0x3a, 0x6e, 0xa5));
    gradient.setColorAt(1, Qt::white);
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

} // namespace

TfrmReportListBase::TfrmReportListBase(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReportListBase"));
    setWindowTitle(QStringLiteral("报表列表"));
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    resize(520, 460);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setFixedHeight(56);
    auto* topPicture = new QLabel(top);
    topPicture->setObjectName(QStringLiteral("imgTitle"));
    topPicture->setPixmap(reportListTitlePicture());
    topPicture->setScaledContents(true);
    // A child of the top frame that is deliberately not put in topLayout: the layout would place
    // it beside the picture instead of over it.
    lblTitle = new QLabel(QStringLiteral("XX报表"), top);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont(QStringLiteral("宋体"));
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblTitle->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(topPicture);
    // The title lies on its picture.
    lblTitle->raise();
    // With no layout to place it the title has fixed coordinates. Vertically it is centred in the
    // 56 pixel strip: 14 above, 28 for the text, 14 below.
    lblTitle->move(16, 14);
    lblTitle->resize(480, 28);
    layout->addWidget(top);

    auto* client = new QFrame(this);
    client->setObjectName(QStringLiteral("pnlClient"));
    client->setFrameShape(QFrame::Panel);
    client->setFrameShadow(QFrame::Sunken);
    // Without this the frame would not paint the white Window colour set in its palette.
    client->setAutoFillBackground(true);
    QPalette white = client->palette();
    white.setColor(QPalette::Window, Qt::white);
    client->setPalette(white);
    m_entryLayout = new QVBoxLayout(client);
    m_entryLayout->setContentsMargins(24, 16, 24, 16);
    m_entryLayout->setSpacing(6);
    // The stretch stays the last item of this layout and pushes the entries to the top; AddEntry
    // relies on it being there.
    m_entryLayout->addStretch(1);
    layout->addWidget(client, 1);
}

void TfrmReportListBase::SetTitle(const QString& title)
{
    setWindowTitle(title);
    lblTitle->setText(title);
}

// Adds one row below the existing ones. The row's panel belongs to the white client frame, and the
// labels belong to the panel, so m_entries only points at them. An empty handler is allowed:
// OpenEntry then does nothing.
void TfrmReportListBase::AddEntry(const QString& text, std::function<void()> open)
{
    // Object names count from 1 while OpenEntry counts from 0: the first entry is pnl1, img1 and
    // lbl1 but has index 0.
    const int number = int(m_entries.size()) + 1;
    auto* panel = new QWidget(m_entryLayout->parentWidget());
    panel->setObjectName(QStringLiteral("pnl%1").arg(number));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    Entry entry;
    entry.picture = new QLabel(panel);
    entry.picture->setObjectName(QStringLiteral("img%1").arg(number));
    entry.picture->setPixmap(reportListEntryPicture());
    entry.label = new QLabel(text, panel);
    entry.label->setObjectName(QStringLiteral("lbl%1").arg(number));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(16);
    font.setBold(true);
    entry.label->setFont(font);
    for (QLabel* part : {entry.picture, entry.label}) {
        part->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so the window watches the mouse events of both parts
        // itself.
        part->installEventFilter(this);
    }
    row->addWidget(entry.picture);
    row->addWidget(entry.label, 1);
    entry.open = std::move(open);
    m_entries.append(entry);
    // Inserts just before the stretch. With two entries the layout holds three items, so the new
    // panel goes to position 2, after both entries.
    m_entryLayout->insertWidget(m_entryLayout->count() - 1, panel);
}

// An index out of range or an entry without a handler is ignored.
void TfrmReportListBase::OpenEntry(int index)
{
    if (index >= 0 && index < m_entries.size() && m_entries.at(index).open)
        m_entries.at(index).open();
}

// Finds the entry by comparing the watched object with each entry's two labels. A handled release
// returns true and goes no further; everything else takes the usual dialog path.
bool TfrmReportListBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < m_entries.size(); ++i) {
            if (watched == m_entries.at(i).picture || watched == m_entries.at(i).label) {
                OpenEntry(i);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmReportListBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- front desk

TfrmRL_Sale::TfrmRL_Sale(QWidget* parent) : TfrmReportListBase(parent)
{
    setObjectName(QStringLiteral("frmRL_Sale"));
    SetTitle(QStringLiteral("前台报表"));
    // The static functions are stored, not called, so no report window is built until its entry is
    // clicked.
    AddEntry(QStringLiteral("前台收银汇总表"), &TfrmRB_SaleBillTotal::Execute);
    AddEntry(QStringLiteral("前台收银每日汇总表"), &TfrmRB_SaleBillTotalByDay::Execute);
    AddEntry(QStringLiteral("收入明细表"), &TfrmRB_RevenueEntry::Execute);
    AddEntry(QStringLiteral("收入统计表"), &TfrmRB_RevenueTotal::Execute);
    AddEntry(QStringLiteral("前台项目、产品汇总表"), &TfrmRB_SaleItemTotal::Execute);
    AddEntry(QStringLiteral("前台项目、产品分类汇总表"), &TfrmRB_SaleItemTypeTotal::Execute);
    AddEntry(QStringLiteral("员工提成明细表"), &TfrmRB_EmpGainEntry::Execute);
    AddEntry(QStringLiteral("员工提成统计表"), &TfrmRB_EmpGainTotal::Execute);
}

void TfrmRL_Sale::Execute()
{
    ReportParts::ExecuteModal<TfrmRL_Sale>();
}

TfrmRL_Expense::TfrmRL_Expense(QWidget* parent) : TfrmReportListBase(parent)
{
    // Replaces the name the base constructor has set; the base part is complete by now, so
    // SetTitle and AddEntry can be used here.
    setObjectName(QStringLiteral("frmRL_Expense"));
    SetTitle(QStringLiteral("店内收、支报表"));
    AddEntry(QStringLiteral("店内收、支明细表"), &TfrmRB_ExpenseEntry::Execute);
    AddEntry(QStringLiteral("店内收、支项目汇总表"), &TfrmRB_ExpenseItemTotal::Execute);
}

void TfrmRL_Expense::Execute()
{
    ReportParts::ExecuteModal<TfrmRL_Expense>();
}

TfrmRL_Member::TfrmRL_Member(QWidget* parent) : TfrmReportListBase(parent)
{
    setObjectName(QStringLiteral("frmRL_Member"));
    SetTitle(QStringLiteral("会员报表"));
    AddEntry(QStringLiteral("存、取款明细表"), &TfrmRB_MemberMoneyInOut::Execute);
    AddEntry(QStringLiteral("会员卡历史记录"), &TfrmRB_MemberHistory::Execute);
    AddEntry(QStringLiteral("会员卡统计表"), &TfrmRB_MemberStat::Execute);
}

void TfrmRL_Member::Execute()
{
    ReportParts::ExecuteModal<TfrmRL_Member>();
}
