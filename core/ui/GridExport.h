#pragma once

#include <QList>
#include <QString>
#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QWidget;
class Tdm_Common;

// Export of a grid's rows to a file: text, CSV, HTML, RTF or Excel (.xlsx).
// The exporters work on any item model (headless); for a table view they
// take its visible columns in their shown order and its visible rows.
// Write failures raise EKorvaneError.
class TGridExport
{
public:
    TGridExport() = delete;

    // Numbered as the save dialog's filters.
    enum Format
    {
        Text = 1,
        Csv = 2,
        Html = 3,
        Rtf = 4,
        Excel = 5
    };

    // The extension a file of the format is given.
    static QString Extension(Format format);
    // Every extension a file of the format is known by, the one it is
    // given first: "htm" and "html" for a web page.
    static QStringList Extensions(Format format);
    // Filters of the save dialog, in Format order.
    static QStringList DialogFilters();
    // The file name as typed when it ends with one of the format's
    // extensions (in any letter case), else with "." and the first one
    // appended: "a.html" stays, "a" becomes "a.htm".
    static QString WithExtension(const QString& fileName, Format format);
    static QString WithExtension(const QString& fileName, const QString& extension);
    static QString WithExtension(const QString& fileName, const QStringList& extensions);

    // Writes the model's header and rows. columns: the model columns in
    // output order; empty means all.
    static void ExportModel(QAbstractItemModel* model, Format format, const QString& fileName,
                            const QList<int>& columns = {});
    // Writes what the view shows. Each column as its kind says (see
    // GridColumnKind.h): money as numbers shown with the two decimals the
    // grid shows ("0.00", "#,##0.00" where the grid groups thousands; up to
    // four where the grid shows more of a worked-out price), in the text
    // formats as the grid shows it; a count as a number; a code or a name
    // as text. A column of no kind goes by the type of its values.
    static void ExportView(QAbstractItemView* view, Format format, const QString& fileName);

    // The common module's grid export: a save dialog (file name "file1",
    // Excel chosen), the extension added, the rows exported, then
    // "表格数据导出完成". Nothing without a grid or when the dialog is
    // cancelled; answers whether a file was written.
    static bool ExportGridWithDialog(QAbstractItemView* grid);

    // The save dialog: given the proposed name and format, answers false when
    // cancelled, else the chosen name and format. Replaceable by tests; an
    // empty function restores the file dialog.
    using FileChooser = std::function<bool(QWidget* parent, QString& fileName, Format& format)>;
    static void SetFileChooser(FileChooser chooser);

    // Installs ExportGridWithDialog as the common module's grid export.
    static void Install(Tdm_Common* common);
};
