#pragma once

#include "shell/SysUserAdmin.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

// "系统用户": the operators of the program, with their roles and states.
// Users are added and opened in the user editor, disabled (never deleted)
// and given their fingerprints here. With a read-only right the list and
// the editor only show.
class TfrmSysUser : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSysUser(bool readOnly = false, QWidget* parent = nullptr);

    void LoadUsers();
    int SelectedUserId() const;
    int ListedCount() const;

    void AddClick();
    void ViewClick();
    void StopClick();
    void EnrollClick();

    QLabel* lblHeading = nullptr;
    QTableWidget* grdUsers = nullptr;
    QCheckBox* chkShowStopped = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnView = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnEnroll = nullptr;
    QLabel* lblStatus = nullptr;

    // Opens the window for the dispatcher; right 2 shows it read only.
    static bool Execute(int right);

private:
    bool m_readOnly = false;
    QList<TSysUserAdmin::ListRow> m_rows;
};
