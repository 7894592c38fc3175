#pragma once

#include "shell/BaseDataDict.h"

#include <QDialog>

class QAction;
class QLabel;
class QListWidget;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "基础数据": one branch of the base-data dictionary as a tree with its root
// and entries, a list of the entries and their counts.
class TfrmBaseData : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBaseData(const QString& branchName, bool readOnly = false, QWidget* parent = nullptr);
    ~TfrmBaseData() override;

    // Creates the window for the branch, shows it modally and frees it.
    static void ShowBranch(const QString& branchName, bool readOnly = false);
    // The edit dialog for a new entry under the parent: the saved entry's
    // id, or -1 when none was saved (also for a parent id below 1).
    static int NewEntry(const QString& branchName, int parentId, const QString& parentCode);
    // The edit dialog on an entry: true when it was saved; false at once for
    // an id below 1.
    static bool EditEntry(const QString& branchName, int id, const QString& parentCode);

    void Refresh();
    void SetStoppedMode(bool stopped);
    bool StoppedMode() const { return m_stoppedMode; }
    QTreeWidget* Tree() const { return m_tree; }
    QListWidget* List() const { return m_list; }
    QTreeWidget* Details() const { return m_details; }
    QString StatusText(int pane) const;
    QAction* StopAction() const { return m_actStop; }

    // The commands.
    void NewCommand();
    void NodePropertiesCommand();
    void ItemPropertiesCommand();
    void StopCommand();

private:
    void loadTree();
    void loadList(int rootId);
    void loadCounts();
    int rootId() const;
    int selectedItemId() const;
    // The selected entry for a writing command; 0 (after "请选择项目！") when none.
    int pickedItemId() const;
    QString rootCode() const;
    void guarded(const std::function<void()>& command);
    void setViewStyle(int style);

    TBaseDataDict m_dict;
    QString m_branch;
    bool m_readOnly;
    bool m_stoppedMode = false;
    QTreeWidget* m_tree = nullptr;
    QListWidget* m_list = nullptr;    // icons and list
    QTreeWidget* m_details = nullptr; // the detailed view with its columns
    QStackedWidget* m_views = nullptr;
    QList<QLabel*> m_panes;
    QAction* m_actStop = nullptr;
    QAction* m_actPopupStop = nullptr;
};
