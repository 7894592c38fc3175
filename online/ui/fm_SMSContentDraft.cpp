/*
 * Edits a list of SMS drafts and can hand one text back to the caller. m_rows mirrors the grid row
 * for row and is loaded anew by reload() after each save or delete. m_editing separates browsing
 * from editing, and m_inserting marks an edit that belongs to no existing row; updateControls()
 * derives the state of the buttons, grid and text box from them. The buttons go through
 * runCommand(), which shows exceptions as messages. Code that fills the text box blocks its
 * signals, because a textChanged would otherwise count as typing.
 */
#include "fm_SMSContentDraft.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/dm_Common.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

Tfm_SMSContentDraft::Tfm_SMSContentDraft(bool allowSelect, QWidget* parent)
    : QDialog(parent), m_allowSelect(allowSelect)
{
    setWindowTitle(QStringLiteral("短信草稿"));
    auto* main = new QVBoxLayout(this);
    m_grid = new QTableWidget(0, 2, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("短信内容")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 50);
    main->addWidget(m_grid, 2);
    auto* buttons = new QHBoxLayout;
    m_new = new QPushButton(QStringLiteral("新增"), this);
    m_delete = new QPushButton(QStringLiteral("删除"), this);
    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_select = new QPushButton(QStringLiteral("选择"), this);
    for (QPushButton* b : {m_new, m_delete, m_save, m_cancel, m_select})
        buttons->addWidget(b);
    main->addLayout(buttons);
    main->addWidget(new QLabel(QStringLiteral(" 短信内容"), this));
    m_content = new QPlainTextEdit(this);
    main->addWidget(m_content, 1);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_count = new QLabel(status);
    m_length = new QLabel(status);
    status->addWidget(m_count, 1);
    status->addWidget(m_length, 1);
    main->addWidget(status);

    connect(m_new, &QPushButton::clicked, this, [this] { runCommand(&Tfm_SMSContentDraft::NewDraft); });
    connect(m_delete, &QPushButton::clicked, this, [this] { runCommand(&Tfm_SMSContentDraft::DeleteDraft); });
    connect(m_save, &QPushButton::clicked, this, [this] { runCommand(&Tfm_SMSContentDraft::SaveDraft); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { runCommand(&Tfm_SMSContentDraft::CancelEdit); });
    connect(m_select, &QPushButton::clicked, this, [this] { runCommand(&Tfm_SMSContentDraft::Select); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] {
        // The button's enabled state already combines the conditions for choosing: not editing,
        // list not empty, selection allowed.
        if (m_select->isEnabled())
            runCommand(&Tfm_SMSContentDraft::Select);
    });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] {
        if (!m_editing)
            showCurrent();
    });
    connect(m_content, &QPlainTextEdit::textChanged, this, [this] {
        // The first change that differs from the stored text starts an edit of the current row. In
        // a new draft m_editing is already set, so only the controls and the length are refreshed.
        if (!m_editing && currentRow() >= 0 && m_content->toPlainText() != m_rows.at(currentRow()).Content)
            m_editing = true;
        updateControls();
    });
    reload(0);
    resize(520, 420);
}

QString Tfm_SMSContentDraft::Execute(bool allowSelect)
{
    Tfm_SMSContentDraft dialog(allowSelect);
    dialog.exec();
    return dialog.Chosen();
}

// Takes a member pointer so that all commands share one handler; an exception must not leave a
// slot into Qt's event loop. After a failed save the reload is not reached, so the typed text and
// the editing state remain.
void Tfm_SMSContentDraft::runCommand(void (Tfm_SMSContentDraft::*command)())
{
    try {
        (this->*command)();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Critical);
    }
}

// Selects the draft with the given Id, or the first row if none matches. With Ids 4, 7 and 9,
// selectId 7 gives row 1, and 0 gives row 0. An empty list gives -1, which means no current cell.
void Tfm_SMSContentDraft::reload(int selectId)
{
    m_rows = SmsSendHistory::LoadDrafts(dm_Common->Connection());
    m_editing = false;
    m_inserting = false;
    {
        // Resizing and selecting would otherwise fire currentCellChanged in the middle of filling;
        // the single showCurrent() below does that work once the rows are complete.
        const QSignalBlocker block(m_grid);
        m_grid->setRowCount(int(m_rows.size()));
        int select = m_rows.isEmpty() ? -1 : 0;
        for (int i = 0; i < m_rows.size(); ++i) {
            // The number is the position in the list, not the Id, padded to four digits: the first
            // row shows 0001.
            m_grid->setItem(i, 0, new QTableWidgetItem(QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'))));
            m_grid->setItem(i, 1, new QTableWidgetItem(m_rows.at(i).Content));
            if (m_rows.at(i).Id == selectId)
                select = i;
        }
        m_grid->setCurrentCell(select, 0);
    }
    showCurrent();
}

int Tfm_SMSContentDraft::currentRow() const
{
    const int row = m_grid->currentRow();
    // Anything outside m_rows becomes -1, so callers can index the list after one test for a
    // negative row.
    return row >= 0 && row < m_rows.size() ? row : -1;
}

void Tfm_SMSContentDraft::showCurrent()
{
    {
        const QSignalBlocker block(m_content);
        const int row = currentRow();
        m_content->setPlainText(row >= 0 ? m_rows.at(row).Content : QString());
    }
    updateControls();
}

// Has to run after each change of m_editing or m_rows. Disabling the grid during an edit keeps the
// current row fixed, which SaveDraft relies on to find the draft being changed.
void Tfm_SMSContentDraft::updateControls()
{
    const bool empty = m_rows.isEmpty();
    m_new->setEnabled(!m_editing);
    m_delete->setEnabled(!m_editing && !empty);
    m_select->setEnabled(!m_editing && !empty && m_allowSelect);
    m_save->setEnabled(m_editing);
    m_cancel->setEnabled(m_editing);
    m_grid->setEnabled(!m_editing);
    // With no drafts there is no row that typing could belong to, so the box opens only after
    // NewDraft has set m_editing.
    m_content->setReadOnly(!m_editing && empty);
    m_count->setText(QStringLiteral("草稿数：%1").arg(m_rows.size()));
    // Counts UTF-16 units of the whole text, including what lies beyond the 255 that SaveDraft
    // keeps.
    m_length->setText(QStringLiteral("内容字数：%1").arg(m_content->toPlainText().size()));
}

QStringList Tfm_SMSContentDraft::StatusTexts() const
{
    return {m_count->text(), m_length->text()};
}

void Tfm_SMSContentDraft::NewDraft()
{
    // Both flags are set before updateControls(), which would otherwise leave the box read-only
    // for an empty list. The grid keeps its current row, and CancelEdit returns to it.
    m_editing = true;
    m_inserting = true;
    {
        const QSignalBlocker block(m_content);
        m_content->clear();
    }
    updateControls();
    m_content->setFocus();
}

void Tfm_SMSContentDraft::DeleteDraft()
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (Messenger().ask(QStringLiteral("确定删除当前短信内容草稿 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    // The Id is read from m_rows before reload() replaces the list.
    SmsSendHistory::DeleteDraft(dm_Common->Connection(), m_rows.at(row).Id);
    reload(0);
}

void Tfm_SMSContentDraft::SaveDraft()
{
    if (!m_editing)
        return;
    TSmsDraftRow r;
    // A changed draft starts as a copy of its row, so its Id and other fields are kept; a new one
    // goes out with the defaults of TSmsDraftRow.
    if (!m_inserting && currentRow() >= 0)
        r = m_rows.at(currentRow());
    // Cuts without a message: of 300 characters the first 255 are stored.
    r.Content = m_content->toPlainText().left(255);
    // The value returned by the save serves as the Id to select, so the stored draft becomes the
    // current row again.
    reload(SmsSendHistory::SaveDraft(dm_Common->Connection(), r));
}

void Tfm_SMSContentDraft::CancelEdit()
{
    // Cleared first because showCurrent() ends in updateControls(), which reads m_editing. Nothing
    // was written, so the text comes back from m_rows.
    m_editing = false;
    m_inserting = false;
    showCurrent();
}

void Tfm_SMSContentDraft::Select()
{
    const int row = currentRow();
    // Repeats the permission test of the button, so a direct call cannot choose a draft either
    // when selection is not allowed.
    if (row < 0 || !m_allowSelect)
        return;
    m_chosen = m_rows.at(row).Content;
    accept();
}
