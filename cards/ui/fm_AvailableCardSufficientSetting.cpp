/*
 * Runs the dialog that splits a card top-up between stored value and counted items. User input
 * goes into m_data first, and showAll then redraws the grid, the totals and the captions from
 * m_data, so the widgets never hold the real state. Redrawing fills cells and so raises
 * cellChanged itself; m_loading tells those signals apart from the user's typing. Refusals from
 * m_data arrive as exceptions and are shown as warnings, leaving the dialog open. Execute hands
 * the result back only after Save has set m_saved.
 */
#include "cards/ui/fm_AvailableCardSufficientSetting.h"

#include "cards/PackageCardType.h"
#include "core/Conversion.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

namespace {

// Column positions in DBGridEh_Account. The order must match both the header labels in the
// constructor and the texts list in showAll, since cells are filled by plain index. NoColumn is
// column 0, the running row number, not a marker for "no column".
enum ColumnAvailableCardSufficientSetting
{
    NoColumn,
    CodeColumn,
    NameColumn,
    RateTimeColumn,
    RateMoneyColumn,
    FundTimeColumn,
    AccountColumn,
    FundColumn,
    SurplusColumn
};

const QString kAvailableCardSufficientSettingInfoBk = QStringLiteral("background-color: #FFFFE1");

// Shows zero as an empty cell, so that only amounts that count stand out in the grid. The total
// fields call toString directly and do show zero.
QString moneyText(Money m)
{
    return m.isZero() ? QString() : m.toString();
}

// Blank for zero like moneyText. The 'g' format drops trailing zeros, so 3 reads "3" and 2.5 reads
// "2.5", with up to 10 significant digits.
QString timesTextAvailableCardSufficientSetting(double t)
{
    return t == 0 ? QString() : QString::number(t, 'g', 10);
}

// Typed money, in cents.
Money moneyOfAvailableCardSufficientSetting(const QString& text)
{
    // Text that does not parse gives a default Money instead of an error, so the callers need no
    // failure branch.
    Money m;
    return Money::parse(text, &m) ? m.rounded2() : Money();
}

} // namespace

// Builds the widgets, fills the item pickers, connects the signals and only then loads m_data.
// showAll comes last because it needs both the finished widgets and the loaded split. adjustRight
// decides whether the account money column can be edited.
Tfm_AvailableCardSufficientSetting::Tfm_AvailableCardSufficientSetting(int cardId, int cardTypeId,
                                                                       const QStringList& lines, Money paid,
                                                                       Money total, bool adjustRight,
                                                                       QWidget* parent)
    : QDialog(parent), m_adjustRight(adjustRight)
{
    setWindowTitle(QStringLiteral("开卡充值设置"));
    setObjectName(QStringLiteral("fm_AvailableCardSufficientSetting"));
    resize(900, 560);

    auto* top = new QGroupBox(QStringLiteral("开卡充值属性"), this);
    edPaid = new QLineEdit(top);
    edGift = new QLineEdit(top);
    auto* tl = new QHBoxLayout(top);
    tl->addWidget(new QLabel(QStringLiteral("实收总金额"), top));
    tl->addWidget(edPaid);
    tl->addWidget(new QLabel(QStringLiteral("赠送金额"), top));
    tl->addWidget(edGift);
    auto* stored = new QGroupBox(QStringLiteral("储值账户"), this);
    edStoredValue = new QLineEdit(stored);
    edStoredValue->setReadOnly(true);
    edStoredValue->setStyleSheet(kAvailableCardSufficientSettingInfoBk);
    auto* sl = new QFormLayout(stored);
    sl->addRow(QStringLiteral("充值账户额"), edStoredValue);

    auto* items = new QGroupBox(QStringLiteral("计次项目账户"), this);
    DBGridEh_Account = new QTableWidget(0, 9, items);
    DBGridEh_Account->setObjectName(QStringLiteral("DBGridEh_Account"));
    DBGridEh_Account->setHorizontalHeaderLabels(
        {QStringLiteral("No. "), QStringLiteral("计次服务项目|编号"), QStringLiteral("计次服务项目|名称"),
         QStringLiteral("次数比|次数"), QStringLiteral("次数比|金额"), QStringLiteral("充值|次数"),
         QStringLiteral("充值|账户金额"), QStringLiteral("充值|实收金额"), QStringLiteral("剩余次数")});
    DBGridEh_Account->verticalHeader()->hide();
    DBGridEh_Account->horizontalHeader()->setDefaultSectionSize(90);
    DBGridEh_Account->setColumnWidth(0, 36);
    lblSum = new QLabel(items);
    lblCount = new QLabel(items);
    ComboBox_ItemCate = new QComboBox(items);
    ComboBox_Items = new QComboBox(items);
    Btn_AppendNewItem = new QPushButton(QStringLiteral("加入新计次项目"), items);
    auto* il = new QVBoxLayout(items);
    il->addWidget(DBGridEh_Account);
    auto* foot = new QHBoxLayout;
    foot->addWidget(lblCount);
    foot->addStretch();
    foot->addWidget(lblSum);
    il->addLayout(foot);
    auto* add = new QHBoxLayout;
    add->addWidget(new QLabel(QStringLiteral("添加新\r\n项目"), items));
    add->addWidget(new QLabel(QStringLiteral("项目分类"), items));
    add->addWidget(ComboBox_ItemCate, 1);
    add->addWidget(new QLabel(QStringLiteral("选择项目"), items));
    add->addWidget(ComboBox_Items, 1);
    add->addWidget(Btn_AppendNewItem);
    il->addLayout(add);

    auto* sum = new QGroupBox(QStringLiteral("充值汇总"), this);
    edLastTotal = new QLineEdit(sum);
    edTotalPaid = new QLineEdit(sum);
    for (QLineEdit* e : {edLastTotal, edTotalPaid}) {
        e->setReadOnly(true);
        e->setStyleSheet(kAvailableCardSufficientSettingInfoBk);
    }
    auto* ml = new QHBoxLayout(sum);
    ml->addWidget(new QLabel(QStringLiteral("充值账户总额"), sum));
    ml->addWidget(edLastTotal);
    ml->addWidget(new QLabel(QStringLiteral("充值实收总额"), sum));
    ml->addWidget(edTotalPaid);
    Btn_Save = new QPushButton(QStringLiteral("保存设置"), this);
    Btn_Cancel = new QPushButton(QStringLiteral("取消退出"), this);
    ml->addStretch();
    ml->addWidget(Btn_Save);
    ml->addWidget(Btn_Cancel);

    auto* head = new QHBoxLayout;
    head->addWidget(top, 2);
    head->addWidget(stored, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(head);
    lay->addWidget(items, 1);
    lay->addWidget(sum);

    // The categories go in before currentIndexChanged is connected; otherwise adding the first one
    // would already trigger fillItems. The single explicit call below then loads the items of the
    // category selected at the start.
    const TPickList categories = TPackageCardType::CategoryFilter();
    for (int i = 0; i < categories.count(); ++i)
        ComboBox_ItemCate->addItem(categories.textAt(i), categories.idAt(i));
    fillItems();

    connect(ComboBox_ItemCate, &QComboBox::currentIndexChanged, this, [this] { fillItems(); });
    connect(Btn_AppendNewItem, &QPushButton::clicked, this, &Tfm_AvailableCardSufficientSetting::AppendItem);
    connect(Btn_Save, &QPushButton::clicked, this, &Tfm_AvailableCardSufficientSetting::Save);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh_Account, &QTableWidget::cellChanged, this,
            &Tfm_AvailableCardSufficientSetting::cellEdited);
    // Leaving either field passes both amounts to m_data, paid first and then gift, before
    // everything is redrawn. showAll does not write back to these two fields, so the text stays as
    // the user typed it.
    auto totals = [this] {
        if (m_loading)
            return;
        m_data.SetPaid(moneyOfAvailableCardSufficientSetting(edPaid->text()));
        m_data.SetGift(moneyOfAvailableCardSufficientSetting(edGift->text()));
        showAll();
    };
    connect(edPaid, &QLineEdit::editingFinished, this, totals);
    connect(edGift, &QLineEdit::editingFinished, this, totals);

    // The two input fields take their starting text from m_data after Load, not from the
    // constructor's arguments, so they show the split's own figures.
    m_data.Load(cardId, cardTypeId, lines, paid, total);
    m_loading = true;
    edPaid->setText(m_data.paid().toString());
    edGift->setText(m_data.gift().toString());
    m_loading = false;
    showAll();
}

// Lists the items of the selected category, whose id is kept as the combo entry's data. The old
// entries are cleared first so that categories do not pile up. A category without items leaves the
// current index at -1, which AppendItem checks.
void Tfm_AvailableCardSufficientSetting::fillItems()
{
    ComboBox_Items->clear();
    TPickList items;
    dm_DAO->FillItemList(items, 1, 0, ComboBox_ItemCate->currentData().toInt());
    for (int i = 0; i < items.count(); ++i)
        ComboBox_Items->addItem(items.textAt(i), items.idAt(i));
}

void Tfm_AvailableCardSufficientSetting::showAll()
{
    // setItem raises cellChanged, which would lead through cellEdited back into showAll. The
    // former flag value is put back at the end, not a plain false, so that a caller's own guard
    // survives.
    const bool was = m_loading;
    m_loading = true;
    DBGridEh_Account->setRowCount(int(m_data.rows.size()));
    for (int r = 0; r < m_data.rows.size(); ++r) {
        const TSplitItemRow& row = m_data.rows.at(r);
        const QStringList texts{QString::number(r + 1),
                                row.itemCode,
                                row.itemName,
                                timesTextAvailableCardSufficientSetting(row.rateTime),
                                moneyText(row.rateMoney),
                                timesTextAvailableCardSufficientSetting(row.fundTime),
                                moneyText(row.accountMoney),
                                moneyText(row.fundMoney),
                                timesTextAvailableCardSufficientSetting(row.timeSurplus)};
        for (int c = 0; c < texts.size(); ++c) {
            auto* it = new QTableWidgetItem(texts.at(c));
            // Times can be edited in each row, account money only with m_adjustRight. Without that
            // right, column 6 keeps its red text but is locked and gets the pale background of the
            // read-only fields.
            const bool editable = c == FundTimeColumn || (c == AccountColumn && m_adjustRight);
            // A new QTableWidgetItem is editable by default, so the other columns must have the
            // flag taken away.
            if (!editable)
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            if (c == FundTimeColumn || c == AccountColumn)
                it->setForeground(Qt::red);
            if (c == AccountColumn && !m_adjustRight)
                it->setBackground(QColor(0xFF, 0xFF, 0xE1));
            // The table takes ownership of the new item and deletes the one it replaces. No item
            // pointer may therefore be kept across a call to showAll.
            DBGridEh_Account->setItem(r, c, it);
        }
    }
    edStoredValue->setText(m_data.storedValue().toString());
    edLastTotal->setText(m_data.lastTotal().toString());
    edTotalPaid->setText(m_data.paid().toString());
    lblSum->setText(QStringLiteral("计次项目充值汇总: ") + m_data.itemsAccountMoney().toString());
    lblCount->setText(QStringLiteral("计次项目数：%1").arg(m_data.rows.size()));
    m_loading = was;
}

// Takes a user's edit into m_data and redraws the whole grid, so figures that m_data derives from
// the entry show up too. The text is copied out first because showAll destroys the edited item.
void Tfm_AvailableCardSufficientSetting::cellEdited(int row, int column)
{
    if (m_loading)
        return;
    const QString text = DBGridEh_Account->item(row, column)->text().trimmed();
    if (column == FundTimeColumn) {
        double times = 0;
        Conversion::TryToFloat(text, &times);
        m_data.SetFundTime(row, times);
    } else if (column == AccountColumn) {
        m_data.SetAccountMoney(row, moneyOfAvailableCardSufficientSetting(text));
    }
    showAll();
}

void Tfm_AvailableCardSufficientSetting::AppendItem()
{
    // Nothing is selected when the category has no items, so there is no id to add.
    if (ComboBox_Items->currentIndex() < 0)
        return;
    try {
        // AddItem refuses by throwing; the reason is shown and the redraw is skipped.
        m_data.AddItem(ComboBox_Items->currentData().toInt());
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return;
    }
    showAll();
}

void Tfm_AvailableCardSufficientSetting::Save()
{
    // The check runs before the question, so the user is not asked to confirm a split that would
    // be refused.
    try {
        m_data.CheckSave();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return;
    }
    if (Messenger().ask(QStringLiteral("确定保存本次设置 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    // Set only after the check has passed and the user has agreed. Execute relies on this flag and
    // not on the dialog's result code.
    m_saved = true;
    accept();
}

bool Tfm_AvailableCardSufficientSetting::Execute(int cardId, int cardTypeId, QStringList& lines, Money& paid,
                                                 Money& total, bool adjustRight)
{
    Tfm_AvailableCardSufficientSetting w(cardId, cardTypeId, lines, paid, total, adjustRight);
    w.exec();
    // Cancelling or closing the window returns here, before the caller's lines, paid and total are
    // touched.
    if (!w.Saved())
        return false;
    w.Data().Result(lines, paid, total);
    return true;
}
