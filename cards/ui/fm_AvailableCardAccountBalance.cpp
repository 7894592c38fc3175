#include "cards/ui/fm_AvailableCardAccountBalance.h"

#include "cards/CardPoints.h"
#include "cards/PackageCardType.h"
#include "core/Conversion.h"
#include "core/Errors.h"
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
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

namespace {

enum Column
{
    NoColumn,
    CodeColumn,
    NameColumn,
    ChangeItemColumn,
    RateTimeColumn,
    RateMoneyColumn,
    TimeSurplusColumn,
    AccountSurplusColumn,
    FundSurplusColumn,
    ChangeTimeColumn,
    ChangeMoneyColumn
};

QLineEdit* readOnlyEditAvailableCardAccountBalance(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setStyleSheet(QStringLiteral("background-color: #FFFFE1"));
    return e;
}

QString timesText(double t)
{
    return t == 0 ? QString() : QString::number(t, 'g', 10);
}

} // namespace

Tfm_AvailableCardAccountBalance::Tfm_AvailableCardAccountBalance(int cardId, bool editable, bool adjustRight,
                                                                 QWidget* parent)
    : QDialog(parent), m_editable(editable), m_adjustRight(adjustRight)
{
    setWindowTitle(QStringLiteral("通卡账户剩余 & 计次余次调整"));
    setObjectName(QStringLiteral("fm_AvailableCardAccountBalance"));
    resize(1000, 600);

    auto* stored = new QGroupBox(QStringLiteral("储值账户"), this);
    edMoneySurplus = readOnlyEditAvailableCardAccountBalance(stored);
    edFundSurplus = readOnlyEditAvailableCardAccountBalance(stored);
    edMoneyAfter = readOnlyEditAvailableCardAccountBalance(stored);
    auto* sl = new QFormLayout(stored);
    sl->addRow(QStringLiteral("账户余额"), edMoneySurplus);
    sl->addRow(QStringLiteral("存款余额"), edFundSurplus);
    sl->addRow(QStringLiteral("调后余额"), edMoneyAfter);
    auto* whole = new QGroupBox(QStringLiteral("卡总体情况"), this);
    edPoints = readOnlyEditAvailableCardAccountBalance(whole);
    edTotalMoney = readOnlyEditAvailableCardAccountBalance(whole);
    edTotalFund = readOnlyEditAvailableCardAccountBalance(whole);
    auto* wl = new QFormLayout(whole);
    wl->addRow(QStringLiteral("积分余额"), edPoints);
    wl->addRow(QStringLiteral("账户余额"), edTotalMoney);
    wl->addRow(QStringLiteral("存款余额"), edTotalFund);
    auto* total = new QRadioButton(QStringLiteral("账户总额"), whole);
    total->setChecked(true);
    total->setEnabled(false);
    wl->addRow(QString(), total);

    auto* items = new QGroupBox(QStringLiteral("项目计次账户"), this);
    DBGridEh_Account = new QTableWidget(0, 11, items);
    DBGridEh_Account->setObjectName(QStringLiteral("DBGridEh_Account"));
    DBGridEh_Account->setHorizontalHeaderLabels(
        {QStringLiteral("No. "), QStringLiteral("计次项目|编号"), QStringLiteral("计次项目|名称"),
         QStringLiteral("计次项目|改"), QStringLiteral("次数比|次数"), QStringLiteral("次数比|金额"),
         QStringLiteral("账户剩余|次数"), QStringLiteral("账户剩余|账户额"),
         QStringLiteral("账户剩余|存款额"), QStringLiteral("次数调整|次数"),
         QStringLiteral("次数调整|账户额")});
    DBGridEh_Account->verticalHeader()->hide();
    DBGridEh_Account->horizontalHeader()->setDefaultSectionSize(84);
    DBGridEh_Account->setColumnWidth(NoColumn, 36);
    DBGridEh_Account->setColumnWidth(ChangeItemColumn, 36);
    lblFooter = new QLabel(items);
    auto* il = new QVBoxLayout(items);
    il->addWidget(DBGridEh_Account);
    il->addWidget(lblFooter, 0, Qt::AlignRight);

    ComboBox_ItemCate = new QComboBox(this);
    ComboBox_Items = new QComboBox(this);
    Btn_AppendNewItem = new QPushButton(QStringLiteral("加入新计次项目"), this);
    edChangeMoney = readOnlyEditAvailableCardAccountBalance(this);
    Btn_TimeChange = new QPushButton(QStringLiteral("计次数量调整"), this);
    Btn_ClearNonBalanceAccounts = new QPushButton(QStringLiteral("清除卡中无余次的计次项目"), this);
    auto* add = new QHBoxLayout;
    add->addWidget(new QLabel(QStringLiteral("添加\r\n新项目"), this));
    add->addWidget(new QLabel(QStringLiteral("项目分类"), this));
    add->addWidget(ComboBox_ItemCate, 1);
    add->addWidget(new QLabel(QStringLiteral("选择项目"), this));
    add->addWidget(ComboBox_Items, 1);
    add->addWidget(Btn_AppendNewItem);
    auto* change = new QHBoxLayout;
    change->addWidget(new QLabel(QStringLiteral("计次项目\r\n次数调整"), this));
    change->addWidget(new QLabel(QStringLiteral("储值账户变动参考金额"), this));
    change->addWidget(edChangeMoney);
    change->addWidget(Btn_TimeChange);
    change->addStretch();
    change->addWidget(new QLabel(QStringLiteral("清除无\r\n余次项"), this));
    change->addWidget(Btn_ClearNonBalanceAccounts);
    auto* note =
        new QLabel(QStringLiteral("注: 在取出次数时，由于每次存入可能使用的次数比不同的原因，\r\n    "
                                  "返回储值账户的金额可能不同与根据当前单价计算出的金额。"),
                   this);
    note->setStyleSheet(QStringLiteral("color: blue"));

    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("会员卡余额状态"), this));
    head->addWidget(stored);
    head->addWidget(whole);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(head);
    lay->addWidget(items, 1);
    lay->addLayout(add);
    lay->addLayout(change);
    lay->addWidget(note);

    const TPickList categories = TPackageCardType::CategoryFilter();
    for (int i = 0; i < categories.count(); ++i)
        ComboBox_ItemCate->addItem(categories.textAt(i), categories.idAt(i));
    fillItems();

    connect(ComboBox_ItemCate, &QComboBox::currentIndexChanged, this, [this] { fillItems(); });
    connect(Btn_AppendNewItem, &QPushButton::clicked, this, &Tfm_AvailableCardAccountBalance::AppendItem);
    connect(Btn_TimeChange, &QPushButton::clicked, this, &Tfm_AvailableCardAccountBalance::TimeChange);
    connect(Btn_ClearNonBalanceAccounts, &QPushButton::clicked, this,
            &Tfm_AvailableCardAccountBalance::ClearNonBalanceAccounts);
    connect(DBGridEh_Account, &QTableWidget::cellChanged, this, &Tfm_AvailableCardAccountBalance::cellEdited);
    connect(DBGridEh_Account, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == ChangeItemColumn)
            ChangeItem(row);
    });

    run([this, cardId] { m_data.Load(cardId); });
    showAll();
}

bool Tfm_AvailableCardAccountBalance::run(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return false;
    }
}

void Tfm_AvailableCardAccountBalance::fillItems()
{
    ComboBox_Items->clear();
    const int category = ComboBox_ItemCate->currentData().toInt();
    TPickList items;
    if (category != 0) {
        dm_DAO->FillItemList(items, 1, 0, category);
        for (int i = 0; i < items.count(); ++i)
            ComboBox_Items->addItem(items.textAt(i), items.idAt(i));
    } else {
        for (int parent : {3, 4}) {
            TPickList categories;
            dm_DAO->FillItemCategoryList(categories, parent, false);
            for (int c = 0; c < categories.count(); ++c) {
                items.clear();
                dm_DAO->FillItemList(items, 1, 0, categories.idAt(c));
                for (int i = 0; i < items.count(); ++i)
                    ComboBox_Items->addItem(
                        (parent == 3 ? QStringLiteral("服务)") : QStringLiteral("产品)")) + items.textAt(i),
                        items.idAt(i));
            }
        }
    }
    ComboBox_ItemCate->setEnabled(ComboBox_ItemCate->count() > 0);
    ComboBox_Items->setEnabled(ComboBox_Items->count() > 0);
    Btn_AppendNewItem->setEnabled(ComboBox_Items->count() > 0);
}

void Tfm_AvailableCardAccountBalance::showAll()
{
    m_loading = true;
    DBGridEh_Account->setRowCount(int(m_data.rows.size()));
    Money surplus;
    for (int r = 0; r < m_data.rows.size(); ++r) {
        const TAdjustItemRow& row = m_data.rows.at(r);
        surplus += row.accountSurplus;
        const QStringList texts{QString::number(r + 1),
                                row.itemCode,
                                row.itemName,
                                QStringLiteral("…"),
                                timesText(row.rateTime),
                                row.rateTime > 0 ? row.rateMoney.toString() : QString(),
                                timesText(row.timeSurplus),
                                row.accountSurplus.toString(),
                                row.fundSurplus.toString(),
                                timesText(row.changeTime),
                                row.changeMoney.isZero() ? QString() : row.changeMoney.toString()};
        for (int c = 0; c < texts.size(); ++c) {
            auto* it = new QTableWidgetItem(texts.at(c));
            const bool editable = c == ChangeTimeColumn || (c == ChangeMoneyColumn && m_adjustRight);
            if (!editable)
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            if (c == ChangeTimeColumn || c == ChangeMoneyColumn)
                it->setForeground(Qt::red);
            if (c == TimeSurplusColumn)
                it->setForeground(Qt::darkGreen);
            DBGridEh_Account->setItem(r, c, it);
        }
    }
    edMoneySurplus->setText(m_data.moneySurplus().toString());
    edFundSurplus->setText(m_data.moneyFundSurplus().toString());
    edMoneyAfter->setText(m_data.moneyAfterChanged().toString());
    edPoints->setText(CardPointsText(QVariant::fromValue(m_data.pointsSurplus())));
    edTotalMoney->setText(m_data.totalAccountMoney().toString());
    edTotalFund->setText(m_data.totalFundSurplus().toString());
    edChangeMoney->setText(m_data.fundMoneyFromMoney().toString());
    lblFooter->setText(QStringLiteral("计次项目汇总: %1    %2")
                           .arg(surplus.toString(), m_data.fundMoneyFromMoney().toString()));
    Btn_TimeChange->setEnabled(m_data.shouldChange());
    m_loading = false;
}

void Tfm_AvailableCardAccountBalance::cellEdited(int row, int column)
{
    if (m_loading)
        return;
    const QString text = DBGridEh_Account->item(row, column)->text().trimmed();
    if (column == ChangeTimeColumn)
        run([&] {
            double times = 0;
            Conversion::TryToFloat(text, &times);
            m_data.SetChangeTime(row, times);
        });
    else if (column == ChangeMoneyColumn) {
        Money m;
        Money::parse(text, &m);
        m = m.rounded2(); // typed money, in cents
        run([&] { m_data.SetChangeMoney(row, m); });
    }
    showAll();
}

void Tfm_AvailableCardAccountBalance::TimeChange()
{
    run([this] {
        if (!m_editable)
            RaiseError(QStringLiteral("不能进行该操作，可能没有操作权限"));
        if (Messenger().ask(QStringLiteral("确定进行计次项目与储值账户间的调整 ?"),
                            IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
            return;
        const int current = DBGridEh_Account->currentRow();
        m_data.Exchange();
        showAll();
        Messenger().showMessage(QStringLiteral("项目计次账户与储值账户间的调整成功"));
        if (current >= 0 && current < DBGridEh_Account->rowCount())
            DBGridEh_Account->setCurrentCell(current, 0);
    });
    showAll();
}

void Tfm_AvailableCardAccountBalance::ChangeItem(int row)
{
    if (row < 0 || row >= m_data.rows.size())
        return;
    run([this, row] {
        if (!m_editable)
            RaiseError(QStringLiteral("不能进行修改，可能无此操作权限"));
        QStringList names;
        QList<int> ids;
        for (int i = 0; i < ComboBox_Items->count(); ++i) {
            names << ComboBox_Items->itemText(i);
            ids << ComboBox_Items->itemData(i).toInt();
        }
        const int chosen = Tfm_AvailableCardTimeItemChange::Execute(m_data.rows.at(row).itemName, names, ids);
        if (chosen == 0 || chosen == m_data.rows.at(row).itemId)
            return;
        m_data.ChangeItem(row, chosen);
        showAll();
        Messenger().showMessage(QStringLiteral("计次项目变更完成"));
    });
}

void Tfm_AvailableCardAccountBalance::ClearNonBalanceAccounts()
{
    run([this] {
        if (!m_editable)
            RaiseError(QStringLiteral("不能进行操作，可能无此操作权限"));
        if (Messenger().ask(QStringLiteral("确定清除本卡全部无余额的计次项目 ?"),
                            IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
            return;
        m_data.ClearUsedUp();
        showAll();
        Messenger().showMessage(QStringLiteral("清除本卡无余次计次项目操作完成"));
    });
}

void Tfm_AvailableCardAccountBalance::AppendItem()
{
    if (ComboBox_Items->currentIndex() < 0)
        return;
    if (run([this] { m_data.AddItem(ComboBox_Items->currentData().toInt()); }))
        showAll();
}

void Tfm_AvailableCardAccountBalance::Execute(int cardId, bool editable, bool adjustRight)
{
    Tfm_AvailableCardAccountBalance w(cardId, editable, adjustRight);
    w.exec();
}

Tfm_AvailableCardTimeItemChange::Tfm_AvailableCardTimeItemChange(const QString& currentItem,
                                                                 const QStringList& items,
                                                                 const QList<int>& ids, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("更改计次项目"));
    auto* current = readOnlyEditAvailableCardAccountBalance(this);
    current->setText(currentItem);
    cbNewItem = new QComboBox(this);
    for (int i = 0; i < items.size() && i < ids.size(); ++i)
        cbNewItem->addItem(items.at(i), ids.at(i));
    auto* ok = new QPushButton(QStringLiteral("确定更改"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消退出"), this);
    auto* lay = new QFormLayout(this);
    lay->addRow(QStringLiteral("原计次项目"), current);
    lay->addRow(QStringLiteral("新计次项目"), cbNewItem);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int Tfm_AvailableCardTimeItemChange::Execute(const QString& currentItem, const QStringList& items,
                                             const QList<int>& ids)
{
    Tfm_AvailableCardTimeItemChange w(currentItem, items, ids);
    if (w.exec() != QDialog::Accepted || w.cbNewItem->currentIndex() < 0)
        return 0;
    return w.cbNewItem->currentData().toInt();
}
