/*
 * Shows the program's settings on tabbed pages and writes them back to the modules that hold them.
 * While a page is built, each control registers a load and a save function through Bind, usually
 * by way of the helpers Flag, List, Number, Real and Text. LoadParams and SaveParams then run
 * those functions sorted by their step numbers, so the pages must be complete before the
 * constructor loads them. Controls passed to WatchForRestart are compared with their state at
 * loading, and a difference brings up the restart message after saving. Typed card keys take a
 * separate path: SaveParams converts them first and the bindings store the converted form.
 */
#include "shell/ui/frmRuntimeParam.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"
#include "devices/DM_VisualCard.h"
#include "members/DM_Member.h"
#include "members/MemberController.h"
#include "online/ui/fm_OnlineProtectPwdCheckChange.h"
#include "sales/DMBillPrint.h"
#include "sales/DM_Sale.h"
#include "shell/RuntimeParamSettings.h"
#include "staff/DM_Employee.h"
#include "stock/DM_Material.h"
#include "stock/DM_Material_InOut_Category_Day.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <limits>

namespace {

// QSpinBox stops at 99 unless given a range, so a baud rate of 9600 would be cut to 99 when loaded
// and saved that way. Number and the backup day count use this as their upper end.
constexpr int kNoLimit = std::numeric_limits<int>::max();

// This form serves two purposes: restart watches compare it as text, and the settings that are
// kept as the strings "1" and "0" are written with it.
QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The group is made without a parent; adding it to the page's layout gives it one, and with that
// an owner. The caller fills the returned form.
QFormLayout* addForm(QVBoxLayout* page, const QString& groupCaption = QString())
{
    auto* group = new QGroupBox(groupCaption);
    auto* form = new QFormLayout(group);
    page->addWidget(group);
    return form;
}

// Same as addForm but with a plain vertical box, for check boxes that carry their own caption and
// need no label column.
QVBoxLayout* addGroup(QVBoxLayout* page, const QString& groupCaption = QString())
{
    auto* group = new QGroupBox(groupCaption);
    auto* box = new QVBoxLayout(group);
    page->addWidget(group);
    return box;
}

} // namespace

TfrmRuntimeParam::TfrmRuntimeParam(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRuntimeParam"));
    setWindowTitle(QStringLiteral("系统运行参数"));
    resize(820, 640);
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget;
    layout->addWidget(m_pages);

    // The order of these calls fixes the tab indexes, counted from 0. The hiding of tab 6 below
    // relies on it: inserting, removing or moving a page before the network page means changing
    // that number too.
    BuildBasicPage();
    BuildEmployeePage();
    BuildMemberPage();
    BuildAttendancePage();
    BuildPrintPage();
    BuildFingerprintPage();
    BuildNetworkPage();
    BuildStockPage();
    BuildRemindPage();
    BuildCustomerDisplayPage();
    BuildVisualCardPage();
    // Hiding the tab takes nothing out of the bindings, so the network settings are still loaded
    // and are written back on each save.
    m_pages->setTabVisible(6, false); // "网络"

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确定(&O)"));
    m_apply = new QPushButton(QStringLiteral("应用(&A)"));
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // The window closes only when saving succeeded; after a refused card key or an error it stays
    // open with the input intact. Apply runs the same save and ignores the result.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (SaveParams())
            accept();
    });
    connect(m_apply, &QPushButton::clicked, this, [this] { SaveParams(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_pages->setCurrentIndex(0);
    // Loading comes last because it runs the bindings of each page and uses the check boxes that
    // the employee page keeps in members.
    LoadParams();
}

TfrmRuntimeParam::~TfrmRuntimeParam() = default;

// The window is built anew for each call, so it starts from the values held by the modules at that
// moment and drops unsaved edits when it goes.
void TfrmRuntimeParam::ShowRuntimeParams(QWidget* parent)
{
    TfrmRuntimeParam window(parent);
    window.exec();
}

// Returns pointers into m_bindings, good only while no further binding is appended, since growing
// the list may move its elements. The callers use the result at once and drop it.
QList<const TfrmRuntimeParam::TBinding*> TfrmRuntimeParam::Ordered(bool saving) const
{
    QList<const TBinding*> order;
    for (const TBinding& b : m_bindings)
        order << &b;
    // The sort must be stable: bindings with the same step keep the order in which they were
    // registered. The print page needs this, where format and width share a step and the width has
    // to be loaded second, and so does the network page when saving.
    std::stable_sort(order.begin(), order.end(), [saving](const TBinding* a, const TBinding* b) {
        return saving ? a->saveStep < b->saveStep : a->loadStep < b->loadStep;
    });
    return order;
}

// Runs the load functions in step order and then settles what depends on several controls. It goes
// over whatever was typed, so it is meant for the start and not for a refresh during editing.
void TfrmRuntimeParam::LoadParams()
{
    for (const TBinding* b : Ordered(false))
        b->load();
    // setChecked does not emit clicked, so the handler tied to the two check boxes has not run
    // during loading and is called by hand.
    UpdateCardTypeDistinction();
    // The starting texts are taken after the last load function has run; taken earlier, they would
    // hold the empty state of the controls and nearly any save would ask for a restart.
    for (TRestartWatch& w : m_restartWatches)
        w.loaded = w.shown();
}

// Works in three stages: convert the typed card keys, run the save functions, compare the restart
// watches. False means that a key was refused, in which case no setting was written, or that a
// save function threw; the functions that ran before the throw have already done their work.
bool TfrmRuntimeParam::SaveParams()
{
    // The typed card keys are checked before anything is written.
    m_writeKeyStored.clear();
    // Emptying both results first matters when Apply is pressed more than once: a key converted
    // for an earlier save must not be stored again after its box was cleared.
    m_oldKeyStored.clear();
    QString message;
    // Each box is paired with the member that receives its converted key. An empty box is skipped
    // and leaves that member empty, which its binding reads as keep the stored key. The first
    // refused key gets the focus and ends the save.
    for (auto [box, stored] :
         {std::pair{m_writePwd, &m_writeKeyStored}, std::pair{m_oldPwd, &m_oldKeyStored}}) {
        if (!box->text().isEmpty() &&
            !TRuntimeParamSettings::CardKeyStoredForm(box->text(), *stored, message)) {
            Messenger().showMessage(message, IMessenger::Warning);
            box->setFocus();
            return false;
        }
    }
    try {
        for (const TBinding* b : Ordered(true))
            b->save();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Critical);
        return false;
    }
    // The comparison is with the state at loading, not with the last save. Changing a value and
    // putting it back before saving therefore asks for nothing, and several changes together bring
    // up one message.
    const bool changed = std::any_of(m_restartWatches.cbegin(), m_restartWatches.cend(),
                                     [](const TRestartWatch& w) { return w.shown() != w.loaded; });
    if (changed)
        Messenger().showMessage(RestartMessage());
    return true;
}

// ---- building blocks ----

QVBoxLayout* TfrmRuntimeParam::AddPage(const QString& caption)
{
    // Each page sits in a scroll area of its own, so the long pages remain usable at the fixed
    // starting size of the window. The caller gets the inner layout to fill.
    auto* scroll = new QScrollArea;
    // Makes the page follow the width of the tab; otherwise it would keep its own preferred size
    // inside the scroll area.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* box = new QVBoxLayout(page);
    // The page gets its layout before this call, as QScrollArea requires; a layout installed
    // afterwards would leave the page invisible.
    scroll->setWidget(page);
    m_pages->addTab(scroll, caption);
    return box;
}

// Stores the two functions without running them. They hold plain pointers to controls, so a
// control that is bound must live as long as the dialog; being added to a page layout takes care
// of that.
void TfrmRuntimeParam::Bind(int loadStep, int saveStep, std::function<void()> load,
                            std::function<void()> save)
{
    m_bindings.append(TBinding{loadStep, saveStep, std::move(load), std::move(save)});
}

// The function must give the control's present state as text. The reference text is left empty
// here and filled at the end of LoadParams.
void TfrmRuntimeParam::WatchForRestart(std::function<QString()> shown)
{
    m_restartWatches.append(TRestartWatch{std::move(shown), QString()});
}

// Takes any layout, so a box can go into a group or a nested row. The box is returned for callers
// that disable it, watch it or add a tool tip.
QCheckBox* TfrmRuntimeParam::Flag(QLayout* layout, const QString& caption, const QString& name, int loadStep,
                                  int saveStep, std::function<bool()> get, std::function<void(bool)> set)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    layout->addWidget(box);
    Bind(
        loadStep, saveStep, [box, get] { box->setChecked(get()); }, [box, set] { set(box->isChecked()); });
    return box;
}

// Entries are matched by their value and not by their position, so values may have gaps. If the
// stored value is not among the items, findData gives -1 and nothing is selected; saving in that
// state writes emptyValue. A stored calculation mode of 9, for instance, shows an empty list and
// is saved as 1 unless the user picks one.
QComboBox* TfrmRuntimeParam::List(QFormLayout* form, const QString& caption, const QString& name,
                                  const QList<TListItem>& items, int loadStep, int saveStep,
                                  std::function<int()> get, std::function<void(int)> set, int emptyValue)
{
    auto* list = new QComboBox;
    list->setObjectName(name);
    for (const TListItem& item : items)
        list->addItem(item.text, item.value);
    form->addRow(caption, list);
    Bind(
        loadStep, saveStep, [list, get] { list->setCurrentIndex(list->findData(get())); },
        [list, set, emptyValue] {
            set(list->currentIndex() < 0 ? emptyValue : list->currentData().toInt());
        });
    return list;
}

// setValue clamps to the range, so a stored number below the minimum is shown, and later saved, as
// the minimum: a data bit count of 0 comes back as 1.
QSpinBox* TfrmRuntimeParam::Number(QFormLayout* form, const QString& caption, const QString& name,
                                   int minimum, int loadStep, int saveStep, std::function<int()> get,
                                   std::function<void(int)> set)
{
    auto* number = new QSpinBox;
    number->setObjectName(name);
    number->setRange(minimum, kNoLimit);
    form->addRow(caption, number);
    Bind(
        loadStep, saveStep, [number, get] { number->setValue(get()); },
        [number, set] { set(number->value()); });
    return number;
}

// The control rounds its limits and its value to the given decimals, so the decimals must be fine
// enough for the minimum. A minimum of 0.001 needs three; with two it would turn into 0.00.
QDoubleSpinBox* TfrmRuntimeParam::Real(QFormLayout* form, const QString& caption, const QString& name,
                                       double minimum, double maximum, double step, int decimals,
                                       int loadStep, int saveStep, std::function<double()> get,
                                       std::function<void(double)> set)
{
    auto* number = new QDoubleSpinBox;
    number->setObjectName(name);
    number->setDecimals(decimals);
    number->setRange(minimum, maximum);
    number->setSingleStep(step);
    form->addRow(caption, number);
    Bind(
        loadStep, saveStep, [number, get] { number->setValue(get()); },
        [number, set] { set(number->value()); });
    return number;
}

// A maxLength of 0 leaves the field at its own limit. With a positive one, a longer stored text is
// cut on loading and is saved in its cut form.
QLineEdit* TfrmRuntimeParam::Text(QFormLayout* form, const QString& caption, const QString& name,
                                  int maxLength, int loadStep, int saveStep, std::function<QString()> get,
                                  std::function<void(const QString&)> set)
{
    auto* text = new QLineEdit;
    text->setObjectName(name);
    if (maxLength > 0)
        text->setMaxLength(maxLength);
    form->addRow(caption, text);
    Bind(
        loadStep, saveStep, [text, get] { text->setText(get()); }, [text, set] { set(text->text()); });
    return text;
}

// Numbers the texts from 0 in the order given, so three texts get the values 0, 1 and 2. These
// values are what gets stored, so reordering the texts or inserting one in the middle changes the
// meaning of settings already saved.
QList<TfrmRuntimeParam::TListItem> TfrmRuntimeParam::Positions(const QStringList& texts)
{
    QList<TListItem> items;
    for (int i = 0; i < texts.size(); ++i)
        items << TListItem{texts.at(i), i};
    return items;
}

// ---- "基本参数" ----

void TfrmRuntimeParam::BuildBasicPage()
{
    // The settings here load in one step and save in one step. They live in several modules, which
    // is why some boxes use the macro below and others call Flag directly.
    QVBoxLayout* page = AddPage(QStringLiteral("基本参数"));
    const int L = LoadPages;
    const int S = SaveBasic;

    QVBoxLayout* system = addGroup(page);
    Flag(
        system, QStringLiteral("允许系统自动升级"), QStringLiteral("AutoCheckUpdate"), L, S,
        [] { return DMSys->GetAutoCheckUpdate(); }, [](bool on) { DMSys->SetAutoCheckUpdate(on); });
    auto* backupRow = new QHBoxLayout;
    auto* backup = new QCheckBox(QStringLiteral("自动备份数据  备份到"));
    backup->setObjectName(QStringLiteral("AutoBackUp"));
    auto* backupPath = new QLineEdit;
    backupPath->setObjectName(QStringLiteral("AutoBackUpPath"));
    // The path cannot be typed; it changes through the folder dialog alone, which opens at the
    // current path.
    backupPath->setReadOnly(true);
    auto* choose = new QPushButton(QStringLiteral("选择"));
    auto* backupCount = new QSpinBox;
    backupCount->setObjectName(QStringLiteral("AutoBackUpCount"));
    // At least 1 day, so a stored 0 is raised to 1 when the page loads and is written back as 1.
    backupCount->setRange(1, kNoLimit);
    backupRow->addWidget(backup);
    backupRow->addWidget(backupPath, 1);
    backupRow->addWidget(choose);
    backupRow->addWidget(new QLabel(QStringLiteral("删除")));
    backupRow->addWidget(backupCount);
    backupRow->addWidget(new QLabel(QStringLiteral("天前的备份")));
    system->addLayout(backupRow);
    connect(choose, &QPushButton::clicked, this, [this, backupPath] {
        const QString folder =
            QFileDialog::getExistingDirectory(this, QStringLiteral("请选择路径"), backupPath->text());
        // A cancelled folder dialog returns an empty string, and the earlier path then stays in
        // the field.
        if (!folder.isEmpty())
            backupPath->setText(folder);
    });
    // This setting is a number and not a bool. Any stored value other than 1 shows the box
    // unticked and is saved as 0.
    Bind(
        L, S, [backup] { backup->setChecked(DMSys->GetAutoBackUp() == 1); },
        [backup] { DMSys->SetAutoBackUp(backup->isChecked() ? 1 : 0); });
    Bind(
        L, S, [backupPath] { backupPath->setText(DMSys->GetAutoBackUpPath()); },
        [backupPath] { DMSys->SetAutoBackUpPath(backupPath->text()); });
    Bind(
        L, S, [backupCount] { backupCount->setValue(DMSys->GetAutoBackUpCount()); },
        [backupCount] { DMSys->SetAutoBackUpCount(backupCount->value()); });
    QCheckBox* serverTime = Flag(
        system, QStringLiteral("启用服务器时间"), QStringLiteral("UseServiceTime"), L, S,
        [] { return DMSys->GetUseServiceTime(); }, [](bool on) { DMSys->SetUseServiceTime(on); });
    WatchForRestart([serverTime] { return flagText(serverTime->isChecked()); });
    Flag(
        system, QStringLiteral("当系统时间小于最后使用时间时,是否退出本系统."),
        QStringLiteral("LessLastSysteTime"), L, S, [] { return DMSys->GetLessLastSystemTime() == 1; },
        [](bool on) { DMSys->SetLessLastSystemTime(on ? 1 : 0); });

    // Both discounts are fractions from 0 to 1 with two decimals. A stored value above 1 would be
    // clamped to 1 on loading.
    auto* discountGroup = addForm(page, QStringLiteral("前台收银默认折扣"));
    Real(
        discountGroup, QStringLiteral("散客女："), QStringLiteral("WomanDiscount"), 0, 1, 0.01, 2, L, S,
        [] { return DM_Sale->GetWomanDiscount(); }, [](double v) { DM_Sale->SetWomanDiscount(v); });
    Real(
        discountGroup, QStringLiteral("散客男："), QStringLiteral("ManDiscount"), 0, 1, 0.01, 2, L, S,
        [] { return DM_Sale->GetManDiscount(); }, [](double v) { DM_Sale->SetManDiscount(v); });

    QVBoxLayout* desk = addGroup(page, QStringLiteral("前台收银"));
// One key supplies three names: IsPriceReadOnly becomes the object name, GetIsPriceReadOnly and
// SetIsPriceReadOnly. The macro also uses the local names desk, L and S of this method, so it is
// undefined at the end; other pages define a macro of the same name that points at their own
// layout. It yields the check box, so calls can be chained to it.
#define SALE_FLAG(caption, key)                                                                              \
    Flag(                                                                                                    \
        desk, QStringLiteral(caption), QStringLiteral(#key), L, S, [] { return DM_Sale->Get##key(); },       \
        [](bool on) { DM_Sale->Set##key(on); })
    SALE_FLAG("前台收银时,不允许修改单价", IsPriceReadOnly);
    // Kept as text by its module, so the load compares with "1" and the save goes through flagText
    // instead of using the macro.
    Flag(
        desk, QStringLiteral("前台收银时,自动计算【附加号】"), QStringLiteral("IsAutoCalcAddCode"), L, S,
        [] { return DM_Sale->GetIsAutoCalcAddCode() == QLatin1String("1"); },
        [](bool on) { DM_Sale->SetIsAutoCalcAddCode(flagText(on)); });
    // The box stands for one of two numbers, 4 when ticked and 2 when not. A stored number other
    // than 4 shows as unticked and becomes 2 on saving.
    Flag(
        desk, QStringLiteral("前台开单时,光标停留在【会员刷卡】"), QStringLiteral("SaleBillFirstFocus"), L, S,
        [] { return DM_Sale->GetSaleBillFirstFocus() == 4; },
        [](bool on) { DM_Sale->SetSaleBillFirstFocus(on ? 4 : 2); });
    SALE_FLAG("前台收银时,自动刷新单据列表", IsAutoLoadSaleList);
    Flag(
        desk, QStringLiteral("刷卡时,把卡号转换成半角"), QStringLiteral("IsToDBCOfReadCard"), L, S,
        [] { return DMSys->GetIsToDBCOfReadCard(); }, [](bool on) { DMSys->SetIsToDBCOfReadCard(on); });
    SALE_FLAG("使【前台收银(新方式)】的权限管理有效", NewSalePurviewEnabled)
        ->setToolTip(QStringLiteral("否则，享有与【前台收限】相同的权限"));
    SALE_FLAG("前台收银时,会员只能刷卡消费", IsOnlySwipeCardOfSale);
    SALE_FLAG("设置前台收银的单据日期为只读", SaleBillDateIsReadOnly);
    SALE_FLAG("优惠券是否结算折扣前金额", MoneyTicketPayBeforeDiscount);
    SALE_FLAG("前台收银,修改折扣或优惠后,管理员是否验证", NeedVerifyAfterChangeARMoney);
    auto* deskForm = new QFormLayout;
    desk->addLayout(deskForm);
    // Three decimals are needed for the lower limit of 0.001. Zero cannot be entered, and a stored
    // 0 is raised to 0.001 when loaded.
    Real(
        deskForm, QStringLiteral("前台收银时,自动抹零,        元以下抹零"),
        QStringLiteral("RoundMiddleMoney"), 0.001, 1, 0.01, 3, L, S,
        [] { return DM_Sale->GetRoundMiddleMoney(); }, [](double v) { DM_Sale->SetRoundMiddleMoney(v); });
    SALE_FLAG("前台结算时,是否自动打开钱箱", AutoOpenCashdrawerOnAccount);
    SALE_FLAG("前台收银时,是否禁止【附加号】重复", IsValidateAddCodeExist);
    SALE_FLAG("前台中是否显示项目备注录入结构", ShowItemNote);
    {
        // The price categories are read once, while the page is built, so a category added while
        // the window is open does not appear. The combo box is made by hand because List would
        // write one fixed value when nothing is selected, and no fixed category would suit here.
        TPickList categories;
        Tdm_DAO::FillPriceCategoryList(categories);
        QList<TListItem> items;
        for (int i = 0; i < categories.count(); ++i)
            items << TListItem{categories.textAt(i), categories.idAt(i)};
        auto* priceForm = new QFormLayout;
        desk->addLayout(priceForm);
        // With no item chosen the stored category stays as it is.
        auto* list = new QComboBox;
        list->setObjectName(QStringLiteral("CurPriceCate"));
        for (const TListItem& item : items)
            list->addItem(item.text, item.value);
        priceForm->addRow(QStringLiteral("选择当前价格种类："), list);
        Bind(
            L, S, [list] { list->setCurrentIndex(list->findData(DM_Sale->GetCurPriceCate())); },
            [list] {
                // If category 7 is stored but the list holds just 1 and 2, nothing is selected and
                // 7 is written back unchanged.
                DM_Sale->SetCurPriceCate(list->currentIndex() < 0 ? DM_Sale->GetCurPriceCate()
                                                                  : list->currentData().toInt());
            });
    }
    SALE_FLAG("前台收银中,是否显示员工的项目提成和业绩", CanShowGainParam);
    SALE_FLAG("开单后,是否自动弹出消费项目输入窗口", AutoShowConsumeItemInput);
    {
        auto* timeForm = new QFormLayout;
        desk->addLayout(timeForm);
        auto* begin = new QTimeEdit;
        begin->setObjectName(QStringLiteral("WorkdayBeginTime"));
        // Seconds are displayed because the whole time is written back, and a shorter format would
        // hide part of it.
        begin->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        timeForm->addRow(QStringLiteral("工作日的开始时间："), begin);
        Bind(
            L, S, [begin] { begin->setTime(DM_Sale->GetWorkdayBeginTime()); },
            [begin] { DM_Sale->SetWorkdayBeginTime(begin->time()); });
    }
    SALE_FLAG("前台收银中,顾客的电话号码是否只读", BuyerTelReadOnly);
    SALE_FLAG("大于抹零金额时,是否自动进位", AutoIntGreaterThanRound);
    // The box is disabled but still bound, so it displays the stored state and a save writes that
    // same state back.
    Flag(
        desk, QStringLiteral("经营状况自动上传"), QStringLiteral("AutoUpLoad"), L, S,
        [] { return TRuntimeParamSettings::GetBusinessAutoUpload(); },
        [](bool on) { TRuntimeParamSettings::SetBusinessAutoUpload(on); })
        ->setEnabled(false);
    Flag(
        desk, QStringLiteral("是否只能作废当天的单据"), QStringLiteral("IsOnlyBackOutTodayBill"), L, S,
        [] { return DMSys->GetIsOnlyBackOutTodayBill(); },
        [](bool on) { DMSys->SetIsOnlyBackOutTodayBill(on); });
    auto* modeForm = new QFormLayout;
    desk->addLayout(modeForm);
    // The item values start at 1, so they differ from the positions in the list; a stored value
    // outside 1 and 2 is saved as 1.
    List(
        modeForm, QStringLiteral("打开前台收银时,初始界面类型："), QStringLiteral("SaleBillStartItemMode"),
        {{QStringLiteral("服务项目"), 1}, {QStringLiteral("产品销售"), 2}}, L, S,
        [] { return DM_Sale->GetSaleBillStartItemMode(); },
        [](int v) { DM_Sale->SetSaleBillStartItemMode(v); }, 1);
    QCheckBox* openAfterSwipe = SALE_FLAG("前台刷卡后,是否自动弹出消费项目输入窗口", OpenCIIAfterSwipeCard);
    // Neither visible nor usable, yet the box still takes part in loading and saving and carries
    // the stored value through unchanged.
    openAfterSwipe->setEnabled(false);
    openAfterSwipe->setVisible(false);
    SALE_FLAG("前台结算后,是否重新加载账单", AfterAccountAutoLoad);
    SALE_FLAG("前台结算后,是否自动开单", AfterAccountAutoNew);
    SALE_FLAG("前台会员刷卡的位置,是否提前", SaleBillCardNONewPOS);
    auto* keyForm = new QFormLayout;
    desk->addLayout(keyForm);
    // The stored number is a key code, 109 for the minus key of the number pad and 0 for no
    // shortcut. Any other stored code selects nothing and is saved as 0.
    List(
        keyForm, QStringLiteral("消费项目输入窗口弹出的快捷键："), QStringLiteral("ConsumeItemInputKV"),
        {{QStringLiteral("无"), 0}, {QStringLiteral("小键盘\"-\""), 109}}, L, S,
        [] { return DM_Sale->GetConsumeItemInputKV(); }, [](int v) { DM_Sale->SetConsumeItemInputKV(v); }, 0);
    QCheckBox* bankPos = SALE_FLAG("是否使用银联POS机", UseBankPosMachine);
    WatchForRestart([bankPos] { return flagText(bankPos->isChecked()); });
#undef SALE_FLAG

    QFormLayout* sms = addForm(page, QStringLiteral("短信"));
    List(
        sms, QStringLiteral("结算后短信发送模式"), QStringLiteral("AfterAccountSMS_SendMode"),
        {{QStringLiteral("不发送"), 0},
         {QStringLiteral("立即发送"), 1},
         {QStringLiteral("发送前提示"), 2},
         {QStringLiteral("发送前显示短信内容"), 3}},
        L, S, [] { return DM_Sale->GetAfterAccountSMS_SendMode(); },
        [](int v) { DM_Sale->SetAfterAccountSMS_SendMode(v); }, 0);
    QLineEdit* content = Text(
        sms, QString(), QStringLiteral("AfterAccountSMS_SendContent"), 64, L, S,
        [] { return DM_Sale->GetAfterAccountSMS_SendContent(); },
        [](const QString& v) { DM_Sale->SetAfterAccountSMS_SendContent(v); });
    // The field is hidden after binding, so the text is still loaded and saved back, cut to 64
    // characters if it was longer. The button below opens the editor for such texts.
    content->setVisible(false);
    Text(
        sms, QStringLiteral("老板接收短信的电话"), QStringLiteral("BossMobilePhone"), 0, L, S,
        [] { return DMSys->GetBossMobilePhone(); }, [](const QString& v) { DMSys->SetBossMobilePhone(v); });
    auto* smsButtons = new QHBoxLayout;
    auto* editSms = new QPushButton(QStringLiteral("编辑收银短信内容"));
    auto* protect = new QPushButton(QStringLiteral("短信密码保护"));
    smsButtons->addWidget(editSms);
    smsButtons->addWidget(protect);
    smsButtons->addStretch();
    sms->addRow(smsButtons);
    // The editor is looked up at the click and not while the page is built, so it may be
    // registered after the window was made. The warning appears when none is registered and also
    // when the editor returns false.
    connect(editSms, &QPushButton::clicked, this, [] {
        const auto& editor = TRuntimeParamSettings::SaleSmsContentEditor();
        if (!editor || !editor())
            Messenger().showMessage(QStringLiteral("收银短信内容的编辑窗口不可用"), IMessenger::Warning);
    });
    connect(protect, &QPushButton::clicked, this, [] { Tfm_OnlineProtectPwdCheckChange::Execute(); });
    page->addStretch();
}

// ---- "员工" ----

void TfrmRuntimeParam::BuildEmployeePage()
{
    QVBoxLayout* page = AddPage(QStringLiteral("员工"));
    const int L = LoadPages;
    const int S = SaveEmployee;

    QVBoxLayout* kind = addGroup(page, QStringLiteral("计算项目提成分类"));
    // The two radio buttons share a parent and so exclude each other. Only the second one is read
    // when saving: ticked gives "1", otherwise "0".
    auto* own = new QRadioButton(QStringLiteral("1、按提成参数分别计算提成"));
    auto* shared = new QRadioButton(QStringLiteral("2、按提成参数所占的等份计算提成"));
    shared->setObjectName(QStringLiteral("CalcItemGainType"));
    kind->addWidget(own);
    kind->addWidget(shared);
    // Loading sets both buttons. Clearing the second alone would leave neither chosen in a new
    // window, and a checked button of an exclusive group cannot be cleared by itself; checking its
    // partner does that.
    Bind(
        L, S,
        [own, shared] {
            const bool second = DM_Employee->GetCalcItemGainType() == QLatin1String("1");
            shared->setChecked(second);
            own->setChecked(!second);
        },
        [shared] { DM_Employee->SetCalcItemGainType(flagText(shared->isChecked())); });

    QVBoxLayout* flags = addGroup(page);
// The three macros differ only in the module they ask: DMSys, DM_Sale or DM_Employee. The key must
// match the getter and setter names of that module, and the boxes go into the layout called flags.
#define SYS_FLAG(caption, key)                                                                               \
    Flag(                                                                                                    \
        flags, QStringLiteral(caption), QStringLiteral(#key), L, S, [] { return DMSys->Get##key(); },        \
        [](bool on) { DMSys->Set##key(on); })
#define SALE_FLAG(caption, key)                                                                              \
    Flag(                                                                                                    \
        flags, QStringLiteral(caption), QStringLiteral(#key), L, S, [] { return DM_Sale->Get##key(); },      \
        [](bool on) { DM_Sale->Set##key(on); })
#define EMPL_FLAG(caption, key)                                                                              \
    Flag(                                                                                                    \
        flags, QStringLiteral(caption), QStringLiteral(#key), L, S, [] { return DM_Employee->Get##key(); },  \
        [](bool on) { DM_Employee->Set##key(on); })
    SYS_FLAG("成本前提成金额记入成本", BeforeCostGainInCost);
    SYS_FLAG("是否使用项目操作的原始操作率", UseItemOperateOrgRate);
    SALE_FLAG("固定提成是否在成本前提", FixGainInBeforeCost);
    // This box, the next one and the card type box further down are kept in members because
    // UpdateCardTypeDistinction reads the first two and enables the third.
    m_distMember = SYS_FLAG("员工提成时,是否区分划卡与非划卡", DistMember);
    m_distCostMember = SYS_FLAG("员工提成时,成本是否区分划卡与非划卡", DistCostMember);
    SYS_FLAG("员工提成设置里,用【缺省提成设置】的方式,统一设置提成参数", HasDefaultSetting);
    EMPL_FLAG("员工业绩分段提成,是否区分指定客", DistSpecify);
    EMPL_FLAG("员工业绩分段提成,是否逐段计算", TurnoverGainEvery);
    EMPL_FLAG("员工业绩分段提成,是否区分项目类别进行计算", TurnoverGainItemKind);
    EMPL_FLAG("员工业绩分段提成,是否区分划卡与非划卡", DistBillKind);
    EMPL_FLAG("工资项目提成中,是否区分产品销售提成", DistProductItemGain);
    SALE_FLAG("新收银方式,是否将项目操作率作为员工项目业绩率", CopyItemOptRateToPersTurnoverRate);
    SALE_FLAG("项目成本参与计算业绩", IsItemCostCalcTurnover);
    EMPL_FLAG("项目类别,是否单独设置分段", TurnoverGainItemKindSection);
    m_distCardType = SYS_FLAG("项目提成(或业绩)划卡是否区分卡类型", DistCardType);
    EMPL_FLAG("是否自动上传员工项目业绩到服务器", AutoUploadItemTurnover)->setEnabled(false);
#undef SYS_FLAG
#undef SALE_FLAG
#undef EMPL_FLAG
    // clicked is emitted for user action and not for setChecked, so loading does not trigger
    // these; LoadParams makes the call itself once both boxes have their values.
    connect(m_distMember, &QCheckBox::clicked, this, &TfrmRuntimeParam::UpdateCardTypeDistinction);
    connect(m_distCostMember, &QCheckBox::clicked, this, &TfrmRuntimeParam::UpdateCardTypeDistinction);

    auto* modeGroup = new QGroupBox(QStringLiteral("业绩计算模式"));
    auto* modeBox = new QHBoxLayout(modeGroup);
    auto* modeForm = new QFormLayout;
    modeBox->addLayout(modeForm);
    List(
        modeForm, QStringLiteral("业绩计算模式"), QStringLiteral("TurnoverCalcMode"),
        {{QStringLiteral("模式1"), 1},
         {QStringLiteral("模式2"), 2},
         {QStringLiteral("模式3"), 3},
         {QStringLiteral("模式4"), 4}},
        L, S, [] { return DM_Employee->GetTurnoverCalcMode(); },
        [](int v) { DM_Employee->SetTurnoverCalcMode(v); }, 1);
    // The explanation covers the four modes at once and stays the same whichever is chosen, so a
    // change to the list of modes needs a matching change in this text.
    auto* explain = new QLabel(QStringLiteral(
        "模式1：\r\n    依据分段设置特性分别单独计算总业绩，然后根据业绩额统一计算提成额。\n"
        "模式2：\r\n    所有项目计算一个总业绩，然后依据分段设置提成特性逐项目计算提成额。\n"
        "模式3：\r\n    服务项目、产品项目分别计算一个总业绩，然后依据分段设置提成特性逐项目计算提成额。\n"
        "模式4：\r\n    项目(统计)类别分别计算一个总业绩，然后依据分段设置提成特性逐项目计算提成额，"
        "这个参数在区分项目类别的情况下才能起作用。"));
    explain->setWordWrap(true);
    modeBox->addWidget(explain, 1);
    page->addWidget(modeGroup);

    QFormLayout* money = addForm(page);
    // The turnover and cost lists use these two values as they are. The commission list adds a
    // third entry with value 5, at position 2, so value and position must not be mixed up there.
    const QList<TListItem> bases{{QStringLiteral("项目(产品)折后额"), 1},
                                 {QStringLiteral("项目(产品)折前额"), 2}};
    List(
        money, QStringLiteral("业绩计算基础金额模式"), QStringLiteral("TurnoverBaseMoneyMode"), bases, L, S,
        [] { return DM_Employee->GetTurnoverBaseMoneyMode(); },
        [](int v) { DM_Employee->SetTurnoverBaseMoneyMode(v); }, 1);
    List(
        money, QStringLiteral("成本计算基础金额模式"), QStringLiteral("CostBaseMoneyMode"), bases, L, S,
        [] { return DM_Employee->GetCostBaseMoneyMode(); },
        [](int v) { DM_Employee->SetCostBaseMoneyMode(v); }, 1);
    List(
        money, QStringLiteral("提成计算基础金额模式"), QStringLiteral("GainBaseMoneyMode"),
        bases + QList<TListItem>{{QStringLiteral("业绩额"), 5}}, L, S,
        [] { return DM_Employee->GetGainBaseMoneyMode(); },
        [](int v) { DM_Employee->SetGainBaseMoneyMode(v); }, 1);
    page->addStretch();
}

// The card type box is disabled only when neither distinction is ticked. Disabling does not clear
// it: its tick stays and is still saved, so it returns unchanged when one of the two is ticked
// again.
void TfrmRuntimeParam::UpdateCardTypeDistinction()
{
    m_distCardType->setEnabled(m_distMember->isChecked() || m_distCostMember->isChecked());
}

// ---- "会员" ----

void TfrmRuntimeParam::BuildMemberPage()
{
    // Two settings of this page load in the step LoadCardIssue instead of LoadPages, while the
    // whole page saves in one step.
    QVBoxLayout* page = AddPage(QStringLiteral("会员"));
    const int L = LoadPages;
    const int S = SaveMember;

    QFormLayout* form = addForm(page);
    List(
        form, QStringLiteral("办卡时,员工提成默认类型："), QStringLiteral("DefCardEmpGainType"),
        {{QStringLiteral("办卡提成"), 1}, {QStringLiteral("充值提成"), 2}}, LoadCardIssue, S,
        [] { return DMSys->GetDefCardEmpGainType(); }, [](int v) { DMSys->SetDefCardEmpGainType(v); }, 1);
    {
        auto* row = new QHBoxLayout;
        auto* points = new QDoubleSpinBox;
        points->setObjectName(QStringLiteral("CentExchangeIntegral"));
        auto* money = new QDoubleSpinBox;
        money->setObjectName(QStringLiteral("CentExchangeMoney"));
        // Both boxes get the same limits, set before loading; with the default upper limit of
        // 99.99, a rate of 100 points would be cut.
        for (QDoubleSpinBox* box : {points, money}) {
            box->setRange(0, 1e9);
            box->setDecimals(2);
        }
        row->addWidget(points);
        row->addWidget(new QLabel(QStringLiteral("积分＝")));
        row->addWidget(money);
        row->addWidget(new QLabel(QStringLiteral("元")));
        row->addStretch();
        form->addRow(QStringLiteral("积分换算率："), row);
        // The rate is stored as two separate numbers and not as a quotient, so 100 points for 1
        // yuan comes back just as it was typed.
        Bind(
            L, S, [points] { points->setValue(DM_Sale->GetCentExchangeIntegral()); },
            [points] { DM_Sale->SetCentExchangeIntegral(points->value()); });
        Bind(
            L, S, [money] { money->setValue(DM_Sale->GetCentExchangeMoney()); },
            [money] { DM_Sale->SetCentExchangeMoney(money->value()); });
    }
    {
        // The default card password is never shown; an empty box keeps it.
        auto* password = new QLineEdit;
        password->setObjectName(QStringLiteral("DefaultCardPassword"));
        password->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("会员卡的默认密码："), password);
        // Loading always empties the box, so it says nothing about whether a password is set. The
        // test ignores surrounding spaces, which makes an input of spaces alone count as empty;
        // any other input is passed on as typed, spaces included.
        Bind(
            LoadCardIssue, S, [password] { password->clear(); },
            [password] {
                if (!password->text().trimmed().isEmpty())
                    DM_Member->SetDefaultCardPassword(password->text());
            });
    }
    QVBoxLayout* flags = addGroup(page);
    // The getters and setters on this page do not follow the object names, so each Flag call
    // spells them out instead of using a macro.
    Flag(
        flags, QStringLiteral("会员挂账还款功能,只有管理员才能使用"),
        QStringLiteral("NeedVerifyMemberCredit"), L, S, [] { return DM_Member->NeedVerifyMemberCredit(); },
        [](bool on) { DM_Member->SetNeedVerifyMemberCredit(on); });
    Flag(
        flags, QStringLiteral("是否需要设置会员卡密码保护"), QStringLiteral("NeedCardPSWSafe"), L, S,
        [] { return DM_Member->NeedCardPasswordProtection(); },
        [](bool on) { DM_Member->SetNeedCardPasswordProtection(on); });
    Flag(
        flags, QStringLiteral("会员卡结算时,是否需要验证会员卡密码"),
        QStringLiteral("NeedVerifyCardPwdOfAccount"), L, S,
        [] { return DM_Member->NeedCardPasswordOnPayment(); },
        [](bool on) { DM_Member->SetNeedCardPasswordOnPayment(on); });
    Flag(
        flags, QStringLiteral("会员卡类型修改后,是否需要管理员密码验证"),
        QStringLiteral("NeedAdminPSWForModifyCardType"), L, S,
        [] { return MemberController->GetNeedAdminPswForCardTypeChange(); },
        [](bool on) { MemberController->SetNeedAdminPswForCardTypeChange(on); });
    QFormLayout* shows = addForm(page);
    // Shared by the receipt and the text message list. The positions 0, 1 and 2 are the stored
    // values for both.
    const QList<TListItem> timeShows = Positions(
        {QStringLiteral("不显示"), QStringLiteral("仅显示本次消费项目"), QStringLiteral("全部显示")});
    List(
        shows, QStringLiteral("剩余次数的显示方式(\r\n套餐卡的小票打印)："),
        QStringLiteral("PCardTimeShowModeAfterSale"), timeShows, L, S,
        [] { return MemberController->GetTimeCardShowModeAfterSale(); },
        [](int v) { MemberController->SetTimeCardShowModeAfterSale(v); }, 0);
    List(
        shows, QStringLiteral("剩余次数的显示方式(\r\n套餐卡消费发送短信)："),
        QStringLiteral("PCardTimeShowModeForSaleSMS"), timeShows, L, S,
        [] { return MemberController->GetTimeCardShowModeForSaleSms(); },
        [](int v) { MemberController->SetTimeCardShowModeForSaleSms(v); }, 0);
    // Where a box appears depends on the layout it is given and not on the order of the code: this
    // one goes into the group above the two lists. The client confirmation box further down joins
    // the same group.
    Flag(
        flags, QStringLiteral("办卡提成基数只能为卡面值"), QStringLiteral("CreateCardGainBaseOFV"), L, S,
        [] { return DM_Employee->GetCreateCardGainBaseOFV(); },
        [](bool on) { DM_Employee->SetCreateCardGainBaseOFV(on); });

    QVBoxLayout* deposit = addGroup(page, QStringLiteral("存款"));
    Flag(
        deposit, QStringLiteral("会员金额卡在办卡和充值时,是否可以送积分"),
        QStringLiteral("CanGiveJFForMemberCardSaveMoney"), L, S,
        [] { return DM_Member->CanGivePointsOnTopUp(); },
        [](bool on) { DM_Member->SetCanGivePointsOnTopUp(on); });
    Flag(
        deposit, QStringLiteral("会员卡存款,是否需要验证会员卡密码"),
        QStringLiteral("NeedVerifyCardPwdOfSaveMoney"), L, S,
        [] { return DM_Member->NeedCardPasswordOnTopUp(); },
        [](bool on) { DM_Member->SetNeedCardPasswordOnTopUp(on); });
    auto* depositForm = new QFormLayout;
    deposit->addLayout(depositForm);
    List(
        depositForm, QStringLiteral("会员卡存款,短信发送方式："), QStringLiteral("SaveMoneySendSMSMode"),
        Positions({QStringLiteral("不发送"), QStringLiteral("显示发送界面"), QStringLiteral("自动发送"),
                   QStringLiteral("自动发送(返回信息)")}),
        L, S, [] { return MemberController->GetTopUpSmsMode(); },
        [](int v) { MemberController->SetTopUpSmsMode(v); }, 0);
    // In these lists 0 means no printing and 3 means printing directly. The lists for printing
    // after payment on the print and visual card pages number their modes differently, with 0 for
    // asking first and 2 for no printing, so the two sets cannot be exchanged.
    const QList<TListItem> printModes = Positions({QStringLiteral("不打印"), QStringLiteral("打印前提示"),
                                                   QStringLiteral("打印预览"), QStringLiteral("直接打印")});
    List(
        depositForm, QStringLiteral("会员卡存款,打印小票方式："), QStringLiteral("MemberSaveMoneyPrintMode"),
        printModes, L, S, [] { return DMSys->GetMemberSaveMoneyPrintMode(); },
        [](int v) { DMSys->SetMemberSaveMoneyPrintMode(v); }, 0);
    QFormLayout* withdraw = addForm(page);
    List(
        withdraw, QStringLiteral("会员卡取款,打印小票方式："), QStringLiteral("Card_WithdrawalPrintMode"),
        printModes, L, S, [] { return DMSys->GetCardWithdrawalPrintMode(); },
        [](int v) { DMSys->SetCardWithdrawalPrintMode(v); }, 0);
    QCheckBox* affirm = Flag(
        flags, QStringLiteral("是否开启会员卡操作结果客户端确认功能"),
        QStringLiteral("CanCardOperateClientAffirm"), L, S,
        [] { return MemberController->GetCardOperateClientConfirm(); },
        [](bool on) { MemberController->SetCardOperateClientConfirm(on); });
    // The user cannot change this box, so it keeps its loaded state and its restart watch finds no
    // difference unless other code sets it.
    affirm->setEnabled(false);
    WatchForRestart([affirm] { return flagText(affirm->isChecked()); });

    // Group "刷卡": the card device of config.ini [CardDevice].
    QFormLayout* device = addForm(page, QStringLiteral("刷卡"));
    // Compares the value of the chosen entry and not its caption. With nothing selected the text
    // is empty, so choosing an entry in a list that loaded empty counts as a change.
    auto watchList = [this](QComboBox* list) {
        WatchForRestart([list] { return list->currentData().toString(); });
    };
    // Wraps the spin boxes in the same way as the lists, with the number written out as text for
    // the comparison.
    auto watchNumber = [this](QSpinBox* number) {
        WatchForRestart([number] { return QString::number(number->value()); });
    };
    // The kind-2 visual-card printer's contactless reader, when switched on,
    // is the card machine: the list then shows it whatever config.ini holds.
    watchList(List(
        device, QStringLiteral("刷卡设备类型"), QStringLiteral("CardDeviceType"),
        {{QStringLiteral("无设备"), 0},
         {QStringLiteral("HY14s"), 1},
         {QStringLiteral("磁卡机"), 2},
         {QStringLiteral("HCE-201"), 3},
         {QStringLiteral("WSR-M1"), 4},
         {QStringLiteral("荣大IC卡-M1"), 5},
         {QStringLiteral("YP-330U-M1"), 6}},
        L, S,
        [] {
            // When the visual card printer reports machine type 5, the list shows entry 5 even if
            // another device is stored. The restart watch takes that shown entry as its starting
            // point, and the next save stores 5 as the card device. The null test lets the page
            // work without a visual card module.
            return DM_VisualCard && DM_VisualCard->CardMachineType() == 5 ? 5 : DMSys->GetCardDeviceType();
        },
        [](int v) { DMSys->SetCardDeviceType(v); }, 0));
    // The value is the number in the port's name and not its position: COM1 has value 1 at
    // position 0.
    QList<TListItem> ports;
    for (int i = 1; i <= 10; ++i)
        ports << TListItem{QStringLiteral("COM%1").arg(i), i};
    // If the stored port is outside 1 to 10, nothing is selected and a save without a choice
    // stores 1.
    watchList(List(
        device, QStringLiteral("COM端口"), QStringLiteral("ComPortIndex"), ports, L, S,
        [] { return DMSys->GetComPortIndex(); }, [](int v) { DMSys->SetComPortIndex(v); }, 1));
    watchNumber(Number(
        device, QStringLiteral("波特率"), QStringLiteral("ComBaudRate"), 1, L, S,
        [] { return DMSys->GetComBaudRate(); }, [](int v) { DMSys->SetComBaudRate(v); }));
    watchNumber(Number(
        device, QStringLiteral("数据位"), QStringLiteral("ComDataBits"), 1, L, S,
        [] { return DMSys->GetComDataBits(); }, [](int v) { DMSys->SetComDataBits(v); }));
    watchNumber(Number(
        device, QStringLiteral("停止位"), QStringLiteral("ComStopBits"), 1, L, S,
        [] { return DMSys->GetComStopBits(); }, [](int v) { DMSys->SetComStopBits(v); }));
    QComboBox* cardType = List(
        device, QStringLiteral("IC卡类型"), QStringLiteral("CardType"),
        {{QStringLiteral("未知卡类型"), 0},
         {QStringLiteral("CPU"), 1},
         {QStringLiteral("4442_4443"), 2},
         {QStringLiteral("4418_4428"), 3},
         {QStringLiteral("AT24C"), 4}},
        L, S, [] { return DMSys->GetCardType(); }, [](int v) { DMSys->SetCardType(v); }, 0);
    // The list is disabled after binding, so it displays the stored type. A type outside 0 to 4
    // selects nothing and is saved as 0.
    cardType->setEnabled(false);
    watchList(cardType);
    // The card keys are never shown; an empty box keeps the stored key, a
    // typed one is checked and stored scrambled when the window saves.
    m_writePwd = new QLineEdit;
    m_writePwd->setObjectName(QStringLiteral("ICCardWritePwd"));
    m_oldPwd = new QLineEdit;
    m_oldPwd->setObjectName(QStringLiteral("ICCardOldPwd"));
    // Loading empties both boxes, so the watch starts from an empty text and any typed key leads
    // to the restart message.
    for (QLineEdit* key : {m_writePwd, m_oldPwd}) {
        key->setEchoMode(QLineEdit::Password);
        WatchForRestart([key] { return key->text(); });
    }
    device->addRow(QStringLiteral("IC卡写卡密码"), m_writePwd);
    device->addRow(QStringLiteral("IC卡旧密码"), m_oldPwd);
    // The save function takes the converted key that SaveParams put into m_writeKeyStored and not
    // the text of the box. It relies on that conversion having run first, and an empty member
    // means that nothing is written. The old key below works the same way.
    Bind(
        L, S, [this] { m_writePwd->clear(); },
        [this] {
            if (!m_writeKeyStored.isEmpty())
                DMSys->SetICCardWritePwd(m_writeKeyStored);
        });
    Bind(
        L, S, [this] { m_oldPwd->clear(); },
        [this] {
            if (!m_oldKeyStored.isEmpty())
                DMSys->SetICCardOldPwd(m_oldKeyStored);
        });
    auto* deviceFlags = new QVBoxLayout;
    device->addRow(deviceFlags);
    // A braced list is evaluated from left to right, so both boxes are created and added to the
    // layout in this order before the loop gives each its restart watch.
    for (QCheckBox* box :
         {Flag(
              deviceFlags, QStringLiteral("磁卡刷卡后自动回车"), QStringLiteral("EnterAfterMag"), L, S,
              [] { return DMSys->GetEnterAfterMag(); }, [](bool on) { DMSys->SetEnterAfterMag(on); }),
          Flag(
              deviceFlags, QStringLiteral("IC卡刷卡后,是否不用检验密码"), QStringLiteral("CardPwdProtect"), L,
              S, [] { return DMSys->GetCardPwdProtect(); }, [](bool on) { DMSys->SetCardPwdProtect(on); })})
        WatchForRestart([box] { return flagText(box->isChecked()); });
    page->addStretch();
}

// ---- "考勤" ----

void TfrmRuntimeParam::BuildAttendancePage()
{
    QVBoxLayout* page = AddPage(QStringLiteral("考勤"));
    QFormLayout* form = addForm(page);
    // Both minute counts may be 0, unlike the port numbers on the member page, which start at 1.
    // The wide gap in the captions belongs to the text and does not hold the input box.
    Number(
        form, QStringLiteral("提前　　　　分钟开始考勤"), QStringLiteral("BeforeMinuteCount"), 0, LoadPages,
        SaveAttendance, [] { return DMSys->GetBeforeMinuteCount(); },
        [](int v) { DMSys->SetBeforeMinuteCount(v); });
    Number(
        form, QStringLiteral("推迟　　　　分钟结束考勤"), QStringLiteral("AfterMinuteCount"), 0, LoadPages,
        SaveAttendance, [] { return DMSys->GetAfterMinuteCount(); },
        [](int v) { DMSys->SetAfterMinuteCount(v); });
    auto* flags = new QVBoxLayout;
    form->addRow(flags);
    QCheckBox* newWay = Flag(
        flags, QStringLiteral("考勤新方式"), QStringLiteral("CanNewAttendance"), LoadPages, SaveAttendance,
        [] { return DMSys->GetCanNewAttendance(); }, [](bool on) { DMSys->SetCanNewAttendance(on); });
    // Of the three attendance settings just this one is watched; changed minute counts are saved
    // without a restart message.
    WatchForRestart([newWay] { return flagText(newWay->isChecked()); });
    page->addStretch();
}

// ---- "打印" ----

void TfrmRuntimeParam::BuildPrintPage()
{
    QVBoxLayout* page = AddPage(QStringLiteral("打印"));
    const int L = LoadPrint;
    const int S = SavePrint;
    QFormLayout* form = addForm(page);
    // The numbering belongs to this setting: 0 asks first, 1 prints at once and 2 does not print.
    // The lists on the member page start with no printing instead.
    const QList<TListItem> printModes{
        {QStringLiteral("打印前提示"), 0}, {QStringLiteral("直接打印"), 1}, {QStringLiteral("不打印"), 2}};
    List(
        form, QStringLiteral("前台收银结算后,打印小票："), QStringLiteral("AfterAccountPrint"), printModes, L,
        S, [] { return DM_Sale->GetAfterAccountPrint(); }, [](int v) { DM_Sale->SetAfterAccountPrint(v); },
        0);
    auto* flags = new QVBoxLayout;
    form->addRow(flags);
    Flag(
        flags, QStringLiteral("前台打印小票时,是否允许打印未结算的单据"),
        QStringLiteral("CanPrintSaleForNoAccount"), L, S,
        [] { return DM_Sale->GetCanPrintSaleForNoAccount(); },
        [](bool on) { DM_Sale->SetCanPrintSaleForNoAccount(on); });
    // At most six characters; a longer stored mark is shortened on loading and then saved in that
    // form. The placeholder is a hint in the empty field and is never stored.
    QLineEdit* assigner = Text(
        form, QStringLiteral("收银小票上标注指定客的字符"), QStringLiteral("PrintSaleAssignerStr"), 6, L, S,
        [] { return DMBillPrint->GetPrintSaleAssignerStr(); },
        [](const QString& v) { DMBillPrint->SetPrintSaleAssignerStr(v); });
    assigner->setPlaceholderText(QStringLiteral("如：-指"));
    // The values 0 to 4 match the positions in the list, and this has to remain so: the paper
    // width is looked up by position, while the setting is stored by value. An unknown stored
    // format is saved as 1.
    m_printFormat = List(
        form, QStringLiteral("收银小票打印格式："), QStringLiteral("SaleBill_DefaultPrintFMT"),
        {{QStringLiteral("旧打印格式"), 0},
         {QStringLiteral("58mm打印格式一"), 1},
         {QStringLiteral("60mm打印格式"), 2},
         {QStringLiteral("58mm打印格式二"), 3},
         {QStringLiteral("80MM打印格式"), 4}},
        L, S, [] { return DMBillPrint->GetSaleBillDefaultPrintFmt(); },
        [](int v) { DMBillPrint->SetSaleBillDefaultPrintFmt(v); }, 1);
    Text(
        form, QStringLiteral("打开钱箱的指令："), QStringLiteral("OpenCashdrawerCommand"), 0, L, S,
        [] { return DMBillPrint->GetOpenCashdrawerCommand(); },
        [](const QString& v) { DMBillPrint->SetOpenCashdrawerCommand(v); });
    List(
        form, QStringLiteral("前台打印小票时,套餐卡余额显示类型："), QStringLiteral("SalePrintPCBType"),
        Positions({QStringLiteral("卡总余额"), QStringLiteral("卡金余额"), QStringLiteral("不显示余额")}), L,
        S, [] { return DM_Sale->GetSalePrintPCBType(); }, [](int v) { DM_Sale->SetSalePrintPCBType(v); }, 0);
    auto* moreFlags = new QVBoxLayout;
    form->addRow(moreFlags);
// Defined again for this page because the boxes go into moreFlags, between two text fields of the
// form.
#define SALE_FLAG(caption, key)                                                                              \
    Flag(                                                                                                    \
        moreFlags, QStringLiteral(caption), QStringLiteral(#key), L, S, [] { return DM_Sale->Get##key(); },  \
        [](bool on) { DM_Sale->Set##key(on); })
    SALE_FLAG("前台打印小票时,是否显示套餐卡的计次结算额", SalePrintPCardTPMVisible);
    SALE_FLAG("前台打印小票时,是否显示套餐卡的计次实收额", SalePrintPCardTRMVisible);
    SALE_FLAG("套餐卡的计次项目消费时,小票是否打印项目金额", PCardItemSalePrintMoney);
#undef SALE_FLAG
    Text(
        form, QStringLiteral("收银小票(58mm打印格式二)中,员工标题:"),
        QStringLiteral("PrintSaleEmployeeTitle"), 10, L, S,
        [] { return DMBillPrint->GetPrintSaleEmployeeTitle(); },
        [](const QString& v) { DMBillPrint->SetPrintSaleEmployeeTitle(v); });
    auto* signFlags = new QVBoxLayout;
    form->addRow(signFlags);
    Flag(
        signFlags, QStringLiteral("收银小票中,是否显示顾客签字"), QStringLiteral("MemberSignVisible"), L, S,
        [] { return DMBillPrint->GetMemberSignVisible(); },
        [](bool on) { DMBillPrint->SetMemberSignVisible(on); });

    auto* setup = new QGroupBox(QStringLiteral("前台收银小票页面设置"));
    auto* setupBox = new QVBoxLayout(setup);
    page->addWidget(setup);
    auto* paper = new QGroupBox(QStringLiteral("纸张大小"));
    auto* paperForm = new QFormLayout(paper);
    setupBox->addWidget(paper);
    // The width is loaded after the format, so the stored width is shown.
    m_width = Real(
        paperForm, QStringLiteral("宽度："), QStringLiteral("SaleBill_Width"), 0.01, 1e4, 0.1, 2, L, S,
        [] { return DMBillPrint->GetSaleBillWidth(); }, [](double v) { DMBillPrint->SetSaleBillWidth(v); });
    auto* margins = new QGroupBox(QStringLiteral("边距"));
    auto* marginForm = new QFormLayout(margins);
    setupBox->addWidget(margins);
    // The four margins are held in the order top, bottom, left, right, so that LoadPrintDefaults
    // can set them in one loop. Their lower limit is 0.01, so a stored 0 comes back as 0.01.
    m_margins[0] = Real(
        marginForm, QStringLiteral("上："), QStringLiteral("SaleBill_TopMargin"), 0.01, 1e4, 0.1, 2, L, S,
        [] { return DMBillPrint->GetSaleBillTopMargin(); },
        [](double v) { DMBillPrint->SetSaleBillTopMargin(v); });
    m_margins[1] = Real(
        marginForm, QStringLiteral("下："), QStringLiteral("SaleBill_BottomMargin"), 0.01, 1e4, 0.1, 2, L, S,
        [] { return DMBillPrint->GetSaleBillBottomMargin(); },
        [](double v) { DMBillPrint->SetSaleBillBottomMargin(v); });
    m_margins[2] = Real(
        marginForm, QStringLiteral("左："), QStringLiteral("SaleBill_LeftMargin"), 0.01, 1e4, 0.1, 2, L, S,
        [] { return DMBillPrint->GetSaleBillLeftMargin(); },
        [](double v) { DMBillPrint->SetSaleBillLeftMargin(v); });
    m_margins[3] = Real(
        marginForm, QStringLiteral("右："), QStringLiteral("SaleBill_RightMargin"), 0.01, 1e4, 0.1, 2, L, S,
        [] { return DMBillPrint->GetSaleBillRightMargin(); },
        [](double v) { DMBillPrint->SetSaleBillRightMargin(v); });
    auto* rest = new QFormLayout;
    setupBox->addLayout(rest);
    // Kept in a member, like the footer below, because LoadPrintDefaults resets it. The number of
    // copies has no member and is left alone by that button.
    m_nullRow = Number(
        rest, QStringLiteral("打印后走纸：（行）"), QStringLiteral("SaleBill_NullRow"), 0, L, S,
        [] { return DMBillPrint->GetSaleBillNullRow(); }, [](int v) { DMBillPrint->SetSaleBillNullRow(v); });
    m_footer = Text(
        rest, QStringLiteral("页脚："), QStringLiteral("PrintSaleFooterText"), 30, L, S,
        [] { return DMBillPrint->GetPrintSaleFooterText(); },
        [](const QString& v) { DMBillPrint->SetPrintSaleFooterText(v); });
    Number(
        rest, QStringLiteral("打印份数："), QStringLiteral("SalePrintCopies"), 0, L, S,
        [] { return DM_Sale->GetSalePrintCopies(); }, [](int v) { DM_Sale->SetSalePrintCopies(v); });
    auto* defaults = new QPushButton(QStringLiteral("载入默认值"));
    setupBox->addWidget(defaults, 0, Qt::AlignLeft);
    connect(defaults, &QPushButton::clicked, this, &TfrmRuntimeParam::LoadPrintDefaults);
    // Selecting a format puts its default width into the width box and replaces one typed before.
    // The signal also fires while the settings load; the stored width survives because it was
    // registered after the format with the same step and is therefore loaded after it. An index of
    // -1, when the list has no selection, leaves the width as it is.
    connect(m_printFormat, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_width->setValue(TRuntimeParamSettings::PaperWidthOfFormat(index));
    });
    page->addStretch();
}

// Fills the boxes but stores nothing; the values are written with the next save, and cancelling
// drops them. The chosen format stays.
void TfrmRuntimeParam::LoadPrintDefaults()
{
    // Set directly because the format itself does not change here, so the signal that normally
    // adjusts the width is not sent.
    m_width->setValue(TRuntimeParamSettings::PaperWidthOfFormat(m_printFormat->currentIndex()));
    for (QDoubleSpinBox* margin : m_margins)
        margin->setValue(0.2);
    m_nullRow->setValue(0);
    m_footer->setText(QStringLiteral("多谢惠顾,欢迎再次光临!"));
}

// ---- "指纹" ----

void TfrmRuntimeParam::BuildFingerprintPage()
{
    // This page has load and save steps of its own, so its place in the order can be moved without
    // touching the other pages.
    QVBoxLayout* page = AddPage(QStringLiteral("指纹"));
    QVBoxLayout* flags = addGroup(page);
    const int L = LoadFingerprint;
    const int S = SaveFingerprint;
    QCheckBox* enroll = Flag(
        flags, QStringLiteral("使用指纹识别功能"), QStringLiteral("EnrollEnabled"), L, S,
        [] { return DMSys->GetEnrollEnabled(); }, [](bool on) { DMSys->SetEnrollEnabled(on); });
    // Switching fingerprint recognition on or off asks for a restart; the two member options below
    // are saved without that message.
    WatchForRestart([enroll] { return flagText(enroll->isChecked()); });
    Flag(
        flags, QStringLiteral("已经登记指纹的会员,在办卡时,是否使用系统默认的卡号"),
        QStringLiteral("IsAutoMakeCardNOOfMemberEnroll"), L, S,
        [] { return DM_Member->AutoCardNoOnEnroll(); },
        [](bool on) { DM_Member->SetAutoCardNoOnEnroll(on); });
    Flag(
        flags, QStringLiteral("会员通过指纹选择会员卡后,在进行消费或相关操作时,是否需要验证卡密码"),
        QStringLiteral("NeedVerifyCardPwdOfMemberEnroll"), L, S,
        [] { return DM_Member->NeedCardPasswordOnEnroll(); },
        [](bool on) { DM_Member->SetNeedCardPasswordOnEnroll(on); });
    page->addStretch();
}

// ---- "网络" (hidden) ----

void TfrmRuntimeParam::BuildNetworkPage()
{
    // The tab is hidden by its index in the constructor, but the controls exist and take part in
    // loading and saving like those of the other pages.
    QVBoxLayout* page = AddPage(QStringLiteral("网络"));
    QFormLayout* form = addForm(page);
    Number(
        form, QStringLiteral("等待远程调用返回结果最长时间(秒)："),
        QStringLiteral("WaitRemoteCallResultMaxSec"), 0, LoadPages, SaveNetwork,
        [] { return DMSys->GetWaitRemoteCallResultMaxSec(); },
        [](int v) { DMSys->SetWaitRemoteCallResultMaxSec(v); });
    auto* flags = new QVBoxLayout;
    form->addRow(flags);
    // Registered after the waiting time with the same save step, so the stable order stores the
    // seconds first. The call in the save function below then passes on both new values; put in
    // front of the waiting time, it would still read the old seconds. It runs on each save,
    // whether or not a value changed, and is skipped while no function is set.
    Flag(
        flags, QStringLiteral("是否允许自己中断远程调用等待结果"), QStringLiteral("CanSelfStopWaitAsynCall"),
        LoadPages, SaveNetwork, [] { return DMSys->GetCanSelfStopWaitAsynCall(); },
        [](bool on) {
            DMSys->SetCanSelfStopWaitAsynCall(on);
            // The remote calls take the new values at once.
            if (const auto& changed = TRuntimeParamSettings::RemoteCallSettingsChanged())
                changed(DMSys->GetWaitRemoteCallResultMaxSec(), DMSys->GetCanSelfStopWaitAsynCall());
        });
    page->addStretch();
}

// ---- "库存" ----

void TfrmRuntimeParam::BuildStockPage()
{
    QVBoxLayout* page = AddPage(QStringLiteral("库存"));
    const int L = LoadStock;
    const int S = SaveStock;
    QVBoxLayout* flags = addGroup(page);
// The stock counterpart of the flag macros on the other pages, bound to DM_Material. The key must
// again match that module's getter and setter names.
#define STOCK_FLAG(caption, key)                                                                             \
    Flag(                                                                                                    \
        flags, QStringLiteral(caption), QStringLiteral(#key), L, S, [] { return DM_Material->Get##key(); },  \
        [](bool on) { DM_Material->Set##key(on); })
    STOCK_FLAG("采购入库时,单价默认为成本价(产品项目信息)", BuyInPriceFromCost);
    STOCK_FLAG("销售出库时,在数量上显示库存量", OutAmountFromStock);
    STOCK_FLAG("产品出库时,不允许零库存的产品出库", IsMaterialOutOfZero);
    // Disabled but bound, so the stored state is shown and saved back as it was loaded.
    STOCK_FLAG("是否上传产品库存量", UploadProductStock)->setEnabled(false);
    // The automatic upload of the in/out summary is not offered: the box
    // shows off and its setter keeps nothing.
    Flag(
        flags, QStringLiteral("是否自动上传产品入出库汇总数据"), QStringLiteral("InOutAutoUpload"), L, S,
        [] { return false; }, [](bool on) { DM_Material_InOut_Category_Day->SetAutoUpload(on); })
        ->setEnabled(false);
    QFormLayout* form = addForm(page);
    // The stored values are the positions: 0 asks, 1 deletes the detail line and 2 ignores it. An
    // unknown stored value is saved as 0, the one that asks.
    List(
        form, QStringLiteral("库存盘点审核时,如果差异数量为0,处理方式"),
        QStringLiteral("AmountDiffNotValueMode"),
        Positions({QStringLiteral("提示"), QStringLiteral("删除明细"), QStringLiteral("忽略")}), L, S,
        [] { return TRuntimeParamSettings::GetAmountDiffNotValueMode(); },
        [](int v) { TRuntimeParamSettings::SetAmountDiffNotValueMode(v); }, 0);
    Text(
        form, QStringLiteral("入出库单据的备注："), QStringLiteral("BillDefaultRemark"), 255, L, S,
        [] { return DM_Material->GetBillDefaultRemark(); },
        [](const QString& v) { DM_Material->SetBillDefaultRemark(v); });
    // Added late in the code, but it appears in the upper group with the other boxes because it
    // goes into the same layout.
    STOCK_FLAG("设置库存管理的单据日期为只读", MaterialBillDateIsReadOnly);
#undef STOCK_FLAG
    page->addStretch();
}

// ---- "提醒" ----

void TfrmRuntimeParam::BuildRemindPage()
{
    QVBoxLayout* page = AddPage(QStringLiteral("提醒"));
    const int L = LoadPages;
    const int S = SaveRemind;
    QFormLayout* form = addForm(page);
    // The upper limit is set very high so that no real balance is clamped; the default of
    // QDoubleSpinBox would stop at 99.99.
    Real(
        form, QStringLiteral("会员卡余额小于等于　　   　元时提醒"), QStringLiteral("RemindMinBalance"), 0,
        1e12, 1, 2, L, S, [] { return DMSys->GetRemindMinBalance(); },
        [](double v) { DMSys->SetRemindMinBalance(v); });
    Number(
        form, QStringLiteral("会员卡剩余次数小于等于　　   　次时提醒"), QStringLiteral("RemindMinTime"), 0,
        L, S, [] { return DMSys->GetRemindMinTime(); }, [](int v) { DMSys->SetRemindMinTime(v); });
    Number(
        form, QStringLiteral("顾客　　　　　天未到店来消费时提醒"), QStringLiteral("RemindNoSaleMinDay"), 0,
        L, S, [] { return DMSys->GetRemindNoSaleMinDay(); }, [](int v) { DMSys->SetRemindNoSaleMinDay(v); });
    // The lower and upper end of the credit range are two settings, each with its own binding.
    // They are kept in variables just for the separator setting below.
    QDoubleSpinBox* creditBegin = Real(
        form, QStringLiteral("挂账提醒(元):"), QStringLiteral("RemindMemberCreditBegin"), 0, 1e12, 1, 2, L, S,
        [] { return MemberController->GetRemindCreditBegin(); },
        [](double v) { MemberController->SetRemindCreditBegin(v); });
    QDoubleSpinBox* creditEnd = Real(
        form, QStringLiteral(" 到 "), QStringLiteral("RemindMemberCreditEnd"), 0, 1e12, 1, 2, L, S,
        [] { return MemberController->GetRemindCreditEnd(); },
        [](double v) { MemberController->SetRemindCreditEnd(v); });
    // The separators change the display alone; value still returns the plain number, so 12,000.00
    // is saved as 12000.
    creditBegin->setGroupSeparatorShown(true);
    creditEnd->setGroupSeparatorShown(true);
    Text(
        form, QStringLiteral("库存报警发送短信号码："), QStringLiteral("AmtAlertSMSTel"), 0, L, S,
        [] { return DM_Material->GetAmtAlertSMSTel(); },
        [](const QString& v) { DM_Material->SetAmtAlertSMSTel(v); });
    Number(
        form, QStringLiteral("会员生日提醒,提前的天数:"), QStringLiteral("BeforeMemberBirthRemindDays"), 0, L,
        S, [] { return MemberController->GetBirthdayRemindDays(); },
        [](int v) { MemberController->SetBirthdayRemindDays(v); });
    page->addStretch();
}

// ---- "顾客显示屏" ----

void TfrmRuntimeParam::BuildCustomerDisplayPage()
{
    // The device, port and baud rate on this page are all watched for a restart, like the card
    // device settings on the member page.
    QVBoxLayout* page = AddPage(QStringLiteral("顾客显示屏"));
    const int L = LoadCustomerDisplay;
    const int S = SaveCustomerDisplay;
    QFormLayout* form = addForm(page);
    QComboBox* device = List(
        form, QStringLiteral("设备"), QStringLiteral("CustomerDisplayDevice"),
        {{QStringLiteral("无"), 0}, {QStringLiteral("GSAN_LED8N"), 1}}, L, S,
        [] { return DMSys->GetCustomerDisplayDevice(); }, [](int v) { DMSys->SetCustomerDisplayDevice(v); },
        0);
    // Eight ports are offered here against ten for the card device, so the two lists are built
    // separately.
    QList<TListItem> ports;
    for (int i = 1; i <= 8; ++i)
        ports << TListItem{QStringLiteral("COM%1").arg(i), i};
    // The fallback 0 is not among the entries. A stored 0 thus shows an empty list and stays 0 on
    // saving, until the user picks a port.
    QComboBox* com = List(
        form, QStringLiteral("COM端口"), QStringLiteral("CustomerDisplayCom"), ports, L, S,
        [] { return DMSys->GetCustomerDisplayCom(); }, [](int v) { DMSys->SetCustomerDisplayCom(v); }, 0);
    QSpinBox* baud = Number(
        form, QStringLiteral("波特率"), QStringLiteral("CustomerDisplayBaud"), 1, L, S,
        [] { return DMSys->GetCustomerDisplayBaud(); }, [](int v) { DMSys->SetCustomerDisplayBaud(v); });
    // The watches can be registered after the bindings, as their starting texts are read at the
    // end of LoadParams and not here.
    WatchForRestart([device] { return device->currentData().toString(); });
    WatchForRestart([com] { return com->currentData().toString(); });
    WatchForRestart([baud] { return QString::number(baud->value()); });
    page->addStretch();
}

// ---- "可视卡打印" ----

void TfrmRuntimeParam::BuildVisualCardPage()
{
    // The load functions of this page and its button handlers use DM_VisualCard without a null
    // test, so the module has to exist before the window is opened.
    QVBoxLayout* page = AddPage(QStringLiteral("可视卡打印"));
    const int L = LoadVisualCard;
    const int S = SaveVisualCard;
    QFormLayout* form = addForm(page);
    // Kept in a member because ShowVisualCardDeviceOptions reads the present choice. The values 0,
    // 1 and 2 equal the positions, and that method depends on it.
    m_visualDevice = List(
        form, QStringLiteral("设备："), QStringLiteral("VisualCardDevice"),
        {{QStringLiteral("无"), 0},
         {QStringLiteral("思达(Star TCP)"), 1},
         {QStringLiteral("荣大(RD VCP)"), 2}},
        L, S, [] { return DM_VisualCard->GetDeviceKind(); }, [](int v) { DM_VisualCard->SetDeviceKind(v); },
        0);
    WatchForRestart([this] { return m_visualDevice->currentData().toString(); });
    // Numbered like the receipt setting on the print page: 0 asks first, 1 prints at once, 2 does
    // not print.
    List(
        form, QStringLiteral("前台收银结算后,可视卡打印方式："),
        QStringLiteral("AfterAccount_VisualCardPrintMode"),
        {{QStringLiteral("打印前提示"), 0}, {QStringLiteral("直接打印"), 1}, {QStringLiteral("不打印"), 2}},
        L, S, [] { return DM_Sale->GetAfterAccount_VisualCardPrintMode(); },
        [](int v) { DM_Sale->SetAfterAccount_VisualCardPrintMode(v); }, 0);
    auto* buttons = new QHBoxLayout;
    auto* format = new QPushButton(QStringLiteral("设置打印格式"));
    auto* options = new QPushButton(QStringLiteral("设备参数配制"));
    buttons->addWidget(format);
    buttons->addWidget(options);
    buttons->addStretch();
    form->addRow(buttons);
    connect(format, &QPushButton::clicked, this, [] { DM_VisualCard->ShowPrintFormatDialog(1); });
    connect(options, &QPushButton::clicked, this, &TfrmRuntimeParam::ShowVisualCardDeviceOptions);
    page->addStretch();
}

// Goes by the device shown in the list and not by the stored one, so the options can be opened for
// a newly chosen device before it is saved.
void TfrmRuntimeParam::ShowVisualCardDeviceOptions()
{
    // No selection and the entry with value 0 are treated alike: a message appears and no options
    // window opens.
    if (m_visualDevice->currentIndex() < 0 || m_visualDevice->currentData().toInt() == 0) {
        Messenger().showMessage(QStringLiteral("无设备"));
        return;
    }
    // The position is passed on, which equals the device's value as long as the list runs 0, 1, 2
    // without gaps. A new entry with another value would need currentData here.
    DM_VisualCard->ShowDeviceOptions(m_visualDevice->currentIndex());
}
