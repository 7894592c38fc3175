/*
 * Holds a table whose columns are decided at run time, and plans the columns that depend on item
 * kinds. Each row is kept in m_rows, while m_visible lists the indexes of the rows that pass the
 * filter; views see only the latter, whereas Value, SetValue and the filter take indexes into
 * m_rows. Names are found through m_index in lower case, and lookups are keyed by column position,
 * so changing the columns must renew both. Between BeginBatch and EndBatch one model reset
 * replaces the signals of single cell and row changes. Build marks its fields dynamic, which is
 * how RemoveDynamicFields recognises them.
 */
#include "reports/TurnoverColumnModel.h"

#include "core/Money.h"

#include <algorithm>

TTurnoverColumnModel::TTurnoverColumnModel(QObject* parent) : QAbstractTableModel(parent) {}

// Starts over with new columns: the rows and lookups are dropped because both depend on column
// positions. The row filter stays in place.
void TTurnoverColumnModel::SetFields(const QList<TSheetField>& fields)
{
    beginResetModel();
    m_fields = fields;
    m_rows.clear();
    m_visible.clear();
    m_lookups.clear();
    m_index.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        m_index.insert(m_fields.at(i).name.toLower(), i);
    endResetModel();
    emit FieldsChanged();
}

void TTurnoverColumnModel::InsertFields(int position, const QList<TSheetField>& fields)
{
    if (fields.isEmpty())
        return;
    // A position past the end appends the fields.
    position = std::clamp(position, 0, FieldCount());
    beginResetModel();
    QHash<int, QHash<QString, QString>> lookups;
    // Lookups at or behind the insert position move along with their columns: after inserting two
    // fields at position 1, the lookup of column 2 is found under 4.
    for (auto it = m_lookups.cbegin(); it != m_lookups.cend(); ++it)
        lookups.insert(it.key() >= position ? it.key() + int(fields.size()) : it.key(), it.value());
    m_lookups = lookups;
    for (int i = 0; i < fields.size(); ++i)
        m_fields.insert(position + i, fields.at(i));
    // Each row gets empty cells at the same places, so a row always has as many cells as there are
    // fields.
    for (QVariantList& row : m_rows)
        for (int i = 0; i < fields.size(); ++i)
            row.insert(position + i, QVariant());
    m_index.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        m_index.insert(m_fields.at(i).name.toLower(), i);
    endResetModel();
    emit FieldsChanged();
}

void TTurnoverColumnModel::RemoveDynamicFields()
{
    beginResetModel();
    QHash<int, QHash<QString, QString>> lookups;
    // The position the next remaining field will have. With the columns A, dynamic, B, a lookup on
    // B moves from 2 to 1. This pass must run before the fields are removed, as it reads the old
    // positions.
    int kept = 0;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).dynamic)
            continue;
        if (m_lookups.contains(i))
            lookups.insert(kept, m_lookups.value(i));
        ++kept;
    }
    m_lookups = lookups;
    // Goes from back to front so that a removal does not shift the positions still to be visited.
    for (int i = int(m_fields.size()) - 1; i >= 0; --i) {
        if (!m_fields.at(i).dynamic)
            continue;
        m_fields.removeAt(i);
        for (QVariantList& row : m_rows)
            row.removeAt(i);
    }
    m_index.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        m_index.insert(m_fields.at(i).name.toLower(), i);
    endResetModel();
    emit FieldsChanged();
}

// Letter case is ignored. An unknown name gives -1, which the callers here treat as nothing to do
// or an empty value.
int TTurnoverColumnModel::FieldIndex(const QString& name) const
{
    return m_index.value(name.toLower(), -1);
}

void TTurnoverColumnModel::SetTitle(const QString& name, const QString& title)
{
    const int i = FieldIndex(name);
    if (i < 0)
        return;
    m_fields[i].title = title;
    emit headerDataChanged(Qt::Horizontal, i, i);
}

void TTurnoverColumnModel::SetHidden(const QString& name, bool hidden)
{
    const int i = FieldIndex(name);
    if (i < 0 || m_fields.at(i).hidden == hidden)
        return;
    // Only the flag changes; the column still counts in columnCount and keeps its values, and
    // FieldsChanged tells listeners to act on it.
    m_fields[i].hidden = hidden;
    emit FieldsChanged();
}

void TTurnoverColumnModel::SetLookup(const QString& name, const QHash<QString, QString>& texts)
{
    const int i = FieldIndex(name);
    if (i < 0)
        return;
    m_lookups.insert(i, texts);
    // In a batch the signal is left out, because the reset that ends the batch makes views read
    // everything again.
    if (!m_visible.isEmpty() && m_batch == 0)
        emit dataChanged(index(0, i), index(int(m_visible.size()) - 1, i));
}

void TTurnoverColumnModel::ClearRows()
{
    beginResetModel();
    m_rows.clear();
    m_visible.clear();
    endResetModel();
}

// Returns the index into m_rows, which is what SetValue expects; with a filter set it can differ
// from the row number in a view.
int TTurnoverColumnModel::AppendRow()
{
    const int row = int(m_rows.size());
    const bool shown = !m_filter;
    // Qt wants the insertion announced before the data changes, with the position in view rows:
    // the new row comes last among the visible ones.
    if (shown && m_batch == 0)
        beginInsertRows(QModelIndex(), int(m_visible.size()), int(m_visible.size()));
    QVariantList values;
    values.resize(m_fields.size());
    m_rows.append(values);
    if (shown) {
        m_visible.append(row);
        if (m_batch == 0)
            endInsertRows();
    } else if (m_batch == 0) {
        // A filtered model decides on the new row once it has its values;
        // the filter is applied again at the next refilter.
        beginResetModel();
        refilter();
        endResetModel();
    } else {
        refilter();
    }
    return row;
}

QVariant TTurnoverColumnModel::Value(int row, int field) const
{
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size())
        return QVariant();
    return m_rows.at(row).at(field);
}

QVariant TTurnoverColumnModel::Value(int row, const QString& name) const
{
    return Value(row, FieldIndex(name));
}

void TTurnoverColumnModel::SetValue(int row, int field, const QVariant& value)
{
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size())
        return;
    // The filter is not applied again here, so a changed row stays shown or hidden until the next
    // refilter.
    m_rows[row][field] = value;
    if (m_batch == 0) {
        // Translates the stored row to its view row; a row that is filtered out has none and
        // signals nothing.
        const int shown = int(m_visible.indexOf(row));
        if (shown >= 0)
            emit dataChanged(index(shown, field), index(shown, field));
    }
}

void TTurnoverColumnModel::SetValue(int row, const QString& name, const QVariant& value)
{
    SetValue(row, FieldIndex(name), value);
}

void TTurnoverColumnModel::ClearValues(int firstField, int lastField)
{
    firstField = std::max(firstField, 0);
    lastField = std::min(lastField, FieldCount() - 1);
    if (firstField > lastField)
        return;
    // Clears the rows hidden by the filter as well.
    for (QVariantList& row : m_rows)
        for (int f = firstField; f <= lastField; ++f)
            row[f] = QVariant();
    if (m_batch == 0 && !m_visible.isEmpty())
        emit dataChanged(index(0, firstField), index(int(m_visible.size()) - 1, lastField));
}

void TTurnoverColumnModel::BeginBatch()
{
    // Batches may nest: only the outermost begin opens the reset, and only the matching last end
    // closes it.
    if (m_batch++ == 0)
        beginResetModel();
}

void TTurnoverColumnModel::EndBatch()
{
    if (m_batch == 0)
        return;
    if (--m_batch == 0) {
        // Runs before the reset ends, so views find the final set of rows when they read again.
        refilter();
        endResetModel();
    }
}

void TTurnoverColumnModel::SetRowFilter(std::function<bool(int row)> filter)
{
    // Inside a batch the reset is already open, and EndBatch closes it.
    if (m_batch == 0)
        beginResetModel();
    m_filter = std::move(filter);
    refilter();
    if (m_batch == 0)
        endResetModel();
}

void TTurnoverColumnModel::refilter()
{
    m_visible.clear();
    for (int r = 0; r < m_rows.size(); ++r)
        if (!m_filter || m_filter(r))
            m_visible.append(r);
}

// Adds up the visible rows only, so a total follows the filter. Counts are added as integers and
// other kinds as doubles; an empty cell adds 0.
QVariant TTurnoverColumnModel::Sum(int field) const
{
    if (field < 0 || field >= m_fields.size())
        return QVariant();
    if (m_fields.at(field).kind == TSheetFieldKind::Count) {
        qint64 sum = 0;
        for (int r : m_visible)
            sum += m_rows.at(r).at(field).toLongLong();
        return sum;
    }
    double sum = 0;
    for (int r : m_visible)
        sum += m_rows.at(r).at(field).toDouble();
    return sum;
}

QString TTurnoverColumnModel::SumText(int field) const
{
    if (field < 0 || field >= m_fields.size() || !m_fields.at(field).summed)
        return QString();
    return FormatValue(Sum(field), m_fields.at(field).kind);
}

QString TTurnoverColumnModel::FormatValue(const QVariant& value, TSheetFieldKind kind)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (kind) {
    case TSheetFieldKind::Count: {
        const qint64 n = value.toLongLong();
        return n == 0 ? QString() : QString::number(n);
    }
    case TSheetFieldKind::Money: {
        // The zero test comes after the rounding, so an amount that rounds to zero is shown blank
        // as well.
        const Money m = Money::fromDouble(value.toDouble()).rounded2();
        return m.isZero() ? QString() : m.toTrimmedString(2);
    }
    case TSheetFieldKind::Text:
        break;
    }
    return value.toString();
}

int TTurnoverColumnModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int TTurnoverColumnModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TTurnoverColumnModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible.size() || index.column() >= m_fields.size())
        return QVariant();
    const TSheetField& field = m_fields.at(index.column());
    const QVariant& value = m_rows.at(m_visible.at(index.row())).at(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        const auto lookup = m_lookups.constFind(index.column());
        // A value without a text of its own is shown as it is. Columns with a lookup bypass
        // FormatValue, so a 0 is looked up here instead of being left blank.
        if (lookup != m_lookups.cend())
            return value.isNull() ? QString() : lookup->value(value.toString(), value.toString());
        return FormatValue(value, field.kind);
    }
    case Qt::EditRole:
        return value;
    case Qt::TextAlignmentRole:
        if (field.kind != TSheetFieldKind::Text)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant TTurnoverColumnModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields.at(section).title;
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QVariant();
}

// ---------------------------------------------------------------- column plan

namespace {

// Appends one column per kind field: the prefix "x" and the id 7 give the name "x7". The "|"
// within the title separates heading levels.
void addItemKindFields(TItemKindColumnPlan& plan, const QList<TItemKindField>& fields, int id,
                       const QString& levels)
{
    for (const TItemKindField& kindField : fields) {
        TSheetField f;
        f.name = kindField.prefix + QString::number(id);
        f.title = levels + kindField.suffix;
        f.kind = kindField.kind;
        f.summed = true;
        f.dynamic = true;
        plan.fields.append(f);
    }
}

} // namespace

// With classes, each run of members with the same classId gets its members' columns and then, from
// two members on, a subtotal. Take one member field and one subtotal field, class A with two kinds
// and class B with one: the groups start at fields 0 and 1 for A's kinds, 2 for A's subtotal and 3
// for B's kind. Without members, the two pick lists supply the groups instead.
TItemKindColumnPlan TItemKindColumnPlan::Build(const QList<TItemKindClassMember>& members,
                                               const TPickList& services, const TPickList& products,
                                               const TItemKindColumnSet& columns)
{
    TItemKindColumnPlan plan;
    plan.byClasses = !members.isEmpty();
    if (plan.byClasses) {
        int classStart = 0; // group index of the class's first member
        for (int i = 0; i < members.size(); ++i) {
            const TItemKindClassMember& m = members.at(i);
            TItemKindGroup g;
            g.itemKind = m.itemKind;
            g.firstField = int(plan.fields.size());
            g.inSum = true;
            plan.groups.append(g);
            addItemKindFields(plan, columns.memberFields, m.itemKind,
                              m.className + QLatin1Char('|') + m.itemKindName);
            // A class ends where the next member has another classId, so the members of a class
            // must stand next to each other in the list.
            const bool last = i + 1 == members.size() || members.at(i + 1).classId != m.classId;
            if (!last)
                continue;
            const int memberCount = int(plan.groups.size()) - classStart;
            if (memberCount < 2) {
                // A class of one member gets no subtotal, and its group is taken out of the sum.
                plan.groups.last().inSum = false;
            } else if (!columns.subtotalFields.isEmpty()) {
                TItemKindGroup total;
                total.itemKind = m.classId;
                total.firstField = int(plan.fields.size());
                total.categoryTotal = true;
                plan.groups.append(total);
                addItemKindFields(plan, columns.subtotalFields, m.classId, m.className);
            }
            // The next class starts behind the subtotal group, if one was added; otherwise that
            // group would count as a member.
            classStart = int(plan.groups.size());
        }
        return plan;
    }
    const auto addHeading = [&](const TPickList& list, const QString& heading) {
        for (int i = 0; i < list.count(); ++i) {
            TItemKindGroup g;
            g.itemKind = list.idAt(i);
            g.firstField = int(plan.fields.size());
            plan.groups.append(g);
            addItemKindFields(plan, columns.categoryFields, list.idAt(i),
                              heading + QLatin1Char('|') + list.textAt(i));
        }
    };
    addHeading(services, QStringLiteral("服务项目"));
    addHeading(products, QStringLiteral("销售产品"));
    return plan;
}
