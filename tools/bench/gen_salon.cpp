// Writes the database of a salon that has run for years, for the
// benchmarks.
//
//   korvane-bench-gen --dir FOLDER [--scale S] [--seed N] [--force]
//
// FOLDER is a program folder: the database goes to its Data/ as the program
// names it, made from the schema files (see SalonGenerator.h for what a
// scale holds). The same seed and scale give the same database. An existing
// database is kept unless --force.
#include "tools/bench/BenchSupport.h"
#include "tools/bench/SalonGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Bench;

namespace {

struct Options
{
    double scale = 0.001;
    std::uint64_t seed = 1;
    QString dir;
    bool force = false;
};

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--scale"))
            o.scale = next.toDouble(), ++i;
        else if (a == QLatin1String("--seed"))
            o.seed = next.toULongLong(), ++i;
        else if (a == QLatin1String("--dir"))
            o.dir = next, ++i;
        else if (a == QLatin1String("--force"))
            o.force = true;
        else
            throw std::runtime_error(
                "usage: korvane-bench-gen --dir FOLDER [--scale S] [--seed N] [--force]");
    }
    if (o.dir.isEmpty() || !(o.scale > 0) || o.scale > 10)
        throw std::runtime_error("--dir is needed and --scale must lie above 0 and up to 10");
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const Options o = parse(app.arguments());
        const QString file = QDir(o.dir).absoluteFilePath(QStringLiteral("Data/KorvaneDB.mdb"));
        if (QFileInfo::exists(file) && !o.force) {
            std::printf("%s already exists\n", qPrintable(file));
            return 0;
        }
        const auto start = Clock::now();
        GenerateSalon(file, o.scale, o.seed);
        std::printf("generated %s (scale %g, seed %llu) in %.1f s, %.1f MB\n", qPrintable(file), o.scale,
                    (unsigned long long)o.seed, msSince(start) / 1000, QFileInfo(file).size() / 1048576.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
