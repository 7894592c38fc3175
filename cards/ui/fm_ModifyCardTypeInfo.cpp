/*
 * Edits one card type together with its service items and opening deposit. m_data holds the
 * working state: LoadCardType fills it and the widgets, grid edits go into its lines through
 * lineEdited, and the remaining fields are gathered by collectRecord when saving. After a change
 * the grids are redrawn from m_data, and refreshFigures recalculates the totals and button states.
 * While m_loading is set, lineEdited and refreshFigures return at once, so filling widgets is not
 * mistaken for user input.
 */
#include "cards/ui/fm_ModifyCardTypeInfo.h"

#include "core/ui/FieldInput.h"

#include "cards/ui/fm_FundModeSetting.h"
#include "core/Conversion.h"
#include "core/Messenger.h"
#include "core/ui/MoneyDelegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

namespace {

// The positions must match the header labels of gridItems. The three columns from TimeColumn to
// DefaultTimeColumn can be edited; those before TimeColumn take a double-click as removal.
enum LineColumn
{
    NoColumn,
    CodeColumn,
    NameColumn,
    TimeColumn,
    MoneyColumn,
    DefaultTimeColumn,
    AccountColumn
};

// Zero becomes an empty cell, and lineEdited reads an empty cell back as zero. Up to ten
// significant digits are kept without trailing zeros, so 3 shows as "3" and 2.5 as "2.5".
QString timesTextModifyCardTypeInfo(double t)
{
    return t == 0 ? QString() : QString::number(t, 'g', 10);
}

// Only the editable flag is taken away, so the cell can still be selected. setItem passes
// ownership to the table.
QTableWidgetItem* readOnlyCell(const QString& text)
{
    auto* it = new QTableWidgetItem(text);
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

// Used while the user is typing, when the text may be half finished: anything that does not parse
// counts as zero and no message appears. Saving reads the same fields through FieldInput instead.
Money moneyOfModifyCardTypeInfo(const QLineEdit* e)
{
    Money m;
    return Money::parse(e->text(), &m) ? m : Money();
}

} // namespace

// Builds the widgets, connects them and loads the record last, since LoadCardType writes to nearly
// every field and both grids. The lambdas capture this, and passing this as context ends the
// connections along with the dialog.
Tfm_ModifyCardTypeInfo::Tfm_ModifyCardTypeInfo(int cardTypeId, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fm_ModifyCardTypeInfo"));
    resize(1060, 640);
    const QString infoBk = QStringLiteral("background-color: #FFFFE1");

    edCode = new QLineEdit(this);
    edName = new QLineEdit(this);
    edShowNo = new QSpinBox(this);
    // The default range of a QSpinBox is 0 to 99. A loaded number outside the range is clipped by
    // setValue, and collectRecord would then store the clipped number.
    edShowNo->setRange(-100000, 100000);
    edJFRate = new QLineEdit(this);
    edDiscount = new QLineEdit(this);
    edMinimum = new QLineEdit(this);
    edRemark = new QLineEdit(this);
    cbWithdrawal = new QCheckBox(QStringLiteral("该类型卡允许取款"), this);
    cbStop = new QCheckBox(QStringLiteral("类型已停用"), this);
    edLifeDays = new QSpinBox(this);
    // The minimum must remain 0, because that value means a card life without limit, as the note
    // on the form says.
    edLifeDays->setRange(0, 100000);
    edPaid = new QLineEdit(this);
    edGift = new QLineEdit(this);
    edStoredValue = new QLineEdit(this);
    // Shows a result of RecalcStoredValue; collectRecord never reads this field back.
    edStoredValue->setReadOnly(true);
    edStoredValue->setStyleSheet(infoBk);
    edCode->setObjectName(QStringLiteral("edCode"));
    edName->setObjectName(QStringLiteral("edName"));
    edPaid->setObjectName(QStringLiteral("edPaid"));
    edGift->setObjectName(QStringLiteral("edGift"));
    edStoredValue->setObjectName(QStringLiteral("edStoredValue"));

    auto* basic = new QGroupBox(QStringLiteral("基本信息"), this);
    auto* bf = new QGridLayout(basic);
    // Red marks the fields that must be filled in, as the note below them explains.
    auto red = [basic](const QString& t) {
        auto* l = new QLabel(t, basic);
        l->setStyleSheet(QStringLiteral("color: red"));
        return l;
    };
    bf->addWidget(red(QStringLiteral("类型编号")), 0, 0);
    bf->addWidget(edCode, 0, 1);
    bf->addWidget(red(QStringLiteral("类型名称")), 0, 2);
    bf->addWidget(edName, 0, 3);
    bf->addWidget(new QLabel(QStringLiteral("序号"), basic), 1, 0);
    bf->addWidget(edShowNo, 1, 1);
    bf->addWidget(new QLabel(QStringLiteral("积分比 (%)"), basic), 1, 2);
    bf->addWidget(edJFRate, 1, 3);
    bf->addWidget(new QLabel(QStringLiteral("折扣率"), basic), 2, 0);
    bf->addWidget(edDiscount, 2, 1);
    bf->addWidget(new QLabel(QStringLiteral("注：0.8表示打8折依此类推"), basic), 2, 2, 1, 2);
    bf->addWidget(new QLabel(QStringLiteral("最小余额"), basic), 3, 0);
    bf->addWidget(edMinimum, 3, 1);
    bf->addWidget(new QLabel(QStringLiteral("说明"), basic), 3, 2);
    bf->addWidget(edRemark, 3, 3);
    bf->addWidget(new QLabel(QStringLiteral("注：被标注为红色的栏目是必须填写的栏目"), basic), 4, 0, 1, 4);

    auto* props = new QGroupBox(QStringLiteral("类型属性"), this);
    auto* pl = new QVBoxLayout(props);
    pl->addWidget(cbWithdrawal);
    pl->addWidget(cbStop);
    auto* life = new QGroupBox(QStringLiteral("卡寿命"), this);
    auto* ll = new QGridLayout(life);
    ll->addWidget(new QLabel(QStringLiteral("本卡类型卡寿命"), life), 0, 0);
    ll->addWidget(edLifeDays, 0, 1);
    ll->addWidget(new QLabel(QStringLiteral("天"), life), 0, 2);
    ll->addWidget(new QLabel(QStringLiteral("注：设置为 0 表示卡寿命没有具体限制"), life), 1, 0, 1, 3);
    auto* opening = new QGroupBox(QStringLiteral("开卡充值属性(缺省模式)"), this);
    auto* of = new QFormLayout(opening);
    of->addRow(QStringLiteral("开卡充值实收总额"), edPaid);
    of->addRow(QStringLiteral("开卡充值赠送额"), edGift);
    of->addRow(QStringLiteral("储值账户充值账户额"), edStoredValue);

    auto* items = new QGroupBox(QStringLiteral("服务项目计次设置"), this);
    gridItems = new QTableWidget(0, 7, items);
    gridItems->setObjectName(QStringLiteral("gridItems"));
    gridItems->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("项目编号"),
                                          QStringLiteral("项目名称"), QStringLiteral("次数比|次数"),
                                          QStringLiteral("次数比|金额"), QStringLiteral("开卡充值|次数"),
                                          QStringLiteral("开卡充值|账户额")});
    gridItems->verticalHeader()->hide();
    gridItems->horizontalHeader()->setDefaultSectionSize(96);
    gridItems->setColumnWidth(0, 40);
    gridItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    ShowMoneyColumn(gridItems, MoneyColumn);
    lblItemsSum = new QLabel(items);
    lblItemsCount = new QLabel(items);
    gridAddable = new QTableWidget(0, 2, items);
    gridAddable->setObjectName(QStringLiteral("gridAddable"));
    gridAddable->setHorizontalHeaderLabels({QStringLiteral("项目种类"), QStringLiteral("项目名称")});
    gridAddable->verticalHeader()->hide();
    gridAddable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridAddable->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridAddable->horizontalHeader()->setStretchLastSection(true);
    lblAddableCount = new QLabel(items);
    cbCategory = new QComboBox(items);
    btnAdd = new QPushButton(QStringLiteral("<-加入"), items);
    btnRemove = new QPushButton(QStringLiteral("排除->"), items);
    btnLinePost = new QPushButton(QStringLiteral("保存"), items);
    btnLineCancel = new QPushButton(QStringLiteral("取消"), items);
    auto* il = new QHBoxLayout(items);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("当前卡类型可进行次数消费的服务项目"), items));
    left->addWidget(gridItems);
    auto* foot = new QHBoxLayout;
    foot->addWidget(lblItemsCount);
    foot->addStretch();
    foot->addWidget(lblItemsSum);
    left->addLayout(foot);
    auto* mid = new QVBoxLayout;
    mid->addStretch();
    for (QPushButton* b : {btnAdd, btnRemove, btnLinePost, btnLineCancel})
        mid->addWidget(b);
    mid->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("当前卡类型未加入的服务(或产品)项目"), items));
    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("项目类别"), items));
    filter->addWidget(cbCategory, 1);
    right->addLayout(filter);
    right->addWidget(gridAddable);
    right->addWidget(lblAddableCount);
    il->addLayout(left, 3);
    il->addLayout(mid);
    il->addLayout(right, 2);

    btnFundModes = new QPushButton(QStringLiteral("设置本类型存款套餐模式"), this);
    btnSave = new QPushButton(QStringLiteral("提交保存"), this);
    btnSaveExit = new QPushButton(QStringLiteral("保存退出"), this);
    btnCancelExit = new QPushButton(QStringLiteral("放弃退出"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnFundModes);
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addWidget(btnSaveExit);
    bottom->addWidget(btnCancelExit);

    auto* top = new QHBoxLayout;
    top->addWidget(basic, 3);
    auto* side = new QVBoxLayout;
    side->addWidget(props);
    side->addWidget(life);
    top->addLayout(side, 1);
    top->addWidget(opening, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(items, 1);
    lay->addLayout(bottom);

    // textEdited reports typing but not setText, so loading a record does not start a
    // recalculation through these two fields.
    connect(edPaid, &QLineEdit::textEdited, this, [this] { refreshFigures(); });
    connect(edGift, &QLineEdit::textEdited, this, [this] { refreshFigures(); });
    // cellChanged also fires when code places an item in the grid, which is why showLines raises
    // m_loading and lineEdited checks it.
    connect(gridItems, &QTableWidget::cellChanged, this, &Tfm_ModifyCardTypeInfo::lineEdited);
    // Also fires while LoadCardType clears and refills the box. showAddable then runs early, but
    // its call of refreshFigures returns because m_loading is set.
    connect(cbCategory, &QComboBox::currentIndexChanged, this, [this] { showAddable(); });
    connect(btnAdd, &QPushButton::clicked, this, &Tfm_ModifyCardTypeInfo::AddCurrentItem);
    connect(btnRemove, &QPushButton::clicked, this, &Tfm_ModifyCardTypeInfo::RemoveCurrentItem);
    connect(gridAddable, &QTableWidget::cellDoubleClicked, this, [this] {
        if (btnAdd->isEnabled())
            AddCurrentItem();
    });
    // In the editable columns a double-click opens the cell editor, so only the number, code and
    // name columns remove the item.
    connect(gridItems, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column < TimeColumn && btnRemove->isEnabled())
            RemoveCurrentItem();
    });
    // An edited cell reaches m_data through lineEdited, so this button stores nothing itself and
    // just returns the focus to the grid.
    connect(btnLinePost, &QPushButton::clicked, this, [this] { gridItems->setFocus(); });
    // Redraws the grid from m_data.lines, so cells show the last accepted figures.
    connect(btnLineCancel, &QPushButton::clicked, this, [this] { showLines(); });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        if (Messenger().ask(QStringLiteral("确定保存套餐卡类型的设置吗 ?"),
                            IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
            return;
        // Reloads only after a successful save. After a refused one the typed values stay on
        // screen to be corrected.
        if (SaveCardType())
            LoadCardType(m_data.record.id);
    });
    connect(btnSaveExit, &QPushButton::clicked, this, [this] {
        if (Messenger().ask(QStringLiteral("确定保存套餐卡类型的设置并退出吗 ?"),
                            IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
            return;
        if (SaveCardType()) {
            // Set before done, so that a call of reject while the dialog closes does not ask about
            // discarding changes.
            m_closingSaved = true;
            done(QDialog::Accepted);
        }
    });
    connect(btnCancelExit, &QPushButton::clicked, this, &Tfm_ModifyCardTypeInfo::reject);
    connect(btnFundModes, &QPushButton::clicked, this, [this] {
        // Needs the id of an existing card type; refreshFigures keeps the button disabled while
        // the record is new.
        Tfm_FundModeSetting::EditDepositModes(m_data.record.id, false,
                                              m_data.record.code + QLatin1Char(':') + m_data.record.name);
    });

    LoadCardType(cardTypeId);
}

// Replaces the whole working state, including unsaved edits, and is used both at the start and
// after a save. The data is loaded first, then the fields, then both grids, and the totals come
// last.
void Tfm_ModifyCardTypeInfo::LoadCardType(int cardTypeId)
{
    // Without this flag, refilling the category box would reach refreshFigures and overwrite the
    // freshly loaded opening amounts with the old text of edPaid and edGift.
    m_loading = true;
    m_data.LoadCardType(cardTypeId);
    setWindowTitle(m_data.isNew() ? QStringLiteral("新增套餐卡类型") : QStringLiteral("修改套餐卡类型属性"));
    cbCategory->clear();
    const TPickList categories = m_data.CategoryFilter();
    for (int i = 0; i < categories.count(); ++i)
        cbCategory->addItem(categories.textAt(i), categories.idAt(i));
    const TCardTypeRecord& r = m_data.record;
    edCode->setText(r.code);
    edName->setText(r.name);
    edShowNo->setValue(r.showNo);
    // Ten significant digits are shown, and this text is what collectRecord parses when saving, so
    // a rate with more digits comes back rounded.
    edJFRate->setText(QString::number(r.jfRate, 'g', 10));
    edDiscount->setText(QString::number(r.discount, 'g', 10));
    edMinimum->setText(r.minimumMoney.toString());
    edRemark->setText(r.remark);
    cbWithdrawal->setChecked(r.isWithdrawal);
    cbStop->setChecked(r.isStop);
    edLifeDays->setValue(r.lifeDays);
    edPaid->setText(r.openPaid.toString());
    edGift->setText(r.openGift.toString());
    showLines();
    showAddable();
    // Must be cleared before the next call, because refreshFigures does nothing while the flag is
    // set.
    m_loading = false;
    refreshFigures();
}

// Rebuilds the rows from m_data.lines. The previous value of m_loading is put back rather than
// false, because LoadCardType calls this in the middle of its own loading and still needs the
// flag.
void Tfm_ModifyCardTypeInfo::showLines()
{
    const bool was = m_loading;
    m_loading = true;
    gridItems->setRowCount(int(m_data.lines.size()));
    for (int r = 0; r < m_data.lines.size(); ++r) {
        const TPackageItemLine& l = m_data.lines.at(r);
        gridItems->setItem(r, NoColumn, readOnlyCell(QString::number(l.index)));
        gridItems->setItem(r, CodeColumn, readOnlyCell(l.itemCode));
        gridItems->setItem(r, NameColumn, readOnlyCell(l.itemName));
        gridItems->setItem(r, TimeColumn, new QTableWidgetItem(timesTextModifyCardTypeInfo(l.fTime)));
        // The amount is left blank only when there is neither a positive count nor an amount. With
        // 3 times and amount zero the zero is shown; with both at zero the cell is empty.
        gridItems->setItem(
            r, MoneyColumn,
            new QTableWidgetItem(l.fTime > 0 || !l.fMoney.isZero() ? l.fMoney.toString() : QString()));
        gridItems->setItem(r, DefaultTimeColumn, new QTableWidgetItem(timesTextModifyCardTypeInfo(l.defaultTime)));
        // Calculated by the line from its other figures, hence read-only, and blank when the line
        // has no account money.
        gridItems->setItem(r, AccountColumn,
                           readOnlyCell(l.hasAccountMoney() ? l.accountMoney().toString() : QString()));
    }
    m_loading = was;
}

// m_addableShown holds indexes into m_data.addable, not items. If the category yields indexes 1
// and 4, grid row 1 stands for addable item 4. The list and the grid must be refilled together,
// since AddCurrentItem translates the row through it.
void Tfm_ModifyCardTypeInfo::showAddable()
{
    m_addableShown = m_data.AddableOf(cbCategory->currentData().toInt());
    gridAddable->setRowCount(int(m_addableShown.size()));
    for (int r = 0; r < m_addableShown.size(); ++r) {
        const TPackageAddableItem& a = m_data.addable.at(m_addableShown.at(r));
        gridAddable->setItem(r, 0, new QTableWidgetItem(a.itemKindName));
        gridAddable->setItem(r, 1, new QTableWidgetItem(a.text()));
    }
    // A row is chosen only if none is current, so the position in the list survives adding an item
    // and several can be added in a row.
    if (gridAddable->rowCount() > 0 && gridAddable->currentRow() < 0)
        gridAddable->setCurrentCell(0, 0);
    refreshFigures();
}

// Brings the totals, counts and button states in line with m_data. Call it after a change to the
// lines or to the opening amounts.
void Tfm_ModifyCardTypeInfo::refreshFigures()
{
    if (m_loading)
        return;
    // Both typed amounts go into the record first, so that RecalcStoredValue works on a record
    // that agrees with the fields.
    m_data.record.openPaid = moneyOfModifyCardTypeInfo(edPaid);
    m_data.record.openGift = moneyOfModifyCardTypeInfo(edGift);
    edStoredValue->setText(m_data.RecalcStoredValue().toString());
    lblItemsSum->setText(QStringLiteral("项目开卡充值汇总: ") + m_data.itemsAccountMoney().toString());
    lblItemsCount->setText(QStringLiteral("项目数：%1").arg(m_data.lines.size()));
    lblAddableCount->setText(QStringLiteral("项目数：%1").arg(m_addableShown.size()));
    btnAdd->setEnabled(!m_addableShown.isEmpty());
    btnRemove->setEnabled(!m_data.lines.isEmpty());
    btnFundModes->setEnabled(!m_data.isNew());
}

// Checks an edited cell and either takes it into m_data or puts the old figure back. Typing "abc"
// over a count of 5 fails to parse, the line in m_data keeps 5, the redraw shows 5 again and a
// warning follows.
void Tfm_ModifyCardTypeInfo::lineEdited(int row, int column)
{
    if (m_loading || row < 0 || row >= m_data.lines.size())
        return;
    // Works on a copy, so a refused value never reaches m_data.lines.
    TPackageItemLine line = m_data.lines.at(row);
    const QString text = gridItems->item(row, column)->text().trimmed();
    bool ok = true;
    switch (column) {
    case TimeColumn:
        // Preset to zero because an empty cell skips the parser and must mean zero, not the
        // earlier count.
        line.fTime = 0;
        ok = text.isEmpty() || Conversion::TryToFloat(text, &line.fTime);
        break;
    case MoneyColumn:
        if (text.isEmpty())
            line.fMoney = Money();
        else
            ok = Money::parse(text, &line.fMoney);
        break;
    case DefaultTimeColumn:
        line.defaultTime = 0;
        ok = text.isEmpty() || Conversion::TryToFloat(text, &line.defaultTime);
        break;
    default:
        // The other columns hold no input, so a change there is ignored.
        return;
    }
    QString message;
    // The parse result is tested first; CheckLine sees the line only when the text was a number.
    if (!ok)
        message = QStringLiteral("请输入数字");
    else if (TPackageCardType::CheckLine(line, message))
        m_data.lines[row] = line;
    // Redrawn after success as well, because the calculated account column may change with the
    // line. The warning waits until the grid shows valid figures again.
    showLines();
    refreshFigures();
    if (!message.isEmpty())
        Messenger().showMessage(message, IMessenger::Warning);
}

// Copies the fields into the record, while the item lines are already there through lineEdited. It
// must run inside the try block of SaveCardType, which reports an exception from reading a field
// as a warning.
void Tfm_ModifyCardTypeInfo::collectRecord()
{
    TCardTypeRecord& r = m_data.record;
    r.code = edCode->text();
    r.name = edName->text();
    r.showNo = edShowNo->value();
    r.jfRate = FieldInput::Number(edJFRate, QStringLiteral("积分比"), {});
    // Saving marks the rate as present, whatever the loaded record said.
    r.hasJFRate = true;
    // The discount is a multiplier: 0.8 charges 80 out of 100, as the note on the form says.
    r.discount = FieldInput::Number(edDiscount, QStringLiteral("折扣率"), {0, 1});
    r.minimumMoney = FieldInput::Money2(edMinimum, QStringLiteral("最小余额"), -FieldInput::kMaxMoney);
    r.remark = edRemark->text();
    r.isWithdrawal = cbWithdrawal->isChecked();
    r.isStop = cbStop->isChecked();
    r.lifeDays = edLifeDays->value();
    r.openPaid = FieldInput::Money2(edPaid, QStringLiteral("开卡充值实收总额"));
    r.openGift = FieldInput::Money2(edGift, QStringLiteral("开卡充值赠送额"));
}

// A refusal by m_data and an exception both end in the one warning below and return false, so
// callers need no message of their own. True means saved, and the caller decides whether to reload
// or close.
bool Tfm_ModifyCardTypeInfo::SaveCardType()
{
    QString message;
    try {
        collectRecord();
        if (m_data.SaveCardType(message)) {
            refreshFigures();
            return true;
        }
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    Messenger().showMessage(message, IMessenger::Warning);
    return false;
}

// Moves the selected item to the lines of the card type. Nothing happens without a valid current
// row, and an exception from AddItem skips the redraws and is shown as a warning.
void Tfm_ModifyCardTypeInfo::AddCurrentItem()
{
    const int r = gridAddable->currentRow();
    if (r < 0 || r >= m_addableShown.size())
        return;
    try {
        const int at = m_data.AddItem(m_addableShown.at(r));
        // AddItem changes the data behind both grids, so both are redrawn before the row numbers
        // are used again.
        showLines();
        showAddable();
        // Puts the cursor on the count of the new line, the first figure to fill in.
        gridItems->setCurrentCell(at, TimeColumn);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
}

// Grid rows and m_data.lines share their numbering, so the current row is the index to remove. The
// addable list is redrawn too, which also refreshes the totals.
void Tfm_ModifyCardTypeInfo::RemoveCurrentItem()
{
    const int r = gridItems->currentRow();
    if (r < 0 || r >= m_data.lines.size())
        return;
    m_data.RemoveItem(r);
    showLines();
    showAddable();
}

// Escape, the window's close button and 放弃退出 all end here. Any answer other than Yes keeps the
// dialog open with its edits.
void Tfm_ModifyCardTypeInfo::reject()
{
    if (!m_closingSaved && Messenger().ask(QStringLiteral("确定放弃修改吗?"),
                                           IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    QDialog::reject();
}

// Returns the id read from the record after exec, or 0 unless the dialog was left through 保存退出.
int Tfm_ModifyCardTypeInfo::EditPackageCardType(int cardTypeId)
{
    Tfm_ModifyCardTypeInfo w(cardTypeId);
    return w.exec() == QDialog::Accepted ? w.Data().record.id : 0;
}
