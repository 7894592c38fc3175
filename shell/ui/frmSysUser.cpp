/*
 * Shows the program's users in a grid and runs the actions on them: adding, viewing, disabling and
 * fingerprint enrolment. LoadUsers reads the rows into m_rows and writes them to the grid in the
 * same order, so a grid row number is also an index into m_rows; SelectedUserId and StopClick rest
 * on that. The actions on an existing user take it from the current row, and the list is reloaded
 * after the editor closes or a disable is tried. Read-only mode switches buttons off in the
 * constructor and is tested again in the handlers that change something, since these are public
 * and can be called without their buttons.
 */
#include "shell/ui/frmSysUser.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/ui/frmUserEnrollReg.h"
#include "shell/ui/frmSysUserEdit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmSysUser::TfrmSysUser(bool readOnly, QWidget* parent) : QDialog(parent), m_readOnly(readOnly)
{
    setObjectName(QStringLiteral("frmSysUser"));
    setWindowTitle(QStringLiteral("系统用户"));
    lblHeading = new QLabel(QStringLiteral("系统用户管理"), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont heading = lblHeading->font();
    heading.setPointSize(heading.pointSize() + 4);
    heading.setBold(true);
    lblHeading->setFont(heading);

    grdUsers = new QTableWidget(0, 5, this);
    grdUsers->setObjectName(QStringLiteral("grdUsers"));
    grdUsers->setHorizontalHeaderLabels({QStringLiteral("用户编码"), QStringLiteral("登陆名"),
                                         QStringLiteral("用户角色"), QStringLiteral("禁用"),
                                         QStringLiteral("用户状态")});
    grdUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    grdUsers->verticalHeader()->hide();
    grdUsers->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    chkShowStopped = new QCheckBox(QStringLiteral("包含禁用用户"), this);
    chkShowStopped->setObjectName(QStringLiteral("chkShowStopped"));
    btnAdd = new QPushButton(QStringLiteral("增加用户(&A)"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnView = new QPushButton(QStringLiteral("用户权限(&V)"), this);
    btnView->setObjectName(QStringLiteral("btnView"));
    btnStop = new QPushButton(QStringLiteral("禁用(&S)"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnEnroll = new QPushButton(QStringLiteral("指纹登记(&E)"), this);
    btnEnroll->setObjectName(QStringLiteral("btnEnroll"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFrameShape(QFrame::StyledPanel);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnView);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnEnroll);
    buttons->addStretch();
    buttons->addWidget(chkShowStopped);
    auto* body = new QHBoxLayout;
    body->addWidget(grdUsers, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addLayout(body, 1);
    layout->addWidget(lblStatus);
    resize(640, 420);

    // Without DMSys the button is hidden. With it, visibility and availability are separate
    // answers, so the button can be seen but greyed.
    btnEnroll->setVisible(DMSys && DMSys->GetEnrollEnabled());
    btnEnroll->setEnabled(DMSys && DMSys->IsEnrollAvailable());
    // This comes after the availability test above, so a read-only window switches enrolment off
    // even when it is available. btnView stays enabled and hands m_readOnly on to the editor.
    if (m_readOnly) {
        btnAdd->setEnabled(false);
        btnStop->setEnabled(false);
        btnEnroll->setEnabled(false);
    }

    connect(chkShowStopped, &QCheckBox::toggled, this, &TfrmSysUser::LoadUsers);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmSysUser::AddClick);
    connect(btnView, &QPushButton::clicked, this, &TfrmSysUser::ViewClick);
    connect(grdUsers, &QTableWidget::cellDoubleClicked, this, &TfrmSysUser::ViewClick);
    connect(btnStop, &QPushButton::clicked, this, &TfrmSysUser::StopClick);
    connect(btnEnroll, &QPushButton::clicked, this, &TfrmSysUser::EnrollClick);
    LoadUsers();
}

void TfrmSysUser::LoadUsers()
{
    // The ID is taken before m_rows is replaced, because SelectedUserId looks it up there by row
    // number. With user 7 on row 2 and a new list that has 7 on row 4, row 4 gets selected.
    const int selected = SelectedUserId();
    m_rows = TSysUserAdmin::ListUsers(chkShowStopped->isChecked());
    grdUsers->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const auto& row = m_rows.at(r);
        const QStringList cells{row.Code, row.Name, row.RoleName,
                                row.Stopped ? QStringLiteral("√") : QString(), row.State};
        for (int c = 0; c < cells.size(); ++c)
            grdUsers->setItem(r, c, new QTableWidgetItem(cells.at(c)));
        if (row.ID == selected)
            grdUsers->selectRow(r);
    }
    // Needed on the first fill, when no row is current yet. If the earlier user has left the list,
    // a row that is still current stays so and the first one is not forced.
    if (grdUsers->currentRow() < 0 && !m_rows.isEmpty())
        grdUsers->selectRow(0);
    lblStatus->setText(QStringLiteral("当前用户共有%1个！").arg(m_rows.size()));
}

int TfrmSysUser::SelectedUserId() const
{
    const int r = grdUsers->currentRow();
    // 0 stands for no selection; an empty grid has the current row -1.
    return r >= 0 && r < m_rows.size() ? m_rows.at(r).ID : 0;
}

int TfrmSysUser::ListedCount() const
{
    return int(m_rows.size());
}

void TfrmSysUser::AddClick()
{
    if (m_readOnly)
        return;
    TfrmSysUserEdit editor(TSysUserAdmin::NewUser, 0, false, this);
    editor.exec();
    // One editor session can save several new users, so the list is reloaded whatever exec
    // returned.
    LoadUsers();
}

void TfrmSysUser::ViewClick()
{
    const int id = SelectedUserId();
    if (id == 0)
        return;
    if (TSysUserAdmin::IsBuiltInUser(id)) {
        Messenger().showMessage(QStringLiteral("系统默认用户不能查看！"));
        return;
    }
    TfrmSysUserEdit editor(TSysUserAdmin::ViewUser, id, m_readOnly, this);
    editor.exec();
    // Reloaded even after a cancel, as the editor's apply button saves without closing.
    LoadUsers();
}

void TfrmSysUser::StopClick()
{
    const int id = SelectedUserId();
    if (id == 0 || m_readOnly)
        return;
    if (TSysUserAdmin::IsBuiltInUser(id)) {
        Messenger().showMessage(QStringLiteral("该用户是系统默认用户，不能禁用！"));
        return;
    }
    // A non-zero id proves that the current row lies within m_rows, so at() stays in range here.
    const QString name = m_rows.at(grdUsers->currentRow()).Name;
    if (Messenger().ask(QStringLiteral("您将把用户“%1”禁用,是否继续？").arg(name),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    if (TSysUserAdmin::CheckDisable(id, ListedCount()) == TSysUserAdmin::DisableLastUser) {
        Messenger().showMessage(QStringLiteral("您不能将系统最后一个用户禁用！"));
        return;
    }
    // A failed disable is shown as a warning and the list is reloaded all the same, so the grid
    // follows what is stored.
    try {
        TSysUserAdmin::DisableUser(id);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    LoadUsers();
}

void TfrmSysUser::EnrollClick()
{
    const int id = SelectedUserId();
    if (id == 0 || m_readOnly)
        return;
    ShowUserEnrollDialog(id, this);
}

bool TfrmSysUser::Execute(int right)
{
    // Any right other than RightWrite opens the window read only. The result is true however the
    // window was closed.
    TfrmSysUser window(right != TDMSys::RightWrite);
    window.exec();
    return true;
}
