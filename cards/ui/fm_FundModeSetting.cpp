/*
 * Edits the deposit modes of a card type: the paid and gift totals of a mode and the times and
 * money it grants per counted item. The widgets hold no state of their own; edits go into m_data,
 * and showAll then redraws the window from it, while refreshStates derives the enabled controls
 * and the summary. Open must load m_data before the dialog is of use, as EditDepositModes does.
 * Button and combo actions pass through run, which turns exceptions into warnings. m_loading keeps
 * the redraw from being taken for user input.
 */
#include "cards/ui/fm_FundModeSetting.h"

#include "core/Conversion.h"
#include "core/Errors.h"
#include "core/Messenger.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace {

// The values are the column indexes of gridItems, counted from 0, so their order must match the
// header labels set in the constructor.
enum ColumnFundModeSetting
{
    NoColumn,
    CodeColumn,
    NameColumn,
    RatioMoneyColumn,
    RatioTimeColumn,
    FundTimeColumn,
    AccountColumn
};

// Table items are editable by default, so the flag is removed for the columns that are for
// display.
QTableWidgetItem* cell(const QString& text, bool editable)
{
    auto* it = new QTableWidgetItem(text);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

// Text that does not parse, such as a half-typed or empty amount, counts as a default Money, so
// typing is never interrupted by an error.
Money moneyOfFundModeSetting(const QLineEdit* e)
{
    Money m;
    return Money::parse(e->text(), &m) ? m : Money();
}

} // namespace

Tfm_FundModeSetting::Tfm_FundModeSetting(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("卡类型开卡套餐模式定制"));
    setObjectName(QStringLiteral("fm_FundModeSetting"));
    resize(860, 560);
    const QString infoBk = QStringLiteral("background-color: #FFFFE1");

    auto* fund = new QGroupBox(QStringLiteral("开卡充值属性"), this);
    edPaid = new QLineEdit(fund);
    edGift = new QLineEdit(fund);
    edStoredValue = new QLineEdit(fund);
    edStoredValue->setReadOnly(true);
    edStoredValue->setStyleSheet(infoBk);
    auto* ff = new QHBoxLayout(fund);
    ff->addWidget(new QLabel(QStringLiteral("开卡存款总额"), fund));
    ff->addWidget(edPaid);
    ff->addWidget(new QLabel(QStringLiteral("充值赠送金额"), fund));
    ff->addWidget(edGift);
    ff->addWidget(new QLabel(QStringLiteral("储值账户金额"), fund));
    ff->addWidget(edStoredValue);

    auto* items = new QGroupBox(QStringLiteral("计次项目充值设置"), this);
    gridItems = new QTableWidget(0, 7, items);
    gridItems->setObjectName(QStringLiteral("gridItems"));
    gridItems->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("计次服务项目|编号"),
                                          QStringLiteral("计次服务项目|名称"), QStringLiteral("次数比|金额"),
                                          QStringLiteral("次数比|次数"), QStringLiteral("充值|次数"),
                                          QStringLiteral("充值|账户金额")});
    gridItems->verticalHeader()->hide();
    gridItems->horizontalHeader()->setDefaultSectionSize(96);
    gridItems->setColumnWidth(0, 40);
    gridItems->horizontalHeader()->setStretchLastSection(true);
    lblSum = new QLabel(items);
    statusBar = new QStatusBar(items);
    statusBar->setSizeGripEnabled(false);
    auto* il = new QVBoxLayout(items);
    il->addWidget(gridItems);
    il->addWidget(lblSum, 0, Qt::AlignRight);
    il->addWidget(statusBar);

    auto* modes = new QGroupBox(QStringLiteral("开卡套餐模式"), this);
    cbCardType = new QComboBox(modes);
    cbMode = new QComboBox(modes);
    btnDeleteMode = new QPushButton(QStringLiteral("删除当前套餐模式"), modes);
    auto* ml = new QFormLayout(modes);
    ml->addRow(QStringLiteral("会员卡类型"), cbCardType);
    ml->addRow(QStringLiteral("当前套餐模式"), cbMode);
    ml->addRow(QString(), btnDeleteMode);
    auto* add = new QGroupBox(QStringLiteral("新增模式"), this);
    edNewName = new QLineEdit(add);
    btnAddMode = new QPushButton(QStringLiteral("新增模式"), add);
    auto* al = new QFormLayout(add);
    al->addRow(QStringLiteral("新套餐模式名"), edNewName);
    al->addRow(QString(), btnAddMode);

    btnSave = new QPushButton(QStringLiteral("保存修改"), this);
    btnCancel = new QPushButton(QStringLiteral("取消修改"), this);
    btnExit = new QPushButton(QStringLiteral("取消退出"), this);
    auto* side = new QVBoxLayout;
    side->addWidget(modes);
    side->addWidget(add);
    side->addStretch();
    side->addWidget(btnSave);
    side->addWidget(btnCancel);
    side->addWidget(btnExit);
    auto* main = new QVBoxLayout;
    main->addWidget(fund);
    main->addWidget(items, 1);
    auto* lay = new QHBoxLayout(this);
    lay->addLayout(main, 3);
    lay->addLayout(side, 1);

    // Takes both totals on each keystroke and shows the stored value that m_data derives from
    // them. The typed fields are not rewritten here, which would disturb the cursor.
    auto totalsEdited = [this] {
        if (m_loading)
            return;
        m_data.SetPaid(moneyOfFundModeSetting(edPaid));
        m_data.SetGift(moneyOfFundModeSetting(edGift));
        edStoredValue->setText(m_data.storedValue().toString());
        // The button states and summary follow 100 ms later. With this as context object, the
        // pending call is dropped if the dialog is destroyed first.
        QTimer::singleShot(100, this, [this] { refreshStates(); });
    };
    // textEdited fires for typing but not for setText, so filling the fields in showAll does not
    // come back here.
    connect(edPaid, &QLineEdit::textEdited, this, totalsEdited);
    connect(edGift, &QLineEdit::textEdited, this, totalsEdited);
    // cellChanged also fires when the program replaces items, hence the m_loading check in
    // itemEdited.
    connect(gridItems, &QTableWidget::cellChanged, this, &Tfm_FundModeSetting::itemEdited);
    // activated reports a choice by the user, not setCurrentIndex, so the refill of the boxes in
    // showAll does not load a mode again.
    connect(cbMode, &QComboBox::activated, this, [this](int i) { run([this, i] { ChooseMode(i); }); });
    connect(cbCardType, &QComboBox::activated, this, [this](int i) {
        run([this, i] {
            // The combo box was filled from cardTypes in list order, so its index can be used
            // directly to look up the id.
            m_data.SelectCardType(m_data.cardTypes.idAt(i));
            showAll();
        });
    });
    connect(btnAddMode, &QPushButton::clicked, this, [this] { run([this] { AddMode(); }); });
    connect(btnDeleteMode, &QPushButton::clicked, this, [this] { run([this] { DeleteMode(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { run([this] { SaveChanges(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { run([this] { CancelChanges(); }); });
    connect(btnExit, &QPushButton::clicked, this, &Tfm_FundModeSetting::reject);
}

// Exceptions must not travel out of a slot into Qt's event loop. The actions can therefore raise
// an error at any step to stop, and the user sees its text as a warning.
void Tfm_FundModeSetting::run(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
}

// Errors from loading go through to the caller, which decides whether the dialog is shown at all.
void Tfm_FundModeSetting::Open(int cardTypeId, bool readOnly, const QString& caption)
{
    m_data.Open(cardTypeId, readOnly, caption);
    showAll();
}

// Rebuilds every list, field and row from m_data, so call it after any change there that is not
// already on screen. Text typed but not yet passed to m_data is lost.
void Tfm_FundModeSetting::showAll()
{
    // Each setItem below raises cellChanged; without this flag the refill would be written back as
    // edits and call showAll again from within itself.
    m_loading = true;
    cbCardType->clear();
    cbCardType->addItems(m_data.cardTypes.texts());
    cbCardType->setCurrentIndex(m_data.cardTypes.indexOfId(m_data.cardTypeId()));
    cbMode->clear();
    cbMode->addItems(m_data.modes.texts());
    cbMode->setCurrentIndex(m_data.modes.indexOfId(m_data.modeId()));
    edPaid->setText(m_data.paid().toString());
    edGift->setText(m_data.gift().toString());
    edStoredValue->setText(m_data.storedValue().toString());
    gridItems->setRowCount(int(m_data.items.size()));
    for (int r = 0; r < m_data.items.size(); ++r) {
        const TDepositModeItem& it = m_data.items.at(r);
        gridItems->setItem(r, NoColumn, cell(QString::number(r + 1), false));
        gridItems->setItem(r, CodeColumn, cell(it.itemCode, false));
        gridItems->setItem(r, NameColumn, cell(it.itemName, false));
        // A value that is not set shows as an empty cell, which keeps it apart from a real 0.
        gridItems->setItem(r, RatioMoneyColumn,
                           cell(it.hasRatio ? it.ratioMoney.toString() : QString(), false));
        gridItems->setItem(r, RatioTimeColumn,
                           cell(it.hasRatio ? QString::number(it.ratioTime) : QString(), false));
        gridItems->setItem(r, FundTimeColumn,
                           cell(it.hasFundTime ? QString::number(it.fundTime) : QString(), true));
        gridItems->setItem(r, AccountColumn,
                           cell(it.hasAccountMoney ? it.accountMoney.toString() : QString(), true));
    }
    m_loading = false;
    refreshStates();
}

// Without a mode there is nothing to edit or delete, but adding depends on the card types alone,
// so that the first mode can be created. Save and cancel follow the dirty flag.
void Tfm_FundModeSetting::refreshStates()
{
    const bool hasMode = !m_data.modes.isEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{cbMode, btnDeleteMode, edPaid, edGift, gridItems})
        w->setEnabled(hasMode);
    edNewName->setEnabled(!m_data.cardTypes.isEmpty());
    btnAddMode->setEnabled(!m_data.cardTypes.isEmpty());
    cbCardType->setEnabled(!m_data.singleType());
    btnSave->setEnabled(m_data.dirty());
    btnCancel->setEnabled(m_data.dirty());
    lblSum->setText(QStringLiteral("计次项目充值汇总: ") + m_data.timeFund().toString());
    statusBar->showMessage(
        QStringLiteral("存款模式数: %1    项目数: %2").arg(m_data.modes.count()).arg(m_data.items.size()));
}

// Writes one edited cell to m_data and redraws. Empty text is passed on as "not set" with a zero
// value: clearing the times cell calls SetFundTime(row, true, 0), while typing 5 calls
// SetFundTime(row, false, 5).
void Tfm_FundModeSetting::itemEdited(int row, int column)
{
    if (m_loading || row < 0 || row >= m_data.items.size())
        return;
    const QString text = gridItems->item(row, column)->text().trimmed();
    if (column == FundTimeColumn) {
        double t = 0;
        const bool ok = text.isEmpty() || Conversion::TryToFloat(text, &t);
        if (!ok || t < 0) {
            Messenger().showMessage(QStringLiteral("计次充值数量不能小于 0"), IMessenger::Warning);
            // Redrawing puts the previous value back, since m_data was not touched: entering -1
            // over 5 shows 5 again.
            showAll();
            return;
        }
        m_data.SetFundTime(row, text.isEmpty(), t);
    } else if (column == AccountColumn) {
        Money m;
        // Unparsable money becomes a default amount that counts as set, unlike an empty cell.
        if (!text.isEmpty() && !Money::parse(text, &m))
            m = Money();
        m_data.SetAccountMoney(row, text.isEmpty(), m);
    } else {
        return;
    }
    // The column is read before the redraw replaces the items; afterwards the edited row is made
    // current again.
    const int current = gridItems->currentColumn();
    showAll();
    gridItems->setCurrentCell(row, current);
}

void Tfm_FundModeSetting::ChooseMode(int listIndex)
{
    // The id is resolved before a possible save, so the choice does not depend on what saving does
    // to the list.
    const int id = m_data.modes.idAt(listIndex);
    if (m_data.dirty() && Messenger().ask(QStringLiteral("当前模式已经被修改，是否要保存 ?"),
                                          IMessenger::Yes | IMessenger::No) == IMessenger::Yes)
        m_data.SaveDepositMode();
    // Answering no ends up here too, and loading the chosen mode discards the unsaved changes. If
    // the save throws, this line is not reached.
    m_data.LoadDepositMode(id);
    showAll();
}

// The name and the read-only state are checked before the question, so the user is not asked to
// confirm something that would be refused. The typed name is cleared after success and stays for
// another try when adding fails.
void Tfm_FundModeSetting::AddMode()
{
    const QString name = edNewName->text().trimmed();
    if (name.isEmpty())
        RaiseError(QStringLiteral("未设置新增存款模式名称"));
    if (m_data.readOnly())
        RaiseError(QStringLiteral("卡类型不是本店创建的，充值模式不能被修改"));
    if (Messenger().ask(QStringLiteral("确定新增存款模式 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    m_data.AddMode(name);
    edNewName->clear();
    showAll();
}

void Tfm_FundModeSetting::DeleteMode()
{
    if (Messenger().ask(QStringLiteral("确定删除当前存款模式 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    m_data.DeleteMode();
    // If that was the last mode, this redraw also disables the mode controls.
    showAll();
}

void Tfm_FundModeSetting::SaveChanges()
{
    if (m_data.readOnly())
        RaiseError(QStringLiteral("该卡类型不是本店创建的，充值模式不能被修改"));
    if (Messenger().ask(QStringLiteral("确定保存对当前模式的设置吗 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    m_data.SaveDepositMode();
    showAll();
}

void Tfm_FundModeSetting::CancelChanges()
{
    if (Messenger().ask(QStringLiteral("确定放弃对当前模式的修改恢复为修改前的状态吗 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    // Undo works by loading the same mode again, not by reversing single edits.
    m_data.LoadDepositMode(m_data.modeId());
    showAll();
}

// The exit button, the Escape key and the window's close button all arrive here. Returning without
// the base call keeps the dialog open with its edits.
void Tfm_FundModeSetting::reject()
{
    if (m_data.dirty() && Messenger().ask(QStringLiteral("当前模式已被修改过，确定不保存退出吗 ?"),
                                          IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    QDialog::reject();
}

void Tfm_FundModeSetting::EditDepositModes(int cardTypeId, bool readOnly, const QString& caption)
{
    Tfm_FundModeSetting w;
    // This runs outside run, so it needs its own handler; when opening fails, the message replaces
    // the dialog.
    try {
        w.Open(cardTypeId, readOnly, caption);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return;
    }
    w.exec();
}
