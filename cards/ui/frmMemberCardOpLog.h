#pragma once

#include "cards/CardStatusLogs.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TGridFooter;
class Tfram_MemberCardNO;

// "会员卡操作记录" (window 317): card issues and status changes by kind,
// card type, card number and date. Read only.
class TfrmMemberCardOpLog : public QDialog
{
    Q_OBJECT
public:
    enum
    {
        WindowId = 317
    };
    static void ShowMemberCardOpLog(QWidget* parent = nullptr);

    explicit TfrmMemberCardOpLog(QWidget* parent = nullptr);

    // "查询": reads the rows of the filter into the grid.
    void btnFindClick();

    QComboBox* C_OpType = nullptr;
    QComboBox* C_CardType = nullptr;
    Tfram_MemberCardNO* fram_MemberCardNO1 = nullptr;
    QCheckBox* C_Date = nullptr;
    QDateEdit* C_SDate = nullptr;
    QDateEdit* C_EDate = nullptr;
    QPushButton* btnFind = nullptr;
    // "导出Excel": the rows as shown, to a file of the chosen format.
    QPushButton* btnExport = nullptr;
    QTableView* DBGridEh1 = nullptr;
    TGridFooter* Footer = nullptr;
    QStandardItemModel* Model() const { return m_model; }

private:
    void captionFromKind();

    QStandardItemModel* m_model = nullptr;
};
