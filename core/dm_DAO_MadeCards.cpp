// The records of the member cards made at this shop (card making window):
// one row per card number.
#include "core/dm_DAO.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/dm_Common.h"

bool Tdm_DAO::IsCardNoMade(const QString& cardNo)
{
    TDAOQuery q(Connection(),
                QStringLiteral("select intID from Card_MakeCardRecords where vhrCardNo=:vhrCardNo"));
    q.bind(QStringLiteral("vhrCardNo"), cardNo);
    q.open();
    const bool made = q.next();
    q.close();
    return made;
}

void Tdm_DAO::AddMadeCardRecord(const QString& cardNo, const QString& cardSign)
{
    const QDateTime now = dm_Common ? dm_Common->GetNow() : DMSys->GetNow();
    // The test and the insert are one statement: a number recorded at
    // another desk in between is not recorded twice.
    TDAOQuery q(Connection(), QStringLiteral("insert into Card_MakeCardRecords (vhrCardNo, vhrCardSign,"
                                             " dtmCreateTime) select @vhrCardNo, @vhrCardSign, @dtmCreateTime"
                                             " where not exists (select 1 from Card_MakeCardRecords"
                                             " where vhrCardNo=@vhrCardNo)"));
    SetAtParameter(q.Params(), QStringLiteral("vhrCardNo"), cardNo);
    SetAtParameter(q.Params(), QStringLiteral("vhrCardSign"), cardSign);
    SetAtParameter(q.Params(), QStringLiteral("dtmCreateTime"), now);
    if (q.execute() != 1)
        RaiseError(QStringLiteral("该卡号已被制作过了"));
}

void Tdm_DAO::DeleteMadeCardRecord(const QString& cardSign)
{
    TDAOQuery q(Connection(),
                QStringLiteral("delete from Card_MakeCardRecords where vhrCardSign=:vhrCardSign"));
    q.bind(QStringLiteral("vhrCardSign"), cardSign);
    q.execute();
}
