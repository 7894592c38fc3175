/*
 * Shows a caller's table model in a read-only grid with a totals line below. The constructor does
 * all the work: it attaches the model, installs a delegate for the day format and computes the
 * footer once, so later changes of the model do not reach the totals. The view does not own the
 * model, which has to outlive the dialog.
 */
#include "fm_SMSAccountDayChangeDetails.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Days as "yyyy-MM-dd".
class DayDelegateSmsChanges : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Changes only the painted text: a date with time loses its time part, and values of other
    // types keep the standard formatting.
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace

Tfm_SMSAccountDayChangeDetails::Tfm_SMSAccountDayChangeDetails(QAbstractItemModel* changes, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("短信账户日变更明细"));
    auto* main = new QVBoxLayout(this);
    m_grid = new QTableView(this);
    m_grid->setModel(changes);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->setVisible(true);
    m_grid->verticalHeader()->setToolTip(QStringLiteral("序号"));
    // The view does not take ownership of a delegate, so the grid is given as its parent.
    m_grid->setItemDelegate(new DayDelegateSmsChanges(m_grid));
    main->addWidget(m_grid, 1);
    m_footer = new QLabel(this);
    main->addWidget(m_footer);
    // Without a model the grid and the footer stay empty.
    if (changes) {
        const int rows = changes->rowCount();
        QStringList parts{QStringLiteral("序号：%1").arg(rows)};
        // The first column is the day; the others are summed.
        for (int c = 1; c < changes->columnCount(); ++c) {
            // Text that is not a number counts as 0 in the sum.
            double sum = 0;
            for (int r = 0; r < rows; ++r)
                sum += changes->index(r, c).data().toDouble();
            // Both values go into one arg() call, so a percent sign in a header cannot be taken
            // for a placeholder. Column 3 gets two decimals and the others none: 12.5 reads 12.50
            // there, while a sum of 7 elsewhere reads 7.
            parts << QStringLiteral("%1：%2")
                         .arg(changes->headerData(c, Qt::Horizontal).toString(), QString::number(sum, 'f',
                                                                                                  c == 3 ? 2 : 0));
        }
        m_footer->setText(parts.join(QStringLiteral("    ")));
    }
    resize(720, 420);
}

void Tfm_SMSAccountDayChangeDetails::Execute(QAbstractItemModel* changes)
{
    Tfm_SMSAccountDayChangeDetails dialog(changes);
    dialog.exec();
}
