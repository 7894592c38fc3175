#include "core/ui/GridExport.h"

#include "core/ui/MoneyDelegate.h"
#include "core/ui/SheetFile.h"

#include "core/DbTime.h"
#include "core/Messenger.h"
#include "core/SqlPageModel.h"
#include "core/dm_Common.h"

#include <QAbstractItemModel>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <QVariant>

namespace {

TSheetCell makeCell(const QVariant& v)
{
    TSheetCell c;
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

TSheet collect(QAbstractItemModel* model, QList<int> columns, const std::function<bool(int)>& rowHidden)
{
    TSheet sheet;
    if (!model)
        return sheet;
    if (auto* pages = qobject_cast<TSqlPageModel*>(model)) {
        // A paged list holds only the pages lately shown: its rows are
        // walked with one query of their own.
        if (columns.isEmpty()) {
            for (int c = 0; c < model->columnCount(); ++c)
                columns << c;
        }
        for (int c : columns)
            sheet.titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        pages->ForEachRow([&](const QVariantList& shown) {
            QList<TSheetCell> row;
            for (int c : columns)
                row << makeCell(shown.value(c));
            sheet.rows << row;
            return true;
        });
        return sheet;
    }
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    if (columns.isEmpty()) {
        for (int c = 0; c < model->columnCount(); ++c)
            columns << c;
    }
    for (int c : columns)
        sheet.titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (rowHidden && rowHidden(r))
            continue;
        QList<TSheetCell> row;
        for (int c : columns)
            row << makeCell(model->data(model->index(r, c), Qt::DisplayRole));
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

// The number format of the view's money columns in the workbook, by
// output column: as the money delegate shows them, two decimals, up to four
// where the value has more.
QStringList moneyFormats(const QAbstractItemView* view, const QList<int>& columns)
{
    QStringList formats;
    for (int c : columns) {
        const auto* money = qobject_cast<const TMoneyDelegate*>(view->itemDelegateForColumn(c));
        formats << (!money               ? QString()
                    : money->Thousands() ? QStringLiteral("#,##0.00##")
                                         : QStringLiteral("0.00##"));
    }
    return formats;
}

void applyFormats(TSheet& sheet, const QStringList& formats)
{
    for (QList<TSheetCell>& row : sheet.rows)
        for (int c = 0; c < row.size() && c < formats.size(); ++c)
            if (row[c].isNumber)
                row[c].numberFormat = formats.at(c);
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
    TSheet sheet = collect(model, columns, rowHidden);
    if (model) {
        // No columns named: every column of the model, in its order.
        QList<int> shown = columns;
        if (shown.isEmpty())
            for (int c = 0; c < model->columnCount(); ++c)
                shown << c;
        applyFormats(sheet, moneyFormats(view, shown));
    }
    exportSheet(sheet, format, fileName);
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
