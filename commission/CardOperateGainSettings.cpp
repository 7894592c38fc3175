/*
 * Holds the commission settings per card type for jobs and single employees, and works out what a
 * settings page shows. Load reads the jobs, employees, card types and stored rows; SelectJob or
 * SelectEmployee then chooses the owner that Value and Edit work on. Each row has two pairs of
 * values, one for card issue and one for top-up, and a pair holds either a fixed amount or a rate.
 * An employee without an own pair shows the pair of his job. Edit writes straight to the database
 * and reloads the rows, so the cached map follows the table.
 */
#include "commission/CardOperateGainSettings.h"

#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/PickList.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/vx_StrTools.h"

namespace {

// Indexed by the column number 1 to 4; entry 0 is a filler. The suffix 2 does not mean the same in
// both pairs: column 2, a rate, is decCreateCardGain2, but column 3, a fixed amount, is
// decSufficientGain2. The order must match the select in loadRows.
const char* const kColumns[5] = {"", "decCreateCardGain", "decCreateCardGain2", "decSufficientGain2",
                                 "decSufficientGain"};

int partnerOf(int column)
{
    // Gives the other column of the same pair: 1 and 2 belong together, and so do 3 and 4.
    return column % 2 == 1 ? column + 1 : column - 1;
}

QString key(bool job, int owner, int cardTypeId)
{
    // The letter keeps jobs and employees with equal ids apart: for card type 12, job 5 has the
    // key "j,5,12" and employee 5 has "e,5,12".
    return QStringLiteral("%1,%2,%3")
        .arg(job ? QLatin1Char('j') : QLatin1Char('e'))
        .arg(owner)
        .arg(cardTypeId);
}

} // namespace

TCardOperateGainSettings::TCardOperateGainSettings(const QSqlDatabase& db, bool readOnly)
    : m_db(db), m_readOnly(readOnly)
{}

void TCardOperateGainSettings::Load(const QStringList* cardTypeLines)
{
    // The lines are remembered, so a later call without them, as in Initialise, shows the same
    // card types again.
    if (cardTypeLines) {
        m_lines = *cardTypeLines;
        m_hasLines = true;
    }
    m_jobs = ReadCommissionJobs(m_db);
    m_employees = ReadCommissionEmployees(m_db, false);

    TPickList saleTypes;
    Tdm_DAO::FillCardSaleTypeList(saleTypes);
    auto saleTypeName = [&](int type) {
        const int at = saleTypes.indexOfId(type);
        // An unknown sale type gets an empty name.
        return at < 0 ? QString() : saleTypes.textAt(at);
    };
    m_cardTypes.clear();
    if (m_hasLines) {
        // Given lines are taken as they come, in their own order; the filter for stopped types
        // applies only to the query below.
        for (const QString& line : m_lines) {
            CardType t;
            t.Id = Tvx_StrTools::GetEncodedParamValue(line, QStringLiteral("intID")).toInt();
            t.Code = Tvx_StrTools::GetEncodedParamValue(line, QStringLiteral("vhrCode"));
            t.Name = Tvx_StrTools::GetEncodedParamValue(line, QStringLiteral("vhrName"));
            t.SaleType = Tvx_StrTools::GetEncodedParamValue(line, QStringLiteral("intSaleType")).toInt();
            t.SaleTypeName = saleTypeName(t.SaleType);
            m_cardTypes.append(t);
        }
    } else {
        TDAOQuery types(m_db, QStringLiteral("select intID, vhrCode, vhrName, coalesce(intSaleType,0)"
                                             " from Member_CardType where intIsStop=0 order by vhrCode"));
        types.open();
        while (types.next()) {
            CardType t{types.value(0).toInt(), types.value(1).toString(), types.value(2).toString(),
                       types.value(3).toInt(), QString()};
            t.SaleTypeName = saleTypeName(t.SaleType);
            m_cardTypes.append(t);
        }
        types.close();
    }
    loadRows();
}

void TCardOperateGainSettings::loadRows()
{
    m_rows.clear();
    TDAOQuery q(m_db,
                QStringLiteral("select intID, intCardTypeID, intJobID, intEmployeeID, decCreateCardGain,"
                               " decCreateCardGain2, decSufficientGain2, decSufficientGain"
                               " from Member_CardTypeGainSetting order by intID"));
    q.open();
    while (q.next()) {
        Row r;
        r.Id = q.value(0).toInt();
        // The four values are the query columns 4 to 7, so value 1 comes from column 4.
        for (int c = 1; c <= 4; ++c)
            r.Values[c] = q.value(3 + c);
        // A row with an employee belongs to that employee even if it also names a job. Only
        // without one is it a job's row.
        const bool job = q.value(3).isNull();
        const QString k = key(job, (job ? q.value(2) : q.value(3)).toInt(), q.value(1).toInt());
        // If an owner has several rows for a card type, the one with the lowest id counts.
        // storedRow picks by the same rule, so the row shown is also the row edited.
        if (!m_rows.contains(k))
            m_rows.insert(k, r);
    }
    q.close();
}

QList<TCardOperateGainSettings::Person> TCardOperateGainSettings::Employees(int jobId) const
{
    return EmployeesOfJob(m_employees, jobId);
}

QString TCardOperateGainSettings::Caption(int column)
{
    switch (column) {
    case 1:
        return QStringLiteral("办卡提成|固定提成");
    case 2:
        return QStringLiteral("办卡提成|提成率 %");
    case 3:
        return QStringLiteral("充值提成|固定提成");
    // Column 4 and any other number end up here.
    default:
        return QStringLiteral("充值提成|提成率 %");
    }
}

void TCardOperateGainSettings::SelectJob(int jobId)
{
    m_employeePage = false;
    m_owner = jobId;
    // On a job page the owner is the job itself.
    m_ownerJob = jobId;
}

void TCardOperateGainSettings::SelectEmployee(int employeeId)
{
    m_employeePage = true;
    m_owner = employeeId;
    // The employee's job is kept because Value falls back to its settings.
    m_ownerJob = JobOfEmployee(m_employees, employeeId);
}

const TCardOperateGainSettings::Row* TCardOperateGainSettings::row(bool job, int owner, int cardTypeId) const
{
    const auto it = m_rows.constFind(key(job, owner, cardTypeId));
    return it == m_rows.constEnd() ? nullptr : &it.value();
}

TCardOperateGainSettings::Cell TCardOperateGainSettings::Value(int cardTypeId, int column) const
{
    auto text = [](const QVariant& v) {
        // Up to 15 significant digits are shown without trailing zeros, so 0.1 appears as "0.1"
        // and a null as an empty text.
        return v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 15);
    };
    if (!m_employeePage) {
        const Row* r = row(true, m_owner, cardTypeId);
        return {r ? text(r->Values[column]) : QString(), false};
    }
    const Row* own = row(false, m_owner, cardTypeId);
    // A pair is taken over as a whole. If the employee has his own fixed amount of 20 in column 1,
    // column 2 stays empty even if the job has a rate there, since otherwise both would seem to
    // apply. His top-up pair can still come from the job.
    if (own && (!own->Values[column].isNull() || !own->Values[partnerOf(column)].isNull()))
        return {text(own->Values[column]), false};
    const Row* job = m_ownerJob ? row(true, m_ownerJob, cardTypeId) : nullptr;
    // The flag tells the caller that the text comes from the job and is not the employee's own.
    return {job ? text(job->Values[column]) : QString(), job && !job->Values[column].isNull()};
}

void TCardOperateGainSettings::Edit(int cardTypeId, int column, const QString& text)
{
    if (m_readOnly)
        RaiseError(QStringLiteral("不能修改提成参数,可能是因为没有权限"));
    const QString bad = QStringLiteral("设置的提成参数数值有误");
    const QString t = text.trimmed();
    QVariant value;
    if (!t.isEmpty()) {
        // The input is checked before the owner, so a negative or unreadable number is reported
        // even when nothing is selected.
        double v = 0;
        // Rates have no upper limit: 150 is stored as it is.
        if (!Conversion::TryToFloat(t, &v) || v < 0)
            RaiseError(bad);
        value = v;
    }
    if (m_owner == 0)
        return;
    const bool job = !m_employeePage;
    const Row* found = row(job, m_owner, cardTypeId);
    // Clearing a cell that shows no own value stores nothing.
    if (!found && value.isNull())
        return;
    {
        // The row is looked for again inside the unit: another workstation
        // may have added it, removed it or set its other pair meanwhile.
        // Only this cell's pair is written.
        TransactionGuard unit(m_db);
        qint64 id = storedRow(job, cardTypeId);
        // When the cell is being cleared and the row has meanwhile disappeared, there is nothing
        // left to do.
        if (id > 0 || !value.isNull()) {
            if (id <= 0) {
                TDAOQuery ins(m_db,
                              QStringLiteral("insert into Member_CardTypeGainSetting (intCardTypeID, %1)"
                                             " values (:type, :owner)")
                                  .arg(job ? QStringLiteral("intJobID") : QStringLiteral("intEmployeeID")));
                ins.bind(QStringLiteral("type"), cardTypeId);
                ins.bind(QStringLiteral("owner"), m_owner);
                ins.execute();
                // The new row has only its card type and owner so far; the update below fills in
                // the value, as it does for an existing row.
                id = ins.lastInsertId();
            }
            // Setting one value clears its partner: entering 5 in column 2 stores
            // decCreateCardGain2=5 and decCreateCardGain=null. The other pair is not touched.
            TDAOQuery set(
                m_db, QStringLiteral("update Member_CardTypeGainSetting set %1=:value, %2=null"
                                     " where intID=:intID")
                          .arg(QLatin1String(kColumns[column]), QLatin1String(kColumns[partnerOf(column)])));
            // An empty cell is bound as a null of type double, so the parameter keeps its numeric
            // type.
            set.bind(QStringLiteral("value"),
                     value.isNull() ? QVariant(QMetaType(QMetaType::Double)) : value);
            set.bind(QStringLiteral("intID"), id);
            set.execute();
            // Only clearing can leave a row empty. The delete checks all four columns in the table
            // itself, so a row whose other pair is set stays.
            if (value.isNull()) {
                // A row without any value goes.
                TDAOQuery del(m_db,
                              QStringLiteral("delete from Member_CardTypeGainSetting where intID=:intID"
                                             " and %1 is null and %2 is null and %3 is null and %4 is null")
                                  .arg(QLatin1String(kColumns[1]), QLatin1String(kColumns[2]),
                                       QLatin1String(kColumns[3]), QLatin1String(kColumns[4])));
                del.bind(QStringLiteral("intID"), id);
                del.execute();
            }
        }
        unit.commit();
    }
    // This applies only to changes on a job page with m_push on, and it runs before the reload so
    // that the map reflects its result too.
    if (job && m_push && (found || !value.isNull()))
        dm_DAO->DeleteJobEmployeesCardTypeGain(m_owner, cardTypeId);
    loadRows();
}

qint64 TCardOperateGainSettings::storedRow(bool job, int cardTypeId) const
{
    // The job branch demands an empty employee, which is how loadRows tells the two kinds of rows
    // apart.
    TDAOQuery q(m_db, QStringLiteral("select intID from Member_CardTypeGainSetting where intCardTypeID=:type"
                                     " and %1 order by intID limit 1")
                          .arg(job ? QStringLiteral("intEmployeeID is null and intJobID=:owner")
                                   : QStringLiteral("intEmployeeID=:owner")));
    q.bind(QStringLiteral("type"), cardTypeId);
    q.bind(QStringLiteral("owner"), m_owner);
    q.open();
    // 0 means that no row exists, and Edit then inserts one if there is a value to store.
    return q.next() ? q.value(0).toLongLong() : 0;
}

void TCardOperateGainSettings::Initialise()
{
    if (m_readOnly)
        RaiseError(QStringLiteral("不能进行该操作，可能是因为没有该操作的权限"));
    // This removes the settings of all jobs and employees for every card type, not just those of
    // the selected owner.
    TDAOQuery(m_db, QStringLiteral("delete from Member_CardTypeGainSetting")).execute();
    Load();
}
