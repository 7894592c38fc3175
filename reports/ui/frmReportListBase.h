#pragma once

#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QVBoxLayout;

// "报表列表": a menu of reports. The title and its picture at the top, below
// them one entry per report (a picture and a label); a click on either
// opens the entry's report. Esc closes the window.
class TfrmReportListBase : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmReportListBase(QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    // Adds an entry; its handler opens the report.
    void AddEntry(const QString& label, std::function<void()> open);

    int EntryCount() const { return int(m_entries.size()); }
    QLabel* EntryLabel(int index) const { return m_entries.at(index).label; }
    QLabel* EntryPicture(int index) const { return m_entries.at(index).picture; }
    // What opening an entry does; a caller may put another in its place.
    std::function<void()>& EntryOpener(int index) { return m_entries[index].open; }
    // Opens the entry's report.
    void OpenEntry(int index);

    QLabel* lblTitle = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry
    {
        QLabel* picture = nullptr;
        QLabel* label = nullptr;
        std::function<void()> open;
    };
    QList<Entry> m_entries;
    QVBoxLayout* m_entryLayout = nullptr;
};

// "前台报表": the front-desk sale, revenue and commission reports.
class TfrmRL_Sale : public TfrmReportListBase
{
    Q_OBJECT
public:
    explicit TfrmRL_Sale(QWidget* parent = nullptr);
    static void Execute();
};
