/*
 * Keeps a page bar in step with a record count and a page size, and reports page changes through
 * one callback. The setters rebuild the page list and the info line. The buttons and the list both
 * lead through PageClick to GoToPage, which stores the page, calls OnPageChange and then sets the
 * buttons. Init has to come first, because clicks are ignored until then, and the handler has to
 * be set after it, because Init clears it.
 */
#include "members/ui/Fram_Pagination.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TFram_Pagination::TFram_Pagination(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fram_Pagination"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    const QStringList captions{QStringLiteral("第一页"), QStringLiteral("上一页"), QStringLiteral("下一页"),
                               QStringLiteral("最后页")};
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QPushButton(captions.at(i), this);
        m_buttons[i]->setAutoDefault(false);
        row->addWidget(m_buttons[i]);
        const int tag = i + 1;
        connect(m_buttons[i], &QPushButton::clicked, this, [this, tag] { ClickButton(tag); });
    }
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblPageInfo"));
    row->addWidget(m_info, 1);
    row->addWidget(new QLabel(QStringLiteral("第"), this));
    m_pages = new QComboBox(this);
    m_pages->setObjectName(QStringLiteral("cbbPage"));
    m_pages->setMinimumWidth(60);
    row->addWidget(m_pages);
    row->addWidget(new QLabel(QStringLiteral("页"), this));
    // activated fires only when the user picks an entry, so the setCurrentIndex call in GoToPage
    // does not come back here.
    connect(m_pages, &QComboBox::activated, this, [this](int index) { PageClick(index); });
}

void TFram_Pagination::Init()
{
    m_ready = true;
    m_pageSize = 0;
    m_recordCount = 0;
    m_pageCount = 0;
    m_currentPage = 0;
    OnPageChange = nullptr;
}

void TFram_Pagination::SetPageSize(int size)
{
    m_pageSize = size;
    Recount();
}

void TFram_Pagination::SetRecordCount(int count)
{
    m_recordCount = count;
    Recount();
}

void TFram_Pagination::Recount()
{
    // Rounds up so that a partly filled last page counts: 101 records at 20 a page give 120 / 20 =
    // 6 pages. A page size of 0 gives no pages instead of a division by zero.
    m_pageCount = m_pageSize > 0 ? (m_recordCount + m_pageSize - 1) / m_pageSize : 0;
    m_pages->clear();
    for (int p = 1; p <= m_pageCount; ++p)
        m_pages->addItem(QString::number(p));
    m_info->setText(QStringLiteral("合计:%1页, %2条记录. 每页最大记录数为%3条")
                        .arg(m_pageCount)
                        .arg(m_recordCount)
                        .arg(m_pageSize));
}

QPushButton* TFram_Pagination::ButtonOf(int tag) const
{
    return tag >= 1 && tag <= 4 ? m_buttons[tag - 1] : nullptr;
}

void TFram_Pagination::ClickButton(int tag)
{
    if (!m_ready || m_pages->count() == 0)
        return;
    const int last = m_pages->count() - 1;
    // With nothing selected the index is -1; it is treated as the first page.
    const int i = std::max(0, m_pages->currentIndex());
    switch (tag) {
    case First:
        PageClick(0);
        break;
    case Previous:
        PageClick(std::max(0, i - 1));
        break;
    case Next:
        PageClick(std::min(last, i + 1));
        break;
    case Last:
        PageClick(last);
        break;
    default:
        break;
    }
}

void TFram_Pagination::PageClick(int index)
{
    if (!m_ready || index < 0 || index >= m_pages->count())
        return;
    GoToPage(m_pages->itemText(index).toInt());
}

void TFram_Pagination::GoToPage(int page)
{
    m_pages->setCurrentIndex(page - 1);
    // Stored before the callback, so CurrentPage() already gives the new page inside the handler.
    // The buttons are set after it and so use any page count the handler has changed.
    m_currentPage = page;
    if (OnPageChange)
        OnPageChange(page);
    UpdateButtons();
}

void TFram_Pagination::UpdateButtons()
{
    for (QPushButton* b : m_buttons)
        b->setEnabled(true);
    if (m_pageCount <= 1) {
        // One page (or none): nowhere to go.
        for (QPushButton* b : m_buttons)
            b->setEnabled(false);
        return;
    }
    if (m_currentPage <= 1) {
        m_buttons[0]->setEnabled(false);
        m_buttons[1]->setEnabled(false);
    }
    if (m_currentPage >= m_pageCount) {
        m_buttons[2]->setEnabled(false);
        m_buttons[3]->setEnabled(false);
    }
}
