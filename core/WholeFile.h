#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Files written whole or not at all. The bytes go to a new file beside the
// file first, every write checked, synced to the disk and its size checked
// again; only then does the new file take the file's name (a rename, so
// that the old file stays whole until the new one is). A failure (a full
// disk, no right to write) leaves the old file as it was and no temporary
// file behind. The reasons are the system's words ("磁盘空间不足").
namespace WholeFile {

// False with the reason when the file cannot be written.
bool Write(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);

// Reads a file whole when it is an ordinary file of at most maxBytes; false
// with the reason otherwise ("不是文件" for a folder, a pipe or a device,
// which are never opened; "文件超过…KB"). A file that grows while it is
// read is cut off at maxBytes + 1 and refused the same.
bool Read(const QString& fileName, qint64 maxBytes, QByteArray& bytes, QString* error = nullptr);

// The reason of a failed file operation, from the system's error number.
QString ReasonOf(int errorNumber);

// Several files that take their names together (the pages of a picture
// export): each is written beside its place when it is added, so that only
// one is held in memory; Commit puts every one in its place, and when one
// cannot take its name it puts back the files they replaced. What was not
// committed is removed when the set goes.
class TSet
{
public:
    TSet() = default;
    ~TSet();
    TSet(const TSet&) = delete;
    TSet& operator=(const TSet&) = delete;

    // False with the reason when the file cannot be written beside its
    // place; the set is then dropped.
    bool Add(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);
    // False with the file that failed and the reason; the old files are
    // then as they were and the new ones gone.
    bool Commit(QString* failedFile = nullptr, QString* error = nullptr);

private:
    struct TEntry
    {
        QString fileName;
        QString written; // beside the file, until it takes its name
        QString kept;    // the old file under a second name, while committing
        bool keptAsLink = false;
        bool placed = false;
    };
    void drop();

    QList<TEntry> m_entries;
};

} // namespace WholeFile
