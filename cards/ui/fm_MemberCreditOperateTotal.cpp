/*
 * Shows credit movements of members in a modal dialog with a footer of sums. The day box and the
 * three radio buttons are turned into a date and a kind, TMemberCreditBook::LoadMovements returns
 * the matching rows, and the click handler copies them into the model while adding up both
 * amounts. The dialog is either closed (empty grid, hidden footer, fetch button enabled) or filled
 * (the reverse). A successful fetch fills it, and a change of day or kind closes it again, so the
 * rows shown belong to the filters on screen.
 */
#include "cards/ui/fm_MemberCreditOperateTotal.h"

#include "cards/MemberCreditBook.h"
#include "core/Abort.h"
#include "core/Messenger.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/GridFooter.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

namespace {

// The order must match the header labels and the cells passed to appendRow, because these values
// address the model and the footer by position.
enum ColumnMemberCreditOperateTotal
{
    CodeColumn,
    NameColumn,
    TimeColumn,
    BillColumn,
    BorrowColumn,
    RepayColumn
};

// The item is created without an owner; appendRow hands it to the model, which deletes it when the
// row is removed.
QStandardItem* cellMemberCreditOperateTotal(const QString& text, bool right = false)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

} // namespace

// The signals are connected after the day box is filled and the model and footer exist, because
// CloseList uses both and filling the box already changes its current index.
Tfm_MemberCreditOperateTotal::Tfm_MemberCreditOperateTotal(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("会员挂帐操作汇总"));
    setObjectName(QStringLiteral("fm_MemberCreditOperateTotal"));

    ComboBox_Date = new QComboBox(this);
    // Must stay at index 0: Btn_GetDataClick takes that position, not the text, to mean no day
    // filter.
    ComboBox_Date->addItem(QStringLiteral("全部"));
    ComboBox_Date->addItems(TMemberCreditBook::BusinessDays());
    RadioButton_Type0 = new QRadioButton(QStringLiteral("全部"), this);
    RadioButton_Type1 = new QRadioButton(QStringLiteral("挂帐"), this);
    RadioButton_Type2 = new QRadioButton(QStringLiteral("还款"), this);
    RadioButton_Type0->setChecked(true);
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* b : {RadioButton_Type0, RadioButton_Type1, RadioButton_Type2})
        kinds->addButton(b);
    Btn_GetData = new QPushButton(QStringLiteral("提取数据"), this);

    m_model = new QStandardItemModel(0, 6, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("会员|编号"), QStringLiteral("会员|姓名"),
                                        QStringLiteral("账户操作|时间"), QStringLiteral("账户操作|单号"),
                                        QStringLiteral("账户操作|借款"), QStringLiteral("账户操作|还款")});
    DBGridEh_Details = new QTableView(this);
    DBGridEh_Details->setObjectName(QStringLiteral("DBGridEh_Details"));
    DBGridEh_Details->setHorizontalHeader(new TBandedHeaderView(DBGridEh_Details));
    DBGridEh_Details->setModel(m_model);
    DBGridEh_Details->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh_Details->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh_Details->verticalHeader()->hide();
    DBGridEh_Details->verticalHeader()->setDefaultSectionSize(22);
    for (int c = 0; c < m_model->columnCount(); ++c)
        DBGridEh_Details->setColumnWidth(c, c == TimeColumn ? 120 : 100);
    Footer = new TGridFooter(DBGridEh_Details, this);
    Footer->setVisible(false);

    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("营业日期"), this));
    top->addWidget(ComboBox_Date);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("操作性质"), this));
    top->addWidget(RadioButton_Type0);
    top->addWidget(RadioButton_Type1);
    top->addWidget(RadioButton_Type2);
    top->addStretch();
    top->addWidget(Btn_GetData);
    top->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGridEh_Details, 1);
    layout->addWidget(Footer);
    resize(780, 480);

    connect(Btn_GetData, &QPushButton::clicked, this, &Tfm_MemberCreditOperateTotal::Btn_GetDataClick);
    connect(ComboBox_Date, &QComboBox::currentIndexChanged, this, &Tfm_MemberCreditOperateTotal::CloseList);
    // A click on one button sends one clicked signal, whereas toggled would also fire for the
    // button that goes off and close the list twice.
    for (QRadioButton* b : {RadioButton_Type0, RadioButton_Type1, RadioButton_Type2})
        connect(b, &QRadioButton::clicked, this, &Tfm_MemberCreditOperateTotal::CloseList);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The dialog lives on the stack and exec blocks until it is closed, so the form and its model are
// gone on return.
void Tfm_MemberCreditOperateTotal::ShowCreditTotals(const QSqlDatabase& db)
{
    Tfm_MemberCreditOperateTotal form(db);
    form.exec();
}

void Tfm_MemberCreditOperateTotal::Btn_GetDataClick()
{
    // Index 0 gives a null date, which stands for all days. Other entries are parsed back from
    // their text, so "2024-03-05" becomes 5 March 2024; BusinessDays must keep delivering this
    // format, since another one would parse to an invalid date.
    const QDate day = ComboBox_Date->currentIndex() > 0
                          ? QDate::fromString(ComboBox_Date->currentText(), QStringLiteral("yyyy-MM-dd"))
                          : QDate();
    const int kind = RadioButton_Type1->isChecked()   ? TMemberCreditBook::Borrowings
                     : RadioButton_Type2->isChecked() ? TMemberCreditBook::Repayments
                                                      : TMemberCreditBook::AllMovements;
    try {
        // Loading comes before the old rows are removed, so an exception here leaves the grid,
        // footer and button as they were.
        const QList<TCreditMovementRow> rows = TMemberCreditBook::LoadMovements(m_db, day, kind);
        m_model->removeRows(0, m_model->rowCount());
        Money borrowed, repaid;
        for (const TCreditMovementRow& row : rows) {
            m_model->appendRow({cellMemberCreditOperateTotal(row.MemberCode), cellMemberCreditOperateTotal(row.MemberName),
                                cellMemberCreditOperateTotal(row.Time.toString(QStringLiteral("yy-MM-dd HH:mm"))), cellMemberCreditOperateTotal(row.BillCode),
                                cellMemberCreditOperateTotal(TMemberCreditBook::AmountText(row.Borrowed), true),
                                cellMemberCreditOperateTotal(TMemberCreditBook::AmountText(row.Repaid), true)});
            // Either amount may be absent and then counts as zero. A row with 50 borrowed and no
            // repayment adds 50 to the first sum and nothing to the second.
            borrowed += row.Borrowed.value_or(Money());
            repaid += row.Repaid.value_or(Money());
        }
        Footer->Clear();
        Footer->SetText(CodeColumn, QStringLiteral("合计"));
        Footer->SetText(BorrowColumn, TMemberCreditBook::AmountText(borrowed));
        Footer->SetText(RepayColumn, TMemberCreditBook::AmountText(repaid));
        Footer->setVisible(true);
        // The same filters need no second fetch; CloseList enables the button again once one of
        // them changes.
        Btn_GetData->setEnabled(false);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // EAbort is caught ahead of this handler and ends the fetch without a message, while other
        // standard exceptions are shown to the user.
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Critical);
    }
}

// Returns the dialog to its closed state. It may run when the list is already empty, as removing
// zero rows is harmless.
void Tfm_MemberCreditOperateTotal::CloseList()
{
    m_model->removeRows(0, m_model->rowCount());
    Footer->Clear();
    Footer->setVisible(false);
    Btn_GetData->setEnabled(true);
}
