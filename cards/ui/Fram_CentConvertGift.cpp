/*
 * Drives one exchange of points for a gift, with m_exchange holding the figures and the edits only
 * showing them. LoadCard opens the exchange and fills the gift box, a chosen gift sets stock and
 * price, and each edit of the quantity recalculates the total. CommitExchange books the result and
 * redraws. Gift choices are ignored while the box is being filled or when no exchange is open.
 */
#include "cards/ui/Fram_CentConvertGift.h"

#include "cards/ui/frmGiftList.h"
#include "core/Messenger.h"
#include "members/MemberController.h"

#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// ",0.00;-,0.00"
QString stockText(Money m)
{
    return QLocale(QLocale::English).toString(m.toDouble(), 'f', 2);
}

// ",0;(,0)"
QString amountText(Money m)
{
    // Rounds to a whole number and turns a minus sign into brackets: 1234.4 shows as "1,234" and
    // -1234.4 as "(1,234)".
    const QString text = QLocale(QLocale::English).toString(qRound64(m.abs().toDouble()));
    return m < Money() ? QStringLiteral("(%1)").arg(text) : text;
}

QString pointsText(Money m)
{
    // Up to 12 significant digits without trailing zeros, so 12.50 shows as "12.5".
    return QString::number(m.toDouble(), 'g', 12);
}

QLineEdit* readOnlyEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    return e;
}

} // namespace

TFram_CentConvertGift::TFram_CentConvertGift(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fram_CentConvertGift"));
    C_Gift = new QComboBox(this);
    C_Gift->setObjectName(QStringLiteral("C_Gift"));
    C_Gift->setEditable(true);
    C_Gift->setInsertPolicy(QComboBox::NoInsert);
    C_Gift->completer()->setCompletionMode(QCompleter::PopupCompletion);
    C_Gift->completer()->setFilterMode(Qt::MatchContains);
    C_Gift->setMinimumWidth(180);
    btnGiftList = new QPushButton(QStringLiteral("礼品列表"), this);
    btnGiftList->setObjectName(QStringLiteral("btnGiftList"));
    C_TotalAmount = readOnlyEdit(this, "C_TotalAmount");
    C_Amount = new QLineEdit(this);
    C_Amount->setObjectName(QStringLiteral("C_Amount"));
    C_Amount->setAlignment(Qt::AlignRight);
    C_CentPrice = readOnlyEdit(this, "C_CentPrice");
    C_TotalCent = readOnlyEdit(this, "C_TotalCent");

    auto* giftBox = new QGroupBox(QStringLiteral("选择礼品"), this);
    auto* giftRow = new QHBoxLayout;
    giftRow->addWidget(C_Gift, 1);
    giftRow->addWidget(btnGiftList);
    auto* giftForm = new QFormLayout(giftBox);
    giftForm->addRow(QStringLiteral("礼品："), giftRow);
    giftForm->addRow(QStringLiteral("库存量："), C_TotalAmount);
    auto* exchangeBox = new QGroupBox(QStringLiteral("积分兑换"), this);
    auto* exchangeForm = new QFormLayout(exchangeBox);
    exchangeForm->addRow(QStringLiteral("兑换数量："), C_Amount);
    exchangeForm->addRow(QStringLiteral("兑换单价："), C_CentPrice);
    exchangeForm->addRow(QStringLiteral("兑换积分："), C_TotalCent);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(giftBox);
    lay->addWidget(exchangeBox);
    lay->addStretch();

    // activated fires for a user's choice but not for setCurrentIndex, which is why SelectGift
    // calls giftChosen itself.
    connect(C_Gift, &QComboBox::activated, this, [this] { giftChosen(); });
    connect(C_Amount, &QLineEdit::textEdited, this, &TFram_CentConvertGift::amountEdited);
    // Brings the typed text into the display format once editing ends. setText does not emit
    // textEdited, so the amount is not set a second time.
    connect(C_Amount, &QLineEdit::editingFinished, this, [this] {
        if (m_exchange.IsOpen())
            C_Amount->setText(amountText(m_exchange.Amount()));
    });
    connect(btnGiftList, &QPushButton::clicked, this, [this] {
        const int id = OnPickGift ? OnPickGift() : TfrmGiftList::ShowGifts(TfrmGiftList::Pick);
        if (id > 0)
            SelectGift(id);
    });
    Clear();
}

void TFram_CentConvertGift::Clear()
{
    m_filling = true;
    m_exchange.Clear();
    C_Gift->clear();
    for (QLineEdit* e : {C_TotalAmount, C_Amount, C_CentPrice, C_TotalCent})
        e->clear();
    setEnabled(false);
    m_filling = false;
}

void TFram_CentConvertGift::LoadCard(int cardId, const QString& cardNo, const QString& memberName,
                                     const QString& cardTypeName, Money pointsBalance)
{
    // Clearing comes first, so a card id of 0 or less leaves the frame empty and disabled.
    Clear();
    if (cardId <= 0)
        return;
    setEnabled(true);
    m_exchange.LoadCard(cardId, cardNo, memberName, cardTypeName, pointsBalance);
    QStringList names, ids;
    MemberController->FillGiftLists(names, ids);
    m_filling = true;
    // Names and ids are parallel lists; the loop stops at the shorter one.
    for (int i = 0; i < names.size() && i < ids.size(); ++i)
        C_Gift->addItem(names.at(i), ids.at(i).toInt());
    // The first item added to an empty box becomes current by itself. Resetting to -1 leaves no
    // gift chosen until the user or SelectGift picks one.
    C_Gift->setCurrentIndex(-1);
    m_filling = false;
}

void TFram_CentConvertGift::SelectGift(int giftId)
{
    // A gift that is not in the box is ignored and the present choice stays.
    const int index = C_Gift->findData(giftId);
    if (index < 0)
        return;
    C_Gift->setCurrentIndex(index);
    giftChosen();
}

void TFram_CentConvertGift::giftChosen()
{
    if (m_filling || !m_exchange.IsOpen())
        return;
    const int id = C_Gift->currentData().toInt();
    // Picking the current gift again changes nothing, so the quantity already typed stays.
    if (id <= 0 || id == m_exchange.GiftID())
        return;
    const QStringList warnings = m_exchange.SetGift(id);
    // The new figures are on screen before the warnings about them appear.
    showValues(true);
    for (const QString& w : warnings)
        Messenger().showMessage(w, IMessenger::Warning);
}

void TFram_CentConvertGift::amountEdited(const QString& text)
{
    // Shown as ",0;(,0)": separators and brackets read back too.
    QString typed = text.trimmed().remove(QLatin1Char(','));
    // Example: "(1,234)" has become "(1234)" here; the brackets are cut off and a minus put in
    // front, giving "-1234".
    const bool bracketed = typed.startsWith(QLatin1Char('(')) && typed.endsWith(QLatin1Char(')'));
    if (bracketed)
        typed = QLatin1Char('-') + typed.mid(1, typed.size() - 2);
    Money amount;
    // Text that is not an amount, such as an empty field, counts as 0, so the total never stays at
    // the figure of an earlier quantity.
    if (!Money::parse(typed, &amount))
        amount = Money();
    m_exchange.SetAmount(amount);
    // The quantity edit is left alone here, since rewriting it would disturb the text and cursor
    // while the user types.
    showValues(false);
}

void TFram_CentConvertGift::showValues(bool withAmount)
{
    C_TotalAmount->setText(stockText(m_exchange.Stock()));
    C_CentPrice->setText(pointsText(m_exchange.CentPrice()));
    C_TotalCent->setText(pointsText(m_exchange.TotalCent()));
    if (withAmount)
        C_Amount->setText(amountText(m_exchange.Amount()));
}

int TFram_CentConvertGift::CommitExchange()
{
    const int id = m_exchange.CommitExchange();
    // Redrawn even when the id is 0; if the commit raises, the edits keep what they showed.
    showValues(true);
    return id;
}
