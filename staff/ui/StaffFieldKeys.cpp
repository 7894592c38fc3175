/*
 * Moves the focus between a form's fields by keyboard through one event filter shared by the
 * fields. The filter sees a key before the field does: it returns false to leave the key to the
 * field, or moves the focus and returns true. Install finds only widgets that already exist, so
 * call it after the form is built.
 */
#include "staff/ui/StaffFieldKeys.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

void TStaffFieldKeys::Install(QWidget* form)
{
    // The form owns the filter as its parent and deletes it.
    auto* keys = new TStaffFieldKeys(form);
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;
        // The box is watched instead of its inner editor, so one key press is not handled twice.
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QCheckBox*>(w))
            w->installEventFilter(keys);
    }
}

bool TStaffFieldKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* field = qobject_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad modifier is not in the mask, so Enter on the number pad still moves on.
    if (!field || key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    // Stays null for spin boxes, check boxes and fixed combo boxes, which therefore keep their
    // arrow keys.
    auto* line = qobject_cast<QLineEdit*>(watched);
    if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->isEditable())
        line = combo->lineEdit();
    bool forward = false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // With the list open, Enter has to choose the entry.
        if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->view()->isVisible())
            return false;
        forward = true;
    } else if (line && !line->hasSelectedText() && key->key() == Qt::Key_Left &&
               line->cursorPosition() == 0) {
        forward = false;
    } else if (line && !line->hasSelectedText() && key->key() == Qt::Key_Right &&
               line->cursorPosition() == line->text().size()) {
        // With "abc" the caret must be at 3; at 2 the arrow moves inside the text. In an empty
        // field both arrows leave at once.
        forward = true;
    } else {
        return false;
    }
    // The next widget that takes the focus away from this field: a spin or
    // date edit's own line edit hands the focus back to its box.
    const auto takesFocus = [field](QWidget* w) {
        if (!w->isEnabled() || !w->isVisible() || w->focusPolicy() == Qt::NoFocus)
            return false;
        QWidget* target = w;
        while (target->focusProxy())
            target = target->focusProxy();
        return target != field && !field->isAncestorOf(target);
    };
    QWidget* next = forward ? field->nextInFocusChain() : field->previousInFocusChain();
    // The focus chain is a ring, so the search ends back at the field when nothing else qualifies.
    while (next && next != field && !takesFocus(next))
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
    if (next && next != field)
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Consumed even if the focus stayed put, so Enter cannot trigger a dialog's default button.
    return true;
}
