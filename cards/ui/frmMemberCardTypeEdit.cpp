/*
 * Edits one card type in a form whose fields depend on the sale type: time cards show the time
 * ratio, the others the points rate, minimum balance and withdrawal box. m_record holds the record
 * last loaded, saved or newly started; showRecord copies it into the widgets, and Apply builds a
 * changed copy from them, validates and saves it, and only then replaces m_record. The dynamic
 * property "new" records whether the dialog started without a stored type. m_order lists the
 * usable fields in the order in which eventFilter moves the focus for Enter and the arrow keys.
 */
#include "cards/ui/frmMemberCardTypeEdit.h"

#include "core/Conversion.h"
#include "core/Errors.h"
#include "core/ui/FieldInput.h"

#include "core/Messenger.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>

// Every field is created for both kinds of card and the unused ones are hidden. showRecord and
// Apply can thus handle all of them without asking which are on screen, and hidden values travel
// from the loaded record back into the saved one.
TfrmMemberCardTypeEdit::TfrmMemberCardTypeEdit(int cardTypeId, int saleType, QWidget* parent)
    : QDialog(parent), m_saleType(saleType)
{
    const bool timeType = saleType == int(CardSaleType::Times);
    const QString caption = timeType ? QStringLiteral("次卡类型设置") : QStringLiteral("金额卡类型设置");
    setWindowTitle(caption);
    setObjectName(QStringLiteral("frmMemberCardTypeEdit"));

    auto* header = new QLabel(caption, this);
    QFont f = header->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    header->setFont(f);

    edCode = new QLineEdit(this);
    edName = new QLineEdit(this);
    edDiscount = new QDoubleSpinBox(this);
    // The spin boxes also limit what is loaded: setValue clamps to the range and rounds to the
    // decimals. A stored discount of 0.856 would show as 0.86 and be saved as 0.86 on the next
    // Apply.
    edDiscount->setRange(0, 1);
    edDiscount->setSingleStep(0.01);
    edDiscount->setDecimals(2);
    edJFRate = new QDoubleSpinBox(this);
    edJFRate->setRange(0, 100000);
    edJFRate->setDecimals(2);
    edTimeMoney = new QLineEdit(this);
    edTimeRate = new QLineEdit(this);
    edBaseValue = new QLineEdit(this);
    edLifeDays = new QSpinBox(this);
    edLifeDays->setRange(0, 100000);
    edGainRote = new QDoubleSpinBox(this);
    edGainRote->setRange(0, 1);
    edGainRote->setDecimals(2);
    edGainRote->setSingleStep(0.01);
    edGainRote->setToolTip(QStringLiteral("系数范围:0.01~1"));
    edMinimum = new QLineEdit(this);
    edShowNo = new QSpinBox(this);
    edShowNo->setRange(-100000, 100000);
    edRemark = new QLineEdit(this);
    cbStop = new QCheckBox(QStringLiteral("禁用"), this);
    cbWithdrawal = new QCheckBox(QStringLiteral("允许取款"), this);
    const QList<std::pair<QWidget*, const char*>> named{
        {edCode, "edCode"},           {edName, "edName"},
        {edDiscount, "edDiscount"},   {edJFRate, "edJFRate"},
        {edTimeMoney, "edTimeMoney"}, {edTimeRate, "edTimeRate"},
        {edBaseValue, "edBaseValue"}, {edLifeDays, "edLifeDays"},
        {edGainRote, "edGainRote"},   {edMinimum, "edMinimum"},
        {edShowNo, "edShowNo"},       {edRemark, "edRemark"},
        {cbStop, "cbStop"},           {cbWithdrawal, "cbWithdrawal"}};
    for (const auto& [w, name] : named)
        w->setObjectName(QLatin1String(name));

    auto* form = new QFormLayout;
    // Puts a field and a blue note side by side in one form row. The layout makes the field a
    // child of the new box, so hiding the field alone would leave the note standing.
    auto withNote = [this](QWidget* w, const QString& note) {
        auto* box = new QWidget(this);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(w);
        auto* l = new QLabel(note, box);
        l->setStyleSheet(QStringLiteral("color: blue"));
        h->addWidget(l, 1);
        return box;
    };
    form->addRow(QStringLiteral("编码"), edCode);
    form->addRow(QStringLiteral("名称"), edName);
    form->addRow(QStringLiteral("折扣率"), withNote(edDiscount, QStringLiteral("注:0.8表示打8折,依此类推.")));
    if (timeType) {
        auto* ratio = new QWidget(this);
        auto* h = new QHBoxLayout(ratio);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edTimeMoney);
        h->addWidget(new QLabel(QStringLiteral("元"), ratio));
        h->addWidget(edTimeRate);
        h->addWidget(new QLabel(QStringLiteral("次"), ratio));
        form->addRow(QStringLiteral("次 数 比"), ratio);
        // The rate and minimum fields get no form row here; as plain children of the dialog they
        // would be drawn in its top left corner if they were not hidden.
        edJFRate->hide();
        cbWithdrawal->hide();
        edMinimum->hide();
    } else {
        form->addRow(QStringLiteral("积分比(%)"), edJFRate);
        form->addRow(QStringLiteral("最小余额"), edMinimum);
        edTimeMoney->hide();
        edTimeRate->hide();
    }
    form->addRow(QStringLiteral("卡面值"), edBaseValue);
    auto* life = new QWidget(this);
    {
        auto* h = new QHBoxLayout(life);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edLifeDays);
        h->addWidget(new QLabel(QStringLiteral("天"), life));
        auto* l = new QLabel(QStringLiteral("注:0 表示没有具体限制"), life);
        l->setStyleSheet(QStringLiteral("color: blue"));
        h->addWidget(l, 1);
    }
    form->addRow(QStringLiteral("有效期"), life);
    form->addRow(QStringLiteral("提成系数"), edGainRote);
    form->addRow(QStringLiteral("序号"), edShowNo);
    form->addRow(QStringLiteral("说明"), edRemark);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(cbStop);
    boxes->addWidget(cbWithdrawal);
    boxes->addStretch();
    form->addRow(QString(), boxes);

    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnApply = new QPushButton(QStringLiteral("应用(&A)"), this);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(header);
    lay->addLayout(form);
    lay->addLayout(buttons);

    // Closes only after a successful save; after a refusal the dialog stays open with the entries
    // untouched.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (Apply())
            accept();
    });
    // For a new type, a successful Apply starts the next blank record, so several types can be
    // entered in a row; Record() then returns that blank record and not the saved one. For an
    // existing type the dialog just stays on it.
    connect(btnApply, &QPushButton::clicked, this, [this] {
        if (Apply() && property("new").toBool()) {
            m_record = TCardTypes::NewRecord(m_saleType);
            showRecord();
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The order follows the form from top to bottom and decides where Enter leads. A field added
    // to the form needs an entry here, or it is skipped and its keys are not filtered.
    for (QWidget* w : {static_cast<QWidget*>(edCode), static_cast<QWidget*>(edName),
                       static_cast<QWidget*>(edDiscount), static_cast<QWidget*>(edJFRate),
                       static_cast<QWidget*>(edTimeMoney), static_cast<QWidget*>(edTimeRate),
                       static_cast<QWidget*>(edMinimum), static_cast<QWidget*>(edBaseValue),
                       static_cast<QWidget*>(edLifeDays), static_cast<QWidget*>(edGainRote),
                       static_cast<QWidget*>(edShowNo), static_cast<QWidget*>(edRemark)}) {
        // isHidden tells which fields were hidden above. isVisible would not do: the dialog is not
        // shown yet, so it is false for all of them.
        if (w->isHidden())
            continue;
        m_order.append(w);
        w->installEventFilter(this);
    }

    // Id 0 and an id that Load does not find both lead to a new record of the given sale type.
    if (cardTypeId != 0 && TCardTypes::Load(cardTypeId, m_record)) {
        setProperty("new", false);
    } else {
        setProperty("new", true);
        m_record = TCardTypes::NewRecord(saleType);
    }
    showRecord();
    edName->setFocus();
}

// Fills hidden fields too, since Apply reads them back. A missing time ratio gives empty texts, so
// it is not mistaken for a ratio of 0.
void TfrmMemberCardTypeEdit::showRecord()
{
    edCode->setText(m_record.code);
    edName->setText(m_record.name);
    edDiscount->setValue(m_record.discount);
    edJFRate->setValue(m_record.jfRate);
    edTimeMoney->setText(m_record.hasTimeRatio ? m_record.timeMoney.toString() : QString());
    edTimeRate->setText(m_record.hasTimeRatio ? QString::number(m_record.timeRate) : QString());
    edBaseValue->setText(m_record.baseValue.toString());
    edLifeDays->setValue(m_record.lifeDays);
    edGainRote->setValue(m_record.gainRote);
    edMinimum->setText(m_record.minimumMoney.toString());
    edShowNo->setValue(m_record.showNo);
    edRemark->setText(m_record.remark);
    cbStop->setChecked(m_record.isStop);
    cbWithdrawal->setChecked(m_record.isWithdrawal);
}

// Maps the field name reported by a refused validation or save to its widget; for other names the
// focus stays where it is.
void TfrmMemberCardTypeEdit::focusField(const QString& field)
{
    QWidget* w = field == QLatin1String("code")        ? static_cast<QWidget*>(edCode)
                 : field == QLatin1String("name")      ? static_cast<QWidget*>(edName)
                 : field == QLatin1String("timeMoney") ? static_cast<QWidget*>(edTimeMoney)
                 : field == QLatin1String("timeRate")  ? static_cast<QWidget*>(edTimeRate)
                                                       : nullptr;
    if (w)
        w->setFocus();
}

bool TfrmMemberCardTypeEdit::Apply()
{
    // Works on a copy: members without a widget, such as the id, keep their values, and m_record
    // stays as it was when anything below fails.
    TCardTypeRecord r = m_record;
    r.code = edCode->text();
    r.name = edName->text();
    r.discount = edDiscount->value();
    // Set for time cards too, although their rate box is hidden. A type loaded without a rate is
    // therefore saved with the number in the box and not with none.
    r.hasJFRate = true;
    r.jfRate = edJFRate->value();
    r.isStop = cbStop->isChecked();
    r.isWithdrawal = cbWithdrawal->isChecked();
    r.lifeDays = edLifeDays->value();
    r.gainRote = edGainRote->value();
    r.showNo = edShowNo->value();
    r.remark = edRemark->text();
    QString message, field;
    // The texts are turned into numbers before anything is validated or saved, and the first one
    // refused ends Apply with its message. The minimum is read for time cards as well, from the
    // hidden field that showRecord filled.
    try {
        r.baseValue = FieldInput::Money2(edBaseValue, QStringLiteral("卡面值"));
        r.minimumMoney = FieldInput::Money2(edMinimum, QStringLiteral("最小余额"), -FieldInput::kMaxMoney);
        // For other sale types the time ratio stays as it was in m_record.
        if (m_saleType == int(CardSaleType::Times)) {
            r.hasTimeRatio = true;
            r.timeMoney = FieldInput::Money2(edTimeMoney, QStringLiteral("次数比(元)"));
            r.timeRate = FieldInput::Number(edTimeRate, QStringLiteral("次数比(次)"), {0, 99999});
        }
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return false;
    }
    try {
        // Saving is tried only once validation has passed. Both report through the same message
        // and field, so a refusal by either is shown the same way and moves the focus.
        if (!TCardTypes::ValidateCardType(r, message, field) ||
            !TCardTypes::SaveCardType(r, message, field)) {
            Messenger().showMessage(message, IMessenger::Warning);
            focusField(field);
            return false;
        }
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return false;
    }
    m_record = r;
    return true;
}

// Sees the keys of the fields in m_order before the fields do. Returning true swallows a key: an
// Enter handled here does not press a button of the dialog.
bool TfrmMemberCardTypeEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        const int at = int(m_order.indexOf(w));
        auto* key = static_cast<QKeyEvent*>(event);
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit) {
            // A spin box receives the keys itself, while cursor and selection belong to the line
            // edit inside it.
            if (auto* spin = qobject_cast<QAbstractSpinBox*>(watched))
                edit = spin->findChild<QLineEdit*>();
        }
        // Past either end the focus stays put, but the key still counts as handled.
        auto move = [&](int step) {
            const int to = at + step;
            if (to >= 0 && to < m_order.size())
                m_order.at(to)->setFocus();
            return true;
        };
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter does not leave an empty code or name.
            if ((w == edCode || w == edName) && static_cast<QLineEdit*>(w)->text().isEmpty())
                return true;
            return move(1);
        }
        // Arrows change field only from the edge of the text: in "0.80" Right moves on with the
        // cursor at 4, but at 2 it just moves the cursor. An empty text is at both edges at once.
        // With text selected the arrows keep their usual effect.
        if (edit && !edit->hasSelectedText()) {
            if (key->key() == Qt::Key_Left && edit->cursorPosition() == 0)
                return move(-1);
            if (key->key() == Qt::Key_Right && edit->cursorPosition() == edit->text().size())
                return move(1);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The caller is not told whether anything was saved. Cancel does not mean unchanged either, as
// Apply may have saved before it.
void TfrmMemberCardTypeEdit::EditCardType(int cardTypeId, int saleType)
{
    TfrmMemberCardTypeEdit w(cardTypeId, saleType);
    w.exec();
}
