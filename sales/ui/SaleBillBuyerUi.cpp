// The buyer and member card parts of the front-desk window: the card-number
// field and its buttons, the member display, the customer chooser and the
// customer display.
#include "cards/CardPoints.h"
#include "core/Money.h"
#include "core/SharedCodes.h"
#include "core/dm_DAO.h"
#include "devices/ui/fm_EnrollSearch.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillBuyer.h"
#include "sales/ui/frmSaleBill.h"
#include "sales/ui/frm_SvrItemInput.h"

#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <memory>

namespace {

constexpr int kMemberFinger = 3;

QString groupedMoney(const QVariant& value)
{
    if (value.isNull())
        return QString();
    return Money::fromVariant(value).toGroupedString(2);
}

} // namespace

void TfrmSaleBill::wireBuyer()
{
    connect(m_buyer, &TSaleBillBuyer::FocusCardNo, this, [this] {
        if (m_cardNo->isEnabled())
            m_cardNo->setFocus();
    });
    connect(m_buyer, &TSaleBillBuyer::ClearCardNoField, this, [this] { m_cardNo->clear(); });
    connect(m_buyer, &TSaleBillBuyer::CardShown, this, [this] { showCard(); });
    connect(m_buyer, &TSaleBillBuyer::FocusEntryGrid, this, [this] {
        if (auto* grid = qobject_cast<QTableView*>(m_entryTabs->currentWidget())) {
            grid->setFocus();
            const QModelIndex at = grid->currentIndex();
            grid->setCurrentIndex(grid->model()->index(at.isValid() ? at.row() : 0, 0));
        }
    });
    // The shown card follows its bookings: money and points through the
    // ledger's change signal, times when the bill that took them is shown.
    if (dm_DAO)
        connect(
            dm_DAO, &Tdm_DAO::AccountChanged, this, [this] { m_buyer->RefreshCard(); }, Qt::QueuedConnection);

    // A typed number is looked up when the field is left; the message boxes
    // of the lookup take the focus, which must not look it up again.
    auto busy = std::make_shared<bool>(false);
    const auto lookUp = [this, busy] {
        const QString number = m_cardNo->text().trimmed();
        if (*busy || m_filling || number.isEmpty())
            return;
        *busy = true;
        m_buyer->CardNumberEntered(number);
        *busy = false;
    };
    connect(m_cardNo, &QLineEdit::editingFinished, this, lookUp);
    connect(m_swipe, &QToolButton::clicked, this, lookUp);
    connect(m_fingerprint, &QToolButton::clicked, this, [this] { m_buyer->IdentifyByFingerprint(); });
    connect(m_pickBuyer, &QToolButton::clicked, this, [this] { m_buyer->PickBuyer(); });

    // Members are found by finger through the fingerprint dialog unless a
    // module put its own search in.
    if (!SaleBillBuyerLinks().SearchMemberFingerprint)
        SaleBillBuyerLinks().SearchMemberFingerprint = [] {
            return Tfm_EnrollSearch::SearchFingerprint(kMemberFinger);
        };

    // The customer display follows the receivable; a new bill starts blank.
    connect(m_receivable, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty() || !m_bill->HasBill())
            return;
        const Money receivable = m_bill->MoneyValue(QStringLiteral("decAccountReceivable"));
        if (receivable.isZero() && m_bill->GetEditState() == ISaleBillWindow::New)
            return;
        TSaleBillBuyer::ShowReceivable(receivable);
    });
}

void TfrmSaleBill::showCard()
{
    const QVariantMap& card = m_buyer->Card();
    const auto set = [this](const QString& caption, const QString& text) {
        if (auto* edit = m_memberPanel->findChild<QLineEdit*>(QStringLiteral("Member_") + caption))
            edit->setText(text);
    };
    const auto value = [&card](const char* column) { return card.value(QLatin1String(column)); };
    const bool has = !card.isEmpty();
    set(QStringLiteral("卡类型"), value("vhrCardTypeName").toString());
    set(QStringLiteral("卡余额"), groupedMoney(value("Balance")));
    set(QStringLiteral("可用余额"), groupedMoney(value("Balance")));
    set(QStringLiteral("信用额度"), groupedMoney(value("decCredit")));
    set(QStringLiteral("享受折扣"),
        value("decDiscount").isNull() ? QString() : value("decDiscount").toString());
    set(QStringLiteral("积分"), CardPointsText(value("JF")));
    set(QStringLiteral("积分比"),
        value("decJFRate").isNull()
            ? QString()
            : QLocale(QLocale::Chinese, QLocale::China).toString(value("decJFRate").toDouble(), 'f', 2) +
                  QLatin1Char('%'));
    set(QStringLiteral("消费方式"), CardSaleTypeName(value("intSaleType").toInt()));
    const QString times =
        has && !value("intTime").isNull() ? QString::number(value("intTime").toInt()) : QString();
    set(QStringLiteral("剩余次数"), times);
    set(QStringLiteral("可用次数"), times);
}

void TfrmSaleBill::updateBuyerTools()
{
    m_pickBuyer->setEnabled(m_bill->IsEditable() && !m_buyerName->isReadOnly());
}
