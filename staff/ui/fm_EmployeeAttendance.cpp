/*
 * Turns an employee's card or fingerprint into a recorded attendance punch and shows the outcome
 * in a short-lived modal box. A card read by the machine, keys ending with Enter in the card box
 * and a fingerprint match all lead to LookUp, which finds the employee and the shifts open for him
 * now. One open shift goes straight to punch; with several, the window waits until shiftChosen
 * gets a real choice. The shift list is shared state: fillShifts narrows it to the open shifts,
 * and RefreshPanel and punch both read the shift from its current entry, so it must be filled
 * before either runs.
 */
#include "staff/ui/fm_EmployeeAttendance.h"

#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "devices/CardEventOwnerGuard.h"
#include "devices/dm_CardDevice.h"
#include "devices/dm_Enroll.h"
#include "staff/AttendanceSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The identity kind of employees among the fingerprint templates.
constexpr int kPunchEmployeeKind = 2;
// Keys typed longer than this before Enter are not part of a card number.
constexpr qint64 kPunchBurstMs = 300;
// At most this many keystrokes are kept while waiting for Enter; after that the oldest is dropped
// for each new one.
constexpr int kPunchKeyBuffer = 256;

// The result box now on screen, kept here so that a card event in the punching window can close a
// box that lives on the stack of ShowResult.
QPointer<Tfm_EmployeeAttendanceResult> g_punchResultBox;

} // namespace

// ---------------------------------------------------------------- result box

Tfm_EmployeeAttendanceResult::Tfm_EmployeeAttendanceResult(int seconds, const QString& shift, const QDate& date,
                                                           const QString& result, bool abnormal, QWidget* parent)
    : QDialog(parent), m_abnormal(abnormal)
{
    setWindowTitle(QStringLiteral("员工考勤结果"));
    setModal(true);
    auto* form = new QFormLayout(this);
    lblDate = new QLabel(date.toString(QStringLiteral("yyyy-MM-dd")));
    lblShift = new QLabel(shift);
    lblResult = new QLabel(result);
    QFont big = lblResult->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    lblResult->setFont(big);
    lblResult->setStyleSheet(abnormal ? QStringLiteral("color: red") : QStringLiteral("color: green"));
    form->addRow(QStringLiteral("考勤日期"), lblDate);
    form->addRow(QStringLiteral("考勤班次"), lblShift);
    form->addRow(QStringLiteral("考勤结果"), lblResult);
    resize(360, 180);
    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &QDialog::reject);
    // With 0 seconds the timer is never started, and the box stays until Escape or until
    // CardChanged rejects it.
    if (seconds > 0) {
        Timer->setInterval(seconds * 1000);
        Timer->start();
    }
    g_punchResultBox = this;
}

Tfm_EmployeeAttendanceResult::~Tfm_EmployeeAttendanceResult()
{
    // A box built later may have taken the place already; only the box still registered clears it.
    if (g_punchResultBox == this)
        g_punchResultBox = nullptr;
}

void Tfm_EmployeeAttendanceResult::ShowResult(int seconds, const QString& shift, const QDate& date,
                                             const QString& result, bool abnormal)
{
    // exec runs its own event loop, so card events keep arriving while the caller waits here. That
    // is how taking the card out can close the box.
    Tfm_EmployeeAttendanceResult box(seconds, shift, date, result, abnormal);
    box.exec();
}

Tfm_EmployeeAttendanceResult* Tfm_EmployeeAttendanceResult::Current()
{
    return g_punchResultBox.data();
}

// ---------------------------------------------------------------- punching window

Tfm_EmployeeAttendance::Tfm_EmployeeAttendance(const QSqlDatabase& db, int minutesBefore, int minutesAfter,
                                               TFindByCard byCard, TFindById byId, QWidget* parent)
    : QDialog(parent), m_db(db), m_before(minutesBefore), m_after(minutesAfter), m_byCard(std::move(byCard)),
      m_byId(std::move(byId))
{
    // The widgets must exist first: the fingerprint setup below shows or hides imgFinger, and
    // fillShifts works on cbShift.
    buildUi();
    // The card events and fingerprint results belong to this window until
    // it goes; the destructor gives them back, whatever happened.
    m_cardOwner = std::make_unique<TCardEventOwnerGuard>([this](QObject* sender) { CardChanged(sender); });
    if (dm_Enroll) {
        // The former handler is kept for the destructor, and m_searchTaken records that there is
        // something to give back; without dm_Enroll neither is touched.
        m_savedSearchResult = dm_Enroll->OnSearchResult;
        m_searchTaken = true;
        dm_Enroll->OnSearchResult = [this](int id) { FingerprintFound(id); };
        imgFinger->setVisible(dm_Enroll->HasDriver());
        dm_Enroll->BeginSearch(kPunchEmployeeKind);
    }
    // fillShifts suppresses the combo box's own refresh, so the panel is refreshed by hand
    // afterwards.
    fillShifts();
    RefreshPanel();
}

Tfm_EmployeeAttendance::~Tfm_EmployeeAttendance()
{
    // The handler installed by the constructor captures this window and must not outlive it.
    if (m_searchTaken && dm_Enroll)
        dm_Enroll->OnSearchResult = m_savedSearchResult;
    m_cardOwner.reset();
}

void Tfm_EmployeeAttendance::ShowPunching(const QSqlDatabase& db, int minutesBefore, int minutesAfter,
                                          TFindByCard byCard, TFindById byId)
{
    // The window lives on the stack, so its destructor runs when exec returns or an exception
    // passes through.
    Tfm_EmployeeAttendance window(db, minutesBefore, minutesAfter, std::move(byCard), std::move(byId));
    window.exec();
}

void Tfm_EmployeeAttendance::buildUi()
{
    setWindowTitle(QStringLiteral("员工考勤打卡"));
    resize(560, 360);
    auto* layout = new QHBoxLayout(this);

    grpCard = new QGroupBox(QStringLiteral("员工刷卡考勤"));
    auto* cardLayout = new QFormLayout(grpCard);
    edtCard = new QLineEdit;
    // The filter takes the key presses before the line edit sees them; see eventFilter.
    edtCard->installEventFilter(this);
    QFont cardFont = edtCard->font();
    cardFont.setPointSize(cardFont.pointSize() + 6);
    edtCard->setFont(cardFont);
    lblName = new QLabel;
    lblName->setFont(cardFont);
    imgFinger = new QLabel;
    imgFinger->setFixedSize(96, 112);
    imgFinger->setFrameShape(QFrame::Box);
    imgFinger->hide();
    cardLayout->addRow(QStringLiteral("员工刷卡"), edtCard);
    cardLayout->addRow(QStringLiteral("员工姓名"), lblName);
    cardLayout->addRow(imgFinger);
    auto* note = new QLabel(QStringLiteral("注：必须直接在卡机上刷卡，\r\n    直接输入卡号无效。"));
    note->setStyleSheet(QStringLiteral("color: red"));
    cardLayout->addRow(note);
    layout->addWidget(grpCard);

    auto* right = new QVBoxLayout;
    auto* grpShift = new QGroupBox(QStringLiteral("当前考勤班次参考"));
    auto* shiftLayout = new QFormLayout(grpShift);
    cbShift = new QComboBox;
    lblWorkStart = new QLabel;
    lblWorkEnd = new QLabel;
    lblPunchStart = new QLabel;
    lblPunchEnd = new QLabel;
    shiftLayout->addRow(QStringLiteral("参考班次"), cbShift);
    shiftLayout->addRow(QStringLiteral("上班开始时间："), lblWorkStart);
    shiftLayout->addRow(QStringLiteral("上班结束时间："), lblWorkEnd);
    shiftLayout->addRow(QStringLiteral("考勤开始时间："), lblPunchStart);
    shiftLayout->addRow(QStringLiteral("考勤结束时间："), lblPunchEnd);
    auto* grpState = new QGroupBox(QStringLiteral("班次考勤状态"));
    auto* stateLayout = new QVBoxLayout(grpState);
    rbOutside = new QRadioButton(QStringLiteral("不在考勤时间范围"));
    rbClockIn = new QRadioButton(QStringLiteral("上班考勤"));
    rbClockOut = new QRadioButton(QStringLiteral("下班考勤"));
    // The three buttons only display a state: mouse and keyboard cannot reach them, while
    // setChecked from RefreshPanel and punch still works.
    for (QRadioButton* rb : {rbOutside, rbClockIn, rbClockOut}) {
        rb->setAttribute(Qt::WA_TransparentForMouseEvents);
        rb->setFocusPolicy(Qt::NoFocus);
        stateLayout->addWidget(rb);
    }
    shiftLayout->addRow(grpState);
    right->addWidget(grpShift);
    auto* clockRow = new QHBoxLayout;
    clockRow->addWidget(new QLabel(QStringLiteral("当前时间")));
    lblClock = new QLabel;
    QFont clockFont = lblClock->font();
    clockFont.setPointSize(clockFont.pointSize() + 8);
    lblClock->setFont(clockFont);
    clockRow->addWidget(lblClock);
    clockRow->addStretch();
    right->addLayout(clockRow);
    layout->addLayout(right);

    auto* clockTimer = new QTimer(this);
    clockTimer->setInterval(1000);
    connect(clockTimer, &QTimer::timeout, this,
            [this] { lblClock->setText(now().toString(QStringLiteral("HH:mm:ss"))); });
    clockTimer->start();
    // Sets the time at once, as the timer first fires after a second.
    lblClock->setText(now().toString(QStringLiteral("HH:mm:ss")));

    // The short single-shot delay moves the lookup out of the card event itself, and a further
    // event within the 10 ms restarts it, so that a quick series gives one lookup.
    CardTimer = new QTimer(this);
    CardTimer->setSingleShot(true);
    CardTimer->setInterval(10);
    connect(CardTimer, &QTimer::timeout, this, [this] {
        // On a chip card device the result box does not close by time but waits for the card to be
        // taken out; m_autoClose carries this to showResult.
        m_autoClose = !(dm_CardDevice && dm_CardDevice->IsChipCardDevice());
        LookUp(0);
    });
    // activated comes only from the user's choice, whereas currentIndexChanged also comes when the
    // code changes the index. Hence only the first may lead to a punch.
    connect(cbShift, &QComboBox::activated, this, [this](int index) { shiftChosen(index); });
    connect(cbShift, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_filling)
            RefreshPanel();
    });
}

QDateTime Tfm_EmployeeAttendance::now() const
{
    if (Clock)
        return Clock();
    return dm_Common ? dm_Common->GetNow() : QDateTime::currentDateTime();
}

// Rebuilds the shift list from the setup. An empty m_openShifts means no restriction, so the idle
// window offers every shift for reference; otherwise just the open ones are listed. m_filling
// keeps the index changes made on the way from refreshing the panel over and over.
void Tfm_EmployeeAttendance::fillShifts()
{
    m_filling = true;
    cbShift->clear();
    TPickList shifts;
    TAttendanceSetup setup(m_db);
    for (const TShiftRow& s : setup.Shifts())
        shifts.append(s.code + QLatin1Char(':') + s.name, s.id);
    // The prompt carries id 0, which shiftChosen refuses and RefreshPanel treats as no shift.
    // Standing first, it is also the entry selected below, so no real shift is preselected.
    if (m_waitingForShift)
        cbShift->addItem(QStringLiteral("选择登记考勤的班次"), 0);
    for (int i = 0; i < shifts.count(); ++i)
        if (m_openShifts.isEmpty() || m_openShifts.contains(shifts.idAt(i)))
            cbShift->addItem(shifts.textAt(i), shifts.idAt(i));
    cbShift->setCurrentIndex(cbShift->count() > 0 ? 0 : -1);
    m_filling = false;
}

// Shows the times and the punch state of the shift selected in cbShift. The state depends on the
// current time and, when m_employeeId is set, on that employee's earlier punches, so callers set
// both the list and the employee before calling it.
void Tfm_EmployeeAttendance::RefreshPanel()
{
    const int shiftId = cbShift->currentData().toInt();
    TShiftRow shift;
    if (shiftId > 0) {
        TAttendanceSetup setup(m_db);
        for (const TShiftRow& s : setup.Shifts())
            if (s.id == shiftId)
                shift = s;
    }
    // The id is still 0 when the list is empty, stands on the prompt, or names a shift the setup
    // no longer returns.
    if (shift.id == 0) {
        for (QLabel* l : {lblWorkStart, lblWorkEnd, lblPunchStart, lblPunchEnd})
            l->clear();
        rbOutside->setChecked(true);
        return;
    }
    const QString format = QStringLiteral("HH:mm");
    lblWorkStart->setText(shift.startTime);
    lblWorkEnd->setText(shift.endTime);
    // The punching window is wider than the shift: with 15 minutes before and 30 after, a shift
    // from 08:00 to 17:00 shows 07:45 and 17:30. Only the time of day is shown, so a start at
    // 00:10 gives 23:55.
    lblPunchStart->setText(
        TAttendanceSetup::ParseShiftTime(shift.startTime).addSecs(-qint64(m_before) * 60).toString(format));
    lblPunchEnd->setText(TAttendanceSetup::ParseShiftTime(shift.endTime).addSecs(qint64(m_after) * 60).toString(format));
    int kind = Tdm_DAO::PunchOutside;
    Tdm_DAO::ClassifyPunchTime(shift.startTime, shift.endTime, m_before, m_after, now(), &kind);
    if (kind == Tdm_DAO::PunchBeforeStart) {
        rbClockIn->setChecked(true);
    } else if (kind == Tdm_DAO::PunchInShift || kind == Tdm_DAO::PunchAfterEnd) {
        // With an employee at hand the state is the one his punch takes: a
        // clock-in until he has clocked in for the shift (a late one after
        // the start).
        bool clockOut = true;
        // Without an employee the panel shows clock-out from the start of the shift on; the same
        // stands when the query below throws.
        if (m_employeeId > 0 && dm_DAO) {
            try {
                clockOut = dm_DAO->PunchIsClockOut(m_employeeId, shift.id, shift.startTime, shift.endTime,
                                                   m_before, m_after, now());
            } catch (const std::exception&) {
                // The punch itself tells the reading error.
            }
        }
        (clockOut ? rbClockOut : rbClockIn)->setChecked(true);
    } else {
        rbOutside->setChecked(true);
    }
}

// ---------------------------------------------------------------- identification

bool Tfm_EmployeeAttendance::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses are collected with their times instead of being entered in the box. A reader
    // sends its characters in a quick run, so the age of each key at Enter tells them from slow
    // typing.
    if (watched == edtCard && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The card number is what was typed within the burst before Enter.
            const QDateTime enter = now();
            // With keys at 0, 200 and 400 ms and Enter at 500 ms, their ages are 500, 300 and 100
            // ms; only the last is below the limit and is taken.
            QString number;
            for (const TKeyStroke& k : std::as_const(m_keys))
                if (k.key != QChar(8) && k.time.msecsTo(enter) < kPunchBurstMs)
                    number += k.key;
            // Emptied before LookUp, which may stay in a modal box for seconds; the next card must
            // start with no keys left over.
            m_keys.clear();
            edtCard->setText(number.toUpper());
            LookUp(0);
            return true;
        }
        // Escape is let through so that it can reach keyPressEvent and close the window.
        if (key->key() == Qt::Key_Escape)
            return false;
        QChar c = key->text().isEmpty() ? QChar() : key->text().at(0);
        // Backspace is stored as character 8 and skipped when the number is put together; it does
        // not take away the key before it.
        if (key->key() == Qt::Key_Backspace)
            c = QChar(8);
        // Keys without text, such as Shift, are not recorded.
        if (!c.isNull()) {
            if (m_keys.size() >= kPunchKeyBuffer)
                m_keys.removeFirst();
            m_keys.append({c, now()});
        }
        return true; // the box shows nothing typed
    }
    return QDialog::eventFilter(watched, event);
}

void Tfm_EmployeeAttendance::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfm_EmployeeAttendance::CardChanged(QObject* sender)
{
    (void)sender;
    if (!dm_CardDevice)
        return;
    // Removal is handled before the test for the active window, because the result box is in front
    // of this window while it is open.
    if (!dm_CardDevice->IsCardPresent()) {
        if (Tfm_EmployeeAttendanceResult* box = Tfm_EmployeeAttendanceResult::Current())
            box->reject();
        return;
    }
    // A card put in while another window is in front, the result box included, starts no lookup.
    if (!isActiveWindow() || !dm_CardDevice->IsSystemCard())
        return;
    // The number waits in the box, where LookUp(0) reads it when the timer fires.
    edtCard->setText(dm_CardDevice->CardNo().toUpper());
    CardTimer->start();
}

void Tfm_EmployeeAttendance::FingerprintFound(int employeeId)
{
    LookUp(employeeId);
}

// Identifies the employee, then narrows the shifts to those he can punch now. An unknown employee
// or no open shift ends in an abnormal result; an error from a lookup is shown as a warning, and
// nothing is punched.
void Tfm_EmployeeAttendance::LookUp(int employeeId)
{
    if (!m_byCard)
        return;
    TDM_Employee::TFoundEmployee found;
    try {
        if (employeeId > 0) {
            // The id from the fingerprint is kept as it is; m_byId only adds the name, which stays
            // empty without it.
            found.id = employeeId;
            if (m_byId) {
                const TDM_Employee::TFoundEmployee byId = m_byId(employeeId);
                edtCard->setText(byId.cardCode.toUpper());
                found.name = byId.name;
            }
        } else {
            found = m_byCard(edtCard->text().trimmed());
        }
    } catch (const std::exception& e) {
        edtCard->clear();
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return;
    }
    edtCard->clear();
    if (found.id <= 0) {
        RefreshPanel();
        showResult(QString(), now().date(), QStringLiteral("未找到考勤的员工"), true);
        return;
    }
    m_employeeId = found.id;
    lblName->setText(found.name);
    std::optional<QList<int>> open;
    try {
        open = dm_DAO->GetEmployeeShiftsAt(found.id, m_before, m_after, now());
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return;
    }
    // No value and an empty list are treated alike. The employee is forgotten before the refresh
    // so that the panel returns to its general state.
    if (!open || open->isEmpty()) {
        m_employeeId = 0;
        lblName->clear();
        RefreshPanel();
        showResult(QString(), now().date(), QStringLiteral("未在考勤时间范围内"), true);
        return;
    }
    m_openShifts = *open;
    // fillShifts now leaves the one open shift as the current entry, which is where punch takes it
    // from.
    if (m_openShifts.size() == 1) {
        fillShifts();
        RefreshPanel();
        punch();
        return;
    }
    // More than one: the employee chooses before anything is written.
    m_waitingForShift = true;
    fillShifts();
    RefreshPanel();
    // With the box hidden, a reader's keys cannot start another lookup while the choice is open;
    // shiftChosen shows it again.
    edtCard->hide();
    cbShift->setFocus();
}

void Tfm_EmployeeAttendance::shiftChosen(int index)
{
    // Outside the waiting state the list is for reference only, and choosing from it records
    // nothing.
    if (!m_waitingForShift || cbShift->itemData(index).toInt() <= 0)
        return;
    cbShift->setCurrentIndex(index);
    m_waitingForShift = false;
    edtCard->show();
    punch();
    // punch returns after the result box is closed, so the focus is set for the next employee.
    edtCard->setFocus();
}

// Records the punch for m_employeeId and the shift current in cbShift. Everything the result needs
// is copied to locals first, since the window is put back to idle, list included, before the box
// opens.
void Tfm_EmployeeAttendance::punch()
{
    // The state the punch takes stays shown with its result.
    RefreshPanel();
    QRadioButton* taken = rbClockOut->isChecked() ? rbClockOut : rbClockIn->isChecked() ? rbClockIn : nullptr;
    const int shiftId = cbShift->currentData().toInt();
    const QString shiftText = cbShift->currentText();
    bool recorded = false;
    bool abnormal = true;
    QString message;
    QDate date;
    bool failed = false;
    try {
        date = dm_DAO->PunchAttendance(m_employeeId, shiftId, m_before, m_after, now(), &recorded, &abnormal,
                                       &message);
    } catch (const std::exception& e) {
        // The error is only noted here, so that the return to idle below runs after a failure too.
        failed = true;
        message = QString::fromUtf8(e.what());
    }
    // Back to idle before the result is shown.
    m_openShifts.clear();
    m_employeeId = 0;
    m_waitingForShift = false;
    lblName->clear();
    edtCard->show();
    fillShifts();
    RefreshPanel();
    // The refresh above showed the idle state of the first listed shift. The state just taken is
    // put back only if that is the punched shift: when the third entry was punched, findData gives
    // 2 against the current index 0, and the idle state stays.
    if (recorded && taken && cbShift->findData(shiftId) == cbShift->currentIndex())
        taken->setChecked(true);
    if (failed) {
        // showResult, which otherwise restores this default, is not reached on this path.
        m_autoClose = true;
        Messenger().showMessage(message, IMessenger::Warning);
        return;
    }
    showResult(shiftText, date, message, abnormal);
}

void Tfm_EmployeeAttendance::showResult(const QString& shift, const QDate& date, const QString& result,
                                        bool abnormal)
{
    const int seconds = m_autoClose ? ResultSeconds : 0;
    // The setting holds for one result and is reset before ShowResult blocks.
    m_autoClose = true;
    Tfm_EmployeeAttendanceResult::ShowResult(seconds, shift, date, result, abnormal);
}
