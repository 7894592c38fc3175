// The shop's own record.
#include "shell/CompanyInfo.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"

// With no row, Id stays 0, and a later Save inserts instead of updating.
TCompanyInfo TCompanyInfo::Load()
{
    TCompanyInfo info;
    TDAOQuery q(DMSys->Connection(), QStringLiteral("select intID, vhrCode, vhrName, vhrAddress, vhrLinkMan,"
                                                    " vhrLinkTel, vhrFax, vhrEMail from UseCompany"
                                                    " order by intID limit 1"));
    q.open();
    if (q.next()) {
        // Values are read by position, so this order must match the select list.
        info.Id = q.value(0).toInt();
        info.Code = q.value(1).toString();
        info.Name = q.value(2).toString();
        info.Address = q.value(3).toString();
        info.LinkMan = q.value(4).toString();
        info.LinkTel = q.value(5).toString();
        info.Fax = q.value(6).toString();
        info.EMail = q.value(7).toString();
    }
    return info;
}

bool TCompanyInfo::Save()
{
    // Trimming serves only this test; the name is stored as typed, outer blanks included.
    if (Name.trimmed().isEmpty())
        return false;
    // Id alone chooses the statement. Both use the same parameter names for the seven text fields,
    // so one set of binds serves either.
    TDAOQuery q(
        DMSys->Connection(),
        Id > 0 ? QStringLiteral("update UseCompany set vhrCode = :sCode, vhrName = :sName,"
                                " vhrAddress = :sAddress, vhrLinkMan = :sLinkMan, vhrLinkTel = :sLinkTel,"
                                " vhrFax = :sFax, vhrEMail = :sEMail where intID = :nID")
               : QStringLiteral("insert into UseCompany (vhrCode, vhrName, vhrAddress, vhrLinkMan,"
                                " vhrLinkTel, vhrFax, vhrEMail) values (:sCode, :sName, :sAddress,"
                                " :sLinkMan, :sLinkTel, :sFax, :sEMail)"));
    q.bind(QStringLiteral("sCode"), Code);
    q.bind(QStringLiteral("sName"), Name);
    q.bind(QStringLiteral("sAddress"), Address);
    q.bind(QStringLiteral("sLinkMan"), LinkMan);
    q.bind(QStringLiteral("sLinkTel"), LinkTel);
    q.bind(QStringLiteral("sFax"), Fax);
    q.bind(QStringLiteral("sEMail"), EMail);
    // Only the update has an nID parameter.
    if (Id > 0)
        q.bind(QStringLiteral("nID"), Id);
    q.execute();
    // Taking over the new id makes the next Save of this record an update rather than a second
    // insert.
    if (Id <= 0)
        Id = int(q.lastInsertId());
    return true;
}
