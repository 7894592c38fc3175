/*
 * Runs the SMS send dialog, which is either browsing or composing, as held in m_compose. While
 * browsing, the current history row fills the text and number boxes; while composing, the history
 * grid is locked and the boxes belong to the new message. Commands started from the buttons pass
 * through runCommand, so a failed check reports itself by raising an error that ends up in a
 * message box. Prepare has to run before the dialog is shown: it fills the number sources, loads
 * the history and starts a delayed account refresh. Send checks the account and input, sends,
 * records the message, reloads the history and returns to browsing.
 */
#include "fm_SMSOperateDlg3.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/dm_Common.h"
#include "online/RecordTable.h"
#include "online/dm_CSSMS.h"
#include "online/ui/fm_SMSAccountDayChangeDetails.h"
#include "online/ui/fm_SMSContentDraft.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

Tfm_SMSOperateDlg3* fm_SMSOperateDlg3 = nullptr;

namespace {

// Asks dm_Common on each call instead of keeping a connection. dm_Common is used unchecked, so it
// has to exist before the history is loaded, cleared or appended to.
QSqlDatabase historyConnectionSmsDlg()
{
    return dm_Common->Connection();
}

// The question Send asks for long number lists. Line breaks are fixed in the text, and the empty
// entry leaves a blank line between the question and its explanation.
QString longWarningSmsDlg()
{
    const QStringList lines{
        QStringLiteral("短信群发之前已发送过测试短信并且已经收到了是吗 ?"),
        QString(),
        QStringLiteral("因为收到不期望的短信很多人会进行投诉，所以国家的有关方面会对短信内容进"),
        QStringLiteral("行过滤，过滤一般是依据短信内容中是否存在某些关键词（如“咨询”“赠送”"),
        QStringLiteral("等等）。短信一旦被过滤，即便发送成功对方也无法收到费用照样扣除，因此在"),
        QStringLiteral("群发之前务必进行试发测试，也就是给自己或临近的人发一条，看能不能收到，"),
        QStringLiteral("如果收到了再群发相同的内容，如果没收到可以调整一下短信内容更换比较敏感"),
        QStringLiteral("的词汇或用符号将敏感词隔断。如果有条件可以分别找一个移动号码和一个联通"),
        QStringLiteral("号码进行试发测试，因为有时一个地方移动和联通过滤的关键词集都不完全一样"),
        QStringLiteral("，请谨慎行事，如果一次发送给很多号码尤其要谨慎。")};
    return lines.join(QLatin1Char('\n'));
}

// Gives an editable box the normal Base colour and a locked one the Button colour. Both come from
// the application palette, because the widget's own Base has been overwritten by earlier calls and
// could not be used to restore the normal look.
void setBoxColourSmsDlg(QWidget* w, bool window)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, window ? QApplication::palette().color(QPalette::Base)
                                      : QApplication::palette().color(QPalette::Button));
    w->setPalette(p);
}

} // namespace

// Builds the widgets in browsing state without touching the database or the SMS client. Until
// loadHistory succeeds, the first status panel shows its caption without a number.
Tfm_SMSOperateDlg3::Tfm_SMSOperateDlg3(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("短信发送"));
    auto* main = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* accountBox = new QVBoxLayout;
    auto* a1 = new QHBoxLayout;
    a1->addWidget(new QLabel(QStringLiteral("账户状态："), this));
    m_account = new QLabel(QStringLiteral("客户尚未登录"), this);
    a1->addWidget(m_account);
    a1->addStretch();
    auto* a2 = new QHBoxLayout;
    a2->addWidget(new QLabel(QStringLiteral("剩余短信："), this));
    m_surplus = new QLabel(QStringLiteral("0 条"), this);
    a2->addWidget(m_surplus);
    a2->addStretch();
    accountBox->addLayout(a1);
    accountBox->addLayout(a2);
    top->addLayout(accountBox, 1);
    auto* logBox = new QVBoxLayout;
    logBox->addWidget(new QLabel(QStringLiteral("操作信息"), this));
    m_log = new QPlainTextEdit(this);
    m_log->setReadOnly(true);
    m_log->setMaximumHeight(80);
    logBox->addWidget(m_log);
    top->addLayout(logBox, 2);
    main->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral(" 短信发送历史"), this));
    m_historyModel = new QStandardItemModel(0, 3, this);
    m_historyModel->setHorizontalHeaderLabels(
        {QStringLiteral("发送时间"), QStringLiteral("接收者数"), QStringLiteral("内容")});
    m_grid = new QTableView(this);
    m_grid->setModel(m_historyModel);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 120);
    m_grid->setColumnWidth(1, 60);
    left->addWidget(m_grid, 2);

    auto* numbersGroup = new QGroupBox(QStringLiteral("发送目的号码集合"), this);
    auto* nl = new QVBoxLayout(numbersGroup);
    m_numbers = new QListWidget(numbersGroup);
    nl->addWidget(m_numbers);
    auto* k = new QHBoxLayout;
    m_kind = new QComboBox(numbersGroup);
    m_addKind = new QPushButton(QStringLiteral("添加号码"), numbersGroup);
    m_import = new QPushButton(QStringLiteral("导入号码"), numbersGroup);
    k->addWidget(m_kind, 1);
    k->addWidget(m_addKind);
    k->addWidget(m_import);
    nl->addLayout(k);
    auto* e = new QHBoxLayout;
    m_numberEdit = new QLineEdit(numbersGroup);
    m_addNumber = new QPushButton(QStringLiteral("添加指定号码"), numbersGroup);
    e->addWidget(m_numberEdit, 1);
    e->addWidget(m_addNumber);
    nl->addLayout(e);
    auto* c = new QHBoxLayout;
    m_clearAll = new QPushButton(QStringLiteral("清除全部号码"), numbersGroup);
    m_clearCurrent = new QPushButton(QStringLiteral("清除当前号码"), numbersGroup);
    c->addWidget(m_clearAll);
    c->addWidget(m_clearCurrent);
    c->addStretch();
    nl->addLayout(c);
    left->addWidget(numbersGroup, 3);
    body->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    auto* rb = new QHBoxLayout;
    m_draft = new QPushButton(QStringLiteral("起草短信"), this);
    m_send = new QPushButton(QStringLiteral("发送短信"), this);
    m_cancelDraft = new QPushButton(QStringLiteral("取消起草"), this);
    rb->addWidget(m_draft);
    rb->addWidget(m_send);
    rb->addWidget(m_cancelDraft);
    right->addLayout(rb);
    auto* rb2 = new QHBoxLayout;
    m_clearHistory = new QPushButton(QStringLiteral("清除历史"), this);
    m_resend = new QPushButton(QStringLiteral("短信重发"), this);
    m_drafts = new QPushButton(QStringLiteral("短信草稿"), this);
    rb2->addWidget(m_clearHistory);
    rb2->addWidget(m_resend);
    rb2->addWidget(m_drafts);
    right->addLayout(rb2);
    m_contentCaption = new QLabel(QStringLiteral(" 短信内容(内容在64字以内)"), this);
    right->addWidget(m_contentCaption);
    m_content = new QPlainTextEdit(this);
    right->addWidget(m_content, 1);
    m_dayChanges = new QPushButton(QStringLiteral("查看日短信账户变化明细"), this);
    m_dayChanges->setEnabled(false);
    right->addWidget(m_dayChanges);
    body->addLayout(right, 2);
    main->addLayout(body, 1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(status);
        status->addWidget(panel, 1);
        m_statusPanels << panel;
    }
    main->addWidget(status);

    // A delayed one-shot, started at the end of Prepare. Execute enters the modal loop right after
    // that, so the account query fires from inside the loop and does not hold up the opening of
    // the dialog.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(100);
    connect(m_refreshTimer, &QTimer::timeout, this, &Tfm_SMSOperateDlg3::refreshAccount);

    // Routes a button to a member command through runCommand, so an exception from the command is
    // caught there and does not escape into Qt's event loop.
    const auto bind = [this](QPushButton* b, void (Tfm_SMSOperateDlg3::*command)()) {
        connect(b, &QPushButton::clicked, this,
                [this, command] { runCommand([this, command] { (this->*command)(); }); });
    };
    bind(m_draft, &Tfm_SMSOperateDlg3::Draft);
    bind(m_cancelDraft, &Tfm_SMSOperateDlg3::CancelDraft);
    bind(m_addNumber, &Tfm_SMSOperateDlg3::AddNumber);
    bind(m_addKind, &Tfm_SMSOperateDlg3::AddKindNumbers);
    bind(m_clearCurrent, &Tfm_SMSOperateDlg3::RemoveCurrentNumber);
    bind(m_clearAll, &Tfm_SMSOperateDlg3::RemoveAllNumbers);
    bind(m_drafts, &Tfm_SMSOperateDlg3::ChooseDraft);
    bind(m_resend, &Tfm_SMSOperateDlg3::Resend);
    bind(m_clearHistory, &Tfm_SMSOperateDlg3::ClearHistory);
    bind(m_dayChanges, &Tfm_SMSOperateDlg3::ShowDayChanges);
    bind(m_send, &Tfm_SMSOperateDlg3::Send);
    connect(m_numberEdit, &QLineEdit::returnPressed, this, [this] { runCommand([this] { AddNumber(); }); });
    // Cancelling the file dialog gives an empty name, and then nothing is imported.
    connect(m_import, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                          QStringLiteral("电话号码列表文件(*.txt)"));
        if (!file.isEmpty())
            runCommand([this, file] { ImportNumbers(file); });
    });
    connect(m_content, &QPlainTextEdit::textChanged, this, &Tfm_SMSOperateDlg3::updateStatus);
    connect(m_numbers, &QListWidget::currentRowChanged, this, [this] { updateControls(); });
    // Must follow setModel, which installs a new selection model; a connection made earlier would
    // be tied to the old one.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // While composing, a row change must not replace the text and numbers being
                // prepared.
                if (!m_compose && current.isValid())
                    ShowHistoryRow(current.row());
            });
    resize(820, 600);
    updateControls();
    updateStatus();
}

// Shows the message of a std::exception in a critical box and carries on; exceptions of other
// types pass through. Commands may therefore stop at any point by throwing, and whatever they
// changed before that stays changed.
void Tfm_SMSOperateDlg3::runCommand(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Critical);
    }
}

// Puts the dialog back into browsing and refills everything that can differ between two openings,
// since the same dialog object is used again.
void Tfm_SMSOperateDlg3::Prepare()
{
    m_compose = false;
    m_kind->clear();
    if (AddKindHandler) {
        // The handler is asked with 0, 1, 2 and so on until it returns an id below 1. Ids 3, 7, 0
        // give two entries carrying 3 and 7 as item data; a handler that never returns less than 1
        // would keep this loop running.
        for (int i = 0;; ++i) {
            QString caption;
            const int id = AddKindHandler(i, caption);
            if (id < 1)
                break;
            m_kind->addItem(caption, id);
        }
    }
    // With no kinds the index is -1, which AddKindNumbers takes as nothing to add.
    m_kind->setCurrentIndex(m_kind->count() > 0 ? 0 : -1);
    loadHistory();
    // loadHistory blocks the selection signals, so the boxes have to be filled explicitly here.
    ShowHistoryRow(currentHistoryRow());
    updateControls();
    updateStatus();
    m_refreshTimer->start();
}

// An error in Prepare is shown by runCommand, and the dialog still opens afterwards.
void Tfm_SMSOperateDlg3::Execute()
{
    runCommand([this] { Prepare(); });
    exec();
}

// Reads the history anew and rebuilds the grid so that grid row n is m_history entry n;
// ShowHistoryRow depends on that match. When there are rows, the first becomes current.
void Tfm_SMSOperateDlg3::loadHistory()
{
    // Cleared before the load, so if Load throws the flag stays false and the status panel shows
    // no count.
    m_historyOpen = false;
    m_history = SmsSendHistory::Load(historyConnectionSmsDlg());
    m_historyOpen = true;
    // Removing rows and setting the current index would otherwise emit currentRowChanged and
    // overwrite the boxes halfway through the rebuild. Callers that want the row displayed call
    // ShowHistoryRow themselves.
    const QSignalBlocker block(m_grid->selectionModel());
    m_historyModel->removeRows(0, m_historyModel->rowCount());
    for (const TSmsHistoryRow& r : m_history)
        m_historyModel->appendRow(
            {new QStandardItem(r.SendTime.toString(QStringLiteral("yy-MM-dd HH:mm:ss"))),
             new QStandardItem(QString::number(r.ToCount)), new QStandardItem(r.Content)});
    if (!m_history.isEmpty())
        m_grid->setCurrentIndex(m_historyModel->index(0, 0));
}

// Falls back to the first row when the grid has no current one, and to -1 when the history is
// empty.
int Tfm_SMSOperateDlg3::currentHistoryRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.row() : (m_history.isEmpty() ? -1 : 0);
}

// Replaces the text and the number list with those of the row. A row out of range, such as the -1
// of an empty history, leaves both boxes as they are and just refreshes the status.
void Tfm_SMSOperateDlg3::ShowHistoryRow(int row)
{
    if (row >= 0 && row < m_history.size()) {
        const TSmsHistoryRow& r = m_history.at(row);
        m_content->setPlainText(r.Content);
        m_numbers->clear();
        m_numbers->addItems(r.Numbers);
    }
    updateStatus();
}

QStringList Tfm_SMSOperateDlg3::Numbers() const
{
    QStringList out;
    for (int i = 0; i < m_numbers->count(); ++i)
        out << m_numbers->item(i)->text();
    return out;
}

QStringList Tfm_SMSOperateDlg3::StatusTexts() const
{
    QStringList out;
    for (QLabel* l : m_statusPanels)
        out << l->text();
    return out;
}

// Works out what is enabled from m_compose, the history and the number list, and changes none of
// them. It can be called at any time, and has to be called after any of the three changes.
void Tfm_SMSOperateDlg3::updateControls()
{
    const bool hasRows = !m_history.isEmpty();
    m_draft->setEnabled(!m_compose);
    m_cancelDraft->setEnabled(m_compose);
    m_send->setEnabled(m_compose);
    m_clearHistory->setEnabled(!m_compose && hasRows);
    m_resend->setEnabled(!m_compose && hasRows);
    m_content->setReadOnly(!m_compose);
    setBoxColourSmsDlg(m_content, m_compose);
    m_grid->setEnabled(!m_compose);
    setBoxColourSmsDlg(m_numbers, m_compose);
    for (QWidget* w : {static_cast<QWidget*>(m_addNumber), static_cast<QWidget*>(m_import),
                       static_cast<QWidget*>(m_numberEdit), static_cast<QWidget*>(m_addKind),
                       static_cast<QWidget*>(m_kind)})
        w->setEnabled(m_compose);
    // currentRow is -1 when no entry is current, so this button needs a current entry, whereas
    // clearing the whole list just needs a non-empty one.
    m_clearCurrent->setEnabled(m_compose && m_numbers->count() > 0 && m_numbers->currentRow() >= 0);
    m_clearAll->setEnabled(m_compose && m_numbers->count() > 0);
}

void Tfm_SMSOperateDlg3::updateStatus()
{
    m_statusPanels.at(0)->setText(m_historyOpen ? QStringLiteral("历史记录数：%1").arg(m_history.size())
                                                : QStringLiteral("历史记录数："));
    m_statusPanels.at(1)->setText(QStringLiteral("目的号码数：%1").arg(m_numbers->count()));
    // Counts UTF-16 units of the untrimmed text. Send trims before it measures, so "abc" followed
    // by a space shows as 4 here but is 3 there.
    m_statusPanels.at(2)->setText(QStringLiteral("内容字数：%1").arg(m_content->toPlainText().size()));
}

// Takes the time from dm_Common when it exists and from the local clock otherwise, so logging
// works before dm_Common is created.
void Tfm_SMSOperateDlg3::LogMessage(const QString& text)
{
    LogMessageAt(dm_Common ? dm_Common->GetNow() : QDateTime::currentDateTime(), text);
}

// Appends one entry with the time in front, for example 09:05:07 followed by a space and the text.
void Tfm_SMSOperateDlg3::LogMessageAt(const QDateTime& when, const QString& text)
{
    m_log->appendPlainText(when.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + text);
}

void Tfm_SMSOperateDlg3::logError(const QString& text)
{
    LogMessage(QStringLiteral("<错误>") + text);
}

// Copies the client's login, account state, remaining count and word limit into the labels. A null
// client changes nothing.
void Tfm_SMSOperateDlg3::ShowAccountStatus(Tdm_CSSMS* sms)
{
    if (!sms)
        return;
    const auto colour = [this](const QString& text, const char* c) {
        m_account->setText(text);
        m_account->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(c)));
    };
    const int state = sms->GetAccountState();
    // The state decides the text for a logged-in client alone. A state other than 0, 1 or 2 leaves
    // the previous text and colour standing.
    if (sms->IsLoggedIn()) {
        if (state == 0)
            colour(QStringLiteral("未开通短信账户"), "red");
        else if (state == 1)
            colour(QStringLiteral("短信账户正常"), "green");
        else if (state == 2)
            colour(QStringLiteral("账户不可用"), "red");
    } else {
        colour(QStringLiteral("客户未登录"), "red");
    }
    // An unusable account (2) can still be looked up, but one that was never opened (0) cannot.
    m_dayChanges->setEnabled(sms->IsLoggedIn() && (state == 1 || state == 2));
    m_surplus->setText(QString::number(sms->GetSurplus()) + QStringLiteral(" 条"));
    m_contentCaption->setText(QStringLiteral(" 短信内容(内容在 ") + QString::number(sms->GetMaxWords()) +
                              QStringLiteral(" 字以内)"));
}

// Runs from the timer and not through runCommand, so it catches errors itself. They go to the log
// box, and no message box interrupts the operator who has just opened the dialog.
void Tfm_SMSOperateDlg3::refreshAccount()
{
    m_refreshTimer->stop();
    if (!dm_CSSMS)
        return;
    try {
        dm_CSSMS->RefreshAccountStatus();
    } catch (const std::exception& e) {
        logError(ErrorText(e));
    }
}

// The flag is set first because updateControls reads it. Entering and leaving compose mode after
// Prepare goes through here, which keeps the flag and the controls in step.
void Tfm_SMSOperateDlg3::setComposing(bool on)
{
    m_compose = on;
    updateControls();
    updateStatus();
}

// Empties the boxes before switching mode, so updateControls already sees an empty number list and
// keeps both clear buttons disabled.
void Tfm_SMSOperateDlg3::Draft()
{
    m_content->clear();
    m_numbers->clear();
    m_numberEdit->clear();
    setComposing(true);
    m_content->setFocus();
}

// Drops the draft by showing the current history row again.
void Tfm_SMSOperateDlg3::CancelDraft()
{
    setComposing(false);
    ShowHistoryRow(currentHistoryRow());
}

void Tfm_SMSOperateDlg3::AddNumber()
{
    const QString number = m_numberEdit->text().trimmed();
    if (number.isEmpty())
        RaiseError(QStringLiteral("未设置手机号码"));
    // A number already listed is made current instead of being added twice; the typed text then
    // stays in the edit.
    for (int i = 0; i < m_numbers->count(); ++i) {
        if (m_numbers->item(i)->text() == number) {
            m_numbers->setCurrentRow(i);
            updateControls();
            return;
        }
    }
    m_numbers->addItem(m_numberEdit->text());
    m_numberEdit->clear();
    updateControls();
    updateStatus();
}

// Adds one entry per line of the file, after those already listed and without looking for
// duplicates. If the file cannot be opened, the error is raised before the list is touched.
void Tfm_SMSOperateDlg3::ImportNumbers(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        RaiseError(QStringLiteral("无法打开文件 %1").arg(file));
    QTextStream in(&f);
    while (!in.atEnd())
        m_numbers->addItem(in.readLine());
    updateControls();
    updateStatus();
}

void Tfm_SMSOperateDlg3::AddKindNumbers()
{
    if (m_kind->currentIndex() < 0 || !PhoneListHandler)
        return;
    // The item data is the kind id that Prepare stored with the caption.
    const QStringList found = PhoneListHandler(m_kind->currentData().toInt());
    QStringList present = Numbers();
    for (const QString& n : found) {
        if (present.contains(n))
            continue;
        // Growing the list as entries are added also catches repeats within the handler's own
        // result: with A listed and A, B, B returned, just one B is added.
        present << n;
        m_numbers->addItem(n);
    }
    updateControls();
    updateStatus();
}

void Tfm_SMSOperateDlg3::RemoveCurrentNumber()
{
    const int row = m_numbers->currentRow();
    // takeItem removes the entry from the list and hands its ownership to the caller, so it has to
    // be deleted here.
    if (row >= 0)
        delete m_numbers->takeItem(row);
    updateControls();
    updateStatus();
}

void Tfm_SMSOperateDlg3::RemoveAllNumbers()
{
    m_numbers->clear();
    updateControls();
    updateStatus();
}

// Passes the mode on, so a text can be chosen just while composing. A blank result, as after
// closing without a choice, leaves the content alone; otherwise the trimmed text replaces it
// entirely.
void Tfm_SMSOperateDlg3::ChooseDraft()
{
    const QString chosen = Tfm_SMSContentDraft::Execute(m_compose);
    if (!chosen.trimmed().isEmpty())
        m_content->setPlainText(chosen.trimmed());
}

// Opens compose mode with the current history row as its starting text and numbers; nothing is
// sent until Send is used.
void Tfm_SMSOperateDlg3::Resend()
{
    if (Messenger().ask(QStringLiteral("确认重发此短信 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    const int row = currentHistoryRow();
    setComposing(true);
    ShowHistoryRow(row);
    m_numberEdit->clear();
    // setComposing judged the clear buttons before ShowHistoryRow refilled the number list, so
    // they are judged again.
    updateControls();
    m_content->setFocus();
}

void Tfm_SMSOperateDlg3::ClearHistory()
{
    if (Messenger().ask(QStringLiteral("确定清除全部发送短信历史记录 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    SmsSendHistory::Clear(historyConnectionSmsDlg());
    // Reloading brings m_history and the grid in line with the table, and an empty result disables
    // clearing and resending.
    loadHistory();
    updateControls();
    updateStatus();
}

// The details are loaded into the client first and then displayed from there. dm_CSSMS is used
// unchecked; the button is enabled by ShowAccountStatus, which needs a client.
void Tfm_SMSOperateDlg3::ShowDayChanges()
{
    dm_CSSMS->LoadAccountDayChangeDetails();
    Tfm_SMSAccountDayChangeDetails::Execute(dm_CSSMS->AccountDayChangeDetails());
}

// Checks in order: the size of the list, the login, the account state, the text, the numbers, and
// last the operator's confirmation. Until that is given nothing is sent or recorded, and the
// dialog stays in compose mode.
void Tfm_SMSOperateDlg3::Send()
{
    QStringList numbers = Numbers();
    // 99 numbers pass without this question, 100 bring it up.
    if (numbers.size() >= 100 &&
        Messenger().ask(longWarningSmsDlg(), IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    Tdm_CSSMS* sms = dm_CSSMS;
    if (!sms)
        RaiseError(QStringLiteral("客户尚未登录 !"));
    // Not logged in (the login when the dialog opened failed): log in now,
    // so that the operator reads why it fails (a service that cannot be
    // reached names its server and what to check).
    if (!sms->IsLoggedIn()) {
        try {
            sms->Login();
            sms->RefreshAccountStatus();
        } catch (const std::exception& e) {
            // Logged and then passed on, so the reason stays readable in the log after
            // runCommand's message box is closed.
            logError(ErrorText(e));
            throw;
        }
    }
    // Login may return without throwing and still leave the client logged out.
    if (!sms->IsLoggedIn())
        RaiseError(QStringLiteral("客户尚未登录 !"));
    // Only state 1 goes on. Cases 0 and 2 have no break because RaiseError leaves by throwing; an
    // unknown state ends the command without a message.
    switch (sms->GetAccountState()) {
    case 1:
        break;
    case 0:
        RaiseError(QStringLiteral("短信账户尚未开通 !"));
    case 2:
        RaiseError(QStringLiteral("短信账户不可用"));
    default:
        return;
    }
    // The trimmed text is what gets measured, sent and stored in the history.
    const QString content = m_content->toPlainText().trimmed();
    if (content.isEmpty())
        RaiseError(QStringLiteral("尚未填写短信内容"));
    if (numbers.isEmpty())
        RaiseError(QStringLiteral("尚未设置接收短信的手机号码"));
    const int maxWords = sms->GetMaxWords();
    // Exceeding the limit changes the question but does not forbid sending. With a limit of 64, a
    // text of 64 gets the plain question and one of 65 the warning about being split and charged
    // as several.
    const QString question =
        content.size() > maxWords
            ? QStringLiteral("短信字数已超出") + QString::number(maxWords) +
                  QStringLiteral("个字如果发送将被切割成多条短信并产生多条的费用，确定要发送 ?")
            : QStringLiteral("确认发送发出短信 ?");
    if (Messenger().ask(question, IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;

    LogMessage(QStringLiteral("开始发送短信..."));
    int accepted = 0;
    int points = 0;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The call works on its own list, so the history entry and the totals below rest on the
        // numbers as entered.
        QStringList copy = numbers;
        try {
            // accepted and points are filled by the call; both start at 0, which is what the
            // summary uses if it throws before setting them.
            sms->SendSMSToList(QStringLiteral("MsgCate=1"), copy, content, accepted, points);
        } catch (const std::exception& e) {
            logError(ErrorText(e));
        }
        // Every override cursor needs one restore. The handler above does not rethrow, so a failed
        // send also gets here.
        QApplication::restoreOverrideCursor();
    }
    const QDateTime now = dm_Common->GetNow();
    // Reached after a logged send failure too, with the complete number list and not just the
    // accepted ones.
    SmsSendHistory::Append(historyConnectionSmsDlg(), now, content, numbers);
    loadHistory();
    // With 10 numbers and 8 accepted, the second form reports 8 sent and 2 not sent.
    if (accepted == numbers.size())
        LogMessage(QStringLiteral("短信已发送给 %1 个号码,消耗短信 %2 条").arg(accepted).arg(points));
    else
        LogMessage(QStringLiteral("短信已发送给 %1 个号码，有 %2 个号码未发送成功,消耗短信 %3 条")
                       .arg(accepted)
                       .arg(numbers.size() - accepted)
                       .arg(points));
    setComposing(false);
    // The reload made the first row current, and with the newest first the boxes now show the
    // message just recorded.
    ShowHistoryRow(currentHistoryRow());
}
