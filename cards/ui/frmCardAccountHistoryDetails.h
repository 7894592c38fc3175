#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QStandardItemModel;
class QTableView;

// "会员卡账户明细表": the movements of one of a card's accounts (its stored
// value, or a counted item of a package card) with the running balance.
class TfrmCardAccountHistoryDetails : public QDialog
{
    Q_OBJECT
public:
    TfrmCardAccountHistoryDetails(int cardId, const QString& cardNo, QWidget* parent = nullptr);

    static void ShowCardAccounts(int cardId, const QString& cardNo);

    // The history of the chosen account (the card's first when none is
    // listed yet); the loader's refusal is shown as a message.
    void LoadHistory();
    // Shows the three value columns of the kind: 1 money, 2 whole times,
    // 3 decimal times; any other kind shows none.
    void ShowAccountColumns(int kind);
    // The model's fields, in column order.
    static QStringList Fields();

    QLabel* lbl_Info = nullptr;
    QComboBox* C_AccountSet = nullptr;
    QTableView* Grid = nullptr;
    QStandardItemModel* Table = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showTexts();

    int m_cardId;
    bool m_shown = false;
    bool m_filling = false;
};
