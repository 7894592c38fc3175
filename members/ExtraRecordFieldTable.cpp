/*
 * Holds the fields of one category as grid rows and changes one row at a time through a separate
 * buffer. Append or Edit fills the buffer, the setters change it, and Post checks it and puts it
 * into the rows, or Cancel throws it away. Removing and moving work on the rows directly and
 * renumber intIndex, which is expected to run from 1 to Count(). Removed fields with a stored id
 * wait in a second list until ApplySaved, which also swaps temporary ids for stored ones.
 */
#include "members/ExtraRecordFieldTable.h"

#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/dm_DAO.h"
#include "core/vx_StrTools.h"

#include <algorithm>

namespace {

const QString kServiceItems = QStringLiteral("[{ServiceItems}]");
const QString kProductItems = QStringLiteral("[{ProductItems}]");
const QString kEmployee = QStringLiteral("[{Employee}]");

constexpr int kShortText = toInt(ExtraFieldKind::ShortText);
constexpr int kNumber = toInt(ExtraFieldKind::Number);
constexpr int kDate = toInt(ExtraFieldKind::Date);
constexpr int kCheckBox = toInt(ExtraFieldKind::CheckBox);
constexpr int kPicture = toInt(ExtraFieldKind::Picture);

} // namespace

// ---------------------------------------------------------------- items

namespace ExtraFieldItems {

// The markers are tested before the kind, so a marker wins whatever kind is passed. Kinds other
// than short text and check box have no own items and give Custom with items untouched.
Mode Read(const QString& stored, int kind, QList<Item>& items)
{
    if (stored == kServiceItems)
        return ServiceItems;
    if (stored == kProductItems)
        return ProductItems;
    if (stored == kEmployee)
        return Employee;
    if (kind != kShortText && kind != kCheckBox)
        return Custom;
    // The split comes before the decoding, so that an encoded "&" inside an item's text does not
    // cut the item in two.
    for (const QString& piece : stored.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        Item item;
        if (kind == kCheckBox) {
            QString rest = piece;
            // For a check box, "3,Red" gives key 3 and leaves "Red" in rest; a key that is not a
            // number becomes 0.
            item.key = Tvx_StrTools::SplitAtText(rest, QStringLiteral(","), true).toInt();
            item.text = Tvx_StrTools::UrlDecode(rest);
        } else {
            item.text = Tvx_StrTools::UrlDecode(piece);
        }
        items.append(item);
    }
    return Custom;
}

QString Write(Mode mode, const QList<Item>& items, int kind)
{
    switch (mode) {
    case ServiceItems:
        return kServiceItems;
    case ProductItems:
        return kProductItems;
    case Employee:
        return kEmployee;
    case Custom:
        break;
    }
    QStringList pieces;
    // Items 1 Red and 2 Blue become "1,Red&2,Blue" for a check box and "Red&Blue" for a short
    // text. No items give an empty text, which CheckField refuses for a check box.
    for (const Item& item : items) {
        const QString text = Tvx_StrTools::UrlEncode(item.text, true);
        pieces.append(kind == kCheckBox ? QString::number(item.key) + QLatin1Char(',') + text : text);
    }
    return pieces.join(QLatin1Char('&'));
}

} // namespace ExtraFieldItems

// ---------------------------------------------------------------- table

TExtraRecordFieldTable::TExtraRecordFieldTable(QObject* parent) : QAbstractTableModel(parent)
{
    Tdm_DAO::FillExtraFieldKindList(m_kinds);
}

int TExtraRecordFieldTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

int TExtraRecordFieldTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TExtraRecordFieldTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    const TExtraRecordField& f = m_rows.at(index.row());
    if (role == Qt::CheckStateRole) {
        if (index.column() == ColListShow)
            return f.bitListShow ? Qt::Checked : Qt::Unchecked;
        if (index.column() == ColDropDown)
            return f.DropDownSelect() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case ColIndex:
        return f.intIndex;
    case ColName:
        return f.vhrName;
    case ColKind: {
        const int at = m_kinds.indexOfId(f.intDataType);
        return at >= 0 ? m_kinds.textAt(at) : QString();
    }
    case ColUnit:
        return f.vhrUnit;
    case ColListWidth:
        return f.intListWidth;
    default:
        return {};
    }
}

QVariant TExtraRecordFieldTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles stand in the order of the Column enum; a column added there needs its title at
    // the same place.
    static const char* const titles[ColumnCount] = {"No.",      "字段名称", "字段种类", "单位",
                                                    "列表宽度", "列表显示", "下拉选择"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

void TExtraRecordFieldTable::Load(QList<TExtraRecordField> fields)
{
    beginResetModel();
    m_rows.clear();
    m_removed.clear();
    // Position 0 or below marks a removed field, so such rows go straight to m_removed and come
    // out again through FieldsToSave.
    for (const TExtraRecordField& f : fields)
        (f.intIndex > 0 ? m_rows : m_removed).append(f);
    std::stable_sort(
        m_rows.begin(), m_rows.end(),
        [](const TExtraRecordField& a, const TExtraRecordField& b) { return a.intIndex < b.intIndex; });
    m_state = Browse;
    m_buffer = TExtraRecordField();
    m_nextTempId = -1;
    m_current = m_rows.isEmpty() ? -1 : 0;
    endResetModel();
}

void TExtraRecordFieldTable::SetCurrentRow(int row)
{
    // A row out of range falls back to the first one, so m_current is -1 only when there are no
    // fields.
    m_current = (row >= 0 && row < Count()) ? row : (m_rows.isEmpty() ? -1 : 0);
}

// ---------------------------------------------------------------- row being edited

void TExtraRecordFieldTable::requireEditing() const
{
    if (m_state == Browse)
        RaiseError(QStringLiteral("字段不在编辑状态"));
}

// Fills the buffer alone; the rows stay as they are until Post. Temporary ids count down from -1,
// and a cancelled field's id is not used again before the next Load.
void TExtraRecordFieldTable::Append()
{
    m_buffer = TExtraRecordField();
    m_buffer.intID = m_nextTempId--;
    m_buffer.intDataType = kShortText;
    m_buffer.intListWidth = 20;
    m_buffer.bitListShow = true;
    m_buffer.intImageWidth = 120;
    m_buffer.intImageHeight = 90;
    m_buffer.intIndex = HighestIndex() + 1;
    m_state = Inserting;
}

// Works on a copy, so Cancel has nothing to undo. Post writes to the row that is current then, so
// the current row must stay the same between the two.
void TExtraRecordFieldTable::Edit()
{
    if (m_current < 0)
        RaiseError(QStringLiteral("当前没有可编辑的字段"));
    m_buffer = m_rows.at(m_current);
    m_state = Editing;
}

void TExtraRecordFieldTable::SetName(const QString& name)
{
    requireEditing();
    m_buffer.vhrName = name;
    m_buffer.vhrLabelName = name;
}

void TExtraRecordFieldTable::SetLabelName(const QString& label)
{
    requireEditing();
    m_buffer.vhrLabelName = label;
}

void TExtraRecordFieldTable::SetKind(int kind)
{
    requireEditing();
    // Choosing the same kind again must not reset a width or unit already entered.
    if (m_buffer.intDataType == kind)
        return;
    m_buffer.intDataType = kind;
    // Short text gets 20, number 5, date 10 and the other kinds 0, in step with the visibility set
    // below. vhrItems is left as it was.
    m_buffer.intListWidth = kind == kShortText ? 20 : kind == kNumber ? 5 : kind == kDate ? 10 : 0;
    m_buffer.vhrUnit.clear();
    m_buffer.bitListShow = kind == kShortText || kind == kNumber || kind == kDate;
    if (OnKindChanged)
        OnKindChanged();
}

void TExtraRecordFieldTable::SetListWidth(int width)
{
    requireEditing();
    m_buffer.intListWidth = width;
}

void TExtraRecordFieldTable::SetUnit(const QString& unit)
{
    requireEditing();
    m_buffer.vhrUnit = unit;
}

void TExtraRecordFieldTable::SetListShow(bool show)
{
    requireEditing();
    m_buffer.bitListShow = show;
}

void TExtraRecordFieldTable::SetItems(const QString& items)
{
    requireEditing();
    m_buffer.vhrItems = items;
}

void TExtraRecordFieldTable::SetKeyMax(int keyMax)
{
    requireEditing();
    m_buffer.intKeyMax = keyMax;
}

void TExtraRecordFieldTable::SetImageWidth(int width)
{
    requireEditing();
    m_buffer.intImageWidth = width;
}

void TExtraRecordFieldTable::SetImageHeight(int height)
{
    requireEditing();
    m_buffer.intImageHeight = height;
}

// Returns the first refusal found. The list width is checked for short text alone, and the picture
// limits are inclusive: 120 x 90 and 400 x 400 pass, 119 x 90 does not.
QString TExtraRecordFieldTable::CheckField(const TExtraRecordField& field)
{
    if (field.vhrName.trimmed().isEmpty())
        return QStringLiteral("字段名称不能为空");
    if (field.vhrLabelName.trimmed().isEmpty())
        return QStringLiteral("字段列表名不能为空");
    if (field.intDataType == kShortText && field.intListWidth <= 0)
        return QStringLiteral("列表宽度数值无效");
    if (field.intDataType == kCheckBox && field.vhrItems.isEmpty())
        return QStringLiteral("复选字段必须设置项目");
    if (field.intDataType == kPicture) {
        if (field.intImageWidth < 120)
            return QStringLiteral("图片宽度不能小于 120 像素");
        if (field.intImageWidth > 400)
            return QStringLiteral("图片宽度不能大于 400 像素");
        if (field.intImageHeight < 90)
            return QStringLiteral("图片高度不能小于 90 像素");
        if (field.intImageHeight > 400)
            return QStringLiteral("图片高度不能大于 400 像素");
    }
    return QString();
}

void TExtraRecordFieldTable::Post()
{
    requireEditing();
    const QString refusal = CheckField(m_buffer);
    if (!refusal.isEmpty())
        RaiseError(refusal);
    if (m_state == Inserting) {
        beginInsertRows(QModelIndex(), Count(), Count());
        m_rows.append(m_buffer);
        endInsertRows();
        m_current = Count() - 1;
    } else {
        m_rows[m_current] = m_buffer;
        emit dataChanged(index(m_current, 0), index(m_current, ColumnCount - 1));
    }
    // The state returns to Browse before the callback, so that OnPosted can already begin the next
    // row.
    m_state = Browse;
    if (OnPosted)
        OnPosted();
}

void TExtraRecordFieldTable::Cancel()
{
    m_state = Browse;
    m_buffer = TExtraRecordField();
}

// ---------------------------------------------------------------- field list

void TExtraRecordFieldTable::sortRows(int currentId)
{
    beginResetModel();
    std::stable_sort(
        m_rows.begin(), m_rows.end(),
        [](const TExtraRecordField& a, const TExtraRecordField& b) { return a.intIndex < b.intIndex; });
    m_current = m_rows.isEmpty() ? -1 : 0;
    for (int r = 0; r < Count(); ++r)
        if (m_rows.at(r).intID == currentId)
            m_current = r;
    endResetModel();
}

void TExtraRecordFieldTable::RemoveCurrent()
{
    if (m_current < 0)
        RaiseError(QStringLiteral("删除操作失败"));
    const int k = m_rows.at(m_current).intIndex;
    TExtraRecordField removed = m_rows.takeAt(m_current);
    removed.intIndex = 0;
    // A field never stored leaves nothing behind to delete.
    if (removed.intID > 0)
        m_removed.append(removed);
    // Closes the gap: removing position 2 of 1, 2, 3, 4 turns 3 and 4 into 2 and 3.
    for (TExtraRecordField& f : m_rows)
        if (f.intIndex > k)
            --f.intIndex;
    int currentId = 0;
    if (!m_rows.isEmpty()) {
        // Positions are already closed up here: after removing 4 the field at 3 becomes current,
        // after removing 1 the former second, now at 1.
        const int wanted = k < 3 ? 1 : k - 1;
        for (const TExtraRecordField& f : m_rows)
            if (f.intIndex == wanted)
                currentId = f.intID;
    }
    sortRows(currentId);
}

bool TExtraRecordFieldTable::MoveCurrent(int step)
{
    if (m_current < 0)
        return false;
    const int k = m_rows.at(m_current).intIndex;
    const int target = k + step;
    if (target < 1 || target > Count())
        return false;
    // The neighbour must take the old position before the current field gets the new one; in the
    // other order both would match target and end up at k. Moving 3 up sets the neighbour from 2
    // to 3, then the current field to 2.
    for (TExtraRecordField& f : m_rows)
        if (f.intIndex == target)
            f.intIndex = k;
    m_rows[m_current].intIndex = target;
    sortRows(m_rows.at(m_current).intID);
    return true;
}

QList<TExtraRecordField> TExtraRecordFieldTable::FieldsToSave() const
{
    return m_rows + m_removed;
}

void TExtraRecordFieldTable::ApplySaved(const QHash<int, int>& storedIds)
{
    for (TExtraRecordField& f : m_rows)
        f.intID = storedIds.value(f.intID, f.intID);
    m_removed.clear();
    // Read after the ids were replaced, so that sortRows finds the current field under its new id.
    const int currentId = m_current >= 0 ? m_rows.at(m_current).intID : 0;
    sortRows(currentId);
}
