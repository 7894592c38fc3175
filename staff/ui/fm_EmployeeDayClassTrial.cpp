/*
 * Lets an operator review one employee's attendance for one day and correct the times, verdict,
 * deduction and note. ShowDayReview carries the whole course: Fill puts the review into the
 * widgets, the dialog runs modally, and after a confirmed save Input collects the values for
 * TDayReviewStore::Accept. The dialog itself stores nothing; save only decides, by the right noted
 * in Fill, whether it ends accepted or rejected.
 */
#include "staff/ui/fm_EmployeeDayClassTrial.h"

#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

Tfm_EmployeeDayClassTrial::Tfm_EmployeeDayClassTrial(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("员工日班次审核"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edEmployee = new QLineEdit;
    edDate = new QLineEdit;
    edShift = new QLineEdit;
    for (QLineEdit* e : {edEmployee, edDate, edShift})
        e->setReadOnly(true);
    form->addRow(QStringLiteral("考勤员工"), edEmployee);
    form->addRow(QStringLiteral("考勤日期"), edDate);
    form->addRow(QStringLiteral("考勤班次"), edShift);

    // The pointers are taken by reference, so one helper creates the widgets and sets the members
    // for both the clock-in and the clock-out row.
    auto timeRow = [](QTimeEdit*& picker, QCheckBox*& box) {
        auto* row = new QHBoxLayout;
        picker = new QTimeEdit;
        picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        box = new QCheckBox(QStringLiteral("有考勤"));
        row->addWidget(picker, 1);
        row->addWidget(box);
        return row;
    };
    form->addRow(QStringLiteral("上班时间"), timeRow(tmIn, chkIn));
    form->addRow(QStringLiteral("下班时间"), timeRow(tmOut, chkOut));

    auto* verdictRow = new QHBoxLayout;
    cbVerdict = new QComboBox;
    TPickList results;
    // Value 0 is put in ahead of the standard results, which makes it index 0, the entry Fill
    // falls back to.
    results.append(QStringLiteral("未考勤"), 0);
    Tdm_DAO::FillAttendanceResultList(results);
    for (int i = 0; i < results.count(); ++i)
        cbVerdict->addItem(results.textAt(i), results.idAt(i));
    chkManual = new QCheckBox(QStringLiteral("人工指定"));
    verdictRow->addWidget(cbVerdict, 1);
    verdictRow->addWidget(chkManual);
    form->addRow(QStringLiteral("考勤性质"), verdictRow);
    edDeduction = new QDoubleSpinBox;
    // The box holds its value within this range, so a negative deduction cannot be entered.
    edDeduction->setRange(0, 99999999.99);
    edDeduction->setDecimals(2);
    form->addRow(QStringLiteral("扣款金额"), edDeduction);
    edNote = new QPlainTextEdit;
    edNote->setMaximumHeight(70);
    form->addRow(QStringLiteral("备    注"), edNote);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("确定保存"));
    btnCancel = new QPushButton(QStringLiteral("取消退出"));
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // Editing a time implies that there was a punch, so its box is ticked along; it can still be
    // unticked afterwards.
    connect(tmIn, &QTimeEdit::timeChanged, this, [this] { chkIn->setChecked(true); });
    connect(tmOut, &QTimeEdit::timeChanged, this, [this] { chkOut->setChecked(true); });
    // Connected after the list is filled, because adding the first entry changes the current index
    // and would tick the box at once.
    connect(cbVerdict, &QComboBox::currentIndexChanged, this, [this] { chkManual->setChecked(true); });
    connect(btnSave, &QPushButton::clicked, this, [this] { save(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfm_EmployeeDayClassTrial::Fill(const TDayReview& review)
{
    m_canWrite = review.canWrite;
    edEmployee->setText(review.employeeName);
    edDate->setText(review.date.toString(QStringLiteral("yyyy-MM-dd")));
    edShift->setText(review.ShiftText());
    // Filling must not count as an edit by the operator. The blockers hold until the end of the
    // method, and the check boxes take their state from the review alone.
    const QSignalBlocker b1(tmIn);
    const QSignalBlocker b2(tmOut);
    const QSignalBlocker b3(cbVerdict);
    tmIn->setTime(review.InPickerTime());
    tmOut->setTime(review.OutPickerTime());
    chkIn->setChecked(review.hasIn);
    chkOut->setChecked(review.hasOut);
    // findData gives -1 for a verdict that is not in the list; qMax turns that into index 0
    // instead of an empty selection.
    cbVerdict->setCurrentIndex(qMax(0, cbVerdict->findData(review.verdict)));
    chkManual->setChecked(review.storedVerdict);
    edDeduction->setValue(review.deduction.toDouble());
    edNote->setPlainText(review.note);
}

// Both times are handed over even when their boxes are unticked; inChecked and outChecked tell
// whether a punch is meant.
TDayReviewInput Tfm_EmployeeDayClassTrial::Input() const
{
    TDayReviewInput in;
    in.inChecked = chkIn->isChecked();
    in.inTime = tmIn->time();
    in.outChecked = chkOut->isChecked();
    in.outTime = tmOut->time();
    in.verdict = cbVerdict->currentData().toInt();
    in.deduction = Money::fromDouble(edDeduction->value());
    in.note = edNote->toPlainText();
    return in;
}

void Tfm_EmployeeDayClassTrial::save()
{
    // The right is tested on saving, so an operator without it can still open and read the review.
    // Rejecting drops his edits, and ShowDayReview returns false.
    if (!m_canWrite) {
        Messenger().showMessage(QStringLiteral("当前操作者无此操作权限 !"), IMessenger::Warning);
        reject();
        return;
    }
    accept();
}

// Returns true only after a confirmed save. On cancel the review is left as it was passed in.
bool Tfm_EmployeeDayClassTrial::ShowDayReview(TDayReview& review, QWidget* parent)
{
    Tfm_EmployeeDayClassTrial dialog(parent);
    dialog.Fill(review);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog is closed but still exists here, so its widgets can be read. An exception from
    // Accept is not caught and reaches the caller.
    TDayReviewStore::Accept(review, dialog.Input());
    return true;
}
