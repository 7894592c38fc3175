#pragma once

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

// The page bar: first, previous, next and last page, the page list and a
// line with the page count, the record count and the page size.
class TFram_Pagination : public QWidget
{
    Q_OBJECT
public:
    enum Button
    {
        First = 1,
        Previous = 2,
        Next = 3,
        Last = 4
    };

    explicit TFram_Pagination(QWidget* parent = nullptr);

    // Ready, all numbers 0, no handler.
    void Init();
    void SetPageSize(int size);
    void SetRecordCount(int count);
    // Selects the page in the list, tells OnPageChange and sets the buttons.
    void GoToPage(int page);
    // A click on one of the four buttons (Button).
    void ClickButton(int tag);

    int PageSize() const { return m_pageSize; }
    int RecordCount() const { return m_recordCount; }
    int PageCount() const { return m_pageCount; }
    int CurrentPage() const { return m_currentPage; }
    QPushButton* ButtonOf(int tag) const;
    QComboBox* PageList() const { return m_pages; }
    QLabel* InfoLabel() const { return m_info; }

    std::function<void(int page)> OnPageChange;

private:
    void Recount();
    void PageClick(int index);
    void UpdateButtons();

    bool m_ready = false;
    int m_pageSize = 0;
    int m_recordCount = 0;
    int m_pageCount = 0;
    int m_currentPage = 0;
    QPushButton* m_buttons[4];
    QComboBox* m_pages;
    QLabel* m_info;
};
