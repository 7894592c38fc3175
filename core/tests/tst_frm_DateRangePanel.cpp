// The date-range frame: the seven choices, user edits turning the range
// custom, the enabled pickers and the change notices.
#include "core/ui/frm_DateRangePanel.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QtTest>

namespace tst_frm_DateRangePanel_unit {

// Each test builds its own frame, and the data-driven one builds a fresh frame per row, so no
// choice, date or callback carries over from one case to the next.
class tst_frm_DateRangePanel : public QObject
{
    Q_OBJECT
private slots:
    void initializeOnceWithTodayAndAll();
    void choicesComputeTheRange_data();
    void choicesComputeTheRange();
    void editingAnEndMakesTheRangeCustom();
    void enabledPickersFollowTheChoice();
    void firstLayoutInitializes();
};

void tst_frm_DateRangePanel::initializeOnceWithTodayAndAll()
{
    Tfrm_DateRangePanel frame;
    int changes = 0;
    // The callback must get a null sender during Initialize. A QVERIFY inside a lambda returns
    // from the lambda alone, so a failure is recorded while the test function itself runs on.
    frame.SetChangeCallback([&](QObject* sender) {
        QVERIFY(sender == nullptr);
        ++changes;
    });
    frame.Initialize();
    QVERIFY(frame.IsInitialized());
    QCOMPARE(frame.GetStartDate(), QDate::currentDate());
    QCOMPARE(frame.GetEndDate(), QDate::currentDate());
    QCOMPARE(frame.GetRefDate(), QDate::currentDate());
    QVERIFY(frame.IsAllSelected());
    QCOMPARE(frame.StartEdit()->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    // isHidden reads the explicit hide flag. isVisible would be false here in any case, because
    // the frame is never shown.
    QVERIFY(frame.SectionBox()->isHidden());
    QCOMPARE(frame.SectionBox()->currentText(), QStringLiteral("00.全部"));

    // A second call changes nothing.
    frame.SetRefDate(QDate(2024, 3, 10));
    // 10 March 2024 is a Sunday, so the week chosen here starts on Monday 4 March. These dates
    // differ from today and from the All choice, which makes a repeated initialization show up in
    // the checks below.
    frame.Select(TDateRangeChoice::Week);
    // Setting the reference date and the choice may have raised notices, so the count restarts and
    // covers the second Initialize alone.
    changes = 0;
    frame.Initialize();
    QCOMPARE(frame.Choice(), TDateRangeChoice::Week);
    QCOMPARE(frame.GetStartDate(), QDate(2024, 3, 4));
    QCOMPARE(frame.GetRefDate(), QDate(2024, 3, 10));
    QCOMPARE(changes, 0);

    // The choices in their tab order.
    QCOMPARE(frame.ChoiceButton(TDateRangeChoice::All)->text(), QStringLiteral("全部"));
    // The focus chain must lead straight from All to Custom; a focusable widget created or moved
    // between the two breaks this.
    QCOMPARE(frame.ChoiceButton(TDateRangeChoice::All)->nextInFocusChain(),
             frame.ChoiceButton(TDateRangeChoice::Custom));
    QCOMPARE(frame.ChoiceButton(TDateRangeChoice::Week)->text(), QStringLiteral("全周"));
}

void tst_frm_DateRangePanel::choicesComputeTheRange_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QDate>("reference");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    // Sunday is day 7 in Qt and closes the week: 10 + 1 - 7 = 4, so the range starts on the Monday
    // before and ends on the reference date itself.
    QTest::newRow("全周 on a Sunday")
        << int(TDateRangeChoice::Week) << QDate(2024, 3, 10) << QDate(2024, 3, 4) << QDate(2024, 3, 10);
    // November lies in the fourth quarter, so the range runs from the first day of October to the
    // last of December.
    QTest::newRow("季度") << int(TDateRangeChoice::Quarter) << QDate(2024, 11, 15) << QDate(2024, 10, 1)
                          << QDate(2024, 12, 31);
    // 2024 is a leap year, so the end has to come from the real length of the month.
    QTest::newRow("月份") << int(TDateRangeChoice::Month) << QDate(2024, 2, 10) << QDate(2024, 2, 1)
                          << QDate(2024, 2, 29);
    QTest::newRow("全年") << int(TDateRangeChoice::Year) << QDate(2023, 7, 1) << QDate(2023, 1, 1)
                          << QDate(2023, 12, 31);
    QTest::newRow("全日") << int(TDateRangeChoice::Day) << QDate(2024, 5, 6) << QDate(2024, 5, 6)
                          << QDate(2024, 5, 6);
}

void tst_frm_DateRangePanel::choicesComputeTheRange()
{
    QFETCH(int, choice);
    QFETCH(QDate, reference);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    Tfrm_DateRangePanel frame;
    // Initialize puts today's date into the pickers, so it has to run before the reference date of
    // the row is set.
    frame.Initialize();
    frame.SetRefDate(reference);
    int changes = 0;
    frame.SetChangeCallback([&](QObject*) { ++changes; });
    // Clicking the button takes the path of a user's choice through the button's signals, where
    // the other tests call Select directly.
    frame.ChoiceButton(TDateRangeChoice(choice))->click();
    QCOMPARE(frame.GetStartDate(), start);
    QCOMPARE(frame.GetEndDate(), end);
    QVERIFY(!frame.IsAllSelected());
    // The frame's own changes of the pickers are not user edits.
    QCOMPARE(frame.Choice(), TDateRangeChoice(choice));
    // A choice can move both ends of the range, yet it must reach the callback as a single notice.
    QCOMPARE(changes, 1);

    // A new reference date moves the range with it.
    frame.RefEdit()->setDate(reference.addYears(1));
    // A week does not shift by whole years, so its start is worked out again: 10 March 2025 is a
    // Monday, day 1, and 10 + 1 - 1 gives the same day. The other ranges keep day and month, for
    // example 1 February 2024 becomes 1 February 2025.
    QCOMPARE(frame.GetStartDate(), TDateRangeChoice(choice) == TDateRangeChoice::Week
                                       ? frame.GetRefDate().addDays(1 - frame.GetRefDate().dayOfWeek())
                                       : start.addYears(1));
    QCOMPARE(frame.Choice(), TDateRangeChoice(choice));
    QCOMPARE(changes, 2);
}

void tst_frm_DateRangePanel::editingAnEndMakesTheRangeCustom()
{
    Tfrm_DateRangePanel frame;
    frame.Initialize();
    frame.SetRefDate(QDate(2024, 2, 10));
    frame.Select(TDateRangeChoice::Month);
    int changes = 0;
    frame.SetChangeCallback([&](QObject*) { ++changes; });
    // Setting the date on the picker itself raises its change signal just as typing does, so the
    // frame takes it as a user edit.
    frame.StartEdit()->setDate(QDate(2024, 2, 5));
    QCOMPARE(frame.Choice(), TDateRangeChoice::Custom);
    QCOMPARE(frame.GetStartDate(), QDate(2024, 2, 5));
    // The end keeps the value computed for the month; turning custom replaces just the edited end.
    QCOMPARE(frame.GetEndDate(), QDate(2024, 2, 29));
    // This edit changes both the choice and a date, so a lower bound is checked instead of an
    // exact count.
    QVERIFY(changes >= 1);
    QVERIFY(!frame.RefEdit()->isEnabled());

    // Custom already: one notice per edit, the dates as typed.
    changes = 0;
    frame.EndEdit()->setDate(QDate(2024, 2, 7));
    QCOMPARE(changes, 1);
    QCOMPARE(frame.GetEndDate(), QDate(2024, 2, 7));
    // Choosing Custom again computes nothing, so both typed ends stay.
    frame.Select(TDateRangeChoice::Custom);
    QCOMPARE(frame.GetStartDate(), QDate(2024, 2, 5));
    QCOMPARE(frame.GetEndDate(), QDate(2024, 2, 7));
}

void tst_frm_DateRangePanel::enabledPickersFollowTheChoice()
{
    Tfrm_DateRangePanel frame;
    frame.Initialize();
    // Lists the enabled state in the order start, end, reference, which is how the expected lists
    // below are to be read.
    const auto enabled = [&] {
        return QList<bool>{frame.StartEdit()->isEnabled(), frame.EndEdit()->isEnabled(),
                           frame.RefEdit()->isEnabled()};
    };
    QCOMPARE(enabled(), QList<bool>({false, false, false}));
    frame.Select(TDateRangeChoice::Custom);
    QCOMPARE(enabled(), QList<bool>({true, true, false}));
    frame.Select(TDateRangeChoice::Day);
    // Both ends stay open to editing although Day computes them, since an edit is what turns a
    // computed range custom.
    QCOMPARE(enabled(), QList<bool>({true, true, true}));
    frame.Select(TDateRangeChoice::All);
    QCOMPARE(enabled(), QList<bool>({false, false, false}));
    // Whatever the pickers show.
    frame.SetStartDate(QDate(2020, 1, 1));
    // The end now lies before the start and All still holds: the answer comes from the choice, not
    // from comparing dates. Unlike edits in the pickers, these setters leave the choice as it is.
    frame.SetEndDate(QDate(2019, 1, 1));
    QVERIFY(frame.IsAllSelected());
    frame.SetSectionVisible(true);
    QVERIFY(!frame.SectionBox()->isHidden());
}

void tst_frm_DateRangePanel::firstLayoutInitializes()
{
    QWidget owner;
    // The owner deletes the frame. Initialize is deliberately not called here, because showing the
    // owner has to trigger it.
    auto* frame = new Tfrm_DateRangePanel(&owner);
    QVERIFY(!frame->IsInitialized());
    owner.show();
    // Showing a window is asynchronous; waiting until it is exposed lets the layout events reach
    // the frame before it is checked.
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QVERIFY(frame->IsInitialized());
    QVERIFY(frame->IsAllSelected());
}

KORVANE_TEST_MAIN(tst_frm_DateRangePanel)

} // namespace tst_frm_DateRangePanel_unit
#include "tst_frm_DateRangePanel.moc"
