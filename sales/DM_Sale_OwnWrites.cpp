// The open bill follows what another window of this program writes on it:
// the bill codes given again from the desk's menu, the card's number
// exchanged at the card window. Another program's change is not followed:
// the next save refuses it, naming the other workstation.
#include "sales/DM_Sale.h"

#include "core/BatchDataSet.h"
#include "core/DAOQuery.h"
#include "sales/ISaleBillWindow.h"

#include <QPointer>
#include <QSqlRecord>

bool TDM_Sale::HoldsOneOf(const QSqlDatabase& db, const QList<TOwnRecord>& records) const
{
    if (db.connectionName() != connection().connectionName() || m_loadedBillId <= 0 || !m_loaded.IsTaken())
        return false;
    return TOwnRecord{QStringLiteral("Sale_Bill"), m_loadedBillId}.MeetsAny(records);
}

bool TDM_Sale::ReadsAsHeld(const QSqlDatabase& db)
{
    m_linesBeforeOwnWrite = linesState(m_loadedBillId, hasMergedBills(m_loadedBillId));
    m_linesBeforeOwnWrite.Take(db);
    return m_loaded.ReadsAsKnown(db);
}

void TDM_Sale::FollowOwnWrite(const QSqlDatabase& db, const QString& what)
{
    const int billId = m_loadedBillId;
    QVariantMap stored;
    {
        TDAOQuery q(db, QStringLiteral("select * from Sale_Bill where intID = :id"));
        q.bind(QStringLiteral("id"), billId);
        q.open();
        if (q.next()) {
            const QSqlRecord record = q.record();
            for (int c = 0; c < record.count(); ++c)
                stored.insert(record.fieldName(c), record.value(c));
        }
    }
    const bool shown = m_bill->IsOpen() && !m_bill->IsEmpty() &&
                       m_bill->Value(0, TBatchDataSet::KeyField()).toInt() == billId;
    // Only the bill's own row is taken: a write that went into its lines, or
    // into a field the cashier changed too, stays for the save to refuse.
    if (stored.isEmpty() || !shown || !m_linesBeforeOwnWrite.IsCurrent(db) ||
        !m_bill->StoredConflicts(0, stored).isEmpty()) {
        m_loaded.NoteOwnWrite(db, what);
        return;
    }
    TLoadedState followed = loadedState(billId, hasMergedBills(billId));
    followed.Take(db);
    QPointer<TDM_Sale> self(this);
    TransactionGuard::afterCommit(db, [self, billId, followed, stored] {
        if (!self || self->m_loadedBillId != billId)
            return;
        self->m_loaded = followed;
        TBatchDataSet* bill = self->m_bill;
        if (bill->IsOpen() && !bill->IsEmpty() && bill->Value(0, TBatchDataSet::KeyField()).toInt() == billId)
            bill->TakeStored(0, stored);
        if (self->m_window)
            self->m_window->StoredBillFollowed();
    });
}
