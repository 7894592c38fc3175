#pragma once

// What the choosers and editors of a part of a window draw cut short: every
// item of a shown drop-down list (any of them may be chosen and is then
// drawn in the box) and the text of a shown line editor (a date or number
// editor's included), each against the room its field draws text in, by
// the field's font. One line for each cut text, naming the control, the
// text and the widths.
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

inline QString CutFieldName(const QWidget* field)
{
    const QWidget* named = field;
    // A date editor's line editor is named by its editor.
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(field->parentWidget()))
        named = spin;
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(named->metaObject()->className()),
                                       named->objectName());
}

// The room a box draws its chosen item's text in: its edit field, less the
// pixel the style leaves on either side of the label.
inline int CutFieldComboRoom(const QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    return field.width() - 2;
}

// The room a line editor draws its text in: its contents less its text
// margins and the two pixels it keeps on either side.
inline int CutFieldEditRoom(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    return contents.width() - margins.left() - margins.right() - 4;
}

inline QStringList CutFieldTexts(const QWidget* area)
{
    QStringList cut;
    const auto check = [&cut](const QWidget* field, const QString& text, int room) {
        const int needed = QFontMetrics(field->font()).horizontalAdvance(text);
        if (needed > room)
            cut << QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                       .arg(CutFieldName(field), text)
                       .arg(needed)
                       .arg(room);
    };
    for (const QComboBox* box : area->findChildren<QComboBox*>()) {
        if (!box->isVisibleTo(area->window()) || box->isEditable())
            continue;
        for (int i = 0; i < box->count(); ++i)
            check(box, box->itemText(i), CutFieldComboRoom(box));
    }
    for (const QLineEdit* edit : area->findChildren<QLineEdit*>()) {
        if (!edit->isVisibleTo(area->window()) || edit->text().isEmpty())
            continue;
        check(edit, edit->displayText(), CutFieldEditRoom(edit));
    }
    return cut;
}
