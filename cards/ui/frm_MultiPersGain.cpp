/*
 * Edits the commission roles in a grid with one row per role: the role, a combo box for the
 * employee and six value cells, of which one pair is shown at a time. The data lives in m_rows,
 * and the grid is only a picture of it: an edit goes to m_rows first, and showRow then redraws the
 * row from what was stored. The m_filling flag keeps the program's own cell writes from being
 * taken for edits. The settings are to be made before LoadRoles, which creates the rows that the
 * cell methods need, and EmitEmployeeGains passes the results on through the owner's callback.
 */
#include "cards/ui/frm_MultiPersGain.h"

#include "core/Conversion.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// "#.##": up to two decimals, no trailing zeros, nothing for 0.
QString shownNumber(const std::optional<double>& v)
{
    // A missing value and a stored 0 look the same in the grid: both give an empty cell.
    if (!v || *v == 0)
        return QString();
    // 12.5 is first written as "12.50" and then trimmed to "12.5".
    return TrimmedNumberText(QString::number(*v, 'f', 2));
}

} // namespace

Tfrm_MultiPersGain::Tfrm_MultiPersGain(QWidget* parent) : QWidget(parent)
{
    m_grid = new QTableWidget(0, 8, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("提成人员\n角色"), QStringLiteral("提成人员\n员工"),
                                       QStringLiteral("提成比率\n%"), QStringLiteral("提成比率\n固定"),
                                       QStringLiteral("成本率\n%"), QStringLiteral("成本率\n固定"),
                                       QStringLiteral("业绩率\n%"), QStringLiteral("业绩率\n金额")});
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setColumnWidth(0, 72);
    m_grid->setColumnWidth(1, 120);
    for (int c = 2; c < 8; ++c)
        m_grid->setColumnWidth(c, 56);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    m_switchBar = new QWidget(this);
    m_switch = new QButtonGroup(this);
    auto* bar = new QHBoxLayout(m_switchBar);
    bar->setContentsMargins(0, 0, 0, 0);
    const QStringList views = {QStringLiteral("提成率"), QStringLiteral("成本率"), QStringLiteral("业绩率")};
    for (int i = 0; i < views.size(); ++i) {
        auto* button = new QRadioButton(views.at(i), m_switchBar);
        // The button ids run from 1 to 3 so that they can be used directly as m_viewMode.
        m_switch->addButton(button, i + 1);
        bar->addWidget(button);
    }
    bar->addStretch();
    // Checking the button in code does not emit idClicked, so this only matches the initial
    // m_viewMode of 1.
    m_switch->button(1)->setChecked(true);
    // The bar stays hidden until LoadRoles applies the owner's setting.
    m_switchBar->setVisible(false);
    connect(m_switch, &QButtonGroup::idClicked, this, [this](int id) {
        m_viewMode = id;
        ShowValueColumns();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_switchBar);

    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged also fires when the program sets a text or a colour. Without the flag,
        // showRow would start an edit for each cell it draws. Columns 0 and 1 hold the role and
        // the employee, so value 0 sits in column 2.
        if (m_filling || item->column() < 2)
            return;
        EditCell(item->row(), TMultiPersGainRows::Value(item->column() - 2), item->text());
    });
}

void Tfrm_MultiPersGain::SetOnGetEmployeeGain(TMultiPersGainRows::GetEmployeeGain callback)
{
    m_rows.OnGetEmployeeGain = std::move(callback);
}

void Tfrm_MultiPersGain::SetOnGetEmployeeGainFull(TMultiPersGainRows::GetEmployeeGainFull callback)
{
    m_rows.OnGetEmployeeGainFull = std::move(callback);
}

void Tfrm_MultiPersGain::SetOnEmitGain(TMultiPersGainRows::EmitGain callback)
{
    m_rows.OnEmitGain = std::move(callback);
}

void Tfrm_MultiPersGain::FillEmployeePickList()
{
    m_employees.clear();
    // Without the data module the list stays empty, and the combo boxes offer just the blank
    // entry.
    if (!dm_DAO)
        return;
    TPickList list;
    dm_DAO->FillEmployeeList(list, 0);
    for (int i = 0; i < list.count(); ++i)
        m_employees.append({list.textAt(i), list.idAt(i)});
}

void Tfrm_MultiPersGain::LoadRoles(const QStringList* lines)
{
    // The employees must be read first, because showRows copies them into the combo boxes and
    // selects each row's employee there.
    FillEmployeePickList();
    m_rows.LoadRoles(lines);
    showRows();
    ShowValueColumns();
    m_switchBar->setVisible(m_showViewSwitch);
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 1);
}

void Tfrm_MultiPersGain::ApplyLines(const QStringList& lines)
{
    // A failure is shown to the operator and goes no further. The grid is redrawn in either case,
    // so it matches whatever m_rows holds afterwards.
    try {
        m_rows.ApplyLines(lines);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    showRows();
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 1);
}

void Tfrm_MultiPersGain::EmitEmployeeGains()
{
    m_grid->setUpdatesEnabled(false);
    try {
        m_rows.EmitEmployeeGains();
    } catch (...) {
        // Painting has to be switched on again before the error goes to the caller, or the grid
        // would stay frozen. Unlike ApplyLines, this method leaves the handling to the owner.
        m_grid->setUpdatesEnabled(true);
        throw;
    }
    m_grid->setUpdatesEnabled(true);
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 1);
}

void Tfrm_MultiPersGain::ShowValueColumns()
{
    for (int v = 0; v < TMultiPersGainRows::ValueCount; ++v) {
        // Two neighbouring values form one view: value 3 gives 3 / 2 + 1 = 2, so its column 5 is
        // visible only in view mode 2, and only while values are shown at all.
        const int pair = v / 2 + 1; // 1 commission, 2 cost, 3 turnover
        m_grid->setColumnHidden(ColumnOf(TMultiPersGainRows::Value(v)), !m_showValues || pair != m_viewMode);
    }
}

QComboBox* Tfrm_MultiPersGain::EmployeeBox(int row) const
{
    return qobject_cast<QComboBox*>(m_grid->cellWidget(row, 1));
}

void Tfrm_MultiPersGain::showRows()
{
    m_filling = true;
    // Rows beyond the new count are dropped together with their combo boxes; the remaining rows
    // keep theirs.
    m_grid->setRowCount(m_rows.count());
    for (int row = 0; row < m_rows.count(); ++row) {
        auto* role = new QTableWidgetItem(m_rows.Rows().at(row).Role);
        // Without the editable and selectable flags the role can be neither changed nor selected.
        role->setFlags(Qt::ItemIsEnabled);
        role->setBackground(palette().color(QPalette::ToolTipBase));
        m_grid->setItem(row, 0, role);
        auto* box = EmployeeBox(row);
        // A combo box left from an earlier load is reused, so its signal is connected only once.
        if (!box) {
            box = new QComboBox(m_grid);
            m_grid->setCellWidget(row, 1, box);
            // activated fires for the operator's choice and not for setCurrentIndex, so showRow
            // cannot trigger it. The row is searched by the box itself at that moment instead of
            // being fixed when the box is created.
            connect(box, &QComboBox::activated, this, [this, box] {
                for (int r = 0; r < m_grid->rowCount(); ++r)
                    if (EmployeeBox(r) == box)
                        ChooseEmployee(r, box->currentData().toInt());
            });
        }
        box->clear();
        // The blank first entry carries id 0, which stands for no employee.
        box->addItem(QString(), 0);
        for (const auto& e : m_employees)
            box->addItem(e.first, e.second);
        for (int v = 0; v < TMultiPersGainRows::ValueCount; ++v) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!m_editable) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                item->setBackground(palette().color(QPalette::ToolTipBase));
            }
            // The grid takes ownership of the item and deletes the one it replaces.
            m_grid->setItem(row, ColumnOf(TMultiPersGainRows::Value(v)), item);
        }
        showRow(row);
    }
    m_filling = false;
}

void Tfrm_MultiPersGain::showRow(int row)
{
    // The flag is restored and not simply cleared: showRows calls this for each row with the flag
    // set and needs it to stay set for the items of the next row.
    const bool filling = m_filling;
    m_filling = true;
    const auto& r = m_rows.Rows().at(row);
    if (auto* box = EmployeeBox(row)) {
        // An employee who is not in the pick list shows as the blank entry, while m_rows keeps the
        // id.
        const int at = box->findData(r.EmployeeId);
        box->setCurrentIndex(at < 0 ? 0 : at);
    }
    for (int v = 0; v < TMultiPersGainRows::ValueCount; ++v) {
        const auto which = TMultiPersGainRows::Value(v);
        QTableWidgetItem* item = m_grid->item(row, ColumnOf(which));
        item->setText(shownNumber(r.Values[v]));
        item->setForeground(m_rows.IsMarked(row, which) ? QBrush(Qt::red) : palette().brush(QPalette::Text));
    }
    m_filling = filling;
}

void Tfrm_MultiPersGain::ChooseEmployee(int row, int employeeId)
{
    try {
        m_rows.SetEmployee(row, employeeId);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    // After a refused choice this puts the box back to the employee that m_rows holds.
    showRow(row);
}

bool Tfrm_MultiPersGain::EditCell(int row, TMultiPersGainRows::Value which, const QString& text)
{
    if (!m_editable)
        return false;
    // An empty text leaves this without a value, which clears the cell in m_rows.
    std::optional<double> value;
    const QString t = text.trimmed();
    bool ok = true;
    try {
        if (!t.isEmpty()) {
            double number = 0;
            ok = Conversion::TryToFloat(t, &number);
            value = number;
            // Text that is no number is refused for every value, but only the two commission
            // values bring a message. In the other four cells the old content just comes back.
            if (!ok) {
                if (which == TMultiPersGainRows::GainRate)
                    RaiseError(QStringLiteral("提成率数值有误"));
                if (which == TMultiPersGainRows::GainValue)
                    RaiseError(QStringLiteral("固定提成数值有误"));
            }
        }
        if (ok)
            m_rows.EditValue(row, which, value);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        ok = false;
    }
    // The redraw restores the stored value after a refusal and tidies an accepted one, so a typed
    // "12.50" becomes "12.5".
    showRow(row);
    return ok;
}

QString Tfrm_MultiPersGain::CellText(int row, TMultiPersGainRows::Value which) const
{
    // The row must exist in the grid, since the item is used without a check.
    return m_grid->item(row, ColumnOf(which))->text();
}

bool Tfrm_MultiPersGain::CellMarked(int row, TMultiPersGainRows::Value which) const
{
    // The mark is read back from the red text colour that showRow gives a marked cell.
    return m_grid->item(row, ColumnOf(which))->foreground().color() == QColor(Qt::red);
}
