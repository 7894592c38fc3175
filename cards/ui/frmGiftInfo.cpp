/*
 * Edits one gift in three text fields and stores it through TGiftCatalogue. The constructor loads
 * an existing gift and remembers its stock both as a value and as the text shown; Save reads the
 * fields back, uses that pair to tell whether the stock was touched, and closes with OK once
 * SaveGift returns. EditGift then hands on the id that SaveGift gave back.
 */
#include "cards/ui/frmGiftInfo.h"

#include "cards/GiftCatalogue.h"
#include "core/Errors.h"
#include "core/Messenger.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString numberText(Money m)
{
    return QString::number(m.toDouble(), 'f', 2);
}

// The typed number; false (with the message shown) when it is none.
bool numberOf(QLineEdit* edit, const QString& caption, Money& out)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty()) {
        // A blank field counts as 0 and is not refused.
        out = Money();
        return true;
    }
    if (Money::parse(text, &out))
        return true;
    Messenger().showMessage(caption + QStringLiteral("必须是数字"), IMessenger::Warning);
    edit->setFocus();
    return false;
}

} // namespace

TfrmGiftInfo::TfrmGiftInfo(int giftId, QWidget* parent) : QDialog(parent), m_giftId(giftId)
{
    setWindowTitle(QStringLiteral("礼品信息"));
    setObjectName(QStringLiteral("frmGiftInfo"));
    C_Name = new QLineEdit(this);
    C_Name->setObjectName(QStringLiteral("C_Name"));
    C_Name->setMaxLength(50);
    C_CentPrice = new QLineEdit(this);
    C_CentPrice->setObjectName(QStringLiteral("C_CentPrice"));
    C_TotalAmount = new QLineEdit(this);
    C_TotalAmount->setObjectName(QStringLiteral("C_TotalAmount"));
    btnOK = new QPushButton(QStringLiteral("保存"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnOK, btnCancel})
        b->setAutoDefault(false);
    for (QLineEdit* e : {C_Name, C_CentPrice, C_TotalAmount})
        e->installEventFilter(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("礼品名称："), C_Name);
    form->addRow(QStringLiteral("兑换积分："), C_CentPrice);
    form->addRow(QStringLiteral("库存量："), C_TotalAmount);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    resize(340, 160);

    connect(btnOK, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    TGiftRecord gift;
    // An id that is 0 or can't be loaded leaves the fields empty and m_giftId at 0, so Save then
    // passes id 0, the one for a new gift.
    if (m_giftId > 0 && TGiftCatalogue::LoadGift(m_giftId, gift)) {
        C_Name->setText(gift.name);
        C_CentPrice->setText(numberText(gift.centPrice));
        C_TotalAmount->setText(numberText(gift.totalAmount));
        m_loadedAmount = gift.totalAmount;
        m_shownAmount = C_TotalAmount->text();
    } else {
        m_giftId = 0;
    }
}

bool TfrmGiftInfo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in a field moves the focus on as Tab does. Returning true swallows the key, so
        // neither the edit nor the dialog acts on it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmGiftInfo::Save()
{
    TGiftRecord gift;
    gift.id = m_giftId;
    gift.name = C_Name->text();
    // The || stops at the first bad field, so a single message appears and the focus goes to that
    // field.
    if (!numberOf(C_CentPrice, QStringLiteral("兑换积分"), gift.centPrice) ||
        !numberOf(C_TotalAmount, QStringLiteral("库存量"), gift.totalAmount))
        return false;
    // The stock left as shown is left as stored: only a typed change moves it.
    gift.loadedAmount = m_loadedAmount;
    // The field shows two decimals, so a stored 12.347 appears as 12.35 and reading it back would
    // shift the stock; unchanged text therefore restores the loaded value. The comparison is on
    // text: 12 typed over 12.00 counts as a change but gives the same amount.
    if (m_giftId > 0 && C_TotalAmount->text() == m_shownAmount)
        gift.totalAmount = m_loadedAmount;
    try {
        m_savedId = TGiftCatalogue::SaveGift(gift);
        m_loadedAmount = gift.totalAmount;
        m_shownAmount = C_TotalAmount->text();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return false;
    }
    accept();
    return true;
}

int TfrmGiftInfo::EditGift(int giftId)
{
    TfrmGiftInfo dialog(giftId);
    return dialog.exec() == QDialog::Accepted ? dialog.SavedID() : 0;
}
