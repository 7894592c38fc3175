/*
 * Runs the sheet for one stock bill of a given type: its head fields, its product lines and the
 * commands that store, audit, void, print and step through bills. The constructor builds the
 * widgets; firstShown reads the type and lookups and then loads or starts a bill. LoadBill and New
 * fill m_head and m_entries, showHead copies them to the editors, and collectHead copies the
 * editors back before validateAndSave hands both to TMaterialBillStore. m_state, m_hasBill and
 * m_locked decide through updateActions what the user may do, so they must be set before showHead,
 * which ends by calling it.
 */
#include "stock/ui/frmMaterialBill.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "sales/ui/BillPrinter.h"
#include "sales/ui/frmFastSelItem.h"
#include "sales/ui/frmProductItemList.h"
#include "stock/DM_Material.h"
#include "stock/MaterialFindQueries.h"
#include "stock/ui/MaterialBillPrint.h"
#include "stock/ui/ProductCodeDelegate.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Captions for the two people or places in the head, held as UTF-8 string literals. They stay
// valid for the whole run, so the struct can be returned by value and must be read with
// QString::fromUtf8.
struct TBillTypeLabels
{
    const char* ownerCode;
    const char* owner;
    const char* handlerCode;
    const char* handler;
};

// Types 3 and 4 share one set of captions. A type outside 1 to 8 gets the target-warehouse
// captions, so a new type needs its own case here if those don't fit it.
TBillTypeLabels labelsOfMaterialBillType(int type)
{
    switch (type) {
    case 1:
        return {"供货商编码", "供货商", "采购员编码", "采购员"};
    case 2:
        return {"顾客编码", "顾客", "销售员编码", "销售员"};
    case 3:
    case 4:
        return {"盘点人编码", "盘点人", "经办人编码", "经办人"};
    case 5:
        return {"顾客编码", "顾客", "经办人编码", "经办人"};
    case 6:
        return {"供货商编码", "供货商", "经办人编码", "经办人"};
    case 7:
        return {"领用人编码", "领用人", "经办人编码", "经办人"};
    case 8:
        return {"源仓库编码", "源仓库", "经办人编码", "经办人"};
    default:
        return {"目标仓库编码", "目标仓库", "经办人编码", "经办人"};
    }
}

// Row 0 is a blank entry with null data and means "none chosen"; showHead falls back to it and
// collectHead tests for an index above 0. The id goes in the default user role, the name in
// Qt::UserRole + 1, where the activated handlers in buildUi look for it.
void fillPicksMaterialBill(QComboBox* box, const QList<TMaterialBillPick>& picks)
{
    box->clear();
    box->addItem(QString(), QVariant());
    for (const TMaterialBillPick& p : picks) {
        box->addItem(p.Code, p.Id);
        box->setItemData(box->count() - 1, p.Name, Qt::UserRole + 1);
        box->setItemData(box->count() - 1, p.Name, Qt::ToolTipRole);
    }
}

} // namespace

// The window ids don't follow the order of the types: type 3 is 404 while type 2 is 406. They have
// to be looked up, not calculated from the type. A type not listed here gives 0.
int TfrmMaterialBill::WindowIdOfType(int billType)
{
    switch (billType) {
    case 1:
        return 403;
    case 3:
        return 404;
    case 5:
        return 405;
    case 2:
        return 406;
    case 4:
        return 407;
    case 6:
        return 408;
    case 7:
        return 425;
    case 8:
        return 431;
    default:
        return 0;
    }
}

// The window lives on the stack for the length of exec, so the call returns after the user has
// closed it and the window is destroyed on return.
void TfrmMaterialBill::ShowBills(int billId, int billType, bool readOnly)
{
    TfrmMaterialBill w(billId, billType, readOnly);
    w.exec();
}

// Returns a reference to one function shared by the windows of this class, so assigning to it
// replaces the picker for the rest of the run. The function gets the key that was typed and
// returns a product id; the caller in eventFilter reads 0 or less as nothing picked.
std::function<int(const QString&, QWidget*)>& TfrmMaterialBill::ProductPicker()
{
    static std::function<int(const QString&, QWidget*)> picker = [](const QString& key, QWidget* parent) {
        return TfrmFastSelItem::PickItem(key, 1, 0, 0, parent);
    };
    return picker;
}

// The list picker differs from ProductPicker in that it reports through a callback, so several
// products can be added in one opening. It is shared and replaceable in the same way.
std::function<void(QWidget*, const TfrmMaterialBill::TProductCallback&)>& TfrmMaterialBill::ProductsPicker()
{
    static std::function<void(QWidget*, const TProductCallback&)> picker =
        [](QWidget* parent, const TProductCallback& callback) {
            TfrmProductItemList::SelectItems(1, callback, parent);
        };
    return picker;
}

// Takes a document that is already rendered, so a replacement can receive the output of printBill
// without a printer. The preview flag chooses between showing the document and the print path.
TfrmMaterialBill::TBillOutput& TfrmMaterialBill::BillOutput()
{
    static TBillOutput output = [](const TDMBillPrint::TDocument& doc, bool preview, QWidget* parent) {
        if (preview)
            BillPrinter::Preview(doc, parent);
        else
            BillPrinter::PrintOrPreview(doc, 1, parent);
    };
    return output;
}

// Does no loading of a bill: m_openId from the base class is used later, in firstShown.
// DM_Material may still be null here, hence the fallback to true for the intellisense setting.
// m_entries must exist before buildUi, which attaches it to the grid and asks it which columns to
// show.
TfrmMaterialBill::TfrmMaterialBill(int billId, int billType, bool readOnly, QWidget* parent)
    : TStockBillWindow(billId, readOnly, IMessenger::Information, parent), m_type(billType)
{
    // Allot bills can be viewed, audited and voided in this window but not edited. The flag also
    // feeds m_printAllowed, so they aren't printed from here either.
    m_editAllowed = billType != TDM_Material::AllotIn && billType != TDM_Material::AllotOut;
    // The counted bills have no printed form.
    m_printAllowed = m_editAllowed && !MaterialBillPrint::TemplateOf(billType, 0).isEmpty();
    m_intellisense = DM_Material ? DM_Material->GetMaterialBillIntellisense() : true;
    m_entries = new TMaterialBillEntryModel(billType, this);
    m_head.BillType = billType;
    // A provisional title; firstShown replaces it with the name stored for the bill type.
    setWindowTitle(QStringLiteral("入库单"));
    buildUi();
}

TfrmMaterialBill::~TfrmMaterialBill()
{
    // The filter sits on the application and not on this window, so it has to go before the
    // members that eventFilter reads are destroyed.
    qApp->removeEventFilter(this);
    // The children signal while they are torn down.
    edtRemark->disconnect(this);
    m_entries->disconnect(this);
}

// Builds the commands first, then the frame that places them, then the body from top to bottom,
// and connects the signals last. Nothing is read into the editors here; that happens from
// firstShown on.
void TfrmMaterialBill::buildUi()
{
    createBillCommands({QStringLiteral("新建(&N)"), QStringLiteral("新建"), QStringLiteral("删除(&D)")});
    actAddEntry = command(QStringLiteral("插入分路"), QStringLiteral("插行"), [this] { AddEntry(); });
    actAddEntry->setToolTip(QStringLiteral("插入一条产品"));
    actDeleteEntry = command(QStringLiteral("删除分路"), QStringLiteral("删行"), [this] { DeleteEntry(); });
    actDeleteEntry->setToolTip(QStringLiteral("删除一条产品"));
    actProducts = command(QStringLiteral("产品信息(&P)"), QStringLiteral("产品"), [this] { PickProducts(); });
    actProducts->setShortcut(QKeySequence(Qt::Key_F8));
    actIntellisense = new QAction(QStringLiteral("输入产品时，启用智能感知"), this);
    actIntellisense->setCheckable(true);
    actIntellisense->setChecked(m_intellisense);
    connect(actIntellisense, &QAction::triggered, this, [this] {
        run([this] {
            DM_Material->SetMaterialBillIntellisense(!m_intellisense);
            // The setting is read back after it is written, so both the flag and the tick show
            // what was stored and not merely what was asked for.
            m_intellisense = DM_Material->GetMaterialBillIntellisense();
            actIntellisense->setChecked(m_intellisense);
        });
    });
    actPreview = command(QStringLiteral("打印预览(&V)"), QStringLiteral("预览"), [this] { Preview(); });
    actPrint = command(QStringLiteral("打印(&P)"), QStringLiteral("打印"), [this] { Print(); });
    actRebuildSummary = command(QStringLiteral("生成汇总数据"), QStringLiteral("生成汇总数据"),
                                [this] { RebuildDaySummary(); });

    TBillCommandPlaces own;
    own.entries = {actAddEntry, actDeleteEntry, actProducts};
    own.work = {{actPreview, actPrint}, {actRebuildSummary}};
    own.tools = {actPreview, actPrint};
    QVBoxLayout* bodyLayout = buildFrame(own, QStringLiteral("单据审核后，才计算库存并过账"));
    QWidget* body = bodyLayout->parentWidget();
    QMenu* options = menus()->addMenu(QStringLiteral("选项(&O)"));
    options->addAction(actIntellisense);
    // The menu must exist before buildPrintMenus, which adds the format choices to it.
    mnuPrintFormat = menus()->addMenu(QStringLiteral("打印格式(&F)"));
    buildPrintMenus(options);

    lblTitle = titleLabel(QStringLiteral("入 库 单"), body);
    bodyLayout->addLayout(titleBand(lblTitle, body, lblBillCode, lblAudited, lblVoided));
    QFont bold = lblBillCode->font();
    bold.setBold(true);
    lblBillCode->setFont(bold);

    const TBillTypeLabels labels = labelsOfMaterialBillType(m_type);
    auto* head = new QGridLayout;
    dtBillDate = new QDateTimeEdit(body);
    dtBillDate->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    dtBillDate->setCalendarPopup(true);
    allowNoBillDate(dtBillDate);
    // When the setting locks the date, New puts the focus on the owner box instead of the date.
    const bool dateReadOnly = DM_Material && DM_Material->GetMaterialBillDateIsReadOnly();
    dtBillDate->setReadOnly(dateReadOnly);
    if (dateReadOnly)
        dtBillDate->setStyleSheet(QStringLiteral("background: palette(tool-tip-base);"));
    cbOwner = new QComboBox(body);
    cbHandler = new QComboBox(body);
    for (QComboBox* box : {cbOwner, cbHandler})
        box->setMaxVisibleItems(20);
    edtOwnerName = new QLineEdit(body);
    edtHandlerName = new QLineEdit(body);
    lblOwnerCode = new QLabel(QString::fromUtf8(labels.ownerCode), body);
    lblOwnerName = new QLabel(QString::fromUtf8(labels.owner), body);
    lblHandlerCode = new QLabel(QString::fromUtf8(labels.handlerCode), body);
    lblHandlerName = new QLabel(QString::fromUtf8(labels.handler), body);
    head->addWidget(new QLabel(QStringLiteral("单据日期"), body), 0, 0);
    head->addWidget(dtBillDate, 0, 1);
    head->addWidget(lblOwnerCode, 1, 0);
    head->addWidget(cbOwner, 1, 1);
    head->addWidget(lblOwnerName, 1, 2);
    head->addWidget(edtOwnerName, 1, 3);
    head->addWidget(lblHandlerCode, 2, 0);
    head->addWidget(cbHandler, 2, 1);
    head->addWidget(lblHandlerName, 2, 2);
    head->addWidget(edtHandlerName, 2, 3);
    bodyLayout->addLayout(head);

    grdEntries = new QTableView(body);
    grdEntries->setModel(m_entries);
    grdEntries->verticalHeader()->setVisible(false);
    // One width per model column, in column order. A column added to the model needs a width here
    // too, since a missing array element would be 0.
    const int widths[TMaterialBillEntryModel::ColumnCount] = {70, 93, 128, 70, 60, 60,
                                                              40, 55, 55,  50, 50, 60};
    for (int c = 0; c < TMaterialBillEntryModel::ColumnCount; ++c)
        grdEntries->setColumnWidth(c, widths[c]);
    grdEntries->setColumnHidden(TMaterialBillEntryModel::ColProduct, true);
    // The code column gets an editor of its own that can open the product list, through the same
    // PickProducts as the F8 command.
    grdEntries->setItemDelegateForColumn(TMaterialBillEntryModel::ColCode,
                                         new TProductCodeDelegate([this] { PickProducts(); }, grdEntries));
    grdEntries->setColumnHidden(TMaterialBillEntryModel::ColAccountAmt, !m_entries->ShowsCountColumns());
    grdEntries->setColumnHidden(TMaterialBillEntryModel::ColTrueAmt, !m_entries->ShowsCountColumns());
    grdEntries->horizontalHeader()->setStretchLastSection(true);
    bodyLayout->addWidget(grdEntries, 1);
    lblSums = new QLabel(body);
    bodyLayout->addWidget(lblSums);

    auto* remark = new QHBoxLayout;
    remark->addWidget(new QLabel(QStringLiteral("备  注"), body));
    edtRemark = new QPlainTextEdit(body);
    edtRemark->setMaximumHeight(48);
    remark->addWidget(edtRemark, 1);
    bodyLayout->addLayout(remark);
    lblFooter = new QLabel(body);
    bodyLayout->addWidget(lblFooter);

    // The date's dateTimeChanged and the remark's textChanged also fire when code sets the value,
    // unlike the activated and textEdited signals used for the other head fields. That is why
    // showHead raises m_filling while it fills the editors.
    connect(dtBillDate, &QDateTimeEdit::dateTimeChanged, this, [this] { markChanged(); });
    // Choosing a code copies its name into the name field, and choosing the blank row clears the
    // name, because that row has no name data. The name can still be typed over afterwards and is
    // stored as typed.
    connect(cbOwner, &QComboBox::activated, this, [this](int index) {
        edtOwnerName->setText(cbOwner->itemData(index, Qt::UserRole + 1).toString());
        markChanged();
    });
    connect(cbHandler, &QComboBox::activated, this, [this](int index) {
        edtHandlerName->setText(cbHandler->itemData(index, Qt::UserRole + 1).toString());
        markChanged();
    });
    connect(edtOwnerName, &QLineEdit::textEdited, this, [this] { markChanged(); });
    connect(edtHandlerName, &QLineEdit::textEdited, this, [this] { markChanged(); });
    connect(edtRemark, &QPlainTextEdit::textChanged, this, [this] { markChanged(); });
    // Edits in the lines change the totals as well as the state of the bill, so the sums are
    // refreshed here and not just in showHead.
    connect(m_entries, &TMaterialBillEntryModel::EntriesEdited, this, [this] {
        updateSums();
        markChanged();
    });
    connect(m_entries, &TMaterialBillEntryModel::Refused, this,
            [](const QString& message) { Messenger().showMessage(message, IMessenger::Information); });
    // The order matters beyond the Tab key: headerKey moves between the head fields with
    // focusNextPrevChild, which follows this chain.
    setTabOrder(dtBillDate, cbOwner);
    setTabOrder(cbOwner, edtOwnerName);
    setTabOrder(edtOwnerName, cbHandler);
    setTabOrder(cbHandler, edtHandlerName);
    setTabOrder(edtHandlerName, grdEntries);
    setTabOrder(grdEntries, edtRemark);
    // The key preview of the intellisense picker sees the cell editors too.
    qApp->installEventFilter(this);
    resize(m_entries->ShowsCountColumns() ? 820 : 760, 520);
}

// Fills two radio-style menus whose ticks start from the stored settings and whose items write the
// new setting when chosen. The value travels in the data of the action, so the handler needs no
// index.
void TfrmMaterialBill::buildPrintMenus(QMenu* options)
{
    grpPrintFormat = new QActionGroup(this);
    grpPrintFormat->setExclusive(true);
    const int current = MaterialBillPrint::CurrentFormat(m_type);
    for (const MaterialBillPrint::TFormatChoice& choice : MaterialBillPrint::FormatChoices(m_type)) {
        QAction* item = mnuPrintFormat->addAction(choice.Caption);
        item->setCheckable(true);
        item->setData(choice.Value);
        item->setChecked(choice.Value == current);
        grpPrintFormat->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] {
            run([this, item] {
                MaterialBillPrint::SetFormat(m_type, item->data().toInt());
                item->setChecked(true);
            });
        });
    }
    // A bill type without format choices gets no visible format menu. The menu object stays, so
    // code that uses mnuPrintFormat needs no null test.
    mnuPrintFormat->menuAction()->setVisible(!grpPrintFormat->actions().isEmpty());

    mnuPriceMode = options->addMenu(QStringLiteral("领用出库计算单价的方式"));
    grpPriceMode = new QActionGroup(this);
    grpPriceMode->setExclusive(true);
    const int mode = DM_Material ? DM_Material->GetMaterialUsePriceCalcMode() : 1;
    const char* modes[] = {"最后一次采购入库单价", "采购入库平均价(成本单价)", "产品信息成本价"};
    // The stored modes count from 1 while the array counts from 0: mode 2 ticks modes[1], and
    // choosing that item stores 1 + 1 = 2. The order of the captions is therefore part of the
    // stored meaning and must not be changed.
    for (int i = 0; i < 3; ++i) {
        QAction* item = mnuPriceMode->addAction(QString::fromUtf8(modes[i]));
        item->setCheckable(true);
        item->setData(i + 1);
        item->setChecked(mode == i + 1);
        grpPriceMode->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] {
            run([item] {
                DM_Material->SetMaterialUsePriceCalcMode(item->data().toInt());
                item->setChecked(true);
            });
        });
    }
    // The price mode applies to bills of type UseOut, so the menu is hidden for the other types.
    mnuPriceMode->menuAction()->setVisible(m_type == TDM_Material::UseOut);
}

// Does the work that needs the database, in a fixed order: accounting period, bill type, lookups,
// then the bill. The lookups have to be in place before a bill is shown, because showHead selects
// the owner and handler among the rows of the boxes.
void TfrmMaterialBill::firstShown()
{
    if (!DM_Material->HasCurrentPeriod()) {
        // An exception while opening the period is treated like a plain refusal: opened stays
        // false and one message covers both cases. The window carries on afterwards, so existing
        // bills can still be looked at.
        bool opened = false;
        try {
            opened = DM_Material->OpenNextPeriod();
        } catch (const std::exception&) {
        }
        if (!opened)
            Messenger().showMessage(QStringLiteral("创建会计期间时出错，请重试..."), IMessenger::Information);
    }
    QString name, display;
    m_typeKnown = TMaterialBillStore::LoadBillType(m_type, name, display);
    // Without a stored bill type there is no name, no list and no bill to show, so the whole
    // window is disabled. updateActions and ensureOwnerList test m_typeKnown for the same reason.
    if (!m_typeKnown) {
        setEnabled(false);
        return;
    }
    setWindowTitle(name);
    lblTitle->setText(display);
    lblTitle->setMinimumWidth(lblTitle->sizeHint().width());
    loadLookups();
    // Three ways to start: the bill asked for, a new bill if the user may write, or an empty
    // sheet. The last one calls updateActions itself, since neither LoadBill nor New has run to do
    // it.
    if (m_openId > 0)
        LoadBill(m_openId);
    else if (m_editAllowed && !m_readOnlyRight)
        New();
    else
        updateActions();
}

// Lets the arrow keys and Enter walk through the head fields. Returns true when the key was used
// up, in which case eventFilter swallows it; false leaves the key to the widget.
bool TfrmMaterialBill::headerKey(QWidget* w, QKeyEvent* key)
{
    // The header's own editors; the date edit types in a line edit of its own.
    QWidget* control = nullptr;
    for (QWidget* c : {static_cast<QWidget*>(dtBillDate), static_cast<QWidget*>(cbOwner),
                       static_cast<QWidget*>(edtOwnerName), static_cast<QWidget*>(cbHandler),
                       static_cast<QWidget*>(edtHandlerName), static_cast<QWidget*>(edtRemark)})
        if (w == c || c->isAncestorOf(w))
            control = c;
    if (!control || key->modifiers() != Qt::NoModifier)
        return false;
    int caret = 0, length = 0;
    bool selection = false;
    auto* line = qobject_cast<QLineEdit*>(w);
    // The focused widget may be the date edit itself, so its inner line edit is fetched to learn
    // the caret position.
    if (control == dtBillDate)
        line = dtBillDate->findChild<QLineEdit*>();
    if (line) {
        caret = line->cursorPosition();
        length = int(line->text().size());
        selection = line->hasSelectedText();
    } else if (control == edtRemark) {
        const QTextCursor cursor = edtRemark->textCursor();
        caret = cursor.position();
        length = int(edtRemark->toPlainText().size());
        selection = cursor.hasSelection();
    }
    const bool validDate = dtBillDate->dateTime().isValid();
    switch (key->key()) {
    // Left leaves the field when the caret is at the start and nothing is selected; Right does the
    // same at the end. With "abc" in a name field, Right moves on at caret 3 but is an ordinary
    // caret move at 2. A combo box keeps caret and length at 0, so both keys leave it at once.
    case Qt::Key_Left:
        if (caret != 0 || selection)
            return false;
        focusNextPrevChild(false);
        return true;
    case Qt::Key_Right:
        if (caret != length || selection)
            return false;
        focusNextPrevChild(true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In the remark Enter must stay a line break, so it is passed on.
        if (control == edtRemark)
            return false;
        // An invalid date holds Enter back: from whichever head field it is pressed, the focus
        // returns to the date until that is valid.
        if (!validDate) {
            dtBillDate->setFocus();
        } else if (control == edtHandlerName) {
            // Past the last head field, Enter goes to the code cell of the current line. With no
            // current cell the row is -1, which max turns into the first line.
            grdEntries->setFocus();
            grdEntries->setCurrentIndex(m_entries->index(std::max(0, grdEntries->currentIndex().row()),
                                                         TMaterialBillEntryModel::ColCode));
        } else {
            focusNextPrevChild(true);
        }
        return true;
    default:
        return false;
    }
}

// Sees the events of the whole application, so each branch first narrows down which widget it is
// about. It serves three jobs in turn: loading the owner list when it is first wanted, moving
// between the head fields, and opening the product picker from the code cell.
bool TfrmMaterialBill::eventFilter(QObject* watched, QEvent* event)
{
    // The list is loaded before the box handles the press, key or wheel, so the popup or the step
    // already works on the full list. The event itself is not swallowed here.
    if (watched == cbOwner && !m_ownerListLoaded &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress ||
         event->type() == QEvent::Wheel))
        ensureOwnerList();
    if (event->type() != QEvent::KeyPress || !isVisible())
        return QDialog::eventFilter(watched, event);
    if (auto* target = qobject_cast<QWidget*>(watched); target && target->hasFocus() &&
                                                        isAncestorOf(target) &&
                                                        headerKey(target, static_cast<QKeyEvent*>(event)))
        return true;
    auto* w = qobject_cast<QWidget*>(watched);
    // Only the cell editor of the code column.
    if (!m_intellisense || m_entries->IsReadOnly() || !w || !grdEntries->isAncestorOf(w) || w == grdEntries ||
        w == grdEntries->viewport() ||
        grdEntries->currentIndex().column() != TMaterialBillEntryModel::ColCode || !w->hasFocus())
        return QDialog::eventFilter(watched, event);
    // One typed character is enough to open the picker, provided ClassifyText gives it class 2.
    // Keys without text, such as the arrows, have an empty string and go on to the cell editor.
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.size() != 1 || TDMSys::ClassifyText(text) != 2)
        return QDialog::eventFilter(watched, event);
    // A persistent index keeps pointing at the same line even if rows are added or removed above
    // it while the picker is open.
    const QPersistentModelIndex cell = grdEntries->currentIndex();
    // The list takes the focus: the cell's editor goes back to the grid
    // first, unsaved, or it would hand its half-typed code to the line (an
    // unknown code removes the line) while it is still open.
    const QString typed = dropTypedCell(grdEntries);
    // Starts at 0 so that a pick that ends without an id is handled as nothing picked.
    int id = 0;
    run([&] { id = ProductPicker()(text, this); });
    if (id <= 0) {
        // Nothing picked: the key goes into the cell as typed.
        grdEntries->setCurrentIndex(cell);
        grdEntries->edit(cell);
        if (auto* line = qobject_cast<QLineEdit*>(grdEntries->indexWidget(cell)))
            line->setText(typed + text);
        return true;
    }
    // The picked product fills the line that was being typed in, and a fresh line is added below
    // with its code cell current, ready for the next product.
    run([&] {
        m_entries->FillEntryFromProduct(cell.row(), id);
        const int next = m_entries->AddEntry(m_head.Id);
        grdEntries->setCurrentIndex(m_entries->index(next, TMaterialBillEntryModel::ColCode));
    });
    grdEntries->setFocus();
    return true;
}

// Reads both lists afresh. For the lazy types the owner box gets just its blank row, and
// m_ownerListLoaded stays false so that ensureOwnerList fetches the list later.
void TfrmMaterialBill::loadLookups()
{
    m_filling = true;
    m_ownerListLoaded = !ownerListIsLazy();
    fillPicksMaterialBill(cbOwner, m_ownerListLoaded ? TMaterialBillStore::OwnerList(m_type)
                                                     : QList<TMaterialBillPick>());
    fillPicksMaterialBill(cbHandler, TMaterialBillStore::HandlerList(m_type));
    m_filling = false;
}

// For these two types the owner is a customer, and the list is put off until the user turns to the
// box, so opening the window doesn't wait for it.
bool TfrmMaterialBill::ownerListIsLazy() const
{
    return m_type == TDM_Material::SaleOut || m_type == TDM_Material::BuyerBackIn;
}

// Replaces the short owner list by the full one, once. Refilling clears the box, so the chosen id
// is kept beforehand and looked up again; an id not in the list falls back to the blank row.
void TfrmMaterialBill::ensureOwnerList()
{
    if (m_ownerListLoaded || !m_typeKnown)
        return;
    // Set before the query, so further events on the box don't start it again, and showHead from
    // now on leaves the list alone.
    m_ownerListLoaded = true;
    const QVariant current = cbOwner->currentData();
    // The earlier value is put back at the end instead of false, so a caller that is itself
    // filling the sheet keeps its flag.
    const bool filling = m_filling;
    m_filling = true;
    run([&] { fillPicksMaterialBill(cbOwner, TMaterialBillStore::OwnerList(m_type)); });
    cbOwner->setCurrentIndex(current.isNull() ? 0 : std::max(0, cbOwner->findData(current)));
    m_filling = filling;
}

// Adds up the lines as the model holds them, so a value still being typed in a cell isn't counted
// yet. Amounts drop trailing zeros while money has two decimals: lines of 2 and 0.5 with totals 10
// and 2.5 show 2.5 and 12.50.
void TfrmMaterialBill::updateSums()
{
    double amount = 0, total = 0, book = 0, counted = 0;
    for (const QVariantMap& e : m_entries->Entries()) {
        amount += e.value(QStringLiteral("decAmount")).toDouble();
        total += e.value(QStringLiteral("decTotal")).toDouble();
        book += e.value(QStringLiteral("decAccountAmt")).toDouble();
        counted += e.value(QStringLiteral("decTrueAmt")).toDouble();
    }
    QString text = QStringLiteral("合计  数量: %1   金额: %2").arg(amount, 0, 'g', 12).arg(total, 0, 'f', 2);
    if (m_entries->ShowsCountColumns())
        text +=
            QStringLiteral("   账面数量: %1   实际数量: %2").arg(book, 0, 'g', 12).arg(counted, 0, 'g', 12);
    lblSums->setText(text);
}

// Works out the enabled commands from the rights, the state and the bill. It has to run after a
// change to one of them; showHead does so at its end.
void TfrmMaterialBill::updateActions()
{
    const bool write = m_editAllowed && !m_readOnlyRight && m_typeKnown;
    actNew->setEnabled(write && m_state != NewBill);
    actSave->setEnabled(write && (m_state == NewBill || m_state == Changed));
    // Stays enabled for an audited or voided stored bill; Delete then tells the user why it
    // refuses.
    actDelete->setEnabled(write && m_hasBill);
    actAddEntry->setEnabled(write && m_hasBill && !m_locked);
    actDeleteEntry->setEnabled(write && m_hasBill && !m_locked);
    actProducts->setEnabled(write && m_hasBill && !m_locked);
    // Audit and void don't depend on write, because allot bills can't be edited here but can be
    // audited and voided.
    actAudit->setEnabled(!m_readOnlyRight && m_hasBill && m_head.IsAudit == 0);
    actVoid->setEnabled(!m_readOnlyRight && m_hasBill && m_state != NewBill && m_head.Id > 0);
    const bool stored = m_typeKnown && m_hasBill && m_head.Id > 0;
    actPreview->setEnabled(m_printAllowed && stored);
    actPrint->setEnabled(m_printAllowed && stored);
    actRebuildSummary->setEnabled(!m_readOnlyRight && stored);
}

// Copies m_head to the editors and sets what can be edited. It reads m_hasBill, m_locked and
// m_state, so the caller sets those first.
void TfrmMaterialBill::showHead()
{
    m_filling = true;
    lblBillCode->setText(m_head.BillCode);
    lblAudited->setVisible(m_hasBill && m_head.IsAudit != 0);
    lblVoided->setVisible(m_hasBill && m_head.BackOut != 0);
    showBillDate(dtBillDate, m_head.BillDate);
    if (!m_ownerListLoaded) {
        // Only the bill's own owner until the list is wanted.
        TMaterialBillPick owner;
        // The box needs both an id and a code to show an owner. Without them it is left with the
        // blank row.
        if (!m_head.OwnerId.isNull() && !m_head.OwnerCode.isEmpty())
            owner = {m_head.OwnerId.toInt(), m_head.OwnerCode, m_head.OwnerName};
        fillPicksMaterialBill(cbOwner,
                              owner.Id ? QList<TMaterialBillPick>{owner} : QList<TMaterialBillPick>());
    }
    // An id that isn't in the list gives -1 from findData, which becomes row 0. The name field is
    // filled separately from the bill, so the stored name is still seen.
    cbOwner->setCurrentIndex(std::max(0, cbOwner->findData(m_head.OwnerId)));
    if (m_head.OwnerId.isNull())
        cbOwner->setCurrentIndex(0);
    cbHandler->setCurrentIndex(std::max(0, cbHandler->findData(m_head.HandlerId)));
    if (m_head.HandlerId.isNull())
        cbHandler->setCurrentIndex(0);
    edtOwnerName->setText(m_head.OwnerName);
    edtHandlerName->setText(m_head.HandlerName);
    edtRemark->setPlainText(m_head.Remark);
    lblFooter->setText(QStringLiteral("制单人: %1    修改人: %2    修改日期: %3    审核人: %4")
                           .arg(m_head.CreateMan, m_head.EditMan,
                                m_head.EditTime.isValid()
                                    ? m_head.EditTime.toString(QStringLiteral("yyyy-MM-dd"))
                                    : QString(),
                                m_head.AuditMan));
    const bool editable = m_hasBill && !m_locked && m_editAllowed && !m_readOnlyRight;
    for (QWidget* w : {static_cast<QWidget*>(dtBillDate), static_cast<QWidget*>(cbOwner),
                       static_cast<QWidget*>(edtOwnerName), static_cast<QWidget*>(cbHandler),
                       static_cast<QWidget*>(edtHandlerName), static_cast<QWidget*>(edtRemark)})
        w->setEnabled(editable);
    m_entries->SetReadOnly(!editable);
    // The grid stays enabled even on a locked bill, so its lines can be scrolled and selected; the
    // model's read-only flag is what stops edits.
    grdEntries->setEnabled(true);
    updateSums();
    m_filling = false;
    updateActions();
}

// The reverse of showHead. It changes m_head in place, so after a refused save the head holds what
// the user typed, not what is stored.
void TfrmMaterialBill::collectHead()
{
    m_head.BillDate = dtBillDate->dateTime();
    m_head.OwnerId = cbOwner->currentData();
    // Row 0 is the blank entry, so the code is taken from row 1 on. The name comes from its own
    // field and may be present without an id or code.
    m_head.OwnerCode = cbOwner->currentIndex() > 0 ? cbOwner->currentText() : QString();
    m_head.OwnerName = edtOwnerName->text().trimmed();
    m_head.HandlerId = cbHandler->currentData();
    m_head.HandlerCode = cbHandler->currentIndex() > 0 ? cbHandler->currentText() : QString();
    m_head.HandlerName = edtHandlerName->text().trimmed();
    m_head.Remark = edtRemark->toPlainText();
}

// Shows the stored bill, or an empty sheet when the id is 0 or less or isn't found. It doesn't ask
// about unsaved changes, so a caller that may hold edits has to call AskSaveChanges first, as
// GoToCode does.
void TfrmMaterialBill::LoadBill(int billId)
{
    TMaterialBillHead head;
    m_hasBill = billId > 0 && TMaterialBillStore::LoadBill(m_type, billId, head);
    if (!m_hasBill) {
        head = TMaterialBillHead();
        head.BillType = m_type;
    }
    m_head = head;
    m_state = Browsing;
    // An audited or a voided bill is locked: its head and lines can be read but not changed.
    m_locked = m_hasBill && (m_head.IsAudit != 0 || m_head.BackOut != 0);
    m_entries->Load(m_hasBill ? m_head.Id : 0);
    showHead();
}

// Rereads the bill by its id and drops whatever was on the sheet, so that it shows the current
// audit and void marks.
void TfrmMaterialBill::reloadCurrent()
{
    LoadBill(m_head.Id);
}

// Starts a bill in memory with a number, the current time, the default remark and one empty line.
// Nothing is stored until Save. If a new bill is already open the call does nothing, so a second
// press doesn't use up another number or wipe the entry.
void TfrmMaterialBill::New()
{
    if (!m_editAllowed || m_readOnlyRight || m_state == NewBill || !AskSaveChanges())
        return;
    run([this] {
        m_head = TMaterialBillHead();
        m_head.BillType = m_type;
        m_head.Remark = DM_Material->GetBillDefaultRemark();
        m_head.BillCode = DM_Material->NextBillCode();
        m_head.BillDate = DMSys->GetNow();
        // Both flags must be set before showHead, which would otherwise leave the editors disabled
        // after an empty sheet or a locked bill.
        m_hasBill = true;
        m_locked = false;
        m_entries->Clear();
        m_entries->AddEntry();
        showHead();
        startNewBill();
        // showHead has already updated the actions, but before startNewBill ran, so they are
        // worked out again.
        updateActions();
        if (dtBillDate->isReadOnly())
            cbOwner->setFocus();
        else
            dtBillDate->setFocus();
    });
}

// Shared by Save and Audit. Returns true when the bill is stored; otherwise the sheet keeps the
// user's input, unless the bill turns out to be audited or voided already, in which case it is
// reloaded.
bool TfrmMaterialBill::validateAndSave()
{
    // The text in an open cell editor isn't in the model yet, so it has to be committed before the
    // bill is checked and saved.
    commitTypedCell(grdEntries);
    collectHead();
    const TMaterialBillStore::TCheck check = TMaterialBillStore::ValidateBill(m_head, *m_entries);
    if (!check.Ok) {
        // The row says where the fault lies: -2 is the bill date, 0 or more is a line, and another
        // value moves nothing. The place is selected before the message, so the user is there when
        // it closes.
        if (check.Row == -2)
            dtBillDate->setFocus();
        else if (check.Row >= 0)
            grdEntries->setCurrentIndex(m_entries->index(check.Row, TMaterialBillEntryModel::ColCode));
        Messenger().showMessage(check.Message, IMessenger::Information);
        return false;
    }
    try {
        TMaterialBillStore::SaveBill(m_head, *m_entries);
    } catch (const std::exception& e) {
        if (refusedElsewhere(e))
            return false;
        Messenger().showMessage(ErrorText(e), IMessenger::Information);
        // Audited or voided on another workstation meanwhile: the bill as it
        // is now.
        if (m_head.Id > 0 &&
            (DM_Material->IsBillAudited(m_head.Id) || DM_Material->IsBillBackedOut(m_head.Id)))
            reloadCurrent();
        return false;
    }
    // Set before showHead, whose call to updateActions would otherwise still see a new or changed
    // bill.
    m_state = Saved;
    showHead();
    m_state = Saved;
    updateActions();
    return true;
}

// Saves, then offers to audit at once. The result tells whether the bill was saved, so it is true
// even when the user declines the audit.
bool TfrmMaterialBill::Save()
{
    if (!m_editAllowed || m_readOnlyRight || (m_state != NewBill && m_state != Changed))
        return false;
    if (!validateAndSave())
        return false;
    if (confirmed(QStringLiteral("单据") + m_head.BillCode + QStringLiteral("保存成功,是否审核过账？"))) {
        run([this] {
            if (DM_Material->AuditBill(m_head.Id, m_head.Loaded))
                reloadCurrent();
        });
    }
    return true;
}

// A new bill was never stored, so dropping it means leaving its state and showing the last bill,
// without a question. A stored bill is checked, confirmed and then deleted.
void TfrmMaterialBill::Delete()
{
    if (!m_editAllowed || m_readOnlyRight || !m_hasBill)
        return;
    run([this] {
        if (m_state == NewBill) {
            m_state = Browsing;
            Messenger().showMessage(QStringLiteral("单据删除成功！"), IMessenger::Information);
            Last();
            return;
        }
        if (m_head.Id <= 0)
            return;
        // The status is asked of DM_Material and not taken from m_head, since another workstation
        // may have audited or voided the bill after it was loaded. A bill that is both is reported
        // as voided.
        if (DM_Material->IsBillBackedOut(m_head.Id) || DM_Material->IsBillAudited(m_head.Id)) {
            Messenger().showMessage(QStringLiteral("不能删除 ") + (DM_Material->IsBillBackedOut(m_head.Id)
                                                                       ? QStringLiteral("单据已作废")
                                                                       : QStringLiteral("单据已审核")),
                                    IMessenger::Information);
            return;
        }
        if (!confirmed(QStringLiteral("是否确定要删除此单据？")))
            return;
        TMaterialBillStore::DeleteBill(m_head.Id, m_head.Loaded);
        Messenger().showMessage(QStringLiteral("单据删除成功！"), IMessenger::Information);
        m_state = Browsing;
        Last();
    });
}

// Adds a line and puts the cursor in its code cell. A locked bill gets a message naming the
// reason, where void takes precedence over audit.
void TfrmMaterialBill::AddEntry()
{
    if (!m_editAllowed || m_readOnlyRight || !m_hasBill)
        return;
    if (m_locked) {
        Messenger().showMessage(QStringLiteral("不能修改 ") + (m_head.BackOut ? QStringLiteral("单据已作废")
                                                                              : QStringLiteral("单据已审核")),
                                IMessenger::Information);
        return;
    }
    const int row = m_entries->AddEntry(m_head.Id);
    grdEntries->setCurrentIndex(m_entries->index(row, TMaterialBillEntryModel::ColCode));
}

void TfrmMaterialBill::DeleteEntry()
{
    if (!m_editAllowed || m_readOnlyRight || !m_hasBill)
        return;
    if (m_locked) {
        Messenger().showMessage(QStringLiteral("不能删除 ") + (m_head.BackOut ? QStringLiteral("单据已作废")
                                                                              : QStringLiteral("单据已审核")),
                                IMessenger::Information);
        return;
    }
    // With no current cell there is no line to delete, and the call does nothing.
    if (grdEntries->currentIndex().isValid())
        m_entries->DeleteEntry(grdEntries->currentIndex().row());
}

// Called once per product chosen in the list. The result tells the picker whether a line was
// added; it stays false when the bill can't take one.
bool TfrmMaterialBill::AddProductFromPicker(int productId)
{
    if (m_locked || !m_hasBill || m_readOnlyRight)
        return false;
    bool added = false;
    run([&] { added = m_entries->AddProductFromPicker(productId); });
    return added;
}

void TfrmMaterialBill::PickProducts()
{
    if (!m_editAllowed || m_readOnlyRight || !m_hasBill || m_locked || m_entries->IsReadOnly())
        return;
    ProductsPicker()(this, [this](int id) { return AddProductFromPicker(id); });
    // Moves to the last line, where added products end up in view. With no lines the index is -1
    // and the cursor stays where it is.
    const int last = m_entries->rowCount() - 1;
    if (last >= 0)
        grdEntries->setCurrentIndex(m_entries->index(last, TMaterialBillEntryModel::ColCode));
}

// Saves pending edits first, so that what is audited is what the sheet shows. It uses
// validateAndSave and not Save, because Save would ask its own question about auditing and the
// user would be asked twice.
void TfrmMaterialBill::Audit()
{
    if (m_readOnlyRight || !m_hasBill)
        return;
    if (m_state == NewBill || m_state == Changed) {
        if (!m_editAllowed || !validateAndSave())
            return;
    }
    run([this] {
        // A bill found to be audited already is left without a message. The tests are made against
        // the stored bill, after the save that gives a new bill its id.
        if (m_head.Id <= 0 || DM_Material->IsBillAudited(m_head.Id))
            return;
        if (DM_Material->IsBillBackedOut(m_head.Id)) {
            Messenger().showMessage(QStringLiteral("单据已作废,不能审核！"), IMessenger::Information);
            return;
        }
        if (!confirmed(QStringLiteral("是否确定要审核此单据？")))
            return;
        const bool audited = DM_Material->AuditBill(m_head.Id, m_head.Loaded);
        // Audited or voided on another workstation meanwhile: the bill as it
        // is now.
        reloadCurrent();
        if (!audited && DM_Material->IsBillBackedOut(m_head.Id))
            Messenger().showMessage(QStringLiteral("单据已作废,不能审核！"), IMessenger::Information);
    });
}

// Needs a stored bill. The day of the bill is checked before the user is asked, so the
// confirmation appears just for a void that the date allows.
void TfrmMaterialBill::Void()
{
    if (m_readOnlyRight || !m_hasBill || m_state == NewBill || m_head.Id <= 0)
        return;
    run([this] {
        if (DM_Material->IsBillBackedOut(m_head.Id)) {
            Messenger().showMessage(QStringLiteral("单据已作废！"), IMessenger::Information);
            return;
        }
        if (!voidDayAllowed(m_head.BillDate.date()) || !confirmed(QStringLiteral("是否确定要作废此单据？")))
            return;
        if (DM_Material->BackOutBill(m_head.Id)) {
            // Reloaded before the message, so the sheet behind it already shows the void mark and
            // is locked.
            reloadCurrent();
            Messenger().showMessage(QStringLiteral("单据作废成功！"), IMessenger::Information);
            m_state = Browsing;
        } else if (DM_Material->IsBillBackedOut(m_head.Id)) {
            // Voided on another workstation meanwhile.
            reloadCurrent();
            Messenger().showMessage(QStringLiteral("单据已作废！"), IMessenger::Information);
        }
    });
}

void TfrmMaterialBill::First()
{
    moveTo([this] { return TMaterialBillStore::FirstBillId(m_type); });
}

void TfrmMaterialBill::Last()
{
    moveTo([this] { return TMaterialBillStore::LastBillId(m_type); });
}

void TfrmMaterialBill::Prior()
{
    // The query is passed as a function, so stepFrom is worked out when moveTo calls it and
    // reflects the state at that moment.
    moveTo([this] { return TMaterialBillStore::PriorBillId(m_type, stepFrom()); });
}

void TfrmMaterialBill::Next()
{
    moveTo([this] { return TMaterialBillStore::NextBillId(m_type, stepFrom()); });
}

// A new bill, or none, moves from the ends of the list.
int TfrmMaterialBill::stepFrom() const
{
    return m_state == NewBill || !m_hasBill ? 0 : m_head.Id;
}

// The number is looked up first: if it isn't found, the sheet stays as it is and the user isn't
// asked about unsaved changes.
void TfrmMaterialBill::GoToCode(const QString& code)
{
    const int id = TMaterialBillStore::FindBillByCode(m_type, code);
    if (id > 0 && AskSaveChanges())
        LoadBill(id);
}

// The condition keeps the search to this window's own type: for type 5 it reads " (intBillType=5)
// ".
TStockBillWindow::TBillQuery TfrmMaterialBill::findQuery() const
{
    return {TMaterialFindQueries::BillSql(), QStringLiteral(" (intBillType=%1) ").arg(m_type),
            TMaterialFindQueries::BillFields()};
}

// The document is rendered from the stored bill by its id, not from the sheet, so pending changes
// are dealt with first. The id is tested after that question, since saving there can turn a new
// bill into a stored one.
void TfrmMaterialBill::printBill(bool preview)
{
    if (!m_printAllowed || !m_hasBill || !AskSaveChanges())
        return;
    if (m_head.Id <= 0) {
        Messenger().showMessage(QStringLiteral("单据尚未保存，不能打印！"), IMessenger::Information);
        return;
    }
    run([this, preview] {
        const TDMBillPrint::TDocument doc = MaterialBillPrint::Render(m_head.Id, m_type);
        BillOutput()(doc, preview, this);
    });
}

void TfrmMaterialBill::Preview()
{
    printBill(true);
}

void TfrmMaterialBill::Print()
{
    printBill(false);
}

// Has its own try block because the waiting display must be taken down on both paths, and before
// the error message is shown.
void TfrmMaterialBill::RebuildDaySummary()
{
    if (m_readOnlyRight || !m_hasBill || m_head.Id <= 0)
        return;
    DMSys->ShowWaiting();
    try {
        DM_Material->RebuildBillDaySummary(m_head.Id, true);
    } catch (const std::exception& e) {
        DMSys->HideWaiting();
        Messenger().showMessage(ErrorText(e), IMessenger::Information);
        return;
    }
    DMSys->HideWaiting();
}
