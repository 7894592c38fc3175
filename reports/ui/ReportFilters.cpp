#include "reports/ui/ReportFilters.h"

#include "core/Model_SysUser.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QVBoxLayout>

namespace ReportFilters {

namespace {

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
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(QDate::currentDate());
    return edit;
}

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
    if (DM_Model_SysUser) {
        DM_Model_SysUser->ListActiveUsersWithBlank(users);
    } else {
        TDM_Model_SysUser model;
        model.ListActiveUsersWithBlank(users);
    }
    for (const TStringObjectItem& user : std::as_const(users))
        list->addItem(user.text, QVariant::fromValue<qlonglong>(user.object));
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

} // namespace ReportFilters
