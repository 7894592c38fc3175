#include "sales/DMBillPrint.h"

#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/Messenger.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/Money.h"
#include "sales/DM_Sale.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamReader>

TDMBillPrint* DMBillPrint = nullptr;

// The built-in templates live in this library: their resource is made known
// by hand, since nothing else refers to it.
static void initTemplates()
{
    Q_INIT_RESOURCE(BillTemplates);
}

namespace {

const QString kCategory = QStringLiteral("Print");

// ---------------------------------------------------------------- expressions

QString formatValue(const QVariant& value, const QString& format)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (format.isEmpty()) {
        if (value.typeId() == QMetaType::Double)
            return QLocale::c().toString(value.toDouble(), 'g', 15);
        return value.toString();
    }
    if (format == QLatin1String("date") || format == QLatin1String("datetime")) {
        const QDateTime dt = DbTime::fromText(value.toString());
        if (!dt.isValid())
            return value.toString();
        return dt.toString(format == QLatin1String("date") ? QStringLiteral("yyyy-MM-dd")
                                                           : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    const Money m = Money::fromDouble(d);
    if (format == QLatin1String("0.00"))
        return m.toString(2);
    if (format == QLatin1String("#,##0.00"))
        return QLocale(QLocale::English, QLocale::UnitedStates).toString(m.toDouble(), 'f', 2);
    if (format == QLatin1String("0.##"))
        return TrimmedNumberText(QString::number(m.toDouble(), 'f', 2));
    return value.toString();
}

bool isEmptyValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        return true;
    double d = 0;
    return Conversion::TryToFloat(text, &d) && Money::fromDouble(d) == Money();
}

// The template's values: datasets, the current row of a repeated block and
// the variables.
struct TScope
{
    const QList<TPrintDataSet>* dataSets = nullptr;
    const TPrintDataSet* rowSet = nullptr;
    const TPrintRow* row = nullptr;
    std::function<QString(const QString&)> variable;

    const TPrintDataSet* dataSet(const QString& name) const
    {
        for (const TPrintDataSet& s : *dataSets)
            if (s.name == name)
                return &s;
        return nullptr;
    }

    // One term: "set.field", "field", "SUM(set.field)", a number or a
    // variable.
    QVariant term(const QString& text) const
    {
        const QString t = text.trimmed();
        if (double number = 0; Conversion::TryToFloat(t, &number))
            return number;
        if (t.startsWith(QLatin1String("SUM("), Qt::CaseInsensitive) && t.endsWith(QLatin1Char(')'))) {
            const QString inner = t.mid(4, t.size() - 5).trimmed();
            const qsizetype dot = inner.indexOf(QLatin1Char('.'));
            const TPrintDataSet* set = dot > 0 ? dataSet(inner.left(dot)) : rowSet;
            const QString field = dot > 0 ? inner.mid(dot + 1) : inner;
            Money sum;
            if (set)
                for (const TPrintRow& r : set->rows)
                    sum += Money::fromDouble(r.value(field).toDouble());
            return sum.toDouble();
        }
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        if (dot > 0) {
            const QString setName = t.left(dot);
            const QString field = t.mid(dot + 1);
            if (rowSet && row && rowSet->name == setName)
                return row->value(field);
            if (const TPrintDataSet* set = dataSet(setName))
                return set->rows.isEmpty() ? QVariant() : set->rows.first().value(field);
        }
        if (row && row->contains(t))
            return row->value(t);
        return variable ? QVariant(variable(t)) : QVariant();
    }

    // An expression: terms joined by "+", with an optional ":format".
    QString text(const QString& expression, QVariant* raw = nullptr) const
    {
        QString expr = expression;
        QString format;
        const qsizetype colon = expr.lastIndexOf(QLatin1Char(':'));
        if (colon > 0) {
            format = expr.mid(colon + 1).trimmed();
            expr = expr.left(colon);
        }
        const QStringList terms = expr.split(QLatin1Char('+'));
        QVariant value;
        if (terms.size() == 1) {
            value = term(terms.first());
        } else {
            Money sum;
            for (const QString& t : terms)
                sum += Money::fromDouble(term(t).toDouble());
            value = sum.toDouble();
        }
        if (raw)
            *raw = value;
        return formatValue(value, format);
    }

    // Text with "[expression]" fields.
    QString expand(const QString& source) const
    {
        QString out;
        qsizetype pos = 0;
        while (pos < source.size()) {
            const qsizetype open = source.indexOf(QLatin1Char('['), pos);
            if (open < 0) {
                out += source.mid(pos);
                break;
            }
            const qsizetype close = source.indexOf(QLatin1Char(']'), open);
            if (close < 0) {
                out += source.mid(pos);
                break;
            }
            out += source.mid(pos, open - pos);
            out += text(source.mid(open + 1, close - open - 1));
            pos = close + 1;
        }
        return out;
    }

    bool holds(const QString& condition) const
    {
        QVariant v;
        text(condition, &v);
        return !isEmptyValue(v);
    }
};

QString styleOf(const QXmlStreamAttributes& a, int baseSize)
{
    QString style = QStringLiteral("margin:0;");
    const QString align = a.value(QLatin1String("align")).toString();
    if (!align.isEmpty())
        style += QStringLiteral("text-align:%1;").arg(align);
    const int size =
        a.hasAttribute(QLatin1String("size")) ? a.value(QLatin1String("size")).toInt() : baseSize;
    style += QStringLiteral("font-size:%1pt;").arg(size);
    if (a.value(QLatin1String("bold")) == QLatin1String("1"))
        style += QStringLiteral("font-weight:bold;");
    return style;
}

// One element of a template, read into memory so that blocks can repeat.
struct TNode
{
    QString tag;
    QXmlStreamAttributes attributes;
    QString text;
    QList<TNode> children;
};

TNode readNode(QXmlStreamReader& xml)
{
    TNode node;
    node.tag = xml.name().toString();
    node.attributes = xml.attributes();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            node.children.append(readNode(xml));
        else if (xml.isCharacters())
            node.text += xml.text().toString();
        else if (xml.isEndElement())
            break;
    }
    return node;
}

class TLayout
{
public:
    TLayout(const TScope& scope, int baseSize, std::function<bool(const QString&)> setting)
        : m_scope(scope), m_baseSize(baseSize), m_setting(std::move(setting))
    {}

    QString blocks(const QList<TNode>& nodes)
    {
        QString html;
        for (const TNode& n : nodes)
            html += block(n);
        return html;
    }

private:
    // "if": shown when the expression has a value; "unless": when it has
    // none; "setting": when the named print option is on.
    bool shown(const TNode& n) const
    {
        const QString condition = n.attributes.value(QLatin1String("if")).toString();
        if (!condition.isEmpty() && !m_scope.holds(condition))
            return false;
        const QString unless = n.attributes.value(QLatin1String("unless")).toString();
        if (!unless.isEmpty() && m_scope.holds(unless))
            return false;
        const QString setting = n.attributes.value(QLatin1String("setting")).toString();
        return setting.isEmpty() || m_setting(setting);
    }

    // One row of a table: "|" between the cells. The first cell (a name or
    // a caption) is on the left and may wrap; the others are values on the
    // right, never broken, kept apart from their neighbours.
    static QString cellsRow(const TNode& c, const TScope& scope, const QStringList& widths, bool head)
    {
        QString html = QStringLiteral("<tr>");
        const QStringList cells = c.text.trimmed().split(QLatin1Char('|'));
        for (int i = 0; i < cells.size(); ++i) {
            QString text = scope.expand(cells.at(i)).toHtmlEscaped();
            if (head)
                text = QStringLiteral("<b>") + text + QStringLiteral("</b>");
            // The last cell takes the columns the row does not fill.
            const int span = i == cells.size() - 1 ? std::max<int>(1, int(widths.size()) - i) : 1;
            html += QStringLiteral("<td width=\"%1%\"%2%3>%4</td>")
                        .arg(widths.value(i).toInt())
                        .arg(span > 1 ? QStringLiteral(" colspan=\"%1\"").arg(span) : QString())
                        .arg(i == 0 ? QStringLiteral(" align=\"left\"")
                                    : QStringLiteral(" align=\"right\" style=\"white-space:nowrap;"
                                                     " padding-left:3px;\""),
                             text);
        }
        return html + QStringLiteral("</tr>\n");
    }

    QString line(const TNode& n)
    {
        return m_scope.expand(n.text.trimmed())
            .toHtmlEscaped()
            .replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    }

    QString block(const TNode& n)
    {
        if (!shown(n))
            return QString();
        if (n.tag == QLatin1String("band"))
            return QStringLiteral("<p style=\"%1\">%2</p>\n").arg(styleOf(n.attributes, m_baseSize), line(n));
        if (n.tag == QLatin1String("rows") || n.tag == QLatin1String("table"))
            return repeat(n);
        if (n.tag == QLatin1String("line"))
            return QStringLiteral("<hr/>\n");
        return QString();
    }

    // A table or a repeated block. With a dataset its children repeat for
    // every row of it; a table without one shows its rows once.
    QString repeat(const TNode& n)
    {
        const QString setName = n.attributes.value(QLatin1String("dataset")).toString();
        const TPrintDataSet* set = setName.isEmpty() ? nullptr : m_scope.dataSet(setName);
        const bool table = n.tag == QLatin1String("table");
        const QStringList widths =
            n.attributes.value(QLatin1String("widths")).toString().split(QLatin1Char(','));
        const QString style = styleOf(n.attributes, m_baseSize);
        QString html;
        if (table) {
            html +=
                QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"%1\">\n")
                    .arg(style);
            const QString header = n.attributes.value(QLatin1String("header")).toString();
            if (!header.isEmpty()) {
                TNode head;
                head.text = header;
                html += cellsRow(head, m_scope, widths, true);
            }
        }
        const auto children = [&](const TScope& inner) {
            TLayout rowLayout(inner, m_baseSize, m_setting);
            for (const TNode& c : n.children) {
                if (!rowLayout.shown(c))
                    continue;
                if (table && (c.tag == QLatin1String("cells") || c.tag == QLatin1String("head")))
                    html += cellsRow(c, inner, widths, c.tag == QLatin1String("head"));
                else if (table)
                    html += QStringLiteral("<tr><td colspan=\"%1\">%2</td></tr>\n")
                                .arg(std::max<qsizetype>(widths.size(), 1))
                                .arg(rowLayout.line(c));
                else
                    html += rowLayout.block(c);
            }
        };
        if (set) {
            const bool numbered = n.attributes.value(QLatin1String("numbered")) == QLatin1String("1");
            int number = 0;
            for (const TPrintRow& r : set->rows) {
                TScope inner = m_scope;
                inner.rowSet = set;
                inner.row = &r;
                TPrintRow withNumber = r;
                withNumber.insert(QStringLiteral("Line"), ++number);
                if (numbered)
                    inner.row = &withNumber;
                children(inner);
            }
        } else if (setName.isEmpty()) {
            children(m_scope);
        }
        if (table)
            html += QStringLiteral("</table>\n");
        return html;
    }

    const TScope& m_scope;
    int m_baseSize;
    std::function<bool(const QString&)> m_setting;
};

struct TTemplateRow
{
    const char* name;
    double width, height, left, right, top, bottom;
    bool grows;
};

// Paper and margins in millimetres.
const TTemplateRow kTemplates[] = {
    {"frxprt_Sale58", 58, 117, 2, 2, 2, 2, false},
    {"frxprt_Sale60", 60, 117, 2, 2, 2, 2, false},
    {"frxprt_SaleAll58", 58, 117, 2, 2, 2, 2, false},
    {"frxprt_Sale80", 80, 117, 2, 2, 2, 2, false},
    {"frxrprt_SaleBill", 80, 70, 3, 3, 2, 2, false},
    {"frxrprt_SaleBill58", 56, 117, 2, 2, 2, 2, false},
    {"frxrprt_SaleBill60", 58, 86, 3, 3, 2, 2, false},
    {"frxrprt_CardSaveMoney", 56, 80, 2, 3, 2, 2, false},
    {"frxrpt_Card_WithdrawalRecords", 56, 70, 2, 3, 2, 2, false},
    {"frxrprt_SaleOut_A4", 210, 297, 10, 10, 10, 10, false},
    {"frxrprt_SaleOut_B5", 182, 257, 10, 10, 10, 10, false},
    {"frxrprt_SaleOut_2214", 220, 140, 10, 10, 10, 10, false},
    {"frxrprt_SaleOut_58", 56, 90, 2, 2, 2, 2, true},
    {"frxrprt_UseOut_58", 56, 90, 2, 2, 2, 2, true},
    {"frxrprt_BuyIn_A4", 210, 297, 10, 10, 10, 10, false},
    {"frxrprt_BuyIn_B5", 182, 257, 10, 10, 10, 10, false},
    {"frxrprt_UseOut_B5", 182, 257, 10, 10, 10, 10, false},
    {"frxrprt_BuyerIn", 182, 257, 10, 10, 10, 10, false},
    {"frxrprt_CompanyOut", 182, 257, 10, 10, 10, 10, false},
    {"frxrprt_CheckIn", 182, 257, 10, 10, 10, 10, false},
    {"frxrprt_CheckOut", 182, 257, 10, 10, 10, 10, false},
    {"frxrprt_BuyIn", 182, 257, 10, 10, 10, 10, false},
    {"frxrprt_SaleOut", 182, 257, 10, 10, 10, 10, false},
    // The employee performance summary; its page grows with the item rows.
    {"frxrpt_EmpSaleTotal", 80, 84, 3, 3, 3, 3, true},
};

const TTemplateRow* templateRow(const QString& name)
{
    for (const TTemplateRow& t : kTemplates)
        if (name == QLatin1String(t.name))
            return &t;
    return nullptr;
}

// The sale settings that shape a receipt, as the sale module holds them
// (read from the settings while it is not up): 223 the package card's
// balance (0 the card's total, 1 its money, 2 none), 225 and 226 the
// counted-settlement lines, 238 the money of the items counted on a
// package card.
struct TReceiptOptions
{
    int packageBalance = 0;
    bool countedPayMoney = true;
    bool countedRealMoney = true;
    bool countedItemMoney = true;
};

TReceiptOptions receiptOptions()
{
    if (DM_Sale)
        return {DM_Sale->GetSalePrintPCBType(), DM_Sale->GetSalePrintPCardTPMVisible(),
                DM_Sale->GetSalePrintPCardTRMVisible(), DM_Sale->GetPCardItemSalePrintMoney()};
    const auto& s = SettingsStore();
    return {s.GetInteger(223, 0), s.GetBool(225, true), s.GetBool(226, true), s.GetBool(238, true)};
}

bool isReceipt(const QString& name)
{
    return name.startsWith(QLatin1String("frxprt_Sale")) ||
           name.startsWith(QLatin1String("frxrprt_SaleBill"));
}

} // namespace

// ---------------------------------------------------------------- settings

TDMBillPrint::TDMBillPrint(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMBillPrint"));
    initTemplates();
    m_footerText = DefaultFooterText();
    m_drawerCommand = DefaultDrawerCommand();
    m_employeeTitle = DefaultEmployeeTitle();
}

TDMBillPrint::~TDMBillPrint() = default;

QString TDMBillPrint::DefaultFooterText()
{
    return QStringLiteral("多谢惠顾,欢迎再次光临!");
}

QString TDMBillPrint::DefaultDrawerCommand()
{
    return QStringLiteral("1B700041FF");
}

QString TDMBillPrint::DefaultEmployeeTitle()
{
    return QStringLiteral("服务员工:");
}

void TDMBillPrint::LoadPrintSettings()
{
    const auto& s = SettingsStore();
    auto text = [&s](int id, const QString& def) {
        const QString v = s.GetString(id);
        return v.isEmpty() ? def : v;
    };
    m_format = s.GetInteger(507, 1);
    m_width = s.GetFloat(501, 5.6);
    m_top = s.GetFloat(502, 0.2);
    m_bottom = s.GetFloat(503, 0.2);
    m_left = s.GetFloat(504, 0.2);
    m_right = s.GetFloat(505, 0.2);
    m_nullRow = s.GetInteger(506, 0);
    m_assignerStr = s.GetString(508);
    m_footerText = text(509, DefaultFooterText());
    m_drawerCommand = text(510, DefaultDrawerCommand());
    m_employeeTitle = text(511, DefaultEmployeeTitle());
    m_memberSignVisible = s.GetBool(512, true);
}

void TDMBillPrint::SetSaleBillWidth(double cm)
{
    SettingsStore().SetFloat(501, kCategory, QStringLiteral("SaleBill_Width"), cm);
    m_width = cm;
}

void TDMBillPrint::SetSaleBillTopMargin(double cm)
{
    SettingsStore().SetFloat(502, kCategory, QStringLiteral("SaleBill_TopMargin"), cm);
    m_top = cm;
}

void TDMBillPrint::SetSaleBillBottomMargin(double cm)
{
    SettingsStore().SetFloat(503, kCategory, QStringLiteral("SaleBill_BottomMargin"), cm);
    m_bottom = cm;
}

void TDMBillPrint::SetSaleBillLeftMargin(double cm)
{
    SettingsStore().SetFloat(504, kCategory, QStringLiteral("SaleBill_LeftMargin"), cm);
    m_left = cm;
}

void TDMBillPrint::SetSaleBillRightMargin(double cm)
{
    SettingsStore().SetFloat(505, kCategory, QStringLiteral("SaleBill_RightMargin"), cm);
    m_right = cm;
}

void TDMBillPrint::SetSaleBillNullRow(int lines)
{
    SettingsStore().SetInteger(506, kCategory, QStringLiteral("SaleBill_NullRow"), lines);
    m_nullRow = lines;
}

void TDMBillPrint::SetSaleBillDefaultPrintFmt(int format)
{
    SettingsStore().SetInteger(507, kCategory, QStringLiteral("SaleBill_DefaultPrintFMT"), format);
    m_format = format;
}

void TDMBillPrint::SetPrintSaleAssignerStr(const QString& text)
{
    SettingsStore().SetString(508, kCategory, QStringLiteral("PrintSaleAssignerStr"), text);
    m_assignerStr = text;
}

void TDMBillPrint::SetPrintSaleFooterText(const QString& text)
{
    SettingsStore().SetString(509, kCategory, QStringLiteral("PrintSaleFooterText"), text);
    m_footerText = text.isEmpty() ? DefaultFooterText() : text;
}

void TDMBillPrint::SetOpenCashdrawerCommand(const QString& hexText)
{
    SettingsStore().SetString(510, kCategory, QStringLiteral("OpenCashdrawerCommand"), hexText);
    m_drawerCommand = hexText.isEmpty() ? DefaultDrawerCommand() : hexText;
}

void TDMBillPrint::SetPrintSaleEmployeeTitle(const QString& text)
{
    SettingsStore().SetString(511, kCategory, QStringLiteral("PrintSaleEmployeeTitle"), text);
    m_employeeTitle = text.isEmpty() ? DefaultEmployeeTitle() : text;
}

void TDMBillPrint::SetMemberSignVisible(bool on)
{
    SettingsStore().SetBool(512, kCategory, QStringLiteral("MemberSignVisible"), on);
    m_memberSignVisible = on;
}

// ---------------------------------------------------------------- datasets

TPrintDataSet TDMBillPrint::query(const QString& name, const QString& sql, const QVariantMap& values) const
{
    const QSqlDatabase db = DMSys->Connection();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        TDAOQuery::raiseSqlError(db, q.lastError());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        TDAOQuery::raiseSqlError(db, q.lastError());
    TPrintDataSet set{name, {}};
    while (q.next()) {
        TPrintRow row;
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), q.value(i));
        set.rows.append(row);
    }
    return set;
}

TPrintDataSet TDMBillPrint::SaleBillHeader(int billId) const
{
    static const QString sql = QStringLiteral(
        "select (select u.vhrName from UseCompany u order by u.intID limit 1) as \"单位名称\","
        " (select u.vhrAddress from UseCompany u order by u.intID limit 1) as \"地址\","
        " (select u.vhrLinkMan from UseCompany u order by u.intID limit 1) as \"联系人\","
        " (select u.vhrLinkTel from UseCompany u order by u.intID limit 1) as \"联系电话\","
        " b.vhrBillCode as \"单据号\", b.vhrBuyerCardCode as \"会员卡号\","
        " case when b.intBuyerType = 3 then b.vhrBuyerName else '' end as \"顾客姓名\","
        " b.decSaleTotal as \"消费合计\", b.decDiscountTotal as \"折后合计\","
        " b.decPreferentialMoney as \"优惠金额\", b.decAccountReceivable as \"应收\","
        " p.cashIn as \"现金实收\", p.cashBack as \"现金找零\", p.card as \"卡内消费\","
        " p.cent as \"积分消费\", p.times as \"次卡消费\", p.coupon as \"优惠券\", p.bank as \"银行卡\","
        " p.free as \"免单\", p.credit as \"会员挂账\", p.counted as \"计次结算额\","
        " p.countedReal as \"计次实收额\", p.cardSurplus as \"会员卡余额\", p.bandSurplus as \"卡总余额\","
        " p.timesLeft as \"剩余次数\","
        " case when coalesce(b.decJF, 0) > 0 then b.decJF else p.addCent end as \"积分\","
        " b.vhrFillMan as \"制单人\", b.dtmFillDate as \"制单时间\","
        // The bill's date carries no time of day: the receipt's 消费日期 is the
        // time the bill was made.
        " coalesce(b.dtmCreateTime, b.dtmFillDate) as \"消费时间\","
        " case when p.bandSurplus is not null then 1 else 0 end as \"套餐卡\", b.intIsAccount, b.intBackOut"
        " from Sale_Bill b left join ("
        "  select intBillID,"
        "  sum(case when intPayMode = 1 then decCashMoney end) as cashIn,"
        "  sum(case when intPayMode = 1 then decCashMoney - decPayMoney end) as cashBack,"
        "  sum(case when intPayMode = 2 then decPayMoney end) as card,"
        "  sum(case when intPayMode = 3 then decCentDesc end) as cent,"
        "  sum(case when intPayMode = 4 then cast(intPayTime as real) end) as times,"
        "  sum(case when intPayMode = 5 then decPayMoney end) as coupon,"
        "  sum(case when intPayMode = 6 then decPayMoney end) as bank,"
        "  sum(case when intPayMode = 8 then decPayMoney end) as free,"
        "  sum(case when intPayMode = 10 then decPayMoney end) as credit,"
        "  round(sum(case when intPayMode = 7 then decPayMoney end), 2) as counted,"
        "  round(sum(case when intPayMode = 7 then decRealMoney end), 2) as countedReal,"
        "  min(decMoneyCardSurplus) as cardSurplus, min(decBandCardSurplus) as bandSurplus,"
        "  min(case when intPayMode = 4 then intTimeCardSurplus end) as timesLeft,"
        "  sum(decAddCent) as addCent"
        "  from Sale_BillPayDetails where intType = 1 and intBillID = :bill group by intBillID"
        " ) p on p.intBillID = b.intID"
        " where b.intID = :bill");
    return query(QStringLiteral("收银单主表"), sql, {{QStringLiteral("bill"), billId}});
}

TPrintDataSet TDMBillPrint::SaleBillEntries(int billId) const
{
    static const QString sql = QStringLiteral(
        "select b.vhrBillCode as \"单据号\", e.vhrItemCode as \"项目编码\", e.vhrItemName as \"项目名称\","
        " e.intItemType as \"数据类型\", e.vhrItemType as \"项目分类\", e.vhrSpec as \"规格\","
        " e.vhrModel as \"型号\", e.vhrUnitName as \"单位\", e.decAmount as \"数量\", e.decPrice as \"单价\","
        " e.decTotal as \"金额\", e.decDiscount as \"折扣\", e.decDiscountTotal as \"折扣金额\","
        " e.vhrEmployeeName as \"服务员工\", e.intID,"
        " coalesce(e.decTotal, 0) - coalesce(e.decDiscountTotal, 0) as \"节省\", b.intIsAccount, "
        "b.intBackOut,"
        " case when exists (select 1 from Sale_PayItemTimeDetails t join Sale_BillPayDetails p"
        " on p.intID = t.intPayDetailID where t.intSaleEntryID = e.intID and p.intType = 1"
        " and p.intPayMode = 7) then 1 else 0 end as \"计次\""
        " from Sale_BillEntry e join Sale_Bill b on b.intID = e.intBillID"
        " where b.intID = :bill or b.intParentBillID = :bill"
        " order by case when b.intID = :bill then 0 else 1 end, b.intID, e.intID");
    TPrintDataSet set = query(QStringLiteral("收银单明细表"), sql, {{QStringLiteral("bill"), billId}});
    const bool countedItemMoney = receiptOptions().countedItemMoney;
    for (TPrintRow& row : set.rows) {
        // The money a line prints: none for an item counted on a package
        // card while sale setting 238 is off.
        const bool hidden = !countedItemMoney && row.value(QStringLiteral("计次")).toInt() == 1;
        for (const auto& [shown, source] : {std::pair{"票面单价", "单价"}, std::pair{"票面金额", "折扣金额"},
                                            std::pair{"票面原价", "金额"}, std::pair{"票面节省", "节省"}})
            row.insert(QString::fromUtf8(shown), hidden ? QVariant() : row.value(QString::fromUtf8(source)));
        // 员工: the serving employees, the designated ones marked (setting 508).
        const TPrintDataSet employees = SaleEntryEmployees(row.value(QStringLiteral("intID")).toInt());
        QStringList names;
        for (const TPrintRow& e : employees.rows)
            names << e.value(QStringLiteral("vhrEmployeeName")).toString() +
                         (e.value(QStringLiteral("bitIsAssigner")).toInt() ? m_assignerStr : QString());
        row.insert(QStringLiteral("员工"), names.isEmpty() ? row.value(QStringLiteral("服务员工")).toString()
                                                           : names.join(QLatin1Char(';')));
    }
    return set;
}

TPrintDataSet TDMBillPrint::SaleEntryEmployees(int entryId) const
{
    return query(QStringLiteral("员工"),
                 QStringLiteral("select intID, vhrEmployeeName, bitIsAssigner from Sale_EntryEmployee"
                                " where intSaleEntryID = :entry order by intID"),
                 {{QStringLiteral("entry"), entryId}});
}

TPrintDataSet TDMBillPrint::TimeSurplus(int billId) const
{
    return query(
        QStringLiteral("会员卡剩余次数"),
        QStringLiteral("select e.vhrItemName as \"项目\", t.decTimeSurplus as \"剩余次数\""
                       " from Sale_PayItemTimeDetails t"
                       " join Sale_BillPayDetails p on p.intID = t.intPayDetailID"
                       " left join Sale_BillEntry e on e.intID = t.intSaleEntryID"
                       " where p.intBillID = :bill and p.intType = 1"
                       " and t.decTimeSurplus is not null and t.decTimeSurplus > 0 order by t.intID"),
        {{QStringLiteral("bill"), billId}});
}

TPrintDataSet TDMBillPrint::MaterialBill(int billId) const
{
    return query(
        QStringLiteral("单据主表"),
        QStringLiteral("select *, vhrBillCode as \"单据号\", dtmBillDate as \"单据日期\","
                       " intAccountYear as \"年份\", intAccountPeriod as \"月份\","
                       " vhrCreateMan as \"制单人\", vhrEditMan as \"修改人\", vhrAuditMan as \"审核人\","
                       " vhrBackOutMan as \"作废人\", vhrRemark as \"备注\""
                       " from Material_Bill where intID = :bill"),
        {{QStringLiteral("bill"), billId}});
}

TPrintDataSet TDMBillPrint::MaterialBillEntries(int billId) const
{
    return query(QStringLiteral("单据明细表"),
                 QStringLiteral("select *, vhrMaterialCode as \"商品编码\", vhrMaterialName as \"商品名称\","
                                " vhrMaterialType as \"商品分类\", vhrSpec as \"规格\", vhrModel as \"型号\","
                                " vhrUnitName as \"单位\", decAmount as \"数量\", decPrice as \"单价\","
                                " decTotal as \"金额\" from Material_BillEntry where intBillID = :bill"
                                " order by intID"),
                 {{QStringLiteral("bill"), billId}});
}

// ---------------------------------------------------------------- templates

QStringList TDMBillPrint::TemplateNames()
{
    QStringList names;
    for (const TTemplateRow& t : kTemplates)
        names << QString::fromLatin1(t.name);
    return names;
}

QString TDMBillPrint::ReceiptTemplate(int format)
{
    switch (format) {
    case 2:
        return QStringLiteral("frxprt_Sale60");
    case 3:
        return QStringLiteral("frxprt_SaleAll58");
    case 4:
        return QStringLiteral("frxprt_Sale80");
    case 0:
        return QStringLiteral("frxrprt_SaleBill58");
    default:
        return QStringLiteral("frxprt_Sale58");
    }
}

QString TDMBillPrint::TemplateFolder() const
{
    return QDir(TDBHelper::GetAppPath()).filePath(QStringLiteral("FReports"));
}

QString TDMBillPrint::TemplateText(const QString& name) const
{
    if (!templateRow(name))
        return QString();
    for (const QString& path : {QDir(TemplateFolder()).filePath(name + QStringLiteral(".xml")),
                                QStringLiteral(":/reports/") + name + QStringLiteral(".xml")}) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
    }
    return QString();
}

TDMBillPrint::TGetValue TDMBillPrint::providerOf(const QString& name) const
{
    if (name == QLatin1String("frxrprt_CardSaveMoney"))
        return OnCardSaveMoneyGetValue;
    if (name == QLatin1String("frxrpt_Card_WithdrawalRecords"))
        return OnWithdrawalGetValue;
    if (name.startsWith(QLatin1String("frxrprt_SaleOut")))
        return OnSaleOutGetValue;
    if (name.startsWith(QLatin1String("frxrprt_BuyIn")))
        return OnBuyInGetValue;
    return {};
}

TDMBillPrint::TEndDoc TDMBillPrint::endDocOf(const QString& name) const
{
    if (name == QLatin1String("frxrprt_CardSaveMoney"))
        return OnCardSaveMoneyEndDoc;
    if (name == QLatin1String("frxrpt_Card_WithdrawalRecords"))
        return OnWithdrawalEndDoc;
    if (name.startsWith(QLatin1String("frxrprt_SaleOut")))
        return OnSaleOutEndDoc;
    if (name.startsWith(QLatin1String("frxrprt_BuyIn")))
        return OnBuyInEndDoc;
    return {};
}

TDMBillPrint::TDocument TDMBillPrint::Render(const QString& templateName,
                                             const QList<TPrintDataSet>& dataSets,
                                             const TGetValue& values) const
{
    const TTemplateRow* row = templateRow(templateName);
    const QString text = TemplateText(templateName);
    if (!row || text.isEmpty())
        RaiseError(QStringLiteral("找不到打印格式文件: %1").arg(templateName));

    TDocument doc;
    doc.page = {templateName, row->width, row->height, row->left,
                row->right,   row->top,   row->bottom, row->grows};
    if (isReceipt(templateName)) {
        doc.page.leftMm = m_left * 10;
        doc.page.rightMm = m_right * 10;
        doc.page.topMm = m_top * 10;
        doc.page.bottomMm = m_bottom * 10;
    }

    // The old templates read the sale datasets under their old names.
    QList<TPrintDataSet> sets = dataSets;
    for (const TPrintDataSet& s : dataSets) {
        if (s.name == QStringLiteral("收银单主表"))
            sets.append({QStringLiteral("收银单据"), s.rows});
        else if (s.name == QStringLiteral("收银单明细表"))
            sets.append({QStringLiteral("收银明细"), s.rows});
        else if (s.name == QStringLiteral("单据主表"))
            sets.append({QStringLiteral("库房单据"), s.rows});
        else if (s.name == QStringLiteral("单据明细表"))
            sets.append({QStringLiteral("库房明细"), s.rows});
    }

    const TGetValue provider = values ? values : providerOf(templateName);
    const QDateTime now = DMSys->GetNow();
    TScope scope;
    scope.dataSets = &sets;
    scope.variable = [this, provider, now](const QString& name) {
        if (name == QLatin1String("Date"))
            return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (name == QLatin1String("FooterText"))
            return m_footerText;
        if (name == QLatin1String("EmployeeTitle"))
            return m_employeeTitle;
        QString value;
        if (provider)
            provider(name, value);
        return value;
    };

    QXmlStreamReader xml(text);
    while (!xml.atEnd() && !xml.isStartElement())
        xml.readNext();
    if (xml.name() != QLatin1String("report"))
        RaiseError(QStringLiteral("打印格式文件有误: %1").arg(templateName));
    const TNode report = readNode(xml);
    if (xml.hasError())
        RaiseError(QStringLiteral("打印格式文件有误: %1 (%2)").arg(templateName, xml.errorString()));
    const int baseSize = report.attributes.hasAttribute(QLatin1String("size"))
                             ? report.attributes.value(QLatin1String("size")).toInt()
                             : 9;
    const TReceiptOptions options = receiptOptions();
    TLayout layout(scope, baseSize, [this, options](const QString& setting) {
        if (setting == QLatin1String("MemberSignVisible"))
            return m_memberSignVisible;
        if (setting == QLatin1String("PackageBalanceTotal"))
            return options.packageBalance == 0;
        if (setting == QLatin1String("PackageBalanceMoney"))
            return options.packageBalance == 1;
        if (setting == QLatin1String("CountedPayMoneyVisible"))
            return options.countedPayMoney;
        if (setting == QLatin1String("CountedRealMoneyVisible"))
            return options.countedRealMoney;
        return true;
    });
    doc.html = QStringLiteral("<html><body style=\"font-size:%1pt;\">\n").arg(baseSize) +
               layout.blocks(report.children);
    if (isReceipt(templateName))
        for (int i = 0; i < m_nullRow; ++i)
            doc.html += QStringLiteral("<p style=\"margin:0;\">&nbsp;</p>\n");
    doc.html += QStringLiteral("</body></html>\n");
    if (const TEndDoc end = endDocOf(templateName))
        end();
    return doc;
}

TDMBillPrint::TDocument TDMBillPrint::RenderSaleBill(int billId) const
{
    return RenderSaleBill(billId, m_format);
}

TDMBillPrint::TDocument TDMBillPrint::RenderSaleBill(int billId, int format) const
{
    return Render(ReceiptTemplate(format),
                  {SaleBillHeader(billId), SaleBillEntries(billId), TimeSurplus(billId)});
}

TDMBillPrint::TDocument TDMBillPrint::RenderMaterialBill(int billId, const QString& templateName) const
{
    const TPrintDataSet entries = MaterialBillEntries(billId);
    TDocument doc = Render(templateName, {MaterialBill(billId), entries});
    if (doc.page.grows)
        doc.page.heightMm = AdjustTicketPageHeight(int(entries.rows.size()));
    return doc;
}

double TDMBillPrint::AdjustTicketPageHeight(int entryCount)
{
    if (entryCount <= 1)
        return 110;
    return 110 + 26.4 * (entryCount - 1);
}

// ---------------------------------------------------------------- cash drawer

QString TDMBillPrint::DrawerTarget()
{
    const auto v =
        IniFile(TDBHelper::GetConfigFileName()).value(QStringLiteral("CashDrawer"), QStringLiteral("Target"));
    return v && !v->trimmed().isEmpty() ? v->trimmed() : QStringLiteral("/dev/usb/lp0");
}

void TDMBillPrint::OpenCashDrawer() const
{
    const QByteArray bytes = TDMSys::HexTextToBytes(m_drawerCommand);
    const QString target = DrawerTarget();
    bool sent = false;
    if (target.startsWith(QLatin1String("queue:"))) {
        // A raw print queue: the bytes go to the spooler unchanged.
        QProcess lp;
        lp.start(QStringLiteral("lp"),
                 {QStringLiteral("-d"), target.mid(6), QStringLiteral("-o"), QStringLiteral("raw")});
        if (lp.waitForStarted(3000)) {
            lp.write(bytes);
            lp.closeWriteChannel();
            sent = lp.waitForFinished(10000) && lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0;
        }
    } else {
        QFile device(target);
        if (device.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            sent = device.write(bytes) == bytes.size();
            device.close();
        }
    }
    if (!sent)
        Messenger().showMessage(QStringLiteral("打开钱箱出错!"), IMessenger::Warning);
}
