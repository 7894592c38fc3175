#include "sales/ui/frmBillDesigner.h"

TfrmBillDesigner::TfrmBillDesigner(std::shared_ptr<const TRenderSource> source, QWidget* parent)
    : QDialog(parent), m_source(std::move(source))
{
    setWindowTitle(QStringLiteral("报表设计器"));
}

TfrmBillDesigner::~TfrmBillDesigner() = default;

bool TfrmBillDesigner::EditTemplate(std::shared_ptr<const TRenderSource> source, QWidget* parent)
{
    TfrmBillDesigner designer(std::move(source), parent);
    designer.exec();
    return designer.Saved();
}
