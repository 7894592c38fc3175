#include "core/ui/GridFooter.h"

#include "core/DataSetFields.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

TGridFooter::TGridFooter(QTableView* grid, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("GridFooter"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QHeaderView* header = grid->horizontalHeader();
    const auto refresh = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, refresh);
    connect(header, &QHeaderView::sectionMoved, this, refresh);
    connect(header, &QHeaderView::geometriesChanged, this, refresh);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, refresh);
}

void TGridFooter::SetText(int column, const QString& text)
{
    if (text.isEmpty())
        m_texts.remove(column);
    else
        m_texts.insert(column, text);
    update();
}

void TGridFooter::SetText(const QString& fieldName, const QString& text)
{
    const int column = DataSetFields::fieldIndex(m_grid->model(), fieldName);
    if (column >= 0)
        SetText(column, text);
}

QString TGridFooter::Text(const QString& fieldName) const
{
    return Text(DataSetFields::fieldIndex(m_grid->model(), fieldName));
}

void TGridFooter::Clear()
{
    m_texts.clear();
    update();
}

QStringList TGridFooter::Texts() const
{
    QStringList texts;
    const int columns = m_grid->model() ? m_grid->model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c)
        texts << m_texts.value(c);
    return texts;
}

QSize TGridFooter::sizeHint() const
{
    return {100, fontMetrics().height() + 8};
}

void TGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QHeaderView* header = m_grid->horizontalHeader();
    // The grid's cells start right of its row header and frame.
    const int offset = m_grid->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
    p.setPen(palette().color(QPalette::ToolTipText));
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        const int column = it.key();
        if (column < 0 || column >= header->count() || header->isSectionHidden(column))
            continue;
        const QRect cell(offset + header->sectionViewportPosition(column), 0, header->sectionSize(column),
                         height());
        p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   fontMetrics().elidedText(it.value(), Qt::ElideRight, cell.width() - 6));
    }
}
