/*
 * Serves lookup lists, record numbers, a delete by key and a caller-controlled transaction over
 * one database connection known by its name. Connection() resolves that name at the time of the
 * call, so BindConnection redirects the queries built afterwards. The table-backed lists differ in
 * their SQL and share readPickList for running it and shaping the text, while the fixed lists
 * touch no database. The next-code methods pass a table, an optional filter and a width to
 * nextCode, which scans the stored codes. BeginTransaction keeps a guard in m_ownTransaction only
 * when it opened the transaction itself, and commit and rollback act on that guard alone.
 */
#include "core/dm_DAO.h"

#include "core/DMSys.h"

#include "core/vx_StrTools.h"

#include "core/DAOStatement.h"
#include "core/Conversion.h"
#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/dm_Common.h"

#include <QRegularExpression>
#include <QSqlDriver>

Tdm_DAO* dm_DAO = nullptr;

namespace {

// Text of a number left-filled with zeros to the width, keeping the last
// width characters.

enum PickText
{
    // The modes differ for a null code: this one leaves out the separator, while the other two
    // with a code keep it, giving ":Stylist" or ".Stylist".
    CodeDotNameTrimmed, // "05.Stylist"; the name alone when the code is null
    CodeColonName,      // "05:Stylist"
    NameOnly,           // "Stylist"
    CodeDotName         // "05.Stylist", untrimmed
};

// Runs the query and appends one entry per row in the order of the SQL. Parameters must be bound
// before the call, and the result must have columns named intID, vhrCode and vhrName. Entries
// already in the list stay, so a caller that refills a list has to empty it first.
void readPickList(TDAOQuery& q, TPickList& list, PickText mode)
{
    q.open();
    while (q.next()) {
        const QVariant code = q.value(QStringLiteral("vhrCode"));
        const QString name = q.value(QStringLiteral("vhrName")).toString();
        const int id = q.value(QStringLiteral("intID")).toInt();
        QString text;
        switch (mode) {
        case CodeDotNameTrimmed:
            text = code.isNull() ? name.trimmed()
                                 : code.toString().trimmed() + QLatin1Char('.') + name.trimmed();
            break;
        case CodeColonName:
            text = code.toString() + QLatin1Char(':') + name;
            break;
        case NameOnly:
            text = name;
            break;
        case CodeDotName:
            text = code.toString() + QLatin1Char('.') + name;
            break;
        }
        list.append(text, id);
    }
    q.close();
}

} // namespace

// Starts on the common module's connection name. The global dm_DAO is not set here; whoever
// creates the object assigns it.
Tdm_DAO::Tdm_DAO(QObject* parent)
    : QObject(parent), m_connectionName(Tdm_Common::ConnectionName()),
      m_statements(std::make_unique<TDAOStatementCache>())
{
    setObjectName(QStringLiteral("dm_DAO"));
}

Tdm_DAO::~Tdm_DAO()
{
    // A unit of work left open by a caller is not kept.
    m_ownTransaction.reset();
    // Members are destroyed in reverse order of declaration, which would drop the statement cache
    // before the transaction. The explicit resets turn this round, so the unit of work ends first.
    m_statements.reset();
    // Another instance being destroyed must not clear the pointer to the one in use.
    if (dm_DAO == this)
        dm_DAO = nullptr;
}

// ---------------------------------------------------------------- frame

void Tdm_DAO::BindConnection(const QSqlDatabase& db)
{
    // Only the name is kept, not the handle, so the connection must stay registered with Qt under
    // that name for as long as it is used here.
    m_connectionName = db.connectionName();
    // A prepared statement is tied to the connection it was prepared on, so nothing cached may
    // outlive a change of connection.
    m_statements->clear();
}

QSqlDatabase Tdm_DAO::Connection() const
{
    // The common module is asked for its own connection while it exists; without it the name is
    // looked up in Qt's registry like any other.
    if (m_connectionName == Tdm_Common::ConnectionName() && dm_Common)
        return dm_Common->Connection();
    // The false argument keeps Qt from opening a closed connection as a side effect of the lookup.
    // An unknown name gives an invalid connection, not an error here.
    return QSqlDatabase::database(m_connectionName, false);
}

QString Tdm_DAO::ConnectionName() const
{
    return m_connectionName;
}

// The name is passed without the "@", which is added here: "intJobID" sets "@intJobID". A
// parameter the SQL text lacks raises, so a misspelt name cannot go unnoticed.
void Tdm_DAO::SetAtParameter(TDAOParams& params, const QString& name, const QVariant& value)
{
    if (!params.setValue(QLatin1Char('@') + name, value))
        RaiseError(QStringLiteral("参数'@%1'不存在").arg(name));
}

void Tdm_DAO::DeleteRecordByKey(const QString& tableName, const QString& keyName, int value)
{
    // Table and column names cannot be bound as parameters and go into the SQL text, so they are
    // restricted to letters, digits and underscores, not starting with a digit. A qualified name
    // such as "dbo.Employee" is refused too.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plainName.match(tableName).hasMatch() || !plainName.match(keyName).hasMatch())
        RaiseError(QStringLiteral("表名或字段名无效"));
    QSqlDatabase db = Connection();
    // The driver quotes the names in the manner of its database, so a name that is also a reserved
    // word still works.
    const QSqlDriver* driver = db.driver();
    TDAOQuery q(db, QStringLiteral("delete from %1 where %2=:value")
                        .arg(driver->escapeIdentifier(tableName, QSqlDriver::TableName),
                             driver->escapeIdentifier(keyName, QSqlDriver::FieldName)));
    q.bind(QStringLiteral("value"), value);
    q.execute();
}

// ---------------------------------------------------------------- pick lists

void Tdm_DAO::FillJobList(TPickList& list)
{
    TDAOQuery q(Connection(), QStringLiteral("select intID, vhrCode, vhrName from BaseData"
                                             " where intParentID=2 and bitIsStoped=0 order by vhrCode"));
    readPickList(q, list, CodeDotNameTrimmed);
}

void Tdm_DAO::FillServiceCategoryList(TPickList& list)
{
    TDAOQuery q(Connection(), QStringLiteral("select intID, vhrCode, vhrName from BaseData"
                                             " where intParentID=3 and bitIsStoped=0 order by vhrCode"));
    readPickList(q, list, CodeDotNameTrimmed);
}

void Tdm_DAO::FillProductCategoryList(TPickList& list)
{
    TDAOQuery q(Connection(), QStringLiteral("select intID, vhrCode, vhrName from BaseData"
                                             " where intParentID=4 and bitIsStoped=0 order by vhrCode"));
    readPickList(q, list, CodeDotNameTrimmed);
}

// Parent 0 covers the parents 3 and 4, the same ones that FillServiceCategoryList and
// FillProductCategoryList read singly. Without a code the text is the bare name, though the order
// still follows the code.
void Tdm_DAO::FillItemCategoryList(TPickList& list, int parent, bool withCode)
{
    TDAOQuery q(Connection());
    if (parent == 0) {
        q.setSql(QStringLiteral("select intID, vhrCode, vhrName from BaseData"
                                " where intParentID in (3, 4) and bitIsStoped=0 order by vhrCode"));
    } else {
        q.setSql(QStringLiteral("select intID, vhrCode, vhrName from BaseData"
                                " where intParentID=:parent and bitIsStoped=0 order by vhrCode"));
        q.bind(QStringLiteral("parent"), parent);
    }
    readPickList(q, list, withCode ? CodeColonName : NameOnly);
}

void Tdm_DAO::FillItemList(TPickList& list, int dataKind, int saleFilter, int category)
{
    QString sql = QStringLiteral("select intID, vhrCode, vhrName from ProductItem where bitIsStop=0");
    // A category replaces the data-type condition instead of adding to it, so dataKind has no
    // effect when category is not 0.
    if (category != 0)
        sql += QStringLiteral(" and intProItemType=:category");
    else
        sql += QStringLiteral(" and intDataType=:dataType");
    // A null intNotSell counts as for sale. It has to be tested by itself, because comparing null
    // with 0 in SQL is never true.
    if (saleFilter == 1)
        sql += QStringLiteral(" and (intNotSell is null or intNotSell=0)");
    else if (saleFilter == 2)
        sql += QStringLiteral(" and (intNotSell is not null and intNotSell<>0)");
    sql += QStringLiteral(" order by vhrCode");
    TDAOQuery q(Connection(), sql);
    // The same test as above decides the binding, since the SQL text holds just one of the two
    // placeholders. Both places must change together.
    if (category != 0)
        q.bind(QStringLiteral("category"), category);
    else
        q.bind(QStringLiteral("dataType"), dataKind - 1);
    // The stored data type is one below dataKind: services, kind 1, are stored as 0 and products,
    // kind 2, as 1.
    readPickList(q, list, CodeDotName);
}

void Tdm_DAO::FillServiceItemList(TPickList& list)
{
    TDAOQuery q(Connection(),
                QStringLiteral("select * from ProductItem where (intDataType=0) and (bitIsStop=0)"
                               " Order by vhrCode"));
    readPickList(q, list, CodeColonName);
}

void Tdm_DAO::FillEmployeeList(TPickList& list, int job)
{
    // Job 0 makes the first half of the job condition true for every row, so one statement serves
    // both the filtered and the full list.
    TDAOQuery q(Connection(), QStringLiteral("select intID, vhrCode, vhrName from Employee where bitIsDel=0"
                                             " and (@intJobID=0 or intJobID=@intJobID) order by vhrCode"));
    SetAtParameter(q.Params(), QStringLiteral("intJobID"), job);
    readPickList(q, list, CodeDotName);
}

void Tdm_DAO::FillItemOperateKindList(TPickList& list)
{
    TDAOQuery q(Connection(),
                QStringLiteral("select intID, vhrCode, vhrName from Item_OperateKind order by vhrCode"));
    readPickList(q, list, CodeDotName);
}

// ---------------------------------------------------------------- fixed lists

void Tdm_DAO::FillSalePayModeList(TPickList& list, bool withCountedSettlement)
{
    list.append(QStringLiteral("现金"), toInt(PayMode::Cash));
    list.append(QStringLiteral("会员储值卡"), toInt(PayMode::MemberCard));
    if (withCountedSettlement)
        list.append(QStringLiteral("计次结算"), toInt(PayMode::CountedSettlement));
    list.append(QStringLiteral("积分冲减"), toInt(PayMode::Points));
    list.append(QStringLiteral("次卡"), toInt(PayMode::TimesCard));
    list.append(QStringLiteral("优惠券"), toInt(PayMode::Coupon));
    list.append(QStringLiteral("银行卡"), toInt(PayMode::BankCard));
    list.append(QStringLiteral("免单"), toInt(PayMode::FreeBill));
    list.append(QStringLiteral("会员挂帐"), toInt(PayMode::MemberCredit));
}

void Tdm_DAO::FillDepositPayModeList(TPickList& list)
{
    list.append(QStringLiteral("现金"), toInt(PayMode::Cash));
    list.append(QStringLiteral("银行卡"), toInt(PayMode::BankCard));
    list.append(QStringLiteral("会员挂帐"), toInt(PayMode::MemberCredit));
    list.append(QStringLiteral("免单"), toInt(PayMode::FreeBill));
    list.append(QStringLiteral("优惠券"), toInt(PayMode::Coupon));
}

// Member credit is not offered, because a repayment settles that very credit.
void Tdm_DAO::FillCreditRepayPayModeList(TPickList& list)
{
    list.append(QStringLiteral("现金"), toInt(PayMode::Cash));
    list.append(QStringLiteral("银行卡"), toInt(PayMode::BankCard));
    list.append(QStringLiteral("免单"), toInt(PayMode::FreeBill));
}

void Tdm_DAO::FillCardSaleTypeList(TPickList& list)
{
    list.append(QStringLiteral("金额卡"), toInt(CardSaleType::Money));
    list.append(QStringLiteral("次卡"), toInt(CardSaleType::Times));
    list.append(QStringLiteral("套餐卡"), toInt(CardSaleType::Package));
}

void Tdm_DAO::FillCardOperateGainKindList(TPickList& list)
{
    // The leading "1." and "2." are plain text and are not derived from the attached codes, so a
    // change of the codes has to be carried over by hand.
    list.append(QStringLiteral("1.办卡提成"), toInt(CardOperateGainKind::CardIssue));
    list.append(QStringLiteral("2.充值提成"), toInt(CardOperateGainKind::TopUp));
}

void Tdm_DAO::FillPriceCategoryList(TPickList& list)
{
    list.append(QStringLiteral("常用价格"), toInt(PriceCategory::Usual));
    list.append(QStringLiteral("备用价格-1"), toInt(PriceCategory::Spare1));
    list.append(QStringLiteral("备用价格-2"), toInt(PriceCategory::Spare2));
    list.append(QStringLiteral("备用价格-3"), toInt(PriceCategory::Spare3));
}

void Tdm_DAO::FillExtraFieldKindList(TPickList& list)
{
    list.append(QStringLiteral("短文字"), toInt(ExtraFieldKind::ShortText));
    list.append(QStringLiteral("数字"), toInt(ExtraFieldKind::Number));
    list.append(QStringLiteral("日期"), toInt(ExtraFieldKind::Date));
    list.append(QStringLiteral("长文字"), toInt(ExtraFieldKind::LongText));
    list.append(QStringLiteral("复选项"), toInt(ExtraFieldKind::CheckBox));
    list.append(QStringLiteral("图片"), toInt(ExtraFieldKind::Picture));
}

// ---------------------------------------------------------------- next codes

// The highest code is the largest whole number among the codes (compared as
// numbers, so "10" is above "9"); codes that are not whole numbers are passed
// over. Without any numbered code the answer is 1, padded; a number that no
// longer fits the width is refused rather than wrapped into a used code.
bool Tdm_DAO::codeNumber(const QString& code, qint64* out)
{
    // Eighteen digits always fit a qint64, even after adding 1; nineteen might not. Longer codes
    // are therefore treated as not numeric.
    const QString t = code.trimmed();
    if (t.isEmpty() || t.size() > 18)
        return false;
    // Only the ASCII digits pass, so "-3", "+5" and "1.5" are refused while " 007 " gives 7. The
    // output is written only on success.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    *out = t.toLongLong();
    return true;
}

// Reads the codes and compares them here, because text order in the database would put "9" above
// "10". With "9", "10" and "A7" and width 3 the result is "011". Table and filter name go into the
// SQL text and must be fixed names from the code; only the filter value is bound. Nothing is
// reserved: until a row with the new code is stored, the next call returns the same one.
QString Tdm_DAO::nextCode(const QString& table, const QString& filter, const QVariant& filterValue, int width,
                          bool raiseOnNonNumber)
{
    QString sql = QStringLiteral("select vhrCode from %1").arg(table);
    if (!filter.isEmpty())
        sql += QStringLiteral(" where %1=:filter").arg(filter);
    TDAOQuery q(Connection(), sql);
    if (!filter.isEmpty())
        q.bind(QStringLiteral("filter"), filterValue);
    q.open();
    bool anyNumber = false;
    qint64 highest = 0;
    QString highestText;
    while (q.next()) {
        const QVariant v = q.value(0);
        if (v.isNull())
            continue;
        const QString code = v.toString();
        // The largest code by text order is remembered only to name it in the error raised below.
        if (highestText.isNull() || code > highestText)
            highestText = code;
        qint64 n = 0;
        // The anyNumber flag lets a stored "0" count as a number, which comparing with the initial
        // highest of 0 would miss.
        if (codeNumber(code, &n) && (!anyNumber || n > highest)) {
            highest = n;
            anyNumber = true;
        }
    }
    q.close();
    // Raises only when codes exist and none of them is a number. "A1" and "B2" raise for "B2", but
    // "A1" and "07" continue with 8.
    if (!anyNumber && raiseOnNonNumber && !highestText.isNull())
        Conversion::RaiseNotAnInteger(highestText);
    const qint64 next = anyNumber ? highest + 1 : 1;
    // The limit is the first number too long for the width: for width 2 it is 100, so 99 is still
    // given out and 100 is refused. Widths outside 1 to 17 skip the check.
    if (width > 0 && width < 18) {
        qint64 limit = 1;
        for (int i = 0; i < width; ++i)
            limit *= 10;
        if (next >= limit)
            RaiseError(QStringLiteral("编码已用完(%1位),不能再生成新的编码").arg(width));
    }
    return Tvx_StrTools::ZeroPadInt(qint32(next), width);
}

// Numbers run separately under each parent, so the same code may occur under different parents.
QString Tdm_DAO::NextBaseDataCode(int parent, int width)
{
    return nextCode(QStringLiteral("BaseData"), QStringLiteral("intParentID"), parent, width, false);
}

QString Tdm_DAO::NextCardTypeCode()
{
    return nextCode(QStringLiteral("Member_CardType"), QString(), QVariant(), 2, false);
}

QString Tdm_DAO::NextFundModeCode()
{
    return nextCode(QStringLiteral("CardType_FundMode"), QString(), QVariant(), 3, false);
}

QString Tdm_DAO::NextItemOperateKindCode()
{
    return nextCode(QStringLiteral("Item_OperateKind"), QString(), QVariant(), 3, false);
}

QString Tdm_DAO::NextItemOperationCode(int operateKind)
{
    return nextCode(QStringLiteral("Item_OperateDetails"), QStringLiteral("intOperateKindID"), operateKind, 2,
                    false);
}

// The one caller here that passes true: a kind whose codes are all non-numeric raises instead of
// starting again at 1.
QString Tdm_DAO::NextExtraRecordCategoryCode(int kind)
{
    return nextCode(QStringLiteral("ExtraRecord_Category"), QStringLiteral("intKind"), kind, 2, true);
}

// ---------------------------------------------------------------- transactions

void Tdm_DAO::BeginTransaction()
{
    QSqlDatabase db = Connection();
    // A transaction already open on the connection is joined without taking ownership of it. No
    // depth is counted: after repeated begins, the first commit or rollback ends a unit the module
    // owns.
    if (TransactionGuard::isOpen(db))
        return;
    m_ownTransaction = std::make_unique<TransactionGuard>(db);
}

// Does nothing when the module owns no transaction, so a caller that joined another's unit can
// call it and leave the decision to the owner.
void Tdm_DAO::CommitTransaction()
{
    if (!m_ownTransaction)
        return;
    // The mark goes with the commit, also when the commit fails (the guard
    // then rolls back before raising).
    std::unique_ptr<TransactionGuard> guard = std::move(m_ownTransaction);
    guard->commit();
}

void Tdm_DAO::RollbackTransaction()
{
    if (!m_ownTransaction)
        return;
    // Ownership is given up before the rollback runs, so OwnsTransaction() is already false even
    // if the rollback raises, and a later begin starts afresh.
    std::unique_ptr<TransactionGuard> guard = std::move(m_ownTransaction);
    try {
        guard->rollback();
    } catch (...) {
        // An error of the rollback itself is not passed on.
    }
}

QString Tdm_DAO::OperatorMark()
{
    // DMSys is tested first because it may not exist yet; that case gives the same "-" as no
    // login.
    if (DMSys && DMSys->CurrentUser().IsLoggedIn())
        return DMSys->CurrentUser().UserID;
    return QStringLiteral("-");
}
