#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

class QComboBox;
class QDateEdit;
class QVBoxLayout;
class QWidget;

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

} // namespace ReportFilters
