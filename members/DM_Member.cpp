/*
 * Serves the member and card data of the program from the main database connection. Settings are
 * read once into memory and written through to their rows by the setters. Card queries share one
 * select text, to which callers append conditions; their results land in module-owned models or
 * row lists, and appendCard turns such rows into card records by column name. Secrets are compared
 * through one pair of functions, whichever lookup found the card. DMSys must exist before a query
 * runs, and LoadSettings must run before the settings getters show stored values.
 */
#include "members/DM_Member.h"

#include "core/DAOQuery.h"
#include "core/DAOStatement.h"
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/dm_DAO_LedgerBook.h"
#include "core/Errors.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/PasswordHash.h"
#include "devices/dm_CardDevice.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <optional>

// The constructor does not set this pointer; the code that creates the module has to. The
// destructor resets it only if it still points to the object being destroyed.
TDM_Member* DM_Member = nullptr;

namespace {

const QString kMemberCategory = QStringLiteral("Member");
const QString kDefaultCardPassword = QStringLiteral("413729");
const QString kWrongCardNo = QStringLiteral("会员卡号不正确");
const QString kWrongPassword = QStringLiteral("会员卡密码输入不正确,请重试.");
const QString kMemberCodeRule = QStringLiteral("顾客编码");

// The values are the intID keys of stored profile rows, so renumbering one would detach it from
// its saved value. LoadSettings reads 601 to 611 in one range; an id added outside it would look
// missing until the query is widened.
enum SettingId
{
    DefaultCardPasswordId = 601,
    AutoCardNoOnEnrollId = 602,
    NeedCardPasswordOnEnrollId = 603,
    CanGivePointsOnTopUpId = 605,
    NeedVerifyMemberCreditId = 606,
    LastMemberFindItemId = 607,
    LastCardFindItemId = 608,
    NeedCardPasswordProtectionId = 609,
    NeedCardPasswordOnTopUpId = 610,
    NeedCardPasswordOnPaymentId = 611
};

// Writes the two texts that onlyWhenOne and unlessZero recognise when the settings are loaded
// again.
QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A setting that is off unless it reads "1".
bool onlyWhenOne(const std::optional<QString>& value)
{
    // A missing row, "true" or "2" all read as off, while " 1 " reads as on because of the
    // trimming.
    return value && value->trimmed() == QLatin1String("1");
}

// A setting that is on unless it reads "0" (a missing row is on).
bool unlessZero(const std::optional<QString>& value)
{
    // The opposite default to onlyWhenOne: "2" or an unreadable text counts as on here, and only
    // "0", with or without blanks around it, switches the setting off.
    return !value || value->trimmed() != QLatin1String("0");
}

QSqlDatabase dbMember()
{
    return DMSys->Connection();
}

// Runs the query's text with its bound values and keeps the whole result in
// the model, so that no statement stays open on the connection.
void openInto(QSqlQueryModel* model, const TDAOQuery& q)
{
    // The old result goes first, so a query that fails below leaves an empty model and not the
    // rows of the previous lookup.
    model->clear();
    QSqlQuery result(dbMember());
    if (!result.prepare(q.preparedSql()))
        TDAOQuery::raiseSqlError(dbMember(), result.lastError());
    // addBindValue works by position, so the values must follow the order in which the names occur
    // in the text. In IsCardNoFree's condition, for instance, "no" comes before "id"; a name used
    // twice is bound twice.
    for (const QString& name : q.occurrences())
        result.addBindValue(TDAOQuery::storageValue(q.Params().value(name)));
    if (!result.exec())
        TDAOQuery::raiseSqlError(dbMember(), result.lastError());
    model->setQuery(std::move(result));
    // QSqlQueryModel may load a large result in batches. Fetching to the end makes rowCount() the
    // true count, which the row loops here depend on, and lets the statement finish.
    while (model->canFetchMore())
        model->fetchMore();
}

// The fields of a card record: name and type code.
struct FieldSpec
{
    const char* name;
    int type;
};

constexpr int I = DataSetFields::Integer;
constexpr int S = DataSetFields::String;
constexpr int F = DataSetFields::Float;
constexpr int D = DataSetFields::DateTime;
constexpr int Memo = DataSetFields::Memo;

// The order here is the column order of each table NewCardTable makes. appendCard looks fields up
// by name, so it does not depend on the order. Fields without an entry in kCardCopy, such as
// ShopID or TotalAccountMoney, stay empty when a card is appended.
const FieldSpec kCardFields[] = {
    {"ID", I},
    {"ShopID", I},
    {"CardNO", S},
    {"MemberID", I},
    {"MemberCode", S},
    {"MemberName", S},
    {"Sex", S},
    {"CardID", S},
    {"Birth", S},
    {"IsCNBirth", I},
    {"Tel", S},
    {"MobilePhone", S},
    {"Address", S},
    {"PostCode", S},
    {"Password", S},
    {"SafeKey", S},
    {"CardTypeID", I},
    {"CardTypeCode", S},
    {"CardTypeName", S},
    {"Discount", F},
    {"Credit", F},
    {"SaleType", I},
    {"TimeMoney", F},
    {"TimeRate", F},
    {"Time", I},
    {"Time2", I},
    {"Balance", F},
    {"Balance2", F},
    {"FundSurplus", F},
    {"FundSurplus2", F},
    {"JF", F},
    {"Status", I},
    {"StatusReason", S},
    {"Remark", Memo},
    {"CreateMan", S},
    {"CreateTime", D},
    {"EditMan", S},
    {"EditTime", D},
    {"JFRate", F},
    {"SketchImage", S},
    {"MainImage", S},
    {"ShopName", S},
    {"CardProperty", I},
    {"ShortCode", S},
    {"MoneySurplus", F},
    {"CreditLimitMoney", F},
    {"AccountID", I},
    {"LiftTerminateTime", D},
    {"TotalAccountMoney", F},
    {"ValidSurplusFundMoney", F},
    {"GainMoneyRote", F},
    {"AccountMinimumMoney", F},
};

// Query column -> card record fields, as a card record is filled from a
// member-card query.
struct CopySpec
{
    const char* column;
    // A list because one column can feed several fields. The list refers to an array that lives as
    // long as the constant table it is written in.
    std::initializer_list<const char*> fields;
};

// Keyed by the column names and aliases of GetMemberCardSql. Balance fills four money fields and
// intTime fills both Time and Time2, so those start out equal in a new record. Renaming an alias
// in the query without changing it here leaves its fields empty.
const CopySpec kCardCopy[] = {
    {"intID", {"ID"}},
    {"vhrCardNO", {"CardNO"}},
    {"intMemberID", {"MemberID"}},
    {"vhrMemberCode", {"MemberCode"}},
    {"vhrMemberName", {"MemberName"}},
    {"vhrSex", {"Sex"}},
    {"vhrCardID", {"CardID"}},
    {"vhrBirthday", {"Birth"}},
    {"intIsCNBirth", {"IsCNBirth"}},
    {"vhrTel", {"Tel"}},
    {"vhrMobilePhone", {"MobilePhone"}},
    {"vhrAddress", {"Address"}},
    {"vhrPostCode", {"PostCode"}},
    {"vhrPassWord", {"Password"}},
    {"vhrSafeKey", {"SafeKey"}},
    {"intCardTypeID", {"CardTypeID"}},
    {"vhrCardTypeCode", {"CardTypeCode"}},
    {"vhrCardTypeName", {"CardTypeName"}},
    {"decDiscount", {"Discount"}},
    {"decCredit", {"Credit"}},
    {"intSaleType", {"SaleType"}},
    {"decTimeMoney", {"TimeMoney"}},
    {"decTimeRate", {"TimeRate"}},
    {"intTime", {"Time", "Time2"}},
    {"Balance", {"Balance", "Balance2", "FundSurplus", "FundSurplus2"}},
    {"JF", {"JF"}},
    {"intStatus", {"Status"}},
    {"vhrStatusReason", {"StatusReason"}},
    {"txtRemark", {"Remark"}},
    {"vhrCreateMan", {"CreateMan"}},
    {"dtmCreateTime", {"CreateTime"}},
    {"vhrEditMan", {"EditMan"}},
    {"dtmEditTime", {"EditTime"}},
    {"decJFRate", {"JFRate"}},
    {"vhrShortCode", {"ShortCode"}},
    {"decMoneySurplus", {"MoneySurplus"}},
    {"decCreditLimitMoney", {"CreditLimitMoney"}},
    {"intAccountID", {"AccountID"}},
    {"dtmLiftTerminateTime", {"LiftTerminateTime"}},
};

// The fields a member's card list shows.
const char* const kMemberCardListFields[] = {"ID",         "CardNO",       "MemberID", "MemberName",
                                             "CardTypeID", "CardTypeName", "SaleType", "Time",
                                             "Balance",    "JF",           "Status",   "StatusReason"};

// A query value as the card record's field keeps it.
QVariant fieldValue(const QVariant& v, int type)
{
    // NULL becomes an invalid variant instead of 0 or blank text, so a reader can still tell "no
    // balance" from a balance of 0.
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (type) {
    case DataSetFields::Integer:
        return v.toLongLong();
    case DataSetFields::Float:
        return v.toDouble();
    case DataSetFields::DateTime:
        // A date may arrive as a real QDateTime or as text; the text form goes through DbTime so
        // that the field holds a date either way.
        return v.typeId() == QMetaType::QDateTime ? v : QVariant(DbTime::fromText(v.toString()));
    default:
        // Strings and memos share this path. Card numbers stay text, so "000123" keeps its leading
        // zeros.
        return v.toString();
    }
}

// Appends one card record built from the record by the field names.
void appendCard(QStandardItemModel* table, const QSqlRecord& rec, const QStringList& only = {})
{
    // The row is added before any value is known; fields the query does not supply simply stay
    // empty in it.
    const int row = table->rowCount();
    table->insertRow(row);
    for (const CopySpec& copy : kCardCopy) {
        // A column the query lacks is skipped, which lets narrower queries use the same copy
        // table.
        const int column = rec.indexOf(QLatin1String(copy.column));
        if (column < 0)
            continue;
        for (const char* fieldName : copy.fields) {
            const QString name = QLatin1String(fieldName);
            // An empty list means no restriction; LoadMemberCards passes names to fill just the
            // list's fields.
            if (!only.isEmpty() && !only.contains(name))
                continue;
            // The target table decides what is kept: a field it does not have is passed over
            // without an error.
            const int field = DataSetFields::fieldIndex(table, name, Qt::CaseSensitive);
            if (field < 0)
                continue;
            // The type comes from the header that NewCardTable wrote, so a table without
            // FieldTypeRole would have its values converted by the wrong rule.
            const int type = table->headerData(field, Qt::Horizontal, DataSetFields::FieldTypeRole).toInt();
            table->setData(table->index(row, field), fieldValue(rec.value(column), type));
        }
    }
}

// Removes rows and keeps the columns. QStandardItemModel::clear() would also drop the headers, and
// appendCard finds field names and types there.
void emptyTable(QStandardItemModel* table)
{
    if (table)
        table->removeRows(0, table->rowCount());
}

} // namespace

// Runs no query itself: the settings keep the defaults given here and in the class until
// LoadSettings is called. The models and card tables are children of the module and are deleted
// with it.
TDM_Member::TDM_Member(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_Member"));
    m_defaultCardPassword = kDefaultCardPassword;
    m_statements = std::make_unique<TDAOStatementCache>();
    m_cardInfoByCardNo = new QSqlQueryModel(this);
    m_memberById = new QSqlQueryModel(this);
    m_cardTypeList = new QSqlQueryModel(this);
    m_memberCard = NewCardTable(this);
    m_memberCard2 = NewCardTable(this);
}

TDM_Member::~TDM_Member()
{
    // LoadSettings had the shop information opened through DMSys, so it is closed here. DMSys may
    // already be gone at shutdown, hence the test.
    if (DMSys)
        DMSys->ShopInfoQuery()->clear();
    if (DM_Member == this)
        DM_Member = nullptr;
}

// ---------------------------------------------------------------- settings

// The row is edited, or appended with its category and key when missing.
void TDM_Member::writeSetting(int id, const QString& key, const QString& value)
{
    // The setters call this before they change their own member. If the write raises, the value in
    // memory still matches the stored one.
    TDM_Model_BasicData_SystemProfile().SetString(id, kMemberCategory, key, value);
}

// Reads the rows with one query and then picks each default in memory. With no rows at all, 602 to
// 606 come out off, 609 to 611 on, and the two search fields blank. Calling it again replaces
// every setting held here.
void TDM_Member::LoadSettings()
{
    // The value of each row, or nothing when the row is missing.
    QHash<int, QString> values;
    {
        // The inner block destroys the query before the settings are worked out and the shop
        // information is refreshed.
        TDAOQuery q(dbMember(), QStringLiteral("select intID, vhrValue from BasicData_SystemProfile"
                                         " where intID between 601 and 611"));
        q.open();
        while (q.next())
            values.insert(q.value(0).toInt(), q.value(1).toString());
    }
    auto value = [&](int id) -> std::optional<QString> {
        // QHash::value gives a default QString for an unknown id, which would look like a stored
        // blank text. The explicit test keeps "missing" apart, and the defaults depend on that.
        if (!values.contains(id))
            return std::nullopt;
        return values.value(id);
    };
    const std::optional<QString> password = value(DefaultCardPasswordId);
    m_defaultCardPassword = password ? password->trimmed() : kDefaultCardPassword;
    m_autoCardNoOnEnroll = onlyWhenOne(value(AutoCardNoOnEnrollId));
    m_needCardPasswordOnEnroll = onlyWhenOne(value(NeedCardPasswordOnEnrollId));
    m_canGivePointsOnTopUp = onlyWhenOne(value(CanGivePointsOnTopUpId));
    m_needVerifyMemberCredit = onlyWhenOne(value(NeedVerifyMemberCreditId));
    m_lastMemberFindItem = value(LastMemberFindItemId).value_or(QString());
    m_lastCardFindItem = value(LastCardFindItemId).value_or(QString());
    m_needCardPasswordProtection = unlessZero(value(NeedCardPasswordProtectionId));
    m_needCardPasswordOnTopUp = unlessZero(value(NeedCardPasswordOnTopUpId));
    m_needCardPasswordOnPayment = unlessZero(value(NeedCardPasswordOnPaymentId));
    if (DMSys)
        DMSys->RefreshShopInfo();
}

void TDM_Member::SetDefaultCardPassword(const QString& password)
{
    // Trimmed here as LoadSettings does on reading, so the value in memory is the one a restart
    // would give.
    const QString value = password.trimmed();
    writeSetting(DefaultCardPasswordId, QStringLiteral("MemberCardDefaultPassword"), value);
    m_defaultCardPassword = value;
}

void TDM_Member::SetAutoCardNoOnEnroll(bool on)
{
    // LoadSettings finds a row by its id alone; the key text is stored beside the value and plays
    // no part in reading it back.
    writeSetting(AutoCardNoOnEnrollId, QStringLiteral("IsAutoMakeCardNOOfMemberEnroll"), flagText(on));
    m_autoCardNoOnEnroll = on;
}

void TDM_Member::SetNeedCardPasswordOnEnroll(bool on)
{
    writeSetting(NeedCardPasswordOnEnrollId, QStringLiteral("NeedVerifyCardPwdOfMemberEnroll"), flagText(on));
    m_needCardPasswordOnEnroll = on;
}

void TDM_Member::SetCanGivePointsOnTopUp(bool on)
{
    writeSetting(CanGivePointsOnTopUpId, QStringLiteral("CanGiveJFForMemberCardSaveMoney"), flagText(on));
    m_canGivePointsOnTopUp = on;
}

void TDM_Member::SetNeedVerifyMemberCredit(bool on)
{
    writeSetting(NeedVerifyMemberCreditId, QStringLiteral("NeedVerifyMemberCredit"), flagText(on));
    m_needVerifyMemberCredit = on;
}

void TDM_Member::SetLastMemberFindItem(const QString& item)
{
    // Search item texts are stored and read back as given, without trimming.
    writeSetting(LastMemberFindItemId, QStringLiteral("LastMemberFindItem"), item);
    m_lastMemberFindItem = item;
}

void TDM_Member::SetLastCardFindItem(const QString& item)
{
    writeSetting(LastCardFindItemId, QStringLiteral("LastMemberCardFindItem"), item);
    m_lastCardFindItem = item;
}

void TDM_Member::SetNeedCardPasswordProtection(bool on)
{
    // Switching this off has to store an explicit "0", because a missing row reads as on. The same
    // holds for the two settings that follow.
    writeSetting(NeedCardPasswordProtectionId, QStringLiteral("NeedCardPSWSafe"), flagText(on));
    m_needCardPasswordProtection = on;
}

void TDM_Member::SetNeedCardPasswordOnTopUp(bool on)
{
    writeSetting(NeedCardPasswordOnTopUpId, QStringLiteral("NeedVerifyCardPwdOfSaveMoney"), flagText(on));
    m_needCardPasswordOnTopUp = on;
}

void TDM_Member::SetNeedCardPasswordOnPayment(bool on)
{
    writeSetting(NeedCardPasswordOnPaymentId, QStringLiteral("NeedVerifyCardPwdOfAccount"), flagText(on));
    m_needCardPasswordOnPayment = on;
}

// ---------------------------------------------------------------- card secrets

QString TDM_Member::CardSecretStoredForm(const QString& secret)
{
    // The stored form is a salted hash. Check a typed secret with CardSecretMatches, not by
    // hashing it again and comparing the texts, and do not search for it in SQL.
    return TPasswordHash::Make(secret);
}

bool TDM_Member::CardSecretMatches(const QString& stored, const QString& typed)
{
    // The stored text comes first and the typed one second. Both are QString, so the compiler will
    // not notice a swap.
    return TPasswordHash::Verify(stored, typed);
}

// ---------------------------------------------------------------- the member-card query

QString TDM_Member::GetMemberCardSql()
{
    // The balance: a package card's stored-value and time-item accounts, any
    // other card the movements of the accounts linked to it. No rows, no
    // balance.
    static const QString sql = QStringLiteral(
        "select a.intID, a.vhrCardNO, a.intMemberID,"
        " c.vhrCode as vhrMemberCode, c.vhrName as vhrMemberName,"
        " c.vhrShortCode, c.vhrSex, c.vhrCardID, c.vhrAddress, c.vhrPostCode, c.dtmBirthday, c.vhrTel,"
        " c.vhrMobilePhone, c.vhrBirthday, c.intIsCNBirth, c.vhrIntroducer,"
        " a.vhrPassWord, a.intCardTypeID,"
        " b.vhrCode as vhrCardTypeCode, b.vhrName as vhrCardTypeName, b.decJFRate,"
        " a.decDiscount, a.decCredit, a.intStatus, a.vhrStatusReason, a.txtRemark, a.vhrCreateMan,"
        " a.dtmCreateTime, a.vhrEditMan, a.dtmEditTime, a.intSaleType, a.decTimeMoney, a.decTimeRate,"
        " a.intTime, a.vhrSafeKey,"
        " d.intID as intAccountID, ") +
           TLedgerBook::CardBalance(QStringLiteral("a.intID"), QStringLiteral("a.intSaleType")) +
           QStringLiteral(" as Balance,"
        " f.decMoneySurplus as JF,"
        " c.decCreditLimitMoney,"
        " g.decMoneySurplus,"
        " a.dtmLiftTerminateTime,"
        " b.decAccountMinimumMoney, b.decGainMoneyRote"
        " from Member_CardInfo a"
        " left join Member_CardType b on b.intID = a.intCardTypeID"
        " left join Member_Info c on c.intID = a.intMemberID"
        " left join Member_Account d on d.intMemberCardID = a.intID"
        " left join Member_Account f on f.intID = a.intCentAccountID"
        " left join Member_Account g on g.intID = c.intMemberCreditAccountID"
        " where a.intID > 0");
    // Built on the first call and shared afterwards. Appended conditions must use the aliases of
    // this text, above all "a" for the card. The left joins keep a card whose type, member or
    // accounts are missing; those columns are then NULL. "JF" and "decMoneySurplus" are the same
    // column of two different accounts, the card's points account and the member's credit account,
    // so the alias matters.
    return sql;
}

QString TDM_Member::GetMemberSql()
{
    // CardCount leaves out just '退卡', so a card marked '顾客信息删除' is counted here but not by
    // CountMemberCards. The "is null" test is needed because NULL <> '退卡' is not true in SQL and
    // would drop cards without a reason. A member without a credit account gets a NULL
    // decMoneySurplus.
    return QStringLiteral("select a.*,"
                          " (select count(*) from Member_CardInfo where intMemberID = a.intID"
                          "  and (vhrStatusReason is null or vhrStatusReason <> '退卡')) as CardCount,"
                          " (select decMoneySurplus from Member_Account where intID = "
                          "a.intMemberCreditAccountID) as decMoneySurplus"
                          " from Member_Info a"
                          " where (a.intIsDel is null or a.intIsDel = 0)");
}

QString TDM_Member::CardStatusFilter()
{
    // Works only in a query that names Member_CardInfo "a" and already has a where clause. The
    // outer brackets keep the "or" from escaping the conditions before it.
    return QStringLiteral(" and (a.vhrStatusReason is null"
                          " or (a.vhrStatusReason <> '退卡' and a.vhrStatusReason <> '顾客信息删除'))");
}

void TDM_Member::readCardRows(TRecordRows& rows, const QString& sql, const QVariant& key)
{
    // Cleared before the read, so an error leaves no rows of the card looked up before.
    rows.clear();
    // The text must hold exactly one "?", which receives the key. Each record is copied out as
    // values, so the rows outlast the statement.
    TDAOStatement st(*m_statements, dbMember(), sql);
    st.exec({key});
    while (st.next())
        rows.append(st.record());
}

void TDM_Member::OpenCardById(int cardId)
{
    // Static, so the joined text is put together once and the same text reaches the statement
    // cache on each call. No status filter is applied: a returned card is found by its id.
    static const QString sql = GetMemberCardSql() + QStringLiteral(" and a.intID = ?");
    readCardRows(m_cardById, sql, cardId);
}

void TDM_Member::OpenCardByCardNo(const QString& cardNo)
{
    // The filter holds no placeholder, so the card number remains the single bound value.
    static const QString sql = GetMemberCardSql() + QStringLiteral(" and a.vhrCardNO = ?") + CardStatusFilter();
    readCardRows(m_cardByCardNo, sql, cardNo);
}

const QStringList& TDM_Member::UsableCardColumns()
{
    // Pairs by position with the select list of UsableCardSql, so both must change together. Index
    // 3, vhrMemberCode, is c.vhrCode there; index 13, JF, is the points account's surplus; index
    // 16, decMoneySurplus, is the credit account's. A swap would raise no error and would put one
    // amount under the other's name.
    static const QStringList columns = {
        QStringLiteral("intID"),          QStringLiteral("intCardTypeID"),   QStringLiteral("intMemberID"),
        QStringLiteral("vhrMemberCode"),  QStringLiteral("vhrMemberName"),   QStringLiteral("vhrCardNO"),
        QStringLiteral("vhrSex"),         QStringLiteral("vhrMobilePhone"),  QStringLiteral("vhrTel"),
        QStringLiteral("Balance"),        QStringLiteral("decCredit"),       QStringLiteral("decDiscount"),
        QStringLiteral("decJFRate"),      QStringLiteral("JF"),              QStringLiteral("intSaleType"),
        QStringLiteral("intTime"),        QStringLiteral("decMoneySurplus"), QStringLiteral("decGainMoneyRote"),
        QStringLiteral("dtmLiftTerminateTime"), QStringLiteral("decAccountMinimumMoney"),
        QStringLiteral("vhrCardTypeName")};
    return columns;
}

QString TDM_Member::UsableCardSql()
{
    // Only the columns the front desk reads, by position, in one flat
    // statement over the tables they come from (no subquery to fill and
    // sort, no join they do not need): a swipe must not cost more than the
    // rows it shows.
    static const QString sql =
        QStringLiteral("select a.intID, a.intCardTypeID, a.intMemberID, c.vhrCode, c.vhrName, a.vhrCardNO,"
                       " c.vhrSex, c.vhrMobilePhone, c.vhrTel, ") +
        TLedgerBook::CardBalance(QStringLiteral("a.intID"), QStringLiteral("a.intSaleType")) +
        QStringLiteral(" as Balance, a.decCredit, a.decDiscount, b.decJFRate, f.decMoneySurplus, a.intSaleType,"
                       " a.intTime,"
                       " g.decMoneySurplus, b.decGainMoneyRote, a.dtmLiftTerminateTime,"
                       " b.decAccountMinimumMoney, b.vhrName"
                       " from Member_CardInfo a"
                       " left join Member_CardType b on b.intID = a.intCardTypeID"
                       " left join Member_Info c on c.intID = a.intMemberID"
                       " left join Member_Account f on f.intID = a.intCentAccountID"
                       " left join Member_Account g on g.intID = c.intMemberCreditAccountID"
                       " where a.vhrCardNO = ? and a.intID > 0 and ifnull(a.intStatus, 0) = 0"
                       " order by a.intID limit 1");
    // Status NULL counts as 0, so such a card is usable. When several usable cards share the
    // number, "order by a.intID limit 1" picks the lowest id, which keeps the answer the same from
    // swipe to swipe. vhrStatusReason is not looked at.
    return sql;
}

QVariantMap TDM_Member::FindUsableCard(const QString& cardNo)
{
    static const QString sql = UsableCardSql();
    QVariantMap card;
    TDAOStatement st(*m_statements, dbMember(), sql);
    st.exec({cardNo});
    // Without a row the map stays empty, which is how the caller learns that no usable card was
    // found. A NULL column is still inserted under its name.
    if (st.next()) {
        const QStringList& columns = UsableCardColumns();
        // Reads by index and names each value from UsableCardColumns, because the select list
        // gives most joined columns no alias.
        for (int c = 0; c < columns.size(); ++c)
            card.insert(columns.at(c), st.value(c));
    }
    return card;
}

void TDM_Member::OpenCardInfoByCardNo(const QString& cardNo)
{
    // The order matters: CheckCardNoAndPassword takes the first row, which is the lowest id among
    // the cards of that number.
    TDAOQuery q(dbMember(), QStringLiteral("select * from Member_CardInfo"
                                     " where (vhrStatusReason is null or vhrStatusReason <> '退卡')"
                                     " and vhrCardNO = :no order by intID"));
    q.bind(QStringLiteral("no"), cardNo);
    openInto(m_cardInfoByCardNo, q);
}

void TDM_Member::OpenMemberById(int memberId)
{
    // No test of intIsDel, so a member marked as deleted is found as well.
    TDAOQuery q(dbMember(), QStringLiteral("select * from Member_Info where intID = :id"));
    q.bind(QStringLiteral("id"), memberId);
    openInto(m_memberById, q);
}

// ---------------------------------------------------------------- finding a card

bool TDM_Member::CheckCardNoAndPassword(const QString& cardNo, const QString& password, bool check,
                                        int& cardId, QString& message)
{
    // Both results are reset first, so no value from an earlier call remains when the lookup
    // fails.
    cardId = 0;
    message.clear();
    try {
        OpenCardInfoByCardNo(cardNo);
    } catch (const std::exception& e) {
        // A database error is turned into the message here; callers see false with cardId 0 and no
        // exception.
        message = ErrorText(e);
        return false;
    }
    if (m_cardInfoByCardNo->rowCount() == 0) {
        message = kWrongCardNo;
        return false;
    }
    const QSqlRecord card = m_cardInfoByCardNo->record(0);
    // Set before the password check, so after a wrong password cardId names the card although the
    // result is false. Callers must go by the result, not by a cardId above 0.
    cardId = card.value(QStringLiteral("intID")).toInt();
    // With check off the password argument is ignored and finding the number is enough. The card's
    // status is not tested here, unlike in VerifyCardPassword.
    if (check && !CardSecretMatches(card.value(QStringLiteral("vhrPassWord")).toString(), password)) {
        message = kWrongPassword;
        return false;
    }
    return true;
}

bool TDM_Member::VerifyCardPassword(int cardId, const QString& password)
{
    TDAOQuery q(dbMember(), QStringLiteral("select intStatus, vhrPassWord from Member_CardInfo where intID = :id"));
    q.bind(QStringLiteral("id"), cardId);
    q.open();
    // An unknown id gives the same false as a wrong password.
    if (!q.next())
        return false;
    // Positions 0 and 1 follow the select list above; changing its order means changing these
    // reads too.
    const bool usable = q.isNull(QStringLiteral("intStatus")) || q.value(0).toInt() == 0;
    // Copied out before close(), after which the query has no row to read.
    const QString stored = q.value(1).toString();
    q.close();
    // A stopped card fails here before its password is compared.
    return usable && CardSecretMatches(stored, password);
}

bool TDM_Member::IsCardNoNotInReader(const QString& cardNo) const
{
    // Without an attached device nothing can prove the number, so the answer is true and the
    // caller goes on to ask for the password.
    if (!dm_CardDevice || !dm_CardDevice->Attached())
        return true;
    // All conditions must hold for a false. The && chain asks about the card itself only once one
    // is present, and the number must match exactly, without trimming.
    return !(dm_CardDevice->PasswordProtect() && dm_CardDevice->IsCardPresent() &&
             dm_CardDevice->IsSystemCard() && dm_CardDevice->CardNo() == cardNo);
}

bool TDM_Member::IsCardNoFree(int cardId, const QString& cardNo)
{
    // The blank test trims, but the query below compares the number as given, so "123" and "123 "
    // count as different numbers.
    if (cardNo.trimmed().isEmpty())
        return false;
    // The card's own id is left out so that an edited card can keep its number. For a new card
    // callers pass 0, which excludes no stored card with a positive id. The number of a returned
    // card is free again.
    TDAOQuery q(dbMember(), QStringLiteral("select count(*) from Member_CardInfo"
                                     " where (vhrStatusReason is null or vhrStatusReason <> '退卡')"
                                     " and vhrCardNO = :no and intID <> :id"));
    q.bind(QStringLiteral("no"), cardNo);
    q.bind(QStringLiteral("id"), cardId);
    q.open();
    return q.next() && q.value(0).toInt() == 0;
}

// ---------------------------------------------------------------- the member's cards

int TDM_Member::CountMemberCards(int memberId)
{
    // Answers at once for an id that cannot belong to a member, without a query.
    if (memberId <= 0)
        return 0;
    try {
        TDAOQuery q(dbMember(), QStringLiteral("select count(a.intID) as CardCount from Member_CardInfo a"
                                         " left join Member_CardType b on b.intID = a.intCardTypeID"
                                         " left join Member_Info c on c.intID = a.intMemberID"
                                         " left join Member_Account d on d.intMemberCardID = a.intID"
                                         " where a.intID > 0 and a.intMemberID = :member") +
                              CardStatusFilter());
        q.bind(QStringLiteral("member"), memberId);
        q.open();
        return q.next() ? q.value(0).toInt() : 0;
    } catch (const std::exception&) {
        // An error gives the same 0 as a member without cards, so a caller cannot tell the two
        // apart.
        return 0;
    }
}

void TDM_Member::LoadMemberCards(int memberId, QStandardItemModel* cardTable)
{
    // Emptied before the id is tested, so choosing no member clears the list instead of leaving
    // the last member's cards in it. emptyTable accepts a null table.
    emptyTable(cardTable);
    if (memberId <= 0 || !cardTable)
        return;
    // The pieces must stay in this order: the base text ends in its where clause, both conditions
    // start with " and", and the sorting comes last.
    TDAOQuery q(dbMember(), GetMemberCardSql() + QStringLiteral(" and a.intMemberID = :member") +
                          CardStatusFilter() + QStringLiteral(" order by a.intID"));
    q.bind(QStringLiteral("member"), memberId);
    QSqlQueryModel rows;
    openInto(&rows, q);
    QStringList fields;
    for (const char* name : kMemberCardListFields)
        fields << QLatin1String(name);
    // Only the list fields are filled. Other fields of the table, such as Discount or Password,
    // stay empty, so these rows are not full card records.
    for (int r = 0; r < rows.rowCount(); ++r)
        appendCard(cardTable, rows.record(r), fields);
}

void TDM_Member::FillCardTable(const QSqlQueryModel* query, QStandardItemModel* cardTable)
{
    // A null query therefore still empties the table, which callers can use to clear it.
    emptyTable(cardTable);
    if (!query || !cardTable)
        return;
    for (int r = 0; r < query->rowCount(); ++r)
        appendCard(cardTable, query->record(r));
}

// The same for the plain rows that OpenCardById and OpenCardByCardNo leave behind. Records are
// found by column name, so both overloads fill the same fields from the same query.
void TDM_Member::FillCardTable(const TRecordRows* rows, QStandardItemModel* cardTable)
{
    emptyTable(cardTable);
    if (!rows || !cardTable)
        return;
    for (int r = 0; r < rows->rowCount(); ++r)
        appendCard(cardTable, rows->record(r));
}

void TDM_Member::OpenQuery(QSqlQueryModel* model, const TDAOQuery& q)
{
    openInto(model, q);
}

QStandardItemModel* TDM_Member::NewCardTable(QObject* parent)
{
    // The columns must exist before their headers can be set, so their number is given at once.
    // The parent owns the table; with a null parent the caller has to delete it.
    auto* table = new QStandardItemModel(0, int(std::size(kCardFields)), parent);
    for (int c = 0; c < table->columnCount(); ++c) {
        const QString name = QLatin1String(kCardFields[c].name);
        table->setHeaderData(c, Qt::Horizontal, name, Qt::DisplayRole);
        // Field lookups need the name under FieldNameRole, and appendCard needs the type under
        // FieldTypeRole to convert values. The display text is just for views.
        table->setHeaderData(c, Qt::Horizontal, name, DataSetFields::FieldNameRole);
        table->setHeaderData(c, Qt::Horizontal, kCardFields[c].type, DataSetFields::FieldTypeRole);
    }
    return table;
}

// ---------------------------------------------------------------- card types

void TDM_Member::GetCardTypeName(int cardTypeId, QString& name)
{
    // Cleared first, so an unknown type does not leave the caller's earlier text in place.
    name.clear();
    try {
        TDAOQuery q(dbMember(), QStringLiteral("select vhrName from Member_CardType where intID = :id"));
        q.bind(QStringLiteral("id"), cardTypeId);
        q.open();
        if (q.next())
            name = q.value(0).toString();
    } catch (const std::exception&) {
        // The error is swallowed on purpose of the contract: a name that cannot be read shows as
        // blank and does not interrupt the caller.
        name.clear();
    }
}

void TDM_Member::ReloadCardTypeList()
{
    TDAOQuery q(dbMember(), QStringLiteral("select * from Member_CardType where intIsStop <> 1"
                                     " order by intShowNO, vhrCode"));
    // Refills the same model object, so a pointer taken from MemberCardTypeList() stays valid
    // after a reload.
    openInto(m_cardTypeList, q);
}

bool TDM_Member::CardTypeAllowsWithdrawal(int cardTypeId)
{
    TDAOQuery q(dbMember(), QStringLiteral("select intIsWithdrawal from Member_CardType where intID = :id"));
    q.bind(QStringLiteral("id"), cardTypeId);
    q.open();
    // Withdrawal has to be granted explicitly: an unknown type, a NULL or a value other than 1 all
    // answer false.
    return q.next() && !q.isNull(QStringLiteral("intIsWithdrawal")) && q.value(0).toInt() == 1;
}

// ---------------------------------------------------------------- codes

void TDM_Member::SetCardSafeKey(int cardId, const QString& safeKey)
{
    TDAOQuery q(dbMember(), QStringLiteral("update Member_CardInfo set vhrSafeKey = :key where intID = :id"));
    // Hashed on the way in, so the SafeKey field of a card record later holds this stored form and
    // not the typed code.
    q.bind(QStringLiteral("key"), CardSecretStoredForm(safeKey));
    q.bind(QStringLiteral("id"), cardId);
    q.execute();
}

// The cast makes the maximum numeric. As text "9" is greater than "0010"; as numbers 10 beats 9,
// so the next code continues from 10. Blank codes are left out, while intIsDel is deliberately not
// filtered.
void TDM_Member::NextMemberCode(QString& code)
{
    // Past every stored code, deleted members' included: a new member never
    // takes the code a deleted one still has in the bills and reports. The
    // codes are compared as numbers, so a short code stored beside padded
    // ones cannot hide the largest.
    code = DMSys->GenerateCode("select max(cast(vhrCode as integer)) as maxcode from Member_Info"
                               " where trim(coalesce(vhrCode, '')) <> ''",
                               kMemberCodeRule);
}

void TDM_Member::MakeAutoCardNo(QString& cardNo)
{
    // Takes the clock from DMSys once; the loop then moves this copy forward and does not wait for
    // real time to pass.
    QDateTime at = DMSys->GetNow();
    cardNo = at.toString(QStringLiteral("yyMMddHHmmss"));
    // Id 0 compares the number with the other cards not returned. Nothing is stored here, so the
    // number counts as taken once a card row holding it has been saved.
    while (!IsCardNoFree(0, cardNo)) {
        // The step is made on the time, not on the digits: after a number ending in 235959 comes
        // the next day's 000000, whereas adding 1 to the digits would give 235960, which is no
        // time.
        at = at.addSecs(1);
        cardNo = at.toString(QStringLiteral("yyMMddHHmmss"));
    }
}
