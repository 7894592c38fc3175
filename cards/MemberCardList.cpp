/*
 * Describes the card grid once, as a list of fields and captions, and builds the SQL that fills
 * it. SetUp turns that list into model columns with display formatters and has to run before Open,
 * which joins a search part and a status part onto the member card query. The two condition
 * builders return text starting with " and " plus bound values, so a result can be appended
 * straight after an existing where clause. Value and CardChoice then read raw cell values back
 * from the model, not the formatted text.
 */
#include "cards/MemberCardList.h"

#include "cards/CardPoints.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/SharedCodes.h"
#include "core/SqlPageModel.h"
#include "core/vx_SQLTools.h"
#include "core/vx_StrTools.h"
#include "members/DM_Member.h"

#include <QLocale>

namespace {

// The text a cell shows for the raw value of its field.
QString shown(const QString& field, const QVariant& v)
{
    if (field == QLatin1String("intSaleType"))
        return CardSaleTypeName(v.toInt());
    if (field == QLatin1String("JF"))
        return CardPointsText(v);
    // A card's money shows as money rounds, half away from zero.
    if (field == QLatin1String("Balance"))
        return v.isNull() || v.toString().isEmpty() ? QString() : Money::fromVariant(v).toGroupedString(2);
    // The rate is stored as a fraction: 0.05 shows as "5.00%". A missing rate stays blank, so it
    // can be told from a real 0, which shows as "0.00%". The fixed English locale keeps the
    // separators the same on every workstation.
    if (field == QLatin1String("decJFRate"))
        return v.isNull() || v.toString().isEmpty()
                   ? QString()
                   : QLocale(QLocale::English).toString(v.toDouble() * 100, 'f', 2) + QLatin1Char('%');
    // A null converts to 0 and leaves the cell blank.
    if (field == QLatin1String("intIsCNBirth"))
        return v.toInt() == 1 ? QStringLiteral("农历") : QString();
    // A null status converts to 0 and reads as usable, which agrees with the coalesce in Open's
    // status filter.
    if (field == QLatin1String("intStatus"))
        return v.toInt() == 1 ? QStringLiteral("停用") : QStringLiteral("启用");
    // Fields without a rule of their own show their plain text; a null becomes an empty string.
    return v.toString();
}

} // namespace

const QList<std::pair<QString, QString>>& TMemberCardList::Columns()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. The
    // position in this list is the column number that ColumnOf answers and the order in which
    // SetUp appends.
    static const QList<std::pair<QString, QString>> columns{{"vhrCardNO", "会员卡号"},
                                                            {"vhrCardTypeName", "会员卡类型"},
                                                            {"vhrMemberCode", "顾客编码"},
                                                            {"vhrMemberName", "姓名"},
                                                            {"vhrShortCode", "拼音简码"},
                                                            {"intSaleType", "消费方式"},
                                                            {"Balance", "余额"},
                                                            {"decTimeMoney", "次数比|金额(元)"},
                                                            {"decTimeRate", "次数比|次数(次)"},
                                                            {"intTime", "剩余次数"},
                                                            {"JF", "积分"},
                                                            {"decDiscount", "折扣"},
                                                            {"decCredit", "信用额度"},
                                                            {"decJFRate", "积分比"},
                                                            {"vhrSex", "性别"},
                                                            {"vhrBirthday", "生日"},
                                                            {"intIsCNBirth", "农历"},
                                                            {"vhrCardID", "身份证号"},
                                                            {"intStatus", "状态"},
                                                            {"vhrStatusReason", "状态说明"},
                                                            {"vhrTel", "联系电话"},
                                                            {"vhrMobilePhone", "移动电话"},
                                                            {"vhrCreateMan", "创建人"},
                                                            {"dtmCreateTime", "创建时间"},
                                                            {"vhrEditMan", "修改人"},
                                                            {"dtmEditTime", "修改时间"}};
    return columns;
}

// The comparison is exact and case-sensitive: "vhrCardNO" gives 0, "vhrCardNo" gives -1.
int TMemberCardList::ColumnOf(const QString& field)
{
    for (int c = 0; c < Columns().size(); ++c)
        if (Columns().at(c).first == field)
            return c;
    return -1;
}

void TMemberCardList::SetUp(TSqlPageModel* model)
{
    QList<TSqlPageModel::TColumn> columns;
    for (const auto& [field, caption] : Columns()) {
        // A structured binding cannot be captured by a lambda in C++17, so the name is copied into
        // a plain variable. The formatter then owns its copy after the loop ends.
        const QString f = field;
        columns.append({field, caption, [f](const QVariant& v) { return QVariant(shown(f, v)); }});
    }
    model->SetColumns(columns);
    // intID is not among the grid's columns, so Value answers an invalid variant for it; the card
    // id is reached through the model's Key.
    model->SetKeyField(QStringLiteral("intID"));
    model->SetDefaultOrder({{QStringLiteral("vhrCardNO")}});
}

TQueryWhere TMemberCardList::CardTypeCondition(int cardTypeId)
{
    TQueryWhere where;
    // Negative ids filter nothing either; text and parameters both stay empty.
    if (cardTypeId > 0) {
        where.Text = QStringLiteral(" and a.intCardTypeID = :cardType");
        where.Params.append({QStringLiteral(":cardType"), cardTypeId});
    }
    return where;
}

TQueryWhere TMemberCardList::QuickFindCondition(const QString& lookupCondition)
{
    TQueryWhere where;
    const QList<std::pair<const char*, const char*>> tests{
        {"CardNO", "a.vhrCardNO"},         {"CardType", "a.vhrCardTypeName"},
        {"MemberCode", "a.vhrMemberCode"}, {"MemberName", "a.vhrMemberName"},
        {"PYCode", "a.vhrShortCode"},      {"MobilePhone", "a.vhrMobilePhone"},
        {"IDCard", "a.vhrCardID"}};
    // Each filled key adds one more "and", so a card must match all of them; with none filled the
    // condition stays empty.
    for (const auto& [key, column] : tests) {
        const QString value = Tvx_StrTools::GetEncodedParamValue(lookupCondition, QLatin1String(key));
        // Only the blank test trims; the value itself goes on with its outer spaces.
        if (value.trimmed().isEmpty())
            continue;
        // Numbered by the parameters already added, so names stay unique and without gaps: with
        // only CardType and PYCode filled they are :cf1 and :cf2.
        const QString name = QStringLiteral(":cf%1").arg(where.Params.size() + 1);
        where.Text +=
            QStringLiteral(" and %1 like %2").arg(QLatin1String(column), name) + Tvx_SQLTools::LikeEscape();
        where.Params.append({name, Tvx_SQLTools::LikeContaining(value)});
    }
    return where;
}

void TMemberCardList::Open(TSqlPageModel* model, const TQueryWhere& search, bool showStopped)
{
    // Both the count and the page query name their source a, so the same search and status text
    // fits either one.
    const QString status = showStopped ? QStringLiteral(" and a.intStatus=1 ")
                                       : QStringLiteral(" and coalesce(a.intStatus, 0)=0 ");
    // Every join of the card list but the card's accounts gives a row one
    // match: without a search, or with the card type's, the cards and their
    // accounts count its rows.
    const bool onCards = search.Text.trimmed().isEmpty() || search.Text == CardTypeCondition(1).Text;
    // The 1 stands for any positive type: the id travels in the parameters, so the text is
    // identical for each. Other searches, such as the quick search by member name, may test
    // columns the short count does not join, and get an empty count text.
    const QString count =
        onCards
            ? QStringLiteral("select count(*) from Member_CardInfo a"
                             " left join Member_Account d on d.intMemberCardID = a.intID where a.intID > 0") +
                  search.Text + status
            : QString();
    model->Open(DMSys->Connection(),
                QStringLiteral("select * from (") + TDM_Member::GetMemberCardSql() +
                    QStringLiteral(") a where intID>0 ") + search.Text + status,
                search.Params, count);
}

QVariant TMemberCardList::Value(const TSqlPageModel* model, int row, const QString& field)
{
    // A field outside the grid's list answers an invalid variant without asking the model.
    return ColumnOf(field) < 0 ? QVariant() : model->Value(row, field);
}

QString TMemberCardList::CardChoice(const TSqlPageModel* model, int row)
{
    // Checked before the key and the cells are read, so a row of -1, as with no selection, gives
    // an empty text.
    if (row < 0 || row >= model->rowCount())
        return QString();
    QString text;
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("CardID"), model->Key(row).toString());
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("CardNO"),
                                       Value(model, row, "vhrCardNO").toString());
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("MemberCode"),
                                       Value(model, row, "vhrMemberCode").toString());
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("MemberName"),
                                       Value(model, row, "vhrMemberName").toString());
    // The raw sale type goes in, such as "2", not the caption the grid shows for it.
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("SaleType"),
                                       Value(model, row, "intSaleType").toString());
    return text;
}
