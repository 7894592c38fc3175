/*
 * Runs the card operations on one member card in a modal dialog that shows one page of eight. A
 * card enters by typed number, reader, list pick, fingerprint or safe key, and its row sits in
 * m_card, which the information panel, the package button and the operations read. An operation
 * button goes through RunOperation, which first has EnsureCardLoaded match the row to the typed
 * number, then calls the matching Do method and resets the window on success. Two flags,
 * m_fingerprintVerified and m_loadedWithoutPassword, record that a card came in without its
 * password, so a later change of number withdraws that access. Hooks in links() supply the card
 * list, the points frame and the content of the deposit and withdrawal pages.
 */
#include "cards/ui/frmMemberCardManage.h"

#include "cards/CardPasswords.h"
#include "cards/CardPoints.h"
#include "cards/MemberCardManage.h"
#include "cards/ui/fm_AvailableCardAccountBalance.h"
#include "cards/ui/fram_MemberCardNO.h"
#include "cards/ui/frmInputMemberCardSafe.h"
#include "cards/ui/frmMemberCardManageList.h"
#include "cards/ui/frmMemberCardPSWSafe.h"
#include "cards/ui/frmMemberCardSel.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Money.h"
#include "core/WriteChecks.h"
#include "devices/ui/fm_EnrollSearch.h"
#include "members/DM_Member.h"
#include "members/MemberController.h"
#include "members/MemoryTable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// One row per page. The texts are UTF-8 and go through QString::fromUtf8 before they are shown.
struct PageSpec
{
    int windowId;
    const char* tab;
    const char* suffix;
};

// Pages 1..8.
const PageSpec kPages[] = {
    {306, "存款", "-存款"},         {307, "取款", "-取款"},         {304, "挂失", "-挂失"},
    {311, "激活", "-激活"},         {303, "换卡", "-换卡"},         {305, "退卡", "-退卡"},
    {309, "修改密码", "-修改密码"}, {802, "积分兑换", "-兑换积分"},
};

// kWrongNumber is also compared with the message of FindCardBySafeKey in ForgotPassword, so a
// change of its wording there or here stops the focus from returning to the number.
const char kUsedNumber[] = "该卡号已经被使用，请重新输入未使用的卡号！";
const char kWrongNumber[] = "会员卡号输入不正确,请重试";

// An empty text shows nothing, so callers can hand over a message without testing it first.
void sayMemberCardManage(const QString& text)
{
    if (!text.isEmpty())
        Messenger().showMessage(text);
}

// A value of a name=value text whose pairs are separated by ';' or line
// breaks (values may be URL-encoded).
QString pickValue(const QString& text, const QString& name)
{
    // The loop does not stop at a match, so with a repeated name the last value wins. The split
    // comes before the decoding, so a value holding ';' must arrive encoded:
    // "CardID=5;CardNO=A%3B1" gives "A;1" for CardNO.
    QString found;
    for (const QString& piece :
         text.split(QRegularExpression(QStringLiteral("[;\r\n]+")), Qt::SkipEmptyParts)) {
        // A piece with no '=' gives -1 and one that starts with '=' gives 0; both are skipped
        // because they carry no name.
        const int eq = piece.indexOf(QLatin1Char('='));
        if (eq > 0 && piece.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            found = QUrl::fromPercentEncoding(piece.mid(eq + 1).trimmed().toUtf8());
    }
    return found;
}

// Null stays blank instead of becoming a zero amount, so the panel tells "no value" from a real 0.
QString money(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    // Rounded as money rounds (half away from zero), never as the binary
    // number behind it happens to fall.
    return QStringLiteral("￥") + Money::fromVariant(v).toGroupedString(2);
}

QString number(const QVariant& v)
{
    // Twelve significant digits without padding zeros: 0.85 shows as "0.85" and 100.0 as "100".
    // Null gives an empty text.
    return v.isNull() || !v.isValid() ? QString() : QString::number(v.toDouble(), 'g', 12);
}

} // namespace

// One set of hooks shared by every window of this class, created on first use. The constructor
// reads PickCard, CreatePointsFrame and BuildPage, so these must be assigned before a window is
// created; setting them later does not change one that is already built.
TfrmMemberCardManage::Links& TfrmMemberCardManage::links()
{
    static Links l;
    return l;
}

// Pages count from 1 and the table from 0, so page 5 reads kPages[4] and gives 303. A page outside
// 1 to 8 gives 0.
int TfrmMemberCardManage::WindowIdOfPage(int page)
{
    return page >= 1 && page <= 8 ? kPages[page - 1].windowId : 0;
}

// The reverse search of WindowIdOfPage: 303 is found at index 4 and gives page 5. An unknown
// window id gives 0, which the constructor would turn into page 1.
int TfrmMemberCardManage::PageOfWindowId(int windowId)
{
    for (int page = 1; page <= 8; ++page)
        if (kPages[page - 1].windowId == windowId)
            return page;
    return 0;
}

// Blocks until the dialog closes. Read-only is set before exec, because the first show already
// runs the reset that enables or disables the forgotten-password button from m_readOnly.
void TfrmMemberCardManage::OpenOperation(int page, const QString& cardNo, QWidget* parent, bool readOnly)
{
    TfrmMemberCardManage window(page, cardNo, parent);
    window.SetReadOnly(readOnly);
    window.exec();
}

// The page is clamped into 1 to 8, so 0 opens the deposit page and 9 the points page. The card
// number is only remembered here; showEvent enters it once the window is visible and reset.
TfrmMemberCardManage::TfrmMemberCardManage(int page, const QString& cardNo, QWidget* parent)
    : QDialog(parent), m_page(qBound(1, page, 8)), m_initialCardNo(cardNo)
{
    setObjectName(QStringLiteral("frmMemberCardManage"));
    setWindowTitle(QStringLiteral("会员卡管理") + QString::fromUtf8(kPages[m_page - 1].suffix));
    m_card = TDM_Member::NewCardTable(this);

    auto* root = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);

    // The card entry panel.
    auto* entry = new QGroupBox(QStringLiteral("会员卡"), this);
    entry->setObjectName(QStringLiteral("grpCardEntry"));
    auto* entryLayout = new QGridLayout(entry);
    fram_MemberCardNO1 = new Tfram_MemberCardNO(entry);
    fram_MemberCardNO1->setObjectName(QStringLiteral("fram_MemberCardNO1"));
    entryLayout->addWidget(new QLabel(QStringLiteral("会员卡号"), entry), 0, 0);
    entryLayout->addWidget(fram_MemberCardNO1, 0, 1, 1, 2);
    btnFindMember = new QPushButton(QStringLiteral("选　择"), entry);
    btnFindMember->setObjectName(QStringLiteral("btnFindMember"));
    btnMemberEnroll = new QPushButton(QStringLiteral("会员指纹"), entry);
    btnMemberEnroll->setObjectName(QStringLiteral("btnMemberEnroll"));
    entryLayout->addWidget(btnFindMember, 1, 1);
    entryLayout->addWidget(btnMemberEnroll, 1, 2);
    lblOldPsw = new QLabel(QStringLiteral("密　　码"), entry);
    DBEh_OldPsw = new QLineEdit(entry);
    DBEh_OldPsw->setObjectName(QStringLiteral("DBEh_OldPsw"));
    DBEh_OldPsw->setEchoMode(QLineEdit::Password);
    btnFindCardNO = new QPushButton(QStringLiteral("验  证"), entry);
    btnFindCardNO->setObjectName(QStringLiteral("btnFindCardNO"));
    entryLayout->addWidget(lblOldPsw, 2, 0);
    entryLayout->addWidget(DBEh_OldPsw, 2, 1);
    entryLayout->addWidget(btnFindCardNO, 2, 2);
    btnPublicCardBalance = new QPushButton(QStringLiteral("套餐卡余额"), entry);
    btnPublicCardBalance->setObjectName(QStringLiteral("btnPublicCardBalance"));
    entryLayout->addWidget(btnPublicCardBalance, 3, 1, 1, 2);
    entryLayout->setRowStretch(4, 1);
    body->addWidget(entry);

    auto* right = new QVBoxLayout;
    auto* info = new QGroupBox(QStringLiteral("会员卡信息"), this);
    info->setObjectName(QStringLiteral("grpCardInfo"));
    buildCardInfo(info);
    right->addWidget(info);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // All eight pages are built although one is shown. ClearInputs and SetReadOnly use the fields
    // and buttons of the exchange and password pages without a null test, whichever page is open.
    for (int p = 1; p <= 8; ++p) {
        QWidget* tab = buildPage(p);
        m_pages.insert(p, tab);
        PageControl1->addTab(tab, QString::fromUtf8(kPages[p - 1].tab));
    }
    right->addWidget(PageControl1, 1);
    body->addLayout(right, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnClose = new QPushButton(QStringLiteral("关闭(&X)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(btnClose);
    root->addLayout(bottom);
    // A push button in a QDialog is auto-default, so Enter in an edit field would click one of
    // them. The loop stands after the pages are added to the tab widget, because findChildren sees
    // only buttons that are already inside the window.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    const bool protection = DM_Member && DM_Member->NeedCardPasswordProtection();
    btn_ForgetPSW->setVisible(protection);
    btn_PSWSafe->setVisible(protection);
    // Read once, at construction. Without the hook the button stays disabled, and PickCardFromList
    // returns at once.
    btnFindMember->setEnabled(bool(links().PickCard));

    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFindMember, &QPushButton::clicked, this, &TfrmMemberCardManage::PickCardFromList);
    connect(btnMemberEnroll, &QPushButton::clicked, this, &TfrmMemberCardManage::FindCardByFingerprint);
    connect(btnFindCardNO, &QPushButton::clicked, this, &TfrmMemberCardManage::VerifyPassword);
    connect(btnPublicCardBalance, &QPushButton::clicked, this, &TfrmMemberCardManage::ShowPackageBalance);
    DBEh_OldPsw->installEventFilter(this);

    // A new number ends what the fingerprint proved, and a card opened without its password is
    // closed, so the access cannot pass to another number. A card opened with its password stays
    // in m_card; EnsureCardLoaded catches the difference between the two numbers later.
    fram_MemberCardNO1->OnCardNOChange = [this](QObject*) {
        m_fingerprintVerified = false;
        if (m_loadedWithoutPassword)
            closeCard();
        EnablePasswordEntry(true);
    };
    // Loads the card straight from its number, but only on the deposit page and only when top-ups
    // need no password. On the other pages it returns, and the card waits for VerifyPassword or
    // for the operation itself.
    fram_MemberCardNO1->OnUpdateData = [this](QObject*) {
        if (m_page != PageDeposit || (DM_Member && DM_Member->NeedCardPasswordOnTopUp()))
            return;
        QString message;
        if (!LoadCardWithPassword(typedNumber(), QString(), message))
            sayMemberCardManage(message);
    };
    // When the card was taken, the password supplied by the frame is filled in and the focus moves
    // on; the card itself is not loaded here. Otherwise the old password and card are dropped, and
    // the focus goes to whichever of number and password is still to be entered.
    fram_MemberCardNO1->OnAfterInsertCard = [this](bool taken) {
        if (taken) {
            DBEh_OldPsw->setText(fram_MemberCardNO1->Password());
            DBEh_OldPsw->setFocus();
            focusNextFrom(DBEh_OldPsw);
            return;
        }
        DBEh_OldPsw->clear();
        closeCard();
        if (!typedNumber().isEmpty())
            DBEh_OldPsw->setFocus();
        else
            fram_MemberCardNO1->SetFocus();
    };
    fram_MemberCardNO1->OnLoadMemberCard = [this](int cardId) { return LoadCardById(cardId); };

    // Comes last, so that the hook receives a window whose entry panel, information panel and
    // callbacks already exist. Only the deposit and withdrawal pages are offered to it.
    if (links().BuildPage) {
        links().BuildPage(*this, PageDeposit, m_pages.value(PageDeposit));
        links().BuildPage(*this, PageWithdrawal, m_pages.value(PageWithdrawal));
    }
    resize(900, 560);
}

TfrmMemberCardManage::~TfrmMemberCardManage() = default;

// Creates the read-only fields and files them in m_info under the column name; showCard looks them
// up by the same names, so a name changed here must change there too. Among these columns CardID
// is captioned as the identity card number, while the card's own id is read from ID.
void TfrmMemberCardManage::buildCardInfo(QGroupBox* box)
{
    auto* grid = new QGridLayout(box);
    auto field = [&](const char* caption, const char* name, int row, int column, int span = 1) {
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("DBE_") + QLatin1String(name));
        edit->setReadOnly(true);
        // Without a focus policy the field is left out of the Tab order and is passed over by
        // focusNextFrom.
        edit->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(new QLabel(QString::fromUtf8(caption), box), row, column * 2);
        // Each field takes two grid columns, label and edit. With column 0 and span 3 the label is
        // in column 0 and the edit covers 3 * 2 - 1 = 5 columns, 1 to 5, the full width of three
        // fields.
        grid->addWidget(edit, row, column * 2 + 1, 1, span * 2 - 1);
        m_info.insert(QLatin1String(name), edit);
        return edit;
    };
    field("顾客编码", "MemberCode", 0, 0);
    field("姓　　名", "MemberName", 0, 1);
    field("性　　别", "Sex", 0, 2);
    field("身份证号", "CardID", 1, 0);
    field("生　　日", "Birth", 1, 1);
    DBCB_IsCNBirth = new QCheckBox(QStringLiteral("农历"), box);
    DBCB_IsCNBirth->setObjectName(QStringLiteral("DBCB_IsCNBirth"));
    DBCB_IsCNBirth->setEnabled(false);
    grid->addWidget(DBCB_IsCNBirth, 1, 4);
    field("联系电话", "Tel", 2, 0);
    field("移动电话", "MobilePhone", 2, 1);
    field("地　　址", "Address", 3, 0, 3);
    field("备　　注", "Remark", 4, 0, 3);
    field("会员卡类型", "CardTypeName", 5, 0);
    field("折　　扣", "Discount", 5, 1);
    field("信用额度", "Credit", 5, 2);
    field("消费方式", "SaleType", 6, 0);
    field("次 数 比", "TimeRatio", 6, 1);
    field("剩余次数", "Time", 6, 2);
    field("余　　额", "Balance", 7, 0);
    field("可取金额", "FundSurplus2", 7, 1);
    field("积　　分", "JF", 7, 2);
    field("状　　态", "Status", 8, 0, 2);
    QFont bold = m_info.value(QStringLiteral("Balance"))->font();
    bold.setBold(true);
    for (const char* name : {"Balance", "FundSurplus2"})
        m_info.value(QLatin1String(name))->setFont(bold);
}

// Binds a button to one Do method. The click goes through RunOperation, so the method may count on
// a loaded card that matches the typed number. The button also joins m_operationButtons, which is
// how SetReadOnly reaches it.
QPushButton* TfrmMemberCardManage::operationButton(QWidget* parent, const char* name, const QString& caption,
                                                   bool (TfrmMemberCardManage::*operation)(QString&))
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumWidth(110);
    m_operationButtons.append(button);
    connect(button, &QPushButton::clicked, this, [this, button, operation] {
        RunOperation(button, [this, operation](QString& m) { return (this->*operation)(m); });
    });
    return button;
}

// Returns a tab without a parent; adding it to PageControl1 gives it one. Widgets needed by other
// methods are kept in members, the rest belong to the tab.
QWidget* TfrmMemberCardManage::buildPage(int page)
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet%1").arg(page));
    auto* layout = new QVBoxLayout(tab);
    auto buttonRow = [&](std::initializer_list<QPushButton*> buttons) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        for (QPushButton* b : buttons)
            row->addWidget(b);
        layout->addLayout(row);
    };
    switch (page) {
    case PageLoss:
        btnLossCard =
            operationButton(tab, "btnLossCard", QStringLiteral("挂  失"), &TfrmMemberCardManage::DoLoss);
        layout->addStretch();
        buttonRow({btnLossCard});
        break;
    case PageActivate:
        btnActivation = operationButton(tab, "btnActivation", QStringLiteral("激  活"),
                                        &TfrmMemberCardManage::DoActivate);
        layout->addStretch();
        buttonRow({btnActivation});
        break;
    case PageExchange: {
        auto* grid = new QGridLayout;
        C_NewCardNO = new QLineEdit(tab);
        C_NewCardNO->setObjectName(QStringLiteral("C_NewCardNO"));
        btnCheckCardNO = new QPushButton(QStringLiteral("检查卡号"), tab);
        btnCheckCardNO->setObjectName(QStringLiteral("btnCheckCardNO"));
        lblCheckCardNO = new QLabel(tab);
        lblCheckCardNO->setObjectName(QStringLiteral("lblCheckCardNO"));
        C_NewPsw = new QLineEdit(tab);
        C_NewPsw->setObjectName(QStringLiteral("C_NewPsw"));
        C_NewPswRe = new QLineEdit(tab);
        C_NewPswRe->setObjectName(QStringLiteral("C_NewPswRe"));
        C_NewPsw->setEchoMode(QLineEdit::Password);
        C_NewPswRe->setEchoMode(QLineEdit::Password);
        grid->addWidget(new QLabel(QStringLiteral("新 卡 号"), tab), 0, 0);
        grid->addWidget(C_NewCardNO, 0, 1);
        grid->addWidget(btnCheckCardNO, 0, 2);
        grid->addWidget(lblCheckCardNO, 1, 1, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("新卡密码"), tab), 2, 0);
        grid->addWidget(C_NewPsw, 2, 1);
        grid->addWidget(new QLabel(QStringLiteral("确认密码"), tab), 3, 0);
        grid->addWidget(C_NewPswRe, 3, 1);
        layout->addLayout(grid);
        layout->addStretch();
        btnChangeCard = operationButton(tab, "btnChangeCard", QStringLiteral("换  卡"),
                                        &TfrmMemberCardManage::DoExchange);
        buttonRow({btnChangeCard});
        connect(btnCheckCardNO, &QPushButton::clicked, this, [this] { ShowNewCardNoCheck(true); });
        // editingFinished also comes when the focus leaves the field. An empty field is passed
        // over, so walking through the page does not raise the "must not be empty" note; the check
        // button does report it.
        connect(C_NewCardNO, &QLineEdit::editingFinished, this, [this] {
            if (!C_NewCardNO->text().isEmpty())
                ShowNewCardNoCheck(true);
        });
        break;
    }
    case PageReturn:
        btnWithDrawalCard = operationButton(tab, "btnWithDrawalCard", QStringLiteral("退  卡"),
                                            &TfrmMemberCardManage::DoReturn);
        layout->addStretch();
        buttonRow({btnWithDrawalCard});
        break;
    case PagePassword: {
        auto* grid = new QGridLayout;
        auto* hint = new QLabel(tab);
        hint->setObjectName(QStringLiteral("lblDefaultPassword"));
        if (DM_Member)
            hint->setText(QStringLiteral("会员卡初始密码为") + DM_Member->DefaultCardPassword());
        QPalette fuchsia = hint->palette();
        fuchsia.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0xFF));
        hint->setPalette(fuchsia);
        C_NewPsw2 = new QLineEdit(tab);
        C_NewPsw2->setObjectName(QStringLiteral("C_NewPsw2"));
        C_NewPswRe2 = new QLineEdit(tab);
        C_NewPswRe2->setObjectName(QStringLiteral("C_NewPswRe2"));
        C_NewPsw2->setEchoMode(QLineEdit::Password);
        C_NewPswRe2->setEchoMode(QLineEdit::Password);
        grid->addWidget(hint, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("新密码"), tab), 1, 0);
        grid->addWidget(C_NewPsw2, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("确认密码"), tab), 2, 0);
        grid->addWidget(C_NewPswRe2, 2, 1);
        layout->addLayout(grid);
        layout->addStretch();
        btnEditPsw = operationButton(tab, "btnEditPsw", QStringLiteral("修改密码"),
                                     &TfrmMemberCardManage::DoChangePassword);
        // These two buttons are not made by operationButton, because they must work outside
        // RunOperation: a forgotten password could not pass its card check. Their handlers
        // therefore test m_readOnly themselves.
        btn_ForgetPSW = new QPushButton(QStringLiteral("忘记密码"), tab);
        btn_ForgetPSW->setObjectName(QStringLiteral("btn_ForgetPSW"));
        btn_PSWSafe = new QPushButton(QStringLiteral("设置会员卡密码保护"), tab);
        btn_PSWSafe->setObjectName(QStringLiteral("btn_PSWSafe"));
        buttonRow({btn_PSWSafe, btn_ForgetPSW, btnEditPsw});
        connect(btn_ForgetPSW, &QPushButton::clicked, this, &TfrmMemberCardManage::ForgotPassword);
        connect(btn_PSWSafe, &QPushButton::clicked, this, &TfrmMemberCardManage::SetPasswordProtection);
        break;
    }
    case PagePoints: {
        auto* group = new QGroupBox(tab);
        group->setObjectName(QStringLiteral("grpCentConvert"));
        auto* groupLayout = new QVBoxLayout(group);
        // Without the hook the group stays empty, and DoPointsExchange answers that the exchange
        // is not available.
        if (links().CreatePointsFrame) {
            m_pointsFrame = links().CreatePointsFrame(group);
            groupLayout->addWidget(m_pointsFrame);
        }
        layout->addWidget(group, 1);
        btnCentConvert = operationButton(tab, "btnCentConvert", QStringLiteral("确定兑换积分"),
                                         &TfrmMemberCardManage::DoPointsExchange);
        buttonRow({btnCentConvert});
        break;
    }
    default:
        // The deposit and withdrawal pages are filled by Links::BuildPage.
        break;
    }
    return tab;
}

// Qt sends a show event again when a minimised window is restored, so m_shown limits the setup to
// the first one; otherwise the card and the typed inputs would be lost. The reset runs before the
// initial number is entered, and SetupPage before the test of the password box, whose visibility
// it decides.
void TfrmMemberCardManage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    ResetWindow();
    SetupPage();
    btnMemberEnroll->setVisible(DMSys && DMSys->GetEnrollEnabled());
    btnMemberEnroll->setEnabled(DMSys && DMSys->IsEnrollAvailable());
    if (!m_initialCardNo.isEmpty()) {
        // The card asked for: its password next, or loaded at once where
        // the page takes a card without one (as the number typed would).
        fram_MemberCardNO1->SetCardNO(m_initialCardNo);
        // isVisible is true only while the window itself is showing, which is why this choice is
        // made here and not in the constructor. With the password box hidden, OnUpdateData is
        // called by hand to load the card.
        if (DBEh_OldPsw->isEnabled() && DBEh_OldPsw->isVisible())
            DBEh_OldPsw->setFocus();
        else if (fram_MemberCardNO1->OnUpdateData)
            fram_MemberCardNO1->OnUpdateData(fram_MemberCardNO1);
    } else {
        fram_MemberCardNO1->SetFocus();
    }
}

// Hides the seven other tabs; page p has tab index p - 1. The password row disappears only on the
// deposit page when top-ups need no password, the same condition under which OnUpdateData loads a
// card by number alone.
void TfrmMemberCardManage::SetupPage()
{
    for (int p = 1; p <= 8; ++p)
        PageControl1->setTabVisible(p - 1, p == m_page);
    PageControl1->setCurrentIndex(m_page - 1);
    const bool password = m_page != PageDeposit || (DM_Member && DM_Member->NeedCardPasswordOnTopUp());
    lblOldPsw->setVisible(password);
    DBEh_OldPsw->setVisible(password);
    btnFindCardNO->setVisible(password);
}

QString TfrmMemberCardManage::typedNumber() const
{
    return fram_MemberCardNO1->CardNO();
}

// True for any row, also the one PickCardFromList adds without a card id. Code that needs a real
// card must test CardId as well.
bool TfrmMemberCardManage::CardLoaded() const
{
    return m_card->rowCount() > 0;
}

// Leaves the typed number, the password and m_fingerprintVerified alone. After a fingerprint
// search EnsureCardLoaded can therefore still load the card again without a password.
void TfrmMemberCardManage::closeCard()
{
    MemoryTable::Empty(m_card);
    m_loadedWithoutPassword = false;
    showCard();
}

// Blanks every field before filling, so nothing of the previous card remains when the new one has
// nulls or when no card is loaded.
void TfrmMemberCardManage::showCard()
{
    auto value = [this](const char* field) { return TMemberCardManage::Value(m_card, QLatin1String(field)); };
    for (auto it = m_info.begin(); it != m_info.end(); ++it)
        it.value()->clear();
    DBCB_IsCNBirth->setChecked(false);
    if (!CardLoaded())
        return;
    for (const char* name : {"MemberCode", "MemberName", "Sex", "CardID", "Birth", "Tel", "MobilePhone",
                             "Address", "Remark", "CardTypeName"})
        m_info.value(QLatin1String(name))->setText(value(name).toString());
    DBCB_IsCNBirth->setChecked(value("IsCNBirth").toInt() == 1);
    m_info.value(QStringLiteral("Discount"))->setText(number(value("Discount")));
    m_info.value(QStringLiteral("Credit"))->setText(number(value("Credit")));
    m_info.value(QStringLiteral("SaleType"))
        ->setText(TMemberCardManage::SaleTypeText(value("SaleType").toInt()));
    // Shown when either half is present: TimeMoney 100 with TimeRate 1 reads "100 元消费 1 次". A null
    // half leaves its place blank.
    if (!value("TimeMoney").isNull() || !value("TimeRate").isNull())
        m_info.value(QStringLiteral("TimeRatio"))
            ->setText(number(value("TimeMoney")) + QStringLiteral(" 元消费 ") + number(value("TimeRate")) +
                      QStringLiteral(" 次"));
    m_info.value(QStringLiteral("Time"))
        ->setText(value("Time").isNull() ? QString() : value("Time").toString());
    m_info.value(QStringLiteral("Balance"))->setText(money(value("Balance")));
    m_info.value(QStringLiteral("FundSurplus2"))->setText(money(value("FundSurplus2")));
    m_info.value(QStringLiteral("JF"))->setText(CardPointsText(value("JF")));
    // Only 1 reads as disabled. A null status with a reason converts to 0 and reads as enabled,
    // followed by the reason; with both null the field stays blank.
    if (!value("Status").isNull() || !value("StatusReason").isNull())
        m_info.value(QStringLiteral("Status"))
            ->setText((value("Status").toInt() == 1 ? QStringLiteral("禁用") : QStringLiteral("启用")) +
                      QStringLiteral("  ") + value("StatusReason").toString());
}

// The old card is closed before the check, so a refused password leaves no earlier card on the
// window for an operation to use. The result is true only when the number passed the check and the
// row was then loaded.
bool TfrmMemberCardManage::LoadCardWithPassword(const QString& number, const QString& password,
                                                QString& message)
{
    m_fingerprintVerified = false;
    closeCard();
    // False only on the deposit page when top-ups need no password. Elsewhere IsCardNoNotInReader
    // decides, and it gets the number as typed, while the check below gets its lookup form.
    const bool check = (m_page == PageDeposit && DM_Member && !DM_Member->NeedCardPasswordOnTopUp())
                           ? false
                           : DM_Member->IsCardNoNotInReader(number);
    const QString lookup = TCardPasswords::LookupNumber(number);
    int cardId = 0;
    if (DM_Member->CheckCardNoAndPassword(lookup, password, check, cardId, message))
        return LoadCardById(cardId);
    // No card id came back, so the status log for the number is opened. When the check refuses but
    // does set an id, the log is skipped and the message alone has to explain.
    if (cardId <= 0)
        TfrmMemberCardManageList::ShowCardStatusLog(lookup, 0, this);
    return false;
}

// Same path with the check switched off. Unlike LoadCardWithPassword it keeps
// m_fingerprintVerified, since EnsureCardLoaded calls it on the strength of that flag. Call it
// only after the holder was identified in another way.
bool TfrmMemberCardManage::LoadCardWithoutPassword(const QString& number, QString& message)
{
    closeCard();
    const QString lookup = TCardPasswords::LookupNumber(number);
    int cardId = 0;
    if (DM_Member->CheckCardNoAndPassword(lookup, QString(), false, cardId, message))
        return LoadCardById(cardId);
    if (cardId <= 0)
        TfrmMemberCardManageList::ShowCardStatusLog(lookup, 0, this);
    return false;
}

// Every full load ends here. m_loadedWithoutPassword is cleared, so a caller that skipped the
// password must set it after this call, as FindCardByFingerprint and ForgotPassword do. The panel
// and the page are refreshed even when the load fails, and the result is then false.
bool TfrmMemberCardManage::LoadCardById(int cardId)
{
    if (btn_PSWSafe)
        btn_PSWSafe->setEnabled(false);
    const bool loaded = TMemberCardManage::LoadCard(cardId, m_card);
    m_loadedWithoutPassword = false;
    showCard();
    PrepareLoadedCard();
    return cardId > 0 && loaded;
}

void TfrmMemberCardManage::PrepareLoadedCard()
{
    // ClearInputs also disables btn_PSWSafe, so it has to run before the password page part below,
    // which may enable the button again.
    if (!m_keepInputs)
        ClearInputs();
    // Sale type 3 is the one ShowPackageBalance accepts, so the button appears only for such a
    // card.
    const bool package = TMemberCardManage::Value(m_card, QStringLiteral("SaleType")).toInt() == 3;
    btnPublicCardBalance->setVisible(package);
    if (m_page == PagePassword && CardLoaded()) {
        const bool hasKey = !TMemberCardManage::Value(m_card, QStringLiteral("SafeKey")).toString().isEmpty();
        btn_PSWSafe->setEnabled(!hasKey && !m_readOnly);
        btn_PSWSafe->setText(hasKey ? QStringLiteral("已设置会员卡密码保护")
                                    : QStringLiteral("设置会员卡密码保护"));
    }
    if (m_page == PagePoints && m_pointsFrame && links().LoadPointsCard) {
        auto value = [this](const char* field) {
            return TMemberCardManage::Value(m_card, QLatin1String(field));
        };
        links().LoadPointsCard(m_pointsFrame, value("ID").toInt(), value("CardNO").toString(),
                               value("MemberName").toString(), value("CardTypeName").toString(),
                               value("JF").toDouble());
    }
    // Called last, when the inputs and buttons already match the new card.
    if (OnCardPrepared)
        OnCardPrepared();
}

// The gate in front of every operation: it leaves a real card row whose number equals the typed
// one, or returns false with a message. A row picked from the list has no id yet, so it is loaded
// here with the typed password.
bool TfrmMemberCardManage::EnsureCardLoaded(QString& message)
{
    message.clear();
    const QString number = typedNumber();
    if (number.trimmed().isEmpty()) {
        fram_MemberCardNO1->SetFocus();
        message = QStringLiteral("会员卡卡号不能为空");
        return false;
    }
    if (!CardLoaded() || TMemberCardManage::CardId(m_card) <= 0) {
        // What the operator typed on the page is for this card: loading it
        // now keeps it.
        const QScopedValueRollback keep(m_keepInputs, true);
        if (m_fingerprintVerified) {
            if (!LoadCardWithoutPassword(number, message)) {
                message = QStringLiteral("加载会员卡信息失败");
                fram_MemberCardNO1->SetFocus();
                return false;
            }
        } else if (!LoadCardWithPassword(number, DBEh_OldPsw->text(), message)) {
            fram_MemberCardNO1->SetFocus();
            return false;
        }
    }
    // Guards against a number edited after a load: with card A loaded by password and B typed
    // since, the row still holds A, and the operation is refused instead of being carried out on
    // A. The comparison is exact, without trimming.
    if (TMemberCardManage::Value(m_card, QStringLiteral("CardNO")).toString() != number) {
        fram_MemberCardNO1->SetFocus();
        message = QStringLiteral("会员卡卡号输入有误");
        return false;
    }
    return true;
}

// A disabled password box is also given the tooltip background; enabling it takes the window's
// normal base colour back. On the password page the forgotten-password button follows, but never
// against read-only.
void TfrmMemberCardManage::EnablePasswordEntry(bool on)
{
    DBEh_OldPsw->setEnabled(on);
    btnFindCardNO->setEnabled(on);
    QPalette p = DBEh_OldPsw->palette();
    p.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : palette().color(QPalette::ToolTipBase));
    DBEh_OldPsw->setPalette(p);
    if (m_page == PagePassword)
        btn_ForgetPSW->setEnabled(on && !m_readOnly);
}

// Walks the focus chain, which is a ring, to the next enabled, visible widget that accepts Tab;
// when there is none it comes back to the start and ends. A StrongFocus widget (11) has the
// TabFocus bit (1) and qualifies, a ClickFocus one (2) does not. Fields on hidden tabs fail
// isVisibleTo.
void TfrmMemberCardManage::focusNextFrom(QWidget* from)
{
    QWidget* w = from;
    do {
        w = w->nextInFocusChain();
    } while (w != from && !((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)));
    w->setFocus();
}

// Serves both the verify button and Enter in the password box. An earlier fingerprint no longer
// counts once a password is tried.
void TfrmMemberCardManage::VerifyPassword()
{
    m_fingerprintVerified = false;
    QString message;
    try {
        if (LoadCardWithPassword(typedNumber(), DBEh_OldPsw->text(), message))
            focusNextFrom(DBEh_OldPsw);
        else
            sayMemberCardManage(message);
    } catch (const std::exception& e) {
        sayMemberCardManage(ErrorText(e));
    }
}

void TfrmMemberCardManage::PickCardFromList()
{
    if (!links().PickCard)
        return;
    const QString picked = links().PickCard();
    const QString number = pickValue(picked, QStringLiteral("CardNO"));
    if (number.isEmpty())
        return;
    // The pick carries the number and the kind of card only: the
    // operation's pre-check loads the card with the typed password.
    closeCard();
    // The row has no card id and the panel is not redrawn, so the member's data stay blank until
    // the card is really loaded. The sale type is enough for PrepareLoadedCard to show or hide the
    // package button.
    MemoryTable::Append(
        m_card, {{QStringLiteral("CardNO"), number},
                 {QStringLiteral("SaleType"), pickValue(picked, QStringLiteral("SaleType")).toInt()}});
    PrepareLoadedCard();
    // closeCard has already cleared m_loadedWithoutPassword, so a number change reported here does
    // not close the row just added.
    fram_MemberCardNO1->SetCardNO(number);
    DBEh_OldPsw->setFocus();
}

// Finds the member first and then the card: no card gives a message, one card is taken directly,
// and with several the operator picks one. Giving up the search or the pick ends without a
// message.
void TfrmMemberCardManage::FindCardByFingerprint()
{
    try {
        const int memberId = links().SearchMemberFingerprint ? links().SearchMemberFingerprint()
                                                             : Tfm_EnrollSearch::SearchFingerprint(3);
        if (memberId <= 0)
            return;
        QString number;
        const int count = TfrmMemberCardSel::FindOnlyCardOfMember(memberId, number);
        if (count == 0) {
            sayMemberCardManage(QStringLiteral("没有找到该顾客所属的会员卡"));
            return;
        }
        if (count > 1) {
            int cardId = 0;
            if (!TfrmMemberCardSel::PickCardOfMember(memberId, cardId, number, this))
                return;
        }
        QString message;
        if (!LoadCardWithoutPassword(number, message)) {
            sayMemberCardManage(message);
            return;
        }
        // The number is set before the two flags and before the password box is disabled.
        // OnCardNOChange clears the fingerprint flag, closes a card marked as loaded without
        // password and enables the box, so in the other order it could undo the whole search.
        fram_MemberCardNO1->SetCardNO(number);
        m_fingerprintVerified = true;
        m_loadedWithoutPassword = true;
        focusNextFrom(DBEh_OldPsw);
        EnablePasswordEntry(false);
    } catch (const std::exception& e) {
        sayMemberCardManage(ErrorText(e));
    }
}

void TfrmMemberCardManage::ShowPackageBalance()
{
    if (TMemberCardManage::Value(m_card, QStringLiteral("SaleType")).toInt() != 3) {
        sayMemberCardManage(QStringLiteral("此功能只对通卡有效"));
        return;
    }
    // A row that was only picked from the list passes the sale type test but has no id, so nothing
    // opens until the card is loaded.
    const int cardId = TMemberCardManage::CardId(m_card);
    if (cardId <= 0)
        return;
    Tfm_AvailableCardAccountBalance::Execute(
        cardId, m_page == PageDeposit, MemberController && MemberController->HasPublicCardAdjustRight());
}

// Brings the window back to its empty state on first show and after each successful operation.
// ClearInputs is called separately because closeCard does not touch the page inputs.
void TfrmMemberCardManage::ResetWindow()
{
    ResetCardEntry();
    ClearInputs();
}

// closeCard alone would leave the fingerprint flag, the package button and the points frame as
// they were, so they are reset here; the frame is given card id 0 and empty texts for "no card".
void TfrmMemberCardManage::ResetCardEntry()
{
    fram_MemberCardNO1->Init(Tfram_MemberCardNO::ExistingCard, 0);
    fram_MemberCardNO1->IsToDBCOfReadCard = DMSys && DMSys->GetIsToDBCOfReadCard();
    fram_MemberCardNO1->SetFocus();
    DBEh_OldPsw->clear();
    m_fingerprintVerified = false;
    EnablePasswordEntry(true);
    closeCard();
    btnPublicCardBalance->setVisible(false);
    if (m_pointsFrame && links().LoadPointsCard)
        links().LoadPointsCard(m_pointsFrame, 0, QString(), QString(), QString(), 0);
}

// Touches fields of the exchange and password pages whichever page is open, so it must not run
// before all pages are built. OnInputsCleared lets inputs not held in these members be cleared at
// the same moment.
void TfrmMemberCardManage::ClearInputs()
{
    for (QLineEdit* e : {C_NewCardNO, C_NewPsw, C_NewPswRe, C_NewPsw2, C_NewPswRe2})
        e->clear();
    lblCheckCardNO->clear();
    btn_PSWSafe->setEnabled(false);
    if (OnInputsCleared)
        OnInputsCleared();
}

// btn_PSWSafe is disabled in both cases; only PrepareLoadedCard enables it, once a card without a
// safe key is loaded on the password page.
void TfrmMemberCardManage::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (QPushButton* b : m_operationButtons)
        b->setEnabled(!readOnly);
    btn_ForgetPSW->setEnabled(!readOnly);
    btn_PSWSafe->setEnabled(false);
}

// On success the window is reset for the next card; on refusal or error the inputs stay for
// another try. The button is disabled meanwhile, so a second click cannot start the operation
// again while a message box is open. A null button is accepted.
void TfrmMemberCardManage::RunOperation(QPushButton* button, const std::function<bool(QString&)>& operation)
{
    if (m_readOnly)
        return;
    if (button)
        button->setEnabled(false);
    QString message;
    try {
        if (!EnsureCardLoaded(message)) {
            sayMemberCardManage(message);
        } else if (operation(message)) {
            sayMemberCardManage(QStringLiteral("操作成功"));
            ResetWindow();
        } else {
            sayMemberCardManage(message);
        }
    } catch (const EChangedElsewhere& e) {
        ShowCardChangedElsewhere(ErrorText(e));
    } catch (const std::exception& e) {
        sayMemberCardManage(ErrorText(e));
    }
    if (button)
        button->setEnabled(true);
}

// Reads the card again so the operator sees its current values, keeps what was typed, and only
// then shows the message. The id is taken first because the reload refills m_card. If the reload
// throws, the card is closed rather than left with outdated values.
void TfrmMemberCardManage::ShowCardChangedElsewhere(const QString& message)
{
    const int cardId = TMemberCardManage::CardId(m_card);
    try {
        const QScopedValueRollback keep(m_keepInputs, true);
        LoadCardById(cardId);
    } catch (const std::exception& e) {
        closeCard();
        sayMemberCardManage(ErrorText(e));
    }
    sayMemberCardManage(message);
}

// EnsureCardLoaded has already matched the row to the typed number. A false result with its
// message goes back to RunOperation, which shows it.
bool TfrmMemberCardManage::DoLoss(QString& message)
{
    return TMemberCardManage::DoLoss(m_card, typedNumber(), message);
}

bool TfrmMemberCardManage::DoActivate(QString& message)
{
    return TMemberCardManage::DoActivate(m_card, typedNumber(), message);
}

// On refusal, input names the field to correct, and the focus goes there. The new number is
// trimmed, but the passwords are passed exactly as typed.
bool TfrmMemberCardManage::DoExchange(QString& message)
{
    TMemberCardManage::ExchangeInput input = TMemberCardManage::NoInput;
    const bool done = TMemberCardManage::DoExchange(m_card, typedNumber(), C_NewCardNO->text().trimmed(),
                                                    C_NewPsw->text(), C_NewPswRe->text(), message, &input);
    if (done)
        return true;
    switch (input) {
    case TMemberCardManage::NewNumberInput:
        C_NewCardNO->setFocus();
        // The note under the box says what the exchange found.
        ShowNewCardNoCheck(false);
        break;
    case TMemberCardManage::NewPasswordInput:
        C_NewPsw->setFocus();
        break;
    case TMemberCardManage::ConfirmationInput:
        C_NewPswRe->setFocus();
        break;
    case TMemberCardManage::NoInput:
        break;
    }
    return false;
}

bool TfrmMemberCardManage::DoReturn(QString& message)
{
    return TMemberCardManage::DoReturn(m_card, typedNumber(), message);
}

bool TfrmMemberCardManage::DoChangePassword(QString& message)
{
    const bool done =
        TMemberCardManage::DoChangePassword(m_card, C_NewPsw2->text(), C_NewPswRe2->text(), message);
    // The focus is chosen by comparing the message text, so these literals must equal the texts
    // DoChangePassword returns; if they differ, the message still appears but the focus does not
    // move.
    if (!done && message == QStringLiteral("请输入密码"))
        C_NewPsw2->setFocus();
    else if (!done && message == QStringLiteral("两次密码输入不一致"))
        C_NewPswRe2->setFocus();
    return done;
}

// No card is passed, because the frame received it through LoadPointsCard when the card was
// prepared. A false result from the hook leaves message as it was.
bool TfrmMemberCardManage::DoPointsExchange(QString& message)
{
    if (!m_pointsFrame || !links().CommitPointsExchange) {
        message = QStringLiteral("积分兑换礼品不可用");
        return false;
    }
    return links().CommitPointsExchange(m_pointsFrame);
}

// State 1 is a free number, 0 one already in use, and any other value is reported as empty. With
// showSuccess false a free number shows no note, so a refused exchange is not contradicted by "can
// be used".
void TfrmMemberCardManage::ShowNewCardNoCheck(bool showSuccess)
{
    const QString number = C_NewCardNO->text().trimmed();
    const int state = TMemberCardManage::NewCardNoState(number);
    QPalette p = lblCheckCardNO->palette();
    if (state == 1) {
        lblCheckCardNO->setText(showSuccess ? QStringLiteral("该卡号可以使用！") : QString());
        p.setColor(QPalette::WindowText, Qt::blue);
    } else if (state == 0) {
        lblCheckCardNO->setText(QString::fromUtf8(kUsedNumber));
        p.setColor(QPalette::WindowText, Qt::red);
    } else {
        lblCheckCardNO->setText(QStringLiteral("卡号不能为空！"));
        p.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    }
    lblCheckCardNO->setPalette(p);
}

// Runs outside RunOperation because the operator has no password to give. Once the card is loaded
// by its code, the change button works without the old password, since EnsureCardLoaded finds a
// row with a matching number.
void TfrmMemberCardManage::ForgotPassword()
{
    if (m_readOnly)
        return;
    if (typedNumber().isEmpty()) {
        sayMemberCardManage(QStringLiteral("请输入会员卡卡号！"));
        return;
    }
    QString code;
    if (!TfrmInputMemberCardSafe::AskCode(code, this))
        return;
    if (code.isEmpty()) {
        sayMemberCardManage(QStringLiteral("识别码不能为空！"));
        return;
    }
    try {
        QString message;
        const int cardId =
            TMemberCardManage::FindCardBySafeKey(TCardPasswords::LookupNumber(typedNumber()), code, message);
        if (cardId <= 0) {
            sayMemberCardManage(message);
            if (message == QString::fromUtf8(kWrongNumber))
                fram_MemberCardNO1->SetFocus();
            return;
        }
        // The code stands in for the forgotten password, which is never
        // read back: the card is loaded and a new password is set.
        LoadCardById(cardId);
        // Set after LoadCardById, which clears it. From then on a change of number closes this
        // card.
        m_loadedWithoutPassword = true;
        C_NewPsw2->setFocus();
        sayMemberCardManage(QStringLiteral("识别码正确，请修改会员卡密码！"));
    } catch (const std::exception& e) {
        sayMemberCardManage(ErrorText(e));
    }
}

// Needs a card that is really loaded and has no safe key yet; an existing key is not replaced from
// here.
void TfrmMemberCardManage::SetPasswordProtection()
{
    if (m_readOnly)
        return;
    const int cardId = TMemberCardManage::CardId(m_card);
    if (cardId <= 0) {
        sayMemberCardManage(QStringLiteral("没有找到会员卡信息，请先查找出会员卡信息！"));
        return;
    }
    if (!TMemberCardManage::Value(m_card, QStringLiteral("SafeKey")).toString().isEmpty()) {
        sayMemberCardManage(QStringLiteral("该会员卡已经申请了密码保护！"));
        return;
    }
    QString code;
    if (!TfrmMemberCardPSWSafe::AskProtectionCode(code, this))
        return;
    try {
        // The key is saved first, so if that throws, the row and the button stay unchanged. The
        // stored form is then copied into m_card, so a second attempt is refused without reading
        // the card again.
        DM_Member->SetCardSafeKey(cardId, code);
        TMemberCardManage::SetValue(m_card, QStringLiteral("SafeKey"),
                                    TDM_Member::CardSecretStoredForm(code));
        btn_PSWSafe->setEnabled(false);
        btn_PSWSafe->setText(QStringLiteral("已设置会员卡密码保护"));
    } catch (const std::exception& e) {
        sayMemberCardManage(ErrorText(e));
    }
}

// Enter on the main block or the keypad verifies the password. Returning true consumes the key, so
// neither the edit field nor the dialog's own Enter handling sees it.
bool TfrmMemberCardManage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBEh_OldPsw && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            VerifyPassword();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
