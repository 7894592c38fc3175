#pragma once

#include "sales/BillDocument.h"
#include "sales/ui/BillExport.h"

#include <QDialog>
#include <QList>
#include <QTextCursor>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPrintPreviewWidget;
class QPrinter;
class QToolBar;
class TBillPages;

// The preview of every printed bill (receipts, vouchers, stock bills,
// summary sheets): its pages as they print, with print, page setup, zoom,
// moving through the pages and their outline, find, the prepared document
// saved and opened again, export to nine kinds of file, full screen, and
// 编辑, the template designer, for an operator who may change the system's
// runtime parameters (window 705).
class TfrmBillPreview : public QDialog
{
    Q_OBJECT
public:
    // copies: how many 打印 prints (a receipt's: sale setting 229).
    TfrmBillPreview(const TBillDocument& doc, int copies = 1, QWidget* parent = nullptr);
    ~TfrmBillPreview() override;

    // The extension and filter of the prepared document's files.
    static QString PreparedExtension();
    static QString PreparedFilter();
    // The resolution pictures are exported at.
    static constexpr int ImageDotsPerInch = 200;

    // The file dialogs: the caption, the filter and the name proposed (in
    // the folder the operator used last: the bill's kind and code with the
    // format's extension for a save dialog, the folder alone to open); false
    // when cancelled, else the chosen name. save: a save dialog, else an
    // open dialog. Replaceable by tests; an empty function restores the file
    // dialogs.
    using FileChooser = std::function<bool(QWidget* parent, bool save, const QString& caption,
                                           const QString& filter, QString& fileName)>;
    static void SetFileChooser(FileChooser chooser);
    // What 编辑 opens: the designer over the bill's source, true when it
    // saved the template.
    using TemplateEditor = std::function<bool(std::shared_ptr<const TRenderSource> source, QWidget* parent)>;
    static TemplateEditor& Editor();

    // ---- commands ----
    // Prints the copies on the default printer; false (and the cashier
    // told) when it cannot.
    bool Print();
    // The page setup dialog; its paper and margins lay the pages out again.
    void PageSetup();
    bool SavePrepared();
    // Shows a prepared document instead of the bill, as it was printed.
    bool LoadPrepared();
    // Asks for the file and writes the export; false when cancelled or the
    // file cannot be written (the user is told why).
    bool Export(BillExport::Format format);
    bool ExportTo(BillExport::Format format, const QString& fileName);
    // Shows the next place of the text (after the last one, the first
    // again) on its page; false, with a message, when there is none.
    bool FindNext(const QString& text);
    // The designer; when it saved, the bill is laid out again from its
    // source with the template as it is now.
    void Edit();
    // Shows the page (from 1).
    void GoToPage(int page);

    // ---- what it shows ----
    const TBillPages& Pages() const { return *m_pages; }
    int Copies() const { return m_copies; }
    int CurrentPage() const;
    int PageCount() const;
    // The place found last; null when none.
    QTextCursor FoundPlace() const;

    QToolBar* fileBar = nullptr;
    QToolBar* viewBar = nullptr;
    QAction* actPrint = nullptr;
    QAction* actPageSetup = nullptr;
    QAction* actLoad = nullptr;
    QAction* actSave = nullptr;
    QMenu* mnuExport = nullptr;
    QMenu* mnuTools = nullptr;
    // Full screen (F11); while on, the file bar shows the way back (Esc or
    // F11 again, or 退出全屏).
    QAction* actFullScreen = nullptr;
    QAction* actExitFullScreen = nullptr;
    QLabel* lblFullScreenHint = nullptr;
    // Only for an operator who may write window 705; null otherwise.
    QAction* actEdit = nullptr;
    QAction* actClose = nullptr;
    QComboBox* cmbZoom = nullptr;
    QAction* actFirst = nullptr;
    QAction* actPrior = nullptr;
    QLineEdit* edtPage = nullptr;
    QLabel* lblPageCount = nullptr;
    QAction* actNext = nullptr;
    QAction* actLast = nullptr;
    QAction* actOutline = nullptr;
    QLineEdit* edtFind = nullptr;
    QAction* actFind = nullptr;
    QListWidget* lstOutline = nullptr;
    QPrintPreviewWidget* view = nullptr;

protected:
    // Esc leaves full screen; outside it, Esc closes the preview.
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildFileBar(bool editable);
    void buildFullScreen();
    void setFullScreen(bool on);
    void showFullScreenState();
    // The name a save dialog proposes: the bill's in the operator's folder.
    QString proposedName(const QString& extension) const;
    void buildViewBar();
    void setDocument(const TBillDocument& doc);
    void setPages(std::unique_ptr<TBillPages> pages);
    void paintPages(QPrinter* printer) const;
    void showPosition();
    void applyZoom(const QString& text);
    void fail(const QString& message) const;

    std::unique_ptr<QPrinter> m_printer;
    QList<QAction*> m_fullScreenItems;
    bool m_maximizedBeforeFullScreen = false;
    std::unique_ptr<TBillPages> m_pages;
    int m_copies = 1;
    QString m_findText;
    QList<QTextCursor> m_places;
    int m_placeIndex = -1;
};
