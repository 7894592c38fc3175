#include "sales/SaleBillSettle.h"

#include <cmath>

#include "core/BatchDataSet.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Log.h"
#include "core/Messenger.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/WriteChecks.h"
#include "core/dm_DAO.h"
#include "devices/dm_CardDevice.h"
#include "members/DM_Member.h"
#include "members/MemberController.h"
#include "sales/BillMultiPay.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillBuyer.h"
#include "sales/SaleBillController.h"
#include "sales/SaleCardPaymentEvents.h"
#include "sales/SaleSmsTemplate.h"
#include "sales/SvrItemEntryModel.h"

#include <QLocale>
#include <QMetaMethod>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <cmath>

namespace {

constexpr int kAdministrator = 11;
constexpr int kSaleBillSettleRecalcDelayMs = 1000;
const Money kTolerance = Money::fromRaw(Money::Scale / 100);

QString moneyTextSaleBillSettle(Money value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value.toDouble(), 'f', 2);
}

void show(const QString& text)
{
    Messenger().showMessage(text);
}

// What moves when a figure the settle shows of a card moves (its balance,
// credit, times, points and the member's credit account): the running sums
// the database keeps on the card's accounts with every movement, and the
// card's own columns. Read without reading any movement.
const QString kCardStampSql = QStringLiteral(
    "select a.decCredit, a.intTime,"
    " (select group_concat(x.intID || ':' || x.decDetailMoney || ':' || x.decDetailTime"
    " || ':' || x.intDetailTime || ':' || coalesce(x.decMoneySurplus, '-'))"
    " from Member_Account x where x.intMemberCardID = a.intID),"
    " (select group_concat(x.intID || ':' || coalesce(x.decMoneySurplus, '-') || ':' || x.decDetailMoney)"
    " from Card_AccountSet s join Member_Account x on x.intID = s.intAccountID where s.intCardID = a.intID),"
    " (select f.decMoneySurplus || ':' || f.decDetailMoney from Member_Account f"
    " where f.intID = a.intCentAccountID),"
    " (select g.decMoneySurplus || ':' || g.decDetailMoney from Member_Info c join Member_Account g"
    " on g.intID = c.intMemberCreditAccountID where c.intID = a.intMemberID)"
    " from Member_CardInfo a where a.intID = %1");
constexpr int kCardStampColumns = 6;

QVariantList readCardStamp(int cardId)
{
    TDAOQuery q(DMSys->Connection(), kCardStampSql.arg(QStringLiteral(":id")));
    q.bind(QStringLiteral("id"), cardId);
    q.open();
    QVariantList stamp;
    if (q.next())
        for (int c = 0; c < kCardStampColumns; ++c)
            stamp.append(q.value(c));
    return stamp;
}

// Marks the settle running for its duration and puts everything back on
// every way out.
struct TRunning
{
    bool& flag;
    std::function<void(bool)> enable;
    TRunning(bool& f, std::function<void(bool)> e) : flag(f), enable(std::move(e))
    {
        flag = true;
        enable(false);
    }
    ~TRunning()
    {
        flag = false;
        enable(true);
    }
};

} // namespace

TSaleBillSettle::TSaleBillSettle(TSaleBillController& bill, TBillMultiPay& pay) : m_bill(bill), m_pay(pay)
{
    WireSaleCardPayments(pay.Model(), m_cards);
    // A booking this program made on the bill's card (a top-up from the
    // desk's card window, say) is this desk's own work: the desk takes the
    // card's figures at once, so its next settle is not refused as if
    // another workstation had moved the card.
    if (dm_DAO)
        connect(dm_DAO, &Tdm_DAO::AccountChanged, this, &TSaleBillSettle::followOwnBooking);
    TOwnWrite::Register(this);
}

TSaleBillSettle::~TSaleBillSettle()
{
    TOwnWrite::Unregister(this);
}

QVariantMap TSaleBillSettle::heldCard() const
{
    const int cardId = m_bill.GetCardID();
    if (cardId <= 0)
        return QVariantMap();
    if (m_cards.cardId == cardId && !m_cards.CardRow().isEmpty())
        return m_cards.CardRow();
    const QVariantMap& swiped = m_bill.Buyer().Card();
    return swiped.value(QStringLiteral("intID")).toInt() == cardId ? swiped : QVariantMap();
}

bool TSaleBillSettle::HoldsOneOf(const QSqlDatabase& db, const QList<TOwnRecord>& records) const
{
    const int cardId = m_bill.GetCardID();
    if (m_running || cardId <= 0 || !DMSys || db.connectionName() != DMSys->Connection().connectionName() ||
        heldCard().isEmpty())
        return false;
    return TOwnRecord{QStringLiteral("Member_CardInfo"), cardId}.MeetsAny(records);
}

bool TSaleBillSettle::ReadsAsHeld(const QSqlDatabase&)
{
    const QVariantMap held = heldCard();
    const QVariantMap now = TSaleCardPayments::ReadCard(m_bill.GetCardID());
    if (now.isEmpty() || TSaleBillBuyer::CardFiguresDiffer(held, now))
        return false;
    // The number, and the status where the bill's row of the card has it.
    for (const QString& column : {QStringLiteral("vhrCardNO"), QStringLiteral("intStatus")})
        if (held.contains(column) && held.value(column).toString() != now.value(column).toString())
            return false;
    return true;
}

void TSaleBillSettle::FollowOwnWrite(const QSqlDatabase& db, const QString&)
{
    const int cardId = m_bill.GetCardID();
    const QVariantMap now = TSaleCardPayments::ReadCard(cardId);
    QPointer<TSaleBillSettle> self(this);
    TransactionGuard::afterCommit(db, [self, cardId, now] {
        if (!self || self->m_bill.GetCardID() != cardId || now.isEmpty())
            return;
        self->m_bill.Buyer().FollowCard(now);
        self->FollowCardBalances(now);
    });
}

void TSaleBillSettle::followOwnBooking(int accountId)
{
    const int cardId = m_bill.GetCardID();
    if (cardId <= 0 || m_running || m_bill.IsBusy() || !m_bill.HasBill() || !m_bill.IsEditable() ||
        TransactionGuard::isOpen(DMSys->Connection()))
        return;
    // The card's own accounts, its points and its member's credit account.
    TDAOQuery q(DMSys->Connection(),
                QStringLiteral("select 1 from Member_CardInfo a where a.intID = :card and (:account in"
                               " (select x.intID from Member_Account x where x.intMemberCardID = a.intID)"
                               " or a.intCentAccountID = :account or exists (select 1 from Member_Info c"
                               " where c.intID = a.intMemberID and c.intMemberCreditAccountID = :account))"));
    q.bind(QStringLiteral("card"), cardId).bind(QStringLiteral("account"), accountId);
    q.open();
    if (!q.next())
        return;
    q.close();
    showCardAsRead(cardId, TSaleCardPayments::ReadCard(cardId));
}

void TSaleBillSettle::ReverseBillPayments(int billId, const QString& billCode)
{
    TBillMultiPay pay;
    TSaleCardPayments cards;
    WireSaleCardPayments(pay.Model(), cards);
    cards.billCode = billCode;
    cards.SetCard(DM_Sale->GetBillCardID(billId));
    pay.LoadBill(billId);
    pay.SaveBillPayments(billId, billCode, true);
}

void TSaleBillSettle::followBill(const QString& billCode, int cardId, const QVariantMap& row)
{
    m_cards.billCode = billCode;
    m_cards.receivable = m_bill.MoneyValue(QStringLiteral("decAccountReceivable"));
    if (cardId > 0 && row.value(QStringLiteral("intID")).toInt() == cardId)
        m_cards.SetCard(row);
    else if (cardId != m_cards.cardId || cardId > 0)
        m_cards.SetCard(cardId);
}

void TSaleBillSettle::FeedPayment(int timeItemLines, double amount)
{
    if (m_bill.IsBusy() || !m_bill.IsEditable() || !m_bill.HasBill())
        return;
    if (m_pay.IsReadOnly() || m_pay.BillID() != 0 || !m_pay.IsReady())
        m_pay.LoadBill(0);
    const bool member = m_bill.Value(QStringLiteral("intBuyerType")).toInt() == 3;
    const int cardId = member ? m_bill.GetCardID() : 0;
    const QVariantMap row = cardId > 0 ? cardRow() : QVariantMap();
    const TCard c = cardOf(row);
    followBill(m_bill.Value(QStringLiteral("vhrBillCode")).toString(), cardId, row);
    if (!member)
        m_pay.BindMoneyCard(0);
    else if (c.kind == toInt(CardSaleType::Package))
        m_pay.BindPackageCard(cardId);
    else if (c.kind == toInt(CardSaleType::Times)) {
        if (cardId > 0)
            m_pay.BindTimeCard(cardId);
        // A time card pays one time for each unit of the bill's entries; a
        // part of a unit still takes a whole time.
        m_pay.SetOldTimeCardTimes(amount > 0 ? int(std::ceil(amount - 1e-6)) : 0);
    } else
        m_pay.BindMoneyCard(cardId);
    m_pay.SetBillMemberID(m_bill.MemberId());
    int mode = toInt(PayMode::Cash);
    switch (m_pay.GetBoundCardKind()) {
    case 1:
        mode = toInt(PayMode::MemberCard);
        break;
    case 2:
        mode = toInt(PayMode::TimesCard);
        break;
    case 3:
        mode =
            m_pay.HasTimeCardPayableItems() ? toInt(PayMode::CountedSettlement) : toInt(PayMode::MemberCard);
        break;
    default:
        break;
    }
    if (m_pay.GetBoundCardKind() != 2)
        m_pay.SetBillTotals(timeItemLines, m_bill.MoneyValue(QStringLiteral("decSaleTotal")),
                            m_bill.MoneyValue(QStringLiteral("decAccountReceivable")), amount);
    // A time card with nothing to take offers no mode yet.
    if (mode == toInt(PayMode::TimesCard) && m_pay.Model().Totals().intShouldPayTime_Old <= 0)
        return;
    try {
        m_pay.SelectPayMode(mode);
    } catch (const std::exception& e) {
        show(ErrorText(e));
    }
}

void TSaleBillSettle::FollowCardBalances(const QVariantMap& card)
{
    if (m_running || m_bill.IsBusy() || !m_bill.IsEditable() || m_pay.IsReadOnly())
        return;
    const int cardId = card.value(QStringLiteral("intID")).toInt();
    if (cardId > 0 && cardId == m_cards.cardId)
        m_cards.SetCard(card);
    m_pay.FollowBalances();
}

bool TSaleBillSettle::showCardAsRead(int cardId, const QVariantMap& row)
{
    if (cardId <= 0 || row.value(QStringLiteral("intID")).toInt() != cardId)
        return false;
    bool moved = false;
    if (m_cards.cardId == cardId && !m_cards.CardRow().isEmpty() &&
        TSaleBillBuyer::CardFiguresDiffer(m_cards.CardRow(), row)) {
        moved = true;
        m_cards.SetCard(row);
        m_pay.FollowBalances();
    }
    return m_bill.Buyer().TakeCardFigures(row) || moved;
}

bool TSaleBillSettle::CardBalancesMoved()
{
    if (m_running || m_bill.IsBusy() || !m_bill.HasBill() || !m_bill.IsEditable() || m_pay.IsReadOnly() ||
        m_bill.Value(QStringLiteral("intBuyerType")).toInt() != 3)
        return false;
    const int cardId = m_bill.GetCardID();
    if (cardId <= 0 || (cardId != m_cards.cardId && !m_bill.Buyer().HasCard()))
        return false;
    const QVariantMap row = TSaleCardPayments::ReadCard(cardId);
    // A card that cannot pay its lines is named on every turn to the
    // payment, as on every settle: also when an earlier reading (a settle,
    // the bill shown again after a save) already showed what it holds.
    const bool moved = showCardAsRead(cardId, row);
    const QString shortNote = cardShortNote(row, moved);
    if (moved || !shortNote.isEmpty())
        show(shortNote.isEmpty() ? CardBalancesMovedNote() : shortNote);
    return moved;
}

QString TSaleBillSettle::cardShortNote(const QVariantMap& row, bool moved) const
{
    const int cardId = row.value(QStringLiteral("intID")).toInt();
    if (cardId <= 0 || row.value(QStringLiteral("intSaleType")).toInt() != toInt(CardSaleType::Money))
        return QString();
    Money need;
    const TBillMultiPayModel& pay = m_pay.Model();
    for (int i = 0; i < pay.LineCount(); ++i) {
        const TPayLine& line = pay.Line(i);
        if (line.intPayMode == toInt(PayMode::MemberCard) && line.intMoneyCardID == cardId)
            need += line.PayMoney();
    }
    if (!(need > Money()))
        return QString();
    const Money balance = Money::fromVariant(row.value(QStringLiteral("Balance")));
    const Money credit = Money::fromVariant(row.value(QStringLiteral("decCredit")));
    const Money minimum = Money::fromVariant(row.value(QStringLiteral("decAccountMinimumMoney")));
    const std::optional<Money> limit = Tdm_DAO::SaleDebitLimit(balance, credit, minimum);
    if (!limit || Tdm_DAO::CompareMoney(*limit, need) != -1)
        return QString();
    QString text = (moved ? QStringLiteral("卡余额已变更：") : QStringLiteral("不能结算，")) +
                   QStringLiteral("卡上余额") + balance.toString(2);
    if (minimum > Money())
        text += QStringLiteral("，最低限额") + minimum.toString(2);
    else if (credit > Money())
        text += QStringLiteral("，透支额度") + credit.toString(2);
    return text + QStringLiteral("，本单需付") + need.toString(2) + QStringLiteral("，余额不足") +
           (need - *limit).toString(2);
}

void TSaleBillSettle::log(const QString& step) const
{
    if (!m_logFile.isEmpty() && DMSys)
        TLog::AppendStep(m_logFile, DMSys->GetNow(), QStringLiteral("收银结算=") + step);
}

QString TSaleBillSettle::FormatText(const QString& format, const QStringList& args)
{
    static const QRegularExpression placeholder(QStringLiteral("%(?:(\\d+):)?s|%%"));
    QString out;
    int next = 0;
    int last = 0;
    for (auto it = placeholder.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += format.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        if (m.captured() == QLatin1String("%%")) {
            out += QLatin1Char('%');
            continue;
        }
        const int index = m.captured(1).isEmpty() ? next : m.captured(1).toInt();
        next = index + 1;
        out += args.value(index);
    }
    return out + format.mid(last);
}

// ---------------------------------------------------------------- the card

QVariantMap TSaleBillSettle::cardRow() const
{
    const int cardId = m_bill.GetCardID();
    if (cardId <= 0)
        return QVariantMap();
    const QVariantMap& swiped = m_bill.Buyer().Card();
    if (swiped.value(QStringLiteral("intID")).toInt() == cardId)
        return swiped;
    return TSaleCardPayments::ReadCard(cardId);
}

TSaleBillSettle::TCard TSaleBillSettle::card() const
{
    const TCard c = cardOf(cardRow());
    return c.found ? c : TCard();
}

TSaleBillSettle::TCard TSaleBillSettle::cardOf(const QVariantMap& r)
{
    TCard c;
    if (r.value(QStringLiteral("intID")).toInt() <= 0)
        return c;
    c.found = true;
    c.kind = r.value(QStringLiteral("intSaleType")).toInt();
    c.times = r.value(QStringLiteral("intTime")).toInt();
    c.cardNo = r.value(QStringLiteral("vhrCardNO")).toString();
    c.memberId = r.value(QStringLiteral("intMemberID")).toInt();
    return c;
}

int TSaleBillSettle::cardKind() const
{
    if (m_bill.Value(QStringLiteral("intBuyerType")).toInt() != 3)
        return 0;
    return card().kind;
}

// ---------------------------------------------------------------- checks

bool TSaleBillSettle::checkDiscountTotal()
{
    Money summary;
    if (!DM_Sale->GetBillDiscountSummary(true, m_bill.BillId(), summary))
        return true;
    if ((m_bill.MoneyValue(QStringLiteral("decDiscountTotal")) - summary).abs() <= kTolerance)
        return true;
    show(QStringLiteral("折后金额合计不正确,请重试."));
    m_bill.LoadBill(m_bill.BillId());
    return false;
}

bool TSaleBillSettle::checkPaymentTotal(bool refresh)
{
    const int kind = cardKind();
    if (kind != 0 && kind != toInt(CardSaleType::Money))
        return true;
    if ((m_bill.MoneyValue(QStringLiteral("decAccountReceivable")) - m_pay.GetShouldPayMoney()).abs() <=
        kTolerance)
        return true;
    if (refresh) {
        show(QStringLiteral("结算金额不正确,请重试."));
        m_bill.SetBusy(false);
        // The payment starts again from the bill's receivable in both
        // modes, so that the retry the message asks for can go through.
        m_bill.ResetPayment();
    }
    return false;
}

bool TSaleBillSettle::paymentComplete()
{
    const int kind = cardKind();
    if (kind == toInt(CardSaleType::Package))
        return m_pay.IsPayComplete();
    if (m_bill.MoneyValue(QStringLiteral("decAccountReceivable")) > Money() ||
        kind == toInt(CardSaleType::Times))
        return m_pay.IsPayComplete();
    return true;
}

bool TSaleBillSettle::discountsChanged() const
{
    if (m_bill.IsNewMode())
        return m_bill.ItemModel() && m_bill.ItemModel()->AnyDiscountChanged();
    for (TBatchDataSet* entries : {DM_Sale->ServiceEntries(), DM_Sale->ProductEntries()}) {
        for (int row = 0; row < entries->RowCount(); ++row) {
            const int itemId = entries->Value(row, QStringLiteral("intItemID")).toInt();
            if (itemId <= 0)
                continue;
            const double discount = entries->Value(row, QStringLiteral("decDiscount")).toDouble();
            if (std::abs(discount - m_bill.ItemDefaultDiscount(itemId)) > 1e-9)
                return true;
        }
    }
    return false;
}

QString TSaleBillSettle::CheckCanSettle()
{
    if (!m_bill.HasBill())
        return QString();
    if (m_bill.IsSettled())
        return QStringLiteral("此单据已经结算.");
    QString parentCode;
    if (DM_Sale->GetParentBill(m_bill.BillId(), parentCode) >= 1)
        return QStringLiteral("不能结算,") + QStringLiteral("当前单据已经被【%1】单据合单了").arg(parentCode);
    Money summary;
    if (m_bill.BillId() > 0 && DM_Sale->GetBillDiscountSummary(true, m_bill.BillId(), summary) &&
        (m_bill.MoneyValue(QStringLiteral("decDiscountTotal")) - summary).abs() > kTolerance) {
        m_bill.LoadBill(m_bill.BillId());
        return QStringLiteral("折后金额合计不正确,请重试.");
    }
    if (!checkPaymentTotal(false))
        return QStringLiteral("结算金额不正确,请重试.");
    if (m_bill.IsNewMode() && m_bill.ItemModel() && m_bill.ItemModel()->EntryCount() == 0)
        return QStringLiteral("不能结算,没有消费明细.");
    if (!paymentComplete())
        return QStringLiteral("账单应收款未结清.");
    return QString();
}

// ---------------------------------------------------------------- passwords

bool TSaleBillSettle::askAdministrator(const QString& action)
{
    ISaleBillCashier* cashier = m_bill.Cashier();
    if (!cashier)
        return false;
    return cashier->AskPassword(
        1, 0,
        [](int userId, const QString& password) {
            return DMSys && DMSys->CheckUserPassword(QString::number(userId), password);
        },
        kAdministrator, QStringLiteral("管理员密码"), action);
}

bool TSaleBillSettle::cardPasswordPassed(int cardId, const TCard& c)
{
    if (!m_pay.IsPayComplete() || !m_pay.IsBoundCardUsed() || !DM_Member->NeedCardPasswordOnPayment())
        return true;
    const bool fingerprints = DMSys->IsEnrollAvailable();
    if (m_bill.fingerprintIdentified && fingerprints && !DM_Member->NeedCardPasswordOnEnroll())
        return true;
    const int memberId = m_bill.MemberId() > 0 ? m_bill.MemberId() : c.memberId;
    if (dm_CardDevice && dm_CardDevice->Attached()) {
        // The system's card in a reader that protects it proves the holder.
        if (!DM_Member->IsCardNoNotInReader(c.cardNo))
            return true;
        for (int kind = 1;; kind = 3) {
            QString password;
            bool fingerMatched = false;
            if (!dm_CardDevice->InputCardPassword(password, fingerMatched, fingerprints, kind, memberId))
                break; // not completed: the prompt asks
            if (fingerMatched || DM_Member->VerifyCardPassword(cardId, password))
                return true;
        }
    }
    ISaleBillCashier* cashier = m_bill.Cashier();
    if (!cashier)
        return false;
    return cashier->AskPassword(
        3, memberId,
        [](int id, const QString& password) { return DM_Member->VerifyCardPassword(id, password); }, cardId,
        QStringLiteral("会员卡密码"), QString());
}

// ---------------------------------------------------------------- the settle

bool TSaleBillSettle::Settle()
{
    if (m_running)
        return false;
    bool settled = false;
    {
        TRunning running(m_running, [this](bool enabled) { emit EnableCommand(enabled); });
        m_logFile = DMSys ? TDMSys::GetLogFileName() : QString();
        log(QStringLiteral("1"));
        emit PostEditor();
        m_bill.SetBusy(true);
        try {
            // The settings stay what they were when the settle began.
            TSettingsReadScope settings;
            settled = run();
        } catch (const std::exception& e) {
            show(ErrorText(e));
        }
        m_bill.SetBusy(false);
        m_bill.fingerprintIdentified = false;
    }
    if (m_bill.HasBill() && m_bill.IsSettled())
        emit FocusNewBill();
    log(QStringLiteral("结束"));
    return settled;
}

bool TSaleBillSettle::run()
{
    if (!m_bill.HasBill())
        return false;
    log(QStringLiteral("2"));
    if (m_bill.IsSettled()) {
        show(QStringLiteral("此单据已经结算！"));
        return false;
    }
    QString parentCode;
    if (DM_Sale->GetParentBill(m_bill.BillId(), parentCode) >= 1) {
        show(QStringLiteral("不能结算,") + QStringLiteral("当前单据已经被【%1】单据合单了").arg(parentCode));
        return false;
    }
    log(QStringLiteral("3"));
    if (!m_bill.ValidateBill())
        return false;
    log(QStringLiteral("4"));
    // The save before the settle commits without a sync of its own: the
    // settle's commit syncs both. A settle that stops or fails after the
    // save syncs the saved bill on the way out, so it stays saved.
    struct TSavedBillSync
    {
        bool& unsynced;
        ~TSavedBillSync()
        {
            if (unsynced)
                TransactionGuard::syncCommitted(DMSys->Connection());
            unsynced = false;
        }
    } savedBillSync{m_saveUnsynced};
    m_saveUnsynced = true;
    if (!m_bill.SaveForSettle()) {
        // A bill another workstation changed or deleted was named already.
        if (DM_Sale->SaveRefusedAsChanged() == 0)
            show(QStringLiteral("此单据提交失败!"));
        return false;
    }
    const int billId = m_bill.BillId();
    if (billId <= 0) {
        show(QStringLiteral("保存失败，单据ID为零！"));
        return false;
    }
    if (!checkDiscountTotal())
        return false;
    if (!checkPaymentTotal(true))
        return false;
    if (m_bill.IsNewMode() && m_bill.ItemModel() && m_bill.ItemModel()->EntryCount() == 0) {
        show(QStringLiteral("不能结算,没有消费明细!"));
        return false;
    }
    if (!paymentComplete()) {
        show(QStringLiteral("账单应收款未结清!"));
        emit FocusPayment();
        return false;
    }
    if (DM_Sale->GetNeedVerifyAfterChangeARMoney() &&
        (discountsChanged() || !m_bill.MoneyValue(QStringLiteral("decPreferentialMoney")).isZero()) &&
        !askAdministrator(QStringLiteral("验证前台收银时修改折扣或优惠金额")))
        return false;
    if (DM_Member && DM_Member->NeedVerifyMemberCredit() && m_pay.NeedsCreditAuthorisation() &&
        !askAdministrator(QStringLiteral("验证会员挂账")))
        return false;
    log(QStringLiteral("5"));
    if (!commit())
        return false;
    afterSettle(billId);
    return true;
}

bool TSaleBillSettle::commit()
{
    const int billId = m_bill.BillId();
    if (m_bill.Value(QStringLiteral("vhrBillCode")).toString().isEmpty())
        return false;
    QString code;
    QString guid;
    {
        TDAOQuery q(DMSys->Connection(),
                    QStringLiteral("select vhrBillCode, uGUID from Sale_Bill where intID = :id"));
        q.bind(QStringLiteral("id"), billId);
        q.open();
        if (q.next()) {
            code = q.value(0).toString();
            guid = q.value(1).toString();
        }
    }
    log(QStringLiteral("6"));
    // The card is read as it is now, once: its state and times may have
    // changed since it was swiped. Its stamp is taken first: a booking on
    // the card after it refuses the settle inside its unit.
    const QVariantList cardStamp =
        m_bill.GetCardID() > 0 ? readCardStamp(m_bill.GetCardID()) : QVariantList();
    const QVariantMap row =
        m_bill.GetCardID() > 0 ? TSaleCardPayments::ReadCard(m_bill.GetCardID()) : QVariantMap();
    const TCard c = cardOf(row);
    const int kind = m_bill.Value(QStringLiteral("intBuyerType")).toInt() == 3 ? c.kind : 0;
    // Another workstation paid from the card or topped it up since the bill
    // showed it: the cashier sees what it holds now and settles on the next
    // press (a card that can no longer pay says so instead). A money card
    // that cannot pay the payment's lines stops the settle before its
    // password is asked, on every press.
    const bool moved = kind != 0 && showCardAsRead(m_bill.GetCardID(), row);
    followBill(code, kind != 0 ? m_bill.GetCardID() : 0, row);
    if (kind == toInt(CardSaleType::Times)) {
        if (!c.found)
            RaiseError(QStringLiteral("没有找到会员信息,请刷卡!"));
        if (c.times <= 0)
            RaiseError(QStringLiteral("会员卡的可用次数已用完,请充值!"));
        if (m_bill.Value(QStringLiteral("decReceiveMoney")).toDouble() > c.times)
            RaiseError(QStringLiteral("会员卡的可用次数不足,请充值!"));
    }
    const QString shortNote = kind != 0 ? cardShortNote(row, moved) : QString();
    if (moved || !shortNote.isEmpty()) {
        show(shortNote.isEmpty() ? CardBalancesMovedNote() : shortNote);
        emit FocusPayment();
        return false;
    }
    log(QStringLiteral("7"));
    if (m_bill.GetCardID() > 0 && !c.found) {
        emit FocusCardNo();
        RaiseError(QStringLiteral("请重新刷卡..."));
    }
    if (m_bill.GetCardID() > 0 && !cardPasswordPassed(m_bill.GetCardID(), c))
        return false;
    log(QStringLiteral("8"));
    // The bank terminal is asked before the transaction opens: its wait
    // never holds the database, and a refused sale leaves nothing written.
    try {
        m_pay.RunTerminalSales(code);
    } catch (const std::exception& e) {
        show(ErrorText(e));
        return false;
    }
    bool terminalGuarded = false;
    // What another workstation changed since the password: the message,
    // and the card as read then when it was the card.
    QString changed;
    QVariantMap cardNow;
    try {
        // The stock-out bill, the payments and the settle marks of the bill
        // and of the bills merged into it are one unit. When it rolls back,
        // the terminal's sales are voided after the rollback.
        TransactionGuard unit(DMSys->Connection());
        m_pay.VoidTerminalSalesOnRollback(code);
        terminalGuarded = true;
        // Read again now that no other workstation can write: the bill as
        // it was saved for this settle, the card as the cashier saw it.
        DM_Sale->RequireBillAsLoaded(billId, TDM_Sale::TBillWrite::Settle);
        if (kind != 0)
            requireCardAsRead(row, cardStamp, cardNow);
        if (DM_Sale->PostSaleOutBill && !DM_Sale->PostSaleOutBill(billId, guid))
            RaiseError(QStringLiteral("结算失败,出库未完成!"));
        // The products of the bills merged into it leave the stock with it,
        // each on its own bill's stock-out (a back-out finds it there).
        if (DM_Sale->PostSaleOutBill)
            for (const auto& [childId, childGuid] : DM_Sale->UnionChildGuids(billId))
                if (!DM_Sale->PostSaleOutBill(childId, childGuid))
                    RaiseError(QStringLiteral("结算失败,出库未完成!"));
        m_pay.SaveBillPayments(billId, code, false);
        log(QStringLiteral("9"));
        if (!DM_Sale->MarkBillSettled(billId))
            RaiseError(QStringLiteral("结算失败,单据未能标记为已结!"));
        if (!DM_Sale->SettleUnionChildren(billId))
            RaiseError(QStringLiteral("结算失败,合单的单据未能标记为已结!"));
        unit.commit();
        m_saveUnsynced = false;
    } catch (const EChangedElsewhere& e) {
        // Refused with nothing written: the terminal's sales were voided
        // as the unit rolled back.
        changed = ErrorText(e);
    } catch (const std::exception& e) {
        if (!terminalGuarded)
            m_pay.VoidTerminalSales(code);
        m_pay.ForgetTerminalSales();
        show(ErrorText(e));
        return false;
    }
    m_pay.ForgetTerminalSales();
    if (!changed.isEmpty()) {
        showChangedElsewhere(billId, changed, cardNow);
        return false;
    }
    DM_Sale->RequestBusinessDayRefresh(
        billId, DbTime::fromText(m_bill.Value(QStringLiteral("dtmFillDate")).toString()).date());
    return true;
}

void TSaleBillSettle::requireCardAsRead(const QVariantMap& row, const QVariantList& stamp,
                                        QVariantMap& now) const
{
    const int cardId = row.value(QStringLiteral("intID")).toInt();
    const QVariantList stampNow =
        WriteCheck::Row(DMSys->Connection(), kCardStampSql.arg(QStringLiteral("?")), {cardId},
                        WriteCheck::DeletedText(QStringLiteral("会员卡")));
    if (stampNow == stamp)
        return;
    // Something was booked on the card: the settle goes on only when what
    // the cashier saw of it still holds.
    now = TSaleCardPayments::ReadCard(cardId);
    if (!TSaleBillBuyer::CardFiguresDiffer(row, now)) {
        now.clear();
        return;
    }
    const QString shortNote = cardShortNote(now, true);
    throw EChangedElsewhere(shortNote.isEmpty() ? CardBalancesMovedNote() : shortNote);
}

void TSaleBillSettle::showChangedElsewhere(int billId, const QString& message, const QVariantMap& cardNow)
{
    if (!cardNow.isEmpty()) {
        // The card moved: the bill stays open for payment and shows what
        // the card holds now, as when it moved before the password.
        showCardAsRead(cardNow.value(QStringLiteral("intID")).toInt(), cardNow);
        show(message);
        emit FocusPayment();
        return;
    }
    // The bill: shown as it is now stored once the settle has ended.
    if (!m_bill.ShowStoredBill(billId, message))
        show(message);
}

void TSaleBillSettle::afterSettle(int billId)
{
    m_bill.SetBusy(false);
    log(QStringLiteral("10"));
    m_bill.ShowSettled(billId, DM_Sale->GetAfterAccountAutoLoad());
    log(QStringLiteral("11"));
    log(QStringLiteral("12"));
    if (DM_Sale->GetAutoOpenCashdrawerOnAccount())
        emit OpenCashDrawer();
    // A print nobody listens for is not offered.
    const auto offer = [this](int mode, const QString& title, const QString& question,
                              void (TSaleBillSettle::*print)()) {
        if (!isSignalConnected(QMetaMethod::fromSignal(print)))
            return;
        if (mode == 1 ||
            (mode == 0 &&
             Messenger().askTitled(title, question, IMessenger::Yes | IMessenger::No) == IMessenger::Yes))
            emit(this->*print)();
    };
    offer(DM_Sale->GetAfterAccountPrint(), QStringLiteral("打印小票"),
          QStringLiteral("结算成功！是否打印小票？"), &TSaleBillSettle::PrintReceipt);
    if (m_bill.Cashier() && m_bill.Cashier()->VisualCardPrintVisible())
        offer(DM_Sale->GetAfterAccount_VisualCardPrintMode(), QStringLiteral("打印可视卡"),
              QStringLiteral("结算成功！是否打印可视卡？"), &TSaleBillSettle::PrintVisualCard);
    SendAfterSaleSms(billId);
    emit m_bill.StartListRefresh();
    emit m_bill.ClearCustomerDisplay();
    if (DM_Sale->GetAfterAccountAutoNew())
        m_bill.NewBill();
    if (DM_Sale->RecalcBillTurnover)
        DM_Sale->RecalcBillTurnover(billId, kSaleBillSettleRecalcDelayMs);
}

// ---------------------------------------------------------------- SMS

QString TSaleBillSettle::AfterSaleSmsText(int billId)
{
    const QString date = DMSys->GetNow().toString(QStringLiteral("yy-MM-dd"));
    QString text;
    if (m_bill.Value(QStringLiteral("intBuyerType")).toInt() != 3) {
        text = FormatText(
            DM_Sale->GetAfterAccountSMS_SendContent(),
            {date, moneyTextSaleBillSettle(m_bill.MoneyValue(QStringLiteral("decAccountReceivable"))) +
                       QStringLiteral("元")});
    } else {
        const TDM_Sale::TBillPayInfo info = DM_Sale->GetBillPayInfo(billId);
        const int kind = cardKind();
        QString paid;
        QString left;
        if (kind == toInt(CardSaleType::Times)) {
            paid = QString::number(info.timesPaid) + QStringLiteral("次");
            left = QString::number(info.timesLeft) + QStringLiteral("次");
        } else {
            paid = moneyTextSaleBillSettle(info.cardPaid + info.countedReceived) + QStringLiteral("元");
            left = moneyTextSaleBillSettle(info.balance) + QStringLiteral("元");
            if (kind == toInt(CardSaleType::Package)) {
                QStringList surplus;
                const int showMode = MemberController ? MemberController->GetTimeCardShowModeForSaleSms() : 1;
                DM_Sale->ListCardTimeSurplus(billId, showMode, surplus);
                if (!surplus.isEmpty())
                    left += QStringLiteral("\r\n") + surplus.join(QStringLiteral("\r\n"));
            }
        }
        // The member template takes only its seven placeholders; any other
        // "%" the operator typed stays text.
        text = SaleSmsTemplate::Apply(
            DM_Sale->GetAfterAccountSMSTemplate(),
            {date, paid, left, m_bill.Value(QStringLiteral("vhrBuyerName")).toString(),
             m_bill.Value(QStringLiteral("vhrBuyerCardCode")).toString(), DMSys->GetShopName(),
             moneyTextSaleBillSettle(Money::fromDouble(info.points))});
    }
    const QString shop = DMSys->GetShopName();
    if (!text.isEmpty() && !text.contains(shop))
        text += QLatin1Char(' ') + shop;
    return text;
}

void TSaleBillSettle::SendAfterSaleSms(int billId)
{
    const int mode = DM_Sale->GetAfterAccountSMS_SendMode();
    const QString tel = m_bill.Value(QStringLiteral("vhrBuyerTel")).toString().trimmed();
    if (mode <= 0 || tel.isEmpty())
        return;
    try {
        const QString text = AfterSaleSmsText(billId);
        QStringList numbers{tel};
        QString result;
        if (mode == 3) {
            DMSys->SendSms(numbers, text,
                           QStringLiteral("在【系统运行参数】中可以设置【结算后是否发送短信】."), true,
                           result);
            return;
        }
        if (mode == 2 && Messenger().ask(QStringLiteral("是否发送短信？"),
                                         IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
            return;
        if (text.isEmpty() && Messenger().ask(QStringLiteral("没有短信内容，是否继续发送？"),
                                              IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
            return;
        DMSys->SendSms(numbers, text, QString(), false, result);
        if (!result.isEmpty())
            show(result);
    } catch (const std::exception& e) {
        show(ErrorText(e));
    }
}
