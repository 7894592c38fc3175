/*
 * Runs one query per search and turns its rows into numbered picker lines. The catalogue's base
 * query is wrapped as a derived table, so the stop, sale and key filters work on its result
 * columns.
 */
#include "sales/FastSelItemSearch.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/vx_SQLTools.h"
#include "sales/ProductItemCatalogue.h"

QList<TFastSelItemSearch::TRow> TFastSelItemSearch::Search(int dataType, const QString& key)
{
    const int type = dataType == 0 ? TProductItemCatalogue::Service : TProductItemCatalogue::Product;
    QString sql = QStringLiteral("select * from (") + TProductItemCatalogue::BaseQuery(type) +
                  QStringLiteral(") a where (bitIsStop is null or bitIsStop = 0)"
                                 " and (intNotSell is null or intNotSell = 0)");
    const QString k = key.trimmed();
    // A key of blanks only adds no condition, and the same test below keeps the binds in step with
    // the placeholders in the SQL text.
    if (!k.isEmpty())
        sql += QStringLiteral(" and (vhrCode like :k1%1 or vhrName like :k2%1 or vhrShortCode like :k3%1)")
                   .arg(Tvx_SQLTools::LikeEscape());
    TDAOQuery q(DMSys->Connection(), sql);
    if (!k.isEmpty()) {
        const QString like = Tvx_SQLTools::LikeContaining(k);
        q.bind(QStringLiteral("k1"), like).bind(QStringLiteral("k2"), like).bind(QStringLiteral("k3"), like);
    }
    q.open();
    QList<TRow> rows;
    while (q.next()) {
        const int id = q.value(QStringLiteral("intID")).toInt();
        if (id <= 0)
            continue;
        TRow r;
        // Counts the rows kept so far, so a row skipped for its id leaves no gap: the first kept
        // row gets 1.
        r.SelNum = int(rows.size()) + 1;
        r.vhrName = q.value(QStringLiteral("vhrName")).toString();
        r.vhrShortCode = q.value(QStringLiteral("vhrShortCode")).toString();
        r.vhrCode = q.value(QStringLiteral("vhrCode")).toString();
        r.decOutPrice = Money::fromVariant(q.value(QStringLiteral("decOutPrice")));
        r.intID = id;
        rows.append(r);
    }
    return rows;
}
