/*
 * Asks for a card type and a range of card numbers and has TBatchMemberCards create the cards. The
 * radio buttons decide which types the combo offers, and the combo carries each type's id as data.
 * Generate confirms, passes the input on and accepts the dialog only on success, so GenerateCards
 * can read the outcome from the result code.
 */
#include "cards/ui/fm_BatchGenerateMemberCard.h"

#include "cards/BatchMemberCards.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

Tfm_BatchGenerateMemberCard::Tfm_BatchGenerateMemberCard(const QString& operatorName,
                                                         const QString& defaultPassword, QWidget* parent)
    : QDialog(parent), m_operatorName(operatorName), m_defaultPassword(defaultPassword)
{
    setWindowTitle(QStringLiteral("批增加会员卡"));
    setObjectName(QStringLiteral("fm_BatchGenerateMemberCard"));
    rbMoney = new QRadioButton(QStringLiteral("储值卡"), this);
    rbMoney->setObjectName(QStringLiteral("rbMoney"));
    rbTime = new QRadioButton(QStringLiteral("次卡"), this);
    rbTime->setObjectName(QStringLiteral("rbTime"));
    rbMoney->setChecked(true);
    C_CardType = new QComboBox(this);
    C_CardType->setObjectName(QStringLiteral("C_CardType"));
    C_CardType->setMinimumWidth(200);
    C_StartNO = new QLineEdit(this);
    C_StartNO->setObjectName(QStringLiteral("C_StartNO"));
    C_EndNO = new QLineEdit(this);
    C_EndNO->setObjectName(QStringLiteral("C_EndNO"));
    // Card numbers are turned to upper case while typing. setText raises textChanged but not
    // textEdited, so the handler does not call itself. It also moves the cursor to the end, hence
    // the saved position: typing b after the A of "A12" gives "Ab12" with the cursor at 2, and
    // "AB12" keeps it there.
    for (QLineEdit* e : {C_StartNO, C_EndNO})
        connect(e, &QLineEdit::textEdited, e, [e](const QString& text) {
            if (text != text.toUpper()) {
                const int pos = e->cursorPosition();
                e->setText(text.toUpper());
                e->setCursorPosition(pos);
            }
        });
    btnOK = new QPushButton(QStringLiteral("批增加会员卡"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消退出"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* typeBox = new QGroupBox(QStringLiteral("卡类型"), this);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(rbMoney);
    kinds->addWidget(rbTime);
    kinds->addStretch();
    auto* typeForm = new QFormLayout(typeBox);
    typeForm->addRow(kinds);
    typeForm->addRow(QStringLiteral("所属卡类型"), C_CardType);
    auto* rangeBox = new QGroupBox(QStringLiteral("卡号范围"), this);
    auto* rangeForm = new QFormLayout(rangeBox);
    rangeForm->addRow(QStringLiteral("起始卡号"), C_StartNO);
    rangeForm->addRow(QStringLiteral("结束卡号"), C_EndNO);
    auto* note = new QLabel(
        QStringLiteral("注：如果不设置“结束卡号”，则仅\n产生卡号为“起始卡号”的一张\n会员卡。"), this);
    rangeForm->addRow(note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(typeBox);
    lay->addWidget(rangeBox);
    lay->addLayout(buttons);

    // Listening to one button is enough: the two exclude each other, so each switch toggles
    // rbMoney exactly once. The connection follows setChecked, so the first fill is made by the
    // direct call below.
    connect(rbMoney, &QRadioButton::toggled, this, [this] { FillCardTypes(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { Generate(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FillCardTypes();
}

// Replaces the combo's content, so a type chosen earlier is lost when the user switches kind.
void Tfm_BatchGenerateMemberCard::FillCardTypes()
{
    TPickList types;
    dm_DAO->FillCardTypeList(types, rbTime->isChecked() ? 2 : 1);
    C_CardType->clear();
    for (int i = 0; i < types.count(); ++i)
        C_CardType->addItem(types.textAt(i), types.idAt(i));
    // Without types nothing is selected, and Generate then passes 0 as the type id because the
    // empty data converts to 0.
    C_CardType->setCurrentIndex(types.isEmpty() ? -1 : 0);
}

bool Tfm_BatchGenerateMemberCard::Generate()
{
    if (Messenger().ask(QStringLiteral("确定马上生成这个号段的会员卡 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return false;
    try {
        // The numbers are passed on as typed, including an empty end number, which the note on the
        // form offers for a single card. Checks on the range are left to CreateBatch, whose
        // exceptions end up in the catch below.
        const int count = TBatchMemberCards::CreateBatch(C_CardType->currentData().toInt(), C_StartNO->text(),
                                                         C_EndNO->text(), m_operatorName, m_defaultPassword);
        Messenger().showMessage(TBatchMemberCards::ReportText(count));
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return false;
    }
    // Closes the window only after the report has been read; the refusal path returns earlier and
    // keeps the input.
    accept();
    return true;
}

bool Tfm_BatchGenerateMemberCard::GenerateCards(const QString& operatorName, const QString& defaultPassword)
{
    Tfm_BatchGenerateMemberCard window(operatorName, defaultPassword);
    // Accepted can only come from Generate, since the cancel button and closing the window both
    // reject.
    return window.exec() == QDialog::Accepted;
}
