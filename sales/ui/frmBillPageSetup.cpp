/*
 * Lets the operator type a bill's paper size and four margins, and turns the figures back into a
 * page layout. The boxes are filled from the caller's layout; once the dialog is confirmed, the
 * typed values go through a TBillPage to TBillPages, which makes the new layout. Confirming passes
 * a check that enough paper is left between the margins, so the caller's layout is replaced only
 * after that check has held.
 */
#include "sales/ui/frmBillPageSetup.h"

#include "core/Messenger.h"
#include "sales/ui/BillPages.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPageSize>
#include <QVBoxLayout>

namespace {

// A printable area narrower or lower than this holds no line of a bill.
constexpr double kLeastPrintableMm = 10;

QDoubleSpinBox* millimetres(double value, double maximum, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(1);
    // The range comes before the value: a spin box starts with a maximum of 99.99, so a width of
    // 210 set first would be cut to 99.99.
    box->setRange(0, maximum);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}

} // namespace

TfrmBillPageSetup::TfrmBillPageSetup(const QPageLayout& layout, QWidget* parent)
    : QDialog(parent), m_name(layout.pageSize().name())
{
    setWindowTitle(QStringLiteral("页面设置"));
    // The full rectangle follows the orientation, so a landscape layout shows its longer side as
    // the width.
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);

    auto* paper = new QGroupBox(QStringLiteral("纸张"), this);
    auto* paperForm = new QFormLayout(paper);
    edtWidth = millimetres(full.width(), BillLimits::MaxPaperWidthMm, paper);
    edtHeight = millimetres(full.height(), BillLimits::MaxPaperHeightMm, paper);
    paperForm->addRow(QStringLiteral("宽度"), edtWidth);
    paperForm->addRow(QStringLiteral("高度"), edtHeight);

    auto* margins = new QGroupBox(QStringLiteral("边距"), this);
    auto* marginForm = new QFormLayout(margins);
    edtTop = millimetres(m.top(), BillLimits::MaxMarginMm, margins);
    edtBottom = millimetres(m.bottom(), BillLimits::MaxMarginMm, margins);
    edtLeft = millimetres(m.left(), BillLimits::MaxMarginMm, margins);
    edtRight = millimetres(m.right(), BillLimits::MaxMarginMm, margins);
    marginForm->addRow(QStringLiteral("上"), edtTop);
    marginForm->addRow(QStringLiteral("下"), edtBottom);
    marginForm->addRow(QStringLiteral("左"), edtLeft);
    marginForm->addRow(QStringLiteral("右"), edtRight);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->addWidget(paper);
    layoutBox->addWidget(margins);
    layoutBox->addWidget(buttons);
}

bool TfrmBillPageSetup::Edit(QPageLayout& layout, QWidget* parent)
{
    TfrmBillPageSetup setup(layout, parent);
    if (setup.exec() != QDialog::Accepted)
        return false;
    layout = setup.Layout();
    return true;
}

QPageLayout TfrmBillPageSetup::Layout() const
{
    TBillPage page;
    // The dialog has no field for the paper's name, so the one taken from the original layout goes
    // back even when the size was changed.
    page.name = m_name;
    page.widthMm = edtWidth->value();
    page.heightMm = edtHeight->value();
    page.topMm = edtTop->value();
    page.bottomMm = edtBottom->value();
    page.leftMm = edtLeft->value();
    page.rightMm = edtRight->value();
    return TBillPages::PageLayoutOf(page);
}

void TfrmBillPageSetup::accept()
{
    // On 58 mm paper, side margins of 25 and 25 leave 8 mm and are refused; 24 and 24 leave
    // exactly 10 and pass.
    if (edtWidth->value() - edtLeft->value() - edtRight->value() < kLeastPrintableMm ||
        edtHeight->value() - edtTop->value() - edtBottom->value() < kLeastPrintableMm) {
        Messenger().showMessage(QStringLiteral("边距太大，纸张上没有可打印的地方。"), IMessenger::Warning);
        // Without the base call the dialog stays open, with the typed values still there to
        // correct.
        return;
    }
    QDialog::accept();
}
