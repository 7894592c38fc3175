/*
 * Shows one stored card operation with its employees and lets the operator replace the
 * commissions. The frame does the editing and knows nothing of cards: one callback supplies it
 * with an employee's rates, the other writes each commission it emits. Both must be set, and the
 * stored rows applied, before the dialog is used. Saving makes the frame emit its rows from within
 * ReplaceCommission.
 */
#include "commission/ui/fm_ModifyCardOperateGainSetting.h"

#include "cards/dm_AccountMgr.h"
#include "cards/ui/frm_MultiPersGain.h"
#include "commission/CardOperateGainDetails.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/dm_DAO.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Read-only but not disabled, so the text can still be selected and copied.
QLineEdit* shownBox(const QString& text, QWidget* parent)
{
    auto* box = new QLineEdit(text, parent);
    box->setReadOnly(true);
    return box;
}

// "0.##"
QString baseText(Money m)
{
    return m.toTrimmedString(2);
}

} // namespace

// Keeps the operation's data in members because the emit callback needs them at save time, long
// after the constructor has returned.
Tfm_ModifyCardOperateGainSetting::Tfm_ModifyCardOperateGainSetting(int operateRecordId, const QString& cardNo,
                                                                   const QDateTime& time,
                                                                   const QString& cardTypeName, int kind,
                                                                   int cardId, Money base, QWidget* parent)
    : QDialog(parent), m_record(operateRecordId), m_cardNo(cardNo), m_cardTypeName(cardTypeName),
      m_kind(kind), m_cardId(cardId), m_amount(base)
{
    setWindowTitle(QStringLiteral("修改办卡、充值提成设置"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("发生时间"),
                 shownBox(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), this));
    form->addRow(QStringLiteral("会员卡号"), shownBox(cardNo, this));
    form->addRow(QStringLiteral("提成类别"),
                 shownBox(kind == 1 ? QStringLiteral("办卡提成") : QStringLiteral("充值提成"), this));
    m_base = shownBox(baseText(base), this);
    form->addRow(QStringLiteral("提成基数"), m_base);

    auto* group = new QGroupBox(QStringLiteral("提成员工"), this);
    m_frame = new Tfrm_MultiPersGain(group);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_frame);

    // Without an account manager the card type is 0, and the rate lookup below is made with that.
    const int cardType = dm_AccountMgr ? dm_AccountMgr->GetCardTypeOfCard(cardId) : 0;
    // Card type and kind are captured by value, as this callback outlives the constructor's
    // locals. It hands back rate and fixed amount through its two references.
    m_frame->SetOnGetEmployeeGain([cardType, kind](int, int employee, double& rate, Money& fixed) {
        dm_DAO->GetEmployeeCardTypeGain(cardType, employee, kind, &rate, &fixed);
    });
    // Runs once for each commission the frame emits. The context is the record id given to
    // SetContextID, which ties the new row to this operation.
    m_frame->SetOnEmitGain([this](int context, int, int employee, double rate, Money fixed) {
        dm_DAO->AddCardOperateGainDetail(context, m_kind, m_amount, fixed, rate, m_cardTypeName, m_cardNo,
                                         m_cardId, employee);
    });
    m_frame->SetContextID(operateRecordId);
    m_frame->LoadRoles();
    QStringList lines;
    const auto rows = TCardOperateGainDetails(DMSys->Connection()).DetailsOfOperation(operateRecordId);
    // Turns up to three stored rows into the text lines the frame reads. A first row with id 41,
    // employee 7, rate 5 and no value gives
    // "itemid=41;operateid=1;employeeid=7;gainrate=5;gainvalue=".
    for (int i = 0; i < rows.size() && i < 3; ++i) {
        const auto& r = rows.at(i);
        // A null stays an empty text, so that it can be told from a stored 0.
        auto text = [](const QVariant& v) { return v.isNull() ? QString() : QString::number(v.toDouble()); };
        lines << QStringLiteral("itemid=%1;operateid=%2;employeeid=%3;gainrate=%4;gainvalue=%5")
                     .arg(r.Id)
                     .arg(i + 1)
                     .arg(r.EmployeeId)
                     .arg(text(r.Rate), text(r.Value));
    }
    m_frame->ApplyLines(lines);

    auto* save = new QPushButton(QStringLiteral("保存"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(save, &QPushButton::clicked, this, &Tfm_ModifyCardOperateGainSetting::Save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
    resize(560, 360);
}

// Checks the record id before building the dialog, because both loading and replacing commissions
// go by that id.
bool Tfm_ModifyCardOperateGainSetting::ModifyCommission(int operateRecordId, const QString& cardNo,
                                                        const QDateTime& time, const QString& cardTypeName,
                                                        int kind, int cardId, Money base, QWidget* parent)
{
    if (operateRecordId <= 0) {
        Messenger().showMessage(QStringLiteral("员工提成设置是以前产生的，当时产生的数据不能用于本操作"));
        return false;
    }
    Tfm_ModifyCardOperateGainSetting dialog(operateRecordId, cardNo, time, cardTypeName, kind, cardId, base,
                                            parent);
    return dialog.exec() == QDialog::Accepted;
}

// Returns false and leaves the dialog open when the operator declines or storing fails, so the
// entries aren't lost. accept() comes only after the replacement has succeeded.
bool Tfm_ModifyCardOperateGainSetting::Save()
{
    if (Messenger().ask(QStringLiteral("确定保存本次修改吗 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return false;
    try {
        // The old rows go and the new ones come in one unit of work.
        TCardOperateGainDetails(DMSys->Connection()).ReplaceCommission(m_record, [this] {
            // Leads to the emit callback set in the constructor. An exception thrown there passes
            // through ReplaceCommission before it is caught below.
            m_frame->EmitEmployeeGains();
        });
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return false;
    }
    accept();
    return true;
}
