#include "reports/ui/TableReportWindows.h"

#include "reports/ui/frmTableReports.h"
#include "staff/ui/AttendanceWindows.h"

#include <QApplication>

void RegisterTableReportWindows(const TOpenerSink&)
{
    // The list of the window id being opened: its reports carry that id.
    AttendanceReportListOpener() = [](TWindowRequest& request) {
        TfrmReportList::ShowReports(request.Id, QApplication::activeWindow(), request.Right == 2);
        return true;
    };
}
