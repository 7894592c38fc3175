/*
 * Reads and rewrites which modules stand on an operator's work desk, and finds and stores the desk
 * background picture and its settings. SaveDeskModules replaces the user's whole set of marks,
 * which LoadMyDesk and LoadDeskModules then read back from the rights table. A failed statement in
 * these three raises an error instead of returning a partial result. For the background,
 * FindPicture matches a stored file name against the entries of ListPictures, splitting names the
 * same way, and WriteBackground updates the registry key first and the running program second.
 */
#include "shell/DeskData.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Registry.h"
#include "core/TransactionGuard.h"
#include "shell/DMBasicDataPurview.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// A statement that failed to prepare also fails here, because exec then returns false, so the
// callers need no check after prepare.
void execOrRaiseDeskData(QSqlQuery& q)
{
    if (!q.exec())
        RaiseError(q.lastError().text());
}

} // namespace

QList<TDeskData::TModule> TDeskData::LoadMyDesk(const QSqlDatabase& db, int userId,
                                                const std::function<bool(int)>& isAvailable)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("Select A.* From BasicData_Purview A,BasicData_UserPurview B\n"
                             "Where B.intUserID= :UserID\n"
                             "And A.bitIsHide=0\n"
                             "And A.intID=B.intPurviewID\n"
                             "And bitWorkDesk<>0\n"
                             "Order By A.vhrCode, A.intID"));
    q.bindValue(QStringLiteral(":UserID"), userId);
    execOrRaiseDeskData(q);
    QList<TModule> result;
    while (q.next()) {
        const int id = q.value(QStringLiteral("intID")).toInt();
        const QString name = q.value(QStringLiteral("vhrName")).toString();
        const bool available = isAvailable ? isAvailable(id) : TDMBasicDataPurview::IsAvailable(id);
        // A null bitInSide reads as 0 and therefore keeps the module in the list.
        if (available && !name.isEmpty() && q.value(QStringLiteral("bitInSide")).toInt() == 0)
            result.append({id, name});
    }
    return result;
}

void TDeskData::LoadDeskModules(const QSqlDatabase& db, int userId, QList<TModule>& loaded,
                                QList<TModule>& unloaded)
{
    // Cleared before the query, so a raised error leaves both lists empty and not filled with an
    // earlier user's modules.
    loaded.clear();
    unloaded.clear();
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("Select A.*,B.vhrName,B.intParentID From BasicData_UserPurview A,BasicData_Purview B "
                       "Where B.bitIsHide=0 And A.intPurviewID=B.intID And A.intUserID=:UserID "
                       "And A.bitRefuse=0 Order By B.vhrCode, B.intID"));
    q.bindValue(QStringLiteral(":UserID"), userId);
    execOrRaiseDeskData(q);
    while (q.next()) {
        const TModule m{q.value(QStringLiteral("intPurviewID")).toInt(),
                        q.value(QStringLiteral("vhrName")).toString()};
        (q.value(QStringLiteral("bitWorkDesk")).toInt() != 0 ? loaded : unloaded).append(m);
    }
}

// The ids are the complete new set: with {5, 9}, a module 7 marked before loses its mark. An id
// without a rights row for this user changes no row and raises nothing, and an empty list leaves
// the desk empty.
void TDeskData::SaveDeskModules(const QSqlDatabase& db, int userId, const QList<int>& ids)
{
    TransactionGuard guard(db);
    QSqlQuery clear(db);
    clear.prepare(QStringLiteral("Update BasicData_UserPurview Set bitWorkDesk=0 Where intUserID=:UserID"));
    clear.bindValue(QStringLiteral(":UserID"), userId);
    execOrRaiseDeskData(clear);
    QSqlQuery mark(db);
    mark.prepare(QStringLiteral("Update BasicData_UserPurview Set bitWorkDesk=1 "
                                "Where intUserID=:UserID And intPurviewID=:PurviewID"));
    for (int id : ids) {
        mark.bindValue(QStringLiteral(":UserID"), userId);
        mark.bindValue(QStringLiteral(":PurviewID"), id);
        execOrRaiseDeskData(mark);
    }
    guard.commit();
}

QString TDeskData::BackgroundFolder()
{
    const QString folder = TDMSys::GetAppPath() + QStringLiteral("BackGround/");
    QDir().mkpath(folder);
    return folder;
}

QList<TDeskData::TPicture> TDeskData::ListPictures()
{
    const QDir dir(BackgroundFolder());
    QList<TPicture> result;
    for (const char* pattern : {"*.jpg", "*.jpeg", "*.bmp", "*.gif", "*.swf"}) {
        const QStringList files = dir.entryList({QLatin1String(pattern)}, QDir::Files, QDir::Name);
        for (const QString& f : files) {
            // The caption ends at the first dot and the extension starts at the last, so
            // "sea.old.jpg" gives "sea" and ".jpg".
            const int firstDot = int(f.indexOf(QLatin1Char('.')));
            const int lastDot = int(f.lastIndexOf(QLatin1Char('.')));
            result.append({f.left(firstDot), f.mid(lastDot), f});
        }
    }
    return result;
}

// The extension is compared without regard to case, the caption exactly. The first match wins, and
// a name without a dot is all caption with an empty extension.
int TDeskData::FindPicture(const QList<TPicture>& pictures, const QString& storedFile)
{
    const int firstDot = int(storedFile.indexOf(QLatin1Char('.')));
    const int lastDot = int(storedFile.lastIndexOf(QLatin1Char('.')));
    const QString caption = firstDot < 0 ? storedFile : storedFile.left(firstDot);
    const QString ext = lastDot < 0 ? QString() : storedFile.mid(lastDot);
    for (int i = 0; i < pictures.size(); ++i) {
        if (pictures[i].Caption == caption && pictures[i].Extension.compare(ext, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TDeskData::WriteBackground(const TBackground& bg)
{
    const auto key = Registry::OpenNorvKey();
    key->setValue(QStringLiteral("BgShow"), bg.Show ? 1 : 0);
    if (!bg.PicFile.isEmpty())
        key->setValue(QStringLiteral("BgPicFile"), bg.PicFile);
    key->setValue(QStringLiteral("BgPos"), bg.Pos);
    key->setValue(QStringLiteral("BgColor"), bg.Color);
    key->sync();
    // DMSys may be null; the values are then only in the key.
    if (DMSys) {
        DMSys->SetBgShow(bg.Show);
        if (!bg.PicFile.isEmpty())
            DMSys->SetBgPicFile(bg.PicFile);
        DMSys->SetBgPos(bg.Pos);
        DMSys->SetBgColor(bg.Color);
    }
}
