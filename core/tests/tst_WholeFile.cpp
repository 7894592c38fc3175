// Files written whole or not at all: on a full disk the old file stays byte
// for byte and no temporary file is left; a set of files takes its names
// together or puts the old files back; the permissions and links of the
// files replaced are kept.
#include "core/WholeFile.h"

#include "core/testsupport/FullDisk.h"
#include "core/testsupport/TestFiles.h"
#include "core/testsupport/TestRegistry.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace tst_WholeFile_unit {

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

int modeOf(const QString& path)
{
    struct stat st
    {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class tst_WholeFile : public QObject
{
    Q_OBJECT
private slots:
    void replacesAndKeepsPermissionsAndLinks();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void failuresSayWhyInTheSystemsWords();
    void setPutsTheOldFilesBack();
    void setOnAFullDisk();
};

void tst_WholeFile::replacesAndKeepsPermissionsAndLinks()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    // A new file: the usual permissions, not a temporary file's.
    const mode_t mask = ::umask(022);
    QVERIFY(WholeFile::Write(file, "a=1\r\n"));
    QCOMPARE(modeOf(file), 0644);
    // A file readable by its owner only stays so.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(WholeFile::Write(file, "a=2\r\n"));
    ::umask(mask);
    QCOMPARE(TestFiles::Read(file), QByteArray("a=2\r\n"));
    QCOMPARE(modeOf(file), 0600);
    // Through a link the file it names is written; the link stays a link.
    const QString link = dir.filePath(QStringLiteral("linked.ini"));
    QVERIFY(QFile::link(file, link));
    QVERIFY(WholeFile::Write(link, "a=3\r\n"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(TestFiles::Read(file), QByteArray("a=3\r\n"));
    QCOMPARE(TestFiles::In(dir.path()),
             (QStringList{QStringLiteral("config.ini"), QStringLiteral("linked.ini")}));
}

void tst_WholeFile::fullDiskKeepsTheOldFile_data()
{
    // Small writes are where a buffered writer reports success and loses
    // them at its last flush.
    QTest::addColumn<int>("size");
    QTest::newRow("a few bytes") << 10;
    QTest::newRow("less than a buffer") << 10000;
    QTest::newRow("several megabytes") << 3 * 1024 * 1024;
}

void tst_WholeFile::fullDiskKeepsTheOldFile()
{
    QFETCH(int, size);
    TFullDisk disk;
    disk.Put(QStringLiteral("bill.pdf"), "the old export");
    disk.Fill();
    QString why;
    QVERIFY(!WholeFile::Write(disk.FilePath(QStringLiteral("bill.pdf")), QByteArray(size, 'x'), &why));
    QCOMPARE(why, QStringLiteral("磁盘空间不足"));
    QVERIFY(!WholeFile::Write(disk.FilePath(QStringLiteral("new.pdf")), QByteArray(size, 'x'), &why));
    // The old file byte for byte; nothing else there.
    const QMap<QString, QByteArray> files = disk.Files();
    QCOMPARE(files.keys(), QStringList(QStringLiteral("bill.pdf")));
    QCOMPARE(files.value(QStringLiteral("bill.pdf")), QByteArray("the old export"));
}

void tst_WholeFile::failuresSayWhyInTheSystemsWords()
{
    QTemporaryDir dir;
    QString why;
    QVERIFY(!WholeFile::Write(dir.filePath(QStringLiteral("no such folder/x.txt")), "x", &why));
    QCOMPARE(why, QStringLiteral("文件夹不存在"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.txt")));
    QVERIFY(!WholeFile::Write(dir.filePath(QStringLiteral("taken.txt")), "x", &why));
    QCOMPARE(why, QStringLiteral("已有同名的文件夹"));
    QCOMPARE(TestFiles::In(dir.path()), QStringList(QStringLiteral("taken.txt")));
}

void tst_WholeFile::setPutsTheOldFilesBack()
{
    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("bill.jpg"));
    const QString two = dir.filePath(QStringLiteral("bill_2.jpg"));
    const QString three = dir.filePath(QStringLiteral("bill_3.jpg"));
    put(one, "old page 1");
    put(three, "old page 3");
    {
        WholeFile::TSet set;
        QVERIFY(set.Add(one, "new page 1"));
        QVERIFY(set.Add(three, "new page 3"));
        QVERIFY(set.Add(two, "new page 2"));
        // Page 2's name is taken by a folder before the pages take theirs:
        // pages 1 and 3 were already in place and go back.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bill_2.jpg/inside")));
        QString failed, why;
        QVERIFY(!set.Commit(&failed, &why));
        QCOMPARE(failed, two);
        QVERIFY(!why.isEmpty());
    }
    QCOMPARE(TestFiles::Read(one), QByteArray("old page 1"));
    QCOMPARE(TestFiles::Read(three), QByteArray("old page 3"));
    QCOMPARE(TestFiles::In(dir.path()), (QStringList{QStringLiteral("bill.jpg"), QStringLiteral("bill_2.jpg"),
                                                     QStringLiteral("bill_3.jpg")}));
    // Without the folder in the way the set goes through, and a set that is
    // not committed leaves nothing.
    QVERIFY(QDir(two).removeRecursively());
    {
        WholeFile::TSet dropped;
        QVERIFY(dropped.Add(one, "dropped"));
    }
    WholeFile::TSet set;
    QVERIFY(set.Add(one, "new page 1"));
    QVERIFY(set.Add(two, "new page 2"));
    QVERIFY(set.Commit());
    QCOMPARE(TestFiles::Read(one), QByteArray("new page 1"));
    QCOMPARE(TestFiles::Read(two), QByteArray("new page 2"));
    QCOMPARE(TestFiles::Read(three), QByteArray("old page 3"));
    QCOMPARE(TestFiles::In(dir.path()), (QStringList{QStringLiteral("bill.jpg"), QStringLiteral("bill_2.jpg"),
                                                     QStringLiteral("bill_3.jpg")}));
}

void tst_WholeFile::setOnAFullDisk()
{
    TFullDisk disk;
    disk.Put(QStringLiteral("bill.bmp"), "old page 1");
    disk.Put(QStringLiteral("bill_2.bmp"), "old page 2");
    disk.Fill();
    WholeFile::TSet set;
    QString why;
    QVERIFY(!set.Add(disk.FilePath(QStringLiteral("bill.bmp")), QByteArray(5000, 'b'), &why));
    QCOMPARE(why, QStringLiteral("磁盘空间不足"));
    QVERIFY(set.Commit()); // nothing left in it
    const QMap<QString, QByteArray> files = disk.Files();
    QCOMPARE(files.keys(), (QStringList{QStringLiteral("bill.bmp"), QStringLiteral("bill_2.bmp")}));
    QCOMPARE(files.value(QStringLiteral("bill.bmp")), QByteArray("old page 1"));
    QCOMPARE(files.value(QStringLiteral("bill_2.bmp")), QByteArray("old page 2"));
}

KORVANE_TEST_MAIN(tst_WholeFile)

} // namespace tst_WholeFile_unit
#include "tst_WholeFile.moc"
