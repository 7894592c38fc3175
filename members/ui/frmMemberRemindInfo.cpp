/*
 * Edits one customer reminder, new or existing, on a working copy. The constructor puts the list
 * row, or a blank one, into the one-row table m_table and fills the controls from it. Confirm
 * checks the controls, writes them back to that row, saves it and accepts the dialog. Only then
 * does EditReminder copy the row into the caller's list, so cancelling leaves the list unchanged.
 */
#include "members/ui/frmMemberRemindInfo.h"

#include "core/CommonFunctions.h"
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/Messenger.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "members/MemberRemindLists.h"
#include "members/MemoryTable.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// The shop new reminders are written in: this installation is one shop,
// which the chain numbering leaves at 0.
constexpr int kThisShopId = 0;

// Takes the time from DMSys when it exists, otherwise from the local clock.
QDateTime now()
{
    return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
}

// Copies a reminder row over another (appending one when toRow is the
// table's row count).
void copyRow(const QStandardItemModel* from, int fromRow, QStandardItemModel* to, int toRow)
{
    if (toRow >= to->rowCount())
        MemoryTable::Append(to, MemoryTable::Row(from, fromRow));
    else
        for (int c = 0; c < to->columnCount(); ++c) {
            // Fields are matched by name, so the two tables needn't have their columns in the same
            // order.
            const QString field = DataSetFields::fieldName(to, c);
            to->setData(to->index(toRow, c), MemoryTable::Value(from, fromRow, field));
        }
}

// Dates are held as text in the row. A null gives an invalid QDateTime, which the callers test
// before using it.
QDateTime dateOf(const QVariant& v)
{
    return v.isNull() ? QDateTime() : DbTime::fromText(v.toString());
}

} // namespace

TfrmMemberRemindInfo::TfrmMemberRemindInfo(const QStandardItemModel* listTable, int row, int mode,
                                           QWidget* parent)
    : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("frmMemberRemindInfo"));
    setWindowTitle(QStringLiteral("顾客提醒信息"));
    m_table = MemoryTable::Create(TDM_Model_Member::ReminderFields(), this);
    // Edit without a usable list row falls through to the blank row, so m_table has a row 0 in
    // either case. An intID of 0 marks a reminder that hasn't been saved yet, which Confirm relies
    // on.
    if (mode == Edit && listTable && row >= 0 && row < listTable->rowCount())
        copyRow(listTable, row, m_table, 0);
    else
        MemoryTable::Append(m_table, {{QStringLiteral("intID"), 0}, {QStringLiteral("intRemindType"), 0}});

    auto* root = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("提醒信息"), this);
    auto* form = new QFormLayout(group);
    m_member = new QComboBox(group);
    m_member->setObjectName(QStringLiteral("DBCBXEh_Member"));
    m_member->setEditable(true);
    // The box is editable so that a name can be typed, but typed text must not become an entry,
    // since it would carry no member id.
    m_member->setInsertPolicy(QComboBox::NoInsert);
    QStringList ids, texts;
    TMemberRemindLists::MemberDisplayTexts(ids, texts);
    // The two lists run in parallel: text i belongs to id i. The id is stored as an int because
    // the row's member is looked up, and later written back, as an int.
    for (int i = 0; i < texts.size(); ++i)
        m_member->addItem(texts.at(i), ids.at(i).toInt());
    auto* typeBox = new QWidget(group);
    auto* typeRow = new QHBoxLayout(typeBox);
    typeRow->setContentsMargins(0, 0, 0, 0);
    m_type = new QButtonGroup(this);
    const QStringList types{QStringLiteral("一次性"), QStringLiteral("周期性")};
    for (int i = 0; i < types.size(); ++i) {
        auto* radio = new QRadioButton(types.at(i), typeBox);
        m_type->addButton(radio, i);
        typeRow->addWidget(radio);
    }
    typeRow->addStretch();
    m_date = new QDateEdit(group);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_days = new QLineEdit(group);
    // The validator still lets an empty field or 0 through, so Confirm checks the days again for
    // periodic reminders.
    m_days->setValidator(new QIntValidator(0, 99999, m_days));
    m_content = new QPlainTextEdit(group);
    m_content->setStyleSheet(QStringLiteral("color: red;"));
    m_content->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_content->setFixedHeight(90);
    m_created = new QLineEdit(group);
    m_created->setEnabled(false);
    form->addRow(QStringLiteral("顾　　客"), m_member);
    form->addRow(QStringLiteral("提醒方式"), typeBox);
    form->addRow(QStringLiteral("提醒日期"), m_date);
    form->addRow(QStringLiteral("天数"), m_days);
    form->addRow(QStringLiteral("提醒内容"), m_content);
    form->addRow(QStringLiteral("创建日期"), m_created);
    auto* hint =
        new QLabel(QStringLiteral("如果选择［周期性］的提醒方式，则［提醒日期］就作为开始日期。"), group);
    hint->setWordWrap(true);
    form->addRow(hint);
    root->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* back = new QPushButton(QStringLiteral("返回"), this);
    buttons->addWidget(ok);
    buttons->addWidget(back);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);

    // The row into the controls.
    const auto value = [this](const char* field) {
        return MemoryTable::Value(m_table, 0, QLatin1String(field));
    };
    // Filling the box has already selected its first entry, so a new reminder needs -1 or it would
    // start with that member. When editing, a member no longer in the list also gives -1, and
    // Confirm then refuses until one is picked.
    const int memberIndex = m_member->findData(value("intMemberID").toInt());
    m_member->setCurrentIndex(mode == Edit ? memberIndex : -1);
    if (m_member->currentIndex() < 0)
        m_member->setEditText(QString());
    // A value other than 1 selects the one-off button, so one of the two is checked from the
    // start.
    m_type->button(value("intRemindType").toInt() == 1 ? 1 : 0)->setChecked(true);
    const QDateTime day = dateOf(value("dtmOneOffTime"));
    m_date->setDate(day.isValid() ? day.date() : now().date());
    // A null stays blank here and is not turned into "0"; Confirm writes a blank back as null.
    m_days->setText(value("intRemindDay").isNull() ? QString() : value("intRemindDay").toString());
    m_content->setPlainText(value("vhrRemindContent").toString());
    const QDateTime created = dateOf(value("dtmCreateTime"));
    m_created->setText(created.isValid() ? created.toString(QStringLiteral("yyyy-MM-dd")) : QString());
}

// Returns the id of the saved reminder, or 0 when nothing was saved. In New mode the row argument
// has no effect, because the result is appended.
int TfrmMemberRemindInfo::EditReminder(QStandardItemModel* listTable, int row, int mode, QWidget* parent)
{
    if (mode == Edit) {
        if (row < 0 || row >= listTable->rowCount())
            return 0;
        // A row with intID 0 is not a saved reminder, so there is nothing to edit.
        if (MemoryTable::Value(listTable, row, QStringLiteral("intID")).toInt() == 0) {
            Messenger().showMessage(QStringLiteral("没有数据可以修改"));
            return 0;
        }
    }
    TfrmMemberRemindInfo dialog(listTable, row, mode, parent);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // For New the target is the row count, which makes copyRow append: in a list of 3 rows the
    // reminder becomes row 3. For Edit it overwrites the row it came from.
    copyRow(dialog.Table(), 0, listTable, mode == New ? listTable->rowCount() : row);
    return MemoryTable::Value(dialog.Table(), 0, QStringLiteral("intID")).toInt();
}

// The checks run from the top of the form to the bottom. The first that fails shows its message,
// moves the focus to its control and leaves the dialog open, before anything is written to
// m_table.
bool TfrmMemberRemindInfo::Confirm()
{
    const auto refuse = [](const QString& message, QWidget* focus) {
        Messenger().showMessage(message);
        focus->setFocus();
        return false;
    };
    // findText matches the whole text by default, so part of a name counts as no member.
    const int memberIndex = m_member->findText(m_member->currentText());
    if (m_member->currentText().isEmpty() || memberIndex < 0)
        return refuse(QStringLiteral("顾客不能为空!"), m_member);
    if (!IsValidDateValue(m_date->date(), false))
        return refuse(QStringLiteral("提醒日期不正确!"), m_date);
    const int type = m_type->checkedId() == 1 ? 1 : 0;
    // Only the periodic type needs days: "7" passes, while "" and "0" both convert to 0 and are
    // refused. A one-off reminder may leave them blank.
    if (type == 1 && m_days->text().trimmed().toInt() <= 0)
        return refuse(QStringLiteral("选择周期性提醒时,天数必须输入!"), m_days);
    if (m_content->toPlainText().trimmed().isEmpty())
        return refuse(QStringLiteral("提醒内容不能为空!"), m_content);

    const auto set = [this](const char* field, const QVariant& v) {
        const int c = DataSetFields::fieldIndex(m_table, QLatin1String(field));
        m_table->setData(m_table->index(0, c), v);
    };
    set("intMemberID", m_member->itemData(memberIndex).toInt());
    set("intRemindType", type);
    set("dtmOneOffTime", DbTime::toText(QDateTime(m_date->date(), QTime(0, 0))));
    const QString days = m_days->text().trimmed();
    set("intRemindDay", days.isEmpty() ? QVariant() : QVariant(days.toInt()));
    set("vhrRemindContent", m_content->toPlainText());
    // Only an unsaved reminder is given the shop and the creation time; an edited one keeps those
    // it was loaded with.
    if (MemoryTable::Value(m_table, 0, QStringLiteral("intID")).toInt() < 1) {
        set("intShopID", kThisShopId);
        set("dtmCreateTime", DbTime::toText(now()));
    }
    int id = 0;
    try {
        // If saving fails, the dialog stays open with the input intact, and the caller's list is
        // still untouched.
        id = MemberController->SaveReminder(m_table, 0);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
        return false;
    }
    if (id <= 0)
        return false;
    set("intID", id);
    // The id must be in the row before the dialog closes, because EditReminder copies that row
    // into the list and returns its intID.
    accept();
    return true;
}
