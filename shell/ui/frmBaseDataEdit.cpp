/*
 * Adds or changes one entry of a base-data branch. The constructor builds the fields, then either
 * asks the dictionary for a fresh entry or loads the one with the given id; m_entry holds that
 * record and m_mode decides whether it may be saved. Save copies the fields into m_entry, passes
 * it to the dictionary and reads the code and id back, and callers learn the outcome through
 * SavedId. An event filter on the input fields turns Enter and the arrow keys into focus moves.
 */
#include "shell/ui/frmBaseDataEdit.h"

#include "core/CommonFunctions.h"
#include "core/DMSys.h"
#include "core/Messenger.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// The mode stays ModeNone until startNew or a successful load changes it. When the id isn't found
// the dialog can still be shown, but its fields stay empty and Save refuses at once.
TfrmBaseDataEdit::TfrmBaseDataEdit(const QString& branchName, int parentId, const QString& parentCode, int id,
                                   QWidget* parent)
    : QDialog(parent), m_dict(DMSys->Connection()), m_parentId(parentId), m_parentCode(parentCode)
{
    setObjectName(QStringLiteral("frmBaseDataEdit"));
    setWindowTitle(QStringLiteral("基础数据对话框"));
    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(branchName, this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 4);
    tf.setBold(true);
    title->setFont(tf);
    root->addWidget(title);
    auto* form = new QFormLayout();
    auto red = [this](const QString& caption) {
        auto* l = new QLabel(caption, this);
        l->setStyleSheet(QStringLiteral("color: red;"));
        return l;
    };
    m_parentCodeEdit = new QLineEdit(this);
    m_parentCodeEdit->setObjectName(QStringLiteral("edtParentCode"));
    m_parentCodeEdit->setEnabled(false);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edtCode"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtName"));
    m_shortCode = new QLineEdit(this);
    m_shortCode->setObjectName(QStringLiteral("edtShortCode"));
    m_showNo = new QSpinBox(this);
    m_showNo->setObjectName(QStringLiteral("edtShowNO"));
    m_showNo->setRange(0, 999999);
    m_stopped = new QCheckBox(QStringLiteral("禁用"), this);
    m_stopped->setObjectName(QStringLiteral("chkStoped"));
    form->addRow(QStringLiteral("上级编码"), m_parentCodeEdit);
    form->addRow(red(QStringLiteral("编码")), m_code);
    form->addRow(red(QStringLiteral("名称")), m_name);
    form->addRow(QStringLiteral("简码"), m_shortCode);
    form->addRow(QStringLiteral("序号"), m_showNo);
    form->addRow(QString(), m_stopped);
    root->addLayout(form);
    auto* note = new QLabel(QStringLiteral("注：红色字是必输项"), this);
    note->setStyleSheet(QStringLiteral("color: red;"));
    root->addWidget(note);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* apply = new QPushButton(QStringLiteral("应用(&A)"), this);
    apply->setObjectName(QStringLiteral("btnApply"));
    for (auto* b : {ok, cancel, apply}) {
        // Enter moves between the fields here, so no button may become the automatic default that
        // a dialog presses on Enter.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] {
        // Must be read before Save, which leaves the stored id in m_entry. If a new entry is saved
        // as id 12, a fresh one is started and SavedId stays 12; an existing entry simply remains
        // open.
        const bool wasNew = m_entry.Id == 0;
        if (Save() && wasNew)
            startNew();
    });
    // The short code follows the typed name.
    connect(m_name, &QLineEdit::textEdited, this, &TfrmBaseDataEdit::updateShortCode);
    // textEdited reports typing only, not text set by code, so the short code is derived once more
    // when the name field is left.
    connect(m_name, &QLineEdit::editingFinished, this, &TfrmBaseDataEdit::updateShortCode);

    // This order is the path that Enter and the arrow keys follow. The parent code is disabled and
    // therefore not part of it.
    m_order = {m_code, m_name, m_shortCode, m_showNo, m_stopped};
    for (QWidget* w : m_order)
        w->installEventFilter(this);

    m_parentCodeEdit->setText(parentCode);
    if (id == 0) {
        startNew();
    } else {
        const auto entry = m_dict.Load(id);
        if (!entry) {
            Messenger().showMessage(QStringLiteral("未找到对应的项目！"));
            return;
        }
        m_entry = *entry;
        m_mode = ModeEdit;
        showEntry(m_entry);
    }
}

TfrmBaseDataEdit::~TfrmBaseDataEdit() = default;

// Replaces the whole record, so that after "应用" the next Save doesn't write over the entry just
// stored.
void TfrmBaseDataEdit::startNew()
{
    m_entry = m_dict.NewEntry(m_parentId, m_parentCode);
    m_mode = ModeNew;
    showEntry(m_entry);
    m_name->setFocus();
}

void TfrmBaseDataEdit::showEntry(const TBaseDataDict::TEntry& e)
{
    m_code->setText(e.Code);
    m_name->setText(e.Name);
    m_shortCode->setText(e.ShortCode);
    m_showNo->setValue(e.ShowNo);
    m_stopped->setChecked(e.Stopped);
}

void TfrmBaseDataEdit::updateShortCode()
{
    m_shortCode->setText(GetPinyinInitials(m_name->text()));
}

// Refuses silently in ModeNone. ModeSaved is accepted too, so an entry can be applied, changed and
// applied again. On failure the typed values stay in the fields and m_savedId keeps its earlier
// value.
bool TfrmBaseDataEdit::Save()
{
    if (m_mode != ModeNew && m_mode != ModeEdit && m_mode != ModeSaved)
        return false;
    m_entry.Code = m_code->text();
    m_entry.Name = m_name->text();
    m_entry.ShortCode = m_shortCode->text();
    m_entry.ShowNo = m_showNo->value();
    m_entry.Stopped = m_stopped->isChecked();
    try {
        m_dict.Save(m_entry);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        // The exception carries only a text, so the cause is found by comparing it with the
        // dictionary's own messages. A missing or used code and a missing name put the focus on
        // their field; system data sets ModeNone, which blocks further saves.
        if (message == TBaseDataDict::EmptyCodeText() || message == TBaseDataDict::CodeUsedText())
            m_code->setFocus();
        else if (message == TBaseDataDict::EmptyNameText())
            m_name->setFocus();
        else if (message == TBaseDataDict::SystemDataText())
            m_mode = ModeNone;
        Messenger().showMessage(message);
        return false;
    }
    // Shows the code as the dictionary left it in the record.
    m_code->setText(m_entry.Code);
    m_savedId = m_entry.Id;
    m_mode = ModeSaved;
    return true;
}

bool TfrmBaseDataEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_shortCode && event->type() == QEvent::FocusIn)
        updateShortCode();
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int index = int(m_order.indexOf(qobject_cast<QWidget*>(watched)));
    if (index < 0)
        return QDialog::eventFilter(watched, event);
    // Returns true even when the target is out of range: Enter on the check box, index 4, asks for
    // 5, so the focus stays and the key is consumed.
    auto moveTo = [this](int i) {
        if (i >= 0 && i < m_order.size())
            m_order[i]->setFocus();
        return true;
    };
    auto* edit = qobject_cast<QLineEdit*>(watched);
    auto* spin = qobject_cast<QSpinBox*>(watched);
    // A spin box keeps its text cursor in an inner line edit, which the arrow tests below need.
    if (spin)
        edit = spin->findChild<QLineEdit*>();
    const bool isBox = watched == m_stopped;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // An empty code or name holds the focus: the key is swallowed without a move.
        if ((watched == m_code || watched == m_name) && edit->text().trimmed().isEmpty())
            return true;
        if (watched == m_name)
            updateShortCode();
        return moveTo(index + 1);
    case Qt::Key_Left:
        // Left leaves a text field only from its very start and with nothing selected; otherwise
        // the key keeps its usual editing meaning. The check box has no cursor, so it always
        // moves.
        if (isBox || (edit && edit->cursorPosition() == 0 && !edit->hasSelectedText()))
            return moveTo(index - 1);
        break;
    case Qt::Key_Right:
        if (isBox || (edit && edit->cursorPosition() == edit->text().size() && !edit->hasSelectedText()))
            return moveTo(index + 1);
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
