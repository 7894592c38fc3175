/*
 * Shows card types in the left grid and, for the current type and tab, one discount line per
 * service or product category on the right. Row numbers tie the grids to the data: gridTypes
 * follows m_typeIds and gridLines follows m_lines, so neither grid may be sorted or filled apart
 * from its list. Changing type or tab ends in showLines, which reads the lines again. A typed cell
 * goes through lineEdited to SetDiscountText and is stored at once, without an OK button;
 * m_loading keeps the grid's own refilling out of that path.
 */
#include "cards/ui/frmMemberCardTypeDiscountSet.h"

#include "cards/CardTypes.h"
#include "core/Messenger.h"
#include "core/vx_StrTools.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

TfrmMemberCardTypeDiscountSet::TfrmMemberCardTypeDiscountSet(const QStringList* cardTypes, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("会员卡类型折扣设置"));
    setObjectName(QStringLiteral("frmMemberCardTypeDiscountSet"));
    resize(760, 480);

    gridTypes = new QTableWidget(0, 2, this);
    gridTypes->setObjectName(QStringLiteral("gridTypes"));
    gridTypes->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("卡类型名称")});
    gridTypes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridTypes->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridTypes->setSelectionMode(QAbstractItemView::SingleSelection);
    gridTypes->verticalHeader()->hide();
    gridTypes->horizontalHeader()->setStretchLastSection(true);
    lblTypesCount = new QLabel(this);

    tabs = new QTabBar(this);
    tabs->addTab(QStringLiteral("服务分类"));
    tabs->addTab(QStringLiteral("商品分类"));
    lblTitle = new QLabel(this);
    QFont f = lblTitle->font();
    f.setBold(true);
    lblTitle->setFont(f);
    gridLines = new QTableWidget(0, 2, this);
    gridLines->setObjectName(QStringLiteral("gridLines"));
    gridLines->verticalHeader()->hide();
    gridLines->horizontalHeader()->setStretchLastSection(true);
    // The grid's actions form its context menu, so this one action serves both the right click and
    // Ctrl+Delete.
    gridLines->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* clear = new QAction(QStringLiteral("清除设置"), gridLines);
    clear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The shortcut works only while the grid itself has the focus; an open cell editor is a child
    // widget and keeps its own Ctrl+Delete.
    clear->setShortcutContext(Qt::WidgetShortcut);
    gridLines->addAction(clear);
    connect(clear, &QAction::triggered, this, [this] { ClearLine(gridLines->currentRow()); });

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("会员卡类型"), this));
    left->addWidget(gridTypes);
    left->addWidget(lblTypesCount);
    auto* right = new QVBoxLayout;
    right->addWidget(tabs);
    right->addWidget(lblTitle);
    right->addWidget(gridLines);
    auto* lay = new QHBoxLayout(this);
    lay->addLayout(left, 1);
    lay->addLayout(right, 1);

    // A failure while reading the types is shown and the dialog still opens, with the types added
    // so far.
    try {
        if (cardTypes) {
            for (const QString& entry : *cardTypes) {
                const int row = gridTypes->rowCount();
                gridTypes->insertRow(row);
                gridTypes->setItem(
                    row, 0, new QTableWidgetItem(Tvx_StrTools::GetEncodedParamValue(entry, "vhrCode")));
                gridTypes->setItem(
                    row, 1, new QTableWidgetItem(Tvx_StrTools::GetEncodedParamValue(entry, "vhrName")));
                // An entry without a numeric intID gives 0, which showLines treats as no type: its
                // row is listed but has no discount lines.
                m_typeIds.append(Tvx_StrTools::GetEncodedParamValue(entry, "intID").toInt());
            }
        } else {
            for (const TCardTypeRecord& t : TCardTypes::List(false)) {
                const int row = gridTypes->rowCount();
                gridTypes->insertRow(row);
                gridTypes->setItem(row, 0, new QTableWidgetItem(t.code));
                gridTypes->setItem(row, 1, new QTableWidgetItem(t.name));
                m_typeIds.append(t.id);
            }
        }
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
    lblTypesCount->setText(QStringLiteral("记录数：%1").arg(m_typeIds.size()));

    // Connected only after the types are filled in, so that filling loads no lines.
    connect(gridTypes, &QTableWidget::currentCellChanged, this, [this](int row) { SelectCardType(row); });
    connect(tabs, &QTabBar::currentChanged, this, &TfrmMemberCardTypeDiscountSet::SelectTab);
    connect(gridLines, &QTableWidget::cellChanged, this, &TfrmMemberCardTypeDiscountSet::lineEdited);
    if (!m_typeIds.isEmpty())
        gridTypes->setCurrentCell(0, 0);
    // Needed even without card types: it sets the title and the column captions.
    SelectTab(0);
}

// The id at the current row, or 0 when no row is current.
int TfrmMemberCardTypeDiscountSet::currentTypeId() const
{
    const int r = gridTypes->currentRow();
    return r >= 0 && r < m_typeIds.size() ? m_typeIds.at(r) : 0;
}

// Runs from the grid's signal and from direct calls. Moving the current cell re-enters here
// through currentCellChanged; the row is current by then, so the nested call goes straight to
// showLines.
void TfrmMemberCardTypeDiscountSet::SelectCardType(int row)
{
    if (row >= 0 && row != gridTypes->currentRow())
        gridTypes->setCurrentCell(row, 0);
    showLines();
}

void TfrmMemberCardTypeDiscountSet::SelectTab(int tab)
{
    if (tabs->currentIndex() != tab)
        tabs->setCurrentIndex(tab);     // comes back here through the signal
    gridLines->setCurrentItem(nullptr); // posts a line being edited
    showLines();
}

// Rebuilds the right side. The lines are emptied before reading, so a failed read leaves an empty
// grid and not the lines of the previous type.
void TfrmMemberCardTypeDiscountSet::showLines()
{
    const bool services = tabs->currentIndex() == 0;
    lblTitle->setText(services ? QStringLiteral("卡类型－＞服务分类折扣设置")
                               : QStringLiteral("卡类型－＞商品分类折扣设置"));
    gridLines->setHorizontalHeaderLabels(
        {services ? QStringLiteral("服务分类名称") : QStringLiteral("商品分类名称"),
         TCardTypeDiscounts::DiscountCaption()});
    // setItem emits cellChanged; without the flag each discount just read would be stored again.
    m_loading = true;
    m_lines.clear();
    try {
        if (currentTypeId() != 0)
            m_lines = TCardTypeDiscounts::Lines(currentTypeId(), services ? 3 : 4);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
    gridLines->setRowCount(int(m_lines.size()));
    for (int r = 0; r < m_lines.size(); ++r) {
        auto* name = new QTableWidgetItem(m_lines.at(r).categoryName);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        gridLines->setItem(r, 0, name);
        // A null discount means no setting and shows as a blank cell, which differs from a set
        // 0.00. A discount of 0.8 shows as "0.80".
        const QVariant d = m_lines.at(r).discount;
        gridLines->setItem(
            r, 1, new QTableWidgetItem(d.isNull() ? QString() : QString::number(d.toDouble(), 'f', 2)));
    }
    m_loading = false;
}

void TfrmMemberCardTypeDiscountSet::lineEdited(int row, int column)
{
    if (m_loading || column != 1)
        return;
    SetDiscountText(row, gridLines->item(row, 1)->text());
}

void TfrmMemberCardTypeDiscountSet::SetDiscountText(int line, const QString& text)
{
    if (line < 0 || line >= m_lines.size())
        return;
    // A reference into m_lines, so an accepted discount is kept there as well as stored.
    TCategoryDiscountLine& l = m_lines[line];
    try {
        // A refused text leaves the line and its stored setting as they were.
        l.discount = TCardTypeDiscounts::TypedDiscount(text);
        TCardTypeDiscounts::StoreCategoryDiscount(currentTypeId(), l);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
    // The cell is rewritten from the line after success and failure alike: 0.8 typed becomes
    // "0.80", and a text refused by TypedDiscount gives way to the former value. The flag stops
    // this setText from coming back through lineEdited.
    m_loading = true;
    gridLines->item(line, 1)->setText(l.discount.isNull() ? QString()
                                                          : QString::number(l.discount.toDouble(), 'f', 2));
    m_loading = false;
}

// A row of -1 (nothing current) or a line without a setting returns before the question. Clearing
// then takes the same path as blanking the cell by hand.
void TfrmMemberCardTypeDiscountSet::ClearLine(int line)
{
    if (line < 0 || line >= m_lines.size() || m_lines.at(line).discount.isNull())
        return;
    if (Messenger().askTitled(QStringLiteral("提示"), QStringLiteral("是否要清除设置?"),
                              IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    SetDiscountText(line, QString());
}

// No list and an empty list differ: without a list the dialog reads the types itself, with an
// empty one it shows none.
void TfrmMemberCardTypeDiscountSet::ShowDiscounts(const std::optional<QStringList>& cardTypes)
{
    TfrmMemberCardTypeDiscountSet w(cardTypes ? &*cardTypes : nullptr);
    w.exec();
}
