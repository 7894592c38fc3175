/*
 * Shows a modal list of items that narrows while the user types, and hands back the id of the row
 * taken. SetKey and each typed character or Backspace end in search(), which replaces m_rows and
 * then redraws the grid from it, so grid row r is m_rows.at(r); pick() depends on that match. Keys
 * reach handleKey by two ways, the grid's event filter and the dialog's own keyPressEvent.
 * PickItem runs the whole round: it sets the key, runs the window and reads m_picked once exec()
 * is over.
 */
#include "sales/ui/frmFastSelItem.h"

#include "core/Errors.h"
#include "core/Messenger.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmFastSelItem::TfrmFastSelItem(int dataType, QWidget* parent) : QDialog(parent), m_dataType(dataType)
{
    setObjectName(QStringLiteral("frmFastSelItem"));
    setWindowTitle(dataType == 0 ? QStringLiteral("服务选择") : QStringLiteral("商品选择"));
    resize(520, 360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_keyLabel = new QLabel(this);
    m_keyLabel->setObjectName(QStringLiteral("lblKey"));
    QFont f = m_keyLabel->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    m_keyLabel->setFont(f);
    m_keyLabel->setStyleSheet(QStringLiteral("color: #0000c0;"));
    layout->addWidget(m_keyLabel);
    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("DBGrid_Items"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("名称"), QStringLiteral("简码"), QStringLiteral("编码"), QStringLiteral("单价")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The table would otherwise use letters for its own row search and they would not reach
    // handleKey.
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { pick(); });
}

int TfrmFastSelItem::PickItem(const QString& key, int dataType, int left, int top, QWidget* parent)
{
    TfrmFastSelItem window(dataType, parent);
    window.SetKey(key);
    window.move(left, top);
    // Opened in the middle of the screen, where the list has room.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        // For an area of 1920 x 1040 at the origin the centre is (959, 519); less half of 520 x
        // 360 the window lands at (699, 339). left and top stand only when no screen is found.
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
    window.exec();
    return window.PickedId();
}

void TfrmFastSelItem::SetKey(const QString& key)
{
    m_key = key.trimmed();
    search();
}

void TfrmFastSelItem::search()
{
    m_keyLabel->setText(m_key);
    try {
        m_rows = TFastSelItemSearch::Search(m_dataType, m_key);
    } catch (const std::exception& e) {
        // Old rows must not stay pickable under a key whose search failed.
        m_rows.clear();
        Messenger().showMessage(ErrorText(e));
    }
    m_grid->setRowCount(int(m_rows.size()));
    const QLocale zh(QLocale::Chinese, QLocale::China);
    for (int r = 0; r < m_rows.size(); ++r) {
        const auto& row = m_rows.at(r);
        const QStringList cells = {row.vhrName, row.vhrShortCode, row.vhrCode,
                                   zh.toString(row.decOutPrice.toDouble(), 'f', 2)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            if (c == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, c, item);
        }
    }
    // The first match becomes current, so Enter takes it without an arrow key.
    if (!m_rows.isEmpty())
        m_grid->setCurrentCell(0, 0);
}

void TfrmFastSelItem::pick()
{
    const int row = m_grid->currentRow();
    // Enter on an empty list does nothing and the window stays open.
    if (m_rows.isEmpty() || row < 0 || row >= m_rows.size())
        return;
    m_picked = m_rows.at(row).intID;
    accept();
}

bool TfrmFastSelItem::eventFilter(QObject* watched, QEvent* event)
{
    // A handled key stops here; arrow keys come back false and still move the row in the table.
    if (watched == m_grid && event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TfrmFastSelItem::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        QDialog::keyPressEvent(event);
}

bool TfrmFastSelItem::handleKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        pick();
        return true;
    case Qt::Key_Escape:
        m_picked = 0;
        reject();
        return true;
    case Qt::Key_Backspace:
        if (!m_key.isEmpty())
            m_key.chop(1);
        search();
        return true;
    default:
        break;
    }
    const QString typed = event->text().trimmed();
    // Arrows and Tab give no text once trimmed, and Ctrl or Alt marks a shortcut; false passes
    // them on.
    if (typed.isEmpty() || !typed.at(0).isPrint() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    m_key = m_key.trimmed() + typed;
    search();
    return true;
}
