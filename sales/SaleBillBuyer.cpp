/*
 * Ties a member card or a picked member to the sale bill being edited. Typed, swiped, picked and
 * fingerprint lookups all end in LoadCardByNumber, which clears the old card, lets
 * FillMemberByCardNo load the new one, and then applies its discount. The found card row is held
 * in m_card, while its ids, discount and gain factor are handed to the bill controller and the
 * buyer columns to row 0 of the bill data set. Later changes to the card arrive through
 * RefreshCard, FollowCard and TakeCardFigures, and signals tell the window what to redraw.
 */
#include "sales/SaleBillBuyer.h"

#include "cards/CardTypeDiscounts.h"
#include "cards/dm_AccountMgr.h"
#include "core/BatchDataSet.h"
#include "core/CommonFunctions.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/DM_CustomerDisplay.h"
#include "members/DM_Member.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillController.h"
#include "sales/SaleBillSettle.h"
#include "sales/SvrItemEntryModel.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// Answers null unless the bill data set is open and has a row, so callers can write to row 0 after
// a single test.
TBatchDataSet* billRow()
{
    TBatchDataSet* bill = DM_Sale ? DM_Sale->Bill() : nullptr;
    return bill && bill->IsOpen() && bill->RowCount() > 0 ? bill : nullptr;
}

// Sex of a member text: 2 when it holds "男", else 1.
int sexOf(const QString& text)
{
    return text.contains(QStringLiteral("男"), Qt::CaseInsensitive) ? 2 : 1;
}

QString phoneOf(const QString& mobile, const QString& tel)
{
    // A mobile number made only of blanks counts as missing and the fixed line number is used.
    return mobile.trimmed().isEmpty() ? tel : mobile;
}

} // namespace

// An empty result means that no category discount applies, which a caller can tell apart from a
// found discount of any value. A card type or a card id is enough for the search.
std::optional<double> CardTypeCategoryDiscount(int cardTypeId, int cardId, int itemId)
{
    double discount = 0;
    if (itemId <= 0 || (cardTypeId == 0 && cardId <= 0) ||
        !TCardTypeDiscounts::FindCategoryDiscount(cardTypeId, cardId, 0, itemId, discount))
        return std::nullopt;
    return discount;
}

// One shared set of window callbacks. A link may be unset, so each use in this code tests it
// before the call.
TSaleBillBuyerLinks& SaleBillBuyerLinks()
{
    static TSaleBillBuyerLinks links;
    return links;
}

TSaleBillBuyer::TSaleBillBuyer(TSaleBillController* bill) : m_bill(bill) {}

// The discount is a factor: 0.88 leaves 88 percent of the price. A missing or null value means 1,
// but a stored 0 is passed on as it is, so LoadCardByNumber checks the range before using it on
// the entry model.
double TSaleBillBuyer::CardDiscount() const
{
    const QVariant discount = m_card.value(QStringLiteral("decDiscount"));
    return discount.isNull() ? 1 : discount.toDouble();
}

int TSaleBillBuyer::CardSaleType() const
{
    return m_card.value(QStringLiteral("intSaleType")).toInt();
}

QVariantMap TSaleBillBuyer::FindUsableCard(const QString& cardNo)
{
    if (cardNo.isEmpty() || !DMSys || !DM_Member)
        return QVariantMap();
    return DM_Member->FindUsableCard(cardNo);
}

// True for a new bill and for one being changed. A bill in the Saved state does not count until
// LoadCardByNumber turns it to Edited.
bool TSaleBillBuyer::editing() const
{
    const int state = m_bill->GetEditState();
    return state == ISaleBillWindow::New || state == ISaleBillWindow::Edited;
}

void TSaleBillBuyer::ClearMember()
{
    // Read before the card is cleared. The item discounts are worked out again only if a card was
    // really removed, and only outside the new mode, where LoadCardByNumber sets the bill discount
    // itself.
    const bool hadCard = HasCard();
    m_card.clear();
    m_bill->SetCard(0, 0, 0);
    m_bill->cardDiscount = 1;
    if (m_bill->IsEditable())
        m_bill->SetGainFactor(1);
    emit CardShown();
    if (hadCard && !m_bill->IsNewMode())
        ReapplyDefaultDiscounts();
}

// Loads the card and passes it to the bill; false means no usable card was found and the bill has
// none. Opening a stored bill also comes through here, so buyer columns, the debt message and the
// payment reset are limited to a bill in editing.
bool TSaleBillBuyer::FillMemberByCardNo(const QString& typed, bool quiet)
{
    m_bill->SetCard(0, 0, 0);
    // With the setting on, full-width characters from a reader or an input method become plain
    // ones, so "１２３" is searched as "123".
    const QString number = DMSys && DMSys->GetIsToDBCOfReadCard() ? FullWidthToAscii(typed) : typed;
    m_card = FindUsableCard(number);
    if (m_card.isEmpty()) {
        m_bill->cardDiscount = 1;
        // The quiet flag suppresses this window when a stored bill is opened, where nobody has
        // just entered the number.
        if (!number.isEmpty() && !quiet && SaleBillBuyerLinks().ShowCardStatusLog)
            SaleBillBuyerLinks().ShowCardStatusLog(number);
        emit CardShown();
        return false;
    }
    const Money surplus = Money::fromVariant(m_card.value(QStringLiteral("decMoneySurplus")));
    // A negative balance is only reported; the card is still taken.
    if (editing() && surplus.isNegative())
        Messenger().showMessage(
            QStringLiteral("该会员卡的顾客有挂账,挂账余额是%1元").arg(MoneyText(surplus)));
    m_bill->SetCard(m_card.value(QStringLiteral("intID")).toInt(),
                    m_card.value(QStringLiteral("intCardTypeID")).toInt(),
                    m_card.value(QStringLiteral("intMemberID")).toInt());
    m_bill->cardDiscount = CardDiscount();
    if (editing())
        writeBuyerFromCard();
    emit CardShown();

    // A missing or zero factor leaves the bill's gain factor as it is.
    const double factor = m_card.value(QStringLiteral("decGainMoneyRote")).toDouble();
    if (factor > 0 && m_bill->IsEditable())
        m_bill->SetGainFactor(factor);
    // Runs after SetCard, because the card id is read back from the bill.
    if (CardSaleType() == 3 && dm_AccountMgr)
        dm_AccountMgr->LoadTimeCardPayItems(m_bill->GetCardID());
    // Done last, so the payment starts again with the new card, its discount and its factor
    // already in place.
    if (editing())
        m_bill->ResetPayment();
    return true;
}

// Reads the card again by its number. If the number finds nothing or now leads to another card id,
// the row held so far stays.
void TSaleBillBuyer::RefreshCard()
{
    if (m_card.isEmpty())
        return;
    const QVariantMap fresh = FindUsableCard(m_card.value(QStringLiteral("vhrCardNO")).toString());
    if (fresh.isEmpty() || fresh.value(QStringLiteral("intID")) != m_card.value(QStringLiteral("intID")))
        return;
    m_card = fresh;
    emit CardShown();
    // The payment's balances follow the card as the display does.
    m_bill->Settlement().FollowCardBalances(m_card);
}

// Merges a changed row of the same card into the held one. Only columns the held row already has
// are taken over, so a row with other columns cannot widen it; rows of other cards are ignored.
void TSaleBillBuyer::FollowCard(const QVariantMap& row)
{
    const int cardId = row.value(QStringLiteral("intID")).toInt();
    if (m_card.isEmpty() || cardId <= 0 || m_card.value(QStringLiteral("intID")).toInt() != cardId)
        return;
    const QString number = m_card.value(QStringLiteral("vhrCardNO")).toString();
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (m_card.contains(it.key()))
            m_card.insert(it.key(), it.value());
    const QString renumbered = m_card.value(QStringLiteral("vhrCardNO")).toString();
    TBatchDataSet* bill = billRow();
    // The bill follows a renumbered card only while it still carries the old number. If the card
    // goes from 1001 to 1002, a bill showing 1001 is changed and one showing anything else is left
    // alone.
    if (renumbered != number && bill &&
        bill->Value(0, QStringLiteral("vhrBuyerCardCode")).toString() == number) {
        bill->SetValue(0, QStringLiteral("vhrBuyerCardCode"), renumbered);
        emit m_bill->ValuesChanged();
    }
    emit CardShown();
}

namespace {

// The columns of a card row that pay: money, credit and its account, points.
const QStringList& cardMoneyFigures()
{
    static const QStringList columns = {QStringLiteral("Balance"), QStringLiteral("decCredit"),
                                        QStringLiteral("decMoneySurplus"), QStringLiteral("JF")};
    return columns;
}

} // namespace

// Amounts are compared as Money and not as raw variants, so the same sum held in another variant
// type is not a difference. The count in intTime is compared as a whole number.
bool TSaleBillBuyer::CardFiguresDiffer(const QVariantMap& a, const QVariantMap& b)
{
    for (const QString& column : cardMoneyFigures())
        if (Money::fromVariant(a.value(column)) != Money::fromVariant(b.value(column)))
            return true;
    return a.value(QStringLiteral("intTime")).toInt() != b.value(QStringLiteral("intTime")).toInt();
}

// Takes over only the figures that pay, and answers true only when one of them changed, so
// repeated calls with equal figures cause no redraw. The row must hold all of these columns: a
// missing one would replace the held value with an empty variant.
bool TSaleBillBuyer::TakeCardFigures(const QVariantMap& row)
{
    const QVariant id = m_card.value(QStringLiteral("intID"));
    if (m_card.isEmpty() || id.toInt() <= 0 || row.value(QStringLiteral("intID")).toInt() != id.toInt() ||
        !CardFiguresDiffer(m_card, row))
        return false;
    for (const QString& column : cardMoneyFigures())
        m_card.insert(column, row.value(column));
    m_card.insert(QStringLiteral("intTime"), row.value(QStringLiteral("intTime")));
    emit CardShown();
    return true;
}

void TSaleBillBuyer::writeBuyerFromCard()
{
    TBatchDataSet* bill = billRow();
    if (!bill)
        return;
    const auto text = [this](const char* column) { return m_card.value(QLatin1String(column)).toString(); };
    const QVariant type = m_bill->Value(QStringLiteral("intBuyerType"));
    // A buyer type already on the bill is kept; 3 is only the default for a null one.
    bill->SetValue(0, QStringLiteral("intBuyerType"), type.isNull() ? QVariant(3) : type);
    bill->SetValue(0, QStringLiteral("intBuyerID"), m_card.value(QStringLiteral("intMemberID")).toInt());
    bill->SetValue(0, QStringLiteral("vhrBuyerCode"), text("vhrMemberCode"));
    bill->SetValue(0, QStringLiteral("vhrBuyerName"), text("vhrMemberName"));
    bill->SetValue(0, QStringLiteral("vhrBuyerCardCode"), text("vhrCardNO"));
    bill->SetValue(0, QStringLiteral("intBuyerSex"), sexOf(text("vhrSex")));
    bill->SetValue(0, QStringLiteral("vhrBuyerTel"), phoneOf(text("vhrMobilePhone"), text("vhrTel")));
    // The money the card can pay with is balance plus credit: 200 and 50 give 250.
    bill->SetValue(0, QStringLiteral("decReceiveMoney"),
                   Money::fromVariant(m_card.value(QStringLiteral("Balance"))) +
                       Money::fromVariant(m_card.value(QStringLiteral("decCredit"))));
    bill->SetValue(0, QStringLiteral("intAccountType"), CardSaleType() == 2 ? 4 : 2);
    // Sent once after all columns are set, so listeners do not see a half-written buyer.
    emit m_bill->ValuesChanged();
}

// True means not expired, which includes a missing or unreadable end time. The moment of the end
// itself already counts as expired.
bool TSaleBillBuyer::CheckCardExpiry() const
{
    const QVariant end = m_card.value(QStringLiteral("dtmLiftTerminateTime"));
    if (end.isNull() || end.toString().trimmed().isEmpty() || !DMSys)
        return true;
    // Three readings are tried in turn: the variant's own conversion, text with a blank between
    // date and time, and the first ten characters as a date. A date alone means midnight, so the
    // card ends as that day begins.
    QDateTime at = end.toDateTime();
    if (!at.isValid())
        at = QDateTime::fromString(end.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid())
        at = QDateTime(QDate::fromString(end.toString().left(10), Qt::ISODate), QTime(0, 0));
    if (!at.isValid() || DMSys->GetNow() < at)
        return true;
    Messenger().showMessage(QStringLiteral("当前会员卡已经到期."));
    return false;
}

// The common end of all lookups. Answers true only if the card stays on the bill; a settled or
// voided bill is refused silently. Past that first test the card number field is emptied on every
// path.
bool TSaleBillBuyer::LoadCardByNumber(const QString& number)
{
    if (number.isEmpty() || !m_bill->HasBill() || m_bill->IsSettled() || m_bill->IsBackedOut())
        return false;
    // A saved bill must become Edited first, or editing() would be false below and the buyer
    // columns would not be written.
    if (m_bill->GetEditState() == ISaleBillWindow::Saved)
        m_bill->SetEditState(ISaleBillWindow::Edited);
    bool found = false;
    ClearMember();
    m_bill->SetBuyerType(3);
    if (!FillMemberByCardNo(number)) {
        emit FocusCardNo();
        Messenger().showMessage(QStringLiteral("没有找到会员卡(%1)的相关信息.").arg(number));
    } else {
        found = true;
        // This only informs the operator; the answer does not stop the lookup.
        CheckCardExpiry();
        TSvrItemEntryModel* frame = m_bill->ItemModel();
        if (m_bill->IsNewMode()) {
            if (frame && (editing() || frame->IsModified())) {
                const double discount = CardDiscount();
                // Only a factor above 0 and up to 1 is used: 0.88 is set, while 0 or 1.2 puts the
                // bill discount back to 1.
                if (discount > 0 && discount <= 1)
                    frame->SetBillDiscount(discount);
                else if (frame->BillDiscount() != 1)
                    frame->SetBillDiscount(1);
            }
        } else if (CardSaleType() == 3) {
            // A card of sale type 3 is recognised only after it has been loaded, so it is taken
            // off the bill again and the lookup counts as failed.
            ClearMember();
            Messenger().showMessage(QStringLiteral("套餐卡请在前台收银新方式中使用."));
            emit FocusCardNo();
            found = false;
        } else {
            if (editing())
                ReapplyDefaultDiscounts();
            emit FocusEntryGrid();
        }
    }
    emit ClearCardNoField();
    return found;
}

// ---------------------------------------------------------------- ways in

bool TSaleBillBuyer::CanLookUp(bool withBang) const
{
    const QString bang = withBang ? QStringLiteral("!") : QString();
    const int billId = m_bill->BillId();
    if (billId > 0 && DM_Sale->IsBillBackedOut(billId)) {
        Messenger().showMessage(QStringLiteral("单据已作废") + bang);
        return false;
    }
    if (billId > 0 && DM_Sale->GetBillSettleInfo(billId) != 0) {
        Messenger().showMessage(QStringLiteral("单据已结算") + bang);
        return false;
    }
    return m_bill->HasBill() && !m_bill->IsSettled() && !m_bill->IsBackedOut();
}

void TSaleBillBuyer::CardNumberEntered(const QString& number)
{
    if (number.isEmpty() || !CanLookUp(false))
        return;
    lookUpTyped(number);
}

void TSaleBillBuyer::lookUpTyped(const QString& number)
{
    LoadCardByNumber(number);
    // Reset after the load whether or not a card was found, so a mark left by an earlier
    // fingerprint lookup does not pass to a card entered another way.
    m_bill->fingerprintIdentified = false;
}

// Removing a card is ignored, so the buyer stays on the bill. An accepted card continues exactly
// like a typed number.
void TSaleBillBuyer::CardDeviceChanged(bool present, bool systemCard, const QString& cardNo)
{
    if (!present)
        return;
    if (!systemCard) {
        Messenger().showMessage(QStringLiteral("该卡不是本店卡."));
        return;
    }
    CardNumberEntered(cardNo);
}

// Picks the number out of "name=value" lines: "ID=5" followed by "CardNO=8001" gives "8001". The
// name is matched without regard to case, and the value may itself contain "=". Without such a
// line the result is empty.
QString TSaleBillBuyer::CardNoOfPick(const QString& text)
{
    for (const QString& line :
         text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(QLatin1String("CardNO"), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

void TSaleBillBuyer::PickCard()
{
    emit FocusCardNo();
    if (DM_Sale->GetIsOnlySwipeCardOfSale()) {
        Messenger().showMessage(QStringLiteral("不能选择会员,只能刷卡消费!"));
        return;
    }
    if (!CanLookUp(true) || !SaleBillBuyerLinks().PickCard)
        return;
    const QString number = CardNoOfPick(SaleBillBuyerLinks().PickCard());
    if (!number.isEmpty())
        lookUpTyped(number);
}

// Goes from finger to member to card number, and from there through the same load as a typed
// number. Only cards with status 0 or null are offered. One card is taken at once, several go to
// the chooser, and an empty choice ends the lookup with the bill unchanged.
void TSaleBillBuyer::IdentifyByFingerprint()
{
    if (!CanLookUp(false) || !SaleBillBuyerLinks().SearchMemberFingerprint)
        return;
    const int memberId = SaleBillBuyerLinks().SearchMemberFingerprint();
    if (memberId <= 0)
        return;
    QStringList numbers;
    TDAOQuery q(DMSys->Connection(),
                QStringLiteral("select vhrCardNO from Member_CardInfo"
                               " where intMemberID = :member and ifnull(intStatus, 0) = 0"
                               " order by intID"));
    q.bind(QStringLiteral("member"), memberId);
    q.open();
    while (q.next())
        numbers << q.value(0).toString();
    QString number;
    if (numbers.isEmpty()) {
        Messenger().showMessage(QStringLiteral("没有找到该顾客所属的会员卡"));
        return;
    }
    if (numbers.size() == 1)
        number = numbers.first();
    else if (SaleBillBuyerLinks().PickCardOfMember)
        number = SaleBillBuyerLinks().PickCardOfMember(memberId);
    if (number.isEmpty())
        return;
    // The mark is set only after the card is really on the bill.
    if (LoadCardByNumber(number))
        m_bill->fingerprintIdentified = true;
}

void TSaleBillBuyer::PickBuyer()
{
    TBatchDataSet* bill = billRow();
    if (!bill || !m_bill->IsEditable() || !SaleBillBuyerLinks().PickMemberId)
        return;
    const int memberId = SaleBillBuyerLinks().PickMemberId();
    if (memberId <= 0)
        return;
    // The old buyer is wiped first, so no column of the previous one can remain if the member's
    // row is not found.
    bill->SetValue(0, QStringLiteral("intBuyerType"), 0);
    bill->SetValue(0, QStringLiteral("intBuyerID"), 0);
    for (const char* column : {"vhrBuyerCode", "vhrBuyerName", "vhrBuyerTel"})
        bill->SetValue(0, QLatin1String(column), QString());
    bill->SetValue(0, QStringLiteral("intBuyerSex"), 1);
    TDAOQuery q(DMSys->Connection(), QStringLiteral("select * from Member_Info where intID = :id"));
    q.bind(QStringLiteral("id"), memberId);
    q.open();
    if (q.next()) {
        // Type 4 marks a buyer picked as a member, as opposed to type 3, which the card lookup
        // sets.
        bill->SetValue(0, QStringLiteral("intBuyerType"), 4);
        bill->SetValue(0, QStringLiteral("intBuyerID"), memberId);
        bill->SetValue(0, QStringLiteral("vhrBuyerCode"), q.value(QStringLiteral("vhrCode")).toString());
        bill->SetValue(0, QStringLiteral("vhrBuyerName"), q.value(QStringLiteral("vhrName")).toString());
        bill->SetValue(0, QStringLiteral("intBuyerSex"), sexOf(q.value(QStringLiteral("vhrSex")).toString()));
        bill->SetValue(0, QStringLiteral("vhrBuyerTel"),
                       phoneOf(q.value(QStringLiteral("vhrMobilePhone")).toString(),
                               q.value(QStringLiteral("vhrTel")).toString()));
    }
    // The card and its type are passed back unchanged; only the member id is replaced.
    m_bill->SetCard(m_bill->GetCardID(), m_bill->GetCardTypeID(), memberId);
    emit m_bill->ValuesChanged();
}

void TSaleBillBuyer::ShowLoadedBillCard()
{
    m_card.clear();
    const QString number = m_bill->Value(QStringLiteral("vhrBuyerCardCode")).toString();
    if (number.isEmpty()) {
        m_bill->cardDiscount = 1;
        emit CardShown();
        return;
    }
    // The stored card and type stay the bill's when the card is gone since.
    const int cardId = m_bill->GetCardID();
    const int cardTypeId = m_bill->GetCardTypeID();
    const int memberId = m_bill->MemberId();
    if (!FillMemberByCardNo(number, true))
        m_bill->SetCard(cardId, cardTypeId, memberId);
}

// ---------------------------------------------------------------- discounts and display

void TSaleBillBuyer::ReapplyDefaultDiscounts()
{
    if (!editing() || !DM_Sale)
        return;
    for (TBatchDataSet* entries : {DM_Sale->ServiceEntries(), DM_Sale->ProductEntries()}) {
        if (!entries || !entries->IsOpen())
            continue;
        for (int row = 0; row < entries->RowCount(); ++row) {
            const int itemId = entries->Value(row, QStringLiteral("intItemID")).toInt();
            if (itemId <= 0)
                continue;
            const double discount = m_bill->ItemDefaultDiscount(itemId);
            const QVariant total = entries->Value(row, QStringLiteral("decTotal"));
            entries->SetValue(row, QStringLiteral("decDiscount"), discount);
            entries->SetValue(row, QStringLiteral("decDiscountTotal"),
                              total.isNull() ? Money() : Money::fromVariant(total).mul(discount));
        }
    }
    m_bill->TotalsFromEntries();
}

QString TSaleBillBuyer::DisplayText(Money receivable)
{
    return receivable.toTrimmedString(2);
}

void TSaleBillBuyer::ShowReceivable(Money receivable)
{
    if (!DM_CustomerDisplay)
        return;
    DM_CustomerDisplay->SelectLamp(3);
    DM_CustomerDisplay->ShowText(DisplayText(receivable));
}

QString TSaleBillBuyer::MoneyText(Money money)
{
    // Rounding happens in Money, so the double only serves the formatting. The locale adds group
    // separators: 1234.5 becomes "1,234.50".
    return QLocale(QLocale::Chinese, QLocale::China).toString(money.rounded2().toDouble(), 'f', 2);
}
