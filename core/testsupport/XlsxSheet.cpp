#include "core/testsupport/XlsxSheet.h"

#include <QProcess>
#include <QXmlStreamReader>

static QByteArray unzipXlsxEntry(const QString& zip, const QString& entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

static int xlsxColumnOf(const QString& ref)
{
    int c = 0;
    for (QChar ch : ref) {
        if (!ch.isLetter())
            break;
        c = c * 26 + (ch.unicode() - 'A' + 1);
    }
    return c - 1;
}

QList<QStringList> ReadXlsxSheet(const QString& path)
{
    QStringList shared;
    {
        QXmlStreamReader x(unzipXlsxEntry(path, QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                shared << current;
                inSi = false;
            }
        }
    }
    QList<QStringList> out;
    QXmlStreamReader x(unzipXlsxEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            out << QStringList();
        } else if (x.isStartElement() && x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
        } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            const int col = xlsxColumnOf(ref);
            QStringList& row = out.last();
            while (row.size() <= col)
                row << QString();
            row[col] = type == QLatin1String("s") ? shared.value(v.toInt())
                                                  : (type.isEmpty() ? QStringLiteral("#") + v : v);
        }
    }
    return out;
}
