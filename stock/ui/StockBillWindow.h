#pragma once

#include "core/Messenger.h"
#include "core/QueryCondition.h"

#include <QDialog>
#include <QList>
#include <functional>

class QAbstractItemView;
class QAction;
class QDateTimeEdit;
class QHBoxLayout;
class QLabel;
class QMenuBar;
class QToolBar;
class QVBoxLayout;

// What the stock-room bill windows (stock bills, stock counts, the shop's
// income and expense) have in common: the bill commands with their menus and
// tool bar, moving through the bills, 转到 and 查找, the question about
// pending changes, the edit state and the operator's read-only right. Each
// window adds its sheet, its own commands and how its bills are stored.
class TStockBillWindow : public QDialog
{
    Q_OBJECT
public:
    enum EditState
    {
        Browsing = 0,
        NewBill = 1,
        Changed = 2,
        Saved = 3
    };

    ~TStockBillWindow() override;

    int State() const { return m_state; }
    bool HasBill() const { return m_hasBill; }
    // Audited or voided: the sheet takes no edits.
    bool IsLocked() const { return m_locked; }

    // The commands every bill window has.
    virtual void New() = 0;
    virtual bool Save() = 0;
    virtual void Delete() = 0;
    virtual void Audit() = 0;
    virtual void Void() = 0;
    virtual void First() = 0;
    virtual void Prior() = 0;
    virtual void Next() = 0;
    virtual void Last() = 0;
    // Asks for a bill number and goes to that bill.
    void GoTo();
    virtual void GoToCode(const QString& code) = 0;
    // The condition builder and the list of the bills found.
    void Find();
    // Before a command that leaves the bill: false when the user cancels
    // (or the save that was asked for failed, which keeps the edits). A new
    // bill nothing was typed into is left without the question.
    bool AskSaveChanges();
    // 退出, the close button and Esc: the window goes only after the
    // pending-change question lets it. A new bill nothing was typed into
    // leaves without the question.
    void reject() override;

    QToolBar* toolBar = nullptr;
    QLabel* lblStatus = nullptr;
    QAction* actNew = nullptr;
    QAction* actSave = nullptr;
    QAction* actDelete = nullptr;
    QAction* actAudit = nullptr;
    QAction* actVoid = nullptr;
    QAction* actFirst = nullptr;
    QAction* actPrior = nullptr;
    QAction* actNext = nullptr;
    QAction* actLast = nullptr;
    QAction* actGoto = nullptr;
    QAction* actFind = nullptr;
    QAction* actExit = nullptr;

protected:
    // errorIcon: how a failed command's message is shown.
    TStockBillWindow(int openId, bool readOnly, IMessenger::Icon errorIcon, QWidget* parent);

    // The wording of the window's own 新建 and 删除 commands.
    struct TBillCaptions
    {
        QString newMenu;
        QString newButton;
        QString deleteMenu;
    };
    // Where a window's own commands stand among the shared ones; an empty
    // group takes no separator.
    struct TBillCommandPlaces
    {
        QList<QAction*> entries;     // after 新建/保存/删除, menu and tool bar
        QList<QAction*> auditMenu;   // after 审核/作废 in 操作
        QList<QAction*> auditTools;  // after 审核/作废 on the tool bar
        QList<QList<QAction*>> work; // further groups of 操作, before 退出
        QList<QAction*> view;        // the last group of 查看
        QList<QAction*> tools;       // on the tool bar after the moving commands
    };
    // What 查找 lists: a query over the bills with their intID, the
    // condition always added, and the fields offered.
    struct TBillQuery
    {
        QString sql;
        QString fixedCondition;
        TQueryFieldList fields;
    };

    // A command of the window's own, with its menu text and button text.
    QAction* command(const QString& menuText, const QString& button, const std::function<void()>& slot);
    // The shared commands; call before command() so the window's own come
    // after them.
    void createBillCommands(const TBillCaptions& captions);
    // Lays the window out: the menus 操作 and 查看, the tool bar, the body
    // and the status line with its text. Answers the body's layout.
    QVBoxLayout* buildFrame(const TBillCommandPlaces& own, const QString& status);
    QMenuBar* menus() const { return m_menuBar; }
    // The big caption of the bill.
    static QLabel* titleLabel(const QString& text, QWidget* parent);
    // The title band: caption, the 已审 and 作废 stamps (hidden) and the
    // bill number.
    static QHBoxLayout* titleBand(QLabel* title, QWidget* parent, QLabel*& code, QLabel*& audited,
                                  QLabel*& voided);
    // A cell being typed counts as typed.
    static void commitTypedCell(QAbstractItemView* grid);
    // The editor of the grid's current cell closed through the grid, its
    // text not handed to the cell; answers that text (empty without one).
    static QString dropTypedCell(QAbstractItemView* grid);
    // The bill date box shows an empty text while the window holds no bill
    // (before 新增, or when there is no bill to show).
    static void allowNoBillDate(QDateTimeEdit* box);
    // The bill's date in its box; an invalid date (no bill) leaves it empty.
    static void showBillDate(QDateTimeEdit* box, const QDateTime& date);
    // Yes to a question with Yes and No.
    static bool confirmed(const QString& question);
    // Where only the bills of the business day may be voided, says so for a
    // bill of another day.
    static bool voidDayAllowed(const QDate& billDate);

    // Runs a command of the window; a failure is shown (after the prefix)
    // and answers false. A save refused because the bill changed elsewhere
    // is shown as refusedElsewhere() shows it.
    bool run(const std::function<void()>& command, const QString& prefix = QString());
    // When the failure is a save refused because another workstation
    // changed or deleted the bill since the window loaded it: the edits are
    // dropped, the window shows the bill as it is stored now (an empty sheet
    // when it is gone) and then the message naming what changed; true.
    // False, showing nothing, for any other failure.
    bool refusedElsewhere(const std::exception& failure);
    // After the pending-change question, loads the bill the query names.
    void moveTo(const std::function<int()>& billId);
    // Notes an edit of the sheet.
    void markChanged();
    // The sheet now holds a new bill that nothing was typed into yet.
    void startNewBill();

    void showEvent(QShowEvent* event) override;
    // Once, when first shown: the lookups and the first bill.
    virtual void firstShown() = 0;
    // Shows a stored bill (查找's 查看).
    virtual void openBill(int billId) = 0;
    // Shows the current bill again as it is stored, without asking about
    // the edits.
    virtual void showStoredBill() = 0;
    virtual TBillQuery findQuery() const = 0;
    // Whether 查找 may start a new bill.
    virtual bool canCreate() const { return !m_readOnlyRight; }
    // The bill number a 转到 asks for; empty when cancelled.
    virtual QString askBillCode();
    virtual QString saveQuestion() const;
    // The save the pending-change question asks for.
    virtual bool saveBeforeLeaving() { return Save(); }
    // The enabled commands after an edit.
    virtual void updateActions() {}

    int m_openId = 0;
    bool m_readOnlyRight = false;
    int m_state = Browsing;
    bool m_hasBill = false;
    bool m_locked = false;
    bool m_filling = false;

private:
    // Something was typed into the new bill since startNewBill().
    bool m_newBillEdited = false;
    QMenuBar* m_menuBar = nullptr;
    IMessenger::Icon m_errorIcon = IMessenger::Information;
    bool m_shown = false;
};
