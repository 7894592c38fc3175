#pragma once

#include "core/Money.h"
#include "core/SharedCodes.h"

#include <QList>
#include <QString>

// One card type row. Empty values of the database read as 0 here; the flags
// has... tell an empty time ratio or points rate from a 0.
struct TCardTypeRecord
{
    int id = 0;
    QString code;
    QString name;
    int saleType = 1;
    double discount = 1;
    bool hasJFRate = false;
    double jfRate = 0;
    bool hasTimeRatio = false;
    Money timeMoney;
    double timeRate = 0;
    int showNo = 0;
    QString remark;
    bool isStop = false;
    bool isWithdrawal = false;
    int lifeDays = 0;
    Money baseValue;
    double gainRote = 0;
    Money minimumMoney;
    Money openPaid; // package types: paid part of the default opening deposit
    Money openGift; // package types: gift part of the default opening deposit
};

// The card types and the rules of their money and time editor: listing,
// stopping, deleting while unused, the code of a new type, the checks and
// the save. Values are bound; database errors raise.
class TCardTypes
{
public:
    // Types in use (stopped false) or the stopped ones, by display order and
    // code.
    static QList<TCardTypeRecord> List(bool stopped);
    // False when there is no such row (the record is left empty).
    static bool Load(int id, TCardTypeRecord& record);

    // True when a card of the type exists that was not returned.
    static bool CardTypeInUse(int id);
    // Deletes the type row alone; true when exactly one row went.
    static bool DeleteCardType(int id);
    // Stops a type in use, resumes a stopped one.
    static void ToggleStop(int id);

    // A new money or time type with the editor's defaults and the code of
    // the numbering rule "会员卡类型编码" ("-1" without the rule).
    static TCardTypeRecord NewRecord(int saleType);
    static QString NextCode();

    // The editor's checks on the trimmed code and name. On a refusal the
    // message and the field to go to ("code", "name") are set.
    static bool ValidateCardType(const TCardTypeRecord& record, QString& message, QString& field);
    // Checks the time ratio of a time type ("timeMoney", "timeRate"), then
    // clears what the sale type keeps no value for, stores 1 for a discount
    // not above 0, and writes the row; a new row's id goes into the record.
    static bool SaveCardType(TCardTypeRecord& record, QString& message, QString& field);

    // Writes every column of the record (insert for id 0); the caller runs
    // the transaction.
    static void WriteRow(TCardTypeRecord& record);
};
