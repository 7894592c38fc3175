// Creates a new database in a program folder from the schema files.
//   korvane-mkdb [program-folder]
// The folder defaults to KORVANE_HOME; with neither, only the usage is
// printed. An existing database keeps its rows and gets the schema files
// it has not had yet.
#include "core/DBHelper.h"
#include "core/DbSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool help =
        args.size() > 1 && (args.at(1) == QLatin1String("-h") || args.at(1) == QLatin1String("--help"));
    if (help || args.size() > 2 || (args.size() < 2 && qEnvironmentVariableIsEmpty("KORVANE_HOME"))) {
        // Without a folder the database would land beside this tool.
        std::fprintf(help ? stdout : stderr,
                     "usage: korvane-mkdb <program-folder>\n"
                     "Creates Data/ with a new database in the program folder (default: $KORVANE_HOME).\n"
                     "An existing database gets the schema files it has not had yet.\n");
        return help ? 0 : 2;
    }
    if (args.size() > 1)
        qputenv("KORVANE_HOME", QDir(args.at(1)).absolutePath().toUtf8());
    const QString file = TDBHelper::GetDataBaseDir() + TDBHelper::GetDataBaseFileName();
    if (QFileInfo::exists(file)) {
        try {
            TDBHelper::WithFileConnection(file, false, [](QSqlDatabase& db) { DbSchema::apply(db); });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        std::printf("%s is up to date\n", qPrintable(file));
        return 0;
    }
    try {
        DbSchema::createDatabase(file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("created %s\n", qPrintable(file));
    return 0;
}
