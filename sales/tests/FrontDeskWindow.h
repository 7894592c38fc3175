#pragma once

// The front-desk window as the tests open it: shown, active and on its
// first new bill; and its picture with a message over it.
#include "sales/ui/frmSaleBill.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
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

// The window with the program's message box ("提示") over it, as the
// cashier sees the note, saved as a picture of the window's size.
inline void SaveWithNote(QWidget& window, const QString& note, const QString& file)
{
    QPixmap shot = window.grab();
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), note, QMessageBox::Ok, &window);
    box.setWindowModality(Qt::NonModal);
    box.show();
    QTest::qWait(100);
    const QPixmap face = box.grab();
    box.hide();
    constexpr int title = 24;
    const QRect frame(QPoint((shot.width() - face.width()) / 2, shot.height() / 4),
                      QSize(face.width(), face.height() + title));
    QPainter painter(&shot);
    painter.fillRect(frame, QColor(0x2b, 0x57, 0x9a));
    painter.setPen(Qt::white);
    painter.drawText(frame.adjusted(8, 0, 0, 0).topLeft() + QPoint(0, title - 7), QStringLiteral("提示"));
    painter.drawPixmap(frame.topLeft() + QPoint(0, title), face);
    painter.setPen(Qt::black);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.end();
    QVERIFY(shot.save(file));
}

} // namespace SaleTest
