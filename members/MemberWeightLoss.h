#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

// The slimming file of a customer (Member_Info_WeightLoss), one row a
// member: measurements, texts and the ticked methods as an id list.
class TMemberWeightLoss
{
public:
    TMemberWeightLoss() = delete;

    // The number columns with their captions and units, in form order.
    struct Field
    {
        const char* Column;
        const char* Caption;
        const char* Unit;
    };
    static const QList<Field>& NumberFields();
    static const QList<Field>& TextFields();
    // The methods of the check list: id and caption.
    static const QList<std::pair<int, QString>>& Methods();

    // The stored values by column; empty (and *exists false) when the member
    // has no file.
    static QHash<QString, QVariant> Load(int memberId, bool* exists = nullptr);
    // Creates or replaces the member's row.
    static void Save(int memberId, const QHash<QString, QVariant>& values);
    static void Delete(int memberId);
};
