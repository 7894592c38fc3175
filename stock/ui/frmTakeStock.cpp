/*
 * Edits one stock-taking bill: head fields, one line per product with book, counted and difference
 * quantity, and the commands to save, audit, void and move between bills. m_bill is the working
 * copy. Typed cells go through TypeCode and TypeTrueAmount into it and are drawn back by
 * showEntry, while head fields are read by collectHead before a save. m_filling marks changes made
 * by code, so that they are not taken for typing. m_hasBill, m_locked and m_readOnlyRight together
 * decide what can be edited. Loading, saving, auditing and voiding run inside run, whose result
 * tells success.
 */
#include "stock/ui/frmTakeStock.h"

#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "sales/ui/frmProductItemList.h"
#include "staff/DM_Employee.h"
#include "stock/DM_Material.h"
#include "stock/ui/ProductCodeDelegate.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Goes in front of the reason when an operation is refused; the two spaces at its end separate it
// from that reason.
const QString kRefusedTakeStock = QStringLiteral("不能操作  ");

// A null amount gives an empty cell, which differs from a counted 0. Twelve significant digits
// drop trailing zeros and hide rounding noise: 12.50 shows as 12.5, and 0.1 + 0.2 as 0.3.
QString takeStockAmountText(const QVariant& v)
{
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 12);
}

// A time not set yet, such as the audit time of an open bill, gives an empty text.
QString takeStockTimeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

} // namespace

// The window lives on the stack, so the call returns only after it is closed and nothing has to be
// freed.
void TfrmTakeStock::ShowTakeStock(int billId, bool readOnly)
{
    TfrmTakeStock w(billId, readOnly);
    w.exec();
}

// Returns a reference to one function shared by all windows, so assigning to it replaces the
// picker for every later call. The default opens the product list window.
std::function<void(QWidget*, const TfrmTakeStock::TProductCallback&)>& TfrmTakeStock::ProductsPicker()
{
    static std::function<void(QWidget*, const TProductCallback&)> picker =
        [](QWidget* parent, const TProductCallback& callback) {
            TfrmProductItemList::SelectItems(1, callback, parent);
        };
    return picker;
}

// Only builds the controls. The lookups and the bill are loaded in firstShown.
TfrmTakeStock::TfrmTakeStock(int billId, bool readOnly, QWidget* parent)
    : TStockBillWindow(billId, readOnly, IMessenger::Information, parent)
{
    setWindowTitle(QStringLiteral("库存盘点"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    buildUi();
}

// The grid is a child widget and is destroyed by the base class, after m_bill is gone. Without the
// disconnect a signal it sends on the way could still reach the handlers of this window.
TfrmTakeStock::~TfrmTakeStock()
{
    grdEntries->disconnect(this);
}

void TfrmTakeStock::buildUi()
{
    // The shared commands must exist before buildFrame places them together with this window's own
    // product command.
    createBillCommands({QStringLiteral("新增(&N)"), QStringLiteral("新增"), QStringLiteral("删除(&D)")});
    actProduct = command(QStringLiteral("产品信息(&P)"), QStringLiteral("产品"), [this] { PickProducts(); });
    actProduct->setShortcut(QKeySequence(Qt::Key_F2));

    TBillCommandPlaces own;
    own.view = {actProduct};
    own.tools = {actProduct};
    QVBoxLayout* bodyLayout = buildFrame(own, QStringLiteral("审核后，才计算库存并过账"));
    QWidget* body = bodyLayout->parentWidget();

    QLabel* title = titleLabel(QStringLiteral("库 存 盘 点"), body);
    title->setAlignment(Qt::AlignCenter);
    bodyLayout->addWidget(title);

    auto* head = new QGridLayout;
    lblBillCode = new QLabel(body);
    QFont bold = lblBillCode->font();
    bold.setBold(true);
    lblBillCode->setFont(bold);
    lblBillCode->setMinimumWidth(100);
    dtBillDate = new QDateEdit(body);
    dtBillDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtBillDate->setCalendarPopup(true);
    allowNoBillDate(dtBillDate);
    cbChecker = new QComboBox(body);
    cbOperator = new QComboBox(body);
    for (QComboBox* box : {cbChecker, cbOperator}) {
        box->setMaxVisibleItems(20);
        box->setMinimumWidth(140);
    }
    edtRemark = new QLineEdit(body);
    edtRemark->setMaxLength(255);
    head->addWidget(new QLabel(QStringLiteral("单据号："), body), 0, 0);
    head->addWidget(lblBillCode, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("单据日期："), body), 0, 2);
    head->addWidget(dtBillDate, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("盘点人："), body), 1, 0);
    head->addWidget(cbChecker, 1, 1);
    head->addWidget(new QLabel(QStringLiteral("经办人："), body), 1, 2);
    head->addWidget(cbOperator, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("备注："), body), 2, 0);
    head->addWidget(edtRemark, 2, 1, 1, 3);
    head->setColumnStretch(4, 1);
    bodyLayout->addLayout(head);

    auto* group = new QLabel(QStringLiteral("明细"), body);
    group->setFont(bold);
    bodyLayout->addWidget(group);
    grdEntries = new QTableWidget(0, ColumnCount, body);
    grdEntries->setHorizontalHeaderLabels(
        {QStringLiteral("产品编码"), QStringLiteral("产品名称"), QStringLiteral("分类"),
         QStringLiteral("规格"), QStringLiteral("型号"), QStringLiteral("单位"), QStringLiteral("账面数量"),
         QStringLiteral("实际数量"), QStringLiteral("差异数量")});
    // One width per column, in the order of the titles above; showEntry lists its texts in the
    // same order, so a new column has to be added in all three places.
    const int widths[ColumnCount] = {110, 140, 80, 80, 60, 40, 60, 60, 60};
    for (int c = 0; c < ColumnCount; ++c)
        grdEntries->setColumnWidth(c, widths[c]);
    grdEntries->horizontalHeader()->setStretchLastSection(true);
    grdEntries->setSelectionMode(QAbstractItemView::SingleSelection);
    // The code column gets its own editor, which can open the product picker through the callback.
    grdEntries->setItemDelegateForColumn(ColCode,
                                         new TProductCodeDelegate([this] { PickProducts(); }, grdEntries));
    bodyLayout->addWidget(grdEntries, 1);
    lblSums = new QLabel(body);
    bodyLayout->addWidget(lblSums);

    auto* footer = new QGridLayout;
    // Adds a caption and its value label side by side and stores the label through the reference
    // in the member passed in. Each pair takes two grid columns, so the calls use columns 0, 2, 4
    // and 6, and column 8 takes the spare width.
    const auto pair = [&](int row, int column, const QString& caption, QLabel*& value, bool red) {
        auto* c = new QLabel(caption, body);
        value = new QLabel(body);
        value->setMinimumWidth(150);
        if (red) {
            c->setStyleSheet(QStringLiteral("color: red;"));
            value->setStyleSheet(QStringLiteral("color: red;"));
        }
        footer->addWidget(c, row, column);
        footer->addWidget(value, row, column + 1);
    };
    pair(0, 0, QStringLiteral("制单人："), lblCreateMan, false);
    pair(0, 2, QStringLiteral("制单时间："), lblCreateTime, false);
    pair(0, 4, QStringLiteral("审核人："), lblAuditMan, true);
    pair(0, 6, QStringLiteral("审核时间："), lblAuditTime, true);
    pair(1, 0, QStringLiteral("修改人："), lblEditMan, false);
    pair(1, 2, QStringLiteral("修改时间："), lblEditTime, false);
    pair(1, 4, QStringLiteral("作废人："), lblBackOutMan, true);
    pair(1, 6, QStringLiteral("作废时间："), lblBackOutTime, true);
    footer->setColumnStretch(8, 1);
    bodyLayout->addLayout(footer);

    // activated and textEdited fire for the user's input only, so showBill can fill those fields
    // unnoticed. dateChanged also fires when the date is set by code, which showBill does while
    // m_filling is set.
    connect(dtBillDate, &QDateEdit::dateChanged, this, [this] { markChanged(); });
    connect(cbChecker, &QComboBox::activated, this, [this] { markChanged(); });
    connect(cbOperator, &QComboBox::activated, this, [this] { markChanged(); });
    connect(edtRemark, &QLineEdit::textEdited, this, [this] { markChanged(); });
    // showEntry replaces cells, which raises this signal too; without the m_filling test each
    // redraw would be handled as typing and call itself again.
    connect(grdEntries, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling)
            return;
        if (item->column() == ColCode)
            TypeCode(item->row(), item->text());
        else if (item->column() == ColTrueAmt)
            TypeTrueAmount(item->row(), item->text());
    });
    resize(860, 560);
}

// The lookups must be filled before a bill is shown, because showBill finds the checker and the
// operator among their items. Without a bill id the window opens empty and a bill starts only with
// 新增.
void TfrmTakeStock::firstShown()
{
    const bool dateReadOnly = DM_Material && DM_Material->GetMaterialBillDateIsReadOnly();
    dtBillDate->setReadOnly(dateReadOnly);
    // The calendar goes away along with the right to type, and the focus then starts on the
    // checker instead of the date.
    dtBillDate->setCalendarPopup(!dateReadOnly);
    if (dateReadOnly)
        dtBillDate->setStyleSheet(QStringLiteral("background: palette(tool-tip-base);"));
    loadLookups();
    m_hasBill = false;
    if (m_openId > 0)
        LoadBill(m_openId);
    else
        showBill();
    if (dateReadOnly)
        cbChecker->setFocus();
    else
        dtBillDate->setFocus();
}

void TfrmTakeStock::loadLookups()
{
    m_filling = true;
    TStringObjectList employees;
    if (DM_Employee)
        DM_Employee->ListActiveEmployees(employees);
    for (QComboBox* box : {cbChecker, cbOperator}) {
        box->clear();
        // The blank item at index 0 means nobody chosen; collectHead relies on that position.
        box->addItem(QString(), QVariant());
        // The id is stored as an int, the type that showBill searches for with findData.
        for (const TStringObjectItem& e : std::as_const(employees))
            box->addItem(e.text, int(e.object));
    }
    m_filling = false;
}

void TfrmTakeStock::showEntry(int row)
{
    // Restores the former value instead of clearing it, because showBill and showEntriesFrom call
    // this in a loop with m_filling already set.
    const bool old = m_filling;
    m_filling = true;
    const TTakeStockEntry& e = m_bill.Entries.at(row);
    // The book quantity is left blank on a line without a product, as on the empty line at the
    // end.
    const QStringList texts{e.MaterialCode,
                            e.MaterialName,
                            e.MaterialType,
                            e.Size,
                            e.Model,
                            e.UnitName,
                            e.MaterialId > 0 ? takeStockAmountText(e.AccountAmt) : QString(),
                            takeStockAmountText(e.TrueAmt),
                            takeStockAmountText(e.AmountDiff)};
    const bool editable = m_hasBill && !m_locked && !m_readOnlyRight;
    for (int c = 0; c < ColumnCount; ++c) {
        auto* item = new QTableWidgetItem(texts.at(c));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The code can be typed on every line of an editable bill, the counted quantity only once
        // the line has a product.
        if (editable && (c == ColCode || (c == ColTrueAmt && e.MaterialId > 0)))
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        // Relies on the three quantity columns being the last ones.
        if (c >= ColAccountAmt)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdEntries->setItem(row, c, item);
    }
    m_filling = old;
}

void TfrmTakeStock::updateSums()
{
    double book = 0, counted = 0, diff = 0;
    for (const TTakeStockEntry& e : std::as_const(m_bill.Entries)) {
        // Lines without a product do not count. A null amount adds 0, so a product not counted yet
        // still adds its book quantity.
        if (e.MaterialId <= 0)
            continue;
        book += e.AccountAmt.toDouble();
        counted += e.TrueAmt.toDouble();
        diff += e.AmountDiff.toDouble();
    }
    lblSums->setText(QStringLiteral("合计  账面数量: %1   实际数量: %2   差异数量: %3")
                         .arg(book, 0, 'g', 12)
                         .arg(counted, 0, 'g', 12)
                         .arg(diff, 0, 'g', 12));
}

// Draws the whole window from m_bill and the state flags, so both must be set before the call.
// Unsaved head fields are overwritten.
void TfrmTakeStock::showBill()
{
    m_filling = true;
    lblBillCode->setText(m_bill.BillCode);
    showBillDate(dtBillDate, m_bill.BillDate.startOfDay());
    for (const auto& [box, id] :
         {std::make_pair(cbChecker, m_bill.CheckerId), std::make_pair(cbOperator, m_bill.OperatorId)}) {
        const int at = id.isNull() ? 0 : box->findData(id.toInt());
        box->setCurrentIndex(std::max(0, at));
    }
    edtRemark->setText(m_bill.Remark);
    lblCreateMan->setText(m_bill.CreateMan);
    lblCreateTime->setText(takeStockTimeText(m_bill.CreateTime));
    lblEditMan->setText(m_bill.EditMan);
    lblEditTime->setText(takeStockTimeText(m_bill.EditTime));
    lblAuditMan->setText(m_bill.AuditMan);
    lblAuditTime->setText(takeStockTimeText(m_bill.AuditTime));
    lblBackOutMan->setText(m_bill.BackOutMan);
    lblBackOutTime->setText(takeStockTimeText(m_bill.BackOutTime));
    const bool editable = m_hasBill && !m_locked && !m_readOnlyRight;
    for (QWidget* w : {static_cast<QWidget*>(dtBillDate), static_cast<QWidget*>(cbChecker),
                       static_cast<QWidget*>(cbOperator), static_cast<QWidget*>(edtRemark)})
        w->setEnabled(editable);
    // The empty line must be added before the grid gets its row count; a locked or read-only bill
    // gets none.
    if (editable)
        ensureTrailingEntry();
    grdEntries->setRowCount(int(m_bill.Entries.size()));
    for (int r = 0; r < m_bill.Entries.size(); ++r)
        showEntry(r);
    updateSums();
    m_filling = false;
    updateActions();
}

// Compares the bill with the first and last stored ones. A bill not stored yet has id 0 and counts
// as standing behind the last: 下一 and 末 commands are off, while going back stays possible.
void TfrmTakeStock::updateNavigation()
{
    bool firstOff = false, lastOff = m_bill.Id == 0;
    run([&] {
        firstOff = DM_Material_TakeStock->FirstBillId() == m_bill.Id;
        lastOff = lastOff || DM_Material_TakeStock->LastBillId() == m_bill.Id;
    });
    actFirst->setEnabled(!firstOff);
    actPrior->setEnabled(!firstOff);
    actNext->setEnabled(!lastOff);
    actLast->setEnabled(!lastOff);
}

void TfrmTakeStock::updateActions()
{
    const bool write = !m_readOnlyRight;
    actNew->setEnabled(write);
    actSave->setEnabled(write && m_hasBill && !m_locked);
    actDelete->setEnabled(write && m_hasBill && !m_locked);
    actAudit->setEnabled(write && m_hasBill && !m_locked);
    // Does not test m_locked, unlike saving and deleting, because an audited bill may still be
    // voided; Void asks CheckCanBackOut for the real answer. The bill must be stored, though.
    actVoid->setEnabled(write && m_hasBill && m_bill.Id > 0);
    actProduct->setEnabled(write && m_hasBill && !m_locked);
    updateNavigation();
}

// Only the head is collected, since the lines are written to m_bill as soon as they are typed.
// Index 0, the blank item, becomes a null id.
void TfrmTakeStock::collectHead()
{
    m_bill.BillDate = dtBillDate->date();
    m_bill.CheckerId = cbChecker->currentIndex() > 0 ? cbChecker->currentData() : QVariant();
    m_bill.OperatorId = cbOperator->currentIndex() > 0 ? cbOperator->currentData() : QVariant();
    m_bill.Remark = edtRemark->text();
}

// Keeps one empty line at the end for the next product and adds none if it is there already. It
// changes only m_bill; the caller must give the grid its new row count.
void TfrmTakeStock::ensureTrailingEntry()
{
    if (m_bill.Entries.isEmpty() || m_bill.Entries.last().MaterialId > 0)
        m_bill.Entries << TTakeStockEntry();
}

// Removes the line from m_bill and the grid together, because a row number stands for the same
// line in both. A row out of range is ignored.
void TfrmTakeStock::removeEntry(int row)
{
    if (row < 0 || row >= m_bill.Entries.size())
        return;
    m_bill.Entries.removeAt(row);
    m_filling = true;
    grdEntries->removeRow(row);
    m_filling = false;
}

// Puts a product on a line unless another line has it already, since a product may be counted only
// once per bill. False leaves the grid untouched, so the caller has to restore a typed text.
bool TfrmTakeStock::fillEntry(int row, int productId)
{
    const int other = TDM_Material_TakeStock::RowOfProduct(m_bill.Entries, productId, row);
    if (other >= 0) {
        Messenger().showMessage(kRefusedTakeStock + QStringLiteral("产品 %1 %2 已在第%3行盘点")
                                                        .arg(m_bill.Entries[other].MaterialCode,
                                                             m_bill.Entries[other].MaterialName)
                                                        .arg(other + 1),
                                IMessenger::Information);
        return false;
    }
    TTakeStockEntry& e = m_bill.Entries[row];
    if (!TDM_Material_TakeStock::EntryOfProduct(productId, e))
        return false;
    showEntry(row);
    return true;
}

// Takes a typed product code. A code that finds no product removes its line, and a refused product
// puts the old text back. Otherwise m_bill is changed at once and the grid follows, possibly a
// little later, so the sums are taken from m_bill.
void TfrmTakeStock::TypeCode(int row, const QString& text)
{
    if (m_filling || m_locked || m_readOnlyRight || !m_hasBill || row < 0 || row >= m_bill.Entries.size())
        return;
    run([&] {
        const int id = DM_BaseData ? DM_BaseData->FindProductId(text.trimmed()) : 0;
        if (id <= 0) {
            m_bill.Entries.removeAt(row);
        } else if (!fillEntry(row, id)) {
            showEntry(row);
            return;
        }
        ensureTrailingEntry();
        updateSums();
        markChanged();
        // The text comes from the cell's editor (Enter, Tab, a click
        // elsewhere), whose delegate closes it once the text is handed over
        // and must find it still in the grid: the rows follow after that.
        if (grdEntries->indexWidget(grdEntries->currentIndex()))
            QMetaObject::invokeMethod(
                this, [this, row] { showEntriesFrom(row); }, Qt::QueuedConnection);
        else
            showEntriesFrom(row);
    });
}

// Redraws from the changed line down, because a removed line moves all later ones up. With lines
// A, B and an empty one, clearing A leaves B and the empty line, drawn from row 0. The cursor ends
// in the last line's code cell, ready for the next product.
void TfrmTakeStock::showEntriesFrom(int row)
{
    // An editor the grid opened meanwhile (Tab moves on to the next cell)
    // holds nothing typed yet and would stand on a line that moved.
    dropTypedCell(grdEntries);
    m_filling = true;
    grdEntries->setRowCount(int(m_bill.Entries.size()));
    for (int r = std::max(0, row); r < m_bill.Entries.size(); ++r)
        showEntry(r);
    m_filling = false;
    grdEntries->setCurrentCell(int(m_bill.Entries.size()) - 1, ColCode);
}

void TfrmTakeStock::TypeTrueAmount(int row, const QString& text)
{
    if (m_filling || m_locked || m_readOnlyRight || !m_hasBill || row < 0 || row >= m_bill.Entries.size())
        return;
    TTakeStockEntry& e = m_bill.Entries[row];
    bool ok = true;
    const double value = text.trimmed().toDouble(&ok);
    if (!text.trimmed().isEmpty() && (!ok || !std::isfinite(value) || value < 0)) {
        Messenger().showMessage(QStringLiteral("实际数量必须是不小于0的数字"), IMessenger::Information);
        showEntry(row);
        return;
    }
    // Empty is stored as null and not as 0, since 0 means that the product was counted and none
    // was found. The difference is worked out again on each change.
    e.TrueAmt = text.trimmed().isEmpty() ? QVariant() : QVariant(value);
    e.AmountDiff = TDM_Material_TakeStock::Difference(e.TrueAmt, e.AccountAmt);
    showEntry(row);
    updateSums();
    markChanged();
}

// Called by the picker for each product chosen; an id below 1 removes the current line instead.
// True is returned only when the bill was changed, so a refusal or an error inside run gives
// false.
bool TfrmTakeStock::AddProductFromPicker(int productId)
{
    if (m_filling || m_locked || m_readOnlyRight || !m_hasBill)
        return false;
    bool added = false;
    run(
        [&] {
            int row = grdEntries->currentRow();
            if (row < 0 || row >= m_bill.Entries.size())
                row = int(m_bill.Entries.size()) - 1;
            if (productId < 1) {
                removeEntry(row);
            } else {
                // A stored bill may have been audited or voided elsewhere since it was loaded, so
                // this is asked before the line is added.
                if (m_bill.Id > 0)
                    DM_Material_TakeStock->CheckCanEdit(m_bill.Id);
                ensureTrailingEntry();
                // A row holding a product keeps it: the product goes into
                // the empty row at the end.
                if (row < 0 || row >= m_bill.Entries.size() || m_bill.Entries[row].MaterialId > 0)
                    row = int(m_bill.Entries.size()) - 1;
                // The grid needs the row before fillEntry draws into it.
                grdEntries->setRowCount(int(m_bill.Entries.size()));
                if (!fillEntry(row, productId))
                    return;
            }
            ensureTrailingEntry();
            // A filled last line has just got a new empty one after it. With A, B and an empty
            // line and the cursor on A, the product goes into row 2, row 3 becomes the empty line,
            // and the cursor moves there for the next pick.
            grdEntries->setRowCount(int(m_bill.Entries.size()));
            showEntry(int(m_bill.Entries.size()) - 1);
            grdEntries->setCurrentCell(int(m_bill.Entries.size()) - 1, ColCode);
            updateSums();
            markChanged();
            added = true;
        },
        kRefusedTakeStock);
    return added;
}

void TfrmTakeStock::PickProducts()
{
    if (m_locked || m_readOnlyRight || !m_hasBill)
        return;
    ProductsPicker()(this, [this](int id) { return AddProductFromPicker(id); });
}

// ---------------------------------------------------------------- bills

QString TfrmTakeStock::saveQuestion() const
{
    return QStringLiteral("是否保存当前单据【") + m_bill.BillCode + QStringLiteral("】？");
}

// False means that AskSaveChanges kept the current bill. True does not say that a bill was found:
// id 0, which New uses, or an unknown id leaves the window empty.
bool TfrmTakeStock::LoadBill(int billId)
{
    if (!AskSaveChanges())
        return false;
    run([&] {
        // Loaded into a local bill first, so that an exception during the load leaves the bill on
        // screen as it was.
        TTakeStockBill bill;
        m_hasBill = billId > 0 && DM_Material_TakeStock->LoadBill(billId, bill);
        m_bill = m_hasBill ? bill : TTakeStockBill();
        m_locked = m_hasBill && (m_bill.IsAudited() || m_bill.IsBackedOut());
        m_state = Browsing;
        showBill();
    });
    return true;
}

// Drops unsaved changes on purpose: with the state set to Browsing first, LoadBill has nothing to
// ask about.
void TfrmTakeStock::reload()
{
    m_state = Browsing;
    LoadBill(m_bill.Id);
}

// LoadBill(0) comes first because it gives the user the chance to save or keep the current bill.
// m_hasBill must be set before showBill, otherwise the fields stay disabled and there is no empty
// line for the cursor to go to at the end.
void TfrmTakeStock::New()
{
    if (m_readOnlyRight || !LoadBill(0))
        return;
    run([this] {
        m_bill = TTakeStockBill();
        m_bill.BillCode = DM_Material_TakeStock->NextBillCode();
        m_bill.BillDate = DMSys->GetNow().date();
        m_bill.Remark = DM_Material ? DM_Material->GetBillDefaultRemark() : QString();
        m_hasBill = true;
        m_locked = false;
        showBill();
        startNewBill();
        updateActions();
        if (dtBillDate->isReadOnly())
            cbChecker->setFocus();
        else
            dtBillDate->setFocus();
        grdEntries->setCurrentCell(0, ColCode);
    });
}

bool TfrmTakeStock::saveBill()
{
    // A value still being typed is not in m_bill yet, so the open cell editor is committed before
    // anything is read.
    commitTypedCell(grdEntries);
    return run([this] {
        if (m_bill.Id > 0)
            DM_Material_TakeStock->CheckCanEdit(m_bill.Id);
        collectHead();
        // Saves a copy and then loads the bill again by the copy's id, which a new bill has only
        // after SaveBill.
        TTakeStockBill bill = m_bill;
        DM_Material_TakeStock->SaveBill(bill);
        // Set before LoadBill so that it does not ask to save what was just saved, and set again
        // afterwards because LoadBill leaves the state at Browsing.
        m_state = Saved;
        LoadBill(bill.Id);
        m_state = Saved;
    });
}

bool TfrmTakeStock::Save()
{
    if (m_readOnlyRight || !m_hasBill || m_locked)
        return false;
    if (!saveBill())
        return false;
    Messenger().showMessage(QStringLiteral("保存成功"), IMessenger::Information);
    return true;
}

void TfrmTakeStock::Delete()
{
    if (m_readOnlyRight || !m_hasBill)
        return;
    // Asked before the question, so that the user does not confirm a deletion that is then
    // refused. A bill never stored has nothing to check and is simply dropped from the window.
    if (m_bill.Id > 0 &&
        !run([this] { DM_Material_TakeStock->CheckCanDelete(m_bill.Id); }, kRefusedTakeStock))
        return;
    if (!confirmed(QStringLiteral("是否确定要删除此单据？")))
        return;
    run([this] {
        if (m_bill.Id > 0)
            DM_Material_TakeStock->DeleteBill(m_bill.Id, m_bill.Loaded);
        m_state = Browsing;
        m_hasBill = false;
        m_locked = false;
        m_bill = TTakeStockBill();
        showBill();
        Messenger().showMessage(QStringLiteral("删除成功"), IMessenger::Information);
    });
}

// Checks and saves the bill, checks its stored lines, shows what the audit will leave, asks, and
// then audits by id. From the check of the lines on, every way out ends in a reload, so the window
// shows what is stored.
void TfrmTakeStock::Audit()
{
    if (m_readOnlyRight || !m_hasBill)
        return;
    // The bill is saved first; an audited or voided bill is refused there.
    if (m_bill.Id > 0 && !run([this] { DM_Material_TakeStock->CheckCanEdit(m_bill.Id); }, kRefusedTakeStock))
        return;
    // The audit works on the stored bill, so unsaved input must be written first; a failed save
    // ends it.
    if ((m_state == NewBill || m_state == Changed || m_bill.Id <= 0) && !saveBill())
        return;
    if (m_bill.Id <= 0)
        return;
    if (!run([this] { DM_Material_TakeStock->CheckEntries(m_bill.Id); }, kRefusedTakeStock)) {
        reload();
        return;
    }
    reload();
    // The lines without difference that the audit drops are shown gone; they
    // are removed only when the audit is confirmed.
    if (DM_Material_TakeStock->GetAmountDiffNotValueMode() == TDM_Material_TakeStock::DeleteZeroDiff) {
        const QList<int> zero = DM_Material_TakeStock->ZeroDiffEntryIds(m_bill.Id);
        for (int r = int(m_bill.Entries.size()) - 1; r >= 0; --r) {
            if (zero.contains(m_bill.Entries[r].Id))
                removeEntry(r);
        }
        updateSums();
    }
    if (!confirmed(QStringLiteral("确定要审核此单据吗?"))) {
        // Brings back the lines that were removed from the view only.
        reload();
        return;
    }
    DMSys->ShowWaiting();
    bool audited = false;
    const bool ok = run([&] { audited = DM_Material_TakeStock->AuditBill(m_bill.Id, m_bill.Loaded); });
    // Reached after a failure too, as run reports it by its result; the waiting display would
    // otherwise stay.
    DMSys->HideWaiting();
    // Success is reported only when the call both ran without error and returned true.
    if (ok && audited)
        Messenger().showMessage(QStringLiteral("审核成功"), IMessenger::Information);
    reload();
}

// Does not look at m_locked, so that an audited bill can be voided. The reload at the end shows
// the bill locked once it is voided.
void TfrmTakeStock::Void()
{
    if (m_readOnlyRight || !m_hasBill || m_bill.Id <= 0)
        return;
    if (!run([this] { DM_Material_TakeStock->CheckCanBackOut(m_bill.Id); }, kRefusedTakeStock))
        return;
    if (!confirmed(QStringLiteral("是否确定要作废此单据？")))
        return;
    bool done = false;
    run([&] { done = DM_Material_TakeStock->BackOutBill(m_bill.Id); });
    if (done)
        Messenger().showMessage(QStringLiteral("作废成功"), IMessenger::Information);
    reload();
}

// ---------------------------------------------------------------- moving

void TfrmTakeStock::loadFound(const std::function<int()>& billId)
{
    // The id stays 0 when the search fails or finds nothing, and the current bill remains. The
    // search comes before LoadBill, so the user is asked about unsaved changes only if there is a
    // bill to go to.
    int id = 0;
    run([&] { id = billId(); });
    if (id > 0)
        LoadBill(id);
}

void TfrmTakeStock::First()
{
    loadFound([] { return DM_Material_TakeStock->FirstBillId(); });
}

void TfrmTakeStock::Prior()
{
    // A bill not stored yet stands behind the last stored one, so the one before it is the last;
    // for the same reason Next does nothing there.
    if (m_bill.Id == 0) {
        Last();
        return;
    }
    loadFound([this] { return DM_Material_TakeStock->PriorBillId(m_bill.Id); });
}

void TfrmTakeStock::Next()
{
    if (m_bill.Id == 0)
        return;
    loadFound([this] { return DM_Material_TakeStock->NextBillId(m_bill.Id); });
}

void TfrmTakeStock::Last()
{
    loadFound([] { return DM_Material_TakeStock->LastBillId(); });
}

// Surrounding spaces in the code are ignored. An id below 1 counts as not found and leaves the
// current bill in place.
void TfrmTakeStock::GoToCode(const QString& code)
{
    int id = 0;
    run([&] { id = DM_Material_TakeStock->FindBillIdByCode(code.trimmed()); });
    if (id < 1)
        Messenger().showMessage(QStringLiteral("没有找到相关数据"), IMessenger::Information);
    else
        LoadBill(id);
}

TStockBillWindow::TBillQuery TfrmTakeStock::findQuery() const
{
    return {TDM_Material_TakeStock::FindSql(), QString(), TDM_Material_TakeStock::FindFields()};
}
