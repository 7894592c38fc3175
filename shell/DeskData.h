#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// What the work desk and its settings dialog read and store: the operator's
// own desk modules in the rights table, and the desk background values of
// the "Software\Norv" key, which the system data module also holds.
class TDeskData
{
public:
    TDeskData() = delete;

    struct TModule
    {
        int Id = 0;
        QString Name;
    };

    // The modules marked for the user's desk, in menu order, without those
    // this installation does not offer, those without a name and the inside
    // ones. The availability rule of the purview module unless given.
    static QList<TModule> LoadMyDesk(const QSqlDatabase& db, int userId,
                                     const std::function<bool(int)>& isAvailable = {});
    // The user's allowed, not hidden modules: marked ones to loaded, the
    // others to unloaded.
    static void LoadDeskModules(const QSqlDatabase& db, int userId, QList<TModule>& loaded,
                                QList<TModule>& unloaded);
    // Clears every desk mark of the user, then marks the given modules; one
    // unit of work.
    static void SaveDeskModules(const QSqlDatabase& db, int userId, const QList<int>& ids);

    // ---- background ----
    struct TPicture
    {
        QString Caption;   // the file name up to its first "."
        QString Extension; // with its dot, as the file has it
        QString FileName;  // the whole file name
    };
    // The program folder's "BackGround/" (created when missing).
    static QString BackgroundFolder();
    // Its pictures: jpg, jpeg, bmp, gif, swf, in that order of patterns.
    static QList<TPicture> ListPictures();
    // The entry that a stored file name names: same caption and extension;
    // -1 for none.
    static int FindPicture(const QList<TPicture>& pictures, const QString& storedFile);

    struct TBackground
    {
        bool Show = false;
        QString PicFile; // empty: none chosen, left as stored
        QString Pos = QStringLiteral("-1");
        int Color = 0xFFFFFF; // red in the low byte
    };
    // Writes the values to the key and into the system data module.
    static void WriteBackground(const TBackground& bg);
};
