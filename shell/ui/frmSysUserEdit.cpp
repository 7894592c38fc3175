/*
 * Edits one user in a dialog that serves a new user, an existing one or the operator's own
 * password. The constructor builds the widgets, loads m_user and the rights, then hides or
 * disables what the mode does not need. SaveUser copies the controls over a copy of m_user, has
 * TSysUserAdmin validate and save it, and keeps it as m_user only on success. The rights grid is
 * itself the store of the marks being edited: FillRights writes them, ToggleRight flips them and
 * GridRights reads them back. OkClick closes the window after a save or starts another new user,
 * while ApplyClick leaves it open.
 */
#include "shell/ui/frmSysUserEdit.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/ComboBoxPickList.h"
#include "shell/ui/PasswordDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// These texts are the state of a right, not just its display: GridRights counts a row as allowed
// only when its cell equals kAllowed.
const QString kAllowed = QStringLiteral("√");
const QString kRefused = QStringLiteral("×");

// The order must match the header labels set in the constructor. ColModule is hidden and carries
// the PurviewID as text, which is how GridRights gets the ID of a row back.
enum RightColumn
{
    ColCategory,
    ColName,
    ColAllowed,
    ColModule
};

QLineEdit* makeField(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

TfrmSysUserEdit::TfrmSysUserEdit(TSysUserAdmin::Mode mode, int userId, bool readOnly, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_readOnly(readOnly)
{
    setObjectName(QStringLiteral("frmSysUserEdit"));
    edtCode = makeField(this, "edtCode");
    edtName = makeField(this, "edtName");
    edtFullName = makeField(this, "edtFullName");
    edtDescribe = makeField(this, "edtDescribe");
    edtPassword = makeField(this, "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    edtConfirm = makeField(this, "edtConfirm");
    edtConfirm->setEchoMode(QLineEdit::Password);
    edtQuestion = makeField(this, "edtQuestion");
    edtAnswer = makeField(this, "edtAnswer");
    edtAnswer->setEchoMode(QLineEdit::Password);
    cmbRole = new QComboBox(this);
    cmbRole->setObjectName(QStringLiteral("cmbRole"));
    cmbRole->hide(); // rights do not depend on roles: every user made here is an operator
    chkStopped = new QCheckBox(QStringLiteral("帐户禁用"), this);
    chkStopped->setObjectName(QStringLiteral("chkStopped"));
    chkShowCost = new QCheckBox(QStringLiteral("是否管理成本价"), this);
    chkShowCost->setObjectName(QStringLiteral("chkShowCost"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("(1) 用户编号"), edtCode);
    form->addRow(QStringLiteral("(2) 用户名"), edtName);
    form->addRow(QStringLiteral("全名"), edtFullName);
    form->addRow(QStringLiteral("描述"), edtDescribe);
    form->addRow(QStringLiteral("密码"), edtPassword);
    form->addRow(QStringLiteral("确认密码"), edtConfirm);
    form->addRow(QStringLiteral("密码提问"), edtQuestion);
    form->addRow(QStringLiteral("提问回答"), edtAnswer);
    auto* flags = new QHBoxLayout;
    flags->addWidget(chkShowCost);
    flags->addWidget(chkStopped);
    flags->addStretch();
    form->addRow(flags);

    linGrid = new QFrame(this);
    linGrid->setObjectName(QStringLiteral("linGrid"));
    linGrid->setFrameShape(QFrame::HLine);
    linGrid->setFrameShadow(QFrame::Sunken);
    lblGrid = new QLabel(QStringLiteral("模块权限："), this);
    lblGrid->setObjectName(QStringLiteral("lblGrid"));
    grdRights = new QTableWidget(0, 4, this);
    grdRights->setObjectName(QStringLiteral("grdRights"));
    grdRights->setHorizontalHeaderLabels({QStringLiteral("模块类别"), QStringLiteral("模块名称"),
                                          QStringLiteral("允许使用"), QStringLiteral("模块")});
    grdRights->setColumnHidden(ColModule, true);
    grdRights->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRights->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRights->verticalHeader()->hide();
    grdRights->verticalHeader()->setDefaultSectionSize(22);
    grdRights->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    grdRights->setColumnWidth(ColCategory, 110);
    grdRights->setColumnWidth(ColAllowed, 70);
    connect(grdRights, &QTableWidget::cellClicked, this, &TfrmSysUserEdit::ToggleRight);

    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnApply = new QPushButton(QStringLiteral("应用(&A)"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(linGrid);
    layout->addWidget(lblGrid);
    layout->addWidget(grdRights, 1);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmSysUserEdit::OkClick);
    connect(btnApply, &QPushButton::clicked, this, &TfrmSysUserEdit::ApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSysUserEdit::reject);
    // Fields() returns the pointers as they stand, so this has to follow the creation of all the
    // edits.
    for (QLineEdit* e : Fields())
        e->installEventFilter(this);

    // The role selector offers the shown roles and starts on the operator.
    TComboBoxPickList roles(cmbRole, true);
    TSysUserAdmin::FillRoles(roles);
    // If no role has the key "3", the selector keeps the choice it had; SaveUser still falls back
    // to role 3 when the key gives no positive number.
    for (int i = 0; i < cmbRole->count(); ++i)
        if (TComboBoxPickList::KeyAt(cmbRole, i) == QLatin1String("3"))
            cmbRole->setCurrentIndex(i);

    if (mode == TSysUserAdmin::NewUser) {
        setWindowTitle(QStringLiteral("新用户"));
        btnApply->setEnabled(false);
        // User 0 is passed because a new user has no ID yet. The grid is filled here and not in
        // StartNewUser, which runs again for each further user.
        FillRights(TSysUserAdmin::LoadRights(0));
        StartNewUser();
    } else {
        // The row has to be loaded first: the title takes its name and LoadRights its ID.
        m_user = TSysUserAdmin::LoadUser(userId);
        setWindowTitle(mode == TSysUserAdmin::ViewUser ? QStringLiteral("查看-") + m_user.Name
                                                       : QStringLiteral("修改用户属性"));
        FillRights(TSysUserAdmin::LoadRights(m_user.ID));
        ShowUser();
    }

    if (mode == TSysUserAdmin::OwnPassword) {
        // The grid is hidden but was filled above, so GridRights still works in this mode and
        // SaveUser passes its rows to Save together with the mode.
        for (QWidget* w :
             std::initializer_list<QWidget*>{grdRights, lblGrid, chkShowCost, chkStopped, linGrid})
            w->hide();
        // Disabled fields are also skipped by focusNextChild, so Enter walks through the five
        // fields left open in the tab order set below.
        for (QWidget* w : std::initializer_list<QWidget*>{edtCode, edtName, cmbRole, edtDescribe})
            w->setEnabled(false);
        setTabOrder(edtPassword, edtConfirm);
        setTabOrder(edtConfirm, edtFullName);
        setTabOrder(edtFullName, edtQuestion);
        setTabOrder(edtQuestion, edtAnswer);
        resize(420, 230);
        edtPassword->setFocus();
    } else {
        resize(520, 620);
    }
    // ToggleRight and SaveUser test m_readOnly themselves, so a direct call changes nothing
    // either. The text fields are not disabled and still take typing, but it cannot be saved.
    if (m_readOnly) {
        btnOK->setEnabled(false);
        btnApply->setEnabled(false);
    }
}

QList<QLineEdit*> TfrmSysUserEdit::Fields() const
{
    return {edtCode, edtName, edtFullName, edtDescribe, edtPassword, edtConfirm, edtQuestion, edtAnswer};
}

void TfrmSysUserEdit::ShowUser()
{
    edtCode->setText(m_user.Code);
    edtName->setText(m_user.Name);
    edtFullName->setText(m_user.FullName);
    edtDescribe->setText(m_user.Describe);
    edtQuestion->setText(m_user.Question);
    chkStopped->setChecked(m_user.Stopped);
    chkShowCost->setChecked(m_user.ShowCost);
    // The stored password and answer are hashes: never shown, empty keeps them.
    edtPassword->clear();
    edtConfirm->clear();
    edtAnswer->clear();
}

void TfrmSysUserEdit::StartNewUser()
{
    // Also runs between two new users, so m_user is reset first; otherwise the previous user's
    // values would be shown and saved again. The code is set after ShowUser, which would overwrite
    // it with the blank user's code.
    m_user = TSysUserAdmin::User();
    ShowUser();
    edtCode->setText(TSysUserAdmin::NextUserCode());
    chkStopped->setChecked(false);
    edtName->setFocus();
}

void TfrmSysUserEdit::FillRights(const QList<TSysUserAdmin::RightRow>& rights)
{
    // Each row gets an item in all four columns, and that is why GridRights and ToggleRight can
    // use item() without a null test. The table owns the items and deletes those that setItem
    // replaces.
    grdRights->setRowCount(int(rights.size()));
    for (int r = 0; r < rights.size(); ++r) {
        const auto& row = rights.at(r);
        grdRights->setItem(r, ColCategory, new QTableWidgetItem(row.Category));
        grdRights->setItem(r, ColName, new QTableWidgetItem(row.Name));
        auto* mark = new QTableWidgetItem(row.Allowed ? kAllowed : kRefused);
        mark->setTextAlignment(Qt::AlignCenter);
        grdRights->setItem(r, ColAllowed, mark);
        grdRights->setItem(r, ColModule, new QTableWidgetItem(QString::number(row.PurviewID)));
    }
}

QList<TSysUserAdmin::RightRow> TfrmSysUserEdit::GridRights() const
{
    QList<TSysUserAdmin::RightRow> rights;
    for (int r = 0; r < grdRights->rowCount(); ++r) {
        TSysUserAdmin::RightRow row;
        row.PurviewID = grdRights->item(r, ColModule)->text().toInt();
        row.Category = grdRights->item(r, ColCategory)->text();
        row.Name = grdRights->item(r, ColName)->text();
        row.Allowed = grdRights->item(r, ColAllowed)->text() == kAllowed;
        rights.append(row);
    }
    return rights;
}

void TfrmSysUserEdit::ToggleRight(int row, int column)
{
    // Clicks on the category and name columns do nothing. A click on the mark changes only the
    // screen until SaveUser runs.
    if (column != ColAllowed || m_readOnly)
        return;
    QTableWidgetItem* item = grdRights->item(row, column);
    item->setText(item->text() == kAllowed ? kRefused : kAllowed);
}

bool TfrmSysUserEdit::SaveUser()
{
    if (m_readOnly)
        return false;
    // Working on a copy leaves m_user as last loaded or saved when validation or Save fails. It
    // also carries over values that no control shows, such as the ID.
    TSysUserAdmin::User user = m_user;
    user.Code = edtCode->text();
    user.Name = edtName->text();
    user.FullName = edtFullName->text();
    user.Describe = edtDescribe->text();
    user.Question = edtQuestion->text();
    user.Stopped = chkStopped->isChecked();
    user.ShowCost = chkShowCost->isChecked();
    // The hidden selector stands on the operator: it decides the role of new
    // users only; a stored user keeps its role.
    if (m_mode == TSysUserAdmin::NewUser)
        user.RoleID = TComboBoxPickList::KeyAt(cmbRole, cmbRole->currentIndex()).toInt();
    // toInt gives 0 for a key that is no number, so a missing choice ends up as role 3 here. A
    // stored role of 0 or less is replaced in the same way.
    if (user.RoleID <= 0)
        user.RoleID = 3;
    const TSysUserAdmin::Secrets secrets{edtPassword->text(), edtConfirm->text(), edtAnswer->text()};
    // An empty text means that nothing is wrong. The check comes before Save, so refused input
    // stays on screen and is not written.
    const QString problem = TSysUserAdmin::Validate(user, m_mode, secrets);
    if (!problem.isEmpty()) {
        Messenger().showMessage(problem);
        return false;
    }
    try {
        TSysUserAdmin::Save(user, m_mode, secrets, GridRights());
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return false;
    }
    m_user = user;
    // Cleared once stored, so a second save from the same open window passes these fields empty
    // and does not set the password or answer again.
    edtPassword->clear();
    edtConfirm->clear();
    edtAnswer->clear();
    return true;
}

void TfrmSysUserEdit::OkClick()
{
    // A refused save keeps the window open with what was typed.
    if (!SaveUser())
        return;
    if (m_mode != TSysUserAdmin::NewUser) {
        accept();
        return;
    }
    if (Messenger().ask(QStringLiteral("增加新用户成功!是否继续增加新用户?"),
                        IMessenger::Yes | IMessenger::No) == IMessenger::Yes) {
        StartNewUser(); // the grid's marks stay for the next user
        return;
    }
    accept();
}

void TfrmSysUserEdit::ApplyClick()
{
    // A new user is saved through OkClick alone, which goes on to ask whether another one follows.
    if (m_mode == TSysUserAdmin::NewUser)
        return;
    if (SaveUser())
        btnApply->setEnabled(false);
}

bool TfrmSysUserEdit::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys with Shift, Ctrl or Alt keep their usual meaning, so Shift+Right still selects text.
    // The keypad flag is masked out because the keypad's Enter carries it.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QDialog::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The key is swallowed while the code or name is blank, so the focus stays there. Passing
        // Enter on would let the dialog press its default button, which is also why the normal
        // case below returns true.
        if ((edit == edtCode || edit == edtName) && edit->text().trimmed().isEmpty())
            return true;
        focusNextChild();
        return true;
    case Qt::Key_Left:
        // Only the code field uses plain arrows inside its text, and the focus leaves it at the
        // edges. With the code "012", Right at position 1 moves the cursor to 2, while at position
        // 3, the text size, it goes to the next field. In the other fields a plain arrow changes
        // the field at once.
        if (edit == edtCode && (edit->cursorPosition() != 0 || edit->hasSelectedText()))
            break;
        focusPreviousChild();
        return true;
    case Qt::Key_Right:
        if (edit == edtCode && (edit->cursorPosition() != edit->text().size() || edit->hasSelectedText()))
            break;
        focusNextChild();
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSysUserEdit::EditOwnPassword(QWidget* parent)
{
    // Returns without a message when nobody is logged in, as there is then no own row to edit.
    if (!DMSys || !DMSys->CurrentUser().IsLoggedIn())
        return;
    // An operator without a password sets one without being asked.
    if (!ConfirmCurrentUserPassword(parent))
        return;
    const int userId = DMSys->CurrentUser().UserID.toInt();
    TfrmSysUserEdit editor(TSysUserAdmin::OwnPassword, userId, false, parent);
    // After OK the current operator is copied, given the new question and set back, so the running
    // session matches the saved row without a new login. The edit can still be read because the
    // editor lives until the end of this block.
    if (editor.exec() == QDialog::Accepted) {
        TCurrentUser current = DMSys->CurrentUser();
        current.Question = editor.edtQuestion->text();
        DMSys->SetCurrentUser(current);
    }
}
