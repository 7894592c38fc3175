/*
 * Shows the movements of a card's account in a grid whose value columns depend on the kind of
 * account. The first show loads with account 0 and also receives the list of accounts; a later
 * choice in the combo box loads that account by its id. After each load showTexts formats the
 * cells and ShowAccountColumns uncovers the matching columns. m_filling is set while the code
 * itself changes the combo box, so that this does not start another load. DMSys and
 * MemberController must exist before the window is shown.
 */
#include "cards/ui/frmCardAccountHistoryDetails.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/ui/BandedHeaderView.h"
#include "members/MemberController.h"
#include "members/MemoryTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// One grid column: the model's field and its heading. The part before "|" is common to the three
// columns of one kind of account.
struct ColumnCardAccountHistoryDetails
{
    const char* field;
    const char* caption;
};

// Four columns of every movement, then three value columns for each kind
// of account: money, whole times, decimal times.
constexpr ColumnCardAccountHistoryDetails kColumns[] = {
    {"dtmTime", "发生时间"},
    {"vhrShopName", "发生店铺"},
    {"vhrOperateCategory", "发生种类"},
    {"vhrBillCode", "帐单号"},
    {"decInMoney", "账户金额|收入"},
    {"decOutMoney", "账户金额|支出"},
    {"decSurplus", "账户金额|余额"},
    {"intInTime", "账户次数(次)|收入"},
    {"intOutTime", "账户次数(次)|支出"},
    {"intTimeSurplus", "账户次数(次)|账户余次"},
    {"decInTime", "账户次数|收入"},
    {"decOutTime", "账户次数|支出"},
    {"decTimeSurplus", "账户次数|账户余次"},
};
// Index of the first value column in kColumns. ShowAccountColumns counts groups of three from here
// and showTexts expects whole times in columns 7 to 9, so a change to the table must keep all of
// these in step.
constexpr int kFirstValueColumn = 4;

} // namespace

QStringList TfrmCardAccountHistoryDetails::Fields()
{
    QStringList fields;
    for (const ColumnCardAccountHistoryDetails& c : kColumns)
        fields << QLatin1String(c.field);
    return fields;
}

TfrmCardAccountHistoryDetails::TfrmCardAccountHistoryDetails(int cardId, const QString& cardNo,
                                                             QWidget* parent)
    : QDialog(parent), m_cardId(cardId)
{
    setWindowTitle(QStringLiteral("会员卡账户明细表"));
    setObjectName(QStringLiteral("frmCardAccountHistoryDetails"));
    resize(960, 520);
    lbl_Info = new QLabel(QStringLiteral("会员卡号：") + cardNo, this);
    lbl_Info->setObjectName(QStringLiteral("lbl_Info"));
    C_AccountSet = new QComboBox(this);
    C_AccountSet->setObjectName(QStringLiteral("C_AccountSet"));
    C_AccountSet->setMinimumWidth(180);

    Table = MemoryTable::Create(Fields(), this);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        Table->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(kColumns[c].caption), Qt::DisplayRole);
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("DBGEh_Details"));
    Grid->setHorizontalHeader(new TBandedHeaderView(Grid));
    Grid->setModel(Table);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->verticalHeader()->hide();
    // Widths follow setModel, since the header has no sections to size before that.
    Grid->setColumnWidth(0, 130);
    Grid->setColumnWidth(2, 120);
    Grid->setColumnWidth(3, 150);

    auto* top = new QHBoxLayout;
    top->addWidget(lbl_Info);
    top->addSpacing(24);
    top->addWidget(new QLabel(QStringLiteral("选择卡的账户："), this));
    top->addWidget(C_AccountSet);
    top->addStretch();
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(Grid);

    connect(C_AccountSet, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            LoadHistory();
    });
}

void TfrmCardAccountHistoryDetails::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get several show events; only the first one loads.
    if (m_shown)
        return;
    m_shown = true;
    // Starts with the money columns, so that a failed load does not leave all three groups
    // showing.
    ShowAccountColumns(1);
    LoadHistory();
    if (C_AccountSet->count() > 0 && C_AccountSet->currentIndex() < 0) {
        m_filling = true;
        C_AccountSet->setCurrentIndex(0);
        m_filling = false;
    }
}

void TfrmCardAccountHistoryDetails::LoadHistory()
{
    DMSys->ShowWaitingText(QStringLiteral("开始下载数据,请稍等... ..."));
    // 0 while no account is listed, which leaves the choice to the loader.
    const int account = C_AccountSet->count() > 0 ? C_AccountSet->currentData().toInt() : 0;
    int kind = 0;
    TPickList accounts;
    try {
        MemberController->LoadCardAccountHistory(m_cardId, account, Table, kind, accounts);
    } catch (const std::exception& e) {
        // The waiting text is taken down before the message opens. The columns stay as they were.
        DMSys->HideWaiting();
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return;
    }
    // The list is filled only by a load without a chosen account; doing it on later loads would
    // throw away the user's choice.
    if (account <= 0 && !accounts.isEmpty()) {
        m_filling = true;
        C_AccountSet->clear();
        for (int i = 0; i < accounts.count(); ++i)
            C_AccountSet->addItem(accounts.textAt(i), accounts.idAt(i));
        C_AccountSet->setCurrentIndex(0);
        m_filling = false;
    }
    DMSys->ShowWaitingText(QStringLiteral("下载完成！"));
    showTexts();
    ShowAccountColumns(kind);
    DMSys->HideWaiting();
}

void TfrmCardAccountHistoryDetails::ShowAccountColumns(int kind)
{
    for (int c = kFirstValueColumn; c < int(std::size(kColumns)); ++c) {
        // Columns 4 to 6 form group 1, 7 to 9 group 2 and 10 to 12 group 3; column 8, for example,
        // gives (8 - 4) / 3 + 1 = 2.
        const int group = (c - kFirstValueColumn) / 3 + 1;
        Grid->setColumnHidden(c, group != kind);
    }
}

// Times as "yyyy-MM-dd HH:mm", amounts with two decimals.
void TfrmCardAccountHistoryDetails::showTexts()
{
    for (int r = 0; r < Table->rowCount(); ++r) {
        QStandardItem* time = Table->item(r, 0);
        // A text of the form "yyyy-MM-dd HH:mm:ss" has 19 characters; the first 16 drop the
        // seconds.
        if (time && time->text().size() > 16)
            time->setText(time->text().left(16));
        for (int c = kFirstValueColumn; c < Table->columnCount(); ++c) {
            QStandardItem* item = Table->item(r, c);
            // An empty cell stays empty and does not turn into a zero.
            if (!item || item->text().isEmpty())
                continue;
            const double v = item->data(Qt::DisplayRole).toDouble();
            // Whole times are rounded, so 3.0 becomes "3"; in the other columns 12.5 becomes
            // "12.50". The text replaces the loaded value in the model, so the further decimals
            // are gone afterwards.
            item->setText(c >= 7 && c <= 9 ? QString::number(qRound64(v)) : QString::number(v, 'f', 2));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

void TfrmCardAccountHistoryDetails::ShowCardAccounts(int cardId, const QString& cardNo)
{
    TfrmCardAccountHistoryDetails window(cardId, cardNo);
    window.exec();
}
