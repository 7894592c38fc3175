/*
 * Reads, checks and writes the supplier rows of Material_Company for a list and an editor. For the
 * list, QuickFindFilter or ConditionFilter builds a filter, and LoadList appends it to its query
 * and fills the caller's model. For the editor, a TMaterialCompany is filled by Load or starts
 * blank with a code from ProposeCode, and then goes to Save, which runs Validate itself before
 * writing. No state is kept between calls; the connection is asked of DMSys each time.
 */
#include "stock/MaterialCompanies.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/vx_SQLTools.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

namespace {

// Indexed by the Column enum, so the order must follow it; the empty first title belongs to the
// hidden id. ColumnTitle tests its index against ColumnCount, not this array's length, so a new
// column needs a title here too.
const char* const kSupplierTitles[] = {"",         "序号",   "编码",       "名称",     "联系人",
                                       "联系电话", "负责人", "负责人电话", "银行账号", "邮编",
                                       "传真",     "状态",   "地址",       "备注"};

QSqlDatabase supplierConnection()
{
    return DMSys->Connection();
}

} // namespace

QString TMaterialCompanies::ColumnTitle(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(kSupplierTitles[column]) : QString();
}

// A null status converts to 0 and so reads as enabled, in line with the coalesce in LoadList.
QString TMaterialCompanies::StatusName(const QVariant& status)
{
    return status.toInt() == Disabled ? QStringLiteral("禁用") : QStringLiteral("启用");
}

// Each filled box adds its own clause and placeholder, so two filled boxes must both match. Code
// "12" with an empty name gives one clause on vhrCode and one parameter; two empty boxes leave the
// list unnarrowed.
TMaterialCompanies::TFilter TMaterialCompanies::QuickFindFilter(const QString& code, const QString& name)
{
    TFilter filter;
    if (!code.trimmed().isEmpty()) {
        filter.Text += QStringLiteral(" and vhrCode like :sFindCode") + Tvx_SQLTools::LikeEscape();
        filter.Params << qMakePair(QStringLiteral(":sFindCode"),
                                   QVariant(Tvx_SQLTools::LikeContaining(code)));
    }
    if (!name.trimmed().isEmpty()) {
        filter.Text += QStringLiteral(" and vhrName like :sFindName") + Tvx_SQLTools::LikeEscape();
        filter.Params << qMakePair(QStringLiteral(":sFindName"),
                                   QVariant(Tvx_SQLTools::LikeContaining(name)));
    }
    return filter;
}

TMaterialCompanies::TFilter TMaterialCompanies::ConditionFilter(const TQueryWhere& where)
{
    TFilter filter;
    if (where.Text.trimmed().isEmpty())
        return filter;
    // The brackets hold an "or" together: without them, "A or B" after LoadList's status test
    // would also list rows of the other status that meet B.
    filter.Text = QStringLiteral(" and (") + where.Text + QLatin1Char(')');
    filter.Params = where.Params;
    return filter;
}

// The filter text follows the status test directly, which is why it has to begin with " and ". Its
// placeholders must not be named :nListStatus, which is bound here.
void TMaterialCompanies::LoadList(QSqlQueryModel* model, bool showDisabled, const TFilter& filter)
{
    QSqlQuery q(supplierConnection());
    const QString sql =
        QStringLiteral("select intID, intShowNO, vhrCode, vhrName, vhrLinkMan, vhrLinkTel, vhrPrincipal,"
                       " vhrPrincipalTel, vhrBankNO, vhrPostCode, vhrFax, intStatus, vhrAddress, txtRemark"
                       " from Material_Company where coalesce(intStatus, 0) = :nListStatus") +
        filter.Text + QStringLiteral(" order by intShowNO, vhrCode");
    if (!q.prepare(sql))
        RaiseError(q.lastError().text());
    q.bindValue(QStringLiteral(":nListStatus"), showDisabled ? int(Disabled) : int(Enabled));
    for (const auto& p : filter.Params)
        q.bindValue(p.first, p.second);
    if (!q.exec())
        RaiseError(q.lastError().text());
    model->setQuery(std::move(q));
    // After setQuery the model may hold only a first batch of rows, as when the driver cannot
    // report the result's size; fetching to the end loads the whole list.
    while (model->canFetchMore())
        model->fetchMore();
    // Headers come after setQuery because the model refuses them for columns it does not have yet.
    for (int c = 1; c < ColumnCount; ++c)
        model->setHeaderData(c, Qt::Horizontal, ColumnTitle(c));
    model->setHeaderData(ColStatus, Qt::Horizontal, QStringList{StatusName(Enabled), StatusName(Disabled)},
                         QueryColumnRoles::PickListRole);
    model->setHeaderData(ColStatus, Qt::Horizontal, QStringList{QStringLiteral("0"), QStringLiteral("1")},
                         QueryColumnRoles::KeyListRole);
}

bool TMaterialCompanies::Load(int id, TMaterialCompany& company)
{
    // Cleared first, so a false answer leaves a blank record with Id 0, not an earlier supplier's
    // values.
    company = TMaterialCompany();
    TDAOQuery q(
        supplierConnection(),
        QStringLiteral("select intID, vhrCode, vhrName, vhrAddress, vhrLinkMan, vhrLinkTel, vhrPrincipal,"
                       " vhrPrincipalTel, vhrBankNO, vhrPostCode, vhrFax, intShowNO, txtRemark, intStatus"
                       " from Material_Company where intID = :nID"));
    q.bind(QStringLiteral("nID"), id);
    q.open();
    if (!q.next())
        return false;
    // The positions follow this select, not the Column enum: the address is 3 here but 12 in the
    // list.
    company.Id = q.value(0).toInt();
    company.Code = q.value(1).toString();
    company.Name = q.value(2).toString();
    company.Address = q.value(3).toString();
    company.LinkMan = q.value(4).toString();
    company.LinkTel = q.value(5).toString();
    company.Principal = q.value(6).toString();
    company.PrincipalTel = q.value(7).toString();
    company.BankNO = q.value(8).toString();
    company.PostCode = q.value(9).toString();
    company.Fax = q.value(10).toString();
    company.ShowNO = q.value(11).toInt();
    company.Remark = q.value(12).toString();
    company.Status = q.value(13).toInt() == Disabled ? Disabled : Enabled;
    return true;
}

// Sorting by length before text puts digit strings without leading zeros in numeric order: "100"
// comes before "99", which text order alone would reverse. The glob test drops codes holding any
// character that is not a digit.
QString TMaterialCompanies::ProposeCode()
{
    return DMSys->GenerateCode("select vhrCode as maxcode from Material_Company"
                               " where vhrCode <> '' and vhrCode not glob '*[^0-9]*'"
                               " order by length(vhrCode) desc, vhrCode desc limit 1",
                               QStringLiteral("进货商编码"));
}

// Both lookups leave out the supplier's own id, so an existing one can be saved with its code and
// name unchanged.
TMaterialCompanies::TCheck TMaterialCompanies::Validate(const TMaterialCompany& company)
{
    const QString code = company.Code.trimmed();
    const QString name = company.Name.trimmed();
    if (code.isEmpty())
        return {false, QStringLiteral("编码不能为空！"), CodeField};
    if (name.isEmpty())
        return {false, QStringLiteral("名称不能为空！"), NameField};
    {
        TDAOQuery q(supplierConnection(),
                    QStringLiteral("select intID from Material_Company where vhrCode = :sCode"
                                   " and intID <> :nID limit 1"));
        q.bind(QStringLiteral("sCode"), code);
        q.bind(QStringLiteral("nID"), company.Id);
        q.open();
        if (q.next())
            return {false, QStringLiteral("编码已被使用，请重新输入未使用的编码！"), CodeField};
    }
    // With several namesakes, the one with the lowest id decides whether the message mentions the
    // disabled state.
    TDAOQuery q(supplierConnection(), QStringLiteral("select intID, intStatus from Material_Company"
                                                     " where vhrName = :sName and intID <> :nID"
                                                     " order by intID limit 1"));
    q.bind(QStringLiteral("sName"), name);
    q.bind(QStringLiteral("nID"), company.Id);
    q.open();
    if (q.next()) {
        QString message = name + QStringLiteral(" 已经存在！");
        if (company.Id == 0 && q.value(1).toInt() == Disabled)
            message += QStringLiteral("但是已被禁用！");
        return {false, message, NameField};
    }
    return {};
}

int TMaterialCompanies::Save(TMaterialCompany& company)
{
    const QSqlDatabase db = supplierConnection();
    // The guard is made before Validate so that the checks and the write fall into one
    // transaction; a raise below leaves before the commit is reached.
    TransactionGuard guard(db);
    const TCheck check = Validate(company);
    if (!check.Ok)
        RaiseError(check.Message);
    const QString fields = QStringLiteral(
        "vhrCode = :sCode, vhrName = :sName, vhrAddress = :sAddress, vhrLinkMan = :sLinkMan,"
        " vhrLinkTel = :sLinkTel, vhrPrincipal = :sPrincipal, vhrPrincipalTel = :sPrincipalTel,"
        " vhrBankNO = :sBankNO, vhrPostCode = :sPostCode, vhrFax = :sFax, intShowNO = :nShowNO,"
        " txtRemark = :sRemark, intStatus = :nStatus");
    // Both statements share their placeholder names, so one run of binds serves either; only the
    // update has :nID, bound in its own branch. A new column has to go into fields, the insert's
    // column list and its values.
    TDAOQuery q(db,
                company.Id > 0
                    ? QStringLiteral("update Material_Company set ") + fields +
                          QStringLiteral(" where intID = :nID")
                    : QStringLiteral("insert into Material_Company (vhrCode, vhrName, vhrAddress, vhrLinkMan,"
                                     " vhrLinkTel, vhrPrincipal, vhrPrincipalTel, vhrBankNO, vhrPostCode,"
                                     " vhrFax, intShowNO, txtRemark, intStatus) values (:sCode, :sName,"
                                     " :sAddress, :sLinkMan, :sLinkTel, :sPrincipal, :sPrincipalTel,"
                                     " :sBankNO, :sPostCode, :sFax, :nShowNO, :sRemark, :nStatus)"));
    q.bind(QStringLiteral("sCode"), company.Code.trimmed());
    q.bind(QStringLiteral("sName"), company.Name.trimmed().left(50));
    q.bind(QStringLiteral("sAddress"), company.Address.left(50));
    q.bind(QStringLiteral("sLinkMan"), company.LinkMan);
    q.bind(QStringLiteral("sLinkTel"), company.LinkTel);
    q.bind(QStringLiteral("sPrincipal"), company.Principal);
    q.bind(QStringLiteral("sPrincipalTel"), company.PrincipalTel);
    q.bind(QStringLiteral("sBankNO"), company.BankNO);
    q.bind(QStringLiteral("sPostCode"), company.PostCode);
    q.bind(QStringLiteral("sFax"), company.Fax);
    q.bind(QStringLiteral("nShowNO"), company.ShowNO);
    q.bind(QStringLiteral("sRemark"), company.Remark);
    q.bind(QStringLiteral("nStatus"), company.Status == Disabled ? int(Disabled) : int(Enabled));
    if (company.Id > 0) {
        q.bind(QStringLiteral("nID"), company.Id);
        // No row updated means that the supplier is gone, for instance deleted while being edited;
        // this raises instead of passing as saved.
        if (q.execute() != 1)
            RaiseError(QStringLiteral("编辑时，未找到相应的数据对象！"));
    } else {
        q.execute();
        // With the id written back, a second Save of the same record updates this row instead of
        // inserting another.
        company.Id = int(q.lastInsertId());
    }
    guard.commit();
    return company.Id;
}

bool TMaterialCompanies::Delete(int id)
{
    TDAOQuery q(supplierConnection(), QStringLiteral("delete from Material_Company where intID = :nID"));
    q.bind(QStringLiteral("nID"), id);
    return q.execute() == 1;
}

void TMaterialCompanies::ToggleStatus(int id)
{
    // The switch works on the stored status, not on what a window shows. A null status becomes 1,
    // since null counts as enabled; an unknown id changes nothing.
    TDAOQuery q(
        supplierConnection(),
        QStringLiteral("update Material_Company set intStatus = case when intStatus = 1 then 0 else 1 end"
                       " where intID = :nID"));
    q.bind(QStringLiteral("nID"), id);
    q.execute();
}
