#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QListWidget;
class QPushButton;
class QTableView;

// The column chooser ("添加/删除列") of a grid: the shown and the available
// columns by title (columns titled "ID" are never offered), moved between
// the lists, reset to the caller's defaults, applied at "确定". exec()
// answers 6 when the save box is visible and ticked, 1 for "确定" otherwise
// and 0 for "取消".
class TfrmSetDBGEhCols : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSetDBGEhCols(QWidget* parent = nullptr);

    static constexpr int SaveResult = 6;

    // The grid and the default visibility of each of its columns (by model
    // column; missing entries count as visible). Fills the lists.
    void SetGrid(QTableView* grid, const QList<bool>& defaults);
    void SetSaveBoxVisible(bool visible);

    QListWidget* ShownList() const { return m_shown; }
    QListWidget* AvailableList() const { return m_available; }
    QCheckBox* SaveBox() const { return m_save; }

    void AddSelected();
    void RemoveSelected();
    void RestoreDefaults();

    // The chooser on a grid with every column visible by default and without
    // the save box, as list and report windows offer it.
    static void ChooseColumns(QTableView* grid, QWidget* parent, const QList<bool>& defaults);

private:
    void fillLists();
    void setTitleVisible(const QString& title, bool visible);
    void apply();

    QTableView* m_grid = nullptr;
    QList<bool> m_defaults;
    QList<bool> m_working;
    QListWidget* m_shown;
    QListWidget* m_available;
    QCheckBox* m_save;
};
