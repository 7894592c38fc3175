/*
 * Keeps a start and an end date in step with a chosen kind of range and a reference date, and
 * tells the owner of changes through one callback. A click on a choice or a new reference date
 * goes through Recompute, which writes both ends; a user edit of an end goes through EdgeEdited,
 * which turns the choice to Custom. m_suppress tells these two paths apart, since both fire the
 * same dateChanged signals. Initialize has to run before the owner sets its own dates, otherwise
 * the first resize replaces them with today.
 */
#include "core/ui/frm_DateRangePanel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace {

QDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

Tfrm_DateRangePanel::Tfrm_DateRangePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm_DateRangePanel"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    auto* dates = new QHBoxLayout();
    m_start = dateEdit(this, "DateTimePicker_SDate");
    m_end = dateEdit(this, "DateTimePicker_EDate");
    m_ref = dateEdit(this, "DateTimePicker_RefDate");
    dates->addWidget(new QLabel(QStringLiteral("起始日期"), this));
    dates->addWidget(m_start);
    dates->addWidget(new QLabel(QStringLiteral("终止日期"), this));
    dates->addWidget(m_end);
    dates->addWidget(new QLabel(QStringLiteral("参照日期"), this));
    dates->addWidget(m_ref);
    m_sectionLabel = new QLabel(QStringLiteral("时间区段"), this);
    m_sectionLabel->setObjectName(QStringLiteral("Label_Section"));
    m_section = new QComboBox(this);
    m_section->setObjectName(QStringLiteral("ComboBox_Section"));
    m_section->addItem(QStringLiteral("00.全部"), 0);
    m_section->setCurrentIndex(0);
    dates->addWidget(m_sectionLabel);
    dates->addWidget(m_section);
    dates->addStretch();
    layout->addLayout(dates, 0, 0);

    auto* choices = new QHBoxLayout();
    m_choices = new QButtonGroup(this);
    const struct
    {
        TDateRangeChoice choice;
        const char* name;
        const char* caption;
    } buttons[] = {{TDateRangeChoice::All, "RadioButton_All", "全部"},
                   {TDateRangeChoice::Custom, "RadioButton_Custom", "自定义"},
                   {TDateRangeChoice::Year, "RadioButton_Year", "全年"},
                   {TDateRangeChoice::Quarter, "RadioButton_Quarter", "季度"},
                   {TDateRangeChoice::Month, "RadioButton_Month", "月份"},
                   {TDateRangeChoice::Week, "RadioButton_Week", "全周"},
                   {TDateRangeChoice::Day, "RadioButton_Day", "全日"}};
    // The tab order runs from the reference date through the radio buttons in the order of the
    // table above.
    QWidget* previous = m_ref;
    for (const auto& b : buttons) {
        auto* radio = new QRadioButton(QString::fromUtf8(b.caption), this);
        radio->setObjectName(QLatin1String(b.name));
        // The button's id is the enum value itself; Choice and ChoiceButton cast between the two
        // and depend on it.
        m_choices->addButton(radio, int(b.choice));
        choices->addWidget(radio);
        setTabOrder(previous, radio);
        previous = radio;
    }
    choices->addStretch();
    layout->addLayout(choices, 1, 0);

    m_sectionLabel->setVisible(false);
    m_section->setVisible(false);

    // idClicked comes from clicks, also those made by Select, but not from setChecked. The owner
    // is told once, after both ends have their new dates.
    connect(m_choices, &QButtonGroup::idClicked, this, [this] {
        m_suppress = true;
        Recompute();
        m_suppress = false;
        Changed();
    });
    connect(m_ref, &QDateEdit::dateChanged, this, [this] {
        Recompute();
        Changed();
    });
    connect(m_start, &QDateEdit::dateChanged, this, &Tfrm_DateRangePanel::EdgeEdited);
    connect(m_end, &QDateEdit::dateChanged, this, &Tfrm_DateRangePanel::EdgeEdited);
    // Connected after the first item was added and selected, so filling the box does not count as
    // a change.
    connect(m_section, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
}

void Tfrm_DateRangePanel::Initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    const QDate today = QDate::currentDate();
    {
        // Without the blockers the new dates would run the dateChanged handlers and reach the
        // owner as changes.
        const QSignalBlocker s(m_start);
        const QSignalBlocker e(m_end);
        const QSignalBlocker r(m_ref);
        m_start->setDate(today);
        m_end->setDate(today);
        m_ref->setDate(today);
    }
    ChoiceButton(TDateRangeChoice::All)->setChecked(true);
    UpdateEnabled();
}

void Tfrm_DateRangePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The first resize event comes with the first layout, so a panel whose owner did not call
    // Initialize still starts with valid defaults; later resizes find m_initialized set and change
    // nothing.
    Initialize();
}

QRadioButton* Tfrm_DateRangePanel::ChoiceButton(TDateRangeChoice choice) const
{
    return qobject_cast<QRadioButton*>(m_choices->button(int(choice)));
}

TDateRangeChoice Tfrm_DateRangePanel::Choice() const
{
    const int id = m_choices->checkedId();
    // checkedId is -1 while no button is checked, as before Initialize; this counts as Custom.
    return id < 0 ? TDateRangeChoice::Custom : TDateRangeChoice(id);
}

QDate Tfrm_DateRangePanel::GetStartDate() const
{
    return m_start->date();
}

QDate Tfrm_DateRangePanel::GetEndDate() const
{
    return m_end->date();
}

QDate Tfrm_DateRangePanel::GetRefDate() const
{
    return m_ref->date();
}

// Dates set by the owner are not user edits: they change no choice and
// tell nothing.
void Tfrm_DateRangePanel::SetStartDate(const QDate& date)
{
    const QSignalBlocker block(m_start);
    m_start->setDate(date);
}

void Tfrm_DateRangePanel::SetEndDate(const QDate& date)
{
    const QSignalBlocker block(m_end);
    m_end->setDate(date);
}

void Tfrm_DateRangePanel::SetRefDate(const QDate& date)
{
    const QSignalBlocker block(m_ref);
    // With the signal blocked Recompute does not run either: the start and end dates stay as they
    // are until the next click on a choice or edit of the reference date.
    m_ref->setDate(date);
}

void Tfrm_DateRangePanel::Select(TDateRangeChoice choice)
{
    // click also fires when the button is already checked, so selecting the current choice again
    // recomputes the range and tells the owner.
    ChoiceButton(choice)->click();
}

void Tfrm_DateRangePanel::SetSectionVisible(bool on)
{
    m_sectionOn = on;
    m_sectionLabel->setVisible(on);
    m_section->setVisible(on);
}

void Tfrm_DateRangePanel::Recompute()
{
    QDate start;
    QDate end;
    if (TDateRange::Compute(Choice(), m_ref->date(), start, end)) {
        // The old value is put back rather than false, because the click handler calls this with
        // m_suppress already set. Without suppression the first setDate would reach EdgeEdited and
        // turn the choice just made into Custom.
        const bool suppressed = m_suppress;
        m_suppress = true;
        m_start->setDate(start);
        m_end->setDate(end);
        m_suppress = suppressed;
    }
    UpdateEnabled();
}

void Tfrm_DateRangePanel::UpdateEnabled()
{
    const TDateRangeChoice choice = Choice();
    m_start->setEnabled(choice != TDateRangeChoice::All);
    m_end->setEnabled(choice != TDateRangeChoice::All);
    // The reference date matters only to the choices derived from it, Year to Day.
    m_ref->setEnabled(choice != TDateRangeChoice::All && choice != TDateRangeChoice::Custom);
    m_sectionLabel->setVisible(m_sectionOn);
    m_section->setVisible(m_sectionOn);
}

void Tfrm_DateRangePanel::EdgeEdited()
{
    if (m_suppress)
        return;
    // A user edit of either end makes the range custom.
    if (Choice() != TDateRangeChoice::Custom) {
        m_suppress = true;
        // setChecked does not emit idClicked, so no Recompute runs and the edited date stays. If
        // Month was chosen and the start date is edited, the choice becomes Custom and the end
        // date keeps its value.
        ChoiceButton(TDateRangeChoice::Custom)->setChecked(true);
        m_suppress = false;
        UpdateEnabled();
        Changed();
    }
    Changed();
}

void Tfrm_DateRangePanel::Changed()
{
    if (m_onChange)
        m_onChange(nullptr);
}
