/*
 * Carries the shared frame of the bill windows: commands, menus, tool bar, the edit state and the
 * question about pending edits. Edits reach markChanged, which moves m_state on; every way out
 * through AskSaveChanges reads that state after first committing the cell being typed. Commands
 * wrapped in run have their exceptions shown as messages, and a save refused because the bill
 * changed elsewhere also reloads the sheet. A deriving window calls createBillCommands before
 * buildFrame, and its firstShown runs once, on the first show event.
 */
#include "stock/ui/StockBillWindow.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/WriteChecks.h"
#include "stock/ui/BillGotoDialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The groups one after another, a separator between two.
template <class TBar> void addStockBillGroups(TBar* bar, const QList<QList<QAction*>>& groups)
{
    bool first = true;
    for (const QList<QAction*>& group : groups) {
        // An empty group is passed over before the separator is considered, so three groups with
        // an empty middle one get one separator, not two.
        if (group.isEmpty())
            continue;
        if (!first)
            bar->addSeparator();
        bar->addActions(group);
        first = false;
    }
}

} // namespace

TStockBillWindow::TStockBillWindow(int openId, bool readOnly, IMessenger::Icon errorIcon, QWidget* parent)
    : QDialog(parent), m_openId(openId), m_readOnlyRight(readOnly), m_errorIcon(errorIcon)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

// The deriving window's own members are already gone here, while the grids live on as child
// widgets. That is why the typed text is dropped and not committed to the lines.
TStockBillWindow::~TStockBillWindow()
{
    // A cell left open goes back to its grid before the window hides: the
    // hiding takes the focus from it, and its delegate would hand its text
    // to the lines and then to a grid whose line may be gone.
    for (QAbstractItemView* grid : findChildren<QAbstractItemView*>())
        dropTypedCell(grid);
}

QAction* TStockBillWindow::command(const QString& menuText, const QString& button,
                                   const std::function<void()>& slot)
{
    auto* a = new QAction(menuText, this);
    // The menu shows the action's text with its mnemonic, the text-only tool bar shows this
    // shorter icon text.
    a->setIconText(button);
    connect(a, &QAction::triggered, this, [slot] { slot(); });
    return a;
}

void TStockBillWindow::createBillCommands(const TBillCaptions& captions)
{
    // The lambdas call the virtual commands when triggered, so the deriving window's override runs
    // even though the action is made here.
    actNew = command(captions.newMenu, captions.newButton, [this] { New(); });
    actNew->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    actSave = command(QStringLiteral("保存(&S)"), QStringLiteral("保存"), [this] { Save(); });
    actSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    actDelete = command(captions.deleteMenu, QStringLiteral("删除"), [this] { Delete(); });
    actDelete->setShortcut(QKeySequence(QStringLiteral("Ctrl+Del")));
    actAudit = command(QStringLiteral("审核(&A)"), QStringLiteral("审核"), [this] { Audit(); });
    actVoid = command(QStringLiteral("作废(&B)"), QStringLiteral("作废"), [this] { Void(); });
    actFirst = command(QStringLiteral("最前一条(&F)"), QStringLiteral("最前"), [this] { First(); });
    actPrior = command(QStringLiteral("上一条(&P)"), QStringLiteral("上条"), [this] { Prior(); });
    actNext = command(QStringLiteral("下一条(&N)"), QStringLiteral("下条"), [this] { Next(); });
    actLast = command(QStringLiteral("最后一条(&L)"), QStringLiteral("最后"), [this] { Last(); });
    actGoto = command(QStringLiteral("转到(&T)..."), QStringLiteral("转到"), [this] { GoTo(); });
    actFind = command(QStringLiteral("查找(&F)"), QStringLiteral("查找"), [this] { Find(); });
    actFind->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    // Goes through close(), which for a visible dialog ends in reject(), so leaving this way meets
    // the same pending-change question as Esc.
    actExit = command(QStringLiteral("退出(&C)"), QStringLiteral("退出"), [this] { close(); });
}

QVBoxLayout* TStockBillWindow::buildFrame(const TBillCommandPlaces& own, const QString& status)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The action pointers are copied into the groups here, so createBillCommands must have run;
    // otherwise the lists would hold null pointers.
    const QList<QAction*> bill{actNew, actSave, actDelete};
    const QList<QAction*> moving{actFirst, actPrior, actNext, actLast};
    m_menuBar = new QMenuBar(this);
    QMenu* work = m_menuBar->addMenu(QStringLiteral("操作(&W)"));
    // The own audit commands are joined to the 审核/作废 group and so get no separator before them,
    // while each list in own.work becomes a group of its own.
    QList<QList<QAction*>> workGroups{bill, own.entries, QList<QAction*>{actAudit, actVoid} + own.auditMenu};
    workGroups << own.work << QList<QAction*>{actExit};
    addStockBillGroups(work, workGroups);
    QMenu* view = m_menuBar->addMenu(QStringLiteral("查看(&V)"));
    addStockBillGroups(view, {moving, {actGoto, actFind}, own.view});
    root->setMenuBar(m_menuBar);

    toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addStockBillGroups(toolBar, {bill,
                                 own.entries,
                                 QList<QAction*>{actAudit, actVoid} + own.auditTools,
                                 moving + QList<QAction*>{actGoto, actFind},
                                 own.tools,
                                 {actExit}});
    root->addWidget(toolBar);

    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    // The body takes all the spare height; tool bar and status line keep theirs.
    root->addWidget(body, 1);

    lblStatus = new QLabel(status, this);
    lblStatus->setFrameShape(QFrame::StyledPanel);
    root->addWidget(lblStatus);
    return bodyLayout;
}

QLabel* TStockBillWindow::titleLabel(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    return title;
}

// Answers the band and hands the three labels back through the reference parameters, so the window
// can later set the number and show the stamps.
QHBoxLayout* TStockBillWindow::titleBand(QLabel* title, QWidget* parent, QLabel*& code, QLabel*& audited,
                                         QLabel*& voided)
{
    auto* band = new QHBoxLayout;
    band->addWidget(title);
    band->addStretch();
    audited = new QLabel(QStringLiteral("已审"), parent);
    voided = new QLabel(QStringLiteral("作废"), parent);
    for (QLabel* stamp : {audited, voided}) {
        stamp->setStyleSheet(
            QStringLiteral("color: red; border: 2px solid red; font-weight: bold; padding: 2px;"));
        stamp->setVisible(false);
        band->addWidget(stamp);
    }
    band->addSpacing(12);
    band->addWidget(new QLabel(QStringLiteral("单据号"), parent));
    code = new QLabel(parent);
    code->setMinimumWidth(90);
    band->addWidget(code);
    return band;
}

void TStockBillWindow::commitTypedCell(QAbstractItemView* grid)
{
    // The editor the grid types its current cell with, holding the focus
    // (which may sit inside it, on a combo box's line edit). Only the
    // grid's own editor is handed to it.
    QWidget* editor = grid ? grid->indexWidget(grid->currentIndex()) : nullptr;
    QWidget* focus = QApplication::focusWidget();
    // An editor without the focus is left alone.
    if (!editor || !focus || (focus != editor && !editor->isAncestorOf(focus)))
        return;
    // The guarded pointer turns null if the commit deletes the editor, which the check below
    // relies on.
    const QPointer<QWidget> typed = editor;
    // commitData and closeEditor are protected slots of the view, so they are invoked by name.
    QMetaObject::invokeMethod(grid, "commitData", Q_ARG(QWidget*, editor));
    // The typed text may have made the window show the line again, which
    // drops the editor.
    if (!typed || grid->indexWidget(grid->currentIndex()) != typed)
        return;
    // Closed through the grid too: a sheet shown again while the editor is
    // open would drop it with its delegate still listening, which then
    // hands it to a grid that no longer owns it.
    QMetaObject::invokeMethod(grid, "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void TStockBillWindow::allowNoBillDate(QDateTimeEdit* box)
{
    box->setMinimumDate(QDate(1900, 1, 1));
    // Qt shows this text in place of the minimum date. It is a blank and not an empty string,
    // because an empty one switches the feature off; 1900-01-01 thereby stands for "no date".
    box->setSpecialValueText(QStringLiteral(" "));
    box->setDateTime(box->minimumDateTime());
}

// Needs a box prepared by allowNoBillDate; in another box the minimum would show as a real date.
void TStockBillWindow::showBillDate(QDateTimeEdit* box, const QDateTime& date)
{
    if (date.isValid())
        box->setDateTime(date);
    else
        box->setDateTime(box->minimumDateTime());
}

QString TStockBillWindow::dropTypedCell(QAbstractItemView* grid)
{
    QWidget* editor = grid ? grid->indexWidget(grid->currentIndex()) : nullptr;
    if (!editor)
        return QString();
    const auto* line = qobject_cast<QLineEdit*>(editor);
    // The text is read before the editor closes. An editor that is no line edit, such as a combo
    // box, is closed too but answers an empty text.
    const QString text = line ? line->text() : QString();
    QMetaObject::invokeMethod(
        grid, "closeEditor", Q_ARG(QWidget*, editor),
        Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
    return text;
}

bool TStockBillWindow::confirmed(const QString& question)
{
    return Messenger().ask(question, IMessenger::Yes | IMessenger::No) == IMessenger::Yes;
}

bool TStockBillWindow::voidDayAllowed(const QDate& billDate)
{
    if (DMSys->GetIsOnlyBackOutTodayBill() && billDate != DMSys->GetBusinessDate()) {
        Messenger().showMessage(QStringLiteral("作废失败,只能作废当天的单据."), IMessenger::Information);
        return false;
    }
    return true;
}

bool TStockBillWindow::run(const std::function<void()>& command, const QString& prefix)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        // A refusal because of a change elsewhere has already shown its own message, without the
        // prefix; the command still counts as failed.
        if (!refusedElsewhere(e))
            Messenger().showMessage(prefix + ErrorText(e), m_errorIcon);
        return false;
    }
}

bool TStockBillWindow::refusedElsewhere(const std::exception& failure)
{
    const auto* changed = dynamic_cast<const EChangedElsewhere*>(&failure);
    if (!changed)
        return false;
    // The message comes over the bill as it is now.
    m_state = Browsing;
    // Runs under its own run, so a failing reload is reported and the steps after it still happen.
    // The state is set again afterwards because showing the bill may have altered it.
    run([this] { showStoredBill(); });
    m_state = Browsing;
    updateActions();
    Messenger().showMessage(changed->message(), m_errorIcon);
    return true;
}

void TStockBillWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    // Set before firstShown, so a failure in there or a later hide and show does not run it a
    // second time.
    m_shown = true;
    run([this] { firstShown(); });
}

void TStockBillWindow::markChanged()
{
    if (m_filling || m_locked || !m_hasBill || m_readOnlyRight)
        return;
    // A new bill stays NewBill when edited, and only this flag tells a touched one from an
    // untouched one. A stored bill goes from Browsing or Saved to Changed instead.
    if (m_state == NewBill)
        m_newBillEdited = true;
    if (m_state == Browsing || m_state == Saved)
        m_state = Changed;
    updateActions();
}

void TStockBillWindow::startNewBill()
{
    // State and flag are set together: a flag left over from the previous new bill would bring up
    // the save question for an untouched one.
    m_state = NewBill;
    m_newBillEdited = false;
}

QString TStockBillWindow::saveQuestion() const
{
    return QStringLiteral("是否保存当前单据？");
}

bool TStockBillWindow::AskSaveChanges()
{
    // A cell being typed counts as typed, so its text is not lost unasked.
    for (QAbstractItemView* grid : findChildren<QAbstractItemView*>())
        commitTypedCell(grid);
    // Tested after the commit above, since committing a cell can itself mark the bill as changed.
    if (m_readOnlyRight || (m_state != NewBill && m_state != Changed))
        return true;
    // A new bill nothing was typed into is let go without the question, by
    // every command that leaves it, as by 退出.
    if (m_state == NewBill && !m_newBillEdited)
        return true;
    const IMessenger::Button answer =
        Messenger().ask(saveQuestion(), IMessenger::Yes | IMessenger::No | IMessenger::Cancel);
    if (answer == IMessenger::Cancel)
        return false;
    if (answer == IMessenger::No) {
        // The declined edits no longer count as pending, so a second call on the same way out does
        // not ask again. The sheet itself is not reset here.
        m_state = Browsing;
        return true;
    }
    // A failed save keeps the user on the bill with the edits.
    return saveBeforeLeaving();
}

void TStockBillWindow::reject()
{
    // Committed before the state is tested: text still in an open cell can turn an untouched new
    // bill into an edited one, which then has to ask.
    for (QAbstractItemView* grid : findChildren<QAbstractItemView*>())
        commitTypedCell(grid);
    bool leave = true;
    if (m_state == NewBill && !m_newBillEdited)
        m_state = Browsing;
    else
        run([&] { leave = AskSaveChanges(); });
    if (leave)
        QDialog::reject();
}

void TStockBillWindow::moveTo(const std::function<int()>& billId)
{
    run([&] {
        // The bill to go to is worked out only after the question, so a query for the next or last
        // bill already sees what a save has just stored. On a cancel it is not run at all.
        if (AskSaveChanges())
            openBill(billId());
    });
}

QString TStockBillWindow::askBillCode()
{
    return ShowBillGotoDialog(this);
}

void TStockBillWindow::GoTo()
{
    const QString code = askBillCode();
    if (!code.isEmpty())
        GoToCode(code);
}

void TStockBillWindow::Find()
{
    run([this] {
        const TBillQuery query = findQuery();
        TBillSearchList search;
        search.caption = windowTitle();
        // The query becomes a derived table named a, so conditions can be put around it: "select
        // x" turns into " (select x) a ".
        search.source = QStringLiteral(" (") + query.sql + QStringLiteral(") a ");
        search.fixedCondition = query.fixedCondition;
        search.fields = query.fields;
        search.canAdd = canCreate();
        // The callbacks are used while ShowBillSearchList is running, so capturing this and
        // keeping search local is enough. canAdd, by contrast, is fixed once, before the list
        // opens.
        search.askSave = [this] { return AskSaveChanges(); };
        search.open = [this](int id) { openBill(id); };
        search.create = [this] { New(); };
        ShowBillSearchList(this, search);
    });
}
