/*
 * Supplies each stock search as a pair: an SQL text and the list of fields describing its result
 * columns. Nothing is run here and no state is kept. The field names are those the result carries,
 * without a table prefix and in the order of the select, so a column added to a statement needs
 * its entry in the matching list. The entry and total pairs end in the same eight columns, which
 * billTail describes for both.
 */
#include "stock/MaterialFindQueries.h"

namespace {

// Derives the format from name and tag: "dtm" names show as dates, tag 1 and decPrice with two
// decimals, others get none. decPrice is tested by name because its column is not tagged.
TQueryField field(const char* name, const char* label, int tag = 0, bool visible = true)
{
    TQueryField f;
    f.Name = QString::fromLatin1(name);
    f.Label = QString::fromUtf8(label);
    f.Visible = visible;
    f.Tag = tag;
    if (f.Name.startsWith(QLatin1String("dtm")))
        f.DisplayFormat = QStringLiteral("yyyy-MM-dd");
    else if (tag == 1 || f.Name == QLatin1String("decPrice"))
        f.DisplayFormat = QStringLiteral("0.00");
    // A quantity's sum shows with two decimals too, but is a count.
    if (f.Name == QLatin1String("decAmount"))
        f.Kind = TColumnKind::Count;
    return f;
}

// Has to stay in step with the last eight columns of both EntrySql and TotalSql.
TQueryFieldList billTail()
{
    return {field("vhrCustomOwnerName", "供货商"), field("vhrCustomEmployeeName", "采购员"),
            field("intAccountYear", "年份"),       field("intAccountPeriod", "月份"),
            field("vhrCreateMan", "制单人"),       field("vhrEditMan", "修改人"),
            field("dtmEditDT", "修改日期"),        field("vhrAuditMan", "审核人")};
}

} // namespace

// A null intBackOut counts as not voided. The brackets matter once " and ..." is appended: without
// them the addition would bind to the second half alone, and bills with a null flag would pass it
// unfiltered.
QString TMaterialFindQueries::BillSql()
{
    return QStringLiteral("select intID, intBillType, vhrBillCode, dtmBillDate, intAccountYear, intAccountPeriod, "
                          "vhrCustomOwnerCode, vhrCustomOwnerName, vhrCustomEmployeeCode, vhrCustomEmployeeName, "
                          "vhrCreateMan, vhrEditMan, dtmEditDT, vhrAuditMan "
                          "from Material_Bill a "
                          "where (a.intBackOut is null or a.intBackOut=0)");
}

TQueryFieldList TMaterialFindQueries::BillFields()
{
    TQueryFieldList f = {field("intID", "ID", 0, false),
                         field("intBillType", "单据类型", 0, false),
                         field("vhrBillCode", "单据号"),
                         field("dtmBillDate", "单据日期"),
                         field("intAccountYear", "年份"),
                         field("intAccountPeriod", "月份"),
                         field("vhrCustomOwnerCode", "供货商编码"),
                         field("vhrCustomOwnerName", "供货商"),
                         field("vhrCustomEmployeeCode", "采购员编码"),
                         field("vhrCustomEmployeeName", "采购员"),
                         field("vhrCreateMan", "制单人"),
                         field("vhrEditMan", "修改人"),
                         field("dtmEditDT", "修改日期"),
                         field("vhrAuditMan", "审核人")};
    // Replaces the date format that field() has just set, so 5 March 2024 shows as 2024年03月05日 in
    // this list.
    for (TQueryField& d : f) {
        if (d.Name.startsWith(QLatin1String("dtm")))
            d.DisplayFormat = QStringLiteral("yyyy年MM月dd日");
    }
    return f;
}

// intID is the bill's id, so a bill with three entries gives three rows with the same intID. The
// left join keeps a bill without entries as one row with null product columns.
QString TMaterialFindQueries::EntrySql()
{
    return QStringLiteral("select a.intID, a.intBillType, a.vhrBillCode, a.dtmBillDate, b.vhrMaterialCode, "
                          "b.vhrMaterialName, b.vhrMaterialType, b.vhrUnitName, b.decAmount, b.decPrice, "
                          "b.decTotal, b.vhrSpec, b.vhrModel, a.vhrCustomOwnerName, a.vhrCustomEmployeeName, "
                          "a.intAccountYear, a.intAccountPeriod, a.vhrCreateMan, a.vhrEditMan, a.dtmEditDT, "
                          "a.vhrAuditMan "
                          "from Material_Bill a left join Material_BillEntry b on a.intID = b.intBillID "
                          "where (a.intBackOut is null or a.intBackOut=0) ");
}

TQueryFieldList TMaterialFindQueries::EntryFields()
{
    TQueryFieldList f = {field("intID", "ID", 0, false),
                         field("intBillType", "单据类型", 0, false),
                         field("vhrBillCode", "单据号"),
                         field("dtmBillDate", "单据日期"),
                         field("vhrMaterialCode", "产品编码"),
                         field("vhrMaterialName", "产品名称"),
                         field("vhrMaterialType", "分类"),
                         field("vhrUnitName", "单位"),
                         field("decAmount", "数量", 1),
                         field("decPrice", "单价"),
                         field("decTotal", "金额", 1),
                         field("vhrSpec", "规格"),
                         field("vhrModel", "型号")};
    f.append(billTail());
    return f;
}

// Summing in subqueries keeps one row per bill without grouping. Entries with amounts 2 and 3 and
// money 10 and 15 give 5 and 25; a bill without entries gives null for both, not 0.
QString TMaterialFindQueries::TotalSql()
{
    return QStringLiteral(
        "select a.intID, a.intBillType, a.vhrBillCode, a.dtmBillDate, "
        "(select sum(decAmount) from Material_BillEntry where intBillID = a.intID) as decAmount, "
        "(select sum(decTotal) from Material_BillEntry where intBillID = a.intID) as decTotal, "
        "a.vhrCustomOwnerName, a.vhrCustomEmployeeName, a.intAccountYear, a.intAccountPeriod, "
        "a.vhrCreateMan, a.vhrEditMan, a.dtmEditDT, a.vhrAuditMan "
        "from Material_Bill a "
        "where (a.intBackOut is null or a.intBackOut=0) ");
}

TQueryFieldList TMaterialFindQueries::TotalFields()
{
    TQueryFieldList f = {field("intID", "ID", 0, false), field("intBillType", "单据类型", 0, false),
                         field("vhrBillCode", "单据号"), field("dtmBillDate", "单据日期"),
                         field("decAmount", "数量", 1),  field("decTotal", "金额", 1)};
    f.append(billTail());
    return f;
}

// A null stock counts as 0 in the comparison but still shows as null. With a limit of 5, a null
// stock or 4.99 is listed and 5 is not. TMaterialReports::StockAlert nests this text in its own
// select and uses intID and vhrCode, so those names must stay and no semicolon may end it.
QString TMaterialFindQueries::ProductWarningSql()
{
    return QStringLiteral("select a.intID, a.vhrCode, a.vhrName, b.vhrName as vhrType, a.decTotalAmount, "
                          "a.decLowerLimit, a.vhrSpec, a.vhrModel, a.vhrProducingArea "
                          "from ProductItem a "
                          "left join BaseData b on a.intProItemType = b.intID "
                          "where (a.intDataType=1) "
                          "and (a.decLowerLimit is not null) "
                          "and (coalesce(a.decTotalAmount, 0) < a.decLowerLimit) "
                          "and (a.bitIsStop is null or a.bitIsStop=0)");
}

// Stock and limit carry no tag 1, so field() sets no display format for them.
TQueryFieldList TMaterialFindQueries::ProductWarningFields()
{
    return {field("intID", "ID", 0, false), field("vhrCode", "编码"),         field("vhrName", "名称"),
            field("vhrType", "分类"),       field("decTotalAmount", "库存量"), field("decLowerLimit", "下限"),
            field("vhrSpec", "规格"),       field("vhrModel", "型号"),         field("vhrProducingArea", "产地")};
}
