#pragma once

#include "core/PickList.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

// How a sheet field shows its value: counts with "#" and money with "#.##",
// so that a zero (and an empty value) shows as an empty cell.
enum class TSheetFieldKind
{
    Text,
    Count,
    Money
};

// One field (one grid column) of a statistic sheet. The title names its
// levels top first, separated by "|", for the banded grid header.
struct TSheetField
{
    QString name;
    QString title;
    TSheetFieldKind kind = TSheetFieldKind::Text;
    bool summed = false;  // the footer shows the column sum
    bool dynamic = false; // made by a column build, removed by the next one
    bool hidden = false;
};

// The in-memory result table of a statistic sheet: named fields (fixed
// ones and dynamic ones inserted at run time) and rows of values. A row
// filter hides rows without dropping their values; the model shows only the
// rows it lets through, and the sums add those rows. Text fields can show
// a looked-up text for their value (an id shown as "code.name").
class TTurnoverColumnModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TTurnoverColumnModel(QObject* parent = nullptr);

    // ---- fields ----
    // Replaces every field; the rows are emptied.
    void SetFields(const QList<TSheetField>& fields);
    // Inserts fields before the position (clamped to the field count); the
    // rows get empty values for them.
    void InsertFields(int position, const QList<TSheetField>& fields);
    // Removes the dynamic fields with their values.
    void RemoveDynamicFields();
    int FieldCount() const { return int(m_fields.size()); }
    const TSheetField& Field(int index) const { return m_fields.at(index); }
    // The index of the named field; -1 when there is none.
    int FieldIndex(const QString& name) const;
    void SetTitle(const QString& name, const QString& title);
    void SetHidden(const QString& name, bool hidden);
    // Texts shown for the values of a field (keyed by the value's text).
    void SetLookup(const QString& name, const QHash<QString, QString>& texts);

    // ---- rows ----
    void ClearRows();
    // Appends a row of empty values; returns its index among all rows.
    int AppendRow();
    int AllRowCount() const { return int(m_rows.size()); }
    QVariant Value(int row, int field) const;
    QVariant Value(int row, const QString& name) const;
    void SetValue(int row, int field, const QVariant& value);
    void SetValue(int row, const QString& name, const QVariant& value);
    // Empties the values of the fields from first to last (inclusive) in
    // every row.
    void ClearValues(int firstField, int lastField);
    // While a batch runs, changes announce nothing; its end resets the views
    // once (the grid stays detached meanwhile).
    void BeginBatch();
    void EndBatch();

    // ---- filter and sums ----
    // Rows for which the filter answers false are hidden; none: all shown.
    void SetRowFilter(std::function<bool(int row)> filter);
    int VisibleRowCount() const { return int(m_visible.size()); }
    // The index among all rows of a shown row.
    int SourceRow(int visibleRow) const { return m_visible.at(visibleRow); }
    // The sum of a field over the shown rows: an integer for counts, a
    // double for money (empty values add nothing).
    QVariant Sum(int field) const;
    // The footer text of a summed field ("" for others or a zero sum).
    QString SumText(int field) const;

    // "#" and "#.##": nothing for an empty value or a zero.
    static QString FormatValue(const QVariant& value, TSheetFieldKind kind);

    // ---- QAbstractTableModel ----
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A field was shown or hidden, or the fields changed.
    void FieldsChanged();

private:
    void refilter();

    QList<TSheetField> m_fields;
    QHash<QString, int> m_index;
    QList<QVariantList> m_rows;
    QList<int> m_visible;
    QHash<int, QHash<QString, QString>> m_lookups;
    std::function<bool(int)> m_filter;
    int m_batch = 0;
};

// A member of a statistic item class: an item category (service or product
// category) grouped under a shop-defined class.
struct TItemKindClassMember
{
    int itemKind = 0;
    int classId = 0;
    QString className;
    QString itemKindName;
    int parent = 0; // 3 service, 4 product category
};

// One field of an item-kind group: its name is the prefix and the id, its
// title the group's levels followed by the suffix (which starts with "|").
struct TItemKindField
{
    QString prefix;
    QString suffix;
    TSheetFieldKind kind = TSheetFieldKind::Money;
};

// The fields a sheet wants per item kind of a class, per item category when
// no class exists, and per class subtotal.
struct TItemKindColumnSet
{
    QList<TItemKindField> memberFields;
    QList<TItemKindField> categoryFields;
    QList<TItemKindField> subtotalFields;
};

// One group of the column plan: an item kind's fields or a class subtotal.
struct TItemKindGroup
{
    int itemKind = 0;   // the item kind, or the class of a subtotal
    int firstField = 0; // index of the group's first field in the plan
    bool categoryTotal = false;
    bool inSum = false; // the item kind adds to its class subtotal
};

// The dynamic item-kind columns of a sheet. With statistic classes: per
// member its fields titled class|item kind|..., and after a class's last
// member its subtotal fields titled class|... when the class holds two or
// more members (a single member adds to no subtotal). Without classes: the
// service categories under "服务项目", then the product categories under
// "销售产品", no subtotals.
struct TItemKindColumnPlan
{
    QList<TSheetField> fields; // all dynamic and summed, in column order
    QList<TItemKindGroup> groups;
    bool byClasses = false;

    static TItemKindColumnPlan Build(const QList<TItemKindClassMember>& members, const TPickList& services,
                                     const TPickList& products, const TItemKindColumnSet& columns);
};
