/*
 * Builds an input form at run time from field descriptions, edits a copy of one model row in it
 * and writes the copy back on save. Bind must come first, as it sets the width and column count
 * from which AddFieldControl places each control; EditRecord then shows a row modally. Input goes
 * through SetValue into m_record, and ShowValues fills the controls from it with m_loading set.
 * Save converts typed numbers, hands the record to OnPost and only then changes the model row.
 * Picture files are stored as soon as they are chosen, so m_pending collects their names and
 * EditRecord deletes those the row does not hold at the end.
 */
#include "members/ui/fmExtraRecordInput.h"

#include "core/Conversion.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/SharedCodes.h"
#include "core/dm_DAO.h"
#include "core/ui/vx_CtlTools.h"
#include "core/vx_StrTools.h"
#include "core/vx_Tools.h"
#include "members/ExtraRecordFieldTable.h"
#include "members/ExtraRecords.h"
#include "members/MemoryTable.h"
#include "members/dmImageOperate.h"
#include "members/ui/fm_VideoCaptureImage.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QToolButton>

namespace {

constexpr int kTopHeight = 36;
constexpr int kBottomHeight = 40;
constexpr int kButtonWidth = 75;
// Used both ways: ShowValues sets it for a missing date and the date handler turns it back into a
// null value. A stored date of this very day therefore looks the same as none.
const QDate kNoDate(1899, 12, 30);

// The choices of a short-text field with items: the services, the
// products or the employees as code "." name, or the field's own items.
QStringList choicesOf(const QString& items)
{
    QList<ExtraFieldItems::Item> own;
    TPickList list;
    // Read reports where the choices come from; the item list matters only for the field's own
    // items. Without dm_DAO the other sources yield an empty list, so the box has nothing to
    // choose.
    switch (ExtraFieldItems::Read(items, int(ExtraFieldKind::ShortText), own)) {
    case ExtraFieldItems::ServiceItems:
    case ExtraFieldItems::ProductItems:
        // Services and products share this branch, so the field's text is compared once more to
        // tell 1 from 2.
        if (dm_DAO)
            dm_DAO->FillItemList(list, items == QLatin1String("[{ServiceItems}]") ? 1 : 2, 0, 0);
        return list.texts();
    case ExtraFieldItems::Employee:
        if (dm_DAO)
            dm_DAO->FillEmployeeList(list, 0);
        return list.texts();
    case ExtraFieldItems::Custom:
        break;
    }
    QStringList texts;
    // Only the texts are passed on, because a list field stores the chosen text itself. Tick
    // boxes, in contrast, keep the item keys.
    for (const ExtraFieldItems::Item& item : std::as_const(own))
        texts << item.text;
    return texts;
}

void showError(const std::exception& e)
{
    Messenger().showMessage(ErrorText(e), IMessenger::Warning);
}

} // namespace

Tfm_ExtraRecordInput::Tfm_ExtraRecordInput(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fm_ExtraRecordInput"));
    setWindowTitle(QStringLiteral("附属记录输入"));

    Panel_Top = new QWidget(this);
    auto* timeLabel = new QLabel(QStringLiteral("建档时间"), Panel_Top);
    timeLabel->setGeometry(10, 9, 60, 18);
    DBEdit_CreateTime = new QLineEdit(Panel_Top);
    DBEdit_CreateTime->setObjectName(QStringLiteral("DBEdit_CreateTime"));
    DBEdit_CreateTime->setReadOnly(true);
    DBEdit_CreateTime->setGeometry(80, 6, 150, 24);
    // Keeps the creation time out of the tab order, so Enter and Tab move among the input fields.
    DBEdit_CreateTime->setFocusPolicy(Qt::NoFocus);
    // Kept for the number and date controls, which are created later.
    m_fieldFont = DBEdit_CreateTime->font();

    ScrollBox_Input = new QScrollArea(this);
    ScrollBox_Input->setObjectName(QStringLiteral("ScrollBox_Input"));
    ScrollBox_Input->setFrameShape(QFrame::NoFrame);
    // The size of m_area is set by hand in Bind and AddFieldControl. Being wider than the view
    // would not help a control, as there is no horizontal scroll bar.
    ScrollBox_Input->setWidgetResizable(false);
    ScrollBox_Input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area = new QWidget;
    // The scroll area takes ownership of m_area, which was created without a parent.
    ScrollBox_Input->setWidget(m_area);

    Panel_Bottom = new QWidget(this);
    Panel_Bottom->setObjectName(QStringLiteral("Panel_Bottom"));
    Btn_Save = new QPushButton(QStringLiteral("保存记录"), Panel_Bottom);
    Btn_Save->setObjectName(QStringLiteral("Btn_Save"));
    // Enter is used to step through the fields, so it must not press a button on the way.
    Btn_Save->setAutoDefault(false);
    Btn_Cancel = new QPushButton(QStringLiteral("取消退出"), Panel_Bottom);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setAutoDefault(false);
    connect(Btn_Save, &QPushButton::clicked, this, &Tfm_ExtraRecordInput::Save);
    // Calls the base class directly and so skips the question about saving that this class's
    // reject asks on Esc or when the window is closed.
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        QDialog::reject();
    });
    // Gives the form a valid size and a column count before the caller binds its own model.
    Bind(nullptr, 400, 300, 2);
}

void Tfm_ExtraRecordInput::Bind(QStandardItemModel* records, int areaWidth, int areaHeight, int columns)
{
    m_records = records;
    m_areaWidth = areaWidth;
    // AddFieldControl divides by the column count, so zero or a negative number becomes 1.
    // Controls already placed are not moved by a later Bind.
    m_columns = qMax(1, columns);
    Panel_Top->setGeometry(0, 0, areaWidth, kTopHeight);
    ScrollBox_Input->setGeometry(0, kTopHeight, areaWidth, areaHeight);
    Panel_Bottom->setGeometry(0, kTopHeight + areaHeight, areaWidth, kBottomHeight);
    // Centres the two buttons with a gap of 30. For a width of 400, left is (400 - 150 - 30) / 2 =
    // 110; the second button starts at 215 and ends at 290, again 110 from the edge.
    const int left = (areaWidth - 2 * kButtonWidth - 30) / 2;
    Btn_Save->setGeometry(left, 8, kButtonWidth, 25);
    Btn_Cancel->setGeometry(left + kButtonWidth + 30, 8, kButtonWidth, 25);
    m_area->resize(areaWidth - m_rightReserve, qMax(m_area->height(), 10));
    setFixedSize(areaWidth, kTopHeight + areaHeight + kBottomHeight);
}

void Tfm_ExtraRecordInput::NewRow()
{
    m_currentColumn = 0;
    ++m_rows;
    // The height of the finished row must be added before it is reset, or the next row would lie
    // over it. For a row that is still empty the height is 0 and the top stays where it is.
    m_currentTop += m_rowHeight;
    m_rowHeight = 0;
}

void Tfm_ExtraRecordInput::GrowRow(int height)
{
    // A row is as high as its tallest control: a text line asking for 24 beside tick boxes asking
    // for 48 gives 48.
    if (height > m_rowHeight)
        m_rowHeight = height;
}

void Tfm_ExtraRecordInput::AddFieldControl(int fieldId, int kind, int imageHeight, int imageWidth,
                                           const QString& items, const QString& unit,
                                           const QString& fieldName, const QString& label)
{
    const int a = m_areaWidth;
    const int n = m_columns;
    // Width of one column, used below to count how many columns a field takes up. With a width of
    // 400 and 2 columns it is 388 / 2 = 194.
    const int cellWidth = (a - 12) / n;
    // A long text begins on a fresh row, and the check at the end closes that row behind it, so
    // nothing stands beside it.
    if (kind == int(ExtraFieldKind::LongText) && m_currentColumn > 0)
        NewRow();
    // Multiplying before dividing keeps the rounding loss below one pixel whatever the column.
    const int x = (a - m_rightReserve) * m_currentColumn / n + m_leftMargin;
    const int y = m_currentTop;
    int used = 0;

    auto* caption = new QLabel(Tvx_StrTools::PadText(label, 10, 2, ' '), m_area);
    caption->setObjectName(QStringLiteral("Label_") + fieldName);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setGeometry(x, y + 3, 60, 18);
    m_labels.insert(fieldName, caption);
    used += 60;
    const int left = x + 70;

    TFieldControl field;
    switch (ExtraFieldKind(kind)) {
    case ExtraFieldKind::ShortText:
        field = addTextField(fieldName, items, left, y);
        break;
    case ExtraFieldKind::Number:
        field = addNumberField(fieldName, left, y);
        break;
    case ExtraFieldKind::Date:
        field = addDateField(fieldName, left, y);
        break;
    case ExtraFieldKind::LongText:
        field = addMemoField(fieldName, left, y);
        break;
    case ExtraFieldKind::CheckBox:
        field = addCheckListField(fieldId, kind, items, fieldName, left, y);
        break;
    case ExtraFieldKind::Picture:
        field = addPictureField(fieldId, imageHeight, imageWidth, fieldName, left, y);
        break;
    }
    QWidget* const control = field.control;
    const int width = field.width;
    if (!control)
        return;
    control->setObjectName(fieldName);
    Track(control, fieldName, kind);
    used += width;
    // EditRecord puts the focus here. A picture is passed over because its control is only the bar
    // with the buttons.
    if (!m_firstControl && kind != int(ExtraFieldKind::Picture))
        m_firstControl = control;

    if (kind == int(ExtraFieldKind::Number) && !unit.trimmed().isEmpty()) {
        used += 5;
        auto* unitLabel = new QLabel(unit, m_area);
        unitLabel->adjustSize();
        unitLabel->move(left + width + 5, y + 6);
        m_units.insert(fieldName, unitLabel);
        used += unitLabel->width();
    }

    // Counts the columns used, rounded up. With a cell width of 194, a number field uses 60 + 60 =
    // 120 and takes one column; a picture 200 wide uses 60 + 202 = 262 and takes two.
    m_currentColumn += Tvx_Tools::DivCeil(used, cellWidth);
    if (m_currentColumn >= n || kind == int(ExtraFieldKind::LongText))
        NewRow();
    // The area grows with each field, counting the row still being filled, so that the vertical
    // scroll bar reaches the last control.
    m_area->resize(a - m_rightReserve, m_currentTop + m_rowHeight + 10);
}

// A text field: a list of the field's choices when it has them, else a
// line of 50 characters.
Tfm_ExtraRecordInput::TFieldControl Tfm_ExtraRecordInput::addTextField(const QString& fieldName,
                                                                       const QString& items, int left, int y)
{
    TFieldControl f;
    if (!items.isEmpty()) {
        auto* box = new QComboBox(m_area);
        box->addItems(choicesOf(items));
        // A filled combo box selects its first entry by itself, which would show a choice the
        // record does not hold.
        box->setCurrentIndex(-1);
        // The 90 leaves room for the caption and gaps: with a width of 400 and 2 columns the box
        // is 194 - 90 = 104 wide, and with the caption's 60 the field still fits one column.
        f.width = (m_areaWidth - 12) / m_columns - 90;
        box->setGeometry(left, y, f.width, 22);
        // activated comes only from the user's choice, not from the setCurrentIndex calls here and
        // in ShowValues.
        connect(box, &QComboBox::activated, this,
                [this, box, fieldName](int) { SetValue(fieldName, box->currentText()); });
        f.control = box;
    } else {
        auto* edit = new QLineEdit(m_area);
        edit->setMaxLength(50);
        f.width = (m_areaWidth - m_rightReserve) / m_columns - 90;
        edit->setGeometry(left, y, f.width, 22);
        connect(edit, &QLineEdit::textEdited, this,
                [this, fieldName](const QString& text) { SetValue(fieldName, text); });
        f.control = edit;
    }
    GrowRow(24);
    return f;
}

Tfm_ExtraRecordInput::TFieldControl Tfm_ExtraRecordInput::addNumberField(const QString& fieldName, int left,
                                                                         int y)
{
    TFieldControl f;
    auto* edit = new QLineEdit(m_area);
    edit->setFont(m_fieldFont);
    f.width = 60;
    edit->setGeometry(left, y, f.width, 22);
    // The number is kept as typed text and not checked while typing; Save converts it and reports
    // text that is no number.
    connect(edit, &QLineEdit::textEdited, this,
            [this, fieldName](const QString& text) { SetValue(fieldName, text.trimmed()); });
    f.control = edit;
    GrowRow(24);
    return f;
}

Tfm_ExtraRecordInput::TFieldControl Tfm_ExtraRecordInput::addDateField(const QString& fieldName, int left,
                                                                       int y)
{
    TFieldControl f;
    auto* edit = new QDateEdit(m_area);
    edit->setFont(m_fieldFont);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    // The earliest date stands for "no date" and shows blank.
    edit->setMinimumDate(kNoDate);
    // A single space is needed, since an empty special text would switch this display off and show
    // the date itself.
    edit->setSpecialValueText(QStringLiteral(" "));
    // Set before the handler is connected, so that building the form does not write a value into
    // the record.
    edit->setDate(kNoDate);
    f.width = 90;
    edit->setGeometry(left, y, f.width, 22);
    // dateChanged also fires when code sets the date, so SetValue has to rely on m_loading during
    // ShowValues. The day is stored as a date with time, the form in which ShowValues reads it.
    connect(edit, &QDateEdit::dateChanged, this, [this, fieldName](const QDate& date) {
        SetValue(fieldName, date == kNoDate ? QVariant() : QVariant(date.startOfDay()));
    });
    f.control = edit;
    GrowRow(24);
    return f;
}

// A long text takes the rest of its own row.
Tfm_ExtraRecordInput::TFieldControl Tfm_ExtraRecordInput::addMemoField(const QString& fieldName, int left,
                                                                       int y)
{
    TFieldControl f;
    auto* memo = new QPlainTextEdit(m_area);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Reaches from the control's left edge to 10 pixels before the end of the usable width,
    // whatever the number of columns.
    f.width = m_areaWidth - m_rightReserve - left - 10;
    memo->setGeometry(left, y, f.width, 44);
    // textChanged does not tell the user's typing from setPlainText; m_loading makes that
    // difference in SetValue.
    connect(memo, &QPlainTextEdit::textChanged, this,
            [this, memo, fieldName] { SetValue(fieldName, memo->toPlainText()); });
    f.control = memo;
    GrowRow(48);
    return f;
}

// Tick boxes, one per item of the field.
Tfm_ExtraRecordInput::TFieldControl Tfm_ExtraRecordInput::addCheckListField(int fieldId, int kind,
                                                                            const QString& items,
                                                                            const QString& fieldName,
                                                                            int left, int y)
{
    TFieldControl f;
    auto* box = new QListWidget(m_area);
    box->setProperty("Tag", fieldId);
    QList<ExtraFieldItems::Item> own;
    ExtraFieldItems::Read(items, kind, own);
    for (const ExtraFieldItems::Item& item : std::as_const(own)) {
        auto* entry = new QListWidgetItem(item.text, box);
        // The key goes along with the entry, as the visible text alone does not identify an item.
        entry->setData(Qt::UserRole, item.key);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
    }
    f.width = (m_areaWidth - m_rightReserve) / m_columns - 90;
    box->setGeometry(left, y, f.width, 44);
    // Connected after the entries are filled, because setting a check state raises itemChanged.
    // The flag is tested before the ids are gathered, which saves that work for each entry
    // ShowValues ticks.
    connect(box, &QListWidget::itemChanged, this, [this, box, fieldName] {
        if (!m_loading)
            SetValue(fieldName, Tvx_CtlTools::IdsOfCheckedItems(box));
    });
    m_checkLists.append(box);
    f.control = box;
    GrowRow(48);
    return f;
}

// A picture: its "文件", "捕捉" and "清除" buttons above the image.
Tfm_ExtraRecordInput::TFieldControl Tfm_ExtraRecordInput::addPictureField(int fieldId, int imageHeight,
                                                                          int imageWidth,
                                                                          const QString& fieldName, int left,
                                                                          int y)
{
    TFieldControl f;
    // Taken before the picture is appended, so it is the position the new entry will have. The
    // buttons keep this number, so entries of m_pictures must not be removed or reordered.
    const int index = int(m_pictures.size());
    auto* bar = new QFrame(m_area);
    bar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bar->setGeometry(left, y, imageWidth + 2, 22);
    const QList<QPair<QString, int>> buttons{
        {QStringLiteral("文件"), 5}, {QStringLiteral("捕捉"), 37}, {QStringLiteral("清除"), 71}};
    for (const auto& [text, at] : buttons) {
        auto* button = new QToolButton(bar);
        button->setText(text);
        button->setObjectName(fieldName + QLatin1Char('_') + text);
        button->setAutoRaise(true);
        button->setProperty("Tag", index);
        button->setGeometry(at, 2, 32, 18);
        // The caption also selects the action, so a changed caption in the list above must be
        // changed here too.
        connect(button, &QToolButton::clicked, this, [this, text, index] {
            if (text == QLatin1String("文件"))
                LoadPictureFile(index);
            else if (text == QLatin1String("捕捉"))
                CapturePicture(index);
            else
                ClearPicture(index);
        });
    }
    auto* frame = new QFrame(m_area);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The frame starts just below the bar, which is 22 high, and leaves a border of 1 around the
    // image. For an image height of 120 it spans y + 23 to y + 145, inside the 148 asked for
    // below.
    frame->setGeometry(left, y + 23, imageWidth + 2, imageHeight + 2);
    auto* image = new QLabel(frame);
    image->setScaledContents(true);
    image->setProperty("Tag", fieldId);
    image->setGeometry(1, 1, imageWidth, imageHeight);
    m_pictures.append({fieldName, imageWidth, imageHeight, image});
    f.width = imageWidth + 2;
    // The bar stands for the field in m_controls. It matches none of the casts in ShowValues, so
    // pictures are shown by ShowPicture alone.
    f.control = bar;
    GrowRow(imageHeight + 28);
    return f;
}

void Tfm_ExtraRecordInput::Track(QWidget* control, const QString& fieldName, int kind)
{
    // Controls and kinds are keyed by field name, so names must be unique in a form; a second
    // field of the same name would take the place of the first.
    m_controls.insert(fieldName, control);
    m_kinds.insert(fieldName, kind);
    control->installEventFilter(this);
}

bool Tfm_ExtraRecordInput::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter moves to the next control, and returning true keeps the key from reaching the
        // current one. This holds in a long text too, where Enter adds no line break.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfm_ExtraRecordInput::SetValue(const QString& fieldName, const QVariant& value)
{
    // Values put into the controls by ShowValues come back through the change signals and must not
    // count as the user's edits.
    if (m_loading)
        return;
    m_record.insert(fieldName, value);
    // Only a stored record changes to Edit; a new one stays in Insert.
    if (m_state == Browse)
        m_state = Edit;
    RefreshSaveButton();
}

void Tfm_ExtraRecordInput::RefreshSaveButton()
{
    // A new record can be saved before anything is typed. reject reads this enabled state as the
    // sign of unsaved input, so it must be refreshed whenever m_state changes while the form is
    // open.
    Btn_Save->setEnabled(m_state != Browse);
}

void Tfm_ExtraRecordInput::ShowValues()
{
    m_loading = true;
    const QDateTime created = m_record.value(QStringLiteral("dtmCreateTime")).toDateTime();
    DBEdit_CreateTime->setText(created.isValid() ? created.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                                 : QString());
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const QVariant value = m_record.value(it.key());
        QWidget* control = it.value();
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            // Numbers are shown with up to 15 significant digits and without trailing zeros, so
            // 12.50 appears as 12.5. A value that is still text is shown as it was typed.
            if (m_kinds.value(it.key()) == int(ExtraFieldKind::Number) && !value.isNull() &&
                value.typeId() != QMetaType::QString)
                edit->setText(QString::number(value.toDouble(), 'g', 15));
            else
                edit->setText(value.toString());
        } else if (auto* box = qobject_cast<QComboBox*>(control)) {
            // A stored text that is not among the choices gives index -1 and a blank box, while
            // m_record keeps that text until the user picks another.
            box->setCurrentIndex(box->findText(value.toString()));
        } else if (auto* date = qobject_cast<QDateEdit*>(control)) {
            const QDate day = value.toDateTime().date();
            date->setDate(day.isValid() ? day : kNoDate);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
            memo->setPlainText(value.toString());
        } else if (auto* list = qobject_cast<QListWidget*>(control)) {
            // An id list that cannot be read shows as nothing ticked. Letting the exception out
            // would also leave m_loading set, and later input would be ignored.
            try {
                Tvx_CtlTools::CheckItemsByIds(value.toString(), list);
            } catch (const std::exception&) {
                for (int i = 0; i < list->count(); ++i)
                    list->item(i)->setCheckState(Qt::Unchecked);
            }
        }
    }
    m_loading = false;
}

void Tfm_ExtraRecordInput::ShowPicture(const TImageFieldInfo& info, const QString& name)
{
    // The previous picture is removed first, so each early way out leaves the label empty and
    // hidden.
    info.Image->clear();
    info.Image->setVisible(false);
    if (name.isEmpty() || !dm_ImageOperate)
        return;
    try {
        QString path;
        dm_ImageOperate->GetLocalImage(name, path);
        QPixmap picture;
        if (picture.load(path)) {
            info.Image->setPixmap(picture);
            info.Image->setVisible(true);
        }
    } catch (const std::exception&) {
        // A picture that cannot be loaded only stays hidden.
    }
}

bool Tfm_ExtraRecordInput::EditRecord(int row, bool canSave)
{
    m_saved = m_cancelled = false;
    m_canSave = canSave;
    m_pending.clear();
    m_row = row;
    m_record = MemoryTable::Row(m_records, row);
    // An id of 0, or none at all, marks a new record; Save is then enabled from the start.
    m_state = m_record.value(QStringLiteral("intID")).toInt() == 0 ? Insert : Browse;
    ShowValues();
    // The pictures the row already holds are noted as well, so that one replaced or cleared in
    // this edit is deleted after saving.
    for (const TImageFieldInfo& info : m_pictures) {
        const QString name = m_record.value(info.FieldName).toString();
        ShowPicture(info, name);
        if (!name.isEmpty())
            m_pending << name;
    }
    RefreshSaveButton();
    if (m_firstControl)
        m_firstControl->setFocus();
    exec();

    // What the row holds now is in use; every other picture of this edit
    // goes.
    m_state = Browse;
    // The names are read from the model, since it changes only on a successful save. If the row
    // held A and the user chose B and then C, m_pending is A, B, C: after saving, A and B are
    // deleted; after cancelling, B and C.
    for (const TImageFieldInfo& info : m_pictures)
        m_pending.removeAll(MemoryTable::Value(m_records, m_row, info.FieldName).toString());
    if (dm_ImageOperate)
        for (const QString& name : std::as_const(m_pending))
            dm_ImageOperate->DeleteImage(name);
    m_pending.clear();
    return m_saved;
}

void Tfm_ExtraRecordInput::Save()
{
    // The refusal leaves the form open with the input intact.
    if (!m_canSave) {
        Messenger().showMessage(QStringLiteral("当前操作者没有该操作权限"), IMessenger::Warning);
        return;
    }
    // Conversion works on a copy, so after a failure m_record still holds what the user typed.
    QVariantMap record = m_record;
    try {
        for (auto it = m_kinds.cbegin(); it != m_kinds.cend(); ++it) {
            const QVariant value = record.value(it.key());
            // Only text needs converting; a number loaded from the row and left alone already has
            // its type.
            if (it.value() != int(ExtraFieldKind::Number) || value.typeId() != QMetaType::QString)
                continue;
            // An emptied number line is stored as null, not as 0.
            if (value.toString().isEmpty())
                record.insert(it.key(), QVariant());
            else
                record.insert(it.key(), Conversion::ToFloatOrRaise(value.toString()));
        }
        // An exception from the handler stops the save before the model is touched, so the row
        // never shows values that were refused.
        if (OnPost)
            OnPost(record);
    } catch (const std::exception& e) {
        showError(e);
        return;
    }
    m_record = record;
    // Each model column is set by its field name. A column absent from the record gets null, so
    // the record must carry the fields the user cannot edit as well.
    if (m_records && m_row >= 0 && m_row < m_records->rowCount())
        for (int c = 0; c < m_records->columnCount(); ++c) {
            const QVariant value = record.value(DataSetFields::fieldName(m_records, c));
            m_records->setData(m_records->index(m_row, c),
                               TExtraRecords::IsEmptyValue(value) ? QVariant() : value);
        }
    m_state = Browse;
    m_saved = true;
    QDialog::accept();
}

void Tfm_ExtraRecordInput::reject()
{
    if (Btn_Save->isEnabled()) {
        if (Messenger().ask(QStringLiteral("记录已被修改过是是否在关闭前进行保存 ?"),
                            IMessenger::Yes | IMessenger::No) == IMessenger::Yes) {
            // A successful Save closes the form itself, and a failed one must leave it open, so in
            // both cases the base class is not called here.
            Save();
            return;
        }
    }
    QDialog::reject();
}

void Tfm_ExtraRecordInput::LoadPictureFile(int index)
{
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), QString(),
        QStringLiteral("All (*.png *.jpg *.bmp);;Portable Network Graphics (*.png);;JPEG Image File (*.jpg);;"
                       "Bitmaps (*.bmp)"));
    // An empty name means the file choice was cancelled, and the current picture stays.
    if (!file.isEmpty())
        UsePictureFile(index, file);
}

void Tfm_ExtraRecordInput::UsePictureFile(int index, const QString& filePath)
{
    if (index < 0 || index >= m_pictures.size() || !dm_ImageOperate)
        return;
    const TImageFieldInfo& info = m_pictures.at(index);
    QString name;
    try {
        // The file is stored right away, before the record is saved. The record receives the name
        // returned here, not the user's path.
        dm_ImageOperate->SaveImageFile(filePath, info.Width, name, info.Height);
    } catch (const std::exception& e) {
        showError(e);
        return;
    }
    UsePicture(index, name);
}

void Tfm_ExtraRecordInput::CapturePicture(int index)
{
    if (index < 0 || index >= m_pictures.size() || !dm_ImageOperate)
        return;
    const QImage still = Tfm_VideoCaptureImage::CaptureImage();
    // Without a captured image the field keeps its present picture.
    if (still.isNull())
        return;
    QString name;
    try {
        // Unlike a chosen file, the still is stored without the field's width and height; the
        // label scales it for display.
        dm_ImageOperate->SaveImage(still, name);
    } catch (const std::exception& e) {
        showError(e);
        return;
    }
    UsePicture(index, name);
}

void Tfm_ExtraRecordInput::UsePicture(int index, const QString& name)
{
    // The index is not checked here, so callers must have done it.
    const TImageFieldInfo& info = m_pictures.at(index);
    SetValue(info.FieldName, name);
    ShowPicture(info, name);
    // The new file is up for deletion until the row is found to hold its name at the end of
    // EditRecord.
    m_pending << name;
}

void Tfm_ExtraRecordInput::ClearPicture(int index)
{
    if (index < 0 || index >= m_pictures.size())
        return;
    const TImageFieldInfo& info = m_pictures.at(index);
    // Clearing an empty field must not turn an unchanged record into an edited one.
    if (m_record.value(info.FieldName).toString().isEmpty())
        return;
    // Only the name leaves the record. The file stays until EditRecord ends, so a cancelled edit
    // still has its picture.
    SetValue(info.FieldName, QVariant());
    ShowPicture(info, QString());
}
