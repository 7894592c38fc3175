#pragma once

#include "sales/UnionBills.h"

#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The union bills dialog (合入本单的帐单): the bills merged into the bill on
// screen, the unsettled bills that may join it, moves between the two lists
// and an empty bill made on the spot. Moves stay in the dialog until "确定
// 保存"; an empty bill is stored at once and removed again only when the
// user says so at closing.
class Tfm_UnionBillOperate : public QDialog
{
    Q_OBJECT
public:
    // Supplies a new bill code and a new extra code.
    using TCodeCallback = std::function<void(QString& billCode, QString& addCode)>;

    enum TResult
    {
        Unchanged,
        // Confirming changed at least one link.
        Changed,
        // The parent bill itself changed on another workstation (deleted,
        // settled, voided, audited or merged): the caller shows it as it
        // is now stored.
        BillChanged
    };

    // Shows the dialog modally for the parent bill. Without a connection
    // the main one is used.
    static TResult ShowUnion(const QSqlDatabase& db, int parentBillId, TCodeCallback codes,
                             const QString& operatorName, int operatorId, bool readOnly);

    Tfm_UnionBillOperate(const QSqlDatabase& db, int parentBillId, TCodeCallback codes,
                         const QString& operatorName, int operatorId, bool readOnly,
                         QWidget* parent = nullptr);

    void LoadLists();
    // The merged bills and the candidates as now stored.
    void LoadLinks();
    void LoadCandidates();

    QTableView* MergedGrid() const { return m_mergedGrid; }
    QTableView* CandidateGrid() const { return m_candidateGrid; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* ExcludeButton() const { return m_exclude; }
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* AddEmptyButton() const { return m_addEmpty; }
    QCheckBox* LastDayCheck() const { return m_lastDay; }
    QLineEdit* EmptyBillCode() const { return m_emptyCode; }
    QLineEdit* EmptyAddCode() const { return m_emptyAddCode; }
    QComboBox* BuyerKind() const { return m_buyerKind; }
    QLabel* MergedCount() const { return m_mergedCount; }
    QLabel* CandidateCount() const { return m_candidateCount; }
    // Bill codes of the two lists, top to bottom.
    QStringList MergedCodes() const;
    QStringList CandidateCodes() const;
    bool LinksChanged() const { return m_changed; }

private:
    void updateButtons();
    void addBill();
    void excludeBill();
    void saveSetting();
    // After a confirm refused because another workstation changed what it
    // was based on: closes the dialog when the parent changed, else shows
    // the lists as now stored.
    void showStored();
    void addEmptyBill();
    void nextCodes();
    // After the dialog closed: offers to remove the empty bills made in it
    // when nothing was confirmed.
    void offerEmptyBillRemoval();

    TUnionBills m_data;
    int m_parentBillId;
    TCodeCallback m_codes;
    QString m_operatorName;
    int m_operatorId;
    bool m_readOnly;
    bool m_candidatesOpen = false;
    bool m_changed = false;
    bool m_billChanged = false;
    QList<TUnionBills::TBill> m_mergedBefore;
    QList<int> m_emptyBills;

    QStandardItemModel* m_merged;
    QStandardItemModel* m_candidates;
    QTableView* m_mergedGrid;
    QTableView* m_candidateGrid;
    QPushButton* m_add;
    QPushButton* m_exclude;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_addEmpty;
    QCheckBox* m_lastDay;
    QLineEdit* m_emptyCode;
    QLineEdit* m_emptyAddCode;
    QComboBox* m_buyerKind;
    QLabel* m_mergedCount;
    QLabel* m_candidateCount;
};
