// Announcements of the system data module: what changed, after it commits.
#include "core/DMSys.h"

#include "core/TransactionGuard.h"

void TDMSys::AnnounceSettingChanged(const QSqlDatabase& db, int id)
{
    TransactionGuard::afterCommit(
        db,
        [id] {
            // The global is read when the callback runs, not when it is registered, so if the
            // module is gone by then nothing is emitted.
            if (DMSys)
                emit DMSys->SettingChanged(id);
        },
        QStringLiteral("DMSys/setting/%1").arg(id));
}

void TDMSys::AnnounceUserChanged(const QSqlDatabase& db, int userId)
{
    // The text carries the id, so user 11 gives DMSys/user/11, distinct from a setting with that
    // number.
    TransactionGuard::afterCommit(
        db,
        [userId] {
            if (DMSys)
                emit DMSys->UserChanged(userId);
        },
        QStringLiteral("DMSys/user/%1").arg(userId));
}
