/*
 * Shows a dialog for entering or editing one supplier and stores it through TMaterialCompanies.
 * The record lives in m_company: showCompany copies it into the widgets and collect copies the
 * widgets back, so the two agree only just after one of these has run. The constructor builds the
 * form but reads no data; the first show either starts a blank record or loads the one whose id
 * was passed. OK and Apply both validate first and save second, and only OK closes the dialog. An
 * event filter on the input widgets turns Enter and some caret keys into focus moves.
 */
#include "stock/ui/frmMaterialCompanyEdit.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "sales/ui/frmProductItemEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmMaterialCompanyEdit::TfrmMaterialCompanyEdit(int mode, int id, const QString& caption, bool readOnly,
                                                 QWidget* parent)
    : QDialog(parent), m_mode(mode), m_readOnly(readOnly)
{
    // Only the id is set here. LoadSupplier uses it on first show to find the record, while
    // StartNewSupplier replaces the whole record and the id with it.
    m_company.Id = id;
    setWindowTitle(caption);
    auto* root = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("供货商设置"), this);
    QFont big = heading->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    heading->setFont(big);
    root->addWidget(heading);

    auto* grid = new QGridLayout;
    // Puts the label in the given column and the edit one to its right, so box(0, 2, ...) fills
    // columns 2 and 3 of row 0. A maxLength of 0 keeps the line edit's own limit.
    const auto box = [&](int row, int column, const QString& label, int maxLength = 0) {
        auto* edit = new QLineEdit(this);
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        grid->addWidget(new QLabel(label, this), row, column);
        grid->addWidget(edit, row, column + 1);
        return edit;
    };
    edtCode = box(0, 0, QStringLiteral("编码"));
    edtName = box(0, 2, QStringLiteral("名称"), 50);
    edtAddress = box(1, 0, QStringLiteral("地址"), 50);
    edtLinkMan = box(2, 0, QStringLiteral("联系人"));
    edtLinkTel = box(2, 2, QStringLiteral("联系电话"));
    edtPrincipal = box(3, 0, QStringLiteral("负责人"));
    edtPrincipalTel = box(3, 2, QStringLiteral("负责人电话"));
    edtBankNO = box(4, 0, QStringLiteral("银行账号"));
    edtPostCode = box(4, 2, QStringLiteral("邮编"));
    edtFax = box(5, 0, QStringLiteral("传真"));
    // box placed the address in a single cell; it is taken out and added again to span columns 1
    // to 3, the full width beside its label.
    grid->removeWidget(edtAddress);
    grid->addWidget(edtAddress, 1, 1, 1, 3);
    spnShowNO = new QSpinBox(this);
    // This is the signed 16-bit range. QSpinBox clamps a value outside it, so collect can't return
    // one.
    spnShowNO->setRange(-32768, 32767);
    grid->addWidget(new QLabel(QStringLiteral("序号"), this), 5, 2);
    grid->addWidget(spnShowNO, 5, 3);
    edtRemark = new QPlainTextEdit(this);
    edtRemark->setMaximumHeight(60);
    // Tab leaves the remark instead of typing a tab character, which keeps the keyboard path
    // through the form unbroken.
    edtRemark->setTabChangesFocus(true);
    grid->addWidget(new QLabel(QStringLiteral("备注"), this), 6, 0);
    grid->addWidget(edtRemark, 6, 1, 1, 3);
    chkDisabled = new QCheckBox(QStringLiteral("禁用"), this);
    grid->addWidget(chkDisabled, 7, 1);
    root->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnApply = new QPushButton(QStringLiteral("应用(&A)"), this);
    for (QPushButton* b : {btnOK, btnCancel, btnApply}) {
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
        // one. Here Enter is meant for moving between fields.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMaterialCompanyEdit::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, &TfrmMaterialCompanyEdit::ApplyClick);
    btnOK->setEnabled(!m_readOnly);
    btnApply->setEnabled(!m_readOnly);

    for (QWidget* w :
         {static_cast<QWidget*>(edtCode), static_cast<QWidget*>(edtName), static_cast<QWidget*>(edtAddress),
          static_cast<QWidget*>(edtLinkMan), static_cast<QWidget*>(edtLinkTel),
          static_cast<QWidget*>(edtPrincipal), static_cast<QWidget*>(edtPrincipalTel),
          static_cast<QWidget*>(edtBankNO), static_cast<QWidget*>(edtPostCode), static_cast<QWidget*>(edtFax),
          static_cast<QWidget*>(spnShowNO), static_cast<QWidget*>(edtRemark),
          static_cast<QWidget*>(chkDisabled)})
        w->installEventFilter(this);
    const QList<QWidget*> order{edtCode,         edtName,   edtAddress,  edtLinkMan, edtLinkTel, edtPrincipal,
                                edtPrincipalTel, edtBankNO, edtPostCode, edtFax,     spnShowNO,  edtRemark,
                                chkDisabled,     btnOK,     btnCancel,   btnApply};
    // Links neighbours pairwise into one chain: i = 1 joins code to name, i = 2 name to address.
    // focusNextChild in eventFilter follows the same chain, so changing the list also changes
    // where Enter goes.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    resize(520, 340);
}

void TfrmMaterialCompanyEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    // Set before loading, so a failed load is not repeated and a later show does not overwrite
    // what has been typed.
    m_shown = true;
    try {
        if (m_mode == NewMode)
            StartNewSupplier();
        else
            LoadSupplier();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Information);
    }
}

void TfrmMaterialCompanyEdit::showCompany()
{
    edtCode->setText(m_company.Code);
    edtName->setText(m_company.Name);
    edtAddress->setText(m_company.Address);
    edtLinkMan->setText(m_company.LinkMan);
    edtLinkTel->setText(m_company.LinkTel);
    edtPrincipal->setText(m_company.Principal);
    edtPrincipalTel->setText(m_company.PrincipalTel);
    edtBankNO->setText(m_company.BankNO);
    edtPostCode->setText(m_company.PostCode);
    edtFax->setText(m_company.Fax);
    spnShowNO->setValue(m_company.ShowNO);
    edtRemark->setPlainText(m_company.Remark);
    chkDisabled->setChecked(m_company.Status == TMaterialCompanies::Disabled);
}

// Leaves m_company.Id alone, so the record keeps its identity. Status comes back as one of two
// values: anything other than Disabled shows as unchecked and is collected as Enabled.
void TfrmMaterialCompanyEdit::collect()
{
    m_company.Code = edtCode->text();
    m_company.Name = edtName->text();
    m_company.Address = edtAddress->text();
    m_company.LinkMan = edtLinkMan->text();
    m_company.LinkTel = edtLinkTel->text();
    m_company.Principal = edtPrincipal->text();
    m_company.PrincipalTel = edtPrincipalTel->text();
    m_company.BankNO = edtBankNO->text();
    m_company.PostCode = edtPostCode->text();
    m_company.Fax = edtFax->text();
    m_company.ShowNO = spnShowNO->value();
    m_company.Remark = edtRemark->toPlainText();
    m_company.Status = chkDisabled->isChecked() ? TMaterialCompanies::Disabled : TMaterialCompanies::Enabled;
}

// Also run after Apply has saved a new supplier, hence the reset of the mode. The code is proposed
// after showCompany, which would otherwise blank it again. An exception from ProposeCode passes to
// the caller, with the fields already cleared.
void TfrmMaterialCompanyEdit::StartNewSupplier()
{
    m_mode = NewMode;
    m_company = TMaterialCompany();
    showCompany();
    ProposeCode();
    spnShowNO->setValue(0);
    edtName->setFocus();
}

void TfrmMaterialCompanyEdit::LoadSupplier()
{
    if (m_company.Id == 0) {
        Messenger().showMessage(QStringLiteral("编辑时，未找到相应的数据对象！"), IMessenger::Information);
        return;
    }
    // Loads into a local, so when nothing is found m_company and the fields stay as they were.
    TMaterialCompany company;
    if (!TMaterialCompanies::Load(m_company.Id, company)) {
        Messenger().showMessage(QStringLiteral("编辑时，未找到相应的数据对象！"), IMessenger::Information);
        return;
    }
    m_company = company;
    showCompany();
}

void TfrmMaterialCompanyEdit::ProposeCode()
{
    edtCode->setText(TMaterialCompanies::ProposeCode());
}

bool TfrmMaterialCompanyEdit::ValidateInput()
{
    collect();
    TMaterialCompanies::TCheck check;
    try {
        check = TMaterialCompanies::Validate(m_company);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Information);
        return false;
    }
    if (check.Ok)
        return true;
    // Focus goes to the code or name field when the check points at it; for any other result it
    // stays where it is.
    if (check.At == TMaterialCompanies::CodeField)
        edtCode->setFocus();
    else if (check.At == TMaterialCompanies::NameField)
        edtName->setFocus();
    Messenger().showMessage(check.Message, IMessenger::Information);
    return false;
}

// Does not validate; both click handlers call ValidateInput beforehand. The mode changes only
// after Save returns without throwing, so a failed save leaves it as it was and the dialog open
// for another try.
bool TfrmMaterialCompanyEdit::SaveSupplier()
{
    if (m_readOnly)
        return false;
    collect();
    try {
        TMaterialCompanies::Save(m_company);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Information);
        return false;
    }
    m_mode = SavedMode;
    return true;
}

void TfrmMaterialCompanyEdit::OkClick()
{
    if (m_readOnly || !ValidateInput() || !SaveSupplier())
        return;
    accept();
}

void TfrmMaterialCompanyEdit::ApplyClick()
{
    if (m_readOnly)
        return;
    // Taken before saving, because SaveSupplier sets the mode to SavedMode and the mode can't tell
    // afterwards whether this was a new supplier. A new one is followed by a blank form for the
    // next entry; an existing one stays on screen.
    const bool wasNew = m_company.Id == 0;
    if (!ValidateInput() || !SaveSupplier())
        return;
    if (wasNew) {
        try {
            StartNewSupplier();
        } catch (const std::exception& e) {
            Messenger().showMessage(ErrorText(e), IMessenger::Information);
        }
    }
}

bool TfrmMaterialCompanyEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter) {
        // Enter leaves the code field only when it has text, and most others only when the name
        // has text. With a code but no name, Enter goes from code to name and then stays there.
        // The principal's telephone and the check box always let go.
        bool moveOn = true;
        if (watched == edtCode)
            moveOn = !edtCode->text().isEmpty();
        else if (watched != edtPrincipalTel && watched != chkDisabled)
            moveOn = !edtName->text().isEmpty();
        if (moveOn)
            focusNextChild();
        // Enter is consumed even when focus stays, so it adds no line break in the remark.
        return true;
    }
    // Limited to line edits, so the spin box and the remark handle their own caret keys. A
    // negative step goes back, a positive one forward, and 0 leaves the key to normal handling.
    if (qobject_cast<QLineEdit*>(watched)) {
        if (const int step = TfrmProductItemEdit::CaretStep(key, watched)) {
            step < 0 ? focusPreviousChild() : focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
