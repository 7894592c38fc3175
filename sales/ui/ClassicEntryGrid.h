#pragma once

#include <QHash>
#include <QIdentityProxyModel>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QLabel;
class QTableView;
class TBatchDataSet;

// One entry grid of the classic sale bill: the service (kind 0) or product
// (kind 1) entries under the cashier's captions, the item column as a pick
// list, typed cells going through the entry rules, and a footer with the
// sums. A lower-case letter typed on the item column opens the quick item
// picker.
class TClassicEntryGrid : public QIdentityProxyModel
{
    Q_OBJECT
public:
    TClassicEntryGrid(int kind, QTableView* grid, QLabel* footer);

    int Kind() const { return m_kind; }
    QTableView* Grid() const { return m_grid; }
    TBatchDataSet* Entries() const;

    // Editing follows the bill's Editable state; a read-only price follows
    // setting 201.
    void SetEditable(bool editable);
    bool IsEditable() const { return m_editable; }
    void SetPriceReadOnly(bool readOnly) { m_priceReadOnly = readOnly; }
    // Reads the item pick list again.
    void RefreshPickList();
    const QList<QPair<int, QString>>& PickList() const { return m_pickList; }
    // Shows the columns of the grid in their order and refreshes the footer;
    // done whenever the entries are opened or closed.
    void ApplyColumns();
    void UpdateFooter();
    QString FooterText() const;

    // After an entry changed: the bill totals.
    std::function<void()> OnEntriesChanged;
    // The employee column asks for the serving employees dialog.
    std::function<void()> OnEmployeeButton;
    // The quick item picker for a letter; returns the item id (0 none).
    std::function<int(const QString& key, int kind, const QPoint& where)> PickQuickly;

    // The visible columns of a kind: field and caption.
    static const QList<QPair<QString, QString>>& Columns(int kind);
    static QString ItemField() { return QStringLiteral("intItemID"); }

    // Typed value of a cell through the entry rules; a refusal shows its
    // message in a box and leaves the cell as it was.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Leaving the grid: back to the first row, whose total (and money after
    // discount when it is not above 0) is worked out again, then the bill
    // totals. Only while editable.
    void LeaveGrid();
    // Whether Tab leaves the grid: on an employee column of an empty row.
    bool TabLeavesGrid() const;

    // Opens the quick picker for the letter when it is one (a-z) and the
    // current cell is the item column; true when it did.
    bool OpenQuickPicker(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString fieldOf(int column) const;
    void focusNextControl();

    int m_kind;
    QTableView* m_grid;
    QLabel* m_footer;
    bool m_editable = false;
    bool m_priceReadOnly = false;
    QList<QPair<int, QString>> m_pickList;
    QHash<int, QString> m_pickText;
};
