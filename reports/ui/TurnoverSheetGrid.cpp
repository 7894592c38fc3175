/*
 * Shows a column model as a frozen, banded grid with a footer, and supplies the connection and
 * error handling of the sheet windows. A change of fields in the model sets up the columns again,
 * and a model reset recomputes the footer. The footer is refreshed only while it is not hidden, so
 * showing it fills it first.
 */
#include "reports/ui/TurnoverSheetGrid.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/dm_Common.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/GridColumnKind.h"
#include "core/ui/GridFooter.h"
#include "reports/TurnoverColumnModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

// The model is used right away and is not owned: it must not be null and must outlive the grid.
TTurnoverSheetGrid::TTurnoverSheetGrid(TTurnoverColumnModel* model, int frozenColumns, QWidget* parent)
    : QWidget(parent), m_model(model), m_frozen(frozenColumns)
{
    m_view = new QTableView(this);
    m_view->setHorizontalHeader(new TBandedHeaderView(m_view));
    m_view->setModel(model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->verticalHeader()->hide();
    m_footer = new TGridFooter(m_view, this);
    m_footer->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    connect(model, &TTurnoverColumnModel::FieldsChanged, this, &TTurnoverSheetGrid::applyColumns);
    // isHidden tells whether the footer itself was hidden, not whether it is on screen, so sums
    // are also kept up before the window is shown.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (!m_footer->isHidden())
            UpdateFooter();
    });
    // Comes last because it needs the view and the footer.
    applyColumns();
}

// Runs again at each change of fields and sets the widths anew, so widths dragged by hand are lost
// then.
void TTurnoverSheetGrid::applyColumns()
{
    // Kinds belong to column numbers, and those may now stand for other fields.
    GridColumns::ClearKinds(m_view);
    const QFontMetrics fm = m_view->fontMetrics();
    const int digit = fm.horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < m_model->FieldCount(); ++c) {
        const TSheetField& f = m_model->Field(c);
        m_view->setColumnHidden(c, f.hidden);
        GridColumns::SetKind(m_view, c,
                             f.kind == TSheetFieldKind::Money   ? TColumnKind::Money
                             : f.kind == TSheetFieldKind::Count ? TColumnKind::Count
                                                                : TColumnKind::Text);
        // The lowest title level decides the width: "a|b" is measured as "b".
        const QString leaf = f.title.section(QLatin1Char('|'), -1);
        int width = fm.horizontalAdvance(leaf) + 12;
        // Room for 4 digits in a count and 8 in a sum, plus 12 pixels. With digits 7 pixels wide
        // that is at least 40 and 68; a longer title widens the column.
        if (f.kind == TSheetFieldKind::Count)
            width = std::max(width, digit * 4 + 12);
        else if (f.kind == TSheetFieldKind::Money)
            width = std::max(width, digit * 8 + 12);
        else
            width = std::max(width, fm.horizontalAdvance(QStringLiteral("汉字汉字汉")) + 12);
        m_view->setColumnWidth(c, width);
    }
    // Freezing needs at least one column left to scroll: with 2 to freeze and 2 fields, none is
    // frozen.
    SetGridFrozenCols(m_view, m_model->FieldCount() > m_frozen ? m_frozen : 0);
    if (!m_footer->isHidden())
        UpdateFooter();
}

void TTurnoverSheetGrid::SetFooterCaption(const QString& fieldName, const QString& caption)
{
    // Keyed in lower case, as UpdateFooter looks it up. The caption appears at the next footer
    // update.
    m_captions.insert(fieldName.toLower(), caption);
}

void TTurnoverSheetGrid::UpdateFooter()
{
    m_footer->Clear();
    for (int c = 0; c < m_model->FieldCount(); ++c) {
        const TSheetField& f = m_model->Field(c);
        const auto caption = m_captions.constFind(f.name.toLower());
        // A fixed caption takes the place of the field's sum.
        m_footer->SetText(c, caption != m_captions.cend() ? *caption : m_model->SumText(c));
    }
}

void TTurnoverSheetGrid::SetFooterVisible(bool visible)
{
    if (visible)
        UpdateFooter();
    m_footer->setVisible(visible);
}

QSqlDatabase TurnoverSheetConnection(const QSqlDatabase& given)
{
    // Valid means that the connection has a driver, not that it is open.
    if (given.isValid())
        return given;
    if (!dm_Common)
        RaiseError(QStringLiteral("数据模块尚未建立"));
    return dm_Common->Connection();
}

// Catches what derives from std::exception; anything else passes through to the caller.
void RunTurnoverSheetCommand(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
}
