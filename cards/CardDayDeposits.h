#pragma once

#include "core/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QStandardItemModel;

// The card top-ups and withdrawals of one business day, and the change of
// a top-up's pay mode afterwards. A top-up belongs to the day of its bill
// date (its creation time when it has none), a withdrawal likewise.
class TCardDayDeposits
{
public:
    enum RowType
    {
        TopUpRow = 1,
        WithdrawalRow = 2
    };
    // intType, intDetailID, intPayDetailID, intCardDetailID, intCardID,
    // intMemberID, vhrCardNo, vhrCardType, vhrMemberName, vhrBillCode,
    // dtmTime, dtmBillDate, decInMoney, decInFundMoney, intPayMode,
    // decOutMoney.
    static QStringList Fields();
    // Empties the table and lists the day's rows, newest first.
    static void Load(const QSqlDatabase& db, const QDate& day, QStandardItemModel* table);

    // Changes the pay mode of a top-up row (fields as Fields()): leaving
    // member credit takes its charge back, choosing it charges the owner's
    // credit account with the money paid, as a top-up paid by credit does.
    // The pay line is queued for upload (UploadQueue) in the same unit.
    // Raises "当前记录不是存款记录" for another row, and refuses a top-up
    // without a pay line.
    static void ChangePayMode(const QVariantMap& row, int newPayMode);
    // The day a change refreshes: the row's bill date, else the business
    // date of its time.
    static QDate ChangedDay(const QVariantMap& row);

    // The upload queue a changed pay line is handed to (the connection of
    // the change's unit, registry name, GUID, key id, action 1 insert/update
    // or 2 delete, update-correspondence flag); it raises when the entry
    // cannot be written. Installed by the start-up, nothing is queued
    // without it.
    using TEnqueueRecord =
        std::function<void(const QSqlDatabase& db, const QString& table, const QString& guid, int keyId,
                           int action, bool updateCorrespondence)>;
    static TEnqueueRecord& UploadQueue();
};
