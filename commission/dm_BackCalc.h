#pragma once

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>

// Rebuilds the daily item turnover of the employees (Empl_DayItemTurnover:
// per employee, item and fill day the lines served, by the customer's sex
// and whether the customer asked for the employee, with the turnover
// credited to him (core/CreditedTurnover.h) and the commission money) from
// the sale tables. Every request returns at once;
// its run works on a thread of its own with a connection of its own, and
// one lock lets one run write at a time. A run deletes and inserts in one
// transaction, so a failed run leaves the rows as they were. Created once
// by the start-up sequence and reached through the global dm_BackCalc.
class Tdm_BackCalc : public QObject
{
    Q_OBJECT
public:
    explicit Tdm_BackCalc(QObject* parent = nullptr);
    // Cuts the delays short and waits for the runs still going.
    ~Tdm_BackCalc() override;

    // Rebuilds, after the delay (none when not above 0), the rows of every
    // employee, item and day that a line of the bill or of the bills merged
    // into it touches, and of those its lines touched when the request was
    // made (so that lines deleted meanwhile leave nothing behind).
    void RecalcBillTurnover(int billId, int delayMs);
    // Rebuilds every row of the items and days of the bills whose day (a
    // merged bill's parent's day) lies from the start date up to but not
    // including the end date; only the dates count.
    void RecalcDaysTurnover(const QDateTime& start, const QDateTime& end);
    // Called before a bill is backed out or its employees change.
    void PrepareBillRecalc() {}
    // The main connection; the runs keep connections of their own.
    void SetConnection(const QSqlDatabase&) {}

    // The mark of the rows a range run writes: 1 when on, else 0. Bill runs
    // always write 1.
    bool AutoUpload = false;

    // The database file the runs open; the program's database unless set.
    void SetDataBaseFile(const QString& file) { m_dataBaseFile = file; }
    QString DataBaseFile() const;

    // Runs requested and not ended yet.
    int RunningCount() const;
    // Waits until no run is going; false when the time ran out.
    bool WaitForIdle(int timeoutMs);

    // The argument texts of the two runs.
    static QString BillRunArguments(int billId, int delayMs, const QString& keys);
    static QString RangeRunArguments(const QDate& start, const QDate& end);
    // The statement both runs write the rows with: one row per employee,
    // item and fill day of the counted lines (live bills, items that exist)
    // that pass the restriction (a condition on Sale_EntryEmployee e,
    // Sale_BillEntry be and Sale_Bill b), the upload mark bound as :mark.
    static QString DayTurnoverInsertSql(const QString& restriction);

private:
    void start(const QString& arguments, bool billRun);
    void runBill(const QString& arguments);
    void runRange(const QString& arguments);
    // Sleeps the delay, or less when the module goes; false when it goes.
    bool sleep(int delayMs);
    // The (employee, item, day) keys the bill's lines touch now, as text.
    QString currentBillKeys(int billId) const;

    QString m_dataBaseFile;
    std::mutex m_runLock;
    mutable std::mutex m_stateLock;
    std::condition_variable m_stateChanged;
    int m_running = 0;
    bool m_closing = false;
};

extern Tdm_BackCalc* dm_BackCalc;
