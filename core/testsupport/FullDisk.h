#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

// A folder on a full disk, for tests of what a write does when the disk has
// no room. The folder is a small memory file system mounted for the test
// where the test may mount one (as root); elsewhere this process's writes
// into the folder fail as a full disk fails them, with "no space" (ENOSPC),
// through an interposed write(). Either way, files put there before Fill()
// are there to be replaced, and nothing written after it gets through.
class TFullDisk
{
public:
    TFullDisk();
    ~TFullDisk();
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

    QString Folder() const { return m_folder; }
    QString FilePath(const QString& name) const;
    // Whether a file system was mounted (else writes are interposed).
    bool Mounted() const { return m_mounted; }

    // Puts a file there while there is room.
    void Put(const QString& name, const QByteArray& bytes) const;
    // Fills the disk: from now on writes in the folder fail.
    void Fill();
    // The files there (the filler of a mounted disk left out), with their
    // bytes.
    QMap<QString, QByteArray> Files() const;

private:
    QTemporaryDir m_dir;
    QString m_folder;
    bool m_mounted = false;
};
