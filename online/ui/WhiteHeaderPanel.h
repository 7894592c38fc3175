#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QWidget;

// Adds the white header band of the upload windows to the layout: a panel
// of fixed height with the text in bold. Returns the text's label.
QLabel* AddWhiteHeaderPanel(QBoxLayout* layout, QWidget* owner, const QString& text);
