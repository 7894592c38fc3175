#pragma once

#include <QObject>

class QWidget;

// The keys of the staff forms' fields: Enter moves to the next field, the
// left arrow with the caret at the start (nothing selected) to the previous
// one and the right arrow with the caret at the end to the next one.
class TStaffFieldKeys : public QObject
{
public:
    // Watches every line edit, combo box, spin or date edit and check box
    // inside the form.
    static void Install(QWidget* form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
