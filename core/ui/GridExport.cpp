#include "core/ui/GridExport.h"

#include "core/ui/GridColumnKind.h"
#include "core/ui/MoneyDelegate.h"
#include "core/ui/SheetFile.h"

#include "core/DbTime.h"
#include "core/Messenger.h"
#include "core/Money.h"
#include "core/SqlPageModel.h"
#include "core/dm_Common.h"

#include <QAbstractItemModel>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <QVariant>
#include <optional>

namespace {

TSheetCell makeCell(const QVariant& v)
{
    TSheetCell c;
    if (v.userType() == qMetaTypeId<Money>()) {
        // Money is money wherever it stands.
        const Money m = v.value<Money>();
        c.isNumber = true;
        c.number = m.toDouble();
        c.text = MoneyCellText(v);
        c.numberFormat = m == m.rounded2() ? QStringLiteral("0.00") : QStringLiteral("0.00##");
        return c;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        c.isNumber = true;
        c.number = v.toDouble();
        c.text = v.toString();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        c.number = v.toDouble();
        if (!qIsFinite(c.number)) {
            c.text = v.toString();
            break;
        }
        // Plain decimals: 1000000, not 1e+06.
        c.isNumber = true;
        c.text = QString::number(c.number, 'f', QLocale::FloatingPointShortest);
        break;
    case QMetaType::QDateTime:
        c.text = DbTime::toText(v.toDateTime());
        break;
    case QMetaType::QDate:
        c.text = DbTime::toText(v.toDate());
        break;
    default:
        c.text = v.toString();
        break;
    }
    return c;
}

// A value as money: a money value, a number, or a text as a grid shows
// money ("1,250.00", "￥50.00"); nothing when it is none of them.
std::optional<Money> moneyOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    if (v.userType() == qMetaTypeId<Money>())
        return v.value<Money>();
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        QString text = v.toString().trimmed();
        text.remove(QLatin1Char(','));
        if (text.startsWith(QChar(0xFFE5)) || text.startsWith(QChar(0x00A5)))
            text.remove(0, 1);
        else if (text.startsWith(QLatin1Char('-')) &&
                 (text.mid(1).startsWith(QChar(0xFFE5)) || text.mid(1).startsWith(QChar(0x00A5))))
            text.remove(1, 1);
        Money m;
        if (text.isEmpty() || !Money::parse(text, &m))
            return std::nullopt;
        return m;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !qIsFinite(d))
        return std::nullopt;
    return Money::fromVariant(v);
}

// The decimals a shown number has.
qsizetype decimalsOf(const QString& shown)
{
    const qsizetype point = shown.lastIndexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    qsizetype digits = 0;
    for (qsizetype i = point + 1; i < shown.size() && shown.at(i).isDigit(); ++i)
        ++digits;
    return digits;
}

// The cell of a value in a column of the kind, shown in the grid as shown.
// A cell the grid shows empty (a sheet leaves its zeros out) stays empty.
TSheetCell kindCell(TColumnKind kind, const QVariant& value, const QString& shown)
{
    if (kind != TColumnKind::Unset && shown.isEmpty())
        return TSheetCell{};
    switch (kind) {
    case TColumnKind::Unset:
        break;
    case TColumnKind::Money:
    case TColumnKind::GroupedMoney: {
        const bool grouped = kind == TColumnKind::GroupedMoney;
        std::optional<Money> m = moneyOf(value);
        if (!m)
            m = moneyOf(shown);
        TSheetCell c;
        c.text = shown;
        if (!m)
            return c;
        // Money reads with two decimals in every export, also where a grid
        // draws the bare number.
        if (const std::optional<Money> seen = moneyOf(shown); !seen || decimalsOf(shown) < 2)
            c.text = MoneyCellText((seen ? *seen : *m).toVariant(), grouped);
        c.isNumber = true;
        c.number = m->toDouble();
        // Two decimals, as the grid shows money; more where the grid shows
        // more of a worked-out price.
        const bool more = decimalsOf(c.text) > 2;
        c.numberFormat = grouped ? (more ? QStringLiteral("#,##0.00##") : QStringLiteral("#,##0.00"))
                                 : (more ? QStringLiteral("0.00##") : QStringLiteral("0.00"));
        return c;
    }
    case TColumnKind::Count: {
        TSheetCell c = makeCell(value);
        if (!c.isNumber &&
            (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)) {
            bool ok = false;
            const double d = value.toString().trimmed().remove(QLatin1Char(',')).toDouble(&ok);
            if (ok && qIsFinite(d)) {
                c.isNumber = true;
                c.number = d;
            }
        }
        c.text = shown;
        return c;
    }
    case TColumnKind::Text:
    case TColumnKind::Date: {
        TSheetCell c;
        c.text = shown;
        // A code or card number held as a number is written as its digits,
        // not as the grid groups a number in thousands.
        const TSheetCell plain = makeCell(value);
        if (plain.isNumber && QString(shown).remove(QLocale().groupSeparator()) == plain.text)
            c.text = plain.text;
        return c;
    }
    }
    return makeCell(value);
}

// The text a paged list's value shows in a column of the kind.
QString shownText(TColumnKind kind, const QVariant& value)
{
    if (GridColumns::IsMoney(kind) && moneyOf(value))
        return MoneyCellText(value, kind == TColumnKind::GroupedMoney);
    return makeCell(value).text;
}

// The sheet of the model's columns (all of them when none are named), their
// kinds by output column (none: by the values' types); the text of a
// column of a kind is what cellText gives, as the grid shows the cell.
TSheet collect(QAbstractItemModel* model, QList<int> columns, const std::function<bool(int)>& rowHidden,
               const QList<TColumnKind>& kinds = {},
               const std::function<QString(const QModelIndex&)>& cellText = {})
{
    TSheet sheet;
    if (!model)
        return sheet;
    if (columns.isEmpty()) {
        for (int c = 0; c < model->columnCount(); ++c)
            columns << c;
    }
    for (int c : columns)
        sheet.titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    const auto kindAt = [&kinds](qsizetype i) { return kinds.value(i, TColumnKind::Unset); };
    if (auto* pages = qobject_cast<TSqlPageModel*>(model)) {
        // A paged list holds only the pages lately shown: its rows are
        // walked with one query of their own.
        pages->ForEachRow([&](const QVariantList& shown) {
            QList<TSheetCell> row;
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const QVariant value = shown.value(columns.at(i));
                const TColumnKind kind = kindAt(i);
                row << (kind == TColumnKind::Unset ? makeCell(value)
                                                   : kindCell(kind, value, shownText(kind, value)));
            }
            sheet.rows << row;
            return true;
        });
        return sheet;
    }
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    for (int r = 0; r < model->rowCount(); ++r) {
        if (rowHidden && rowHidden(r))
            continue;
        QList<TSheetCell> row;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QModelIndex index = model->index(r, columns.at(i));
            const QVariant value = model->data(index, Qt::DisplayRole);
            const QVariant ownKind = model->data(index, GridColumns::CellKindRole);
            const TColumnKind kind = ownKind.isValid() ? TColumnKind(ownKind.toInt()) : kindAt(i);
            if (kind == TColumnKind::Unset) {
                row << makeCell(value);
                continue;
            }
            // A column of a kind takes its figure from the value the grid
            // edits (a sheet shows its money rounded, or as text), so that
            // the workbook adds up as the grid's sums do.
            const QVariant edited = model->data(index, Qt::EditRole);
            row << kindCell(kind, edited.isValid() ? edited : value,
                            cellText ? cellText(index) : shownText(kind, value));
        }
        sheet.rows << row;
    }
    return sheet;
}

void exportSheet(const TSheet& sheet, TGridExport::Format format, const QString& fileName)
{
    switch (format) {
    case TGridExport::Text:
        SheetFile::Write(fileName, SheetFile::Text(sheet));
        break;
    case TGridExport::Csv:
        SheetFile::Write(fileName, SheetFile::Csv(sheet));
        break;
    case TGridExport::Html:
        SheetFile::Write(fileName, SheetFile::Html(sheet));
        break;
    case TGridExport::Rtf:
        SheetFile::Write(fileName, SheetFile::Rtf(sheet));
        break;
    case TGridExport::Excel:
        SheetFile::WriteXlsx(sheet, fileName);
        break;
    }
}

TGridExport::FileChooser& chooser()
{
    static TGridExport::FileChooser c;
    return c;
}

bool fileDialog(QWidget* parent, QString& fileName, TGridExport::Format& format)
{
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = TGridExport::DialogFilters();
    dlg.setNameFilters(filters);
    dlg.selectNameFilter(filters.value(int(format) - 1));
    dlg.selectFile(fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    fileName = dlg.selectedFiles().constFirst();
    const int index = int(filters.indexOf(dlg.selectedNameFilter()));
    format = index >= 0 ? TGridExport::Format(index + 1) : TGridExport::Excel;
    return true;
}

} // namespace

QString TGridExport::Extension(Format format)
{
    switch (format) {
    case Text:
        return QStringLiteral("txt");
    case Csv:
        return QStringLiteral("csv");
    case Html:
        return QStringLiteral("htm");
    case Rtf:
        return QStringLiteral("rtf");
    case Excel:
        return QStringLiteral("xlsx");
    }
    return QString();
}

QStringList TGridExport::Extensions(Format format)
{
    if (format == Html)
        return {QStringLiteral("htm"), QStringLiteral("html")};
    return {Extension(format)};
}

QStringList TGridExport::DialogFilters()
{
    return {QStringLiteral("文本格式文件 (*.txt)"), QStringLiteral("CSV格式文件 (*.csv)"),
            QStringLiteral("网页格式文件 (*.htm *.html)"), QStringLiteral("RTF格式文件 (*.rtf)"),
            QStringLiteral("Excel格式文件 (*.xlsx)")};
}

QString TGridExport::WithExtension(const QString& fileName, Format format)
{
    return WithExtension(fileName, Extensions(format));
}

QString TGridExport::WithExtension(const QString& fileName, const QString& extension)
{
    return WithExtension(fileName, QStringList{extension});
}

QString TGridExport::WithExtension(const QString& fileName, const QStringList& extensions)
{
    for (const QString& extension : extensions)
        if (fileName.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
            return fileName;
    return extensions.isEmpty() ? fileName : fileName + QLatin1Char('.') + extensions.first();
}

void TGridExport::ExportModel(QAbstractItemModel* model, Format format, const QString& fileName,
                              const QList<int>& columns)
{
    exportSheet(collect(model, columns, {}), format, fileName);
}

void TGridExport::ExportView(QAbstractItemView* view, Format format, const QString& fileName)
{
    if (!view)
        return;
    QAbstractItemModel* model = view->model();
    QList<int> columns;
    std::function<bool(int)> rowHidden;
    if (auto* table = qobject_cast<QTableView*>(view); table && model) {
        QHeaderView* header = table->horizontalHeader();
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (!header->isSectionHidden(logical))
                columns << logical;
        }
        if (columns.isEmpty()) {
            // Nothing shown: an empty sheet rather than every column.
            exportSheet(TSheet{}, format, fileName);
            return;
        }
        rowHidden = [table](int r) { return table->isRowHidden(r); };
    }
    if (columns.isEmpty() && model)
        for (int c = 0; c < model->columnCount(); ++c)
            columns << c;
    QList<TColumnKind> kinds;
    for (int c : columns) {
        kinds << GridColumns::Kind(view, c);
        // A grid lays its columns out saying what they hold; one that does
        // not is exported by its values' types, which a text of money is not.
        if (kinds.last() == TColumnKind::Unset && model)
            qWarning("grid export: column \"%s\" of %s has no kind",
                     qPrintable(model->headerData(c, Qt::Horizontal).toString()),
                     qPrintable(view->objectName()));
    }
    const auto cellText = [view](const QModelIndex& index) { return GridCellText(view, index); };
    exportSheet(collect(model, columns, rowHidden, kinds, cellText), format, fileName);
}

bool TGridExport::ExportGridWithDialog(QAbstractItemView* grid)
{
    if (!grid)
        return false;
    QString fileName = QStringLiteral("file1");
    Format format = Excel;
    const FileChooser& choose = chooser();
    const bool chosen =
        choose ? choose(grid->window(), fileName, format) : fileDialog(grid->window(), fileName, format);
    if (!chosen || fileName.isEmpty())
        return false;
    fileName = WithExtension(fileName, format);
    ExportView(grid, format, fileName);
    Messenger().showMessage(QStringLiteral("表格数据导出完成"));
    return true;
}

void TGridExport::SetFileChooser(FileChooser c)
{
    chooser() = std::move(c);
}

void TGridExport::Install(Tdm_Common* common)
{
    if (!common)
        return;
    common->GridExportHandler = [](QAbstractItemView* grid) { ExportGridWithDialog(grid); };
}
