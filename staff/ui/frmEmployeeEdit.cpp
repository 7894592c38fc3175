/*
 * Builds and runs the modal form that adds or edits one employee, with the fingerprint panel
 * inside it. Execute() opens the form, and the constructor fills the pick lists and then either
 * starts a blank record or loads a stored one into m_row. The fields show m_row, Employee() reads
 * them back over a copy of it, and SaveEmployee() checks and stores that copy together with the
 * captured fingers. OK closes the form after a save, while Apply keeps it open and, for a new
 * employee, starts the next one.
 */
#include "staff/ui/frmEmployeeEdit.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/FieldInput.h"
#include "devices/CardEventOwnerGuard.h"
#include "staff/ui/StaffFieldKeys.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The earliest date of the date fields stands for "no date".
const QDate kNoStaffDate(1900, 1, 1);

// Makes a date box that can look blank. Qt shows the special text in place of the minimum date, so
// a box holding 1900-01-01 appears empty, and staffDateOf() turns that date back into a null
// QDate.
QDateEdit* staffDateField(QWidget* parent)
{
    auto* d = new QDateEdit(parent);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    d->setMinimumDate(kNoStaffDate);
    // A single space, because Qt takes an empty text as no special text and would show 1900-01-01
    // itself.
    d->setSpecialValueText(QStringLiteral(" "));
    d->setDate(kNoStaffDate);
    return d;
}

QDate staffDateOf(const QDateEdit* d)
{
    return d->date() == kNoStaffDate ? QDate() : d->date();
}

// A text missing from the list goes into the edit line, so that a stored value which has left the
// base data still shows. This needs an editable box, as cbSex and cbDiploma are.
void setComboText(QComboBox* box, const QString& text)
{
    const int at = box->findText(text);
    if (at >= 0)
        box->setCurrentIndex(at);
    else
        box->setEditText(text);
}

// findData answers -1 for an id that is not listed, and max turns it into 0, the blank first entry
// that fillChoices() adds to the keyed boxes.
void setComboKey(QComboBox* box, int id)
{
    box->setCurrentIndex(std::max(0, box->findData(id)));
}

} // namespace

TFram_EmployeeEnroll::TFram_EmployeeEnroll(QWidget* parent)
    : TFram_PersonEnroll(TEmployeeRecords::EnrollTable(), parent)
{
    setObjectName(QStringLiteral("Fram_EmployeeEnroll"));
}

bool TFram_EmployeeEnroll::DeleteEmployeeEnrollments(int employeeId)
{
    return TEnrollLinks::DeleteOwnerEnrollments(TEmployeeRecords::EnrollTable(), employeeId);
}

TfrmEmployeeEdit::TfrmEmployeeEdit(Mode mode, int id, QWidget* parent) : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("frmEmployeeEdit"));
    setWindowTitle(QStringLiteral("员工信息"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("基本信息"), this);
    auto* grid = new QGridLayout(box);
    int row = 0;
    int col = 0;
    const auto add = [&](const QString& caption, QWidget* field) {
        grid->addWidget(new QLabel(caption, box), row, col * 2);
        grid->addWidget(field, row, col * 2 + 1);
        if (++col == 2) {
            col = 0;
            ++row;
        }
    };
    const auto line = [&](const char* name) {
        auto* e = new QLineEdit(box);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    const auto combo = [&](const char* name, bool editable) {
        auto* c = new QComboBox(box);
        c->setObjectName(QLatin1String(name));
        c->setEditable(editable);
        return c;
    };
    add(QStringLiteral("编码"), edtCode = line("edtCode"));
    add(QStringLiteral("姓名"), edtName = line("edtName"));
    add(QStringLiteral("性别"), cbSex = combo("cbSex", true));
    add(QStringLiteral("出生日期"), dtBirthday = staffDateField(box));
    add(QStringLiteral("身份证号"), edtCardNO = line("edtCardNO"));
    add(QStringLiteral("入职日期"), dtWork = staffDateField(box));
    add(QStringLiteral("所属部门"), cbDept = combo("cbDept", false));
    add(QStringLiteral("职务"), cbJob = combo("cbJob", false));
    add(QStringLiteral("学历"), cbDiploma = combo("cbDiploma", true));
    add(QStringLiteral("籍贯"), edtNativePlace = line("edtNativePlace"));
    add(QStringLiteral("基本工资"), edtBasePay = line("edtBasePay"));
    add(QStringLiteral("卡号"), edtEmpCardCode = line("edtEmpCardCode"));
    add(QStringLiteral("联系电话"), edtLinkTel = line("edtLinkTel"));
    add(QStringLiteral("移动电话"), edtMobile = line("edtMobile"));
    add(QStringLiteral("E_Mail"), edtEMail = line("edtEMail"));
    add(QStringLiteral("QQ"), edtQQ = line("edtQQ"));
    add(QStringLiteral("邮编"), edtPostNO = line("edtPostNO"));
    // The seventeen fields above leave row 8 half filled (col is 1), so the address moves on to
    // row 9, where it spans the three columns beside its label.
    if (col)
        ++row, col = 0;
    grid->addWidget(new QLabel(QStringLiteral("家庭住址"), box), row, 0);
    grid->addWidget(edtAddress = line("edtAddress"), row, 1, 1, 3);
    dtBirthday->setObjectName(QStringLiteral("dtBirthday"));
    dtWork->setObjectName(QStringLiteral("dtWork"));
    edtEmpCardCode->setPlaceholderText(QStringLiteral("刷本店卡可填入卡号"));
    layout->addWidget(box);

    pnlEnroll = new QGroupBox(QStringLiteral("指纹登记"), this);
    pnlEnroll->setObjectName(QStringLiteral("pnlEnroll"));
    auto* enrollLayout = new QVBoxLayout(pnlEnroll);
    fraEnroll = new TFram_EmployeeEnroll(pnlEnroll);
    enrollLayout->addWidget(fraEnroll);
    layout->addWidget(pnlEnroll);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnApply = new QPushButton(QStringLiteral("应用(&A)"), this);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would then
    // press one of them.
    for (QPushButton* b : {btnOK, btnApply, btnCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmEmployeeEdit::OkClick);
    connect(btnApply, &QPushButton::clicked, this, &TfrmEmployeeEdit::ApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    TStaffFieldKeys::Install(box);

    // Held as a member so that the guard goes together with the form its callback captures.
    m_cardOwner = std::make_unique<TCardEventOwnerGuard>([this](QObject*) { CardChanged(); });

    // Decided before the first loadEnroll(), which skips a hidden panel.
    pnlEnroll->setVisible(DMSys && DMSys->GetEnrollEnabled());
    fillChoices();
    if (mode == NewMode) {
        // In NewMode the id is the job to preset, not an employee. It is kept because Apply starts
        // further employees, who get the same job.
        m_defaultJob = id;
        NewEmployee();
    } else {
        // An id without a record ends the constructor with an exception, so no form appears:
        // Execute() shows the message and answers 0.
        const auto e = TEmployeeRecords::Load(id);
        if (!e)
            RaiseError(QStringLiteral("编辑时，未找到相应的数据对象！"));
        m_row = *e;
        showEmployee(m_row);
        loadEnroll(m_row.id);
    }
}

// Defined here because the header only forward-declares TCardEventOwnerGuard, and unique_ptr needs
// the complete type to delete it.
TfrmEmployeeEdit::~TfrmEmployeeEdit() = default;

int TfrmEmployeeEdit::Execute(Mode mode, int id, QWidget* parent)
{
    try {
        TfrmEmployeeEdit form(mode, id, parent);
        form.exec();
        // The result of exec() is not used, since an employee stored with Apply counts even when
        // the form is then cancelled.
        return form.SavedId();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return 0;
    }
}

void TfrmEmployeeEdit::fillChoices()
{
    // Keyed boxes carry the record id as item data and begin with a blank entry of key 0 for
    // "none". The other boxes hold only names, because the employee record keeps those values as
    // text.
    const auto fill = [](QComboBox* box, const QString& root, bool keyed) {
        box->clear();
        if (keyed)
            box->addItem(QString(), 0);
        for (const auto& c : TEmployeeRecords::BaseDataChoices(root)) {
            if (keyed)
                box->addItem(c.name, c.id);
            else
                box->addItem(c.name);
        }
    };
    fill(cbSex, QStringLiteral("性别"), false);
    fill(cbDiploma, QStringLiteral("学历"), false);
    fill(cbDept, QStringLiteral("部门信息"), true);
    fill(cbJob, QStringLiteral("职务信息"), true);
}

// Runs from the constructor and again after each Apply on a new employee. Any answer but Yes makes
// an employee on trial. The mode is set back to NewMode because the save before it left SavedMode.
void TfrmEmployeeEdit::NewEmployee()
{
    const bool regular = Messenger().ask(QStringLiteral("如果要新增正式员工，请选择'是'；否则为试用期员工！"),
                                         IMessenger::Yes | IMessenger::No) == IMessenger::Yes;
    m_mode = NewMode;
    m_row = TEmployeeRecords::NewEmployee(regular, m_defaultJob);
    showEmployee(m_row);
    loadEnroll(0);
    edtName->setFocus();
}

void TfrmEmployeeEdit::loadEnroll(int id)
{
    // isVisibleTo(this) tells whether the panel will show once the form does. isVisible() is still
    // false while the constructor runs, and the stored fingers would not be loaded.
    if (pnlEnroll->isVisibleTo(this))
        fraEnroll->LoadEmployee(id);
}

void TfrmEmployeeEdit::showEmployee(const TEmployeeRecords::TEmployee& e)
{
    edtCode->setText(e.code);
    edtName->setText(e.name);
    setComboText(cbSex, e.sex);
    dtBirthday->setDate(e.birthday.isValid() ? e.birthday : kNoStaffDate);
    edtCardNO->setText(e.cardNO);
    dtWork->setDate(e.work.isValid() ? e.work : kNoStaffDate);
    setComboKey(cbDept, e.deptId);
    setComboKey(cbJob, e.jobId);
    edtAddress->setText(e.address);
    edtPostNO->setText(e.postNO);
    edtLinkTel->setText(e.linkTel);
    edtMobile->setText(e.mobile);
    edtEMail->setText(e.email);
    edtQQ->setText(e.qq);
    setComboText(cbDiploma, e.diploma);
    edtNativePlace->setText(e.nativePlace);
    edtBasePay->setText(e.basePay.toString(2));
    edtEmpCardCode->setText(e.empCardCode);
}

// Starts from a copy of m_row so that values without a field here, such as the id, are kept. The
// base pay also stays as in m_row, because its text needs a numeric check first, which
// SaveEmployee() makes.
TEmployeeRecords::TEmployee TfrmEmployeeEdit::Employee() const
{
    TEmployeeRecords::TEmployee e = m_row;
    e.code = edtCode->text();
    e.name = edtName->text();
    e.sex = cbSex->currentText();
    e.birthday = staffDateOf(dtBirthday);
    e.cardNO = edtCardNO->text();
    e.work = staffDateOf(dtWork);
    e.deptId = cbDept->currentData().toInt();
    e.jobId = cbJob->currentData().toInt();
    e.address = edtAddress->text();
    e.postNO = edtPostNO->text();
    e.linkTel = edtLinkTel->text();
    e.mobile = edtMobile->text();
    e.email = edtEMail->text();
    e.qq = edtQQ->text();
    e.diploma = cbDiploma->currentText();
    e.nativePlace = edtNativePlace->text();
    e.empCardCode = edtEmpCardCode->text();
    return e;
}

// Maps the column named by a failed check to its box. For other columns it answers nullptr, and
// SaveEmployee() then shows the message without moving the focus.
QWidget* TfrmEmployeeEdit::fieldOf(const QString& column) const
{
    if (column == QLatin1String("vhrCode"))
        return edtCode;
    if (column == QLatin1String("vhrName"))
        return edtName;
    if (column == QLatin1String("vhrEmpCardCode"))
        return edtEmpCardCode;
    return nullptr;
}

bool TfrmEmployeeEdit::SaveEmployee()
{
    try {
        TEmployeeRecords::TEmployee e = Employee();
        e.basePay = FieldInput::Money2(edtBasePay, QStringLiteral("基本工资"));
        const TEmployeeRecords::TCheck check = TEmployeeRecords::Validate(e);
        if (!check.ok()) {
            if (QWidget* field = fieldOf(check.field))
                field->setFocus();
            Messenger().showMessage(check.message, IMessenger::Warning);
            return false;
        }
        const bool usable = fraEnroll->Usable();
        if (usable)
            fraEnroll->KeepEnrolledTemplates();
        // The fingers are stored from a callback that receives the saved id, because a new
        // employee has no id before the row is written.
        const int id = TEmployeeRecords::Save(e, [&](int saved) {
            if (usable)
                fraEnroll->SaveEnrollments(saved);
        });
        // Read back so that the next Employee() starts from the record as stored, with its id.
        m_row = *TEmployeeRecords::Load(id);
        m_savedId = id;
        m_mode = SavedMode;
        return true;
    } catch (const std::exception& ex) {
        Messenger().showMessage(QString::fromUtf8(ex.what()), IMessenger::Warning);
        return false;
    }
}

void TfrmEmployeeEdit::OkClick()
{
    if (SaveEmployee())
        accept();
}

void TfrmEmployeeEdit::ApplyClick()
{
    // Read before SaveEmployee(), which sets SavedMode; afterwards a new employee could not be
    // told from an edited one.
    const bool wasNew = m_mode == NewMode;
    if (!SaveEmployee())
        return;
    if (wasNew)
        NewEmployee();
}

// accept() and reject() both end here, and QDialog turns the window's close button into reject(),
// so this one check covers them.
void TfrmEmployeeEdit::done(int result)
{
    // Closing without saving: captures not saved go, stored fingers stay.
    if (result != Accepted && fraEnroll->Usable())
        fraEnroll->DiscardNewEnrollments();
    QDialog::done(result);
}

// Ignores cards while another window is active, so that a card laid down for that window does not
// overwrite this employee's number. The number only goes into the box and is stored with the next
// save.
void TfrmEmployeeEdit::CardChanged()
{
    if (!isActiveWindow() || !dm_CardDevice || !dm_CardDevice->IsCardPresent())
        return;
    if (!dm_CardDevice->IsSystemCard()) {
        Messenger().showMessage(QStringLiteral("该卡不是本店卡."), IMessenger::Warning);
        return;
    }
    edtEmpCardCode->setText(dm_CardDevice->CardNo());
}
