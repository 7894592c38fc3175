/*
 * Brings jobs and employees from a server reply into BaseData and Employee, and compares the
 * server's employees with the local ones. ApplyDownload checks the whole reply, then writes jobs
 * before employees, since an employee's job is translated through the key correspondence stored
 * with the jobs. FillComparison rebuilds CltSvrCompare_Employee from the local employees and a
 * reply; OpenComparison and ServerOnlyKeys read what it left, so it has to run before them.
 * UploadAll hands over to the upload module, the one operation here that can't work without it.
 */
#include "online/EmployeeDataSync.h"

#include "core/DAOQuery.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/dm_DAO.h"
#include "core/vx_StrTools.h"
#include "online/DataSyncTools.h"
#include "online/dm_UploadRecords.h"

#include <QHash>

namespace {

using DataSync::TServerColumn;
using DS = DataSetFields::TypeCode;

// The third value is the length CheckTextLengths enforces; texts without one are not checked.
// intLocalID is where ApplyDownload notes the local key after a row has been written.
const QList<TServerColumn> kJobColumns{
    {"intID", DS::Integer},       {"vhrCode", DS::String, 50},
    {"vhrName", DS::String},      {"vhrShortCode", DS::String, 50},
    {"intShowNO", DS::Integer},   {"intParentID", DS::Integer},
    {"intType", DS::Integer},     {"bitIsStoped", DS::Integer},
    {"vhrValue", DS::String, 50}, {"vhrGlobalCode", DS::String, 50},
    {"uGUID", DS::String},        {"intLocalID", DS::Integer},
};

// Names must agree with those used in writeEmployee, including the spelling vrhNativePlace,
// because values are fetched by name and an unknown name raises. Only vhrCardNO and vhrEMail have
// a length limit.
const QList<TServerColumn> kEmployeeColumns{
    {"intID", DS::Integer},     {"vhrCode", DS::String},        {"vhrName", DS::String},
    {"vhrSex", DS::String},     {"dtmBirthday", DS::DateTime},  {"vhrCardNO", DS::String, 50},
    {"dtmWork", DS::DateTime},  {"intDeptID", DS::Integer},     {"intJobID", DS::Integer},
    {"vhrAddress", DS::String}, {"vhrPostNO", DS::String},      {"vhrLinkTel", DS::String},
    {"vhrMobile", DS::String},  {"vhrEMail", DS::String, 50},   {"vhrQQ", DS::String},
    {"vhrDiploma", DS::String}, {"vrhNativePlace", DS::String}, {"decBasePay", DS::Float},
    {"intStatus", DS::Integer}, {"bitIsDel", DS::Integer},      {"vhrEmpCardCode", DS::String},
    {"uGUID", DS::String},      {"intLocalID", DS::Integer},
};

const QString kJobWhat = QStringLiteral("员工工种");
const QString kEmployeeWhat = QStringLiteral("员工");

// Turns the value into the stored date text first; a missing or unreadable date becomes an empty
// text and so NULL.
QVariant dateOrNullEmplSync(const QVariant& value)
{
    return DataSync::TextOrNull(DataSync::DateTimeText(value));
}

// The SQL must contain :g and select the key first. An answer of 0 means no such row, which leads
// the writers to insert.
int findByGuidEmplSync(const QSqlDatabase& db, const QString& sql, const QString& guid)
{
    TDAOQuery q(db, sql);
    q.bind(QStringLiteral("g"), guid);
    return DataSync::FirstKey(q);
}

} // namespace

TEmployeeDataSync::TEmployeeDataSync(const QSqlDatabase& db, Tdm_UploadRecords* uploads)
    : m_db(db), m_uploads(uploads)
{}

// Every row is checked before the first one is written; then each job and
// each employee is written with its key correspondence in a unit of its own.
void TEmployeeDataSync::ApplyDownload(const QString& replyText, bool insertOnly)
{
    const QDomDocument reply = DataSync::LoadCheckedReply(replyText);
    TServerRows jobs(kJobColumns);
    jobs.Read(reply, QStringLiteral("JobSet/RecordSet"));
    TServerRows employees(kEmployeeColumns);
    employees.Read(reply, QStringLiteral("EmployeeSet/RecordSet"));
    // Checking both sets before the loops means that bad data in the last employee still stops the
    // download before any job is written.
    checkDownload(jobs, employees);

    // Jobs go first so that their correspondences exist when the employees look up their job. Each
    // row commits separately, so an error in a later row leaves the earlier ones stored.
    for (int r = 0; r < jobs.Count(); ++r) {
        const QString guid = jobs.Text(r, "uGUID").trimmed();
        const int found = findByGuidEmplSync(
            m_db,
            QStringLiteral("select intID from BaseData where intParentID in (2) and uGUID=:g order by intID"
                           " limit 1"),
            guid);
        // The lambda receives found as id: above 0 it updates that row, 0 inserts a new one. With
        // insertOnly a job already present is skipped along with its correspondence, so employees
        // can then use only a correspondence stored before.
        const int localId = DataSync::WriteDownloadedRow(
            m_db, found, insertOnly, [&](int id) { return writeJob(jobs, r, id); }, m_uploads,
            Tdm_UploadRecords::CorrJob, jobs.Int(r, "intID"), guid);
        // 0 means the row was kept, and its intLocalID stays as it was read.
        if (localId > 0)
            jobs.SetValue(r, "intLocalID", localId);
    }

    for (int r = 0; r < employees.Count(); ++r) {
        const QString guid = employees.Text(r, "uGUID").trimmed();
        const int found = findByGuidEmplSync(
            m_db, QStringLiteral("select intID from Employee where uGUID=:g order by intID limit 1"), guid);
        const int serverJob = employees.Int(r, "intJobID");
        // Translates the server's job key into the local one: if server job 15 was stored as local
        // job 7, the employee gets 7. Without a server job or without dm_DAO it is 0, which makes
        // writeEmployee leave the job out.
        const int localJob =
            serverJob > 0 && dm_DAO ? dm_DAO->GetLocalKey(Tdm_UploadRecords::CorrJob, serverJob) : 0;
        const int localId = DataSync::WriteDownloadedRow(
            m_db, found, insertOnly, [&](int id) { return writeEmployee(employees, r, id, localJob); },
            m_uploads, Tdm_UploadRecords::CorrEmployee, employees.Int(r, "intID"), guid);
        if (localId > 0)
            employees.SetValue(r, "intLocalID", localId);
    }
}

void TEmployeeDataSync::checkDownload(const TServerRows& jobs, const TServerRows& employees)
{
    jobs.CheckTextLengths(kJobWhat);
    jobs.CheckPositiveKey(kJobWhat, "intID");
    // Parent 2 is also the one the job lookup in ApplyDownload searches. A job stored under
    // another parent would not be found by the next download and would be inserted again, so the
    // two places must change together.
    jobs.CheckKeyIn(kJobWhat, "intParentID", {2});
    jobs.CheckGuids(kJobWhat);
    employees.CheckTextLengths(kEmployeeWhat);
    employees.CheckPositiveKey(kEmployeeWhat, "intID");
    // Pay is the one numeric column tested for its sign; a missing amount passes, as it counts as
    // 0.
    employees.CheckNotNegative(kEmployeeWhat, "decBasePay", QStringLiteral("基本工资"));
    employees.CheckGuids(kEmployeeWhat);
}

// Updates the local job or appends it under the server's GUID; answers its
// local key.
int TEmployeeDataSync::writeJob(const TServerRows& jobs, int r, int localId)
{
    TDAOQuery write(m_db);
    // Each name listed here needs a bind below. intID and uGUID are absent because PrepareRowWrite
    // adds and binds them itself.
    DataSync::PrepareRowWrite(write, QStringLiteral("BaseData"),
                              {"vhrCode", "vhrName", "vhrShortCode", "intShowNO", "intParentID", "intType",
                               "bitIsStoped", "vhrValue", "vhrGlobalCode"},
                              localId, jobs.Text(r, "uGUID").trimmed());
    write.bind(QStringLiteral("vhrCode"), jobs.Text(r, "vhrCode"));
    write.bind(QStringLiteral("vhrName"), jobs.Text(r, "vhrName"));
    write.bind(QStringLiteral("vhrShortCode"), jobs.Text(r, "vhrShortCode"));
    write.bind(QStringLiteral("intShowNO"), jobs.Int(r, "intShowNO"));
    write.bind(QStringLiteral("intParentID"), jobs.Int(r, "intParentID"));
    write.bind(QStringLiteral("intType"), jobs.Int(r, "intType"));
    // Any nonzero value is stored as 1, so the local flag is 0 or 1 whatever number the server
    // sends.
    write.bind(QStringLiteral("bitIsStoped"), jobs.Int(r, "bitIsStoped") != 0 ? 1 : 0);
    write.bind(QStringLiteral("vhrValue"), jobs.Text(r, "vhrValue"));
    // This is the one text of the job that turns into NULL when empty; the others are bound as
    // read.
    write.bind(QStringLiteral("vhrGlobalCode"), DataSync::TextOrNull(jobs.Text(r, "vhrGlobalCode")));
    return DataSync::ExecuteRowWrite(write, localId);
}

// Updates the local employee or appends it under the server's GUID; the job
// is written only where the server's job has a local one. Answers its local
// key.
int TEmployeeDataSync::writeEmployee(const TServerRows& employees, int r, int localId, int localJob)
{
    QStringList names{"vhrCode",    "vhrName",   "vhrSex",     "dtmBirthday",   "vhrCardNO",
                      "dtmWork",    "intDeptID", "vhrAddress", "vhrPostNO",     "vhrLinkTel",
                      "vhrMobile",  "vhrEMail",  "vhrQQ",      "vhrDiploma",    "vrhNativePlace",
                      "decBasePay", "intStatus", "bitIsDel",   "vhrEmpCardCode"};
    // Without a local job the column is left out of the statement. An update then keeps the job
    // the employee already has, instead of overwriting it with 0 or with a key that is valid only
    // on the server.
    if (localJob > 0)
        names << QStringLiteral("intJobID");
    TDAOQuery write(m_db);
    DataSync::PrepareRowWrite(write, QStringLiteral("Employee"), names, localId,
                              employees.Text(r, "uGUID").trimmed());
    // Works because the local columns have the same names as the server's. A new text column has
    // to be added here, in the list above and in kEmployeeColumns.
    for (const char* text :
         {"vhrCode", "vhrName", "vhrSex", "vhrCardNO", "vhrAddress", "vhrPostNO", "vhrLinkTel", "vhrMobile",
          "vhrEMail", "vhrQQ", "vhrDiploma", "vrhNativePlace", "vhrEmpCardCode"})
        write.bind(QString::fromLatin1(text), employees.Text(r, text));
    write.bind(QStringLiteral("dtmBirthday"), dateOrNullEmplSync(employees.Value(r, "dtmBirthday")));
    write.bind(QStringLiteral("dtmWork"), dateOrNullEmplSync(employees.Value(r, "dtmWork")));
    // Department and pay are bound as raw values; reading them through Int would turn a missing
    // department into 0 and cut the decimals off the pay.
    write.bind(QStringLiteral("intDeptID"), employees.Value(r, "intDeptID"));
    write.bind(QStringLiteral("decBasePay"), employees.Value(r, "decBasePay"));
    write.bind(QStringLiteral("intStatus"), employees.Int(r, "intStatus"));
    write.bind(QStringLiteral("bitIsDel"), employees.Int(r, "bitIsDel") != 0 ? 1 : 0);
    // Must use the same condition as the column list above, since the placeholder exists only when
    // the column was added.
    if (localJob > 0)
        write.bind(QStringLiteral("intJobID"), localJob);
    return DataSync::ExecuteRowWrite(write, localId);
}

void TEmployeeDataSync::UploadAll(bool enqueue, bool notDeletedOnly)
{
    // Checked here because the constructor accepts a null module; a download can still run without
    // it.
    if (!m_uploads)
        RaiseError(QStringLiteral("上传模块不可用"));
    m_uploads->RebuildEmployeeCorrespondence(enqueue, notDeletedOnly);
}

// Local rows start with intGlobalID 0 and receive the server key when their GUID is matched. The
// table filter on :t sits inside the joined subquery, so employees without a correspondence stay
// in the result and get intGlobalID2 0 through coalesce. A matched row keeps its local code, name
// and job, even where the server's differ; the server's texts appear only in appended rows.
void TEmployeeDataSync::FillComparison(const QString& replyText)
{
    TServerRows employees(kEmployeeColumns);
    const QHash<int, QString> jobName =
        DataSync::ReadComparisonReply(replyText, kJobColumns, QStringLiteral("JobSet/RecordSet"), employees,
                                      QStringLiteral("EmployeeSet/RecordSet"));
    DataSync::RefillComparison(
        m_db, QStringLiteral("CltSvrCompare_Employee"),
        QStringLiteral(
            "insert into CltSvrCompare_Employee (intLocalID, intGlobalID, intGlobalID2, vhrCode, vhrName,"
            " vhrJobName, bitIsStop, intHasCorr, uGUID)"
            " select a.intID, 0, coalesce(b.intGlobalKey, 0), a.vhrCode, a.vhrName, c.vhrName, a.bitIsDel,"
            " 0, a.uGUID from Employee a left join (select intLocalKey, intGlobalKey"
            " from Sys_GlobalKeyCorrRecords where intTableID=:t) b on a.intID=b.intLocalKey"
            " left join BaseData c on a.intJobID=c.intID order by a.intID"),
        Tdm_UploadRecords::CorrEmployee, employees,
        QStringLiteral("insert into CltSvrCompare_Employee (intLocalID, intGlobalID, intGlobalID2, vhrCode,"
                       " vhrName, vhrJobName, bitIsStop, intHasCorr, uGUID)"
                       " values (0, :k, 0, :code, :name, :job, :stop, 0, :g)"),
        [&](TDAOQuery& append, int r) {
            append.bind(QStringLiteral("code"), employees.Text(r, "vhrCode"));
            append.bind(QStringLiteral("name"), employees.Text(r, "vhrName"));
            // The job name comes from the reply because the server's key means nothing in
            // BaseData. A key without a job in the reply gives an empty name.
            append.bind(QStringLiteral("job"), jobName.value(employees.Int(r, "intJobID")));
            append.bind(QStringLiteral("stop"), employees.Int(r, "bitIsDel") != 0 ? 1 : 0);
        });
}

// The filter uses only columns of the comparison table, so no values need binding. An existence of
// 0 gives an empty condition and shows every row.
void TEmployeeDataSync::OpenComparison(QSqlQueryModel* model, int existence)
{
    DataSync::OpenComparisonRows(model, m_db, QStringLiteral("CltSvrCompare_Employee"),
                                 QStringLiteral("vhrCode, vhrName, vhrJobName"),
                                 DataSync::ExistenceCondition(existence));
}

QString TEmployeeDataSync::ServerOnlyKeys()
{
    return DataSync::ServerOnlyKeys(m_db, QStringLiteral("CltSvrCompare_Employee"));
}

// The key list becomes a single encoded parameter. args starts empty, so nothing else is in the
// result; an empty list is not treated specially here.
QString TEmployeeDataSync::DeleteServerOnlyArgs(const QString& keys)
{
    QString args;
    Tvx_StrTools::SetEncodedParamValue(args, QStringLiteral("EmployeeIDSet"), keys);
    return args;
}
