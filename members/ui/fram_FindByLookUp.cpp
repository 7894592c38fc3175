/*
 * Builds a one-line search bar and turns the chosen field and the typed value into an encoded
 * condition string. The key list runs parallel to the combo box entries, so the selected index
 * finds the condition name; SetupForKind and SetFieldList replace both together. GetCondition
 * gives an empty string until SetFieldList has been called, even when SetupForKind has filled the
 * fields. Calling SetFieldList with no captions keeps those fields and just makes the bar ready.
 */
#include "members/ui/fram_FindByLookUp.h"

#include "core/vx_StrTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

TFram_FindByLookUp::TFram_FindByLookUp(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fram_FindByLookUp"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(new QLabel(QStringLiteral("选择条件"), this));
    m_fields = new QComboBox(this);
    m_fields->setObjectName(QStringLiteral("C_Fields"));
    m_fields->setMinimumWidth(80);
    layout->addWidget(m_fields);
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("C_Value"));
    layout->addWidget(m_value, 1);
    m_shops = new QCheckBox(QStringLiteral("所有连锁店"), this);
    m_shops->setObjectName(QStringLiteral("C_MultipleShopRange"));
    m_shops->hide();
    layout->addWidget(m_shops);
    setFixedHeight(25);
    m_value->installEventFilter(this);
    // The activated signal comes from the operator's choice and not from setCurrentIndex, so
    // SetFieldIndex and SetFieldText do not move the focus.
    connect(m_fields, &QComboBox::activated, this, [this] { m_value->setFocus(); });
}

void TFram_FindByLookUp::SetFieldList(const QStringList& captions, const QStringList& keys)
{
    m_condition.clear();
    // With no captions the keys argument is ignored too, so the old captions and keys still match.
    if (!captions.isEmpty()) {
        m_fields->clear();
        m_fields->addItems(captions);
        m_keys = keys;
    }
    m_ready = true;
}

void TFram_FindByLookUp::SetupForKind(int kind)
{
    QStringList captions;
    QStringList keys;
    // Captions and keys must stay in the same order, because the index is the only link between
    // them: for a member, entry 1 shows 顾客编码 and searches MemberCode. A kind not handled here
    // leaves both lists empty.
    if (kind == KindMember) {
        captions = {QStringLiteral("拼音简码"), QStringLiteral("顾客编码"), QStringLiteral("顾客姓名"),
                    QStringLiteral("移动电话")};
        keys = {QStringLiteral("PYCode"), QStringLiteral("MemberCode"), QStringLiteral("MemberName"),
                QStringLiteral("MobilePhone")};
    } else if (kind == KindCard) {
        captions = {QStringLiteral("会员卡号"), QStringLiteral("拼音简码"), QStringLiteral("顾客编码"),
                    QStringLiteral("顾客姓名"), QStringLiteral("移动电话"), QStringLiteral("身份证号"),
                    QStringLiteral("卡类型")};
        keys = {QStringLiteral("CardNO"),     QStringLiteral("PYCode"),      QStringLiteral("MemberCode"),
                QStringLiteral("MemberName"), QStringLiteral("MobilePhone"), QStringLiteral("IDCard"),
                QStringLiteral("CardType")};
    }
    m_fields->clear();
    m_fields->addItems(captions);
    m_keys = keys;
    m_shops->hide();
    m_kind = kind;
    setFixedWidth(m_shops->isHidden() ? 335 - 84 : 335);
}

QString TFram_FindByLookUp::GetCondition()
{
    m_condition.clear();
    if (!m_ready)
        return m_condition;
    QString text;
    // Tests isHidden rather than isVisible, so a box that was not hidden itself counts even while
    // its window is not on screen. An unticked box is then sent as "0", not left out.
    if (!m_shops->isHidden())
        Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("MultipleShopRange"),
                                           m_shops->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    const int index = m_fields->currentIndex();
    // An empty value, no selection or a caption without a key adds no field pair. With member
    // entry 1 and the value A01, the pair is MemberCode with A01.
    if (index >= 0 && index < m_keys.size() && !m_value->text().isEmpty())
        Tvx_StrTools::SetEncodedParamValue(text, m_keys.at(index), m_value->text());
    m_condition = text;
    return m_condition;
}

void TFram_FindByLookUp::SetFieldIndex(int index)
{
    m_fields->setCurrentIndex(index);
}

QString TFram_FindByLookUp::GetFieldText() const
{
    return m_fields->currentText();
}

void TFram_FindByLookUp::SetFieldText(const QString& caption)
{
    const int index = m_fields->findText(caption);
    // An unknown caption leaves the current selection as it is.
    if (index >= 0)
        m_fields->setCurrentIndex(index);
}

bool TFram_FindByLookUp::eventFilter(QObject* watched, QEvent* event)
{
    // Handles Return and the keypad's Enter alike. Returning true stops the key here, so it does
    // not go on to press the default button of a surrounding dialog.
    if (watched == m_value && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (OnEnterKey)
                OnEnterKey();
            else
                focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
