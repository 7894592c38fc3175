#pragma once

#include "cards/CardStatusLogs.h"

#include <QDialog>

class QLabel;
class QStandardItemModel;
class QTableView;

// "会员卡挂失、激活、换卡、退卡等操作记录": the status changes logged under one
// card number, newest first. It opens by itself when a lookup by number
// finds no card, so that the operator sees what became of the number.
class TfrmMemberCardManageList : public QDialog
{
    Q_OBJECT
public:
    // Shows the log of the number modally when it has rows (at most maxRows
    // when above 0); true when it was shown.
    static bool ShowCardStatusLog(const QString& cardNo, int maxRows = 0, QWidget* parent = nullptr);

    TfrmMemberCardManageList(const QString& cardNo, const QList<TCardStatusLogs::StatusRow>& rows,
                             QWidget* parent = nullptr);

    QLabel* Title() const { return lblTitle; }
    QTableView* Grid() const { return DBGridEh1; }
    QLabel* StatusBar() const { return StatusBar1; }

private:
    QLabel* lblTitle = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QLabel* StatusBar1 = nullptr;
    QStandardItemModel* m_model = nullptr;
};
