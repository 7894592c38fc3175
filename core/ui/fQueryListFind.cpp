/*
 * Lets the operator put together a search condition in a four-column grid and hands it back as a
 * built condition with the edited rows. Each cell keeps a key under KeyRole beside the text it
 * shows; the delegate makes an editor to suit the cell and writes back through ChangeCell, and
 * RowAt reads the keys for checking and building. m_reverting marks changes made by the code
 * itself: it silences the leave checks and the defaults for a newly chosen column. Columns have to
 * be set before rows, because column IDs are turned into titles as rows are written.
 */
#include "core/ui/fQueryListFind.h"

#include "core/CommonFunctions.h"
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/Messenger.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int KeyRole = Qt::UserRole + 1;      // connector key, column ID, comparison value, value
constexpr int EntryKeyRole = Qt::UserRole + 2; // key of a chosen list entry (value column)

enum Column
{
    ColLG,
    ColName,
    ColCompare,
    ColValue
};

QString cellKey(const QStandardItemModel* model, int row, int column)
{
    return model->index(row, column).data(KeyRole).toString();
}

// Makes the cell editors and remembers the latest one, so that the dialog can commit or close it
// from outside the view.
class TConditionDelegate : public QStyledItemDelegate
{
public:
    explicit TConditionDelegate(TfQueryListFind* owner) : QStyledItemDelegate(owner), m_owner(owner) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = makeEditor(parent, index);
        m_editor = editor;
        (void)option;
        return editor;
    }

    // Writes the open editor's value into its cell and closes it.
    void CommitOpenEditor()
    {
        if (QWidget* editor = m_editor.data()) {
            // The view answers commitData by calling setModelData, so this has to come before
            // closeEditor, after which the view disposes of the widget.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        m_editor = nullptr;
    }

    // Closes the open editor without writing its value.
    void DropOpenEditor()
    {
        if (QWidget* editor = m_editor.data())
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        m_editor = nullptr;
    }

    // A value cell's editor follows the row's column: a list when the column has one, a date field
    // for type 2, a number field for type 3, otherwise free text.
    QWidget* makeEditor(QWidget* parent, const QModelIndex& index) const
    {
        const TQueryConditionRow row = m_owner->RowAt(index.row());
        const TQueryColumn* column = TQueryCondition::ColumnOf(m_owner->Columns(), row.Name);
        switch (index.column()) {
        case ColLG: {
            auto* combo = new QComboBox(parent);
            combo->addItem(TQueryCondition::ConnectorText(QStringLiteral("1")), QStringLiteral("1"));
            combo->addItem(TQueryCondition::ConnectorText(QStringLiteral("2")), QStringLiteral("2"));
            combo->setMaxVisibleItems(10);
            return combo;
        }
        case ColName: {
            auto* combo = new QComboBox(parent);
            for (const TQueryColumn& c : m_owner->Columns())
                combo->addItem(c.TitleName, QString::number(c.ID));
            combo->setMaxVisibleItems(10);
            return combo;
        }
        case ColCompare: {
            auto* combo = new QComboBox(parent);
            for (const TQuerySymbol& s : m_owner->SymbolsFor(column ? column->DataType : 0))
                combo->addItem(s.Name, s.Value);
            combo->setMaxVisibleItems(10);
            return combo;
        }
        default:
            break;
        }
        if (column && (!column->Items.isEmpty() || !column->Values.isEmpty())) {
            auto* combo = new QComboBox(parent);
            for (int i = 0; i < column->Items.size(); ++i)
                combo->addItem(column->Items.at(i), column->Values.value(i));
            return combo;
        }
        if (column && column->DataType == 2) {
            auto* date = new QDateEdit(parent);
            date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
            date->setCalendarPopup(true);
            return date;
        }
        auto* edit = new QLineEdit(parent);
        if (column && column->DataType == 3) {
            auto* validator = new QDoubleValidator(edit);
            validator->setDecimals(4);
            validator->setNotation(QDoubleValidator::StandardNotation);
            edit->setValidator(validator);
        }
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString key = index.data(KeyRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // A value cell keeps the entry's text as its value and the list key under
            // EntryKeyRole, so value lists are searched by text and the other lists by key.
            const int at =
                index.column() == ColValue ? combo->findText(index.data().toString()) : combo->findData(key);
            // An empty column name starts on the first column.
            combo->setCurrentIndex(at >= 0 ? at : (index.column() == ColName ? 0 : -1));
        } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
            const QString stored = TQueryCondition::StoredDate(key);
            date->setDate(stored.isEmpty() ? QDate::currentDate()
                                           : QDate::fromString(stored, QStringLiteral("yyyy-MM-dd")));
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(key);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        QString value;
        QString entryKey;
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (combo->currentIndex() < 0)
                return;
            if (index.column() == ColValue) {
                value = combo->currentText();
                entryKey = combo->currentData().toString();
            } else {
                value = combo->currentData().toString();
            }
        } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
            if (!date->date().isValid())
                return;
            value = date->date().toString(QStringLiteral("yyyy/MM/dd"));
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            const TQueryColumn* column =
                TQueryCondition::ColumnOf(m_owner->Columns(), m_owner->RowAt(index.row()).Name);
            value = edit->text();
            if (column && column->DataType == 3 && value.trimmed().isEmpty())
                return;
        }
        // ChangeCell is used rather than SetCell, which would close the very editor whose value is
        // being written.
        m_owner->ChangeCell(index.row(), index.column(), value, entryKey);
    }

private:
    TfQueryListFind* m_owner;
    mutable QPointer<QWidget> m_editor;
};

} // namespace

TfQueryListFind::TfQueryListFind(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("查找"));
    m_model = new QStandardItemModel(0, 4, this);
    const QStringList titles = {QStringLiteral("逻辑"), QStringLiteral("名称"), QStringLiteral("比较关系"),
                                QStringLiteral("数值")};
    for (int c = 0; c < titles.size(); ++c) {
        m_model->setHeaderData(c, Qt::Horizontal, titles.at(c));
        m_model->setHeaderData(c, Qt::Horizontal, Qt::AlignCenter, Qt::TextAlignmentRole);
    }
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdCondition"));
    m_grid->setModel(m_model);
    // The dialog casts the grid's delegate back to TConditionDelegate without a check, so no other
    // kind of delegate may be set on this grid.
    m_grid->setItemDelegate(new TConditionDelegate(this));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(24);
    m_grid->installEventFilter(this);

    auto* insert = new QPushButton(QStringLiteral("插入"), this);
    insert->setObjectName(QStringLiteral("btnInsert"));
    auto* remove = new QPushButton(QStringLiteral("删除"), this);
    remove->setObjectName(QStringLiteral("btnDelete"));
    auto* removeAll = new QPushButton(QStringLiteral("全删"), this);
    removeAll->setObjectName(QStringLiteral("btnDeleteAll"));
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(insert);
    buttons->addWidget(remove);
    buttons->addWidget(removeAll);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);

    setRowsToModel(TQueryCondition::EmptyRows());
    m_grid->setColumnWidth(ColLG, 60);
    m_grid->setColumnWidth(ColName, 180);
    m_grid->setColumnWidth(ColCompare, 100);
    m_grid->setColumnWidth(ColValue, 100);
    resize(520, 400);

    connect(insert, &QPushButton::clicked, this, &TfQueryListFind::InsertRow);
    connect(remove, &QPushButton::clicked, this, &TfQueryListFind::ClearRow);
    connect(removeAll, &QPushButton::clicked, this, &TfQueryListFind::ClearAll);
    connect(m_ok, &QPushButton::clicked, this, &TfQueryListFind::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfQueryListFind::onCurrentChanged);

    // A failed read is only reported: the dialog still opens, and without symbols ChangeCell shows
    // the raw comparison value.
    try {
        if (DMSys)
            m_symbols = TQueryCondition::Symbols(DMSys->Connection());
    } catch (const EKorvaneError& e) {
        Messenger().showMessage(e.message());
    }
}

// ID is the position in the model, not among the visible columns: with column 1 of 0 to 2 hidden,
// the IDs are 0 and 2. A null grid or one without a model gives an empty table.
TQueryColumns TfQueryListFind::ColumnsOf(const QTableView* grid)
{
    TQueryColumns columns;
    const QAbstractItemModel* model = grid ? grid->model() : nullptr;
    if (!model)
        return columns;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        TQueryColumn column;
        column.ID = c;
        const QString hint = model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
        const QString hinted = TextBetween(hint, QLatin1Char('['), QLatin1Char(']'));
        column.FieldName = hinted.isEmpty() ? DataSetFields::fieldName(model, c) : hinted;
        column.TitleName = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // Numbers become 3, dates 2 and the rest 1, the codes by which makeEditor picks a value
        // editor and SymbolsFor the comparisons.
        switch (DataSetFields::schemaTypeCode(model, c)) {
        case DataSetFields::Integer:
        case DataSetFields::Float:
            column.DataType = 3;
            break;
        case DataSetFields::DateTime:
            column.DataType = 2;
            break;
        default:
            column.DataType = 1;
        }
        column.Items = model->headerData(c, Qt::Horizontal, QueryColumnRoles::PickListRole).toStringList();
        column.Values = model->headerData(c, Qt::Horizontal, QueryColumnRoles::KeyListRole).toStringList();
        columns.append(column);
    }
    return columns;
}

// where and rows are written only after an accepted dialog, so a cancelled search leaves the
// caller's last condition as it was.
bool TfQueryListFind::Execute(QTableView* grid, TQueryWhere& where, TQueryConditionRows& rows,
                              QWidget* parent)
{
    TfQueryListFind dialog(parent);
    dialog.SetColumns(ColumnsOf(grid));
    if (!rows.isEmpty())
        dialog.SetRows(rows);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    where = dialog.Where();
    rows = dialog.Rows();
    return true;
}

void TfQueryListFind::SetColumns(const TQueryColumns& columns)
{
    m_columns = columns;
}

void TfQueryListFind::SetRows(const TQueryConditionRows& rows)
{
    setRowsToModel(rows.isEmpty() ? TQueryCondition::EmptyRows() : rows);
}

// m_reverting keeps ChangeCell from treating each loaded name as a new choice, which would ask the
// database for a default comparison row by row. The flag ends as false, so a caller that needs it
// afterwards has to set it again.
void TfQueryListFind::setRowsToModel(const TQueryConditionRows& rows)
{
    m_reverting = true;
    m_model->setRowCount(0);
    m_model->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // setRowCount creates rows without items, and ChangeCell skips a cell whose item is null,
        // so each cell gets an item first.
        for (int c = 0; c < 4; ++c)
            m_model->setItem(r, c, new QStandardItem);
        const TQueryConditionRow& row = rows.at(r);
        ChangeCell(r, ColLG, row.LG);
        ChangeCell(r, ColName, row.Name);
        ChangeCell(r, ColCompare, row.Compare);
        ChangeCell(r, ColValue, row.Value, row.KeyValue);
    }
    m_reverting = false;
}

// Reads the keys, not the shown texts, so Name is a column ID. A row outside the model gives empty
// strings, because its indexes are invalid.
TQueryConditionRow TfQueryListFind::RowAt(int row) const
{
    TQueryConditionRow out;
    out.LG = cellKey(m_model, row, ColLG);
    out.Name = cellKey(m_model, row, ColName);
    out.Compare = cellKey(m_model, row, ColCompare);
    out.Value = cellKey(m_model, row, ColValue);
    out.KeyValue = m_model->index(row, ColValue).data(EntryKeyRole).toString();
    return out;
}

TQueryConditionRows TfQueryListFind::Rows() const
{
    TQueryConditionRows rows;
    for (int r = 0; r < m_model->rowCount(); ++r)
        rows.append(RowAt(r));
    return rows;
}

// Answers are cached per type, so a type is normally queried once. A failed query is not cached:
// it returns an empty list and the next call tries again. Without DMSys, or for type 0, the full
// list serves.
QList<TQuerySymbol> TfQueryListFind::SymbolsFor(int dataType) const
{
    if (dataType <= 0 || !DMSys)
        return m_symbols;
    if (!m_symbolsByType.contains(dataType)) {
        try {
            m_symbolsByType.insert(dataType, TQueryCondition::SymbolsFor(DMSys->Connection(), dataType));
        } catch (const EKorvaneError& e) {
            Messenger().showMessage(e.message());
            return {};
        }
    }
    return m_symbolsByType.value(dataType);
}

void TfQueryListFind::SetCell(int row, int column, const QString& value, const QString& key)
{
    // An editor left open could later commit its old value over the new one.
    static_cast<TConditionDelegate*>(m_grid->itemDelegate())->DropOpenEditor();
    ChangeCell(row, column, value, key);
}

// Stores the key and the text to show. In the name column "2" is kept as the key while the cell
// shows the title of the column with ID 2, or nothing when there is none.
void TfQueryListFind::ChangeCell(int row, int column, const QString& value, const QString& key)
{
    QStandardItem* item = m_model->item(row, column);
    if (!item)
        return;
    QString shown = value;
    if (column == ColLG) {
        shown = TQueryCondition::ConnectorText(value);
    } else if (column == ColName) {
        const TQueryColumn* c = TQueryCondition::ColumnOf(m_columns, value);
        shown = c ? c->TitleName : QString();
        // Compared before setData, which overwrites the key it is compared with.
        const bool changed = cellKey(m_model, row, ColName) != value;
        item->setData(value, KeyRole);
        item->setText(shown);
        // The nested calls address columns other than ColName, so the recursion ends after one
        // level. If the default cannot be read, the comparison is left empty.
        if (changed && !m_reverting) {
            // A new column starts without value, on its default comparison.
            ChangeCell(row, ColValue, QString());
            QString compare;
            if (c && DMSys) {
                try {
                    compare = TQueryCondition::DefaultSymbol(DMSys->Connection(), c->DataType);
                } catch (const EKorvaneError& e) {
                    Messenger().showMessage(e.message());
                }
            }
            ChangeCell(row, ColCompare, compare);
        }
        return;
    } else if (column == ColCompare) {
        shown = value;
        for (const TQuerySymbol& s : m_symbols) {
            if (s.Value == value)
                shown = s.Name;
        }
    } else if (column == ColValue) {
        // Written on every change, so that typing free text, which passes no key, also removes the
        // key of an entry chosen earlier.
        item->setData(key, EntryKeyRole);
    }
    item->setData(value, KeyRole);
    item->setText(shown);
}

// Puts an empty row above the current one, or at the top when no cell is current and row() is -1.
// The flag lets the current cell move without the leave checks.
void TfQueryListFind::InsertRow()
{
    const int at = qMax(0, m_grid->currentIndex().row());
    m_reverting = true;
    QList<QStandardItem*> items;
    for (int c = 0; c < 4; ++c)
        items << new QStandardItem;
    m_model->insertRow(at, items);
    m_grid->setCurrentIndex(m_model->index(at, ColName));
    m_reverting = false;
}

// Empties the current row but keeps it in the grid. The open editor is dropped first, since it
// could otherwise write its value back into the emptied row.
void TfQueryListFind::ClearRow()
{
    const int row = m_grid->currentIndex().row();
    if (row < 0)
        return;
    m_reverting = true;
    static_cast<TConditionDelegate*>(m_grid->itemDelegate())->DropOpenEditor();
    for (int c = 0; c < 4; ++c)
        ChangeCell(row, c, QString());
    m_reverting = false;
}

void TfQueryListFind::ClearAll()
{
    setRowsToModel(TQueryCondition::EmptyRows());
    m_reverting = true;
    m_grid->setCurrentIndex(m_model->index(0, ColName));
    m_reverting = false;
}

void TfQueryListFind::commitEditor()
{
    static_cast<TConditionDelegate*>(m_grid->itemDelegate())->CommitOpenEditor();
}

void TfQueryListFind::Confirm()
{
    // Has to run before Rows() is read, or the value still in the open editor would be missing
    // from the condition.
    commitEditor();
    m_editing = false;
    m_where = TQueryCondition::Build(m_columns, Rows(), m_symbols);
    m_reverting = true;
    m_grid->setCurrentIndex(m_model->index(0, ColName));
    m_reverting = false;
    m_editing = true;
    accept();
}

// The signal arrives after the move, so refusing means moving back. LeaveColumnError supplies a
// message to show, while a row that only CanLeaveRow refuses is kept without one.
void TfQueryListFind::onCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_reverting || !m_editing || !previous.isValid() || !current.isValid())
        return;
    const int row = previous.row();
    if (row >= m_model->rowCount())
        return;
    // The view connected to this signal earlier, in setModel, and has already committed the editor
    // of the cell being left, so the row holds the new input.
    const TQueryConditionRow r = RowAt(row);
    QString message;
    if (current.column() != previous.column() || current.row() != row)
        message = TQueryCondition::LeaveColumnError(r, row, previous.column());
    const bool refuseRow = current.row() != row && !TQueryCondition::CanLeaveRow(r, row);
    if (message.isEmpty() && !refuseRow)
        return;
    // Moving back emits currentChanged again, and the flag keeps that call from checking in turn.
    // The message follows once the cell is current again.
    m_reverting = true;
    m_grid->setCurrentIndex(previous);
    m_reverting = false;
    if (!message.isEmpty())
        Messenger().showMessage(message);
}

void TfQueryListFind::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_where = TQueryWhere();
    m_reverting = true;
    const QModelIndex first = m_model->index(0, ColName);
    m_grid->setFocus();
    m_grid->setCurrentIndex(first);
    m_reverting = false;
    m_grid->edit(first);
}

// Enter walks the grid instead of reaching the dialog's default button: from the value cell of row
// 2 it goes to the connector of row 3, and from that of the last row it stays put.
bool TfQueryListFind::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QModelIndex at = m_grid->currentIndex();
            if (!at.isValid())
                return false;
            // A blank row ends the walk: the focus goes to the confirm button, where the next
            // Enter accepts.
            if (at.column() == ColValue && RowAt(at.row()).IsBlank()) {
                m_ok->setFocus();
                return true;
            }
            const QModelIndex next = at.column() < ColValue ? m_model->index(at.row(), at.column() + 1)
                                                            : m_model->index(at.row() + 1, ColLG);
            if (next.isValid())
                m_grid->setCurrentIndex(next);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
