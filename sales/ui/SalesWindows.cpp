#include "SalesWindows.h"

#include "sales/ui/frmProductItemList.h"

#include <QApplication>

void RegisterSalesWindows(const TOpenerSink& add)
{
    for (int dataType : {TProductItemCatalogue::Service, TProductItemCatalogue::Product}) {
        add(TProductItemCatalogue::RightId(dataType), [dataType](TWindowRequest&) {
            TfrmProductItemList::ShowItems(dataType, QApplication::activeWindow());
            return true;
        });
    }
}
