#pragma once

#include <QWidget>

class QLabel;
class QStandardItemModel;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

// The body of the reminder message list: the seven categories on the left,
// each labelled with what is still due today, and the selected category's
// pending messages on the right, with the total below.
class TFram_SMSSendQueue : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_SMSSendQueue(QWidget* parent = nullptr);
    ~TFram_SMSSendQueue() override;

    // Clears the counts, builds the tree, counts and labels it and selects
    // the first category with something due (else the first).
    void Prepare();
    bool IsReady() const { return m_ready; }
    // Counts every category again and labels the tree.
    void CountAndLabel();
    // Fills the grid with the selected category's pending list.
    void FillGrid();
    // Counts again, refills the grid and rewrites the status line.
    void Refresh();

    // The selected row, through the editing dialog when asked.
    bool SendCurrent(bool withDialog);
    // The selected category's list; false when a send stopped it.
    bool SendList();
    // Every category in tree order, stopping at the first stopped run; the
    // rows left out in all of them are named in one message.
    bool SendAllCategories();

    int SelectedCategory() const;
    void SelectCategory(int category);
    int Count(int category) const;
    int Total() const { return m_total; }

    QTreeWidget* Tree() const { return m_tree; }
    QTableView* Grid() const { return m_grid; }
    QLabel* StatusLine() const { return m_status; }
    QStandardItemModel* PendingList() const { return m_list; }

private:
    void writeStatus();

    bool m_ready = false;
    int m_counts[7] = {};
    int m_total = 0;
    QTreeWidget* m_tree = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_status = nullptr;
    QStandardItemModel* m_list = nullptr;
};
