#pragma once

#include <QDialog>

class QPushButton;
class QStandardItemModel;
class QTableView;
class Tfram_MemberCardNO;

// The read-only bill history of a card number: the cards that hold the
// number now (upper grid) and the bills of the selected card (lower grid),
// with the reprint of a receipt. The top-up and the withdrawal windows
// differ in their bills, their receipt and their print setting.
class TCardBillHistoryWindow : public QDialog
{
    Q_OBJECT
public:
    void btnFindClick();
    void dxMD_MemberCardAfterScroll();
    void btnPrintClick();

    QStandardItemModel* Cards() const { return m_cards; }
    QStandardItemModel* Bills() const { return m_bills; }
    // The selected card's id and the selected bill's id (0 for none).
    int CurrentCardId() const;
    int CurrentBillId() const;

    Tfram_MemberCardNO* fram_MemberCardNO1 = nullptr;
    QPushButton* btnFind = nullptr;
    QPushButton* btnPrint = nullptr;
    QTableView* CardGrid = nullptr;
    QTableView* BillGrid = nullptr;

protected:
    struct TKind
    {
        const char* objectName;
        QString caption;
        int receiptKind;
        QString noBillsMessage;
    };
    TCardBillHistoryWindow(const TKind& kind, const QString& cardNo, QWidget* parent);
    // Fills the lower grid for the card and names its columns.
    virtual void loadBills(int cardId) = 0;
    virtual int printMode() const = 0;
    QWidget* ButtonBar() const { return m_buttonBar; }
    void showEvent(QShowEvent* event) override;

    QStandardItemModel* m_cards;
    QStandardItemModel* m_bills;

private:
    TKind m_kind;
    QString m_initialCardNo;
    QWidget* m_buttonBar = nullptr;
    bool m_shown = false;
};
