/*
 * Checks the splitting and joining of paths as plain text, and the deletion of a file. Splitting
 * and joining take both slashes and backslashes whatever the platform, and no row needs its path
 * to exist. Only the deletion test touches the disk, inside a temporary folder that is removed
 * with its object.
 */
#include "core/vx_FileTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_vx_FileTools_unit {

class tst_vx_FileTools : public QObject
{
    Q_OBJECT

private slots:
    void splitPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        // The folder loses its closing separator, while the extension keeps its dot.
        QTest::newRow("backslashes") << "C:\\data\\photo.jpg"
                                     << "C:\\data"
                                     << "photo"
                                     << ".jpg";
        // Only a dot after the last separator starts an extension; the one in my.dir must not.
        QTest::newRow("dot in the folder only") << "C:\\my.dir\\readme"
                                                << "C:\\my.dir"
                                                << "readme"
                                                << "";
        QTest::newRow("no folder") << "readme.txt"
                                   << ""
                                   << "readme"
                                   << ".txt";
        // The last dot decides, so a.b stays together as the name.
        QTest::newRow("slashes") << "/home/shop/Images/a.b.jpg"
                                 << "/home/shop/Images"
                                 << "a.b"
                                 << ".jpg";
        // With a separator at the end, all before it is the folder, and name and extension come
        // back empty.
        QTest::newRow("folder only") << "/home/shop/"
                                     << "/home/shop"
                                     << ""
                                     << "";
    }

    void splitPath()
    {
        QFETCH(QString, path);
        // Filled beforehand so that the rows expecting empty parts prove that the call writes all
        // three outputs.
        QString folder = QStringLiteral("x"), name = QStringLiteral("x"), extension = QStringLiteral("x");
        Tvx_FileTools::SplitPath(path, folder, name, extension);
        QTEST(folder, "folder");
        QTEST(name, "name");
        QTEST(extension, "extension");
    }

    void joinPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        // One separator on each side must shrink to a single one, not double up.
        QTest::newRow("both separators") << "C:\\data\\"
                                         << "\\a.jpg"
                                         << "C:\\data\\a.jpg";
        QTest::newRow("no separator") << "/data"
                                      << "a.jpg"
                                      << "/data/a.jpg";
        QTest::newRow("folder separator") << "/data/"
                                          << "a.jpg"
                                          << "/data/a.jpg";
        QTest::newRow("name separator") << "/data"
                                        << "/a.jpg"
                                        << "/data/a.jpg";
        // No separator is added after an empty folder; that would turn a relative name into a path
        // from the root.
        QTest::newRow("empty folder") << ""
                                      << "a.jpg"
                                      << "a.jpg";
        // An empty name gives an empty path, not the folder, so a caller never takes the folder
        // itself for a file.
        QTest::newRow("empty name") << "/data"
                                    << ""
                                    << "";
    }

    void joinPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QTEST(Tvx_FileTools::JoinPath(folder, name), "path");
    }

    void deleteFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.jpg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Closed before the deletion, since Windows refuses to delete a file that is still open
        // this way.
        f.close();
        QVERIFY(Tvx_FileTools::DeleteFile(path));
        QVERIFY(!QFile::exists(path));
        // Deleting a file that is already gone returns false and does not raise.
        QVERIFY(!Tvx_FileTools::DeleteFile(path));
    }
};

KORVANE_TEST_MAIN(tst_vx_FileTools)

} // namespace tst_vx_FileTools_unit
#include "tst_vx_FileTools.moc"
