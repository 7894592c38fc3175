#pragma once

#include "staff/AttendanceMonth.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

// The review of one employee's shift on one day ("员工日班次审核"): the
// clock-in and clock-out, a verdict, a deduction and a note. Only a user
// with the sheet's write flag may accept it.
class Tfm_EmployeeDayClassTrial : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_EmployeeDayClassTrial(QWidget* parent = nullptr);

    // Shows the review modally; on acceptance works out the outcome into
    // the review and answers true.
    static bool ShowDayReview(TDayReview& review, QWidget* parent = nullptr);

    void Fill(const TDayReview& review);
    // What the dialog holds now.
    TDayReviewInput Input() const;

    QLineEdit* edEmployee = nullptr;
    QLineEdit* edDate = nullptr;
    QLineEdit* edShift = nullptr;
    QTimeEdit* tmIn = nullptr;
    QCheckBox* chkIn = nullptr;
    QTimeEdit* tmOut = nullptr;
    QCheckBox* chkOut = nullptr;
    QComboBox* cbVerdict = nullptr;
    QCheckBox* chkManual = nullptr;
    QDoubleSpinBox* edDeduction = nullptr;
    QPlainTextEdit* edNote = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void save();

    bool m_canWrite = false;
};
