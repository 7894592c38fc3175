#pragma once

#include "core/DateRange.h"

#include <QDate>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;

// A date range chosen in one of seven ways: no limit, custom, or the year,
// quarter, month, week or day of a reference date. The frame queries
// nothing; it tells its owner of every change of the range or the choice
// through the change callback (a user edit of a date may be told twice).
// Owners apply no date condition while "全部" is chosen, else take the start
// date and the end date as whole days.
class Tfrm_DateRangePanel : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_DateRangePanel(QWidget* parent = nullptr);

    // Once: the three dates become today and "全部" is chosen. Later calls
    // do nothing. The first layout of a frame calls it too.
    void Initialize();
    bool IsInitialized() const { return m_initialized; }

    QDate GetStartDate() const;
    QDate GetEndDate() const;
    QDate GetRefDate() const;
    bool IsAllSelected() const { return Choice() == TDateRangeChoice::All; }
    TDateRangeChoice Choice() const;

    // Owners set the dates (silently: no user edit) and the choice (as a
    // click would).
    void SetStartDate(const QDate& date);
    void SetEndDate(const QDate& date);
    void SetRefDate(const QDate& date);
    void Select(TDateRangeChoice choice);

    // Called with no sender after every change.
    void SetChangeCallback(std::function<void(QObject* sender)> callback)
    {
        m_onChange = std::move(callback);
    }

    // Shows the time-section selector (no window turns it on).
    void SetSectionVisible(bool on);

    QDateEdit* StartEdit() const { return m_start; }
    QDateEdit* EndEdit() const { return m_end; }
    QDateEdit* RefEdit() const { return m_ref; }
    QRadioButton* ChoiceButton(TDateRangeChoice choice) const;
    QComboBox* SectionBox() const { return m_section; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Recompute();
    void UpdateEnabled();
    void Changed();
    void EdgeEdited();

    bool m_initialized = false;
    bool m_suppress = false;
    bool m_sectionOn = false;
    std::function<void(QObject*)> m_onChange;
    QDateEdit* m_start = nullptr;
    QDateEdit* m_end = nullptr;
    QDateEdit* m_ref = nullptr;
    QButtonGroup* m_choices = nullptr;
    QLabel* m_sectionLabel = nullptr;
    QComboBox* m_section = nullptr;
};
