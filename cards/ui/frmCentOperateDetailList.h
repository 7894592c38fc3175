#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QStandardItemModel;
class QTableView;
class Tfram_MemberCardNO;

// "积分操作明细": the points operations of a card, optionally of one kind.
class TfrmCentOperateDetailList : public QDialog
{
    Q_OBJECT
public:
    // kind above 0 preselects it in the kind box (the filter stays off until
    // "操作方式" is ticked).
    TfrmCentOperateDetailList(const QString& cardNo, int kind, QWidget* parent = nullptr);

    static void ShowOperations(const QString& cardNo, int kind);

    // The "CardNO=…;OperateMode=…;" condition; "卡号不能为空" as the error
    // text when no number is given.
    QString BuildCondition(QString& error) const;
    // "查询": the card's operations into the grid, or the error shown.
    void Query();

    Tfram_MemberCardNO* Fram_CardNO = nullptr;
    QCheckBox* chkOperateMode = nullptr;
    QComboBox* C_CentOperateMode = nullptr;
    QTableView* Grid = nullptr;
    QStandardItemModel* Table = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shown = false;
};
