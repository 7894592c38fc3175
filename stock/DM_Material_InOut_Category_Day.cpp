/*
 * Builds one summary row per material and day in Material_InOut_Category_Day, holding quantities
 * and money split by bill type plus in, out and overall totals. A request reaches it through the
 * stored setters, through a queue, or directly with a list, and each way ends in
 * RebuildMaterialDay. There BuildDayText gathers the figures into one name=value text, and
 * WriteDayRow parses that text and updates or inserts the row. The column names are the contract
 * between those two halves. The mutex guards the stored request and the queue, and is not held
 * while the database work runs.
 */
#include "stock/DM_Material_InOut_Category_Day.h"

#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/DbTime.h"
#include "core/TransactionGuard.h"
#include "stock/DM_Material.h"

#include <QHash>
#include <QMutexLocker>

TDM_Material_InOut_Category_Day* DM_Material_InOut_Category_Day = nullptr;

namespace {

// The quantity and money columns of each bill type, in type order.
const char* const kTypeColumns[9][2] = {
    {"decBuyInAmount", "decBuyInMoney"},
    {"decSaleOutAmount", "decSaleOutMoney"},
    {"decCheckInAmount", "decCheckInMoney"},
    {"decCheckOutAmount", "decCheckOutMoney"},
    {"decBuyerBackInAmount", "decBuyerBackInMoney"},
    {"decCompanyBackOutAmount", "decCompanyBackOutMoney"},
    {"decUseOutAmount", "decUseOutMoney"},
    {"decAllotInAmount", "decAllotInMoney"},
    {"decAllotOutAmount", "decAllotOutMoney"},
};

// Every figure of a row besides date, material and global key.
QStringList figureColumns()
{
    // The result has 29 names: 5 here, 9 types times 2 columns, then 6 totals. WriteDayRow builds
    // its SQL and its binds from this list, so a new column has to be added here and also put into
    // the text by BuildDayText, or it is stored as 0.
    QStringList columns{QStringLiteral("decStock"), QStringLiteral("decCostPrice"),
                        QStringLiteral("decStockMoney"), QStringLiteral("decSaleOutCost"),
                        QStringLiteral("decSaleOutProfit")};
    for (const auto& pair : kTypeColumns)
        columns << QLatin1String(pair[0]) << QLatin1String(pair[1]);
    columns << QStringLiteral("decTotalInAmount") << QStringLiteral("decTotalInMoney")
            << QStringLiteral("decTotalOutAmount") << QStringLiteral("decTotalOutMoney")
            << QStringLiteral("decTotalAmount") << QStringLiteral("decTotalMoney");
    return columns;
}

// Quantities to four decimals, as plain decimal text.
QString amountText(double v)
{
    return Money::fromDouble(v).toString(4);
}

// Turns "decStock=7.5000,intMaterialID=12" into a lookup by name. Values must not contain a comma,
// since that is where the text is cut. When a name occurs twice the later value wins.
QHash<QString, QString> splitPairs(const QString& text)
{
    QHash<QString, QString> pairs;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        // Strictly greater than 0, so a part with no '=' or with nothing before it is dropped.
        // Only the first '=' separates, and later ones stay in the value.
        if (eq > 0)
            pairs.insert(part.left(eq), part.mid(eq + 1));
    }
    return pairs;
}

} // namespace

TDM_Material_InOut_Category_Day::TDM_Material_InOut_Category_Day(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_Material_InOut_Category_Day"));
}

TDM_Material_InOut_Category_Day::~TDM_Material_InOut_Category_Day()
{
    // The global may point at another instance, so it is cleared only when it refers to the object
    // being destroyed.
    if (DM_Material_InOut_Category_Day == this)
        DM_Material_InOut_Category_Day = nullptr;
}

void TDM_Material_InOut_Category_Day::SetDate(const QDate& date)
{
    QMutexLocker lock(&m_mutex);
    m_request.Date = date;
}

QDate TDM_Material_InOut_Category_Day::Date() const
{
    QMutexLocker lock(&m_mutex);
    return m_request.Date;
}

void TDM_Material_InOut_Category_Day::SetMaterials(const QStringList& materials)
{
    QMutexLocker lock(&m_mutex);
    m_request.Materials = materials;
}

// This id counts only while the stored material list is empty; a non-empty list takes precedence
// in the private RebuildDay.
void TDM_Material_InOut_Category_Day::SetMaterialId(int materialId)
{
    QMutexLocker lock(&m_mutex);
    m_request.MaterialId = materialId;
}

void TDM_Material_InOut_Category_Day::RebuildDay()
{
    Request r;
    {
        // The request is copied under the lock and used after it is released, so a slow rebuild
        // does not block the setters, and a setter called meanwhile cannot change the run in
        // progress.
        QMutexLocker lock(&m_mutex);
        r = m_request;
    }
    if (!r.Date.isValid())
        return;
    TDBHelper::WithFileConnection(TDBHelper::GetDataBaseFilePath(), false, [&](QSqlDatabase& db) {
        RebuildDay(db, r.Materials, r.MaterialId, r.Date);
    });
}

void TDM_Material_InOut_Category_Day::QueueRequest(const QString& products, const QDate& date)
{
    Request r;
    r.Date = date;
    // Empty parts are skipped, so "12,,7" gives two materials. The date is not checked here;
    // RebuildMaterialDay ignores an invalid one.
    r.Materials = products.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QMutexLocker lock(&m_mutex);
    m_queue.append(r);
}

void TDM_Material_InOut_Category_Day::RebuildQueued(const QSqlDatabase& db)
{
    // Takes one request at a time and unlocks before rebuilding, so other threads can go on
    // queueing. Requests added during the run are handled too, because the loop ends only when it
    // finds the queue empty.
    for (;;) {
        Request r;
        {
            QMutexLocker lock(&m_mutex);
            if (m_queue.isEmpty())
                return;
            r = m_queue.takeFirst();
        }
        RebuildDay(db, r.Materials, r.MaterialId, r.Date);
    }
}

void TDM_Material_InOut_Category_Day::RebuildNow(const QStringList& materials, const QDate& date)
{
    if (!date.isValid())
        return;
    // The material id is passed as 0, so an empty list rebuilds nothing here instead of falling
    // back to a single material.
    TDBHelper::WithFileConnection(TDBHelper::GetDataBaseFilePath(), false,
                                  [&](QSqlDatabase& db) { RebuildDay(db, materials, 0, date); });
}

void TDM_Material_InOut_Category_Day::RebuildDay(const QSqlDatabase& db, const QStringList& materials,
                                                 int materialId, const QDate& date)
{
    if (materials.isEmpty()) {
        RebuildMaterialDay(db, materialId, 0, date);
        return;
    }
    // Text that is not a number converts to 0, which RebuildMaterialDay skips, so one bad entry
    // does not stop the rest of the list.
    for (const QString& m : materials)
        RebuildMaterialDay(db, m.trimmed().toInt(), 0, date);
}

void TDM_Material_InOut_Category_Day::RebuildMaterialDay(const QSqlDatabase& db, int materialId,
                                                         int globalKeyId, const QDate& date)
{
    if (!date.isValid() || materialId <= 0)
        return;
    const QString text = BuildDayText(db, materialId, globalKeyId, date);
    // An empty text means the material had no counted movement that day. Nothing is written then,
    // and a row already there is left as it is.
    if (!text.isEmpty())
        WriteDayRow(db, text);
}

void TDM_Material_InOut_Category_Day::GetSaleOutCostAndProfit(const QSqlDatabase& db, int materialId,
                                                              const QDate& date, Money& profit, Money& cost)
{
    const QHash<QString, QString> pairs =
        splitPairs(TDM_Material::GetSaleOutCost(db, materialId, date, date));
    // A name that is missing or does not parse yields a zero amount, so a day without sales needs
    // no special case.
    auto read = [&](const char* name) {
        Money m;
        return Money::parse(pairs.value(QLatin1String(name)), &m) ? m : Money();
    };
    cost = read("decCost");
    // Both outputs are Money references, profit before cost in the parameter list, so the compiler
    // would not notice swapped arguments.
    profit = read("decProfit");
}

QString TDM_Material_InOut_Category_Day::BuildDayText(const QSqlDatabase& db, int materialId, int globalKeyId,
                                                      const QDate& date)
{
    // The material's present stock figures (as the item record holds them),
    // read on this connection.
    double stock = 0;
    Money costPrice;
    Money stockMoney;
    {
        TDAOQuery q(db, QStringLiteral("select decTotalAmount, decCostPrice, decTotalMoney from ProductItem"
                                       " where intID = :nID"));
        q.bind(QStringLiteral("nID"), materialId);
        q.open();
        if (q.next()) {
            stock = q.value(0).toDouble();
            costPrice = Money::fromVariant(q.value(1));
            stockMoney = Money::fromVariant(q.value(2));
        }
    }

    double amounts[9] = {};
    Money money[9];
    bool moved = false;
    {
        TDAOQuery q(db, TDM_Material::BuildDayTypeSumsSql());
        q.bind(QStringLiteral("nMaterialID"), materialId);
        q.bind(QStringLiteral("dFirst"), DbTime::toText(date));
        // The range is half open: for 31 January it runs from that day up to but not including 1
        // February, which takes in every time of day.
        q.bind(QStringLiteral("dAfter"), DbTime::toText(date.addDays(1)));
        q.open();
        while (q.next()) {
            const int type = q.value(0).toInt();
            // Types are 1 to 9 and index the arrays as type - 1, so type 2 lands in
            // decSaleOutAmount and decSaleOutMoney. Other types are skipped before moved is set,
            // so they cannot cause a row on their own.
            if (type < 1 || type > 9)
                continue;
            moved = true;
            // Adds rather than assigns, so several result rows of one type are summed.
            amounts[type - 1] += q.value(2).toDouble();
            money[type - 1] += Money::fromVariant(q.value(3));
        }
    }
    if (!moved)
        return QString();

    Money profit;
    Money cost;
    GetSaleOutCostAndProfit(db, materialId, date, profit, cost);

    QStringList pairs;
    auto put = [&](const QString& name, const QString& value) { pairs << name + QLatin1Char('=') + value; };
    put(QStringLiteral("dtmDate"), DbTime::toText(date));
    put(QStringLiteral("intMaterialID"), QString::number(materialId));
    put(QStringLiteral("intGlobalKeyID"), QString::number(globalKeyId));
    put(QStringLiteral("decStock"), amountText(stock));
    put(QStringLiteral("decCostPrice"), costPrice.toString(4));
    put(QStringLiteral("decStockMoney"), stockMoney.toString(4));
    put(QStringLiteral("decSaleOutCost"), cost.toString(4));
    put(QStringLiteral("decSaleOutProfit"), profit.toString(4));
    double inAmount = 0;
    double outAmount = 0;
    Money inMoney;
    Money outMoney;
    for (int t = 1; t <= 9; ++t) {
        put(QLatin1String(kTypeColumns[t - 1][0]), amountText(amounts[t - 1]));
        put(QLatin1String(kTypeColumns[t - 1][1]), money[t - 1].toString(4));
        // StockDirection decides the side, not the column name. Anything not above 0 counts as
        // out, so each type enters exactly one of the two totals.
        if (TDM_Material::StockDirection(t) > 0) {
            inAmount += amounts[t - 1];
            inMoney += money[t - 1];
        } else {
            outAmount += amounts[t - 1];
            outMoney += money[t - 1];
        }
    }
    // The quantity totals are summed from the unrounded values and rounded only here, so they can
    // differ in the last decimal from the sum of the printed type quantities.
    put(QStringLiteral("decTotalInAmount"), amountText(inAmount));
    put(QStringLiteral("decTotalInMoney"), inMoney.toString(4));
    put(QStringLiteral("decTotalOutAmount"), amountText(outAmount));
    put(QStringLiteral("decTotalOutMoney"), outMoney.toString(4));
    put(QStringLiteral("decTotalAmount"), amountText(inAmount + outAmount));
    put(QStringLiteral("decTotalMoney"), (inMoney + outMoney).toString(4));
    return pairs.join(QLatin1Char(','));
}

int TDM_Material_InOut_Category_Day::WriteDayRow(const QSqlDatabase& db, const QString& text)
{
    const QHash<QString, QString> pairs = splitPairs(text);
    const QDate date = DbTime::fromText(pairs.value(QStringLiteral("dtmDate"))).date();
    const int materialId = pairs.value(QStringLiteral("intMaterialID")).toInt();
    // The text is checked again because the date and material id select the row to overwrite.
    // Returning 0 here means nothing was written.
    if (!date.isValid() || materialId <= 0)
        return 0;

    // Finding the row and writing it are one unit, so two rebuilds of one
    // day on two connections never append two rows.
    TransactionGuard guard(db);
    int id = 0;
    {
        // The row is matched by day and material only, not by global key, so a rebuild with
        // another key overwrites the same row. If several rows match, the one with the lowest
        // intID is updated and the others stay untouched.
        TDAOQuery q(db,
                    QStringLiteral("select intID from Material_InOut_Category_Day"
                                   " where dtmDate >= :dFirst and dtmDate < :dAfter and intMaterialID = :nID"
                                   " order by intID limit 1"));
        q.bind(QStringLiteral("dFirst"), DbTime::toText(date));
        q.bind(QStringLiteral("dAfter"), DbTime::toText(date.addDays(1)));
        q.bind(QStringLiteral("nID"), materialId);
        q.open();
        if (q.next())
            id = q.value(0).toInt();
    }

    const QStringList figures = figureColumns();
    QString sql;
    // A found id selects the update and 0 selects the insert. Both set intUpload to 0, so a
    // rebuilt row has its flag reset just like a new one.
    if (id > 0) {
        QStringList sets{QStringLiteral("dtmDate = :dtmDate"),
                         QStringLiteral("intMaterialID = :intMaterialID"),
                         QStringLiteral("intGlobalKeyID = :intGlobalKeyID"), QStringLiteral("intUpload = 0")};
        // Each placeholder carries its column's name, which lets one bind loop below serve both
        // statements.
        for (const QString& c : figures)
            sets << c + QStringLiteral(" = :") + c;
        sql = QStringLiteral("update Material_InOut_Category_Day set ") + sets.join(QStringLiteral(", ")) +
              QStringLiteral(" where intID = :nRowID");
    } else {
        QStringList columns{QStringLiteral("dtmDate"), QStringLiteral("intMaterialID"),
                            QStringLiteral("intGlobalKeyID")};
        columns << figures;
        QStringList values;
        for (const QString& c : columns)
            values << QLatin1Char(':') + c;
        sql = QStringLiteral("insert into Material_InOut_Category_Day (") +
              columns.join(QStringLiteral(", ")) + QStringLiteral(", intUpload) values (") +
              values.join(QStringLiteral(", ")) + QStringLiteral(", 0)");
    }
    TDAOQuery w(db, sql);
    // The date is stored as midnight, so an update also normalises a row that was found with a
    // later time of day.
    w.bind(QStringLiteral("dtmDate"), DbTime::toText(QDateTime(date, QTime(0, 0))));
    w.bind(QStringLiteral("intMaterialID"), materialId);
    w.bind(QStringLiteral("intGlobalKeyID"), pairs.value(QStringLiteral("intGlobalKeyID")).toInt());
    for (const QString& c : figures) {
        Money m;
        // Quantities and money alike are decimal texts; a missing one is 0.
        w.bind(c, Money::parse(pairs.value(c), &m) ? m.toDouble() : 0.0);
    }
    // Only the update statement contains :nRowID, so it is bound only in that case.
    if (id > 0)
        w.bind(QStringLiteral("nRowID"), id);
    w.execute();
    // After an insert the new key is fetched from the same query object; after an update the id
    // found earlier is returned.
    if (id <= 0)
        id = int(w.lastInsertId());
    guard.commit();
    return id;
}
