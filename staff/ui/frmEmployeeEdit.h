#pragma once

#include "devices/ui/Fram_PersonEnroll.h"
#include "staff/EmployeeRecords.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class TCardEventOwnerGuard;

// An employee's fingerprints (link table EmployeeEnroll).
class TFram_EmployeeEnroll : public TFram_PersonEnroll
{
    Q_OBJECT
public:
    explicit TFram_EmployeeEnroll(QWidget* parent = nullptr);
    void LoadEmployee(int employeeId) { Load(employeeId); }
    // Deletes an employee's templates and finger rows; false for an id
    // below 1.
    static bool DeleteEmployeeEnrollments(int employeeId);
};

// The employee form ("员工信息"): a new employee (regular or on trial, in the
// list's job) or an existing one, with the fingerprints of up to three
// fingers. A card of this system fills the employee card code.
class TfrmEmployeeEdit : public QDialog
{
    Q_OBJECT
public:
    enum Mode
    {
        NewMode = 1,
        EditMode = 2,
        SavedMode = 3
    };

    // mode NewMode with the default job (0 none) or EditMode with the id.
    TfrmEmployeeEdit(Mode mode, int id, QWidget* parent = nullptr);
    ~TfrmEmployeeEdit() override;

    // Shows the form modally; answers the id of the last employee saved (0
    // when none was).
    static int Execute(Mode mode, int id, QWidget* parent = nullptr);

    // Starts a new employee (asks regular or on trial).
    void NewEmployee();
    // Checks and saves; false (with the message shown and the focus on the
    // field) when a check or the save fails.
    bool SaveEmployee();
    void OkClick();
    void ApplyClick();
    // The card events while the form is active.
    void CardChanged();

    Mode mode() const { return m_mode; }
    int SavedId() const { return m_savedId; }
    TEmployeeRecords::TEmployee Employee() const;

    QLineEdit* edtCode = nullptr;
    QLineEdit* edtName = nullptr;
    QComboBox* cbSex = nullptr;
    QDateEdit* dtBirthday = nullptr;
    QLineEdit* edtCardNO = nullptr;
    QDateEdit* dtWork = nullptr;
    QComboBox* cbDept = nullptr;
    QComboBox* cbJob = nullptr;
    QLineEdit* edtAddress = nullptr;
    QLineEdit* edtPostNO = nullptr;
    QLineEdit* edtLinkTel = nullptr;
    QLineEdit* edtMobile = nullptr;
    QLineEdit* edtEMail = nullptr;
    QLineEdit* edtQQ = nullptr;
    QComboBox* cbDiploma = nullptr;
    QLineEdit* edtNativePlace = nullptr;
    QLineEdit* edtBasePay = nullptr;
    QLineEdit* edtEmpCardCode = nullptr;
    TFram_EmployeeEnroll* fraEnroll = nullptr;
    QWidget* pnlEnroll = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void done(int result) override;

private:
    void fillChoices();
    void showEmployee(const TEmployeeRecords::TEmployee& e);
    void loadEnroll(int id);
    QWidget* fieldOf(const QString& column) const;

    Mode m_mode;
    int m_defaultJob = 0;
    int m_savedId = 0;
    TEmployeeRecords::TEmployee m_row;
    std::unique_ptr<TCardEventOwnerGuard> m_cardOwner;
};
