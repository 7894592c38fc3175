/*
 * Maintains attendance data in Qt dialogs: editors for work classes, for assessment statuses and
 * for single registrations, and one list window that serves all three kinds. The list builds its
 * SQL from its kind, opens it into a query model, and reloads after an editor closes, because a
 * row may have been stored even when the dialog ends by cancelling. Each editor copies its widgets
 * into a fresh row, stores that through the data object, and replaces its member row only once the
 * store went through. Errors travel as exceptions up to checkWorkStep, which shows them and
 * reports false, so a refused save leaves the window open.
 */
#include "staff/ui/frmCheckWork.h"

#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/QueryListSource.h"
#include "core/WindowOpener.h"
#include "core/dm_Common.h"
#include "core/ui/fQueryListFind.h"
#include "staff/ui/StaffFieldKeys.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Runs a step; what it raises is shown.
bool checkWorkStep(const std::function<void()>& step)
{
    // A plain return inside the step counts as success; false means that an exception cut it
    // short. Only exceptions derived from std::exception are caught.
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return false;
    }
}

QHBoxLayout* checkWorkButtons(QPushButton* a, QPushButton* b, QPushButton* c)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* p : {a, b, c}) {
        // Inside a QDialog push buttons are auto-default, so Enter in a field would click one of
        // them; this switches that off.
        p->setAutoDefault(false);
        row->addWidget(p);
    }
    return row;
}

// Takes the time from dm_Common when it exists, then from DMSys, and from the local clock only
// when neither is there.
QDateTime checkWorkNow()
{
    if (dm_Common)
        return dm_Common->GetNow();
    return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
}

// Empty when there is no DMSys, so a registration can then be saved with no user name.
QString checkWorkUser()
{
    return DMSys ? DMSys->CurrentUser().UserName : QString();
}

// Amounts as "#,##0.00".
QString checkWorkMoney(const QVariant& v)
{
    // A null amount stays blank instead of showing as 0.00. The English locale is fixed so that
    // the separators don't follow the machine: 1234.5 gives "1,234.50".
    return v.isNull() || !v.isValid() ? QString() : QLocale(QLocale::English).toString(v.toDouble(), 'f', 2);
}

// Shared by the time field of the registration editor and the time column of the list, so that
// both show a moment the same way.
const QString& checkWorkTimeFormat()
{
    static const QString format = QStringLiteral("yyyy年MM月dd日 HH:mm:ss");
    return format;
}

// Lists rows of "select intID, text" into a combo box; a repeated text gets
// its key in brackets.
void fillCheckWorkCombo(QComboBox* box, const QSqlDatabase& db, const QString& sql)
{
    box->clear();
    // The blank entry with key 0 must stay first: callers turn a failed findData (-1) into index
    // 0, which then means nothing chosen.
    box->addItem(QString(), 0);
    QSqlQuery q(db);
    q.exec(sql);
    QStringList seen;
    while (q.next()) {
        QString text = q.value(1).toString();
        // With rows (3, "A"), (7, "A") and (9, "A") the entries read "A", "A(7)" and "A(9)".
        if (seen.contains(text))
            text += QStringLiteral("(%1)").arg(q.value(0).toInt());
        // The plain text is remembered, not the one with the key added, so a third row of the same
        // text is still seen as a repeat.
        seen << q.value(1).toString();
        box->addItem(text, q.value(0).toInt());
    }
}

} // namespace

// ---------------------------------------------------------------- class

TfrmCheckWorkClassEdit::TfrmCheckWorkClassEdit(int id, const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_data(db)
{
    setWindowTitle(QStringLiteral("班次设置"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edShowNo = new QSpinBox;
    edShowNo->setRange(0, 99999);
    edName = new QLineEdit;
    edBegin = new QLineEdit;
    // The mask fixes the shape only: 25:70:00 can still be typed, and a field left blank reads
    // back as "::" rather than as an empty string.
    edBegin->setInputMask(QStringLiteral("99:99:99;_"));
    edEnd = new QLineEdit;
    edEnd->setInputMask(QStringLiteral("99:99:99;_"));
    form->addRow(QStringLiteral("序　　号"), edShowNo);
    form->addRow(QStringLiteral("班　　次"), edName);
    form->addRow(QStringLiteral("上班时间"), edBegin);
    form->addRow(QStringLiteral("下班时间"), edEnd);
    layout->addLayout(form);
    btnOk = new QPushButton(QStringLiteral("确定(&O)"));
    btnApply = new QPushButton(QStringLiteral("应用(&A)"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"));
    layout->addLayout(checkWorkButtons(btnOk, btnApply, btnCancel));
    if (id != 0) {
        // A row that can't be loaded is reported here, and the constructor then goes on with
        // whatever m_row holds.
        checkWorkStep([&] {
            m_row = m_data.WorkClass(id);
            if (m_row.id == 0)
                RaiseError(QStringLiteral("编辑时，未找到相应的数据对象！"));
        });
        edShowNo->setValue(m_row.showNo);
        edName->setText(m_row.name);
        edBegin->setText(m_row.begin);
        edEnd->setText(m_row.end);
    }
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    connect(btnApply, &QPushButton::clicked, this, [this] {
        // On a dialog opened for a new class, Apply clears the way for the next one. m_row goes
        // back to its defaults so that the next Save doesn't start from the row just stored; the
        // sequence number stays as typed. On an existing class Apply stores and leaves the fields
        // alone.
        if (Save() && m_row.id != 0 && property("new").toBool()) {
            m_row = TWorkClassRow();
            edName->clear();
            edBegin->clear();
            edEnd->clear();
            edShowNo->setFocus();
        }
    });
    // Remembers how the dialog was opened. m_row can't tell this later, because each successful
    // Save replaces it. Setting it after the connections is fine, as the handlers read it only on
    // a click.
    setProperty("new", id == 0);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    TStaffFieldKeys::Install(this);
}

// Checks and stores a copy of m_row, so that a refused or failed save leaves the member as it was.
// True means that the row is stored; OK closes the dialog on it and Apply doesn't.
bool TfrmCheckWorkClassEdit::Save()
{
    TWorkClassRow row = m_row;
    row.showNo = edShowNo->value();
    row.name = edName->text();
    row.begin = edBegin->text();
    row.end = edEnd->text();
    // Filled by the check with the field at fault: 1 puts the focus on the name, 2 on the begin
    // time and any other value on the end time.
    int field = 0;
    const QString message = m_data.CheckWorkClass(row, &field);
    if (!message.isEmpty()) {
        Messenger().showMessage(message, IMessenger::Warning);
        (field == 1 ? edName : field == 2 ? edBegin : edEnd)->setFocus();
        return false;
    }
    if (!checkWorkStep([&] { m_data.SaveWorkClass(row); }))
        return false;
    // Must follow the store: the row handed to SaveWorkClass becomes the base of the next Save in
    // this dialog.
    m_row = row;
    return true;
}

// ---------------------------------------------------------------- status

TfrmCheckWorkStatusEdit::TfrmCheckWorkStatusEdit(int id, const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_data(db)
{
    setWindowTitle(QStringLiteral("考勤评定设置"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edShowNo = new QSpinBox;
    edShowNo->setRange(0, 99999);
    edName = new QLineEdit;
    cbInOut = new QComboBox;
    // The keys 0, 1 and 2 are what is stored, and the list's SQL turns the same numbers back into
    // these words. Change them in both places or not at all.
    cbInOut->addItem(QStringLiteral("特殊"), 0);
    cbInOut->addItem(QStringLiteral("上班"), 1);
    cbInOut->addItem(QStringLiteral("下班"), 2);
    cbProperty = new QComboBox;
    // Only the sign carries the meaning: elsewhere in this code a value below 0 reads as a penalty
    // and any other as a reward.
    cbProperty->addItem(QStringLiteral("惩罚"), -1);
    cbProperty->addItem(QStringLiteral("奖励"), 1);
    edAmount = new QSpinBox;
    edAmount->setRange(0, 99999999);
    form->addRow(QStringLiteral("序　　号"), edShowNo);
    form->addRow(QStringLiteral("考勤评定"), edName);
    form->addRow(QStringLiteral("考勤类型"), cbInOut);
    form->addRow(QStringLiteral("奖　　惩"), cbProperty);
    form->addRow(QStringLiteral("金　　额"), edAmount);
    layout->addLayout(form);
    btnOk = new QPushButton(QStringLiteral("确定(&O)"));
    btnApply = new QPushButton(QStringLiteral("应用(&A)"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"));
    layout->addLayout(checkWorkButtons(btnOk, btnApply, btnCancel));
    if (id != 0) {
        checkWorkStep([&] {
            m_row = m_data.WorkStatus(id);
            if (m_row.id == 0)
                RaiseError(QStringLiteral("编辑时，未找到相应的数据对象！"));
        });
        edShowNo->setValue(m_row.showNo);
        edName->setText(m_row.name);
        // A stored type that isn't among the entries gives -1 from findData; qMax then picks the
        // first entry.
        cbInOut->setCurrentIndex(qMax(0, cbInOut->findData(m_row.inOut)));
        // Reduces the stored value to its sign before the lookup: -5 finds the entry -1, while 0
        // and 3 both find the entry 1.
        cbProperty->setCurrentIndex(qMax(0, cbProperty->findData(m_row.property < 0 ? -1 : 1)));
        edAmount->setValue(int(m_row.amount.toDouble()));
    }
    setProperty("new", id == 0);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    connect(btnApply, &QPushButton::clicked, this, [this] {
        // After Apply on a new status only the name and amount are cleared. The type and the
        // reward or penalty choice stay, so several statuses of one sort can be entered in a row.
        if (Save() && property("new").toBool()) {
            m_row = TWorkStatusRow();
            edName->clear();
            edAmount->setValue(0);
            edShowNo->setFocus();
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    TStaffFieldKeys::Install(this);
}

bool TfrmCheckWorkStatusEdit::Save()
{
    TWorkStatusRow row = m_row;
    row.showNo = edShowNo->value();
    row.name = edName->text();
    row.inOut = cbInOut->currentData().toInt();
    row.property = cbProperty->currentData().toInt();
    row.amount = Money::fromInt(edAmount->value());
    // The blank name is refused here, before the store is tried. Trimming serves the test only;
    // the name is stored as typed.
    if (row.name.trimmed().isEmpty()) {
        Messenger().showMessage(QStringLiteral("考勤评定不能为空！"), IMessenger::Warning);
        edName->setFocus();
        return false;
    }
    if (!checkWorkStep([&] { m_data.SaveWorkStatus(row); }))
        return false;
    // Reached only after a successful store, so m_row never takes values that were refused.
    m_row = row;
    return true;
}

// ---------------------------------------------------------------- registration

TfrmCheckWorkLogEdit::TfrmCheckWorkLogEdit(int id, const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_data(db)
{
    setWindowTitle(QStringLiteral("考勤登记"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cbClass = new QComboBox;
    edTimes = new QLineEdit;
    edTimes->setReadOnly(true);
    cbInOut = new QComboBox;
    // Nothing chosen needs a key of its own here, because 0 already means the special type. Save
    // looks for a value below 0 to find this case.
    cbInOut->addItem(QString(), -1);
    cbInOut->addItem(QStringLiteral("上班"), 1);
    cbInOut->addItem(QStringLiteral("下班"), 2);
    cbInOut->addItem(QStringLiteral("特殊"), 0);
    cbEmployee = new QComboBox;
    cbStatus = new QComboBox;
    edProperty = new QLineEdit;
    edProperty->setReadOnly(true);
    edAmount = new QLineEdit;
    edAmount->setReadOnly(true);
    edReason = new QLineEdit;
    chkTime = new QCheckBox(QStringLiteral("登记时间"));
    edTime = new QDateTimeEdit;
    edTime->setDisplayFormat(checkWorkTimeFormat());
    // Matches the unticked box. The toggled signal connected below comes only on a change, so the
    // starting state has to be set by hand.
    edTime->setEnabled(false);
    // What the chosen class and status show is not a field to stop at.
    for (QLineEdit* shown : {edTimes, edProperty, edAmount})
        shown->setFocusPolicy(Qt::NoFocus);
    form->addRow(QStringLiteral("班　　次"), cbClass);
    form->addRow(QStringLiteral("规定时间"), edTimes);
    form->addRow(QStringLiteral("考勤类型"), cbInOut);
    form->addRow(QStringLiteral("员　　工"), cbEmployee);
    form->addRow(QStringLiteral("考勤评定"), cbStatus);
    form->addRow(QStringLiteral("考勤奖惩"), edProperty);
    form->addRow(QStringLiteral("考勤金额"), edAmount);
    form->addRow(QStringLiteral("评定说明"), edReason);
    form->addRow(chkTime, edTime);
    layout->addLayout(form);
    auto* note = new QLabel(QStringLiteral("审核后，考勤金额进入工资表，但是不能再修改或删除"));
    note->setStyleSheet(QStringLiteral("color: blue"));
    layout->addWidget(note);
    btnOk = new QPushButton(QStringLiteral("确定(&O)"));
    btnAudit = new QPushButton(QStringLiteral("审核(&A)"));
    btnCancel = new QPushButton(QStringLiteral("返回(&C)"));
    layout->addLayout(checkWorkButtons(btnOk, btnAudit, btnCancel));

    const QSqlDatabase conn = m_data.Connection();
    // The combo boxes are filled before their signals are connected, so that adding the entries
    // doesn't run showClass and showStatus.
    fillCheckWorkCombo(cbClass, conn,
                       QStringLiteral("select intID, vhrName from CheckWorkClass order by intShowNO"));
    fillCheckWorkCombo(cbStatus, conn,
                       QStringLiteral("select intID, vhrName from CheckWorkStatus order by intShowNO"));
    // Employees with status 2 are left out, and a null status counts as 0 and is kept. A record
    // whose employee isn't listed opens on the blank entry.
    fillCheckWorkCombo(cbEmployee, conn,
                       QStringLiteral("select intID, vhrCode || '(' || vhrName || ')' from Employee"
                                      " where coalesce(intStatus, 0)<>2 order by vhrCode"));
    connect(cbClass, &QComboBox::currentIndexChanged, this, [this] { showClass(); });
    connect(cbStatus, &QComboBox::currentIndexChanged, this, [this] { showStatus(); });
    connect(chkTime, &QCheckBox::toggled, edTime, &QWidget::setEnabled);
    // With id 0 the default row stays and the dialog registers new records. If loading raises, the
    // message is shown and m_row keeps its defaults.
    if (id != 0)
        checkWorkStep([&] { m_row = m_data.Log(id); });
    fill();
    connect(btnOk, &QPushButton::clicked, this, [this] { Save(false); });
    connect(btnAudit, &QPushButton::clicked, this, [this] { Save(true); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    TStaffFieldKeys::Install(this);
}

// Puts m_row into the widgets. It serves the first display, the blank form after a registration,
// and the refresh when a record was changed elsewhere.
void TfrmCheckWorkLogEdit::fill()
{
    cbClass->setCurrentIndex(qMax(0, cbClass->findData(m_row.classId)));
    cbInOut->setCurrentIndex(qMax(0, cbInOut->findData(m_row.inOut)));
    cbEmployee->setCurrentIndex(qMax(0, cbEmployee->findData(m_row.employeeId)));
    cbStatus->setCurrentIndex(qMax(0, cbStatus->findData(m_row.statusId)));
    edReason->setText(m_row.reason);
    chkTime->setChecked(m_row.timeGiven);
    // A row without a valid time gets the current one as a proposal; it is saved only if the box
    // is ticked.
    edTime->setDateTime(m_row.factTime.isValid() ? m_row.factTime : checkWorkNow());
    // Called directly because currentIndexChanged stays silent when the index was already right,
    // for example when a blank form is filled again.
    showClass();
    showStatus();
}

void TfrmCheckWorkLogEdit::showClass()
{
    const TWorkClassRow c = m_data.WorkClass(cbClass->currentData().toInt());
    // A row with id 0 means no class was found, and the times are then blank. Otherwise they read
    // like "08:00:00～17:30:00".
    edTimes->setText(c.id ? c.begin + QStringLiteral("～") + c.end : QString());
}

// Shows what the chosen status brings. These texts are display only; Save passes on the status key
// and not the amount.
void TfrmCheckWorkLogEdit::showStatus()
{
    const TWorkStatusRow s = m_data.WorkStatus(cbStatus->currentData().toInt());
    edProperty->setText(s.id ? (s.property < 0 ? QStringLiteral("惩罚") : QStringLiteral("奖励"))
                             : QString());
    edAmount->setText(s.id ? checkWorkMoney(s.amount.toDouble()) : QString());
}

// Stores the registration, audited as well when audit is true. It closes the dialog itself after
// an edit, so the buttons need no accept of their own; for a new record it stays open.
bool TfrmCheckWorkLogEdit::Save(bool audit)
{
    TCheckWorkLogRow row = m_row;
    row.classId = cbClass->currentData().toInt();
    row.inOut = cbInOut->currentData().toInt();
    row.employeeId = cbEmployee->currentData().toInt();
    row.statusId = cbStatus->currentData().toInt();
    row.reason = edReason->text();
    row.timeGiven = chkTime->isChecked();
    // With the box unticked the time shown in the widget is ignored and the row keeps the time it
    // came with.
    if (row.timeGiven)
        row.factTime = edTime->dateTime();
    // Picks the first choice still missing, in form order, for the focus after a failed save. With
    // class 3, type 1 and employee 0 it is the employee box; with these three all chosen it is the
    // status box.
    QWidget* focus = row.classId == 0      ? static_cast<QWidget*>(cbClass)
                     : row.inOut < 0       ? static_cast<QWidget*>(cbInOut)
                     : row.employeeId == 0 ? static_cast<QWidget*>(cbEmployee)
                                           : static_cast<QWidget*>(cbStatus);
    bool changedElsewhere = false;
    const bool saved = checkWorkStep([&] {
        // Notes this one kind of failure and throws it on, so that checkWorkStep still shows its
        // message while the code below can react to it.
        try {
            m_data.SaveLog(row, audit, checkWorkUser(), checkWorkNow());
        } catch (const EChangedElsewhere&) {
            changedElsewhere = true;
            throw;
        }
    });
    if (!saved && changedElsewhere) {
        // What the user typed is dropped in favour of the stored record, so that the next attempt
        // starts from its present state.
        showStored();
        return false;
    }
    if (!saved) {
        focus->setFocus();
        return false;
    }
    // Tests m_row and not row: m_row still is as it was before the save, so its id tells an edit
    // from a new registration.
    if (m_row.id != 0) {
        m_row = row;
        accept();
        return true;
    }
    // The next registration.
    m_row = TCheckWorkLogRow();
    // Class and type carry over, so a whole shift can be registered by changing little more than
    // the employee, where the focus goes next.
    m_row.classId = row.classId;
    m_row.inOut = row.inOut;
    fill();
    cbEmployee->setFocus();
    return true;
}

void TfrmCheckWorkLogEdit::showStored()
{
    // Gone: the dialog closes and the list shows what is left.
    if (!m_data.HasLog(m_row.id)) {
        reject();
        return;
    }
    // If the reload fails, its message is shown and the fields stay as they are.
    if (checkWorkStep([&] { m_row = m_data.Log(m_row.id); }))
        fill();
}

// ---------------------------------------------------------------- lists

namespace {

// Describes one visible column. The field must match a name in the select of checkWorkSource; the
// order on screen follows that select, not the order of these entries.
struct TCheckWorkColumn
{
    const char* field;
    const char* title;
    int format = 0; // 1 an amount, 2 a registration time
    // The widest text of a column of fixed shape: the column takes its width.
    const char* shape = nullptr;
};

// Amounts as "#,##0.00" on the right, registration times as
// "yyyy年MM月dd日 hh:nn:ss".
class TCheckWorkCellFormat : public QStyledItemDelegate
{
public:
    TCheckWorkCellFormat(int format, QObject* parent) : QStyledItemDelegate(parent), m_format(format) {}

    // Also called by DisplayText outside painting, so it works from the value alone. A time that
    // can't be read falls back to the standard text instead of vanishing.
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        if (m_format == 1)
            return checkWorkMoney(value);
        const QDateTime t = DbTime::fromText(value.toString());
        return t.isValid() ? t.toString(checkWorkTimeFormat())
                           : QStyledItemDelegate::displayText(value, locale);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call comes first because it sets the alignment from the model and would
        // overwrite the one chosen below.
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_format == 1)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }

private:
    int m_format;
};

// Each source is a subselect named a, so a search condition can use computed columns such as
// vhrAuditing or vhrTimes, which a where clause inside the same select could not. intID has to
// stay first: goToId relies on column 1 being a visible one. The registration source reads names
// and amounts from CheckWorkLog itself, without joining the class, status or employee tables.
QString checkWorkSource(TfrmCheckWorkList::Kind kind)
{
    switch (kind) {
    case TfrmCheckWorkList::Classes:
        return QStringLiteral("(select intID, intShowNO, vhrName, dtmBegin, dtmEnd from CheckWorkClass) a");
    case TfrmCheckWorkList::Statuses:
        return QStringLiteral(
            "(select intID, intShowNO, vhrName, case intInOut when 1 then '上班' when 2 then"
            " '下班' else '特殊' end as vhrInOut, case when intProperty<0 then '惩罚' else"
            " '奖励' end as vhrProperty, decCWMoney from CheckWorkStatus) a");
    case TfrmCheckWorkList::Logs:
        break;
    }
    return QStringLiteral(
        "(select intID, vhrWorkClass, dtmBeginTime || '～' || dtmEndTime as vhrTimes, vhrEmployeeCode,"
        " vhrEmployeeName, vhrStatus, case when intProperty<0 then '惩罚' else '奖励' end as vhrProperty,"
        " decCWMoney, case intInOut when 1 then '上班' when 2 then '下班' else '特殊' end as vhrInOut,"
        " vhrEditReason, vhrEditMan, dtmFactTime, case intAuditing when 1 then '已审' else '未审' end"
        " as vhrAuditing, intAuditing from CheckWorkLog) a");
}

// Fields of the source that are missing here stay hidden: intID in every kind, and intAuditing in
// the registrations, where vhrAuditing shows it as text.
QList<TCheckWorkColumn> checkWorkColumns(TfrmCheckWorkList::Kind kind)
{
    switch (kind) {
    case TfrmCheckWorkList::Classes:
        return {{"intShowNO", "序号"}, {"vhrName", "班次"}, {"dtmBegin", "上班时间"}, {"dtmEnd", "下班时间"}};
    case TfrmCheckWorkList::Statuses:
        return {{"intShowNO", "序号"},
                {"vhrName", "考勤评定"},
                {"vhrInOut", "考勤类型"},
                {"vhrProperty", "奖惩"},
                {"decCWMoney", "金额", 1}};
    case TfrmCheckWorkList::Logs:
        break;
    }
    return {{"vhrWorkClass", "班次"},
            {"vhrTimes", "规定时间", 0, "00:00:00～00:00:00"},
            {"vhrEmployeeCode", "员工编码"},
            {"vhrEmployeeName", "员工姓名"},
            {"vhrStatus", "考勤评定"},
            {"vhrProperty", "考勤奖惩"},
            {"decCWMoney", "考勤金额", 1},
            {"vhrInOut", "考勤类型"},
            {"vhrEditReason", "评定说明"},
            {"vhrEditMan", "评定人"},
            {"dtmFactTime", "登记时间", 2, "0000年00月00日 00:00:00"},
            {"vhrAuditing", "审核"}};
}

} // namespace

TfrmCheckWorkList::TfrmCheckWorkList(Kind kind, const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_data(db)
{
    setWindowTitle(kind == Classes    ? QStringLiteral("班次设置")
                   : kind == Statuses ? QStringLiteral("考勤评定")
                                      : QStringLiteral("考勤复核"));
    resize(900, 520);
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QMenu* work = menu->addMenu(QStringLiteral("操作(&O)"));
    // A menu entry with its toolbar button (none when the caption is empty).
    const auto command = [&](QMenu* in, const QString& caption, const QString& toolCaption, const char* name,
                             const std::function<void()>& run) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        in->addAction(a);
        connect(a, &QAction::triggered, this, run);
        if (!toolCaption.isEmpty()) {
            QAction* t = tools->addAction(toolCaption);
            t->setObjectName(QLatin1String(name) + QStringLiteral("Tool"));
            // The toolbar button only triggers the menu action, so the command is connected in one
            // place and runs once from either.
            connect(t, &QAction::triggered, a, &QAction::trigger);
        }
        return a;
    };
    mnuNew =
        command(work, kind == Logs ? QStringLiteral("登记(&N)") : QStringLiteral("新增(&N)"),
                kind == Logs ? QStringLiteral("登记") : QStringLiteral("新增"), "mnuNew", [this] { New(); });
    mnuEdit =
        command(work, QStringLiteral("修改(&E)"), QStringLiteral("修改"), "mnuEdit", [this] { Edit(); });
    mnuDel =
        command(work, QStringLiteral("删除(&D)"), QStringLiteral("删除"), "mnuDel", [this] { Delete(); });
    // These commands exist for the registrations only; the class and status lists get no audit,
    // search or report entries.
    if (kind == Logs) {
        work->addSeparator();
        mnuAudit = command(work, QStringLiteral("审核(&A)"), QStringLiteral("审核"), "mnuAudit",
                           [this] { Audit(); });
        mnuAuditAll = command(work, QStringLiteral("全部审核(&u)"), QStringLiteral("全审"), "mnuAuditAll",
                              [this] { AuditAll(); });
        mnuFind =
            command(work, QStringLiteral("查找(&F)"), QStringLiteral("查找"), "mnuFind", [this] { Find(); });
        mnuReport = command(work, QStringLiteral("报表(&R)"), QStringLiteral("报表"), "mnuReport",
                            [] { WindowDispatch::Open(605); });
    }
    work->addSeparator();
    command(work, QStringLiteral("退出(&X)"), QStringLiteral("退出"), "mnuExit", [this] { reject(); });
    if (kind == Logs) {
        QMenu* params = menu->addMenu(QStringLiteral("参数"));
        // Opens the same window class for another kind, modally and on the same connection. The
        // window is a temporary that lives until exec returns.
        mnuClasses = command(params, QStringLiteral("班次设置(&C)"), QString(), "mnuClasses",
                             [this] { TfrmCheckWorkList(Classes, m_data.Connection(), this).exec(); });
        mnuStatuses = command(params, QStringLiteral("考勤评定设置(&S)"), QString(), "mnuStatuses",
                              [this] { TfrmCheckWorkList(Statuses, m_data.Connection(), this).exec(); });
    }
    layout->setMenuBar(menu);
    layout->addWidget(tools);
    grid = new QTableView;
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    model = new QSqlQueryModel(this);
    grid->setModel(model);
    // The position matters: Reload takes the entry at format - 1, so amounts must come first and
    // times second. The view doesn't own column delegates, hence the grid as parent and one pair
    // reused by each reload.
    m_formats = {new TCheckWorkCellFormat(1, grid), new TCheckWorkCellFormat(2, grid)};
    layout->addWidget(grid, 1);
    connect(grid, &QTableView::doubleClicked, this, [this] { Edit(); });
    // Has to come last, as it needs the grid, the model and the delegates.
    Reload();
}

void TfrmCheckWorkList::ShowList(Kind kind, const QSqlDatabase& db)
{
    TfrmCheckWorkList window(kind, db);
    window.exec();
}

void TfrmCheckWorkList::run(const std::function<void()>& step)
{
    checkWorkStep(step);
}

// Builds and opens the select for this kind, then sets up the columns again. It doesn't restore
// the selection; callers that want it call goToId afterwards.
void TfrmCheckWorkList::Reload()
{
    QString fixed;
    QString condition = m_where.Text;
    // Registrations without a search condition are limited by the month condition for today's
    // date. Once a search is set, its condition stands alone, so it can reach other months too.
    if (m_kind == Logs && condition.trimmed().isEmpty())
        fixed = TManualAttendance::MonthCondition(checkWorkNow().date());
    const QString order =
        m_kind == Logs ? QStringLiteral(" Order By intID") : QStringLiteral(" Order By intShowNO");
    const QString sql = TQueryListSource::SelectText(checkWorkSource(m_kind),
                                                     TQueryListSource::WhereClause(fixed, condition)) +
                        order;
    QString error;
    // On failure it stops before the column setup, so headers, widths and delegates stay as they
    // were.
    if (!TQueryListSource::Open(model, m_data.Connection(), sql, m_where.Params, &error)) {
        Messenger().showMessage(error, IMessenger::Warning);
        return;
    }
    const QList<TCheckWorkColumn> shown = checkWorkColumns(m_kind);
    const QSqlRecord record = model->record();
    for (int c = 0; c < record.count(); ++c) {
        // Each column starts hidden and without a delegate and is shown only if it is listed.
        // Hidden ones stay in the model, which is how CurrentId can read intID.
        grid->setColumnHidden(c, true);
        grid->setItemDelegateForColumn(c, nullptr);
        for (const TCheckWorkColumn& col : shown)
            if (record.fieldName(c) == QLatin1String(col.field)) {
                grid->setColumnHidden(c, false);
                // Format 1 takes entry 0, the amounts, and format 2 takes entry 1, the times.
                // Format 0 keeps the grid's own delegate.
                if (col.format > 0)
                    grid->setItemDelegateForColumn(c, m_formats.value(col.format - 1));
                if (col.shape) // the whole text shows
                    grid->setColumnWidth(
                        c, grid->fontMetrics().horizontalAdvance(QString::fromUtf8(col.shape)) + 12);
                model->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(col.title));
                model->setHeaderData(c, Qt::Horizontal, QStringLiteral("[%1]").arg(QLatin1String(col.field)),
                                     Qt::ToolTipRole);
            }
    }
}

// Gives 0 when no row is current; Edit, Delete and Audit take that as nothing to do.
int TfrmCheckWorkList::CurrentId() const
{
    const int row = grid->currentIndex().row();
    return row < 0 ? 0 : model->record(row).value(QStringLiteral("intID")).toInt();
}

// The value as the query delivered it. An amount of 1234.5 comes as "1234.5" here and as
// "1,234.50" from DisplayText.
QString TfrmCheckWorkList::Text(int row, const QString& field) const
{
    return model->record(row).value(field).toString();
}

QString TfrmCheckWorkList::DisplayText(int row, const QString& field) const
{
    const int column = model->record().indexOf(field);
    if (column < 0)
        return QString();
    const QVariant value = model->index(row, column).data();
    // Asks the column's own delegate, so the text equals what the grid shows. Columns without one,
    // and hidden ones, give the plain value.
    if (auto* format = qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForColumn(column)))
        return format->displayText(value, grid->locale());
    return value.toString();
}

void TfrmCheckWorkList::goToId(int id, bool last)
{
    // With last set the id is ignored. An empty list or an id no longer listed leaves target at
    // -1, and the current row is then not touched.
    int target = last ? model->rowCount() - 1 : -1;
    for (int r = 0; !last && r < model->rowCount(); ++r)
        if (model->record(r).value(QStringLiteral("intID")).toInt() == id)
            target = r;
    if (target >= 0)
        grid->setCurrentIndex(model->index(target, 1));
}

void TfrmCheckWorkList::New()
{
    if (m_kind == Classes)
        TfrmCheckWorkClassEdit(0, m_data.Connection(), this).exec();
    else if (m_kind == Statuses)
        TfrmCheckWorkStatusEdit(0, m_data.Connection(), this).exec();
    else
        TfrmCheckWorkLogEdit(0, m_data.Connection(), this).exec();
    // Reloads whatever the dialog returned: Apply may have stored rows before a cancel, and the
    // registration editor stays open after each new record and is left through its return button.
    Reload();
    goToId(0, true);
}

void TfrmCheckWorkList::Edit()
{
    const int id = CurrentId();
    if (id == 0)
        return;
    run([&] {
        if (m_kind == Classes) {
            TfrmCheckWorkClassEdit(id, m_data.Connection(), this).exec();
        } else if (m_kind == Statuses) {
            TfrmCheckWorkStatusEdit(id, m_data.Connection(), this).exec();
        } else {
            // Raises when the record may not be edited; run then shows the reason and the editor
            // never opens. The list is still reloaded below, so it shows the present state.
            m_data.CheckCanEditLog(id);
            TfrmCheckWorkLogEdit(id, m_data.Connection(), this).exec();
        }
    });
    Reload();
    goToId(id, false);
}

void TfrmCheckWorkList::Delete()
{
    const int id = CurrentId();
    if (id == 0)
        return;
    const int row = grid->currentIndex().row();
    run([&] {
        QString question;
        if (m_kind == Classes)
            question = QStringLiteral("是否确定要删除班次：") + Text(row, "vhrName") + QLatin1Char(' ') +
                       Text(row, "intShowNO");
        else if (m_kind == Statuses)
            question = QStringLiteral("是否确定要删除考勤评定：") + Text(row, "vhrName") + QLatin1Char(' ') +
                       Text(row, "intShowNO");
        else {
            // Read afresh from the database, because the list may be older than an audit made
            // elsewhere. The question below uses the texts of the list.
            if (m_data.Log(id).audited)
                RaiseError(QStringLiteral("不能删除，该考勤记录已经审核"));
            question = QStringLiteral("是否确定要删除考勤记录：") + Text(row, "vhrEmployeeName") +
                       QLatin1Char(' ') + Text(row, "vhrEmployeeCode");
        }
        // Leaves only the step, not through an error, so a refusal ends quietly with nothing
        // deleted or reloaded.
        if (Messenger().ask(question, IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
            return;
        if (m_kind == Classes)
            m_data.DeleteWorkClass(id);
        else if (m_kind == Statuses)
            m_data.DeleteWorkStatus(id);
        else
            m_data.DeleteLog(id);
        Reload();
        Messenger().showMessage(QStringLiteral("删除成功！"));
    });
}

void TfrmCheckWorkList::Audit()
{
    const int id = CurrentId();
    if (id == 0)
        return;
    run([&] {
        // Checked before the question, so the user isn't asked to confirm an audit that would be
        // refused.
        if (m_data.Log(id).audited)
            RaiseError(QStringLiteral("该考勤记录已经审核"));
        if (Messenger().ask(QStringLiteral("审核后不能修改或删除，是否确定审核该考勤记录"),
                            IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
            return;
        m_data.AuditLog(id);
        Messenger().showMessage(QStringLiteral("审核成功！"));
        Reload();
        // The reload loses the current row, so the audited record is looked up again by its id.
        goToId(id, false);
    });
}

void TfrmCheckWorkList::AuditAll()
{
    run([&] {
        if (Messenger().ask(QStringLiteral("审核后不能修改或删除，是否确定审核全部考勤记录"),
                            IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
            return;
        // Receives neither the selection nor the list's search condition, so what is on screen
        // doesn't narrow it.
        m_data.AuditAll();
        Messenger().showMessage(QStringLiteral("考勤记录全部审核成功！"));
        Reload();
    });
}

void TfrmCheckWorkList::Find()
{
    TQueryWhere where;
    // m_findRows belongs to the window and is handed over on each call, while the condition starts
    // empty and is applied only when the dialog reports success.
    if (TfQueryListFind::Execute(grid, where, m_findRows, this))
        ApplyCondition(where);
}

void TfrmCheckWorkList::ApplyCondition(const TQueryWhere& where)
{
    // A blank condition is ignored and the previous one stays. So once a search is set, this
    // method can replace it but not return the list to the monthly view.
    if (where.Text.trimmed().isEmpty())
        return;
    m_where = where;
    Reload();
}
