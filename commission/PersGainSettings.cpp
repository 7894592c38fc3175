/*
 * Keeps the commission, cost and turnover settings of jobs and employees per item in memory, works
 * out what each grid cell shows and writes edited cells back. Load comes first: it reads the
 * lists, sections, item rows and setting tables and builds the column descriptors. SelectJob or
 * SelectEmployee then sets the owner that the cell readers and the edits share. A cell is resolved
 * along a chain from that owner to more general ones. An edit checks the text, finds or adds the
 * row inside a transaction and re-reads the table.
 */
#include "commission/PersGainSettings.h"

#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/Gb2312.h"
#include "core/Money.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"

#include <algorithm>

namespace {

const QString kRefused = QStringLiteral("不能修改提成参数,可能是因为没有操作权限");
const QString kNoRight = QStringLiteral("不能进行该操作，可能是没有操作权限");

// Joins the parts with commas into a lookup key; the comma keeps 1 and 23 ("1,23") apart from 12
// and 3 ("12,3"). Loading and lookup must pass the parts in the same order, or no row is found.
QString keyText(std::initializer_list<qint64> parts)
{
    QString out;
    for (qint64 p : parts) {
        if (!out.isEmpty())
            out += QLatin1Char(',');
        out += QString::number(p);
    }
    return out;
}

// Prints both bounds without decimals, so 1000 and 5000 give "1000~5000". The text names the
// section in m_sections, appears in the caption and ends the section key, so bounds that round to
// the same whole numbers count as one section.
QString sectionText(double begin, double end)
{
    return QString::asprintf("%.0f~%.0f", begin, end);
}

QString numberText(double v)
{
    // Fifteen significant digits hide the binary noise of a double, and the 'g' format drops
    // trailing zeros: 12.50 shows as "12.5".
    return QString::number(v, 'g', 15);
}

// The typed number of a cell; false when the text is empty (cleared).
// A text that is no number raises the column's message.
bool parseNumber(const QString& text, double* out, const QString& message)
{
    // Text made of blanks counts as cleared, and *out then keeps the value the caller gave it.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (!Conversion::TryToFloat(t, out))
        RaiseError(message);
    return true;
}

// loadGain reads these columns by position: 1 to 6 form the key, 7 and 8 are the section bounds,
// and the values follow. A column put in the middle would shift the later indexes there. The %1
// takes the owner column, intJobID or intEmployeeID.
const QString kGainFields = QStringLiteral(
    "intID, %1, intItemID, intItemOperateID, intItemOperateID2, intBillKind, intCardTypeID,"
    " decBeginTurnover, decEndTurnover, intGainType, decGainValue, intGainType_A, decGainValue_A,"
    " decCost, bitCostPercent");

} // namespace

TPersGainSettings::TPersGainSettings(const QSqlDatabase& db, const Options& options)
    : m_db(db), m_options(options)
{
    // Card types are told apart only together with bill kinds. Correcting the stored options once
    // lets the other methods rely on that.
    if (!m_options.DistBillKind)
        m_options.DistCardType = false;
}

void TPersGainSettings::Load()
{
    // The sections have to be read before buildDescriptors, which makes a group of columns for
    // each of them. The selected page and owner are not touched, so a reload keeps the selection.
    loadLists();
    m_sections.clear();
    dm_DAO->ListItemGainTiers(m_sections, 0);
    buildDescriptors();
    loadGain(true);
    loadGain(false);
    loadItems();
    loadTurnover(true);
    loadTurnover(false);
}

// ---------------------------------------------------------------- lists

void TPersGainSettings::loadLists()
{
    m_jobs.clear();
    // The all-jobs entry comes first and is selected like a job: its values are stored in the job
    // tables under AllJobsId.
    if (m_options.AllJobsRow)
        m_jobs.append({AllJobsId, QStringLiteral("*"), AllJobsName(), 0});
    m_jobs += ReadCommissionJobs(m_db);
    // Deleted employees and those with a status other than 0, 1 or NULL are left out, so
    // SelectEmployee finds job 0 for them.
    m_employees = ReadCommissionEmployees(m_db, true);

    m_jobFilter.clear();
    // Value 0 stands for "all" and fits Employees, which skips its filter for job 0.
    m_jobFilter.append(QStringLiteral("00000.全部"), 0);
    dm_DAO->FillJobList(m_jobFilter);
    m_cardTypes.clear();
    m_cardTypes.append(QStringLiteral("不区分卡类型"), 0);
    dm_DAO->FillCardTypeList(m_cardTypes, 0);
}

QList<TPersGainSettings::Person> TPersGainSettings::Employees(int jobId) const
{
    return EmployeesOfJob(m_employees, jobId);
}

TPickList TPersGainSettings::Categories(int dataType) const
{
    TPickList list;
    list.append(QStringLiteral("00000.全部"), 0);
    if (dataType == 0)
        dm_DAO->FillServiceCategoryList(list);
    else
        dm_DAO->FillProductCategoryList(list);
    return list;
}

// ---------------------------------------------------------------- columns

void TPersGainSettings::buildDescriptors()
{
    // The column order is fixed here: the plain commission group (section 0 to 0), a group per
    // section, then the turnover group. With bill kinds and designated customers on, a group has 2
    // x 2 x 2 = 8 columns, so two sections make 8 + 16 + 8 = 32. With both off a group has 2.
    m_descriptors.clear();
    auto group = [&](int mode, double begin, double end) {
        auto add = [&](int billKind, bool specify, bool rate) {
            Descriptor d;
            // Ids are positions counted from 1. Adding or deleting a section renumbers the columns
            // behind it, so an id kept from before a rebuild may name another column.
            d.Id = int(m_descriptors.size()) + 1;
            d.Field = TGainValueField{begin, end, billKind, specify, rate};
            d.SettingMode = mode;
            m_descriptors.append(d);
        };
        for (int billKind : {1, 2}) {
            if (billKind == 2 && !m_options.DistBillKind)
                break;
            add(billKind, false, true);
            add(billKind, false, false);
            if (m_options.Designated) {
                add(billKind, true, true);
                add(billKind, true, false);
            }
        }
    };
    group(CommissionMode, 0, 0);
    if (m_options.TurnoverSections) {
        for (const QString& s : m_sections) {
            // The bounds are parsed back from the text, "1000~5000" giving 1000 and 5000. For a
            // missing part value() yields an empty text, which converts to 0.
            const QStringList bounds = s.split(QLatin1Char('~'));
            group(CommissionMode, bounds.value(0).toDouble(), bounds.value(1).toDouble());
        }
    }
    group(TurnoverMode, 0, 0);
}

// Builds a heading whose levels are parted by '|', adding a level only when its option is on. With
// all of them on, the rate column of section 1000~5000 for bill kind 1 and customers not
// designated reads "营业额分段提成|1000~5000|非划卡|非指定客|提成率 %".
QString TPersGainSettings::Caption(const Descriptor& d) const
{
    QString out;
    const TGainValueField& f = d.Field;
    if (d.SettingMode == CommissionMode && m_options.TurnoverSections) {
        if (f.BeginTurnover == 0 && f.EndTurnover == 0)
            out += QStringLiteral("项目提成|");
        else
            out += QStringLiteral("营业额分段提成|") + sectionText(f.BeginTurnover, f.EndTurnover) +
                   QLatin1Char('|');
    }
    if (m_options.DistBillKind)
        out += f.BillKind == 2 ? QStringLiteral("划卡|") : QStringLiteral("非划卡|");
    if (m_options.Designated)
        out += f.Specify ? QStringLiteral("指定客|") : QStringLiteral("非指定客|");
    if (d.SettingMode == CommissionMode)
        out += f.GainRate ? QStringLiteral("提成率 %") : QStringLiteral("固定提成");
    else
        out += f.GainRate ? QStringLiteral("业绩率 %") : QStringLiteral("固定业绩");
    return out;
}

QString TPersGainSettings::CostCaption(CostColumn column) const
{
    const bool rate = column == CostRateNoCard || column == CostRateCard;
    const QString last = rate ? QStringLiteral("成本率 %") : QStringLiteral("固定成本");
    // Without separate card cost the bill kind level is dropped, as commissionCell and EditCost
    // then use bill kind 1 for every cost column.
    if (!m_options.DistCardCost)
        return QStringLiteral("扣除成本比例|") + last;
    const bool card = column == CostRateCard || column == CostFixedCard;
    return QStringLiteral("扣除成本比例|") + (card ? QStringLiteral("划卡|") : QStringLiteral("非划卡|")) +
           last;
}

QString TPersGainSettings::NameCaption() const
{
    return m_options.ItemOperations ? QStringLiteral("项目名称 -> 实际操作") : QStringLiteral("项目名称");
}

bool TPersGainSettings::CostColumnVisible(CostColumn column, int mode) const
{
    if (mode != CommissionMode || !m_options.CostColumns)
        return false;
    const bool card = column == CostRateCard || column == CostFixedCard;
    // Without separate card cost the card columns would only repeat the bill kind 1 row, so they
    // are hidden.
    return !card || m_options.DistCardCost;
}

// ---------------------------------------------------------------- sections

void TPersGainSettings::AddSection(const QString& lower, const QString& upper)
{
    // Nothing is written to the database here: the new section lives in m_sections and in the
    // columns built from it. Load clears m_sections and fills it again from the DAO.
    const QString bad = QStringLiteral("营业额区段数值有误");
    double low = 0;
    double up = 0;
    // The lower bound may be 0 but must lie below the upper one: 0 and 1000 pass, 1000 and 1000
    // are refused.
    if (!Conversion::TryToFloat(lower, &low) || !Conversion::TryToFloat(upper, &up) || low < 0 || up < 0 ||
        low >= up)
        RaiseError(bad);
    const QString text = sectionText(low, up);
    // Duplicates are found by the rounded text, so 1000.4 to 5000 is refused when "1000~5000" is
    // there already.
    if (m_sections.contains(text))
        RaiseError(QStringLiteral("该“营业额区段”已经存在"));
    const auto at =
        std::find_if(m_sections.begin(), m_sections.end(), [&](const QString& s) { return s > text; });
    m_sections.insert(at, text);
    buildDescriptors();
}

void TPersGainSettings::DeleteSection(const QString& section)
{
    checkWritable();
    const QStringList bounds = section.split(QLatin1Char('~'));
    // The stored section goes first: if this call throws, m_sections and the columns still show
    // the section. Only after it is the text removed and the columns are rebuilt from the shorter
    // list.
    dm_DAO->DeleteItemGainTier(Money::fromDouble(bounds.value(0).toDouble()),
                               Money::fromDouble(bounds.value(1).toDouble()));
    try {
        loadGain(true);
        loadGain(false);
    } catch (const std::exception&) {
        // A failed re-read leaves the tables as last read.
    }
    m_sections.removeAll(section);
    buildDescriptors();
}

// ---------------------------------------------------------------- item rows

void TPersGainSettings::loadItems()
{
    m_items.clear();
    // Both statements answer the same seventeen columns in the same order, so one loop can read
    // either of them.
    QString sql;
    // The inner union gives each item a kindId, 0 standing for its own steps or none, and each of
    // the two outer joins accepts only one case, so at most one of opId and opId2 is set. An item
    // whose own default kind is 0 matches neither: it gets one row without an operation, and its
    // category's kind is not used. UNION also drops repeated pairs of item and kind.
    if (m_options.ItemOperations) {
        // One row per item and operation: items with steps of their own;
        // items with neither steps nor a default kind; items with a default
        // kind of their own; items with only a category default kind.
        sql = QStringLiteral(
            "select p.intID, p.intDataType, p.intProItemType, p.vhrCode, p.vhrName, p.vhrShortCode,"
            " p.intGainType, p.decGainValue, p.intGainType_A, p.decGainValue_A, p.bitCostPercent, p.decCost,"
            " coalesce(s.intID,0) as opId, coalesce(d.intID,0) as opId2,"
            " coalesce(s.vhrCode,d.vhrCode) as opCode, coalesce(s.vhrName,d.vhrName) as opName,"
            " coalesce(s.decRate,d.decRate) as opRate"
            " from (select p.intID as itemId, 0 as kindId from ProductItem p"
            "   where exists (select 1 from SvrItemOperate o where o.intItemID=p.intID)"
            " union select p.intID, 0 from ProductItem p"
            "   where not exists (select 1 from SvrItemOperate o where o.intItemID=p.intID)"
            "   and not exists (select 1 from Item_DefaultOperate i where i.intItemID=p.intID)"
            "   and not exists (select 1 from ItemCate_DefaultOperate c where c.intCateID=p.intProItemType)"
            " union select p.intID, i.intOperateKindID from ProductItem p"
            "   join Item_DefaultOperate i on i.intItemID=p.intID"
            "   where not exists (select 1 from SvrItemOperate o where o.intItemID=p.intID)"
            " union select p.intID, c.intOperateKindID from ProductItem p"
            "   join ItemCate_DefaultOperate c on c.intCateID=p.intProItemType"
            "   where not exists (select 1 from SvrItemOperate o where o.intItemID=p.intID)"
            "   and not exists (select 1 from Item_DefaultOperate i where i.intItemID=p.intID)) k"
            " join ProductItem p on p.intID=k.itemId"
            " left join SvrItemOperate s on k.kindId=0 and s.intItemID=p.intID"
            " left join Item_OperateDetails d on k.kindId<>0 and d.intOperateKindID=k.kindId"
            " where p.bitIsStop=0"
            " order by p.vhrCode, p.intID, coalesce(s.vhrCode,d.vhrCode)");
    } else {
        // Here each item is one row with both operation ids 0. As the ids are part of the key,
        // settings stored under an operation are not matched in this mode.
        sql = QStringLiteral(
            "select p.intID, p.intDataType, p.intProItemType, p.vhrCode, p.vhrName, p.vhrShortCode,"
            " p.intGainType, p.decGainValue, p.intGainType_A, p.decGainValue_A, p.bitCostPercent, p.decCost,"
            " 0 as opId, 0 as opId2, null as opCode, null as opName, null as opRate"
            " from ProductItem p where p.bitIsStop=0 order by p.vhrCode, p.intID");
    }
    TDAOQuery q(m_db, sql);
    q.open();
    while (q.next()) {
        ItemRow r;
        r.ItemId = q.value(0).toInt();
        r.DataType = q.value(1).toInt();
        r.Category = q.value(2).toInt();
        r.Code = q.value(3).toString();
        r.Name = q.value(4).toString();
        r.ShortCode = q.value(5).toString();
        r.GainType = q.value(6);
        r.GainValue = q.value(7);
        r.GainTypeA = q.value(8);
        r.GainValueA = q.value(9);
        r.CostPercent = q.value(10);
        r.Cost = q.value(11);
        r.OperateId = q.value(12).toInt();
        r.OperateId2 = q.value(13).toInt();
        r.OperateCode = q.value(14).toString();
        r.OperateName = q.value(15).toString();
        r.OperateRate = q.value(16);
        m_items.append(r);
    }
    q.close();

    // Shown texts: the first operation row of an item carries the code and
    // "name -> step"; the following ones are indented under it.
    for (int i = 0; i < m_items.size(); ++i) {
        ItemRow& r = m_items[i];
        const bool hasOperation = r.OperateId != 0 || r.OperateId2 != 0;
        // An item's rows are neighbours because the query sorts by code and then by id. Without
        // the id, two items with the same code could mix, and this test would start an item more
        // than once.
        const bool first = i == 0 || m_items.at(i - 1).ItemId != r.ItemId;
        // The id is handed down from the previous row, so all rows of an item name its first
        // operation: steps 11, 12 and 13 each carry 11.
        if (first)
            r.FirstOperateId = r.OperateId != 0 ? r.OperateId : r.OperateId2;
        else
            r.FirstOperateId = m_items.at(i - 1).FirstOperateId;
        if (!hasOperation) {
            r.ShownCode = r.Code;
            r.ShownName = r.Name;
            r.ShownShortCode = r.ShortCode;
        } else if (first) {
            r.ShownCode = r.Code;
            r.ShownShortCode = r.ShortCode;
            r.ShownName = r.Name + QStringLiteral(" -> ") + r.OperateName;
        } else {
            // Spaces replace the name at its GB2312 byte width, where a Chinese character takes
            // two bytes, so the arrows line up in a fixed-pitch font. ShownCode and ShownShortCode
            // stay empty on these rows.
            r.ShownName =
                QString(Gb2312::byteWidth(r.Name), QLatin1Char(' ')) + QStringLiteral(" -> ") + r.OperateName;
        }
    }
}

QList<TPersGainSettings::ItemRow> TPersGainSettings::Items(int dataType, int category,
                                                           const QString& shortCode) const
{
    // The short-code filter matches the typed text as it is: no character
    // of it has a meaning of its own.
    const QString typed = shortCode.trimmed();
    QList<ItemRow> out;
    for (const ItemRow& r : m_items) {
        if (r.DataType != dataType)
            continue;
        if (category != 0 && r.Category != category)
            continue;
        // Compares the item's real ShortCode, not the shown one, so the indented operation rows
        // stay with the first row of their item.
        if (!typed.isEmpty() && !r.ShortCode.contains(typed, Qt::CaseInsensitive))
            continue;
        out.append(r);
    }
    return out;
}

// ---------------------------------------------------------------- owner

void TPersGainSettings::SelectJob(int jobId)
{
    // The page flag and the owner id belong together: the flag chooses the tables in which m_owner
    // is looked up, and a job and an employee may have the same id.
    m_employeePage = false;
    m_owner = jobId;
    m_ownerJob = jobId;
}

void TPersGainSettings::SelectEmployee(int employeeId)
{
    m_employeePage = true;
    m_owner = employeeId;
    // Searched in the loaded list, so Load has to come first. An employee who has no job or is not
    // in the list gets 0, and the chain passes over the job's steps.
    m_ownerJob = JobOfEmployee(m_employees, employeeId);
}

int TPersGainSettings::jobOfOwner() const
{
    return m_ownerJob;
}

QString TPersGainSettings::HintText() const
{
    // Names only the level next to the owner's own, although a value may come from further along
    // the chain.
    if (m_employeePage)
        return QStringLiteral("”数值的提成(或成本)数据是“员工”从所属“工种”继承的提成(或成本)数据。");
    if (allJobsInUse())
        return QStringLiteral("”数值的提成(或成本)数据是“工种”从“缺省提成设置”上继承的提成(或成本)数据。");
    return QStringLiteral(
        "”数值的提成(或成本)数据是“工种”从“服务项目(或销售商品)”上继承的提成(或成本)数据。");
}

// ---------------------------------------------------------------- tables

void TPersGainSettings::loadGain(bool jobs)
{
    GainTable& t = jobs ? m_gainJob : m_gainEmployee;
    t = GainTable();
    const QString owner = jobs ? QStringLiteral("intJobID") : QStringLiteral("intEmployeeID");
    // The sort order decides which row of a key comes first. storedGainRow sorts by the same
    // bounds and id, so that the display and an edit pick the same row; a 0 to 0 section leads the
    // others.
    TDAOQuery q(m_db, QStringLiteral("select %1 from %2 order by %3, intItemID, intItemOperateID,"
                                     " intItemOperateID2, intBillKind, intCardTypeID, decBeginTurnover,"
                                     " decEndTurnover, intID")
                          .arg(kGainFields.arg(owner),
                               jobs ? QStringLiteral("GainItemJob") : QStringLiteral("GainItem"), owner));
    q.open();
    while (q.next()) {
        // A NULL key column reads as 0 below and would pass for a real key. Such a row is kept in
        // Rows but not indexed, so no lookup reaches it, just as "=" in storedGainRow does not
        // match NULL.
        bool complete = true;
        for (int c = 1; c <= 6; ++c)
            complete = complete && !q.value(c).isNull();
        GainRow r;
        r.Id = q.value(0).toInt();
        r.Owner = q.value(1).toInt();
        r.Item = q.value(2).toInt();
        r.Operate = q.value(3).toInt();
        r.Operate2 = q.value(4).toInt();
        r.BillKind = q.value(5).toInt();
        r.CardType = q.value(6).toInt();
        r.Begin = q.value(7).toDouble();
        r.End = q.value(8).toDouble();
        r.GainType = q.value(9);
        r.GainValue = q.value(10);
        r.GainTypeA = q.value(11);
        r.GainValueA = q.value(12);
        r.Cost = q.value(13);
        r.CostPercent = q.value(14);
        const int index = int(t.Rows.size());
        t.Rows.append(r);
        if (!complete)
            continue;
        // ByKey keeps the first row of a key whatever its section and serves the cost columns;
        // BySectionKey adds the bounds for the commission columns. With rows for 0~0 and
        // 1000~5000, ByKey leads to the 0~0 row and BySectionKey to either. Indexes are stored
        // instead of pointers because Rows may move in memory as it grows.
        const QString key = keyText({r.Owner, r.Item, r.Operate, r.Operate2, r.BillKind, r.CardType});
        if (!t.ByKey.contains(key))
            t.ByKey.insert(key, index);
        const QString sectionKey = key + QLatin1Char(',') + sectionText(r.Begin, r.End);
        if (!t.BySectionKey.contains(sectionKey))
            t.BySectionKey.insert(sectionKey, index);
    }
    q.close();
}

void TPersGainSettings::loadTurnover(bool jobs)
{
    TurnoverTable& t = jobs ? m_turnJob : m_turnEmployee;
    t = TurnoverTable();
    const QString owner = jobs ? QStringLiteral("intJobID") : QStringLiteral("intEmployeeID");
    // Sorted by id alone, so the lowest id wins among rows with the same key; storedTurnoverRow
    // chooses the same way.
    TDAOQuery q(
        m_db,
        QStringLiteral("select intID, %1, intItemID, intItemOperateID, intItemOperateID2, intBillKind,"
                       " intSpecifyMode, intCardTypeID, decTurnoverRate, decTurnoverValue from %2"
                       " order by intID")
            .arg(owner, jobs ? QStringLiteral("Item_JobTurnover") : QStringLiteral("Item_EmployeeTurnover")));
    q.open();
    while (q.next()) {
        // There are seven key columns here: the specify mode is part of the key, while a gain row
        // has a second pair of columns for it.
        bool complete = true;
        for (int c = 1; c <= 7; ++c)
            complete = complete && !q.value(c).isNull();
        TurnoverRow r;
        r.Id = q.value(0).toInt();
        r.Owner = q.value(1).toInt();
        r.Item = q.value(2).toInt();
        r.Operate = q.value(3).toInt();
        r.Operate2 = q.value(4).toInt();
        r.BillKind = q.value(5).toInt();
        r.Specify = q.value(6).toInt();
        r.CardType = q.value(7).toInt();
        r.Rate = q.value(8);
        r.Value = q.value(9);
        const int index = int(t.Rows.size());
        t.Rows.append(r);
        if (!complete)
            continue;
        const QString key =
            keyText({r.Owner, r.Item, r.Operate, r.Operate2, r.BillKind, r.Specify, r.CardType});
        if (!t.ByKey.contains(key))
            t.ByKey.insert(key, index);
    }
    q.close();
}

// Searches the loaded table only and answers nullptr when the owner has no row. With anySection
// the bounds are ignored. The pointer leads into Rows and holds only until the next loadGain of
// the same table.
const TPersGainSettings::GainRow* TPersGainSettings::gainRow(bool jobs, int owner, const ItemRow& row,
                                                             int billKind, int card, double begin, double end,
                                                             bool anySection) const
{
    const GainTable& t = jobs ? m_gainJob : m_gainEmployee;
    const QString key = keyText({owner, row.ItemId, row.OperateId, row.OperateId2, billKind, card});
    const int index = anySection ? t.ByKey.value(key, -1)
                                 : t.BySectionKey.value(key + QLatin1Char(',') + sectionText(begin, end), -1);
    return index < 0 ? nullptr : &t.Rows.at(index);
}

const TPersGainSettings::TurnoverRow* TPersGainSettings::turnoverRow(bool jobs, int owner, const ItemRow& row,
                                                                     int billKind, int card,
                                                                     int specify) const
{
    const TurnoverTable& t = jobs ? m_turnJob : m_turnEmployee;
    const int index = t.ByKey.value(
        keyText({owner, row.ItemId, row.OperateId, row.OperateId2, billKind, specify, card}), -1);
    return index < 0 ? nullptr : &t.Rows.at(index);
}

// ---------------------------------------------------------------- cells

TPersGainSettings::Found TPersGainSettings::gainValue(const GainRow* r, const Descriptor* d,
                                                      std::optional<CostColumn> cost, double* out) const
{
    // The answer steers the chain in commissionCell: NotSet goes on to the next step, Value ends
    // it with a number, and Blank ends it with an empty cell because the row holds a value of the
    // other form. An employee's own fixed 5 thus leaves his rate column blank even if his job has
    // a rate of 10.
    if (!r)
        return Found::NotSet;
    if (cost) {
        if (r->Cost.isNull())
            return Found::NotSet;
        const bool rateColumn = *cost == CostRateNoCard || *cost == CostRateCard;
        // One cost and one percent flag serve both cost columns: a cost of 20 with the flag set
        // shows as a rate and blanks the fixed column.
        if ((r->CostPercent.toInt() != 0) != rateColumn)
            return Found::Blank;
        *out = r->Cost.toDouble();
        return Found::Value;
    }
    const QVariant& type = d->Field.Specify ? r->GainTypeA : r->GainType;
    const QVariant& value = d->Field.Specify ? r->GainValueA : r->GainValue;
    if (value.isNull())
        return Found::NotSet;
    const int t = type.toInt();
    // A value whose type is neither rate nor fixed counts as not set; deleteEmptyGainRow applies
    // the same rule when it decides whether a row may go.
    if (t != toInt(GainType::Rate) && t != toInt(GainType::Fixed))
        return Found::NotSet;
    if ((t == toInt(GainType::Rate)) != d->Field.GainRate)
        return Found::Blank;
    *out = value.toDouble();
    return Found::Value;
}

TPersGainSettings::Cell TPersGainSettings::ValueCell(const ItemRow& row, const Descriptor& d) const
{
    if (d.SettingMode == TurnoverMode)
        return turnoverCell(row, d);
    return commissionCell(row, &d, std::nullopt);
}

TPersGainSettings::Cell TPersGainSettings::CostCell(const ItemRow& row, CostColumn column) const
{
    return commissionCell(row, nullptr, column);
}

TPersGainSettings::Cell TPersGainSettings::commissionCell(const ItemRow& row, const Descriptor* d,
                                                          std::optional<CostColumn> cost) const
{
    int billKind = 1;
    double begin = 0, end = 0;
    // The cost is kept once per key and not per section, so the bounds stay 0 and are ignored in
    // the lookup. A card column reads bill kind 2 only when card cost is kept separately.
    if (cost)
        billKind = (*cost == CostRateCard || *cost == CostFixedCard) && m_options.DistCardCost ? 2 : 1;
    else {
        billKind = d->Field.BillKind;
        begin = d->Field.BeginTurnover;
        end = d->Field.EndTurnover;
    }
    const int c = cardOf(billKind);
    const bool anySection = cost.has_value();

    // The chain: (job table?, owner, card type).
    struct Step
    {
        bool jobs;
        int owner;
        int card;
    };
    // The chosen card type goes before the owner: all owners are tried for c, then again for card
    // type 0. For employee 7 of job 3, with c = 5 and the all-jobs row in use, the order is
    // employee 7/5, job 3/5, all jobs/5, employee 7/0, job 3/0, all jobs/0. The job's value for
    // card type 5 therefore beats the employee's own value for 0.
    QList<Step> chain;
    const int job = jobOfOwner();
    if (!m_employeePage) {
        chain.append({true, m_owner, c});
        // When the all-jobs row is itself the owner, adding it again would only repeat the first
        // step, so the other branch adds just card type 0.
        if (allJobsInUse() && m_owner != AllJobsId) {
            chain.append({true, AllJobsId, c});
            if (c != 0) {
                chain.append({true, m_owner, 0});
                chain.append({true, AllJobsId, 0});
            }
        } else if (c != 0) {
            chain.append({true, m_owner, 0});
        }
    } else {
        for (int round = 0; round < (c != 0 ? 2 : 1); ++round) {
            const int card = round == 0 ? c : 0;
            chain.append({false, m_owner, card});
            chain.append({true, job, card});
            if (allJobsInUse())
                chain.append({true, AllJobsId, card});
        }
    }

    for (int i = 0; i < chain.size(); ++i) {
        const Step& s = chain.at(i);
        // Job 0 means that the employee has no job, so there is no row to look for.
        if (s.jobs && s.owner == 0)
            continue;
        double v = 0;
        const Found f =
            gainValue(gainRow(s.jobs, s.owner, row, billKind, s.card, begin, end, anySection), d, cost, &v);
        if (f == Found::Blank)
            return {};
        // Any step after the first counts as inherited, even the owner's own value for card type 0
        // when another card type was asked for.
        if (f == Found::Value)
            return {numberText(v), i > 0};
    }

    // The item's own record is the last resort, and its values are marked as inherited. A 0 there
    // leaves the cell empty, whereas a 0 stored for an owner in the chain is a value and shows as
    // "0".
    if (m_options.ItemDefaults) {
        if (cost) {
            const bool rateColumn = *cost == CostRateNoCard || *cost == CostRateCard;
            if (!row.Cost.isNull() && row.Cost.toDouble() != 0 &&
                (row.CostPercent.toInt() != 0) == rateColumn)
                return {numberText(row.Cost.toDouble()), true};
        } else {
            const QVariant& type = d->Field.Specify ? row.GainTypeA : row.GainType;
            const QVariant& value = d->Field.Specify ? row.GainValueA : row.GainValue;
            const int wanted = d->Field.GainRate ? toInt(GainType::Rate) : toInt(GainType::Fixed);
            if (type.toInt() == wanted && value.toDouble() > 0)
                return {numberText(value.toDouble()), true};
        }
    }
    return {};
}

TPersGainSettings::Cell TPersGainSettings::turnoverCell(const ItemRow& row, const Descriptor& d) const
{
    const int billKind = d.Field.BillKind;
    const int c = cardOf(billKind);
    // The specify mode is 2 for designated customers and 1 for the others; editTurnover must write
    // the same numbers for the row to be found.
    const int specify = d.Field.Specify ? 2 : 1;
    struct Step
    {
        bool jobs;
        int owner;
        int card;
    };
    QList<Step> chain;
    // Puts the all-jobs step right behind the job's step for the same card type: job 3 with c = 5
    // gives 3/5, all jobs/5, 3/0, all jobs/0. A job of 0 brings no all-jobs step with it.
    auto jobChain = [&](int job, int card) {
        chain.append({true, job, card});
        if (allJobsInUse() && job > 0)
            chain.append({true, AllJobsId, card});
    };
    if (!m_employeePage) {
        jobChain(m_owner, c);
        if (c != 0)
            jobChain(m_owner, 0);
    } else {
        chain.append({false, m_owner, c});
        jobChain(jobOfOwner(), c);
        if (c != 0) {
            chain.append({false, m_owner, 0});
            jobChain(jobOfOwner(), 0);
        }
    }
    for (int i = 0; i < chain.size(); ++i) {
        const Step& s = chain.at(i);
        if (s.jobs && s.owner == 0)
            continue;
        const TurnoverRow* r = turnoverRow(s.jobs, s.owner, row, billKind, s.card, specify);
        // A row with both columns NULL says nothing, and the search goes on. A row with one of
        // them set ends it for both columns: an employee's rate of 80 leaves his fixed column
        // blank, whatever his job has.
        if (!r || (r->Rate.isNull() && r->Value.isNull()))
            continue;
        const QVariant& v = d.Field.GainRate ? r->Rate : r->Value;
        if (v.isNull())
            return {};
        return {numberText(v.toDouble()), i > 0};
    }
    const bool hasOperation = row.OperateId != 0 || row.OperateId2 != 0;
    // With no value found in the chain, the rate of the operation itself is shown as inherited.
    // This applies to rate columns only, and only to rows that have an operation with a rate.
    if (m_options.CopyOperateRate && d.Field.GainRate && hasOperation && !row.OperateRate.isNull())
        return {numberText(row.OperateRate.toDouble()), true};
    return {};
}

// ---------------------------------------------------------------- edits

void TPersGainSettings::checkWritable() const
{
    if (m_options.ReadOnly)
        RaiseError(kRefused);
}

void TPersGainSettings::EditValue(const ItemRow& row, const Descriptor& d, const QString& text)
{
    if (d.SettingMode == TurnoverMode)
        editTurnover(row, d, text);
    else
        editCommission(row, d, text);
}

// Checks the text, writes one pair of type and value and re-reads the table. The rate and the
// fixed column share that pair, so a rate of 10 typed over a fixed 5 replaces it, and clearing
// either column clears the pair.
void TPersGainSettings::editCommission(const ItemRow& row, const Descriptor& d, const QString& text)
{
    checkWritable();
    const bool rate = d.Field.GainRate;
    const QString message =
        rate ? QStringLiteral("设置的“提成率”应在0~100%之间") : QStringLiteral("设置的“固定提成”数值有误");
    double number = 0;
    // An empty text asks for clearing, while 0 is a value: it is stored and ends the chain, so an
    // owner can be given 0 although the level above has a rate.
    const bool typed = parseNumber(text, &number, message);
    // A rate may be 0 to 100 with both ends allowed; a fixed amount has no upper limit, so 150 is
    // refused as a rate and stored as an amount.
    if (typed && (number < 0 || (rate && number > 100)))
        RaiseError(message);

    const bool jobs = !m_employeePage;
    const int billKind = d.Field.BillKind;
    const int card = cardOf(billKind);
    const GainRow* found =
        gainRow(jobs, m_owner, row, billKind, card, d.Field.BeginTurnover, d.Field.EndTurnover, false);
    // Without a row of the owner's own there is nothing to clear: what the cell shows, if
    // anything, is inherited.
    if (!found && !typed)
        return;

    const QString table = jobs ? QStringLiteral("GainItemJob") : QStringLiteral("GainItem");
    const QString typeColumn =
        d.Field.Specify ? QStringLiteral("intGainType_A") : QStringLiteral("intGainType");
    const QString valueColumn =
        d.Field.Specify ? QStringLiteral("decGainValue_A") : QStringLiteral("decGainValue");
    const int gainType = rate ? toInt(GainType::Rate) : toInt(GainType::Fixed);
    {
        // The row is looked for again inside the unit: another workstation
        // may have added it, removed it or set its other columns meanwhile.
        // Only this cell's pair of columns is written.
        TransactionGuard unit(m_db);
        qint64 id =
            storedGainRow(jobs, row, billKind, card, d.Field.BeginTurnover, d.Field.EndTurnover, false);
        // If the row has disappeared since it was loaded, id is 0 and clearing takes neither
        // branch: nothing is written, and the reload below shows the new state.
        if (!typed && id > 0) {
            TDAOQuery q(m_db, QStringLiteral("update %1 set %2=null, %3=null where intID=:intID")
                                  .arg(table, typeColumn, valueColumn));
            q.bind(QStringLiteral("intID"), id);
            q.execute();
            // The row goes only when nothing else is left in it; a cost or the pair for the other
            // kind of customer keeps it.
            deleteEmptyGainRow(table, id);
        } else if (typed) {
            // A new row is added without values and filled by the update below, so new and
            // existing rows take the same path.
            if (id <= 0)
                id = insertGainRow(jobs, row, billKind, card, d.Field.BeginTurnover, d.Field.EndTurnover);
            TDAOQuery set(m_db, QStringLiteral("update %1 set %2=:type, %3=:value where intID=:intID")
                                    .arg(table, typeColumn, valueColumn));
            set.bind(QStringLiteral("type"), gainType);
            set.bind(QStringLiteral("value"), number);
            set.bind(QStringLiteral("intID"), id);
            set.execute();
        }
        unit.commit();
    }
    // Read back from the database instead of patched, which also brings in what other workstations
    // stored. The table that found points into is replaced here, so found must not be used from
    // this point on.
    loadGain(jobs);

    // Runs after the commit, for a cleared cell as well as for a typed one, and only for owner ids
    // above 0. The employee table is read again because the call works on the employees' settings.
    if (jobs && m_options.PushToEmployees && m_owner > 0) {
        dm_DAO->ClearJobEmployeesItemGain(m_owner, row.ItemId, row.OperateId, row.OperateId2, billKind, card,
                                          Money::fromDouble(d.Field.BeginTurnover),
                                          Money::fromDouble(d.Field.EndTurnover), d.Field.Specify ? 1 : 0);
        loadGain(false);
    }
}

// Follows editCommission, but for the one cost a key has. The row is taken whatever its section,
// so the cost is written to the first one in section order, the same that CostCell reads. Only
// when the key has no row at all is one added, with bounds 0 and 0.
void TPersGainSettings::EditCost(const ItemRow& row, CostColumn column, const QString& text)
{
    checkWritable();
    const bool rate = column == CostRateNoCard || column == CostRateCard;
    const QString message =
        rate ? QStringLiteral("成本率的数值范围应该在0~100%之间") : QStringLiteral("固定成本数值有误");
    double number = 0;
    const bool typed = parseNumber(text, &number, message);
    if (typed && (number < 0 || (rate && number > 100)))
        RaiseError(message);

    const bool jobs = !m_employeePage;
    const int billKind =
        (column == CostRateCard || column == CostFixedCard) && m_options.DistCardCost ? 2 : 1;
    const int card = cardOf(billKind);
    const GainRow* found = gainRow(jobs, m_owner, row, billKind, card, 0, 0, true);
    // Clearing where there is no own row stores nothing.
    if (!found && !typed)
        return;

    const QString table = jobs ? QStringLiteral("GainItemJob") : QStringLiteral("GainItem");
    {
        TransactionGuard unit(m_db);
        qint64 id = storedGainRow(jobs, row, billKind, card, 0, 0, true);
        if (id > 0 || typed) {
            if (id <= 0)
                id = insertGainRow(jobs, row, billKind, card, 0, 0);
            TDAOQuery q(m_db, QStringLiteral(
                                  "update %1 set bitCostPercent=:percent, decCost=:cost where intID=:intID")
                                  .arg(table));
            q.bind(QStringLiteral("percent"), rate ? 1 : 0);
            // A cleared cost is written as NULL, which gainValue takes as not set, so the cell
            // inherits again; a 0 would be a cost of its own. The null carries the type double, so
            // the parameter is still described as a number.
            q.bind(QStringLiteral("cost"), typed ? QVariant(number) : QVariant(QMetaType(QMetaType::Double)));
            q.bind(QStringLiteral("intID"), id);
            q.execute();
            // Only clearing can leave the row without any value, so only then is it tested for
            // deletion.
            if (!typed)
                deleteEmptyGainRow(table, id);
        }
        unit.commit();
    }
    loadGain(jobs);

    if (jobs && m_options.PushToEmployees && m_owner > 0) {
        // No bounds are passed, unlike for a commission value, because the cost is not kept per
        // section.
        dm_DAO->ClearJobEmployeesItemCost(m_owner, row.ItemId, row.OperateId, row.OperateId2, billKind, card);
        loadGain(false);
    }
}

// Binds the six key parameters that the gain and turnover statements have in common. The owner is
// taken from the selection and not from the caller, so the statement must be on the table of the
// current page.
void TPersGainSettings::bindRowKey(TDAOQuery& q, const ItemRow& row, int billKind, int card) const
{
    // The one row per owner, item and operation, bill kind and card type.
    q.bind(QStringLiteral("owner"), m_owner);
    q.bind(QStringLiteral("item"), row.ItemId);
    q.bind(QStringLiteral("op"), row.OperateId);
    q.bind(QStringLiteral("op2"), row.OperateId2);
    q.bind(QStringLiteral("billKind"), billKind);
    q.bind(QStringLiteral("card"), card);
}

// Asks the database and not the loaded table which row to write, and answers 0 when there is none.
// The bounds are bound only if their condition is part of the statement, that is without
// anySection.
qint64 TPersGainSettings::storedGainRow(bool jobs, const ItemRow& row, int billKind, int card, double begin,
                                        double end, bool anySection) const
{
    const QString owner = jobs ? QStringLiteral("intJobID") : QStringLiteral("intEmployeeID");
    TDAOQuery q(m_db, QStringLiteral("select intID from %1 where %2=:owner and intItemID=:item"
                                     " and intItemOperateID=:op and intItemOperateID2=:op2"
                                     " and intBillKind=:billKind and intCardTypeID=:card%3"
                                     " order by decBeginTurnover, decEndTurnover, intID limit 1")
                          .arg(jobs ? QStringLiteral("GainItemJob") : QStringLiteral("GainItem"), owner,
                               anySection ? QString()
                                          : QStringLiteral(" and decBeginTurnover=:begin"
                                                           " and decEndTurnover=:end")));
    bindRowKey(q, row, billKind, card);
    if (!anySection) {
        q.bind(QStringLiteral("begin"), begin);
        q.bind(QStringLiteral("end"), end);
    }
    q.open();
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The counterpart of turnoverRow for use inside the unit. It answers the lowest id, which is the
// row loadTurnover indexed, or 0 when the caller has to insert one.
qint64 TPersGainSettings::storedTurnoverRow(bool jobs, const ItemRow& row, int billKind, int card,
                                            int specify) const
{
    TDAOQuery q(m_db,
                QStringLiteral("select intID from %1 where %2=:owner and intItemID=:item"
                               " and intItemOperateID=:op and intItemOperateID2=:op2"
                               " and intBillKind=:billKind and intSpecifyMode=:specify"
                               " and intCardTypeID=:card order by intID limit 1")
                    .arg(jobs ? QStringLiteral("Item_JobTurnover") : QStringLiteral("Item_EmployeeTurnover"),
                         jobs ? QStringLiteral("intJobID") : QStringLiteral("intEmployeeID")));
    q.bind(QStringLiteral("owner"), m_owner);
    q.bind(QStringLiteral("item"), row.ItemId);
    q.bind(QStringLiteral("op"), row.OperateId);
    q.bind(QStringLiteral("op2"), row.OperateId2);
    q.bind(QStringLiteral("billKind"), billKind);
    q.bind(QStringLiteral("specify"), specify);
    q.bind(QStringLiteral("card"), card);
    q.open();
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The conditions are tested by the delete itself against the stored row, so a value that another
// workstation has put into one of the other columns keeps the row. Example: after the normal pair
// is cleared, a row with decCost 20 stays, and one with all three values NULL goes.
void TPersGainSettings::deleteEmptyGainRow(const QString& table, qint64 id)
{
    // Neither commission pair nor the cost is set: the row holds nothing.
    TDAOQuery q(m_db,
                QStringLiteral("delete from %1 where intID=:intID"
                               " and (decGainValue is null or coalesce(intGainType, 0) not in (:r1, :f1))"
                               " and (decGainValue_A is null"
                               " or coalesce(intGainType_A, 0) not in (:r2, :f2))"
                               " and decCost is null")
                    .arg(table));
    q.bind(QStringLiteral("intID"), id);
    // Each type appears in two conditions under a name of its own, so every placeholder gets its
    // own binding.
    for (const char* name : {"r1", "r2"})
        q.bind(QLatin1String(name), toInt(GainType::Rate));
    for (const char* name : {"f1", "f2"})
        q.bind(QLatin1String(name), toInt(GainType::Fixed));
    q.execute();
}

// Both types start at 0 and the values and the cost at NULL, which gainValue reads as not set. The
// caller has to follow with its update in the same unit, otherwise an empty row stays behind. The
// new id is returned for that update.
qint64 TPersGainSettings::insertGainRow(bool jobs, const ItemRow& row, int billKind, int card, double begin,
                                        double end)
{
    // A new row holds nothing yet; the caller sets the value.
    TDAOQuery q(m_db,
                QStringLiteral("insert into %1 (%2, intItemID, intItemOperateID, intItemOperateID2,"
                               " intBillKind, intCardTypeID, decBeginTurnover, decEndTurnover, intGainType,"
                               " decGainValue, intGainType_A, decGainValue_A, decCost, bitCostPercent,"
                               " vhrItemName, intItemType) values (:owner, :item, :op, :op2, :billKind,"
                               " :card, :begin, :end, 0, null, 0, null, null, 0, :name, 0)")
                    .arg(jobs ? QStringLiteral("GainItemJob") : QStringLiteral("GainItem"),
                         jobs ? QStringLiteral("intJobID") : QStringLiteral("intEmployeeID")));
    bindRowKey(q, row, billKind, card);
    q.bind(QStringLiteral("begin"), begin);
    q.bind(QStringLiteral("end"), end);
    q.bind(QStringLiteral("name"), jobs ? QString(QLatin1String("")) : QStringLiteral("a"));
    q.execute();
    return q.lastInsertId();
}

// A turnover row carries one value for its key, either a rate or a fixed amount. It can therefore
// be deleted whole, where a gain row must first be checked for other contents.
void TPersGainSettings::editTurnover(const ItemRow& row, const Descriptor& d, const QString& text)
{
    checkWritable();
    const bool rate = d.Field.GainRate;
    const QString message = rate ? QStringLiteral("业绩率数值有误") : QStringLiteral("固定业绩数值有误");
    double number = 0;
    const bool typed = parseNumber(text, &number, message);
    if (typed && (number < 0 || (rate && number > 100)))
        RaiseError(message);

    const bool jobs = !m_employeePage;
    const int billKind = d.Field.BillKind;
    const int card = cardOf(billKind);
    const int specify = d.Field.Specify ? 2 : 1;
    const TurnoverRow* found = turnoverRow(jobs, m_owner, row, billKind, card, specify);
    if (!found && !typed)
        return;
    const QString table = jobs ? QStringLiteral("Item_JobTurnover") : QStringLiteral("Item_EmployeeTurnover");

    // The job's employees lose their values first; a job's first value for
    // a key pushes nothing.
    if (found && jobs && m_options.PushToEmployees && m_owner > 0) {
        dm_DAO->DeleteJobEmployeesItemTurnover(m_owner, row.ItemId, row.OperateId, row.OperateId2, billKind,
                                               card, d.Field.Specify);
        loadTurnover(false);
    }
    const QVariant nullValue(QMetaType(QMetaType::Double));
    {
        // The row is looked for again inside the unit, as another
        // workstation may have added or removed it meanwhile.
        TransactionGuard unit(m_db);
        qint64 id = storedTurnoverRow(jobs, row, billKind, card, specify);
        // Clearing deletes the row, and so does a 0 typed over the existing row of an employee,
        // who then inherits again. A job's 0 is kept as a value and ends the chain there.
        if (id > 0 && (!typed || (!jobs && number == 0))) {
            TDAOQuery q(m_db, QStringLiteral("delete from %1 where intID=:intID").arg(table));
            q.bind(QStringLiteral("intID"), id);
            q.execute();
        } else if (typed) {
            // Only the key is inserted; the update below sets the value for new and existing rows
            // alike.
            if (id <= 0) {
                TDAOQuery q(
                    m_db,
                    QStringLiteral("insert into %1 (%2, intItemID, intItemOperateID,"
                                   " intItemOperateID2, intBillKind, intCardTypeID, intSpecifyMode)"
                                   " values (:owner, :item, :op, :op2, :billKind, :card, :specify)")
                        .arg(table, jobs ? QStringLiteral("intJobID") : QStringLiteral("intEmployeeID")));
                bindRowKey(q, row, billKind, card);
                q.bind(QStringLiteral("specify"), specify);
                q.execute();
                id = q.lastInsertId();
            }
            // Both columns are written each time, one with the number and the other with NULL,
            // because turnoverCell blanks the column that is NULL beside a filled one. A fixed 50
            // typed over a rate of 80 gives rate NULL and value 50.
            TDAOQuery q(m_db, QStringLiteral("update %1 set decTurnoverRate=:rate, decTurnoverValue=:value"
                                             " where intID=:intID")
                                  .arg(table));
            q.bind(QStringLiteral("rate"), rate ? QVariant(number) : nullValue);
            q.bind(QStringLiteral("value"), rate ? nullValue : QVariant(number));
            q.bind(QStringLiteral("intID"), id);
            q.execute();
        }
        unit.commit();
    }
    loadTurnover(jobs);
}

// Removes the settings of all jobs and employees, not only of the selected owner, and the costs
// with them, as they are in the same rows. Both deletes share one unit, so an error in the second
// leaves the first uncommitted. Load then also reads the lists and sections again and rebuilds the
// columns.
void TPersGainSettings::InitialiseCommission()
{
    if (m_options.ReadOnly)
        RaiseError(kNoRight);
    {
        TransactionGuard unit(m_db);
        TDAOQuery(m_db, QStringLiteral("delete from GainItemJob")).execute();
        TDAOQuery(m_db, QStringLiteral("delete from GainItem")).execute();
        unit.commit();
    }
    Load();
}

// Does the same for the two turnover tables; the commission and cost rows stay as they are.
void TPersGainSettings::InitialiseTurnover()
{
    if (m_options.ReadOnly)
        RaiseError(kNoRight);
    {
        TransactionGuard unit(m_db);
        TDAOQuery(m_db, QStringLiteral("delete from Item_JobTurnover")).execute();
        TDAOQuery(m_db, QStringLiteral("delete from Item_EmployeeTurnover")).execute();
        unit.commit();
    }
    Load();
}
