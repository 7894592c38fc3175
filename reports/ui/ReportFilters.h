#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QRadioButton;
class QTableView;
class QVBoxLayout;
class QWidget;
class TReportCondition;

// Filter controls the coded reports share.
namespace ReportFilters {

// A date editor showing today that may be emptied (its lowest date shows
// as blank).
QDateEdit* NewDateEdit(QWidget* parent, const QString& objectName);
// The editor's date; false when it is empty.
bool DateOf(const QDateEdit* edit, QDate& date);
// "操作员": the active users with their ids and one blank item at the end,
// none selected.
QComboBox* NewOperatorList(QWidget* parent, const QString& objectName);
// The user id of the chosen item; 0 for the blank item or none.
qintptr ChosenOperator(const QComboBox* list);
// A caption above its control in the narrow filter panel.
void AddLabelled(QVBoxLayout* layout, const QString& caption, QWidget* control);
// "yyyy-MM-dd", or blank for an empty editor.
QString DateText(const QDateEdit* edit);

// Today by the system's clock, or the machine's without it.
QDate Today();
// Both editors of a range show today.
void ShowToday(QDateEdit* first, QDateEdit* last);
// The bill date range "C_BillDate_B" to "C_BillDate_E" under its caption
// and " 到 ".
void AddBillDateRange(QVBoxLayout* layout, const QString& caption, QDateEdit*& first, QDateEdit*& last);
// Both days of a range; an empty one shows the message and answers false.
bool TakeDateRange(const QDateEdit* firstEdit, const QDateEdit* lastEdit, const QString& message,
                   QDate& first, QDate& last);
// The range in the condition line: " <caption>:从<first> 到 <last>".
QString DateRangeLine(const QString& caption, const QDateEdit* first, const QDateEdit* last);
// The sale bills' dates into the condition and the line's range under the
// caption; an empty date stops with "请输入单据日期" (false).
bool TakeSaleBillDates(TReportCondition& condition, QString& line, const QString& caption,
                       const QDateEdit* first, const QDateEdit* last);
// The editors of a range are open while their box is checked.
void FollowCheck(const QCheckBox* check, QDateEdit* first, QDateEdit* last);

// A titled group of three choices "rb1" to "rb3" under one another, the
// first chosen.
QGroupBox* NewChoiceGroup(QWidget* parent, const QString& title, const QString& objectName,
                          const QStringList& texts, QRadioButton*& rb1, QRadioButton*& rb2,
                          QRadioButton*& rb3);
// "类型" of the sale reports: "服务项目", "销售产品" and "全部" (rb1 to rb3),
// the first chosen.
QGroupBox* NewItemKindGroup(QWidget* parent, QRadioButton*& rb1, QRadioButton*& rb2, QRadioButton*& rb3);
// The chosen kind in the condition and its line; "全部" adds nothing.
void AppendItemKind(TReportCondition& condition, QString& line, const QRadioButton* rb1,
                    const QRadioButton* rb2);
// Only the name column of the chosen kind shows; both for "全部".
void ShowItemNameColumns(QTableView* grid, const QString& serviceField, const QString& productField,
                         const QRadioButton* rb1, const QRadioButton* rb2);

} // namespace ReportFilters
