/*
 * Hands card account operations to the ledger in dm_DAO and adds the work that spans several of
 * them. Most methods forward their arguments, some after filtering out empty ids or check-only
 * calls. The batches and the pay mode change run inside a TManagerUnit, which takes its bookings
 * back when it is destroyed uncommitted. Bill payment lines travel as text: a line is parsed,
 * booked and written back with the detail ids that a later cancelling batch reads. The time items
 * of one card stay in m_timeItems until the next load or clear.
 */
#include "cards/dm_AccountMgr.h"

#include "cards/AccountRecords.h"
#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/dm_DAO.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

Tdm_AccountMgr* dm_AccountMgr = nullptr;

namespace {

// One unit of work of the manager on the ledger's connection. Without an
// open transaction it begins one through the ledger (and so owns it); inside
// a transaction someone else owns it works under a savepoint, so that
// taking the unit back removes exactly its own bookings and leaves the
// owner's work and transaction as they were.
class TManagerUnit
{
public:
    TManagerUnit()
    {
        if (!dm_DAO->OwnsTransaction()) {
            dm_DAO->BeginTransaction();
            // Asked again after the begin: the unit counts as owner only if the ledger now reports
            // a transaction of its own, and otherwise falls back on a savepoint.
            m_owns = dm_DAO->OwnsTransaction();
        }
        if (!m_owns) {
            // The running number gives units that are nested in one another different savepoint
            // names, so each releases or rolls back to its own.
            m_savepoint = QStringLiteral("korvane_accountmgr_%1").arg(++s_counter);
            run(QStringLiteral("savepoint ") + m_savepoint, true);
        }
    }
    ~TManagerUnit()
    {
        // When a ledger call raises inside a batch, this runs before the body of the catch block,
        // so the bookings are already gone when the result is filled in.
        if (!m_done)
            rollback();
    }
    TManagerUnit(const TManagerUnit&) = delete;
    TManagerUnit& operator=(const TManagerUnit&) = delete;

    void commit()
    {
        m_done = true;
        if (m_owns)
            dm_DAO->CommitTransaction();
        else
            run(QStringLiteral("release ") + m_savepoint, true);
    }
    void rollback()
    {
        // Marked first, so that the destructor does not roll back a second time after an explicit
        // call such as the one in check-only mode.
        m_done = true;
        if (m_owns) {
            dm_DAO->RollbackTransaction();
            return;
        }
        // Rolling back to a savepoint undoes the work but keeps the savepoint, hence the release
        // after it. Errors are not raised in either step, because this may run from the
        // destructor, where an exception would end the program.
        run(QStringLiteral("rollback to ") + m_savepoint, false);
        run(QStringLiteral("release ") + m_savepoint, false);
    }

private:
    static void run(const QString& sql, bool raise)
    {
        QSqlDatabase db = dm_DAO->Connection();
        QSqlQuery q(db);
        if (!q.exec(sql) && raise)
            TDAOQuery::raiseSqlError(db, q.lastError());
    }

    static inline std::atomic<int> s_counter{0};
    // True when this unit began the transaction and must end it; false when m_savepoint marks the
    // point to go back to.
    bool m_owns = false;
    bool m_done = false;
    QString m_savepoint;
};

// The pay mode as a plain int, for comparison with the int modes ChangeTopUpPayMode receives.
constexpr int kMemberCredit = toInt(PayMode::MemberCredit);

} // namespace

Tdm_AccountMgr::Tdm_AccountMgr(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dm_AccountMgr"));
}

Tdm_AccountMgr::~Tdm_AccountMgr()
{
    // Destroying a second manager leaves the global pointer to the one in use untouched.
    if (dm_AccountMgr == this)
        dm_AccountMgr = nullptr;
}

// ---------------------------------------------------------------- stored value

int Tdm_AccountMgr::PayFromCardMoney(int cardId, const QString& key, bool checkOnly, Money amount,
                                     Money* paidPart)
{
    return dm_DAO->PayFromCardMoney(cardId, key, amount, Money(), checkOnly, paidPart);
}

void Tdm_AccountMgr::CancelCardMoneyPayment(int detailId)
{
    if (detailId != 0)
        dm_DAO->CancelCardMoneyPayment(detailId);
}

int Tdm_AccountMgr::DepositToCardMoney(int cardId, const QString& key, Money paidPart, Money amount)
{
    // The ledger takes the full amount before the paid part, the reverse of this method's order.
    // Both are Money, so the compiler would not notice a swap.
    return dm_DAO->DepositToCardMoney(cardId, key, amount, paidPart);
}

int Tdm_AccountMgr::WithdrawFromCardMoney(int cardId, const QString& key, Money amount)
{
    return dm_DAO->WithdrawFromCardMoney(cardId, key, amount);
}

// ---------------------------------------------------------------- points

int Tdm_AccountMgr::AddCardPoints(int cardId, const QString& key, bool checkOnly, Money points)
{
    // A payment that earns nothing, for example at rate 0, thus gets detail id 0, which
    // CancelPointsAddition later skips.
    if (checkOnly || cardId <= 0 || !(points > Money()))
        return 0;
    return dm_DAO->AddCardPoints(cardId, key, points);
}

int Tdm_AccountMgr::DeductCardPoints(int cardId, bool checkOnly, const QString& key, Money points)
{
    // Returns before the ledger is asked, so a check-only batch cannot report a shortage of
    // points.
    if (checkOnly)
        return 0;
    return dm_DAO->DeductCardPoints(cardId, key, points);
}

void Tdm_AccountMgr::CancelPointsAddition(int detailId)
{
    if (detailId <= 0)
        return;
    // The error is held back here and not in CancelBillPayments, so that the batch goes on with
    // its remaining lines and can still end with ok.
    try {
        dm_DAO->CancelPointsDeposit(detailId);
    } catch (const std::exception&) {
        // Points already spent cannot be taken back; the deposit stays.
    }
}

void Tdm_AccountMgr::CancelAccountConsumption(int detailId)
{
    if (detailId > 0)
        dm_DAO->CancelPointsDeduction(detailId);
}

// ---------------------------------------------------------------- member credit

void Tdm_AccountMgr::GetMemberCreditInfo(int memberId, QString& text)
{
    text = dm_DAO->GetMemberCreditInfo(memberId);
}

int Tdm_AccountMgr::ChargeMemberCredit(int memberId, const QString& key, bool checkOnly, Money amount,
                                       Money* paidPart)
{
    return dm_DAO->ChargeMemberCredit(memberId, key, amount, checkOnly, paidPart);
}

void Tdm_AccountMgr::CancelMemberCreditCharge(int detailId)
{
    if (detailId > 0)
        dm_DAO->CancelMemberCreditCharge(detailId);
}

void Tdm_AccountMgr::AddCreditRepayment(int memberId, const QString& billCode, const QDateTime& billDate,
                                        Money amount, int payMode, int posOperateId)
{
    dm_DAO->AddCreditRepayment(memberId, billCode, billDate, amount, payMode, 0, posOperateId);
}

// ---------------------------------------------------------------- package accounts

void Tdm_AccountMgr::ApplyAccountOperations(int cardId, const QString& key, bool checkOnly,
                                            QStringList& lines)
{
    Q_UNUSED(cardId);
    dm_DAO->ApplyAccountOperations(key, checkOnly, lines);
}

void Tdm_AccountMgr::DepositToCardAccounts(int cardId, const QString& key, const QStringList& lines)
{
    dm_DAO->DepositToCardAccounts(cardId, key, lines);
}

void Tdm_AccountMgr::ExchangeCardTimesAndMoney(int cardId, const QString& key, QStringList& lines)
{
    dm_DAO->ExchangeCardTimesAndMoney(cardId, key, lines);
}

// Rebuilds the operation lines from what the ledger stored under the payment line, marks each as a
// consumption and passes them on in a single call. A payment line without time items is no error.
void Tdm_AccountMgr::CancelTimeItemPayment(int payDetailId)
{
    QStringList lines = dm_DAO->ListPayTimeDetails(payDetailId);
    if (lines.isEmpty())
        return;
    for (QString& text : lines) {
        TAccountOperationLine line(text);
        line.SetOperateKind(TAccountOperationLine::Consume);
        text = line.Text();
    }
    dm_DAO->CancelAccountOperations(lines);
}

// ---------------------------------------------------------------- card

void Tdm_AccountMgr::GetCardAccountSummary(int cardId, QString& text)
{
    text = dm_DAO->GetCardAccountSummary(cardId);
}

bool Tdm_AccountMgr::CanReturnCard(int cardId)
{
    return dm_DAO->CanReturnCard(cardId);
}

int Tdm_AccountMgr::GetCardTypeOfCard(int cardId)
{
    return dm_DAO->GetCardTypeOfCard(cardId);
}

void Tdm_AccountMgr::GetFundModeSplit(int fundModeId, QStringList& lines, Money* paid, Money* total)
{
    dm_DAO->GetFundModeSplit(fundModeId, lines, paid, total);
}

void Tdm_AccountMgr::GetCardTypeOpeningSplit(int cardTypeId, QStringList& lines, Money* deposit, Money* total)
{
    dm_DAO->GetCardTypeOpeningSplit(cardTypeId, lines, deposit, total);
}

void Tdm_AccountMgr::FillFundModeList(TPickList& list, int cardTypeId)
{
    dm_DAO->FillFundModeList(list, cardTypeId);
}

bool Tdm_AccountMgr::CheckDepositAllowed(int cardId, QString& message)
{
    Q_UNUSED(cardId);
    message.clear();
    return true;
}

bool Tdm_AccountMgr::CheckWithdrawalAllowed(int cardId, QString& message)
{
    Q_UNUSED(cardId);
    message.clear();
    return true;
}

// ---------------------------------------------------------------- batch booking

Tdm_AccountMgr::TBatchResult Tdm_AccountMgr::CommitBillPayments(bool checkOnly, const QString& key,
                                                                QStringList& lines, double rate,
                                                                bool pointsBase)
{
    // Kept for the failure path: by then some lines may carry detail ids of bookings that have
    // been rolled back, and the caller must not store those.
    const QStringList given = lines;
    TBatchResult result;
    try {
        TManagerUnit unit;

        // Payments.
        for (int i = 0; i < lines.size(); ++i) {
            // Set before the line is parsed, so that an unreadable line is reported with its index
            // too.
            result.line = i;
            TCardPaymentLine line(lines[i]);
            const int mode = line.Mode();
            const int payMode = line.PayMode();
            const int cardId = line.CardID();
            if (mode != TCardPaymentLine::Payment)
                continue;
            switch (PayMode(payMode)) {
            case PayMode::MemberCard: {
                Money paid;
                // RealMoney becomes the paid-money part of what was taken. If 60 is paid and 50 of
                // it is paid money, the line ends with RealMoney 50, and with pointsBase only
                // those 50 earn points.
                line.SetDetailID(PayFromCardMoney(cardId, key, checkOnly, line.PayMoney(), &paid));
                line.SetRealMoney(paid);
                break;
            }
            case PayMode::Points:
                // The card loses CentDesc points, while RealMoney repeats PayMoney, so with
                // pointsBase a payment in points earns on its full money value.
                line.SetDetailID(DeductCardPoints(cardId, checkOnly, key, line.CentDesc()));
                line.SetRealMoneyText(line.PayMoneyText());
                break;
            case PayMode::CountedSettlement: {
                // The booking writes detail ids and fund money into timeLines, so summing and
                // SetPayTimeSet must come after it. Two time lines with fund money 30 and 20 give
                // RealMoney 50. The ids stay in the time lines, where cancelCountedPayment looks
                // for them; the line's own DetailID is not set here.
                QStringList timeLines = line.PayTimeSet();
                for (QString& text : timeLines) {
                    TPayTimeLine timeLine(text);
                    timeLine.PrepareConsumption();
                    text = timeLine.Text();
                }
                ApplyAccountOperations(cardId, key, checkOnly, timeLines);
                Money fund;
                for (const QString& text : timeLines)
                    fund += TPayTimeLine(text).FundMoney();
                line.SetRealMoney(fund);
                line.SetPayTimeSet(timeLines);
                break;
            }
            case PayMode::MemberCredit: {
                Money paid;
                // For member credit the line's CardID is handed on as the member id, as the charge
                // goes to a member and not to a card.
                line.SetDetailID(ChargeMemberCredit(cardId, key, checkOnly, line.PayMoney(), &paid));
                line.SetRealMoney(paid);
                break;
            }
            // Other pay modes touch no card account; the line keeps the amounts it came with.
            default:
                break;
            }
            lines[i] = line.Text();
        }

        // Points earned by the payments.
        for (int i = 0; i < lines.size(); ++i) {
            result.line = i;
            TCardPaymentLine line(lines[i]);
            const int mode = line.Mode();
            const int cardId = line.CardID();
            const int id = line.ID();
            if (mode != TCardPaymentLine::PointsEarned)
                continue;
            // With pointsBase the base is the RealMoney that the first loop wrote into the payment
            // of the same ID, so all payments must be booked before this loop starts. Take
            // PayMoney 80 on the points line, RealMoney 50 on its payment and rate 0.1: 8 points
            // without pointsBase, 5 with it.
            Money base;
            if (!pointsBase) {
                base = line.PayMoney();
            } else {
                int payment = -1;
                for (int j = 0; j < lines.size() && payment < 0; ++j) {
                    const TCardPaymentLine other(lines[j]);
                    if (other.Mode() == TCardPaymentLine::Payment && other.ID() == id)
                        payment = j;
                }
                // A points line whose payment is not in the batch falls back on its own RealMoney.
                base = payment >= 0 ? TCardPaymentLine(lines[payment]).RealMoney() : line.RealMoney();
            }
            const Money points = base.mul(rate);
            line.SetAddCent(points);
            line.SetAddCentDetailID(AddCardPoints(cardId, key, checkOnly, points));
            lines[i] = line.Text();
        }

        // Reset before the unit ends, so an error raised by the commit itself is reported without
        // blaming a line.
        result.line = -1;
        // The check-only run passes through the same unit and takes it back, while the computed
        // results stay in the lines.
        if (checkOnly)
            unit.rollback();
        else
            unit.commit();
    } catch (const std::exception& e) {
        lines = given;
        result.ok = false;
        result.message = ErrorText(e);
    }
    return result;
}

// A counted payment is taken back by the consumptions its time lines were
// booked as (written into them by the commit); a line without them by the
// stored payment line they hang under.
void Tdm_AccountMgr::cancelCountedPayment(const TCardPaymentLine& payment)
{
    QStringList booked;
    for (const QString& text : payment.PayTimeSet()) {
        TAccountOperationLine line(text);
        // A time line with a missing or zero DetailID has no booking to take back and is left out.
        if (line.IntOrZero(QStringLiteral("DetailID")) <= 0)
            continue;
        line.SetOperateKind(TAccountOperationLine::Consume);
        booked << line.Text();
    }
    if (!booked.isEmpty())
        dm_DAO->CancelAccountOperations(booked);
    else
        CancelTimeItemPayment(payment.PayDetailID());
}

Tdm_AccountMgr::TBatchResult Tdm_AccountMgr::CancelBillPayments(const QStringList& lines)
{
    TBatchResult result;
    try {
        TManagerUnit unit;
        for (int i = 0; i < lines.size(); ++i) {
            result.line = i;
            const TCardPaymentLine line(lines[i]);
            const int mode = line.Mode();
            if (mode == TCardPaymentLine::Payment) {
                // The detail the commit wrote into the line, unless the
                // caller names the one it stored.
                const int detail = line.CardDetailID() > 0 ? line.CardDetailID() : line.DetailID();
                switch (PayMode(line.PayMode())) {
                case PayMode::MemberCard:
                    CancelCardMoneyPayment(detail);
                    break;
                case PayMode::Points:
                    CancelAccountConsumption(detail);
                    break;
                case PayMode::MemberCredit:
                    CancelMemberCreditCharge(detail);
                    break;
                case PayMode::CountedSettlement:
                    cancelCountedPayment(line);
                    break;
                default:
                    break;
                }
            } else if (mode == TCardPaymentLine::PointsEarned) {
                CancelPointsAddition(line.AddCentDetailID());
            }
        }
        result.line = -1;
        unit.commit();
    } catch (const std::exception& e) {
        result.ok = false;
        result.message = ErrorText(e);
    }
    return result;
}

void Tdm_AccountMgr::ChangeTopUpPayMode(int billId, int oldPayMode, const QString& key, int memberId,
                                        int oldDetailId, Money amount, int newPayMode)
{
    // There is no catch here: an error leaves through the unit's destructor, which undoes the
    // change, and then reaches the caller.
    TManagerUnit unit;
    // Changing from mode 1 to member credit with amount 90 charges 90 and stores the new detail
    // id; changing back cancels that detail and stores 0. Between two modes other than member
    // credit only the pay lines change.
    int newDetail = 0;
    if (oldPayMode == kMemberCredit)
        CancelMemberCreditCharge(oldDetailId);
    else if (newPayMode == kMemberCredit)
        newDetail = ChargeMemberCredit(memberId, key, false, amount);
    dm_DAO->SetTopUpPayMode(billId, newPayMode, newDetail);
    unit.commit();
}

// ---------------------------------------------------------------- time items of the bill's card

void Tdm_AccountMgr::LoadTimeCardPayItems(int cardId)
{
    // Emptied before the query, so that a load that raises or finds nothing does not leave the
    // previous card's items in place.
    m_timeItems.reset();
    // A missing result leaves nothing loaded, whereas an empty list counts as loaded, and
    // CopyTimeCardPayItems returns it as such.
    const std::optional<QStringList> lines = dm_DAO->ListCardTimeItemAccounts(cardId);
    if (!lines)
        return;
    TStringObjectList list;
    for (const QString& text : *lines)
        list.append(TStringObjectItem{text, TTimeItemAccountLine(text).ItemID()});
    m_timeItems = list;
}

std::optional<TStringObjectList> Tdm_AccountMgr::CopyTimeCardPayItems(int cardId) const
{
    // The card id is not compared: the result is the list loaded last, whichever card that was
    // for.
    Q_UNUSED(cardId);
    return m_timeItems;
}

bool Tdm_AccountMgr::IsTimeCardPayItem(int itemId) const
{
    if (!m_timeItems)
        return false;
    for (const TStringObjectItem& item : *m_timeItems)
        if (item.object == itemId)
            return true;
    return false;
}

void Tdm_AccountMgr::ClearCardCache()
{
    m_timeItems.reset();
}
