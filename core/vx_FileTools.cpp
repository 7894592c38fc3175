/*
 * Splits and joins paths purely as text, accepting either slash as separator, and deletes files
 * through QFile. Only the deletion touches the disk.
 */
#include "core/vx_FileTools.h"

#include <QFile>

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

qsizetype lastSeparator(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isSeparator(path.at(i)))
            return i;
    return -1;
}

} // namespace

void Tvx_FileTools::SplitPath(const QString& path, QString& folder, QString& name, QString& extension)
{
    const qsizetype sep = lastSeparator(path);
    folder = sep >= 0 ? path.left(sep) : QString();
    // Without a separator sep is -1, so this takes the whole path.
    const QString file = path.mid(sep + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // Only the last dot counts: "b.tar.gz" gives "b.tar" and ".gz", while ".cfg" gives an empty
    // name and the extension ".cfg".
    if (dot >= 0) {
        name = file.left(dot);
        extension = file.mid(dot);
    } else {
        name = file;
        extension.clear();
    }
}

QString Tvx_FileTools::JoinPath(const QString& folder, const QString& fileName)
{
    if (folder.isEmpty())
        return fileName;
    if (fileName.isEmpty())
        return QString();
    const QString name = isSeparator(fileName.front()) ? fileName.mid(1) : fileName;
    if (isSeparator(folder.back()))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

bool Tvx_FileTools::DeleteFile(const QString& path)
{
    return !path.isEmpty() && QFile::remove(path);
}
