#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// One entry of a customer's photo log: a dated photo (thumbnail and full
// photo in the image folder) with a short remark.
struct TMemberImageLogEntry
{
    int ID = 0;
    int ShopID = 0;
    int MemberID = 0;
    QString MemberName;
    QDateTime RegDate;
    QString CreateMan;
    QDateTime CreateTime;
    QString EditMan;
    QDateTime EditTime;
    int HasImage = 0;
    QString MainImage;
    QString SketchImage;
    QString ImageRemark;
};

// The rows of Member_Log.
class TMemberImageLog
{
public:
    TMemberImageLog() = delete;

    // The member's entries in stored order, with the member's name.
    static QList<TMemberImageLogEntry> Load(int memberId);
    // Writes the entry for the member: updates the row of its ID when there
    // is one, else appends a row. Returns the row's id.
    static int Write(int memberId, const TMemberImageLogEntry& entry);
    static void Delete(int id);
};
