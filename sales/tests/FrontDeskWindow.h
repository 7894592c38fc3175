#pragma once

// The front-desk window as the tests open it: shown, active and on its
// first new bill.
#include "sales/ui/frmSaleBill.h"

#include <QApplication>
#include <QtTest>
#include <memory>

namespace SaleTest {

// newMode: window 508, else 501. A failure is reported to the running test.
inline std::unique_ptr<TfrmSaleBill> ShowFrontDesk(bool newMode, QSize size = QSize())
{
    auto window = std::make_unique<TfrmSaleBill>(newMode);
    if (size.isValid())
        window->resize(size);
    window->show();
    QApplication::setActiveWindow(window.get());
    [&] { QVERIFY(QTest::qWaitForWindowActive(window.get())); }();
    [&] { QTRY_COMPARE(window->Bill()->GetEditState(), int(ISaleBillWindow::New)); }();
    return window;
}

} // namespace SaleTest
