#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QComboBox;
class QStandardItemModel;
class QTableView;
class QWidget;

// The read-only row grids of the card money windows over an in-memory
// table, and the deposit pay-mode boxes.
namespace CardMoneyGrids {

// A grid over the table, whole rows selected, one at a time.
QTableView* NewGrid(QWidget* parent, QStandardItemModel* table, const char* objectName);
// Shows the fields in the given order under their captions ("band|title"
// for a banded title) and hides every other column.
void ShowColumns(QTableView* grid, const QList<QPair<QString, QString>>& fieldCaptions);
// The deposit pay modes (现金, 银行卡, 会员挂帐, 免单, 优惠券) with their
// codes; the first selected.
void FillDepositPayModes(QComboBox* box);
int PayModeOf(const QComboBox* box);
void SelectPayMode(QComboBox* box, int payMode);

} // namespace CardMoneyGrids
