// Printing a long grid sheet: a sheet of the wage sheet's shape (year,
// month, code, a name of three characters and eleven columns of money of
// eight digits, each figure different), read from its grid, laid out and
// drawn to a PDF file on A4 through the program's grid printer, wait box
// and all. Needs no database.
//
//   korvane-bench-print [--rounds R] [--rows N,N,...] [--keep FOLDER]
//
// For each N (default 1,000 and 10,000 rows): the reading of the grid's
// shown texts, the layout and drawing of every page into the PDF file, and
// their sum, with the pages and the time per thousand rows, which stays
// the same at every N for a printer linear in its rows. Figures are medians
// of R rounds (default 3). --keep leaves the PDF files in FOLDER. Runs
// offscreen unless QT_QPA_PLATFORM says otherwise.
#include "core/ui/GridPrinter.h"
#include "core/ui/MoneyDelegate.h"
#include "tools/bench/BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Bench;

namespace {

struct Options
{
    int rounds = 3;
    QList<int> rows{1000, 10000};
    QString keep;
};

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--rounds")) {
            o.rounds = std::max(1, next.toInt());
            ++i;
        } else if (a == QLatin1String("--rows")) {
            o.rows.clear();
            for (const QString& n : next.split(QLatin1Char(','), Qt::SkipEmptyParts))
                o.rows.append(std::max(1, n.toInt()));
            ++i;
        } else if (a == QLatin1String("--keep")) {
            o.keep = next;
            ++i;
        } else {
            std::fprintf(stderr,
                         "usage: korvane-bench-print [--rounds R] [--rows N,N,...] [--keep FOLDER]\n");
            std::exit(2);
        }
    }
    return o;
}

// The wage sheet's shape, its money shown by the money delegate.
std::unique_ptr<QStandardItemModel> wageSheet(int rows)
{
    auto model = std::make_unique<QStandardItemModel>(rows, 15);
    const QStringList titles{
        QStringLiteral("年份"),     QStringLiteral("月份"),     QStringLiteral("员工编号"),
        QStringLiteral("员工姓名"), QStringLiteral("基本工资"), QStringLiteral("岗位津贴"),
        QStringLiteral("业绩提成"), QStringLiteral("卡提成"),   QStringLiteral("产品提成"),
        QStringLiteral("全勤奖"),   QStringLiteral("加班费"),   QStringLiteral("扣款"),
        QStringLiteral("社保"),     QStringLiteral("个税"),     QStringLiteral("实发工资")};
    for (int c = 0; c < titles.size(); ++c)
        model->setHeaderData(c, Qt::Horizontal, titles[c]);
    static const QString family = QStringLiteral("王李张刘陈杨赵黄周吴");
    static const QString given = QStringLiteral("丽静伟芳娜敏强磊军洋");
    Random random(7);
    for (int r = 0; r < rows; ++r) {
        model->setData(model->index(r, 0), 2025);
        model->setData(model->index(r, 1), 12);
        model->setData(model->index(r, 2), QStringLiteral("%1").arg(r + 1, 5, 10, QLatin1Char('0')));
        model->setData(model->index(r, 3),
                       QString(family[r % 10]) + given[(r / 10) % 10] + given[(r / 100) % 10]);
        for (int c = 4; c < 15; ++c)
            model->setData(model->index(r, c), 10000000.0 + double(random.next() % 8999999999ull) / 100);
    }
    return model;
}

struct Figures
{
    double readMs = 0;
    double printMs = 0;
    double totalMs = 0;
    int pages = 0;
};

Figures run(int rows, int rounds, const QString& folder)
{
    auto model = wageSheet(rows);
    QTableView grid;
    grid.setModel(model.get());
    for (int c = 4; c < 15; ++c)
        ShowMoneyColumn(&grid, c, false);
    QStringList footer{QStringLiteral("合计"), QString(), QString(), QString()};
    for (int c = 4; c < 15; ++c)
        footer << QStringLiteral("￥99,999,999,999.99");
    const TGridSheet sheet{QStringLiteral("工资表"), QStringLiteral("丽人美发店"),
                           QStringLiteral("2025年12月 全部")};
    std::vector<double> read, print, total;
    Figures f;
    for (int round = 0; round < rounds; ++round) {
        QPrinter printer; // as the windows make theirs
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(folder).filePath(QStringLiteral("wages-%1.pdf").arg(rows)));
        printer.setPageSize(QPageSize(QPageSize::A4));
        const auto start = Clock::now();
        TGridSheetLayout layout;
        if (!layout.Read(&grid, sheet, footer))
            throw std::runtime_error("the sheet was not read");
        read.push_back(msSince(start));
        const auto printing = Clock::now();
        f.pages = TGridPrinter::Print(&printer, layout);
        print.push_back(msSince(printing));
        total.push_back(msSince(start));
        if (f.pages <= 0)
            throw std::runtime_error("the sheet was not printed");
    }
    f.readMs = median(read);
    f.printMs = median(print);
    f.totalMs = median(total);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const Options o = parse(app.arguments());
        QTemporaryDir temporary;
        const QString folder = o.keep.isEmpty() ? temporary.path() : o.keep;
        QDir().mkpath(folder);
        header("a grid sheet of the wage sheet's shape printed to PDF on A4 (15 columns)");
        for (int rows : o.rows) {
            const Figures f = run(rows, o.rounds, folder);
            const QByteArray what = QStringLiteral("%1 rows (%2 page%3): ")
                                        .arg(rows)
                                        .arg(f.pages)
                                        .arg(f.pages == 1 ? "" : "s")
                                        .toUtf8();
            figure((what + "read the grid").constData(), f.readMs, "");
            figure((what + "lay out and draw").constData(), f.printMs, "");
            figure((what + "in all").constData(), f.totalMs,
                   rows >= 10000 ? "< 2000 ms for 10,000 rows" : "");
            figure((what + "per 1,000 rows").constData(), f.totalMs * 1000 / rows, "the same at every size");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
