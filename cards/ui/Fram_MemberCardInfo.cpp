/*
 * Edits one member card, either a new one (card id 0) or a stored one. Load resets m_input and
 * fills the widgets from it, and choosing a card type writes that type's terms into both. Validate
 * and Save first run collect, which reads the widgets back into m_input, and then hand it to
 * TMemberCardIssue. The commission base is derived from the paid amount or the type's base value;
 * m_active holds that back until Load has finished.
 */
#include "cards/ui/Fram_MemberCardInfo.h"

#include "core/ui/FieldInput.h"

#include "cards/ui/Fram_SelFundModeSet.h"
#include "cards/ui/fram_MemberCardNO.h"
#include "cards/ui/frmInputPSW.h"
#include "cards/ui/frm_MultiPersGain.h"
#include "core/Conversion.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"
#include "members/DM_Member.h"
#include "members/MemberController.h"
#include "staff/DM_Employee.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>

namespace {

// Background of fields that show a value but cannot be edited.
const QString kInfoBk = QStringLiteral("background-color: #FFFFE1");

// Puts widgets side by side in a container of their own, so that layoutPanels can hide a caption
// and its field in one call. The stretch at the end keeps them packed to the left.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget* c : widgets)
        h->addWidget(c);
    h->addStretch();
    return w;
}

QLabel* label(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setMinimumWidth(64);
    return l;
}

// Reads an amount without complaint, for text that may still be half typed. m is set to zero
// first, so an empty field yields 0 and false. typedMoney is the stricter counterpart used when
// the form is collected.
bool moneyOf(const QLineEdit* e, Money& m)
{
    m = Money();
    return !e->text().trimmed().isEmpty() && Money::parse(e->text(), &m);
}

// A typed amount: an empty field gives none, anything else must be an
// amount the field can take.
bool typedMoney(QLineEdit* e, const QString& caption, Money& m)
{
    m = Money();
    if (e->text().trimmed().isEmpty())
        return false;
    m = FieldInput::Money2(e, caption);
    return true;
}

QString timeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")) : QString();
}

} // namespace

TFram_MemberCardInfo::TFram_MemberCardInfo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fram_MemberCardInfo"));
    fram_MemberCardNO1 = new Tfram_MemberCardNO(this);
    fram_MemberCardNO1->EnterAsTab = false;
    btnCheckCardNO = new QPushButton(QStringLiteral("检查卡号"), this);
    btnCheckCardNO->setObjectName(QStringLiteral("btnCheckCardNO"));
    lbl_CheckCardNo = new QLabel(this);
    C_CardType = new QComboBox(this);
    C_CardType->setObjectName(QStringLiteral("C_CardType"));
    C_CardType->setMinimumWidth(160);
    DBNEh_Discount = new QDoubleSpinBox(this);
    DBNEh_Discount->setRange(0, 1);
    DBNEh_Discount->setDecimals(2);
    DBNEh_Discount->setSingleStep(0.01);
    DBCBEh_SaleType = new QComboBox(this);
    // The order matters: the index is the sale type less 1, so amount cards are 1, count cards 2
    // and package cards 3.
    DBCBEh_SaleType->addItems({QStringLiteral("金额"), QStringLiteral("次卡"), QStringLiteral("套餐卡")});
    DBCBEh_SaleType->setEnabled(false);
    DBNEh_Credit = new QSpinBox(this);
    DBNEh_Credit->setRange(0, 100000000);
    DBNEh_TimeMoney = new QLineEdit(this);
    DBNEh_TimeRate = new QLineEdit(this);
    DBNEh_Time = new QLineEdit(this);
    DBNEh_Time->setReadOnly(true);
    DBNEh_Time->setStyleSheet(kInfoBk);
    C_LiftTerminateTime = new QDateEdit(this);
    C_LiftTerminateTime->setCalendarPopup(true);
    C_LiftTerminateTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    C_LiftTerminateTime->setMinimumDate(QDate(1900, 1, 1));
    // The minimum date stands for "no end of validity" and is shown as a blank. The text has to be
    // a space, because an empty one switches the special display off.
    C_LiftTerminateTime->setSpecialValueText(QStringLiteral(" "));
    DBEh_Remark = new QLineEdit(this);
    DBEh_Password = new QLineEdit(this);
    DBEh_Password_Re = new QLineEdit(this);
    for (QLineEdit* e : {DBEh_Password, DBEh_Password_Re}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(10);
    }
    DBEh_Password->setObjectName(QStringLiteral("DBEh_Password"));
    DBEh_Password_Re->setObjectName(QStringLiteral("DBEh_Password_Re"));
    cxCE_FUNDMoney = new QLineEdit(this);
    cxCE_AccountMoney = new QLineEdit(this);
    cxCE_FUNDMoney->setMinimumWidth(80);
    cxCE_AccountMoney->setMinimumWidth(80);
    C_PayMode = new QComboBox(this);
    DBNEh_AddDesc = new QLineEdit(this);
    Fram_SelFundModeSet1 = new TFram_SelFundModeSet(this);
    cxCE_GainBase = new QLineEdit(this);
    rbNewCard = new QRadioButton(QStringLiteral("办卡提成"), this);
    rbSaveMoney = new QRadioButton(QStringLiteral("充值提成"), this);
    lblCreateMan = new QLabel(this);
    lblEditMan = new QLabel(this);
    lblCreateTime = new QLabel(this);
    lblEditTime = new QLabel(this);

    auto* main = new QWidget(this);
    auto* ml = new QVBoxLayout(main);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(5);
    ml->addWidget(row(main, {label(main, QStringLiteral("会员卡号")), fram_MemberCardNO1, btnCheckCardNO}));
    ml->addWidget(lbl_CheckCardNo);
    ml->addWidget(row(main, {label(main, QStringLiteral("卡 类 型")), C_CardType}));
    ml->addWidget(row(main, {label(main, QStringLiteral("折　　扣")), DBNEh_Discount,
                             label(main, QStringLiteral("消费方式")), DBCBEh_SaleType}));
    // The rows from here on are kept as members because their visibility depends on the sale type
    // or on whether a card is being issued.
    pnl_Credit = row(main, {label(main, QStringLiteral("信用额度")), DBNEh_Credit});
    pnl_TimeRate = row(main, {label(main, QStringLiteral("次 数 比")), DBNEh_TimeMoney,
                              new QLabel(QStringLiteral("元消费           次"), main), DBNEh_TimeRate});
    pnl_Time = row(main, {label(main, QStringLiteral("剩余次数")), DBNEh_Time});
    pnl_LiftTerminateTime = row(main, {label(main, QStringLiteral("有效期至")), C_LiftTerminateTime,
                                       new QLabel(QStringLiteral("止"), main)});
    pnl_Remark = row(main, {label(main, QStringLiteral("备　　注")), DBEh_Remark});
    for (QWidget* w : {pnl_Credit, pnl_TimeRate, pnl_Time, pnl_LiftTerminateTime, pnl_Remark})
        ml->addWidget(w);

    pnl_NewCard = new QGroupBox(QStringLiteral(" 办卡信息"), main);
    auto* nl = new QGridLayout(pnl_NewCard);
    nl->addWidget(label(pnl_NewCard, QStringLiteral("密　　码")), 0, 0);
    nl->addWidget(DBEh_Password, 0, 1);
    nl->addWidget(label(pnl_NewCard, QStringLiteral("确认密码")), 0, 2);
    nl->addWidget(DBEh_Password_Re, 0, 3);
    lblPasswordNote = new QLabel(pnl_NewCard);
    lblPasswordNote->setStyleSheet(QStringLiteral("color: blue"));
    nl->addWidget(lblPasswordNote, 1, 0, 1, 4);
    pnl_SaveMoney = new QWidget(pnl_NewCard);
    auto* sl = new QGridLayout(pnl_SaveMoney);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(label(pnl_SaveMoney, QStringLiteral("存款实收")), 0, 0);
    sl->addWidget(cxCE_FUNDMoney, 0, 1);
    sl->addWidget(label(pnl_SaveMoney, QStringLiteral("充值金额")), 0, 2);
    sl->addWidget(cxCE_AccountMoney, 0, 3);
    sl->addWidget(label(pnl_SaveMoney, QStringLiteral("充值结算")), 1, 0);
    sl->addWidget(C_PayMode, 1, 1);
    // Kept as a member so that it can be hidden together with the bonus points field.
    m_addDescLabel = label(pnl_SaveMoney, QStringLiteral("送 积 分"));
    sl->addWidget(m_addDescLabel, 1, 2);
    sl->addWidget(DBNEh_AddDesc, 1, 3);
    nl->addWidget(pnl_SaveMoney, 2, 0, 1, 4);
    nl->addWidget(Fram_SelFundModeSet1, 3, 0, 1, 4);
    ml->addWidget(pnl_NewCard);

    auto* bottom = new QWidget(main);
    auto* bl = new QGridLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(label(bottom, QStringLiteral("创 建 人")), 0, 0);
    bl->addWidget(lblCreateMan, 0, 1);
    bl->addWidget(label(bottom, QStringLiteral("修 改 人")), 0, 2);
    bl->addWidget(lblEditMan, 0, 3);
    bl->addWidget(label(bottom, QStringLiteral("创建时间")), 1, 0);
    bl->addWidget(lblCreateTime, 1, 1);
    bl->addWidget(label(bottom, QStringLiteral("修改时间")), 1, 2);
    bl->addWidget(lblEditTime, 1, 3);
    ml->addWidget(bottom);
    ml->addStretch();

    grp_Emp = new QGroupBox(QStringLiteral("提成员工"), this);
    auto* el = new QVBoxLayout(grp_Emp);
    frm_MultiPersGain1 = new Tfrm_MultiPersGain(grp_Emp);
    frm_MultiPersGain1->setObjectName(QStringLiteral("frm_MultiPersGain1"));
    frm_MultiPersGain1->setMinimumWidth(340);
    el->addWidget(frm_MultiPersGain1, 1);
    el->addWidget(row(grp_Emp, {new QLabel(QStringLiteral("提成基数"), grp_Emp), cxCE_GainBase}));
    // The two buttons share this row as their parent, which makes them exclude each other.
    el->addWidget(row(grp_Emp, {rbNewCard, rbSaveMoney}));

    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(main, 1);
    lay->addWidget(grp_Emp);

    // Each entry carries its pay mode id as item data; collect reads the id from there, not the
    // text.
    TPickList payModes;
    Tdm_DAO::FillDepositPayModeList(payModes);
    for (int i = 0; i < payModes.count(); ++i)
        C_PayMode->addItem(payModes.textAt(i), payModes.idAt(i));

    fram_MemberCardNO1->OnCheckMemberSameCardNO = [](int cardId, const QString& cardNo) {
        return IsCardNoFree(cardId, cardNo);
    };
    fram_MemberCardNO1->OnShowCheckCardNoInfo = [this](bool check, bool showOk) {
        return ShowCardNoCheck(check, showOk);
    };
    fram_MemberCardNO1->OnAfterInsertCard = [this](bool taken) { AfterInsertCard(taken); };
    Fram_SelFundModeSet1->OnFundModeChanged = [this](int mode, Money paid, Money total) {
        SetTopUpAmounts(mode, paid, total);
    };
    // Asked whenever the frame calls it, so the answer is the right held at that moment; without a
    // MemberController it is no.
    Fram_SelFundModeSet1->AdjustRight = [] {
        return MemberController && MemberController->HasPublicCardAdjustRight();
    };
    connect(btnCheckCardNO, &QPushButton::clicked, this, [this] { ShowCardNoCheck(true, true); });
    // Fires for a user's choice only. Load selects by code and therefore calls ApplyCardType
    // itself.
    connect(C_CardType, &QComboBox::activated, this, [this](int i) {
        if (!m_readOnly)
            ApplyCardType(C_CardType->itemData(i).toInt());
    });
    // textEdited is raised by typing but not by setText. Amounts filled in by ApplyCardType or
    // SetTopUpAmounts therefore do not pass through paidChanged, which would overwrite the
    // credited amount.
    connect(cxCE_FUNDMoney, &QLineEdit::textEdited, this, &TFram_MemberCardInfo::paidChanged);
    // toggled also arrives at the button being switched off, so the kind is set only when on is
    // true. The refresh runs for both signals, and by the last of them m_gainKind is the new kind.
    connect(rbNewCard, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_gainKind = 1;
        RefreshGainBase();
    });
    connect(rbSaveMoney, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_gainKind = 2;
        RefreshGainBase();
    });
    // The commission grid: values typed only with the write right on the
    // card-operation commission settings, shown only with a right on their
    // details; the employee's own setting on the card type is its default.
    frm_MultiPersGain1->SetEditable(DMSys && DMSys->GetCurrentUserRight(207) == TDMSys::RightWrite);
    frm_MultiPersGain1->SetShowValues(DMSys && DMSys->GetCurrentUserRight(208) != TDMSys::RightRefused);
    frm_MultiPersGain1->SetOnGetEmployeeGain([this](int, int employeeId, double& rate, Money& fixed) {
        GetEmployeeGainRate(employeeId, rate, fixed);
    });
    // Gathers what the grid hands out during EmitEmployeeGains; collect empties m_gains before
    // asking and copies it to m_input afterwards.
    frm_MultiPersGain1->SetOnEmitGain([this](int, int kind, int employeeId, double rate, Money fixed) {
        m_gains.append(TCardEmployeeGain{kind, employeeId, rate, fixed});
    });
    frm_MultiPersGain1->LoadRoles();

    // Save passes this function to TMemberCardIssue::Save, so the dialog stays in the window code.
    // The typed password is verified through DMSys->CheckUserPassword.
    AdminCheck = [this](const QString& caption) {
        return TfrmInputPSW::AskPassword(
            1, 0,
            [](int id, const QString& password) {
                return DMSys->CheckUserPassword(QString::number(id), password);
            },
            11, caption, QStringLiteral("管理员密码"), this);
    };
}

TFram_MemberCardInfo::~TFram_MemberCardInfo()
{
    // Child widgets are deleted by the base class destructor, after the members of this class are
    // gone. A callback fired that late would run on a half-destroyed object, so those that may be
    // called are cut here.
    fram_MemberCardNO1->OnCheckMemberSameCardNO = nullptr;
    fram_MemberCardNO1->OnShowCheckCardNoInfo = nullptr;
    fram_MemberCardNO1->OnAfterInsertCard = nullptr;
}

void TFram_MemberCardInfo::SetMember(int memberId, const QString& memberName)
{
    // Stored straight in m_input. Load carries it over for a new card, but for a stored card it is
    // replaced by what LoadCard fills in.
    m_input.memberId = memberId;
    m_memberName = memberName;
}

void TFram_MemberCardInfo::SetGainKind(int kind)
{
    // Anything other than 2 counts as 1. Checking the button raises toggled, which refreshes the
    // commission base once the form is active.
    m_gainKind = kind == 2 ? 2 : 1;
    (m_gainKind == 1 ? rbNewCard : rbSaveMoney)->setChecked(true);
}

void TFram_MemberCardInfo::SetMakeCardNoHandler(std::function<QString()> handler)
{
    fram_MemberCardNO1->OnMakeMemberCardNO = std::move(handler);
}

void TFram_MemberCardInfo::Load(int cardId, int saleType, int cardTypeId)
{
    // Holds RefreshGainBase back while the fields change one by one; it is released at the end of
    // the method.
    m_active = false;
    const int memberId = m_input.memberId;
    // A fresh record, so nothing of the card shown before survives. The member id was set aside
    // above because a new card still needs it.
    m_input = TCardIssueInput();
    // A key left from the previous card would otherwise reach the next save through collect.
    m_newSafeKey.clear();
    m_input.cardId = cardId;
    m_input.saleType = saleType;
    m_input.memberId = cardId == 0 ? memberId : 0;
    m_baseValue = Money();
    TMemberCardIssue::TCardAudit audit;
    if (cardId != 0) {
        // A card that cannot be loaded falls back to id 0, and the fields below are then blanked
        // as for a new card.
        if (!TMemberCardIssue::LoadCard(cardId, m_input, audit))
            m_input.cardId = 0;
        // For a stored card the record's sale type replaces the argument, and it decides which
        // card types are offered.
        saleType = m_input.saleType;
    }
    // The type as loaded, which Save hands over beside the current one.
    m_loadedCardTypeId = m_input.cardTypeId;

    C_CardType->clear();
    QStringList ids, names;
    if (MemberController)
        MemberController->FillCardTypeLists(0, saleType, ids, names);
    for (int i = 0; i < ids.size(); ++i)
        C_CardType->addItem(names.at(i), ids.at(i).toInt());
    // A preset type that is not among those offered for this sale type is dropped, and the form
    // starts with no type chosen.
    if (cardId == 0 && C_CardType->findData(cardTypeId) < 0)
        cardTypeId = 0;
    C_PayMode->setCurrentIndex(0);

    fram_MemberCardNO1->Init(Tfram_MemberCardNO::NewCard, m_input.cardId);
    Fram_SelFundModeSet1->Init(m_input.cardId, saleType, cardId == 0 ? cardTypeId : m_input.cardTypeId);
    DBEh_Password->clear();
    DBEh_Password_Re->clear();
    cxCE_FUNDMoney->clear();
    cxCE_AccountMoney->clear();
    DBNEh_AddDesc->clear();
    lblPasswordNote->setText(QStringLiteral("注：会员卡初始密码为 ") +
                             (DM_Member ? DM_Member->DefaultCardPassword() : QString()));
    lbl_CheckCardNo->clear();

    DBCBEh_SaleType->setCurrentIndex(saleType - 1);
    if (m_input.cardId != 0) {
        fram_MemberCardNO1->SetCardNO(m_input.cardNo);
        int at = C_CardType->findData(m_input.cardTypeId);
        // The card's own type may be absent from the offered list. It is added so that the box can
        // show it; with index -1, collect would set the type id to 0.
        if (at < 0) {
            C_CardType->addItem(m_input.cardTypeName, m_input.cardTypeId);
            at = C_CardType->count() - 1;
        }
        C_CardType->setCurrentIndex(at);
        DBNEh_Discount->setValue(m_input.discount);
        DBNEh_Credit->setValue(int(m_input.credit.toDouble()));
        DBNEh_TimeMoney->setText(m_input.timeMoney.toString());
        DBNEh_TimeRate->setText(QString::number(m_input.timeRate));
        DBNEh_Time->setText(QString::number(audit.times));
        // No valid end date becomes the minimum date, which the field shows as blank and collect
        // turns back into none.
        C_LiftTerminateTime->setDate(m_input.validity.isValid() ? m_input.validity.date()
                                                                : C_LiftTerminateTime->minimumDate());
        DBEh_Remark->setText(m_input.remark);
    } else {
        // Start values of a new card: no type, discount factor 1, no credit and no end date.
        // ApplyCardType further down overwrites those that a preset type defines.
        C_CardType->setCurrentIndex(-1);
        DBNEh_Discount->setValue(1);
        DBNEh_Credit->setValue(0);
        DBNEh_TimeMoney->clear();
        DBNEh_TimeRate->clear();
        DBNEh_Time->clear();
        C_LiftTerminateTime->setDate(C_LiftTerminateTime->minimumDate());
        DBEh_Remark->clear();
    }
    lblCreateMan->setText(audit.createMan);
    lblEditMan->setText(audit.editMan);
    lblCreateTime->setText(timeText(audit.createTime));
    lblEditTime->setText(timeText(audit.editTime));
    layoutPanels();
    if (m_input.cardId == 0 && cardTypeId != 0) {
        // Selecting by code does not emit activated, so the terms of the preset type are applied
        // by the call that follows.
        C_CardType->setCurrentIndex(C_CardType->findData(cardTypeId));
        ApplyCardType(cardTypeId);
    }
    fram_MemberCardNO1->SetFocus();
    // From here on changes refresh the commission base; the one call below makes up for those held
    // back during the load.
    m_active = true;
    RefreshGainBase();
}

void TFram_MemberCardInfo::layoutPanels()
{
    const bool issuing = Issuing();
    const int saleType = m_input.saleType;
    // Both amounts need the top-up permission. The credited amount can be typed for sale type 1
    // only; for type 2 it follows the paid one, and for type 3 both are locked.
    cxCE_FUNDMoney->setEnabled(m_topUpAllowed);
    cxCE_AccountMoney->setEnabled(m_topUpAllowed && saleType == 1);
    if (saleType == 3) {
        cxCE_FUNDMoney->setEnabled(false);
        cxCE_AccountMoney->setEnabled(false);
    }
    pnl_Credit->setVisible(saleType == 1);
    pnl_TimeRate->setVisible(saleType == 2);
    // The remaining count makes sense for a stored count card only: issuing one shows the rate row
    // without it, editing one shows both.
    pnl_Time->setVisible(!issuing && saleType == 2);
    btnCheckCardNO->setVisible(issuing);
    pnl_NewCard->setVisible(issuing);
    grp_Emp->setVisible(issuing);
    const bool points = saleType == 1 && DM_Member && DM_Member->CanGivePointsOnTopUp();
    // collect reads this field whether or not it is visible, so a hidden one must be empty or old
    // bonus points would be saved.
    if (!points)
        DBNEh_AddDesc->clear();
    DBNEh_AddDesc->setVisible(points);
    m_addDescLabel->setVisible(points);
    rbNewCard->setChecked(m_gainKind == 1);
    rbSaveMoney->setChecked(m_gainKind == 2);
    // At least as wide as the panels shown need.
    layout()->activate();
    // The layout was activated just before so that its minimum size reflects the panels now shown.
    // The fixed widths are lower bounds: if the panels need 700 while issuing, 700 is used instead
    // of 620.
    setMinimumWidth(qMax(issuing ? 620 : 440, layout()->minimumSize().width()));
}

void TFram_MemberCardInfo::SetReadOnly(bool readOnly)
{
    // The flag also stops Save and the handling of a card type choice, so the lock does not rest
    // on the widgets alone.
    m_readOnly = readOnly;
    fram_MemberCardNO1->SetReadOnly(readOnly);
    Fram_SelFundModeSet1->SetReadOnly(readOnly);
    const QString style = readOnly ? kInfoBk : QString();
    // The remaining count is absent because it is read-only from the start, and the commission
    // base because RefreshGainBase sets its state.
    for (QLineEdit* e : {DBNEh_TimeMoney, DBNEh_TimeRate, cxCE_FUNDMoney, cxCE_AccountMoney, DBNEh_AddDesc,
                         DBEh_Remark, DBEh_Password, DBEh_Password_Re}) {
        e->setReadOnly(readOnly);
        e->setStyleSheet(style);
    }
    for (QAbstractSpinBox* s :
         std::initializer_list<QAbstractSpinBox*>{DBNEh_Discount, DBNEh_Credit, C_LiftTerminateTime}) {
        s->setReadOnly(readOnly);
        s->setStyleSheet(style);
    }
    // A combo box has no read-only state, so these are disabled instead.
    C_CardType->setEnabled(!readOnly);
    C_PayMode->setEnabled(!readOnly);
}

// Writes the verdict on the typed card number under it and returns whether the number may be used.
// With check false, any number that is not blank passes without a lookup; a blank one fails either
// way.
bool TFram_MemberCardInfo::ShowCardNoCheck(bool check, bool showOk)
{
    const QString no = fram_MemberCardNO1->CardNO();
    bool free = false;
    if (no.trimmed().isEmpty()) {
        lbl_CheckCardNo->setStyleSheet(QStringLiteral("color: red"));
        lbl_CheckCardNo->setText(QStringLiteral("卡号不能为空!"));
    } else if ((free = !check || IsCardNoFree(m_input.cardId, no))) {
        lbl_CheckCardNo->setStyleSheet(QStringLiteral("color: blue"));
        // With showOk false a good number just clears the note, which also removes an earlier red
        // one.
        lbl_CheckCardNo->setText(showOk ? QStringLiteral("卡号可以使用!") : QString());
    } else {
        lbl_CheckCardNo->setStyleSheet(QStringLiteral("color: red"));
        lbl_CheckCardNo->setText(QStringLiteral("卡号已被使用,请输入新卡号!"));
    }
    return free;
}

// Moves the user on after a card was put in: to the card type when it was taken, otherwise to the
// password if the number is free, or back to the number if it is not.
void TFram_MemberCardInfo::AfterInsertCard(bool taken)
{
    if (taken) {
        // The password entered on the device fills the masked edits only.
        DBEh_Password->setText(fram_MemberCardNO1->Password());
        // Both edits get the same text, so the comparison of password and confirmation holds
        // without typing.
        DBEh_Password_Re->setText(fram_MemberCardNO1->Password());
        C_CardType->setFocus();
        C_CardType->showPopup();
        return;
    }
    DBEh_Password->clear();
    DBEh_Password_Re->clear();
    if (IsCardNoFree(m_input.cardId, fram_MemberCardNO1->CardNO()))
        DBEh_Password->setFocus();
    else
        fram_MemberCardNO1->SetFocus();
}

// Copies the terms of a card type into m_input and the fields. When the type yields no terms, both
// stay as they were, and collect then notices that the box and m_input differ.
void TFram_MemberCardInfo::ApplyCardType(int cardTypeId)
{
    try {
        TCardTypeTerms terms;
        if (!TMemberCardIssue::ApplyCardType(cardTypeId, DMSys->GetNow(), terms))
            return;
        m_input.cardTypeId = terms.id;
        m_input.cardTypeCode = terms.code;
        m_input.cardTypeName = terms.name;
        if (Issuing()) {
            // Kept apart from the amount fields because RefreshGainBase may need it after the user
            // has changed the paid amount.
            m_baseValue = terms.baseValue;
            // A base value of 100 fills both amounts with 100; a base value of 0 leaves whatever
            // has been typed.
            if (terms.baseValue > Money()) {
                cxCE_FUNDMoney->setText(terms.baseValue.toString());
                cxCE_AccountMoney->setText(terms.baseValue.toString());
            }
        }
        DBNEh_Discount->setValue(terms.discount);
        DBCBEh_SaleType->setCurrentIndex(m_input.saleType - 1);
        C_LiftTerminateTime->setDate(terms.validity.isValid() ? terms.validity.date()
                                                              : C_LiftTerminateTime->minimumDate());
        // collect sets this again from the date field, so an end date edited afterwards takes
        // precedence.
        m_input.validity = terms.validity;
        if (m_input.saleType == 2) {
            DBNEh_TimeMoney->setText(terms.timeMoney.toString());
            DBNEh_TimeRate->setText(QString::number(terms.timeRate));
        }
        // The top-up choices are set up again for the new type.
        Fram_SelFundModeSet1->Init(m_input.cardId, m_input.saleType, terms.id);
        RefreshGainBase();
    } catch (const std::exception& e) {
        // This runs from a signal handler, and an exception must not escape through Qt's event
        // loop, so it ends as a message.
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
}

// Takes over the amounts of a chosen top-up mode, where the credit may differ from the payment,
// for example 500 paid and 550 credited. The mode id is not needed here, since collect takes the
// chosen lines from the frame.
void TFram_MemberCardInfo::SetTopUpAmounts(int fundModeId, Money paid, Money total)
{
    Q_UNUSED(fundModeId);
    cxCE_FUNDMoney->setText(paid.toString());
    cxCE_AccountMoney->setText(total.toString());
    RefreshGainBase();
}

// Typing 300 as paid sets the credited amount to 300 too, replacing a different figure entered
// earlier. To credit another amount, the user has to fill that field after the paid one. Sale type
// 3 leaves it untouched.
void TFram_MemberCardInfo::paidChanged()
{
    if (m_input.saleType != 3)
        cxCE_AccountMoney->setText(cxCE_FUNDMoney->text());
    RefreshGainBase();
}

// Derives the amount the commission is reckoned on. Each run overwrites a base typed by hand, so a
// call belongs only where the paid amount, the card type or the commission kind has changed.
void TFram_MemberCardInfo::RefreshGainBase()
{
    if (!m_active)
        return;
    // The type's base value counts only for the new-card commission on sale types 1 and 2 with the
    // setting on. With a base value of 200 and 150 paid, the field then shows 200 and is locked;
    // otherwise it shows 150 and can be edited.
    const bool faceValue = m_gainKind == 1 && (m_input.saleType == 1 || m_input.saleType == 2) &&
                           DM_Employee && DM_Employee->CreateCardGainBaseOFV();
    cxCE_GainBase->setReadOnly(faceValue);
    cxCE_GainBase->setStyleSheet(faceValue ? kInfoBk : QString());
    Money paid;
    moneyOf(cxCE_FUNDMoney, paid);
    cxCE_GainBase->setText((faceValue ? m_baseValue : paid).toString());
}

// Looks up by the type id in m_input, not by the box, so the answer fits the chosen type only once
// ApplyCardType has taken it over.
void TFram_MemberCardInfo::GetEmployeeGainRate(int employeeId, double& rate, Money& fixedAmount) const
{
    dm_DAO->GetEmployeeCardTypeGain(m_input.cardTypeId, employeeId, m_gainKind, &rate, &fixedAmount);
}

// Moves the form into m_input, the one record that validation and saving look at. It runs before
// both, so edits made after a Validate still reach the save.
void TFram_MemberCardInfo::collect()
{
    m_input.cardNo = fram_MemberCardNO1->CardNO();
    if (C_CardType->currentIndex() >= 0) {
        const int type = C_CardType->currentData().toInt();
        // The two differ when ApplyCardType did not take the chosen type over. The code and name
        // are then read again so that they match the id, which is taken from the box in either
        // case.
        if (type != m_input.cardTypeId) {
            TCardTypeTerms terms;
            if (TMemberCardIssue::ApplyCardType(type, DMSys->GetNow(), terms)) {
                m_input.cardTypeCode = terms.code;
                m_input.cardTypeName = terms.name;
            }
            m_input.cardTypeId = type;
        }
    } else {
        // With no type chosen the id becomes 0, so a type applied earlier does not linger in the
        // record.
        m_input.cardTypeId = 0;
    }
    m_input.discount = DBNEh_Discount->value();
    m_input.credit = Money::fromInt(DBNEh_Credit->value());
    m_input.timeMoney = FieldInput::Money2(DBNEh_TimeMoney, QStringLiteral("次数比(元)"));
    m_input.timeRate = FieldInput::Number(DBNEh_TimeRate, QStringLiteral("次数比(次)"), {0, 99999});
    // The minimum date gives an invalid time, meaning no end; any other date becomes the start of
    // that day, so 2030-05-01 is stored as that date at 00:00.
    m_input.validity = C_LiftTerminateTime->date() == C_LiftTerminateTime->minimumDate()
                           ? QDateTime()
                           : C_LiftTerminateTime->date().startOfDay();
    m_input.remark = DBEh_Remark->text();
    m_input.password = DBEh_Password->text();
    m_input.passwordConfirm = DBEh_Password_Re->text();
    // The flag tells an empty field from a typed zero: empty gives false and 0, while "0" gives
    // true and 0.
    m_input.hasPaid = typedMoney(cxCE_FUNDMoney, QStringLiteral("存款实收"), m_input.paid);
    m_input.hasCredited = typedMoney(cxCE_AccountMoney, QStringLiteral("充值金额"), m_input.credited);
    m_input.payMode = C_PayMode->currentData().toInt();
    m_input.hasBonusPoints = typedMoney(DBNEh_AddDesc, QStringLiteral("送积分"), m_input.bonusPoints);
    m_input.depositLines = Fram_SelFundModeSet1->Lines();
    m_input.gainKind = m_gainKind;
    // The result is not needed, because an empty base is simply 0.
    typedMoney(cxCE_GainBase, QStringLiteral("提成基数"), m_input.gainBase);
    // The grid hands its employees over afresh before each save.
    m_gains.clear();
    // The commission group is shown only when issuing; for a stored card the list of gains stays
    // empty.
    if (Issuing())
        frm_MultiPersGain1->EmitEmployeeGains();
    m_input.gains = m_gains;
    // The same key goes to a different field by case: as the key of a card being issued, or as the
    // new key of one that exists.
    if (Issuing())
        m_input.safeKey = m_newSafeKey;
    else
        m_input.newSafeKey = m_newSafeKey;
}

// Checks the form as it stands without saving, and brings the user to the cause of two known
// refusals. The exception is passed on in each case, so showing its message is left to the caller.
void TFram_MemberCardInfo::Validate()
{
    collect();
    try {
        TMemberCardIssue::Validate(m_input);
    } catch (const std::exception& e) {
        // Refusals are told apart by their text. The strings compared here must stay identical to
        // those TMemberCardIssue raises, or the note and the focus change no longer happen.
        const QString text = ErrorText(e);
        if (text == TMemberCardIssue::CardNoTakenText(m_input.cardNo))
            ShowCardNoCheck(true, false);
        if (text == QStringLiteral("两次输入密码不一致"))
            DBEh_Password->setFocus();
        throw;
    }
}

// Saves the form and returns the card id from TMemberCardIssue, or 0 at once for a read-only form.
// message is emptied first, so no text from an earlier save remains; failures leave as exceptions.
int TFram_MemberCardInfo::Save(QString& message)
{
    message.clear();
    if (m_readOnly)
        return 0;
    collect();
    // On a count card the credited field cannot be typed in, so the paid amount is used whatever
    // that field holds.
    if (m_input.saleType == 2)
        m_input.credited = m_input.paid;
    // Taken before the save, so that the catch block judges by how the form stood when the save
    // began.
    const bool issuing = Issuing();
    int id = 0;
    try {
        id = TMemberCardIssue::Save(m_input, m_loadedCardTypeId, AdminCheck, message);
    } catch (...) {
        // The save reads the number again: taken meanwhile (on another
        // workstation), the note under it says so rather than what the
        // check before found.
        if (issuing && m_input.cardId == 0 && !IsCardNoFree(0, m_input.cardNo))
            ShowCardNoCheck(true, false);
        throw;
    }
    // Reached only when the save did not raise. A second save from the same form then starts from
    // the type just stored, not from the one first loaded.
    m_loadedCardTypeId = m_input.cardTypeId;
    return id;
}
