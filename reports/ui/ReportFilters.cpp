/*
 * Builds the date, operator and kind choosers of the reports and turns what was picked into a
 * query condition and a readable line of text. The controls are made first under a parent widget;
 * at search time the Take and Append helpers read them back. TakeSaleBillDates sets the line
 * afresh while AppendItemKind adds to its end, so the dates have to come first. No state is kept
 * here: the controls themselves carry the choices.
 */
#include "reports/ui/ReportFilters.h"

#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Messenger.h"
#include "core/Model_SysUser.h"
#include "reports/SaleReports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ReportFilters {

namespace {

// Stands for "no date". NewDateEdit makes it the lowest day an editor accepts and DateOf tests for
// it, so both must go on using the same value.
QDate emptyReportDate()
{
    return QDate(1899, 12, 30);
}

} // namespace

QDateEdit* NewDateEdit(QWidget* parent, const QString& objectName)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(objectName);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setMinimumDate(emptyReportDate());
    // Qt shows this text in place of the lowest date. An empty string would switch that off, hence
    // the single blank.
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(QDate::currentDate());
    return edit;
}

// The date is written even when the answer is false, and then holds the reserved day, so test the
// answer before using it.
bool DateOf(const QDateEdit* edit, QDate& date)
{
    date = edit->date();
    return date.isValid() && date != emptyReportDate();
}

QString DateText(const QDateEdit* edit)
{
    QDate date;
    return DateOf(edit, date) ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QComboBox* NewOperatorList(QWidget* parent, const QString& objectName)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(objectName);
    TStringObjectList users;
    // Without the shared module a temporary one fills the list; it can go at the end of its block
    // because the items are already in users.
    if (DM_Model_SysUser) {
        DM_Model_SysUser->ListActiveUsersWithBlank(users);
    } else {
        TDM_Model_SysUser model;
        model.ListActiveUsersWithBlank(users);
    }
    // The id is stored as qlonglong, the type ChosenOperator reads back.
    for (const TStringObjectItem& user : std::as_const(users))
        list->addItem(user.text, QVariant::fromValue<qlonglong>(user.object));
    // A combo box selects its first item by itself when it is filled, so the selection is cleared
    // last.
    list->setCurrentIndex(-1);
    return list;
}

void AddLabelled(QVBoxLayout* layout, const QString& caption, QWidget* control)
{
    auto* label = new QLabel(caption, control->parentWidget());
    label->setBuddy(control);
    layout->addWidget(label);
    layout->addWidget(control);
}

qintptr ChosenOperator(const QComboBox* list)
{
    return list->currentIndex() < 0 ? 0 : qintptr(list->currentData().toLongLong());
}

QDate Today()
{
    return (DMSys ? DMSys->GetNow() : QDateTime::currentDateTime()).date();
}

void ShowToday(QDateEdit* first, QDateEdit* last)
{
    const QDate today = Today();
    first->setDate(today);
    last->setDate(today);
}

// The layout must already sit on a widget, which becomes the parent of both editors. Whatever
// first and last pointed to before is overwritten.
void AddBillDateRange(QVBoxLayout* layout, const QString& caption, QDateEdit*& first, QDateEdit*& last)
{
    QWidget* parent = layout->parentWidget();
    first = NewDateEdit(parent, QStringLiteral("C_BillDate_B"));
    last = NewDateEdit(parent, QStringLiteral("C_BillDate_E"));
    AddLabelled(layout, caption, first);
    AddLabelled(layout, QStringLiteral(" 到 "), last);
}

// When the first editor is empty the second is not read, so last may be left as it was on false.
// One message covers both cases.
bool TakeDateRange(const QDateEdit* firstEdit, const QDateEdit* lastEdit, const QString& message,
                   QDate& first, QDate& last)
{
    if (DateOf(firstEdit, first) && DateOf(lastEdit, last))
        return true;
    Messenger().showMessage(message);
    return false;
}

// An empty editor leaves its place blank instead of dropping the range: with no first day the text
// runs ":从 到 " and then the last day.
QString DateRangeLine(const QString& caption, const QDateEdit* first, const QDateEdit* last)
{
    return QStringLiteral(" ") + caption + QStringLiteral(":从") + DateText(first) + QStringLiteral(" 到 ") +
           DateText(last);
}

bool TakeSaleBillDates(TReportCondition& condition, QString& line, const QString& caption,
                       const QDateEdit* first, const QDateEdit* last)
{
    QDate firstDay, lastDay;
    // Leaving here keeps condition and line untouched, so a failed search adds no half-made
    // filter.
    if (!TakeDateRange(first, last, QStringLiteral("请输入单据日期"), firstDay, lastDay))
        return false;
    TSaleReports::AppendBillDates(condition, firstDay, lastDay);
    line = DateRangeLine(caption, first, last);
    return true;
}

// Copies the state of the box once and connects nothing, so it has to be called again after the
// box changes.
void FollowCheck(const QCheckBox* check, QDateEdit* first, QDateEdit* last)
{
    first->setEnabled(check->isChecked());
    last->setEnabled(check->isChecked());
}

QGroupBox* NewChoiceGroup(QWidget* parent, const QString& title, const QString& objectName,
                          const QStringList& texts, QRadioButton*& rb1, QRadioButton*& rb2,
                          QRadioButton*& rb3)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(objectName);
    auto* groupLayout = new QVBoxLayout(group);
    // Pointers to the caller's variables let one loop fill all three. A text missing from the list
    // gives an empty caption.
    QRadioButton** choices[] = {&rb1, &rb2, &rb3};
    for (int i = 0; i < 3; ++i) {
        *choices[i] = new QRadioButton(texts.value(i), group);
        (*choices[i])->setObjectName(QStringLiteral("rb%1").arg(i + 1));
        groupLayout->addWidget(*choices[i]);
    }
    rb1->setChecked(true);
    return group;
}

// The order of the texts matters: AppendItemKind and ShowItemNameColumns take rb1 as services and
// rb2 as products.
QGroupBox* NewItemKindGroup(QWidget* parent, QRadioButton*& rb1, QRadioButton*& rb2, QRadioButton*& rb3)
{
    return NewChoiceGroup(parent, QStringLiteral("类型"), QStringLiteral("rgType"),
                          {QStringLiteral("服务项目"), QStringLiteral("销售产品"), QStringLiteral("全部")},
                          rb1, rb2, rb3);
}

void AppendItemKind(TReportCondition& condition, QString& line, const QRadioButton* rb1,
                    const QRadioButton* rb2)
{
    if (rb1->isChecked()) {
        TSaleReports::AppendItemKind(condition, TSaleReports::ServiceItems);
        line += QStringLiteral(" 类型:服务项目");
    } else if (rb2->isChecked()) {
        TSaleReports::AppendItemKind(condition, TSaleReports::Products);
        line += QStringLiteral(" 类型:销售产品");
    }
}

void ShowItemNameColumns(QTableView* grid, const QString& serviceField, const QString& productField,
                         const QRadioButton* rb1, const QRadioButton* rb2)
{
    QAbstractItemModel* model = grid->model();
    const int service = DataSetFields::fieldIndex(model, serviceField);
    const int product = DataSetFields::fieldIndex(model, productField);
    // Each column is hidden by the opposite choice: with rb2 checked the service name goes and the
    // product name stays, and with neither rb1 nor rb2 checked both show. A negative index is
    // skipped.
    if (service >= 0)
        grid->setColumnHidden(service, rb2->isChecked());
    if (product >= 0)
        grid->setColumnHidden(product, rb1->isChecked());
}

} // namespace ReportFilters
