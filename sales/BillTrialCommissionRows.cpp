/*
 * Presents the commission rows of one bill entry as an editable table. Load copies the rows from
 * the sheet into m_rows, setData changes only that copy, and Save hands it back to the sheet while
 * Revert loads it afresh. The modified flag tracks unsaved edits and also blanks the commission
 * money column, so it has to change before views are told to repaint. The bill and entry are
 * looked up by id whenever they are needed.
 */
#include "sales/BillTrialCommissionRows.h"

#include "core/Conversion.h"
#include "core/Messenger.h"

#include <QColor>

namespace {

// An unset rate shows as blank, while a rate of zero shows as "0.00".
QString rateText(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'f', 2) : QString();
}

QString moneyText(const std::optional<Money>& v)
{
    return v ? v->toString(2) : QString();
}

// Empty text clears; anything else must be a number.
bool parseNumber(const QVariant& value, std::optional<double>* out)
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) {
        out->reset();
        return true;
    }
    // Parsing goes into a local, so text that is not a number leaves the old value in place.
    double v = 0;
    if (!Conversion::TryToFloat(text, &v))
        return false;
    *out = v;
    return true;
}

// Goes through parseNumber, so blank text clears the amount and bad text leaves it untouched.
bool parseMoney(const QVariant& value, std::optional<Money>* out)
{
    std::optional<double> v;
    if (!parseNumber(value, &v))
        return false;
    *out = v ? std::optional<Money>(Money::fromDouble(*v)) : std::nullopt;
    return true;
}

} // namespace

// The sheet is held as a plain pointer and used by nearly every method, so it must outlive the
// model.
TBillTrialCommissionRows::TBillTrialCommissionRows(TBillTrialSheet* sheet, QObject* parent)
    : QAbstractTableModel(parent), m_sheet(sheet)
{}

// Null when the sheet finds no such entry; callers test for that before using it.
const TTrialEntry* TBillTrialCommissionRows::entry() const
{
    return m_sheet->Entry(m_billId, m_entryId);
}

const TTrialBill* TBillTrialCommissionRows::bill() const
{
    return m_sheet->Bill(m_billId);
}

// Signals only on a real change, so repeated edits announce the modified state once.
void TBillTrialCommissionRows::setModified(bool on)
{
    if (m_modified == on)
        return;
    m_modified = on;
    emit ModifiedChanged(on);
}

// Drops unsaved edits. The ids are set first because entry() reads them; when no entry is found
// the table stays empty.
void TBillTrialCommissionRows::Load(int listedBillId, int entryId)
{
    beginResetModel();
    m_billId = listedBillId;
    m_entryId = entryId;
    m_rows.clear();
    if (const TTrialEntry* e = entry())
        m_rows = m_sheet->LoadCommissionRows(*e);
    endResetModel();
    setModified(false);
}

void TBillTrialCommissionRows::Revert()
{
    Load(m_billId, m_entryId);
}

void TBillTrialCommissionRows::Save()
{
    const TTrialEntry* e = entry();
    if (!e)
        return;
    // A copy, so that the argument stays valid even if saving changes the sheet's own entries.
    const TTrialEntry line = *e;
    m_sheet->SaveCommissionRows(m_billId, line, m_rows);
    // Cleared before dataChanged, because data() keeps the commission money blank while the flag
    // is set.
    setModified(false);
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

// Asked again on every flags() and setData() call, so a change in the sheet's options or the bill
// takes effect without a reload.
bool TBillTrialCommissionRows::IsEditable() const
{
    const TTrialBill* b = bill();
    return !m_sheet->Options().readOnly && b && b->trialer == 0 && entry();
}

int TBillTrialCommissionRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TBillTrialCommissionRows::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TBillTrialCommissionRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by column number, so the captions must stay in the order of the Col constants.
    static const char* const captions[ColumnCount] = {
        "项目操作",       "员工",   "指定客", "提成比率\n%", "提成比率\n固定", "成本比率\n%",
        "成本比率\n固定", "成本前", "提成额", "员工业绩\n%", "员工业绩\n金额"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(captions[section]) : QVariant();
}

QVariant TBillTrialCommissionRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TTrialCommissionRow& r = m_rows.at(index.row());
    const TTrialEntry* e = entry();
    const int col = index.column();
    // Other columns answer an invalid value, which keeps views from drawing a check box there.
    if (role == Qt::CheckStateRole) {
        if (col == ColSpecify)
            return r.specify ? Qt::Checked : Qt::Unchecked;
        if (col == ColBeforeCost)
            return r.beforeCost ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // A turnover cell without an entered value shows one worked out by the sheet, in gray to set
    // it apart from entered ones.
    const bool derivedRate = col == ColTurnoverRate && !r.turnoverRate;
    const bool derivedValue = col == ColTurnoverValue && !r.turnoverValue;
    if (role == Qt::ForegroundRole)
        return derivedRate || derivedValue ? QVariant(QColor(Qt::gray)) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return col >= ColGainRate && col != ColBeforeCost ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                          : QVariant();
    // The editor gets the employee id, the same form setData reads back, not the "code:name" text
    // on display.
    if (role == Qt::EditRole && col == ColEmployee)
        return r.employeeId;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (col) {
    case ColOperate:
        return r.operateName;
    case ColEmployee:
        return r.employeeId > 0 ? r.employeeCode + QLatin1Char(':') + r.employeeName : QString();
    case ColGainRate:
        return rateText(r.gainRate);
    case ColGainValue:
        return moneyText(r.gainValue);
    case ColCostRate:
        return rateText(r.costRate);
    case ColCostValue:
        return moneyText(r.costValue);
    case ColGainMoney:
        // Blank until the edited rows are saved.
        return m_modified ? QString() : moneyText(r.gainMoney);
    case ColTurnoverRate:
        if (r.turnoverRate)
            return rateText(r.turnoverRate);
        // The derived figure is for display only. An editor opens blank, so confirming it
        // untouched does not store the derived figure as an entered one.
        return e && role == Qt::DisplayRole ? rateText(m_sheet->DerivedTurnoverRate(r, *e)) : QString();
    case ColTurnoverValue:
        if (r.turnoverValue)
            return moneyText(r.turnoverValue);
        return e && role == Qt::DisplayRole ? moneyText(m_sheet->DerivedTurnoverAmount(r, *e)) : QString();
    default:
        return {};
    }
}

Qt::ItemFlags TBillTrialCommissionRows::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !IsEditable())
        return f;
    switch (index.column()) {
    case ColOperate:
    case ColGainMoney:
        return f;
    // The check columns are toggled in place and open no text editor.
    case ColSpecify:
    case ColBeforeCost:
        return f | Qt::ItemIsUserCheckable;
    default:
        return f | Qt::ItemIsEditable;
    }
}

bool TBillTrialCommissionRows::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Editability is tested here too, since setData can be called without regard to flags().
    if (!index.isValid() || index.row() >= m_rows.size() || !IsEditable())
        return false;
    const TTrialEntry* e = entry();
    const TTrialBill* b = bill();
    if (!e || !b)
        return false;
    TTrialCommissionRow& r = m_rows[index.row()];
    const int col = index.column();
    bool ok = true;
    if (role == Qt::CheckStateRole) {
        const bool on = value.toInt() == Qt::Checked;
        if (col == ColSpecify) {
            r.specify = on;
            // Called after the flag is set, so the lookup gets the row with its new value.
            m_sheet->LookupDefaults(r, *e, *b);
        } else if (col == ColBeforeCost) {
            r.beforeCost = on;
        } else {
            return false;
        }
    } else if (role == Qt::EditRole) {
        switch (col) {
        case ColEmployee:
            m_sheet->SetEmployee(r, value.toInt(), *e, *b);
            break;
        case ColGainRate:
            // Rate and fixed amount exclude each other: entering 30 here drops a fixed 50.00. The
            // test is for presence, not for non-zero, so entering 0 drops it as well, while blank
            // text clears only this field. The cost and turnover pairs below work the same way.
            if ((ok = parseNumber(value, &r.gainRate)) && r.gainRate)
                r.gainValue.reset();
            break;
        case ColGainValue:
            if ((ok = parseMoney(value, &r.gainValue)) && r.gainValue)
                r.gainRate.reset();
            break;
        case ColCostRate:
            if ((ok = parseNumber(value, &r.costRate)) && r.costRate)
                r.costValue.reset();
            break;
        case ColCostValue:
            if ((ok = parseMoney(value, &r.costValue)) && r.costValue)
                r.costRate.reset();
            break;
        case ColTurnoverRate:
            if ((ok = parseNumber(value, &r.turnoverRate)) && r.turnoverRate)
                r.turnoverValue.reset();
            break;
        case ColTurnoverValue:
            if ((ok = parseMoney(value, &r.turnoverValue)) && r.turnoverValue)
                r.turnoverRate.reset();
            break;
        default:
            return false;
        }
    } else {
        return false;
    }
    // A failed parse has changed nothing in the row, so the modified flag and the views are left
    // alone.
    if (!ok) {
        Messenger().showMessage(QStringLiteral("请输入正确的数字！"), IMessenger::Warning);
        return false;
    }
    setModified(true);
    // The whole row is repainted because one edit can also clear the paired column or, through the
    // sheet, change other fields.
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(ColumnCount - 1));
    // The commission money of every row is blank now.
    emit dataChanged(this->index(0, ColGainMoney), this->index(rowCount() - 1, ColGainMoney));
    return true;
}
