/*
 * Holds the entry lines of one stock bill as an editable Qt table and keeps amount, price and
 * total in step as the user types or picks products. Each row is a map keyed by the entry table's
 * field names, so it also carries fields that no column shows. A typed cell passes from setData to
 * applyTyped, which derives the dependent field before storing the typed one; codes and picks go
 * through FillEntryFromProduct. The bill type steers editing, pricing and the direction of count
 * differences. Edits stay in memory: m_dirty marks them and m_deleted gathers ids of removed
 * stored entries until Load or Clear resets both.
 */
#include "stock/MaterialBillEntries.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/Errors.h"
#include "core/MoneyRounding.h"
#include "stock/DM_Material.h"

#include <QStandardItemModel>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// The entry fields the grid keeps, as the entry table names them.
const QStringList kEntryFieldsBillGrid = {
    QStringLiteral("intID"),           QStringLiteral("intBillID"),
    QStringLiteral("intMaterialID"),   QStringLiteral("vhrMaterialCode"),
    QStringLiteral("vhrMaterialName"), QStringLiteral("vhrMaterialType"),
    QStringLiteral("vhrSpec"),         QStringLiteral("vhrModel"),
    QStringLiteral("intUnit"),         QStringLiteral("vhrUnitName"),
    QStringLiteral("decAccountAmt"),   QStringLiteral("decTrueAmt"),
    QStringLiteral("decAmount"),       QStringLiteral("intProperty"),
    QStringLiteral("decPrice"),        QStringLiteral("decTotal"),
    QStringLiteral("decStock"),        QStringLiteral("decUnitChangeRate")};

// A cell value as a number; nothing for null or blank text.
std::optional<double> numberBillGrid(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return std::nullopt;
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok)
            RaiseError(QStringLiteral("\"%1\" 不是有效的数值").arg(t));
        return d;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

// Reads a field from the first row of an item table, finding the column by the name kept in the
// header's UserRole. An empty table or an unknown name gives an invalid QVariant, which callers
// then read as 0 or as null.
QVariant itemFieldBillGrid(const QAbstractItemModel* item, const char* name)
{
    if (item->rowCount() == 0)
        return QVariant();
    for (int c = 0; c < item->columnCount(); ++c) {
        if (item->headerData(c, Qt::Horizontal, Qt::UserRole).toString() == QLatin1String(name))
            return item->data(item->index(0, c));
    }
    return QVariant();
}

} // namespace

TMaterialBillEntryModel::TMaterialBillEntryModel(int billType, QObject* parent)
    : QAbstractTableModel(parent), m_billType(billType)
{}

// Gates both sides of counting: FillEntryFromProduct writes the book amount and applyTyped accepts
// a counted amount only where this is true.
bool TMaterialBillEntryModel::ShowsCountColumns() const
{
    return m_billType == TDM_Material::CheckIn || m_billType == TDM_Material::CheckOut;
}

QString TMaterialBillEntryModel::FieldOf(int column)
{
    // The position in this list is the column number, and the titles in headerData follow the same
    // order. A new column has to go into both lists and into the field list in SetValue, or values
    // land under the wrong heading.
    static const char* const fields[ColumnCount] = {
        "intMaterialID", "vhrMaterialCode", "vhrMaterialName", "vhrMaterialType", "vhrSpec",  "vhrModel",
        "vhrUnitName",   "decAccountAmt",   "decTrueAmt",      "decAmount",       "decPrice", "decTotal"};
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(fields[column]) : QString();
}

int TMaterialBillEntryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TMaterialBillEntryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TMaterialBillEntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const QVariant v = m_rows[index.row()].value(FieldOf(index.column()));
    if (role == Qt::EditRole || role == Qt::DisplayRole) {
        // Text, so that the cell editor is a plain line edit that keeps
        // every typed decimal.
        if (v.isNull())
            return QString();
        // Price and money show as money ("50.00"), a price of more
        // decimals with all of them; the editor gets every stored decimal.
        if (role == Qt::DisplayRole && (index.column() == ColPrice || index.column() == ColTotal)) {
            // The two-decimal form is used only if it loses nothing: 50 shows as "50.00", but
            // 12.345 differs from its rounded text and falls through to the general format below,
            // which shows "12.345".
            const QString money = QString::number(v.toDouble(), 'f', 2);
            if (qAbs(money.toDouble() - v.toDouble()) < 1e-9)
                return money;
        }
        // Relies on all columns from ColAccountAmt onwards being numeric; the alignment test
        // further down does the same.
        if (index.column() >= ColAccountAmt)
            return QString::number(v.toDouble(), 'g', 12);
        return v.toString();
    }
    if (role == Qt::TextAlignmentRole && index.column() >= ColAccountAmt)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

QVariant TMaterialBillEntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[ColumnCount] = {"产品", "产品编码", "产品名称", "分类", "规格", "型号",
                                                    "单位", "账面数量", "实际数量", "数量", "单价", "金额"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

Qt::ItemFlags TMaterialBillEntryModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A read-only model blocks cell edits here and in setData, and picks in AddProductFromPicker.
    // AddEntry, DeleteEntry, ClearEntry and SetValue do not look at m_readOnly.
    if (m_readOnly || !index.isValid())
        return f;
    switch (index.column()) {
    case ColCode:
    case ColTrueAmt:
    case ColAmount:
    case ColPrice:
        return f | Qt::ItemIsEditable;
    case ColTotal:
        // The total of a sale line follows from price and amount alone, so it cannot be typed;
        // applyTyped turns it down as well.
        return m_billType == TDM_Material::SaleOut ? f : (f | Qt::ItemIsEditable);
    default:
        return f;
    }
}

bool TMaterialBillEntryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size() || m_readOnly)
        return false;
    // Refusals are raised as exceptions deep in the calculation. They are turned into the Refused
    // signal here because Qt's views call setData and do not expect an exception to pass through
    // them.
    try {
        return applyTyped(index.row(), index.column(), value);
    } catch (const std::exception& e) {
        emit Refused(ErrorText(e));
        return false;
    }
}

bool TMaterialBillEntryModel::applyTyped(int row, int column, const QVariant& value)
{
    // A product code is text and must skip the number conversion, which would refuse a code such
    // as "A12". For the other columns blank input becomes a null value, which clears the cell.
    const std::optional<double> v = column == ColCode ? std::nullopt : numberBillGrid(value);
    const QVariant typed = v ? QVariant(*v) : QVariant();
    switch (column) {
    case ColCode:
        TypeCode(row, value.toString().trimmed());
        return true;
    case ColAmount: {
        const QVariant price = Value(row, QStringLiteral("decPrice"));
        const QVariant money = Value(row, QStringLiteral("decTotal"));
        // With a price present the total follows the amount: price 2.5 and a typed 4 give 10.
        // Without a price but with a total, the price is derived instead. A sale line takes the
        // first branch even when its price is null, which clears the total.
        if (m_billType == TDM_Material::SaleOut || !price.isNull()) {
            if (v)
                MoneyFromPrice(row, price, typed);
        } else if (!money.isNull() && v) {
            // The typed amount is passed along because the row still holds the old one until
            // SetValue below.
            PriceFromMoney(row, money, typed);
        }
        SetValue(row, QStringLiteral("decAmount"), typed);
        return true;
    }
    case ColPrice:
        // A blank price counts as 0 here, so a line with an amount loses its total too, while the
        // price itself is stored as null.
        MoneyFromPrice(row, v ? typed : QVariant(0.0), Value(row, QStringLiteral("decAmount")));
        SetValue(row, QStringLiteral("decPrice"), typed);
        return true;
    case ColTotal:
        if (m_billType == TDM_Material::SaleOut)
            return false;
        PriceFromMoney(row, v ? typed : QVariant(0.0), Value(row, QStringLiteral("decAmount")));
        SetValue(row, QStringLiteral("decTotal"), typed);
        return true;
    case ColTrueAmt:
        if (!ShowsCountColumns())
            return false;
        if (v && *v != std::trunc(*v))
            RaiseError(QStringLiteral("实际数量只能是整数！"));
        // Runs before the count is stored, since it raises when the difference has the wrong sign;
        // a refused count thus leaves the row as it was.
        if (v)
            AmountFromCount(row, Value(row, QStringLiteral("decAccountAmt")), typed);
        SetValue(row, QStringLiteral("decTrueAmt"), typed);
        return true;
    default:
        return false;
    }
}

// Replaces the rows with the stored entries of the bill; an id of 0 or less gives an empty grid.
// The ids in m_deleted belong to the previous bill and are dropped with it. Views learn of the
// change through the model reset, as EntriesEdited is not emitted.
void TMaterialBillEntryModel::Load(int billId)
{
    beginResetModel();
    m_rows.clear();
    m_deleted.clear();
    if (billId > 0) {
        TDAOQuery q(
            DMSys->Connection(),
            QStringLiteral("select %1 from Material_BillEntry where intBillID = :nBillID order by intID")
                .arg(kEntryFieldsBillGrid.join(QStringLiteral(", "))));
        q.bind(QStringLiteral("nBillID"), billId);
        q.open();
        while (q.next()) {
            QVariantMap row;
            for (const QString& f : kEntryFieldsBillGrid)
                row.insert(f, q.value(f));
            m_rows.append(row);
        }
    }
    m_dirty = false;
    endResetModel();
}

void TMaterialBillEntryModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_deleted.clear();
    m_dirty = false;
    endResetModel();
}

// Appends a blank row and returns its index. Even a blank row marks the model dirty.
int TMaterialBillEntryModel::AddEntry(int billId)
{
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    QVariantMap entry;
    entry.insert(QStringLiteral("intBillID"), billId > 0 ? QVariant(billId) : QVariant());
    m_rows.append(entry);
    endInsertRows();
    m_dirty = true;
    emit EntriesEdited();
    return row;
}

void TMaterialBillEntryModel::DeleteEntry(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // The id has to be read before the row goes. Rows added in the grid have no intID, so toInt
    // gives 0 and nothing is remembered for them.
    const int id = m_rows[row].value(QStringLiteral("intID")).toInt();
    if (id > 0)
        m_deleted.append(id);
    m_rows.removeAt(row);
    endRemoveRows();
    m_dirty = true;
    emit EntriesEdited();
}

void TMaterialBillEntryModel::ClearEntry(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // The id survives the clearing so that the row still stands for its stored entry, and a later
    // DeleteEntry still records it.
    const QVariant id = m_rows[row].value(QStringLiteral("intID"));
    m_rows[row].clear();
    if (!id.isNull())
        m_rows[row].insert(QStringLiteral("intID"), id);
    changed(row, 0, ColumnCount - 1);
}

QVariant TMaterialBillEntryModel::Value(int row, const QString& field) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].value(field) : QVariant();
}

// Writes one field directly, without applyTyped's derivations, so the calculating methods can call
// it without setting each other off in a loop.
void TMaterialBillEntryModel::SetValue(int row, const QString& field, const QVariant& value)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].insert(field, value);
    const int column =
        int(QStringList{FieldOf(0), FieldOf(1), FieldOf(2), FieldOf(3), FieldOf(4), FieldOf(5), FieldOf(6),
                        FieldOf(7), FieldOf(8), FieldOf(9), FieldOf(10), FieldOf(11)}
                .indexOf(field));
    // A field without a column, such as intUnit, reports the whole row as changed.
    changed(row, column < 0 ? 0 : column, column < 0 ? ColumnCount - 1 : column);
}

// Common end of value changes. One typed cell can pass here twice: a typed price first announces
// the new total, then the price, so a listener on the first signal still sees the old price.
void TMaterialBillEntryModel::changed(int row, int firstColumn, int lastColumn)
{
    m_dirty = true;
    emit dataChanged(index(row, firstColumn), index(row, lastColumn));
    emit EntriesEdited();
}

bool TMaterialBillEntryModel::isEmptyRow(int row) const
{
    return Value(row, QStringLiteral("intMaterialID")).toInt() <= 0 &&
           Value(row, QStringLiteral("vhrMaterialCode")).toString().isEmpty();
}

// Fills the row from a known code or removes it for an unknown one, then appends a blank row and
// returns that row's index. The edited row may be gone afterwards, so its index must not be
// reused. A refusal raised while filling skips the append.
int TMaterialBillEntryModel::TypeCode(int row, const QString& text)
{
    const int id = DM_BaseData ? DM_BaseData->FindProductId(text) : 0;
    if (id <= 0)
        DeleteEntry(row);
    else
        FillEntryFromProduct(row, id);
    return AddEntry(Value(row, QStringLiteral("intBillID")).toInt());
}

bool TMaterialBillEntryModel::AddProductFromPicker(int productId)
{
    if (m_readOnly || productId <= 0)
        return false;
    int row = int(m_rows.size()) - 1;
    // Reuses a trailing blank row so that picks leave no gaps: with row 0 blank, the first pick
    // fills row 0 and adds blank row 1, and the second fills row 1. A refusal from the fill goes
    // to the caller, since nothing is caught here.
    if (row < 0 || !isEmptyRow(row))
        row = AddEntry();
    FillEntryFromProduct(row, productId);
    AddEntry();
    return true;
}

// Copies the product's data into the row and sets the starting amount, price and total for the
// bill type. The sale ban is tested before anything is written, and a product that is missing or
// whose intDataType is not 1 leaves the row untouched. Fields are written straight into the map
// and announced once at the end, so listeners never see a half-filled row.
void TMaterialBillEntryModel::FillEntryFromProduct(int row, int productId)
{
    if (productId <= 0 || row < 0 || row >= m_rows.size())
        return;
    if (m_billType == TDM_Material::SaleOut && DM_BaseData && DM_BaseData->IsItemNotForSale(productId))
        RaiseError(QStringLiteral("该产品禁止外卖"));
    if (!DM_BaseData)
        return;
    std::unique_ptr<QStandardItemModel> item(TDM_BaseData::CreateItemInfoTable());
    DM_BaseData->LoadItemInfo(productId, item.get());
    if (item->rowCount() == 0 || itemFieldBillGrid(item.get(), "intDataType").toInt() != 1)
        return;
    auto field = [&](const char* name) { return itemFieldBillGrid(item.get(), name); };
    QVariantMap& e = m_rows[row];
    e.insert(QStringLiteral("intMaterialID"), productId);
    e.insert(QStringLiteral("vhrMaterialCode"), field("vhrCode"));
    e.insert(QStringLiteral("vhrMaterialName"), field("vhrName"));
    e.insert(QStringLiteral("vhrMaterialType"), field("vhrProItemType"));
    e.insert(QStringLiteral("vhrSpec"), field("vhrSpec"));
    e.insert(QStringLiteral("vhrModel"), field("vhrModel"));
    e.insert(QStringLiteral("intUnit"), field("intUnit"));
    e.insert(QStringLiteral("vhrUnitName"), field("vhrUnit"));
    e.insert(QStringLiteral("decUnitChangeRate"), 1.0);
    // These two bill types take the product's intUnitUp unit when it has one. The rate stays at 1
    // unless the product gives a positive one.
    if ((m_billType == TDM_Material::BuyIn || m_billType == TDM_Material::CompanyBackOut) &&
        field("intUnitUp").toInt() > 0) {
        e.insert(QStringLiteral("intUnit"), field("intUnitUp"));
        e.insert(QStringLiteral("vhrUnitName"), field("vhrUnitUp"));
        if (field("decUnitChangeRate").toDouble() > 0)
            e.insert(QStringLiteral("decUnitChangeRate"), field("decUnitChangeRate").toDouble());
    }
    // An amount already entered is kept when the product of a row is replaced; only a row without
    // one starts at 1.
    if (e.value(QStringLiteral("decAmount")).isNull())
        e.insert(QStringLiteral("decAmount"), 1.0);
    const double stock = field("decTotalAmount").toDouble();
    if (ShowsCountColumns())
        e.insert(QStringLiteral("decAccountAmt"), stock);
    if (m_billType == TDM_Material::SaleOut) {
        if (DM_Material && DM_Material->GetOutAmountFromStock())
            e.insert(QStringLiteral("decAmount"), stock);
        e.insert(QStringLiteral("decPrice"), field("decOutPrice").toDouble());
    } else if (m_billType == TDM_Material::BuyIn) {
        if (DM_Material && DM_Material->GetBuyInPriceFromCost())
            e.insert(QStringLiteral("decPrice"), TDM_Material::GetItemCostPrice(productId).toDouble());
    } else if (m_billType == TDM_Material::UseOut) {
        // Modes 2 and 3 select a cost price; any other mode, or no DM_Material, falls back to the
        // last buy-in price.
        const int mode = DM_Material ? DM_Material->GetMaterialUsePriceCalcMode() : 1;
        const Money price = mode == 2   ? TDM_Material::GetStockCostPrice(productId)
                            : mode == 3 ? TDM_Material::GetItemCostPrice(productId)
                                        : TDM_Material::GetLastBuyInPrice(productId);
        e.insert(QStringLiteral("decPrice"), price.toDouble());
    }
    const QVariant price = e.value(QStringLiteral("decPrice"));
    if (!price.isNull())
        e.insert(QStringLiteral("decTotal"),
                 price.toDouble() * e.value(QStringLiteral("decAmount")).toDouble());
    changed(row, 0, ColumnCount - 1);
}

// Derives the price as total / amount, rounded to 3 decimals: 10 over 3 gives 3.333, and the total
// stays 10. A zero or null amount returns early, which avoids dividing by zero and keeps the
// stored price. A result of 0 is stored as null, and an unchanged price is not written again,
// which saves a needless change signal.
void TMaterialBillEntryModel::PriceFromMoney(int row, const QVariant& money, const QVariant& amount)
{
    const double a = numberBillGrid(amount).value_or(0);
    if (a == 0)
        return;
    const double p = MoneyRounding::HalfEven(numberBillGrid(money).value_or(0) / a, 3).toDouble();
    const QVariant stored = Value(row, QStringLiteral("decPrice"));
    if (p == 0) {
        if (!stored.isNull())
            SetValue(row, QStringLiteral("decPrice"), QVariant());
    } else if (stored.isNull() || stored.toDouble() != p) {
        SetValue(row, QStringLiteral("decPrice"), p);
    }
}

void TMaterialBillEntryModel::MoneyFromPrice(int row, const QVariant& price, const QVariant& amount)
{
    const double a = numberBillGrid(amount).value_or(0);
    if (a == 0)
        return;
    const double m = MoneyRounding::HalfEven(numberBillGrid(price).value_or(0) * a, 2).toDouble();
    const QVariant stored = Value(row, QStringLiteral("decTotal"));
    if (m == 0) {
        if (!stored.isNull())
            SetValue(row, QStringLiteral("decTotal"), QVariant());
    } else if (stored.isNull() || stored.toDouble() != m) {
        SetValue(row, QStringLiteral("decTotal"), m);
    }
}

// Turns a count into the bill's amount, which must not be negative. With 10 on the book and 7
// counted, a CheckOut bill gets 3, while a CheckIn bill computes -3 and refuses. A missing book
// amount counts as 0, and an equal count clears the amount to null.
void TMaterialBillEntryModel::AmountFromCount(int row, const QVariant& book, const QVariant& counted)
{
    const double b = numberBillGrid(book).value_or(0);
    const double t = numberBillGrid(counted).value_or(0);
    const double d = m_billType == TDM_Material::CheckOut ? b - t : t - b;
    if (d < 0) {
        RaiseError(m_billType == TDM_Material::CheckOut ? QStringLiteral("实际数量大于账面数量，不是盘亏！")
                                                        : QStringLiteral("实际数量小于账面数量，不是盘盈！"));
    }
    const QVariant stored = Value(row, QStringLiteral("decAmount"));
    if (d == 0) {
        if (!stored.isNull())
            SetValue(row, QStringLiteral("decAmount"), QVariant());
    } else if (stored.isNull() || stored.toDouble() != d) {
        SetValue(row, QStringLiteral("decAmount"), d);
    }
}
