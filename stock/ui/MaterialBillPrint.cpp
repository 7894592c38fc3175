/*
 * Turns a stock bill type and its stored format number into a template name and has the print
 * module lay the bill out. The numbers FormatChoices offers are the ones SetFormat stores,
 * CurrentFormat reads back and TemplateOf chooses by, so a new format has to be added to these
 * switches together.
 */
#include "stock/ui/MaterialBillPrint.h"

#include "core/Errors.h"
#include "stock/DM_Material.h"

namespace MaterialBillPrint {

QList<TFormatChoice> FormatChoices(int billType)
{
    switch (billType) {
    case TDM_Material::BuyIn:
        return {{QStringLiteral("B5格式"), 0}, {QStringLiteral("A4格式"), 1}};
    case TDM_Material::SaleOut:
        return {{QStringLiteral("B5格式"), 0},
                {QStringLiteral("A4格式"), 1},
                {QStringLiteral("22 X 14"), 2},
                {QStringLiteral("58小票"), 3}};
    case TDM_Material::UseOut:
        // The slip keeps the number 3 it has under SaleOut, so Value is not the position in the
        // list.
        return {{QStringLiteral("B5格式"), 0}, {QStringLiteral("58小票"), 3}};
    default:
        return {};
    }
}

int CurrentFormat(int billType)
{
    if (!DM_Material)
        return 0;
    switch (billType) {
    case TDM_Material::BuyIn:
        return DM_Material->GetBuyInPrintFMTN() != 0 ? 1 : 0;
    case TDM_Material::SaleOut: {
        const int v = DM_Material->GetSaleOutPrintFMTNO();
        // A setting outside the offered numbers counts as A4: 3 stays 3, but 5 gives 1.
        return v == 0 || v == 2 || v == 3 ? v : 1;
    }
    case TDM_Material::UseOut:
        // Two formats only, so a stored 1 also reads as 3 and matches a value FormatChoices
        // offers.
        return DM_Material->GetUsePrintFMTNO() != 0 ? 3 : 0;
    default:
        return 0;
    }
}

void SetFormat(int billType, int value)
{
    switch (billType) {
    case TDM_Material::BuyIn:
        DM_Material->SetBuyInPrintFMTN(value);
        break;
    case TDM_Material::SaleOut:
        DM_Material->SetSaleOutPrintFMTNO(value);
        break;
    case TDM_Material::UseOut:
        DM_Material->SetUsePrintFMTNO(value);
        break;
    default:
        break;
    }
}

QString TemplateOf(int billType, int format)
{
    switch (billType) {
    case TDM_Material::BuyIn:
        return format == 0 ? QStringLiteral("frxrprt_BuyIn_B5") : QStringLiteral("frxrprt_BuyIn_A4");
    case TDM_Material::SaleOut:
        switch (format) {
        case 0:
            return QStringLiteral("frxrprt_SaleOut_B5");
        case 2:
            return QStringLiteral("frxrprt_SaleOut_2214");
        case 3:
            return QStringLiteral("frxrprt_SaleOut_58");
        default:
            return QStringLiteral("frxrprt_SaleOut_A4");
        }
    // CheckIn and the three types after it have a single template and ignore the format;
    // FormatChoices answers an empty list for them although they print.
    case TDM_Material::CheckIn:
        return QStringLiteral("frxrprt_CheckIn");
    case TDM_Material::CheckOut:
        return QStringLiteral("frxrprt_CheckOut");
    case TDM_Material::BuyerBackIn:
        return QStringLiteral("frxrprt_BuyerIn");
    case TDM_Material::CompanyBackOut:
        return QStringLiteral("frxrprt_CompanyOut");
    case TDM_Material::UseOut:
        return format == 0 ? QStringLiteral("frxrprt_UseOut_B5") : QStringLiteral("frxrprt_UseOut_58");
    default:
        return QString();
    }
}

TDMBillPrint::TDocument Render(int billId, int billType)
{
    const QString name = TemplateOf(billType, CurrentFormat(billType));
    // Both refusals come before the bill is opened, so they leave nothing to close.
    if (name.isEmpty())
        RaiseError(QStringLiteral("此类单据没有打印格式！"));
    if (!DMBillPrint)
        RaiseError(QStringLiteral("打印模块未启动，不能打印！"));
    // The template's variables read the bill's sums from the stock module.
    DM_Material->OpenPrintBill(billId);
    // The print bill is closed on success and on failure alike, and the rethrow hands the original
    // exception to the caller.
    try {
        TDMBillPrint::TDocument doc = DMBillPrint->RenderMaterialBill(billId, name);
        DM_Material->ClosePrintBill();
        return doc;
    } catch (...) {
        DM_Material->ClosePrintBill();
        throw;
    }
}

} // namespace MaterialBillPrint
