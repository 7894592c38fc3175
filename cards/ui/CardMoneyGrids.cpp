/*
 * Builds and arranges the table views of the card windows and handles their pay-mode boxes.
 * NewGrid() attaches the table, and ShowColumns() then works on the columns that table has, so it
 * must run again whenever the fields are replaced. A pay mode's code travels as the item data of
 * its entry.
 */
#include "cards/ui/CardMoneyGrids.h"

#include "core/DataSetFields.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"
#include "core/ui/BandedHeaderView.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace CardMoneyGrids {

QTableView* NewGrid(QWidget* parent, QStandardItemModel* table, const char* objectName)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(objectName));
    grid->setHorizontalHeader(new TBandedHeaderView(grid));
    grid->setModel(table);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
    return grid;
}

void ShowColumns(QTableView* grid, const QList<QPair<QString, QString>>& fieldCaptions)
{
    QAbstractItemModel* model = grid->model();
    for (int c = 0; c < model->columnCount(); ++c)
        grid->setColumnHidden(c, true);
    QHeaderView* header = grid->horizontalHeader();
    for (int i = 0; i < fieldCaptions.size(); ++i) {
        const int c = DataSetFields::fieldIndex(model, fieldCaptions.at(i).first);
        if (c < 0)
            continue;
        model->setHeaderData(c, Qt::Horizontal, fieldCaptions.at(i).second, Qt::DisplayRole);
        grid->setColumnHidden(c, false);
        // Fields are placed from left to right, so moving column 4 to position 0 and then column 2
        // to position 1 leaves the first one where it is.
        header->moveSection(header->visualIndex(c), i);
    }
}

void FillDepositPayModes(QComboBox* box)
{
    TPickList modes;
    Tdm_DAO::FillDepositPayModeList(modes);
    box->clear();
    for (int i = 0; i < modes.count(); ++i)
        box->addItem(modes.textAt(i), modes.idAt(i));
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

int PayModeOf(const QComboBox* box)
{
    // An empty box has no current data and gives 0.
    return box->currentData().toInt();
}

void SelectPayMode(QComboBox* box, int payMode)
{
    const int i = box->findData(payMode);
    // A code that is not in the list leaves the selection unchanged.
    if (i >= 0)
        box->setCurrentIndex(i);
}

} // namespace CardMoneyGrids
