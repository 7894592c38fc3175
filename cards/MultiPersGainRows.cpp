/*
 * Keeps the commission rows of one operation and settles the values beside each chosen employee.
 * LoadRoles has to run first, since ApplyLines only fills rows that exist and the other methods
 * take a row index without checking it. Default values come in and results go out through
 * callbacks set by the owner. Choosing an employee sets looked-up values and their references
 * together, while an edit changes values only, and that difference is what IsMarked reports.
 */
#include "cards/MultiPersGainRows.h"

#include "core/Conversion.h"
#include "core/Errors.h"
#include "core/vx_StrTools.h"

namespace {

QString param(const QString& line, const char* name)
{
    return Tvx_StrTools::GetEncodedParamValue(line, QString::fromLatin1(name)).trimmed();
}

// Text that is not a whole number gives an empty variant, which keeps a missing key distinct from
// a key of 0.
QVariant intOrEmpty(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? QVariant(v) : QVariant();
}

} // namespace

void TMultiPersGainRows::LoadRoles(const QStringList* lines)
{
    m_rows.clear();
    // A null pointer and an empty list differ: the first gives the default roles with kinds 1 to
    // 3, the second leaves no rows.
    if (!lines) {
        const QStringList roles = {QStringLiteral("第①提成"), QStringLiteral("第②提成"),
                                   QStringLiteral("第③提成")};
        for (int i = 0; i < roles.size(); ++i) {
            Row r;
            r.Kind = i + 1;
            r.Role = roles.at(i);
            m_rows.append(r);
        }
        return;
    }
    for (const QString& line : *lines) {
        Row r;
        r.ItemId = intOrEmpty(param(line, "ItemID"));
        const QString id = param(line, "ID");
        // "ID" takes precedence over "OperateID"; with it the second key is not read and stays
        // empty.
        if (!id.isEmpty()) {
            r.Kind = id.toInt();
        } else {
            r.Kind = param(line, "OperateID").toInt();
            r.OperateId2 = intOrEmpty(param(line, "OperateID2"));
        }
        r.Role = param(line, "Name");
        m_rows.append(r);
    }
}

void TMultiPersGainRows::ApplyLines(const QStringList& lines)
{
    static const char* const names[ValueCount] = {"GainRate",  "GainValue",    "CostRate",
                                                  "CostValue", "TurnoverRate", "TurnoverValue"};
    for (const QString& line : lines) {
        const QString operate = param(line, "OperateID");
        if (operate.isEmpty())
            continue;
        const int kind = operate.toInt();
        // A missing second key reads as 0 and matches the first row of that kind. With rows 1/5
        // and 1/7, a line with keys 1 and 7 takes the second row, and a line with only 1 takes the
        // first.
        const int second = param(line, "OperateID2").toInt();
        int target = -1;
        for (int i = 0; i < m_rows.size() && target < 0; ++i) {
            const Row& r = m_rows.at(i);
            if (r.Kind == kind && (second == 0 || r.OperateId2.toInt() == second))
                target = i;
        }
        if (target < 0)
            continue;
        // Set before SetEmployee, which passes the row's item id to the full lookup.
        m_rows[target].ItemId = intOrEmpty(param(line, "ItemID"));
        SetEmployee(target, param(line, "EmployeeID").toInt());
        Row& r = m_rows[target];
        // Runs after SetEmployee so that the line's values win over the looked-up defaults. A
        // value the line lacks or that does not parse ends up empty, even if a default was found.
        for (int v = 0; v < ValueCount; ++v) {
            const QString text = param(line, names[v]);
            double number = 0;
            r.Values[v] =
                Conversion::TryToFloat(text, &number) ? std::optional<double>(number) : std::nullopt;
            r.Refs[v] = r.Values[v];
        }
    }
}

void TMultiPersGainRows::EmitEmployeeGains() const
{
    if (!OnEmitGain)
        return;
    // Rows without an employee are skipped; a missing rate or amount goes out as 0.
    for (const Row& r : m_rows) {
        if (r.EmployeeId == 0)
            continue;
        OnEmitGain(ContextID, r.Kind, r.EmployeeId, r.Values[GainRate].value_or(0),
                   Money::fromDouble(r.Values[GainValue].value_or(0)));
    }
}

void TMultiPersGainRows::SetEmployee(int row, int employeeId)
{
    Row& r = m_rows[row];
    r.EmployeeId = employeeId;
    if (employeeId == 0) {
        for (Value v : {GainRate, GainValue, CostRate, TurnoverRate, TurnoverValue}) {
            r.Values[v].reset();
            r.Refs[v].reset();
        }
        return;
    }
    // The full lookup takes precedence, and the simple one is asked only when it is not set. Here
    // 0 or less becomes an empty value, whereas the simple lookup stores its rate and amount as
    // given, zeros included.
    if (OnGetEmployeeGainFull) {
        FullGain full;
        OnGetEmployeeGainFull(r.ItemId, r.Kind, r.OperateId2, employeeId, full);
        for (int v = 0; v < ValueCount; ++v) {
            const double x = full.Values[v];
            r.Values[v] = x > 0 ? std::optional<double>(x) : std::nullopt;
            r.Refs[v] = r.Values[v];
        }
    } else if (OnGetEmployeeGain) {
        double rate = 0;
        Money fixed;
        OnGetEmployeeGain(r.Kind, employeeId, rate, fixed);
        r.Values[GainRate] = r.Refs[GainRate] = rate;
        r.Values[GainValue] = r.Refs[GainValue] = fixed.toDouble();
    }
}

// Checks come before any write, so a refused edit leaves the row as it was. Rates from 0 to 100
// are accepted, both ends included. Rate and fixed amount exclude each other, and references stay
// untouched: with a reference rate of 10, typing a fixed amount of 20 empties the rate and marks
// both.
void TMultiPersGainRows::EditValue(int row, Value which, std::optional<double> value)
{
    Row& r = m_rows[row];
    if (which == GainRate) {
        if (value && (*value > 100 || *value < 0))
            RaiseError(QStringLiteral("提成率数值有误"));
        r.Values[GainRate] = value;
        // Any accepted rate, an empty one too, clears the fixed amount.
        r.Values[GainValue].reset();
        return;
    }
    if (which == GainValue) {
        if (value && *value < 0)
            RaiseError(QStringLiteral("固定提成数值有误"));
        r.Values[GainValue] = value;
        r.Values[GainRate].reset();
        return;
    }
    r.Values[which] = value;
}

bool TMultiPersGainRows::IsMarked(int row, Value which) const
{
    if (which != GainRate && which != GainValue)
        return false;
    const Row& r = m_rows.at(row);
    return r.Values[which].value_or(0) != r.Refs[which].value_or(0);
}
