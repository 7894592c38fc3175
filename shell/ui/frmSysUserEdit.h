#pragma once

#include "shell/SysUserAdmin.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The user editor: a new user ("新用户"), an existing one ("查看-" + name)
// with the modules it may open, or one's own password ("修改用户属性"). The
// password fields start empty and, left empty, keep the stored password.
class TfrmSysUserEdit : public QDialog
{
    Q_OBJECT
public:
    TfrmSysUserEdit(TSysUserAdmin::Mode mode, int userId, bool readOnly = false, QWidget* parent = nullptr);

    TSysUserAdmin::Mode EditMode() const { return m_mode; }
    int UserId() const { return m_user.ID; }
    // The rights grid as it stands on screen.
    QList<TSysUserAdmin::RightRow> GridRights() const;
    // Collects, checks and saves the row (and the rights grid, except for
    // one's own password); false after a message when something is wrong.
    bool SaveUser();

    void OkClick();
    void ApplyClick();

    QLineEdit* edtCode = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtFullName = nullptr;
    QLineEdit* edtDescribe = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtConfirm = nullptr;
    QLineEdit* edtQuestion = nullptr;
    QLineEdit* edtAnswer = nullptr;
    QComboBox* cmbRole = nullptr;
    QCheckBox* chkStopped = nullptr;
    QCheckBox* chkShowCost = nullptr;
    QFrame* linGrid = nullptr;
    QLabel* lblGrid = nullptr;
    QTableWidget* grdRights = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;

    // "修改密码" of the navigation page: the logged-in operator's own row,
    // after the password is confirmed.
    static void EditOwnPassword(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowUser();
    void FillRights(const QList<TSysUserAdmin::RightRow>& rights);
    void StartNewUser();
    void ToggleRight(int row, int column);
    QList<QLineEdit*> Fields() const;

    TSysUserAdmin::Mode m_mode;
    TSysUserAdmin::User m_user;
    bool m_readOnly = false;
};
