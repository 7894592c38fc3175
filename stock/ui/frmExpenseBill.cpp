/*
 * Edits one shop income or expense bill, and adds two small dialogs: one audits many pending
 * bills, the other asks for a bill number. m_bill holds the bill as loaded; showBill copies it
 * into the widgets, and saveBill reads the widgets back into a copy and stores that through
 * DM_Expense. m_filling silences the grid and handler signals during a fill, m_state tells whether
 * there is something to save, and m_locked marks an audited or voided bill. Commands that change
 * the stored bill reload it afterwards, because the lock, the stamps and the loaded state used by
 * auditing and deleting come from that load.
 */
#include "stock/ui/frmExpenseBill.h"

#include "cards/ui/frmInputPSW.h"
#include "core/CommonFunctions.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/StringObjectList.h"
#include "core/ui/MoneyDelegate.h"
#include "staff/DM_Employee.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kExpenseVoidAction = QStringLiteral("作废店内收支单据");

// The locale is fixed, so the text does not follow the workstation's settings: 1234.5 is shown as
// ￥1,234.50.
QString expenseMoneyText(const Money& m)
{
    return QStringLiteral("￥") + QLocale(QLocale::English).toString(m.toDouble(), 'f', 2);
}

// The item column offers the item names used before while still taking any
// text typed.
class TExpenseItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // createEditor reads this list each time a cell is opened, so names assigned by New reach the
    // next editor without replacing the delegate.
    QStringList Items;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        // Without NoInsert, Enter would add the typed text to the box's own list.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(Items);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The text is set directly instead of selecting an entry, so a name that is not among
        // Items is shown unchanged. The cast holds because createEditor returns nothing but a
        // combo box.
        static_cast<QComboBox*>(editor)->setEditText(index.data().toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Trimming here means a cell filled with spaces counts as empty when lines are tested for
        // being blank.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText().trimmed());
    }
};

QString expenseCurrentUserName()
{
    return DMSys->CurrentUser().UserName;
}

// Why the stored bill cannot be audited: already audited, or voided.
QString auditRefusal(int billId)
{
    // The audited test comes first, so a bill that is both audited and voided gets the audited
    // message. An empty result means that neither state stands in the way.
    if (DM_Expense->IsAudited(billId))
        return QStringLiteral("此单据是已审核单据!");
    if (DM_Expense->IsBackedOut(billId))
        return QStringLiteral("此单据是已作废单据!");
    return QString();
}

} // namespace

// ---------------------------------------------------------------- bill window

std::function<bool(QWidget*, const TfrmExpenseBill::TPasswordChecker&)>& TfrmExpenseBill::PasswordPrompt()
{
    // The prompt is one static object returned by reference: assigning to PasswordPrompt()
    // replaces it for every later void in the process. The default shown here is built on the
    // first call.
    static std::function<bool(QWidget*, const TPasswordChecker&)> prompt =
        [](QWidget* parent, const TPasswordChecker& checker) {
            return TfrmInputPSW::AskPassword(1, 11, checker, 11, QStringLiteral("管理员密码"),
                                             kExpenseVoidAction, parent);
        };
    return prompt;
}

void TfrmExpenseBill::ShowExpenseBill(int billId, int defaultType, bool readOnly)
{
    TfrmExpenseBill w(billId, defaultType, readOnly);
    w.exec();
}

// A default type other than 2 falls back to 1, so 0 and 3 both become 1; New gives this type to
// each bill it starts. No bill is loaded here, since firstShown does that.
TfrmExpenseBill::TfrmExpenseBill(int billId, int defaultType, bool readOnly, QWidget* parent)
    : TStockBillWindow(billId, readOnly, IMessenger::Warning, parent), m_defaultType(defaultType == 2 ? 2 : 1)
{
    setWindowTitle(QStringLiteral("店内收入、支出"));
    buildUi();
}

TfrmExpenseBill::~TfrmExpenseBill() = default;

void TfrmExpenseBill::buildUi()
{
    createBillCommands({QStringLiteral("新建(&N)"), QStringLiteral("新建"), QStringLiteral("删除（&D）")});
    actAddLine = command(QStringLiteral("插入分路"), QStringLiteral("插行"), [this] { AddLine(); });
    actAddLine->setToolTip(QStringLiteral("插入开支项目"));
    actDeleteLine = command(QStringLiteral("删除分路"), QStringLiteral("删行"), [this] { DeleteLine(); });
    actDeleteLine->setToolTip(QStringLiteral("删除开支项目"));
    actBatchAudit =
        command(QStringLiteral("批量审核..."), QStringLiteral("批量审核"), [this] { BatchAudit(); });
    actReport = new QAction(QStringLiteral("报表(&R)"), this);
    actReport->setIconText(QStringLiteral("报表"));
    actReport->setVisible(false);

    TBillCommandPlaces own;
    own.entries = {actAddLine, actDeleteLine};
    own.auditMenu = {actBatchAudit, actReport};
    own.auditTools = {actReport};
    QVBoxLayout* bodyLayout = buildFrame(own, QStringLiteral("　状态"));
    QWidget* body = bodyLayout->parentWidget();

    // Title band: caption, number and the two stamps.
    bodyLayout->addLayout(
        titleBand(titleLabel(QStringLiteral("收支单据"), body), body, lblBillCode, lblAudited, lblVoided));

    auto* head = new QGridLayout;
    cbType = new QComboBox(body);
    dtBillDate = new QDateEdit(body);
    dtBillDate->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    dtBillDate->setCalendarPopup(true);
    allowNoBillDate(dtBillDate);
    cbDoManCode = new QComboBox(body);
    cbDoManCode->setEditable(true);
    cbDoManCode->setMaxVisibleItems(20);
    cbDoManCode->setInsertPolicy(QComboBox::NoInsert);
    edtDoMan = new QLineEdit(body);
    edtDoMan->setReadOnly(true);
    head->addWidget(new QLabel(QStringLiteral("单据类型"), body), 0, 0);
    head->addWidget(cbType, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("单据日期"), body), 0, 2);
    head->addWidget(dtBillDate, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("经办人编码"), body), 1, 0);
    head->addWidget(cbDoManCode, 1, 1);
    head->addWidget(new QLabel(QStringLiteral("经办人"), body), 1, 2);
    head->addWidget(edtDoMan, 1, 3);
    bodyLayout->addLayout(head);

    bodyLayout->addWidget(new QLabel(QStringLiteral("收支项目"), body));
    grdLines = new QTableWidget(0, 2, body);
    grdLines->setHorizontalHeaderLabels({QStringLiteral("项目名称"), QStringLiteral("金额")});
    grdLines->setColumnWidth(0, 200);
    grdLines->setColumnWidth(1, 70);
    grdLines->horizontalHeader()->setStretchLastSection(true);
    grdLines->verticalHeader()->setVisible(false);
    // The view does not take ownership of a column delegate, so the grid is made its parent to
    // have it freed.
    grdLines->setItemDelegateForColumn(0, new TExpenseItemDelegate(grdLines));
    ShowMoneyColumn(grdLines, 1);
    bodyLayout->addWidget(grdLines, 1);
    auto* foot = new QHBoxLayout;
    foot->addWidget(new QLabel(QStringLiteral("合计"), body));
    foot->addSpacing(160);
    lblTotal = new QLabel(body);
    lblTotal->setMinimumWidth(140);
    foot->addWidget(lblTotal);
    foot->addStretch();
    bodyLayout->addLayout(foot);

    auto* remark = new QHBoxLayout;
    remark->addWidget(new QLabel(QStringLiteral("说明"), body));
    edtRemark = new QLineEdit(body);
    edtRemark->setMaxLength(200);
    remark->addWidget(edtRemark, 1);
    bodyLayout->addLayout(remark);

    auto* people = new QHBoxLayout;
    lblFillMan = new QLabel(body);
    lblEditMan = new QLabel(body);
    lblEditTime = new QLabel(body);
    people->addWidget(new QLabel(QStringLiteral("制单人"), body));
    people->addWidget(lblFillMan);
    people->addSpacing(16);
    people->addWidget(new QLabel(QStringLiteral("最后修改人"), body));
    people->addWidget(lblEditMan);
    people->addSpacing(16);
    people->addWidget(new QLabel(QStringLiteral("修改日期"), body));
    people->addWidget(lblEditTime);
    people->addStretch();
    bodyLayout->addLayout(people);

    connect(cbType, &QComboBox::currentIndexChanged, this, [this] { markChanged(); });
    connect(dtBillDate, &QDateEdit::dateChanged, this, [this] { markChanged(); });
    // Choosing a code fills in the handler's name from the item, and no selection clears it. While
    // showBill fills the window the guard keeps the name stored in the bill from being replaced by
    // the one in the employee list.
    connect(cbDoManCode, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        edtDoMan->setText(index >= 0 ? cbDoManCode->itemData(index, Qt::UserRole + 1).toString() : QString());
        markChanged();
    });
    // textEdited is emitted for typing only, not for setText, so filling the remark from a bill
    // does not count as a change.
    connect(edtRemark, &QLineEdit::textEdited, this, [this] { markChanged(); });
    // Every setItem in showBill emits this signal too; the guard avoids a new total and a change
    // mark for each cell filled.
    connect(grdLines, &QTableWidget::itemChanged, this, [this] {
        if (m_filling)
            return;
        updateTotal();
        markChanged();
    });
    // The line edit inside the editable code box is watched as well, because it is the widget that
    // receives the keys typed there.
    for (QWidget* w : {static_cast<QWidget*>(cbType), static_cast<QWidget*>(dtBillDate),
                       static_cast<QWidget*>(cbDoManCode), static_cast<QWidget*>(edtDoMan),
                       static_cast<QWidget*>(grdLines), static_cast<QWidget*>(edtRemark),
                       static_cast<QWidget*>(cbDoManCode->lineEdit())})
        w->installEventFilter(this);
    resize(620, 480);
}

void TfrmExpenseBill::firstShown()
{
    // The lookups come first: showBill selects the type and the handler by searching the items of
    // these two boxes. After that, a given id is opened, a user with the read-only right sees the
    // last bill, and anyone else starts a new one.
    loadLookups();
    if (m_openId > 0)
        LoadBill(m_openId);
    else if (m_readOnlyRight)
        LoadBill(DM_Expense->LastBillId());
    else
        New();
}

// Moves on from the current cell: from the name to the amount, and from the amount to the name on
// the next line, adding a line at the end. With two lines and the cursor on the second amount, r
// is 1, so AddLine creates row 2 and its name cell becomes current. A wholly blank line ends the
// entry and leads to the remark.
void TfrmExpenseBill::enterInLines()
{
    const int r = grdLines->currentRow();
    if (r < 0)
        return;
    const auto text = [this, r](int c) {
        QTableWidgetItem* item = grdLines->item(r, c);
        // A row made by AddLine has no items until something is typed, so a missing item reads as
        // empty text.
        return item ? item->text().trimmed() : QString();
    };
    if (grdLines->currentColumn() == 0)
        grdLines->setCurrentCell(r, 1);
    else if (text(0).isEmpty() && text(1).isEmpty())
        edtRemark->setFocus();
    else {
        if (r + 1 >= grdLines->rowCount())
            AddLine();
        grdLines->setCurrentCell(r + 1, 0);
    }
}

// Returning true consumes the key, which also keeps Enter from reaching the dialog, where it could
// press a default button. Keys that are not used for moving go on to the base class.
bool TfrmExpenseBill::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // From here on the inner line edit stands for its combo box. One effect is that Left and
        // Right leave the code box at once, without looking at the cursor position as they do in a
        // plain line edit.
        if (watched == cbDoManCode->lineEdit())
            watched = cbDoManCode;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // In the grid only Enter is taken over; the arrow keys keep their usual meaning there.
        if (watched == grdLines) {
            if (!enter || grdLines->currentRow() < 0)
                return QDialog::eventFilter(watched, event);
            // Enter moves like Tab; on the amount of an empty line it leaves
            // the grid for the remark. Enter in an open cell has first its
            // editor commit and close through its own delegate (queued by
            // the delegate before the key reaches the grid): the move waits
            // for that, or the delegate would hand an editor the move
            // already closed to the grid.
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus != grdLines && grdLines->isAncestorOf(focus))
                QMetaObject::invokeMethod(this, &TfrmExpenseBill::enterInLines, Qt::QueuedConnection);
            else
                enterInLines();
            return true;
        }
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            const bool forward = key->key() == Qt::Key_Right;
            // The type, date and code boxes are left at once. A line edit is left only from its
            // edge and with nothing selected: in "abc" Right moves on with the cursor at 3, but at
            // 2 it just steps inside the text.
            bool move = watched == cbType || watched == cbDoManCode || watched == dtBillDate;
            if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && !edit->hasSelectedText())
                move = forward ? edit->cursorPosition() == edit->text().size() : edit->cursorPosition() == 0;
            if (move) {
                focusNextPrevChild(forward);
                return true;
            }
        }
        if (enter) {
            // The remark is the last field, so Enter offers to save. The key is consumed whatever
            // the answer, and a locked bill is not asked about.
            if (watched == edtRemark) {
                if (!m_locked && Messenger().ask(QStringLiteral("是否保存此单据？"),
                                                 IMessenger::Yes | IMessenger::No) == IMessenger::Yes)
                    Save();
                return true;
            }
            // An invalid date sends the focus back to the date field instead of onward.
            if (!dtBillDate->date().isValid())
                dtBillDate->setFocus();
            else if (watched == edtDoMan) {
                // After the handler's name the entry goes on at the first line's name cell,
                // whichever cell was current in the grid before.
                grdLines->setFocus();
                if (grdLines->rowCount() > 0)
                    grdLines->setCurrentCell(0, 0);
            } else
                focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmExpenseBill::loadLookups()
{
    // Clearing and filling the code box changes its current index; the flag stops its handler from
    // rewriting the name and marking the bill changed.
    m_filling = true;
    cbType->clear();
    // Names and codes are parallel lists matched by position, so both must have the same length
    // and order. The code becomes the item's data, which showBill searches and saveBill stores.
    QStringList names, codes;
    TDM_Expense::ListBillTypeNames(names);
    TDM_Expense::ListBillTypeCodes(codes);
    for (int i = 0; i < names.size(); ++i)
        cbType->addItem(names.at(i), codes.at(i).toInt());
    cbDoManCode->clear();
    // Without the employee module the box stays empty, and bills can still be edited without a
    // handler.
    if (DM_Employee) {
        TStringObjectList employees;
        DM_Employee->ListActiveEmployees(employees);
        for (const TStringObjectItem& e : employees) {
            // The text is split at the first dot: "A01.Name" gives the code "A01" and the name
            // "Name", and further dots stay in the name. Without a dot the index is -1, and both
            // parts become the whole text.
            const int dot = e.text.indexOf(QLatin1Char('.'));
            // The item carries the employee id as its data, by which showBill finds it, and the
            // name in the next role, from which the handler field is filled.
            cbDoManCode->addItem(e.text.left(dot), int(e.object));
            cbDoManCode->setItemData(cbDoManCode->count() - 1, e.text.mid(dot + 1), Qt::UserRole + 1);
            cbDoManCode->setItemData(cbDoManCode->count() - 1, e.text.mid(dot + 1), Qt::ToolTipRole);
        }
    }
    m_filling = false;
}

// Adds up the amount column as it stands on screen, saved or not. Cells that are missing or do not
// parse add nothing, so "10", "abc" and "2.5" give ￥12.50.
void TfrmExpenseBill::updateTotal()
{
    Money total;
    for (int r = 0; r < grdLines->rowCount(); ++r) {
        QTableWidgetItem* item = grdLines->item(r, 1);
        Money m;
        if (item && Money::parse(item->text().trimmed(), &m))
            total = total + m;
    }
    lblTotal->setText(expenseMoneyText(total));
}

// Replaces everything in the window with m_bill. It relies on m_hasBill being set already, since
// that decides whether a type is selected and whether the fields open for input.
void TfrmExpenseBill::showBill()
{
    m_filling = true;
    lblBillCode->setText(m_bill.BillCode);
    // A bill without a type is shown as type 1. With no bill at all the type box is left without a
    // selection.
    const int typeAt = cbType->findData(m_bill.BillType.isNull() ? 1 : m_bill.BillType.toInt());
    cbType->setCurrentIndex(m_hasBill ? typeAt : -1);
    // Only the day goes to the editor; saveBill takes the time of day from m_bill. An invalid date
    // is passed on as an invalid time.
    showBillDate(dtBillDate, m_bill.BillDate.isValid() ? m_bill.BillDate.date().startOfDay() : QDateTime());
    // An id that is not in the active employee list gives -1, the same as a bill without a
    // handler.
    cbDoManCode->setCurrentIndex(m_bill.DoManId.isNull() ? -1
                                                         : cbDoManCode->findData(m_bill.DoManId.toInt()));
    if (cbDoManCode->currentIndex() < 0)
        cbDoManCode->setEditText(QString());
    // The name comes from the bill rather than from the selected item, so it is shown even for a
    // handler who is no longer in the list.
    edtDoMan->setText(m_bill.DoMan);
    edtRemark->setText(m_bill.Remark);
    grdLines->setRowCount(0);
    for (const TExpenseLine& line : m_bill.Lines) {
        const int r = grdLines->rowCount();
        grdLines->insertRow(r);
        auto* name = new QTableWidgetItem(line.ItemName);
        // The stored line's id stays on the name cell, which is how saveBill tells a stored line
        // from one added in the window, whose id is 0.
        name->setData(Qt::UserRole, line.Id);
        grdLines->setItem(r, 0, name);
        // An amount that is null stays blank instead of showing as zero, and saveBill turns a
        // blank cell back into null.
        grdLines->setItem(r, 1,
                          new QTableWidgetItem(line.PayMoney.isNull()
                                                   ? QString()
                                                   : Money::fromVariant(line.PayMoney).toString()));
    }
    lblFillMan->setText(m_bill.FillMan);
    lblEditMan->setText(m_bill.EditMan);
    lblEditTime->setText(m_bill.EditTime.isValid()
                             ? m_bill.EditTime.toString(QStringLiteral("yyyy年MM月dd日 hh:mm:ss"))
                             : QString());
    m_filling = false;
    // The total is worked out once here, because the cell signals were ignored during the fill.
    updateTotal();
    applyReadOnly();
}

// Sets m_locked from the stored state of the bill and opens or closes the fields to match. An
// unsaved bill has the id 0 and is not looked up.
void TfrmExpenseBill::applyReadOnly()
{
    m_locked = m_bill.Id > 0 && (DM_Expense->IsAudited(m_bill.Id) || DM_Expense->IsBackedOut(m_bill.Id));
    const bool audited = m_bill.Id > 0 && DM_Expense->IsAudited(m_bill.Id);
    const bool voided = m_bill.Id > 0 && DM_Expense->IsBackedOut(m_bill.Id);
    // The voided stamp takes the place of the audited one, so a bill in both states shows a single
    // stamp.
    lblAudited->setVisible(audited && !voided);
    lblVoided->setVisible(voided);
    // The fields close for three reasons: the bill is audited or voided, the user may only read,
    // or there is no bill. The actions below depend on the right alone, so commands that must not
    // touch a locked bill test m_locked themselves.
    const bool locked = m_locked || m_readOnlyRight || !m_hasBill;
    cbType->setEnabled(!locked);
    dtBillDate->setReadOnly(locked);
    cbDoManCode->setEnabled(!locked);
    edtRemark->setReadOnly(locked);
    grdLines->setEditTriggers(locked ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::AllEditTriggers);
    // A read-only right writes nothing.
    for (QAction* a :
         {actNew, actSave, actDelete, actAddLine, actDeleteLine, actAudit, actVoid, actBatchAudit})
        a->setEnabled(!m_readOnlyRight);
}

// Shows the stored bill with this id. An id of 0 or less, or a bill that cannot be found, leaves
// an empty window with closed fields. The state ends as Browsing, so a caller that wants another
// one has to set it afterwards, as Save does.
void TfrmExpenseBill::LoadBill(int billId)
{
    TExpenseBill bill;
    m_hasBill = billId > 0 && DM_Expense->LoadBill(billId, bill);
    m_bill = m_hasBill ? bill : TExpenseBill();
    m_state = Browsing;
    showBill();
}

void TfrmExpenseBill::New()
{
    // A bill already being entered is kept; asking for a new one again does nothing.
    if (m_readOnlyRight || m_state == NewBill)
        return;
    run([this] {
        // Unsaved changes are dealt with before m_bill is overwritten; when this returns false the
        // current bill stays.
        if (!AskSaveChanges())
            return;
        m_bill = TExpenseBill();
        m_bill.BillType = m_defaultType;
        // The time of day of this moment is what the bill will be stored with, even if the user
        // picks another date.
        m_bill.BillDate = DMSys->GetNow();
        m_bill.BillCode = DM_Expense->NextBillCode();
        // One blank line gives the grid a row to type in at once. If it stays empty, saveBill
        // leaves it out.
        m_bill.Lines.append(TExpenseLine());
        // This must be set before showBill, which would otherwise clear the type and close the
        // fields.
        m_hasBill = true;
        showBill();
        startNewBill();
        // The suggestions are read again for each new bill, so names stored meanwhile are offered
        // too.
        if (auto* items = dynamic_cast<TExpenseItemDelegate*>(grdLines->itemDelegateForColumn(0)))
            items->Items = DM_Expense->ListItemNames();
        if (cbType->isEnabled())
            cbType->setFocus();
        else
            dtBillDate->setFocus();
    });
}

// Checks the date only; amounts are checked in saveBill while the lines are read. Save and Audit
// both call this before saveBill.
bool TfrmExpenseBill::validateBill()
{
    // The editor's minimum date counts as no date, just like an invalid one.
    if (!dtBillDate->date().isValid() || dtBillDate->date() == dtBillDate->minimumDate()) {
        dtBillDate->setFocus();
        Messenger().showMessage(QStringLiteral("单据日期不正确,请重新输入!"));
        return false;
    }
    return true;
}

// Stores what is on screen and returns the bill's id, or 0 when nothing was saved. It leaves
// m_state alone and does not reload, so the callers do both with the id they get.
int TfrmExpenseBill::saveBill()
{
    if (m_locked || m_readOnlyRight)
        return 0;
    // The text in a cell that is still open has to reach the grid before the rows are read below.
    commitTypedCell(grdLines);
    // Working on a copy keeps m_bill as loaded if an amount is rejected or the save raises, and it
    // carries over the fields the window does not edit.
    TExpenseBill bill = m_bill;
    bill.BillType = cbType->currentData();
    // The time of day of a stored bill stays; a new bill keeps the time of New.
    const QTime time = bill.BillDate.isValid() ? bill.BillDate.time() : QTime(0, 0);
    // A bill of 14:35 moved from the 3rd to the 5th is stored as the 5th at 14:35.
    bill.BillDate = QDateTime(dtBillDate->date(), time);
    // Typing in the box does not by itself move its selection, so the text is compared too: with
    // "A01" selected and changed to "A0", the index is still valid but the texts differ, and the
    // bill is stored without a handler.
    if (cbDoManCode->currentIndex() >= 0 &&
        cbDoManCode->currentText() == cbDoManCode->itemText(cbDoManCode->currentIndex())) {
        bill.DoManId = cbDoManCode->currentData();
        bill.DoMan = edtDoMan->text();
    } else {
        // The id becomes a null integer rather than 0, because showBill takes null to mean that
        // there is no handler.
        bill.DoManId = QVariant(QMetaType(QMetaType::Int));
        bill.DoMan.clear();
    }
    bill.Remark = edtRemark->text();
    bill.Lines.clear();
    for (int r = 0; r < grdLines->rowCount(); ++r) {
        QTableWidgetItem* name = grdLines->item(r, 0);
        QTableWidgetItem* money = grdLines->item(r, 1);
        const QString nameText = name ? name->text().trimmed() : QString();
        const QString moneyText = money ? money->text().trimmed() : QString();
        const int id = name ? name->data(Qt::UserRole).toInt() : 0;
        // A line appended and left empty is dropped.
        if (id == 0 && nameText.isEmpty() && moneyText.isEmpty())
            continue;
        // A stored line that was emptied gets this far because its id is not 0; it is kept with an
        // empty name and a null amount. Only deleting its row takes it out of the bill.
        TExpenseLine line;
        line.Id = id;
        line.ItemName = nameText;
        if (!moneyText.isEmpty()) {
            Money m;
            // The save stops before anything is written, with the cursor on the cell that did not
            // parse.
            if (!Money::parse(moneyText, &m)) {
                grdLines->setCurrentCell(r, 1);
                Messenger().showMessage(QStringLiteral("金额不正确,请重新输入!"));
                return 0;
            }
            line.PayMoney = m.rounded2().toVariant();
        } else {
            // A blank amount is stored as null, which is different from an entered 0.
            line.PayMoney = QVariant(QMetaType(QMetaType::Double));
        }
        bill.Lines.append(line);
    }
    try {
        const TCurrentUser& user = DMSys->CurrentUser();
        const int id = DM_Expense->SaveBill(bill, user.UserID, user.UserName, DMSys->GetNow());
        m_bill = bill;
        return id;
    } catch (const std::exception& e) {
        // An error that refusedElsewhere() accepts gets no failure message here. The result is 0
        // either way, so the callers stop.
        if (!refusedElsewhere(e))
            Messenger().showMessage(QStringLiteral("保存失败:") + ErrorText(e), IMessenger::Warning);
        return 0;
    }
}

// Returns true when nothing is left unsaved, which includes a bill that had no changes. False
// means the changes are still only on screen.
bool TfrmExpenseBill::Save()
{
    if (m_state != NewBill && m_state != Changed)
        return true;
    if (m_locked || m_readOnlyRight) {
        Messenger().showMessage(QStringLiteral("不能保存!"));
        return false;
    }
    if (!validateBill())
        return false;
    const int id = saveBill();
    if (id <= 0)
        return false;
    // The state is set before the reload so that an error while loading does not leave the stored
    // bill marked as unsaved. LoadBill then resets it to Browsing, so it is set once more below.
    m_state = Saved;
    LoadBill(id);
    m_state = Saved;
    // The bill is already stored here, so declining the audit, or an audit that is refused, still
    // ends in true.
    if (Messenger().askTitled(QStringLiteral("提示"), QStringLiteral("保存成功,是否审核？"),
                              IMessenger::Yes | IMessenger::No) == IMessenger::Yes)
        run([this, id] {
            // The reload after an audit brings up the stamp and closes the fields.
            if (auditStored(id))
                LoadBill(id);
        });
    return true;
}

// Returns false when the bill was not audited. The loaded state is taken from m_bill only if it is
// the same bill, so after a save the bill must be reloaded before this call, as Save and Audit
// both do.
bool TfrmExpenseBill::auditStored(int billId)
{
    // The audit is of the bill as the window shows it: one changed or
    // deleted elsewhere since it was loaded is refused.
    return DM_Expense->AuditBill(billId, expenseCurrentUserName(), DMSys->GetNow(),
                                 billId == m_bill.Id ? m_bill.Loaded : TLoadedState());
}

void TfrmExpenseBill::Delete()
{
    if (m_readOnlyRight || !m_hasBill)
        return;
    run([this] {
        if (m_locked) {
            Messenger().showMessage(QStringLiteral("不能删除!"));
            return;
        }
        // A bill never saved exists only in the window, so it is dropped without a question and
        // without touching the stored data.
        if (m_state == NewBill && m_bill.Id == 0) {
            m_state = Browsing;
            Messenger().showMessage(QStringLiteral("单据删除成功!"));
            LoadBill(DM_Expense->LastBillId());
            return;
        }
        if (m_bill.Id <= 0)
            return;
        if (!confirmed(QStringLiteral("是否确定要删除此单据？")))
            return;
        // The loaded state goes along with the id. On a refusal the bill is loaded again, so that
        // the window shows its present state.
        if (!DM_Expense->DeleteBill(m_bill.Id, m_bill.Loaded)) {
            Messenger().showMessage(QStringLiteral("单据删除失败,此单据已审核、已作废或已不存在!"),
                                    IMessenger::Warning);
            LoadBill(m_bill.Id);
            return;
        }
        Messenger().showMessage(QStringLiteral("单据删除成功!"));
        m_state = Browsing;
        // With the shown bill gone, the window moves to the last one; if there is none, LoadBill
        // leaves the window empty.
        LoadBill(DM_Expense->LastBillId());
    });
}

void TfrmExpenseBill::AddLine()
{
    if (m_locked || m_readOnlyRight || !m_hasBill)
        return;
    const int r = grdLines->rowCount();
    grdLines->insertRow(r);
    grdLines->setCurrentCell(r, 0);
    // Inserting a row emits no itemChanged, so the change is marked by hand.
    markChanged();
}

void TfrmExpenseBill::DeleteLine()
{
    if (m_locked || m_readOnlyRight || !m_hasBill || grdLines->currentRow() < 0)
        return;
    // Nothing is deleted from the store yet; the line is simply absent from the list that the next
    // save builds. Removing a row emits no itemChanged either, which is why the total and the
    // change mark follow here.
    grdLines->removeRow(grdLines->currentRow());
    updateTotal();
    markChanged();
}

// Saves pending changes, then audits the stored bill after a question. The state is checked before
// the question so that a bill already audited or voided is refused at once, and again after a
// failed audit to find the reason.
void TfrmExpenseBill::Audit()
{
    if (m_readOnlyRight || !m_hasBill)
        return;
    run([this] {
        if (m_state == NewBill || m_state == Changed) {
            // A failed save stops here: the stored bill is not audited in
            // place of the one on screen.
            if (!validateBill())
                return;
            const int id = saveBill();
            if (id <= 0)
                return;
            // The reload gives m_bill the id and the loaded state of what was just stored, and
            // auditStored needs both.
            LoadBill(id);
            m_state = Saved;
        }
        if (m_bill.Id <= 0)
            return;
        if (const QString refusal = auditRefusal(m_bill.Id); !refusal.isEmpty()) {
            Messenger().showMessage(refusal);
            return;
        }
        if (!confirmed(QStringLiteral("确定要审核此单据吗?")))
            return;
        const bool audited = auditStored(m_bill.Id);
        // Audited or voided on another workstation meanwhile: the bill as
        // it is now, and why.
        const QString refusal = audited ? QString() : auditRefusal(m_bill.Id);
        // The refusal was read before this line because LoadBill empties m_bill, including its id,
        // when the bill can no longer be loaded.
        LoadBill(m_bill.Id);
        if (audited)
            Messenger().showMessage(QStringLiteral("审核成功!"));
        else if (!refusal.isEmpty())
            Messenger().showMessage(refusal);
    });
}

// Voiding applies to audited bills only; one not yet audited is to be deleted instead. The checks
// run from the bill's state to the day, the question and the password, so nobody is asked for a
// password on a bill that cannot be voided.
void TfrmExpenseBill::Void()
{
    if (m_readOnlyRight || !m_hasBill)
        return;
    run([this] {
        if (m_bill.Id <= 0) {
            Messenger().showMessage(QStringLiteral("作废失败,此单据未保存."));
            return;
        }
        // Tested before the audit check, so that a voided bill gets its own message and not the
        // advice to delete it.
        if (DM_Expense->IsBackedOut(m_bill.Id)) {
            Messenger().showMessage(QStringLiteral("此单据是已作废单据."));
            return;
        }
        if (!DM_Expense->IsAudited(m_bill.Id)) {
            Messenger().showMessage(QStringLiteral("作废失败,此单据未审核,可以删除."));
            return;
        }
        // The date is the stored one, not the one in the editor, which may have been changed
        // without saving. The question appears only if the day is allowed.
        if (!voidDayAllowed(DM_Expense->GetBillDate(m_bill.Id).date()) ||
            !confirmed(QStringLiteral("确定要作废此单据吗?")))
            return;
        // The approver's password is checked against the stored hash, and the
        // approver must hold the write right on this window.
        const TPasswordChecker checker = [](int userId, const QString& password) {
            const QString user = QString::number(userId);
            // A wrong password returns false without a message here, while a missing right is
            // explained below; the prompt gets false in both cases.
            if (!DMSys->CheckUserPassword(user, password))
                return false;
            if (DMSys->GetUserRight(QString::number(kWindowId), user) != TDMSys::RightWrite) {
                Messenger().showMessage(QStringLiteral("此用户没有作废店内收支单据的权限!"));
                return false;
            }
            return true;
        };
        if (!PasswordPrompt()(this, checker))
            return;
        // The void is recorded under the name of the logged-in user; the approver's id is used
        // only inside the checker.
        const bool voided = DM_Expense->BackOutBill(m_bill.Id, expenseCurrentUserName(), DMSys->GetNow());
        // Voided on another workstation meanwhile: the bill as it is now.
        const bool voidedElsewhere = !voided && DM_Expense->IsBackedOut(m_bill.Id);
        LoadBill(m_bill.Id);
        if (voided)
            Messenger().showMessage(QStringLiteral("作废成功!"));
        else if (voidedElsewhere)
            Messenger().showMessage(QStringLiteral("此单据是已作废单据."));
    });
}

void TfrmExpenseBill::BatchAudit()
{
    if (m_readOnlyRight)
        return;
    TfrmExpenseAuditBatch::ShowExpenseAuditBatch(this);
}

void TfrmExpenseBill::First()
{
    // moveTo receives a function instead of an id, so the lookup happens when moveTo calls it and
    // not beforehand.
    moveTo([] { return DM_Expense->FirstBillId(); });
}

void TfrmExpenseBill::Last()
{
    moveTo([] { return DM_Expense->LastBillId(); });
}

void TfrmExpenseBill::Prior()
{
    step(false);
}

void TfrmExpenseBill::Next()
{
    step(true);
}

// From the first bill Prior goes round to the last, and Next from the last
// to the first; a new bill, or none, moves to the end.
void TfrmExpenseBill::step(bool forward)
{
    const auto end = [forward] { return forward ? DM_Expense->FirstBillId() : DM_Expense->LastBillId(); };
    if (m_state == NewBill || m_bill.Id <= 0) {
        moveTo(end);
        return;
    }
    moveTo([this, forward, end] {
        // With the bills 3, 7 and 9, Next from 9 finds no id above 0 and end() gives 3; Prior from
        // 3 likewise gives 9.
        const int id = forward ? DM_Expense->NextBillId(m_bill.Id) : DM_Expense->PriorBillId(m_bill.Id);
        return id > 0 ? id : end();
    });
}

QString TfrmExpenseBill::askBillCode()
{
    // Cancelling and entering only blanks both give an empty text.
    return TfrmExpenseGoto::ShowExpenseGotoDialog(this).trimmed();
}

void TfrmExpenseBill::GoToCode(const QString& code)
{
    run([this, &code] {
        // The number is looked up before the user is asked about unsaved changes, so an unknown
        // number leaves the window and its changes untouched.
        const int id = DM_Expense->FindBillByCode(code);
        if (id > 0 && AskSaveChanges())
            LoadBill(id);
    });
}

TStockBillWindow::TBillQuery TfrmExpenseBill::findQuery() const
{
    return {TDM_Expense::FindSql(), QString(), TDM_Expense::FindFields()};
}

// ---------------------------------------------------------------- batch audit

void TfrmExpenseAuditBatch::ShowExpenseAuditBatch(QWidget* parent)
{
    TfrmExpenseAuditBatch dialog(parent);
    dialog.exec();
}

TfrmExpenseAuditBatch::TfrmExpenseAuditBatch(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("店内开支单据批量审核"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("选择未审核的单据，然后进行审核。"), this));
    grdBills = new QTableWidget(0, 8, this);
    grdBills->setHorizontalHeaderLabels({QStringLiteral("选择"), QStringLiteral("单据号"),
                                         QStringLiteral("单据类型"), QStringLiteral("单据日期"),
                                         QStringLiteral("说明"), QStringLiteral("经办人"),
                                         QStringLiteral("制单人"), QStringLiteral("最后修改人")});
    if (QTableWidgetItem* h = grdBills->horizontalHeaderItem(0))
        h->setForeground(Qt::red);
    grdBills->verticalHeader()->setVisible(false);
    grdBills->setSelectionBehavior(QAbstractItemView::SelectRows);
    root->addWidget(grdBills, 1);
    lblCount = new QLabel(this);
    root->addWidget(lblCount);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("进度:"), this));
    pbProgress = new QProgressBar(this);
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    bottom->addWidget(pbProgress, 1);
    btnSelectAll = new QPushButton(QStringLiteral("全选"), this);
    btnInvert = new QPushButton(QStringLiteral("反选"), this);
    btnAudit = new QPushButton(QStringLiteral("审核"), this);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    // Buttons in a dialog are auto-default unless told otherwise, and Enter would then press one
    // of them while the user is in the list.
    for (QPushButton* b : {btnSelectAll, btnInvert, btnAudit, btnClose}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    root->addLayout(bottom);
    connect(btnSelectAll, &QPushButton::clicked, this, &TfrmExpenseAuditBatch::SelectAll);
    connect(btnInvert, &QPushButton::clicked, this, &TfrmExpenseAuditBatch::InvertSelection);
    connect(btnAudit, &QPushButton::clicked, this, &TfrmExpenseAuditBatch::AuditSelected);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 420);
    fill();
}

// Row r of the grid always shows m_bills.at(r). AuditSelected relies on this, so the grid must not
// be sorted or filtered without changing how it finds the bill.
void TfrmExpenseAuditBatch::fill()
{
    m_bills = DM_Expense->ListPendingBills();
    grdBills->setRowCount(0);
    for (const TExpensePendingBill& b : m_bills) {
        const int r = grdBills->rowCount();
        grdBills->insertRow(r);
        auto* check = new QTableWidgetItem;
        // The editable flag is left out, so the cell can be ticked but not typed in.
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        check->setCheckState(Qt::Unchecked);
        grdBills->setItem(r, 0, check);
        const QStringList cells{b.BillCode,
                                TDM_Expense::BillTypeName(b.BillType),
                                b.BillDate.isValid() ? b.BillDate.toString(QStringLiteral("yyyy-MM-dd"))
                                                     : QString(),
                                b.Remark,
                                b.DoMan,
                                b.FillMan,
                                b.EditMan};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // Column 0 holds the tick, so the seven texts go to columns 1 to 7.
            grdBills->setItem(r, c + 1, item);
        }
    }
    grdBills->resizeColumnsToContents();
    lblCount->setText(QStringLiteral("记录数：%1").arg(m_bills.size()));
}

QList<int> TfrmExpenseAuditBatch::BillIds() const
{
    QList<int> ids;
    for (const TExpensePendingBill& b : m_bills)
        ids << b.Id;
    return ids;
}

void TfrmExpenseAuditBatch::SetSelected(int row, bool on)
{
    // A row outside the grid has no item and is ignored.
    if (QTableWidgetItem* item = grdBills->item(row, 0))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TfrmExpenseAuditBatch::SelectAll()
{
    for (int r = 0; r < grdBills->rowCount(); ++r)
        SetSelected(r, true);
    if (grdBills->rowCount() > 0)
        grdBills->setCurrentCell(0, 0);
}

void TfrmExpenseAuditBatch::InvertSelection()
{
    // Each row has its tick item from fill(), so the item is used without a test.
    for (int r = 0; r < grdBills->rowCount(); ++r)
        SetSelected(r, grdBills->item(r, 0)->checkState() != Qt::Checked);
    if (grdBills->rowCount() > 0)
        grdBills->setCurrentCell(0, 0);
}

// Audits the ticked bills one after another. When all succeed the dialog closes; when some fail it
// stays open with a fresh list.
void TfrmExpenseAuditBatch::AuditSelected()
{
    QList<int> rows;
    for (int r = 0; r < grdBills->rowCount(); ++r)
        if (grdBills->item(r, 0)->checkState() == Qt::Checked)
            rows << r;
    if (rows.isEmpty()) {
        // The hint to pick a bill makes sense only if there is one, so an empty list gets no
        // message.
        if (!m_bills.isEmpty())
            Messenger().showMessage(QStringLiteral("请选择单据,再审核"));
        return;
    }
    pbProgress->setValue(0);
    QStringList failed;
    QString cause;
    int done = 0;
    for (int r : rows) {
        const TExpensePendingBill& b = m_bills.at(r);
        bool ok = false;
        // The try block is inside the loop, so a bill that raises is noted as failed and the
        // others are still audited.
        try {
            // A bill without a GUID is given one before it is audited; one that has a GUID keeps
            // it.
            if (DM_Expense->GetBillGuid(b.Id).isEmpty())
                DM_Expense->SetBillGuid(b.Id, NewGuidString());
            ok = DM_Expense->AuditBill(b.Id, DMSys->CurrentUser().UserName, DMSys->GetNow());
        } catch (const std::exception& e) {
            ok = false;
            // Only the first error text is kept, and it is shown once under the list of failed
            // bills.
            if (cause.isEmpty())
                cause = ErrorText(e);
        }
        if (!ok)
            failed << b.BillCode;
        ++done;
        // Whole percentages of the bills handled, failed ones included: three bills give 33, 66
        // and 100. The list is not empty at this point, so there is no division by zero.
        pbProgress->setValue(done * 100 / int(rows.size()));
    }
    if (!failed.isEmpty()) {
        // The bills that could not be audited are named; the list shows
        // what is left.
        Messenger().showMessage(QStringLiteral("以下单据未能审核:") + failed.join(QStringLiteral("、")) +
                                    (cause.isEmpty() ? QString() : QLatin1Char('\n') + cause),
                                IMessenger::Warning);
        // Refilling replaces m_bills and clears the ticks, so it has to wait until the loop has
        // finished with its row numbers.
        fill();
        return;
    }
    Messenger().showMessage(QStringLiteral("审核完成!"));
    accept();
}

// ---------------------------------------------------------------- go to

QString TfrmExpenseGoto::ShowExpenseGotoDialog(QWidget* parent)
{
    TfrmExpenseGoto dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // The text is returned as typed; askBillCode trims it.
    return dialog.edtCode->text();
}

TfrmExpenseGoto::TfrmExpenseGoto(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("转到"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("请输入单据号："), this));
    edtCode = new QLineEdit(this);
    root->addWidget(edtCode);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    // As the default button it is pressed by Enter in the number field.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
