#pragma once

#include <QString>

class QWidget;

// The "转到" dialog of the bill windows: asks for a bill code. The code
// typed (trimmed) when confirmed; empty when cancelled.
QString ShowBillGotoDialog(QWidget* parent = nullptr);
