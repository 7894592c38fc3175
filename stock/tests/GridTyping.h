#pragma once

// Typing a bill's lines as the cashier does, key after key: a text goes into
// the current cell (its editor opened first when the grid itself has the
// focus), "Tab" and "Enter" go to the widget with the focus, and "Save" is
// the window's save, which must go through. What each key queued, and what
// that queued in turn, runs before the next key, as in the program.
#include <QAbstractItemView>
#include <QApplication>
#include <QStringList>
#include <QtTest>
#include <functional>

inline void TypeIntoGrid(QAbstractItemView* grid, const QStringList& keys, const std::function<bool()>& save)
{
    for (const QString& key : keys) {
        QWidget* at = QApplication::focusWidget();
        QVERIFY(at);
        if (key == QLatin1String("Tab"))
            QTest::keyClick(at, Qt::Key_Tab);
        else if (key == QLatin1String("Enter"))
            QTest::keyClick(at, Qt::Key_Return);
        else if (key == QLatin1String("Save"))
            QVERIFY(save());
        else {
            if (at == grid)
                grid->edit(grid->currentIndex());
            QTest::keyClicks(QApplication::focusWidget(), key);
        }
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
}
