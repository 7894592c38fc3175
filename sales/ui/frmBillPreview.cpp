/*
 * Shows a laid-out bill on screen and runs the commands on it, from printing and searching to
 * export and template editing. The pages object is the state they share: a command that changes
 * what is shown builds a new one and hands it to setPages, which drops the search results and
 * redraws. Redrawing goes through the preview widget, which asks paintPages to draw on the
 * dialog's own printer, while real printing goes through BillPrinter. Page moves meet in GoToPage,
 * after which showPosition brings the page field, outline and buttons into line.
 */
#include "sales/ui/frmBillPreview.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Registry.h"
#include "core/WholeFile.h"
#include "core/ui/GridExport.h"
#include "core/ui/SheetFile.h"
#include "sales/DMBillPrint.h"
#include "sales/ui/BillPages.h"
#include "sales/ui/BillPrinter.h"
#include "sales/ui/frmBillDesigner.h"
#include "sales/ui/frmBillPageSetup.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// One chooser serves every preview in the process. It is handed out by reference so that
// SetFileChooser can replace it in place.
TfrmBillPreview::FileChooser& previewFileChooser()
{
    static TfrmBillPreview::FileChooser c;
    return c;
}

bool chooseFile(QWidget* parent, bool save, const QString& caption, const QString& filter, QString& fileName)
{
    // An empty function tests false and falls through to the file dialogs. A chooser that returns
    // true but leaves the name empty counts as cancelled.
    if (const TfrmBillPreview::FileChooser& choose = previewFileChooser())
        return choose(parent, save, caption, filter, fileName) && !fileName.isEmpty();
    const QString chosen = save ? QFileDialog::getSaveFileName(parent, caption, fileName, filter)
                                : QFileDialog::getOpenFileName(parent, caption, fileName, filter);
    // The dialogs return an empty string on cancel; the caller's fileName then keeps its proposal.
    if (chosen.isEmpty())
        return false;
    fileName = chosen;
    return true;
}

// The workstation's setting that keeps the folder an operator's file
// dialogs start in; one for the workstation while nobody is logged in.
QString lastFolderKey()
{
    QString user;
    if (DMSys) {
        const TCurrentUser& current = DMSys->CurrentUser();
        user = current.UserName.trimmed().isEmpty() ? current.UserID.trimmed() : current.UserName.trimmed();
    }
    if (user.isEmpty())
        return QStringLiteral("BillPreview/LastFolder");
    // Percent-encoding leaves plain ASCII, so fromLatin1 loses nothing: 张 becomes %E5%BC%A0. A
    // slash in a name becomes %2F and cannot split the key.
    return QStringLiteral("BillPreview/LastFolder_") + QString::fromLatin1(QUrl::toPercentEncoding(user));
}

// Where the file dialogs start: the folder of the file the operator wrote or
// opened last, the first time (or when that folder is gone) the documents
// folder.
QString startFolder()
{
    const QString last = Registry::OpenNorvKey()->value(lastFolderKey()).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Keeps the folder, not the file. The commands call it only after the file was written or read, so
// a failed attempt does not move the starting folder.
void rememberFolder(const QString& fileName)
{
    Registry::OpenNorvKey()->setValue(lastFolderKey(), QFileInfo(fileName).absolutePath());
}

// 编辑 is for an operator who may change the system's runtime parameters.
bool mayEditTemplates()
{
    // A failing rights query counts as no right: the preview still opens, only without 编辑.
    try {
        return DMSys && DMBillPrint && DMSys->GetCurrentUserRight(705) == TDMSys::RightWrite;
    } catch (const std::exception&) {
        return false;
    }
}

// applyZoom reads these back as text, so an entry added here must be a number with an optional
// percent sign, from 10 to 800.
const QStringList kZoomSteps{QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                             QStringLiteral("150%"), QStringLiteral("200%")};

} // namespace

TfrmBillPreview::TfrmBillPreview(const TBillDocument& doc, int copies, QWidget* parent)
    : QDialog(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      m_copies(std::max(copies, 1))
{
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The pages come before the bars and the view: buildFileBar asks them whether the bill has a
    // source, and the printer needs their layout before the view draws on it.
    m_pages = std::make_unique<TBillPages>(doc);
    m_printer->setPageLayout(m_pages->PageLayout());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildFileBar(mayEditTemplates());
    buildViewBar();
    layout->addWidget(fileBar);
    layout->addWidget(viewBar);

    auto* split = new QSplitter(this);
    lstOutline = new QListWidget(split);
    lstOutline->setObjectName(QStringLiteral("lstOutline"));
    lstOutline->setVisible(false);
    // The view keeps a plain pointer to the printer, which stays owned by m_printer.
    view = new QPrintPreviewWidget(m_printer.get(), split);
    view->setObjectName(QStringLiteral("view"));
    split->addWidget(lstOutline);
    split->addWidget(view);
    split->setStretchFactor(1, 1);
    split->setSizes({120, 800});
    layout->addWidget(split, 1);

    connect(view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { paintPages(p); });
    connect(view, &QPrintPreviewWidget::previewChanged, this, &TfrmBillPreview::showPosition);
    // The row is -1 when the list has no current item; rows count from 0 and pages from 1.
    connect(lstOutline, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            GoToPage(row + 1);
    });
    view->fitInView();

    QSize size(900, 720);
    // Where the screen has only 1024 by 700 free, 900 by 720 becomes 900 by 700.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    showPosition();
}

// Members are destroyed before the QWidget base deletes its children, so a view left to the base
// would outlive the printer it points to.
TfrmBillPreview::~TfrmBillPreview()
{
    // The view paints on the printer and the pages: it goes first.
    delete view;
}

void TfrmBillPreview::buildFileBar(bool editable)
{
    fileBar = new QToolBar(this);
    fileBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actPrint = fileBar->addAction(QStringLiteral("打印"), this, &TfrmBillPreview::Print);
    actPrint->setShortcut(QKeySequence::Print);
    actPageSetup = fileBar->addAction(QStringLiteral("页面设置"), this, &TfrmBillPreview::PageSetup);
    fileBar->addSeparator();
    actLoad = fileBar->addAction(QStringLiteral("打开"), this, &TfrmBillPreview::LoadPrepared);
    actSave = fileBar->addAction(QStringLiteral("保存"), this, &TfrmBillPreview::SavePrepared);

    mnuExport = new QMenu(QStringLiteral("导出"), this);
    // The format is captured by value because the loop variable is gone by the time the menu entry
    // is chosen.
    for (const BillExport::Format format : BillExport::Formats())
        mnuExport->addAction(BillExport::Caption(format), this, [this, format] { Export(format); });
    auto* exportButton = new QToolButton(fileBar);
    exportButton->setText(QStringLiteral("导出"));
    exportButton->setMenu(mnuExport);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    fileBar->addWidget(exportButton);
    fileBar->addSeparator();

    mnuTools = new QMenu(QStringLiteral("工具"), this);
    actFullScreen = mnuTools->addAction(QStringLiteral("全屏显示"));
    actFullScreen->setCheckable(true);
    connect(actFullScreen, &QAction::toggled, this, &TfrmBillPreview::setFullScreen);
    auto* toolsButton = new QToolButton(fileBar);
    toolsButton->setText(QStringLiteral("工具"));
    toolsButton->setMenu(mnuTools);
    toolsButton->setPopupMode(QToolButton::InstantPopup);
    fileBar->addWidget(toolsButton);
    // Without the right actEdit stays null, so code that touches it later has to test it first.
    if (editable) {
        actEdit = fileBar->addAction(QStringLiteral("编辑"), this, &TfrmBillPreview::Edit);
        actEdit->setEnabled(m_pages->Document().source != nullptr);
    }
    fileBar->addSeparator();
    actClose = fileBar->addAction(QStringLiteral("关闭"), this, &QDialog::reject);
    // Comes last so that the full-screen items are added after 关闭, at the end of the bar. It also
    // needs actFullScreen, made above.
    buildFullScreen();
}

// F11 anywhere in the preview; in full screen, the way back at the right of
// the file bar.
void TfrmBillPreview::buildFullScreen()
{
    actFullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    // Until now the action sits only in the tools menu; adding it to the dialog makes F11 work
    // while that menu is closed.
    addAction(actFullScreen);
    auto* spacer = new QWidget(fileBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // In a toolbar a widget is shown and hidden through the action addWidget returns, so the list
    // holds actions and not the widgets.
    m_fullScreenItems << fileBar->addWidget(spacer);
    lblFullScreenHint = new QLabel(QStringLiteral("按 Esc 或 F11 退出全屏 "), fileBar);
    lblFullScreenHint->setObjectName(QStringLiteral("lblFullScreenHint"));
    m_fullScreenItems << fileBar->addWidget(lblFullScreenHint);
    // Unchecking the command emits toggled, which runs setFullScreen(false); the button, Esc and
    // F11 thus share one way out.
    actExitFullScreen =
        fileBar->addAction(QStringLiteral("退出全屏"), this, [this] { actFullScreen->setChecked(false); });
    actExitFullScreen->setToolTip(QStringLiteral("退出全屏 (Esc, F11)"));
    m_fullScreenItems << actExitFullScreen;
    showFullScreenState();
}

void TfrmBillPreview::setFullScreen(bool on)
{
    // The window may already be in the wanted state, and then the remembered maximized flag must
    // not be overwritten.
    if (on == isFullScreen())
        return;
    if (on) {
        // Must be read before showFullScreen changes the state, since it decides whether leaving
        // returns to a maximized or a normal window.
        m_maximizedBeforeFullScreen = isMaximized();
        showFullScreen();
    } else if (m_maximizedBeforeFullScreen) {
        showMaximized();
    } else {
        showNormal();
    }
}

// The command and the way back follow the window's state, also when the
// window manager changed it.
void TfrmBillPreview::showFullScreenState()
{
    const bool full = isFullScreen();
    {
        // The state is being reported here, not requested: without the blocker setChecked would
        // emit toggled and call setFullScreen again.
        const QSignalBlocker quiet(actFullScreen);
        actFullScreen->setChecked(full);
    }
    for (QAction* item : std::as_const(m_fullScreenItems))
        item->setVisible(full);
}

void TfrmBillPreview::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // State changes can arrive before buildFileBar has made the action, hence the null test.
    if (event->type() == QEvent::WindowStateChange && actFullScreen)
        showFullScreenState();
}

void TfrmBillPreview::keyPressEvent(QKeyEvent* event)
{
    // QDialog would take Esc as reject and close the preview, so in full screen the key is used up
    // here and does not reach the base class.
    if (isFullScreen() && event->matches(QKeySequence::Cancel)) {
        actFullScreen->setChecked(false);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmBillPreview::buildViewBar()
{
    viewBar = new QToolBar(this);
    viewBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    viewBar->addWidget(new QLabel(QStringLiteral(" 缩放 "), viewBar));
    cmbZoom = new QComboBox(viewBar);
    cmbZoom->setEditable(true);
    // A typed zoom such as 120% is applied but not added to the list.
    cmbZoom->setInsertPolicy(QComboBox::NoInsert);
    cmbZoom->addItems(QStringList{QStringLiteral("整页"), QStringLiteral("页宽")} + kZoomSteps);
    cmbZoom->setMinimumContentsLength(5);
    connect(cmbZoom, &QComboBox::textActivated, this, &TfrmBillPreview::applyZoom);
    // textActivated serves a pick from the list; a typed value that matches no entry is applied by
    // the return key here.
    connect(cmbZoom->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { applyZoom(cmbZoom->currentText()); });
    viewBar->addWidget(cmbZoom);
    viewBar->addSeparator();

    actFirst = viewBar->addAction(QStringLiteral("首页"), this, [this] { GoToPage(1); });
    // On page 1 this asks for page 0, which GoToPage brings back to 1.
    actPrior = viewBar->addAction(QStringLiteral("上页"), this, [this] { GoToPage(CurrentPage() - 1); });
    actPrior->setShortcut(QKeySequence::MoveToPreviousPage);
    edtPage = new QLineEdit(viewBar);
    // With a validator returnPressed comes only for acceptable text, so an empty field or 0 does
    // nothing. A number past the end, such as 57 of 12 pages, goes to the last page through
    // GoToPage.
    edtPage->setValidator(new QIntValidator(1, 99999, edtPage));
    edtPage->setAlignment(Qt::AlignRight);
    edtPage->setMaximumWidth(48);
    connect(edtPage, &QLineEdit::returnPressed, this, [this] { GoToPage(edtPage->text().toInt()); });
    viewBar->addWidget(edtPage);
    lblPageCount = new QLabel(viewBar);
    viewBar->addWidget(lblPageCount);
    actNext = viewBar->addAction(QStringLiteral("下页"), this, [this] { GoToPage(CurrentPage() + 1); });
    actNext->setShortcut(QKeySequence::MoveToNextPage);
    actLast = viewBar->addAction(QStringLiteral("末页"), this, [this] { GoToPage(PageCount()); });
    viewBar->addSeparator();

    actOutline = viewBar->addAction(QStringLiteral("大纲"));
    actOutline->setCheckable(true);
    connect(actOutline, &QAction::toggled, this, [this](bool on) { lstOutline->setVisible(on); });
    viewBar->addSeparator();

    edtFind = new QLineEdit(viewBar);
    edtFind->setPlaceholderText(QStringLiteral("查找内容"));
    edtFind->setMaximumWidth(160);
    connect(edtFind, &QLineEdit::returnPressed, this, [this] { FindNext(edtFind->text()); });
    viewBar->addWidget(edtFind);
    actFind = viewBar->addAction(QStringLiteral("查找"), this, [this] { FindNext(edtFind->text()); });
    // The shortcut only moves the focus to the search field and selects its text for overtyping.
    // The action is in no bar or menu, so it is added to the dialog itself for the key to work.
    auto* findKey = new QAction(this);
    findKey->setShortcut(QKeySequence::Find);
    connect(findKey, &QAction::triggered, edtFind, [this] {
        edtFind->setFocus();
        edtFind->selectAll();
    });
    addAction(findKey);
}

QString TfrmBillPreview::PreparedExtension()
{
    return QStringLiteral("kvp");
}

QString TfrmBillPreview::PreparedFilter()
{
    return QStringLiteral("预览文档 (*.kvp)");
}

void TfrmBillPreview::SetFileChooser(FileChooser c)
{
    previewFileChooser() = std::move(c);
}

// Returns the stored function by reference, so assigning to the result changes what 编辑 opens in
// every preview. Until then it is the template designer.
TfrmBillPreview::TemplateEditor& TfrmBillPreview::Editor()
{
    static TemplateEditor editor = [](std::shared_ptr<const TRenderSource> source, QWidget* parent) {
        return TfrmBillDesigner::EditTemplate(std::move(source), parent);
    };
    return editor;
}

// ---------------------------------------------------------------- pages

void TfrmBillPreview::setDocument(const TBillDocument& doc)
{
    // No layout is passed on, unlike in PageSetup, so the pages take their paper from the new
    // document and not from an earlier page setup.
    setPages(std::make_unique<TBillPages>(doc));
    if (actEdit)
        actEdit->setEnabled(doc.source != nullptr);
}

// The one place where shown pages are replaced. The printer's layout and the search state are
// brought up to date before updatePreview, because the repaint reads both.
void TfrmBillPreview::setPages(std::unique_ptr<TBillPages> pages)
{
    m_pages = std::move(pages);
    m_printer->setPageLayout(m_pages->PageLayout());
    // What was found belongs to the text that went.
    m_findText.clear();
    m_places.clear();
    m_placeIndex = -1;
    view->updatePreview();
    showPosition();
}

void TfrmBillPreview::paintPages(QPrinter* printer) const
{
    QPainter painter(printer);
    // The printer's width and height cover the area inside the margins, in device pixels, and the
    // painter's origin is that area's corner; the body therefore starts at 0, 0.
    const QRectF body(0, 0, printer->width(), printer->height());
    // Only the place found last is marked, not every match; with an index of -1 nothing is.
    const QList<QTextCursor> marks =
        m_placeIndex >= 0 ? QList<QTextCursor>{m_places.at(m_placeIndex)} : QList<QTextCursor>{};
    for (int i = 0; i < m_pages->PageCount(); ++i) {
        // The printer starts on its first page by itself, so a new one is begun only between
        // pages: three pages take two calls.
        if (i > 0)
            printer->newPage();
        m_pages->PaintPage(painter, i, body, marks);
    }
}

int TfrmBillPreview::CurrentPage() const
{
    // Keeps the result usable as a page number even if the view reports one outside the document.
    // The clamp relies on PageCount being at least 1.
    return std::clamp(view->currentPage(), 1, PageCount());
}

int TfrmBillPreview::PageCount() const
{
    return m_pages->PageCount();
}

QTextCursor TfrmBillPreview::FoundPlace() const
{
    return m_placeIndex >= 0 ? m_places.at(m_placeIndex) : QTextCursor();
}

void TfrmBillPreview::GoToPage(int page)
{
    view->setCurrentPage(std::clamp(page, 1, PageCount()));
    // Called even if the page stays the same: after typing 99 on the last page of 12, the field
    // has to go back to 12.
    showPosition();
}

// The page shown, in the page field, the outline and the moving commands.
void TfrmBillPreview::showPosition()
{
    const int count = PageCount();
    const int page = CurrentPage();
    edtPage->setText(QString::number(page));
    lblPageCount->setText(QStringLiteral(" / %1 ").arg(count));
    actFirst->setEnabled(page > 1);
    actPrior->setEnabled(page > 1);
    actNext->setEnabled(page < count);
    actLast->setEnabled(page < count);
    // Filling the list and setting its row would otherwise emit currentRowChanged, which calls
    // GoToPage and comes back here.
    const QSignalBlocker quiet(lstOutline);
    // The entries depend only on the number of pages, so they are rebuilt only when it differs,
    // not on every move.
    if (lstOutline->count() != count) {
        lstOutline->clear();
        for (int i = 1; i <= count; ++i)
            lstOutline->addItem(QStringLiteral("第 %1 页").arg(i));
    }
    lstOutline->setCurrentRow(page - 1);
}

void TfrmBillPreview::applyZoom(const QString& text)
{
    if (text == QStringLiteral("整页")) {
        view->fitInView();
        return;
    }
    if (text == QStringLiteral("页宽")) {
        view->fitToWidth();
        return;
    }
    bool ok = false;
    // "150 %" loses its sign, is trimmed to 150 and gives a factor of 1.5. Text that is no number,
    // or lies outside 10 to 800, leaves the zoom as it was.
    const double percent = QString(text).remove(QLatin1Char('%')).trimmed().toDouble(&ok);
    if (ok && percent >= 10 && percent <= 800) {
        view->setZoomMode(QPrintPreviewWidget::CustomZoom);
        view->setZoomFactor(percent / 100);
    }
}

// ---------------------------------------------------------------- commands

void TfrmBillPreview::fail(const QString& message) const
{
    Messenger().showMessage(message, IMessenger::Warning);
}

bool TfrmBillPreview::Print()
{
    // Printing takes the pages and copies but not m_printer, which serves the preview's drawing.
    if (BillPrinter::Print(*m_pages, m_copies))
        return true;
    fail(QStringLiteral("打印机不能打印，请检查打印机."));
    return false;
}

void TfrmBillPreview::PageSetup()
{
    // The bill's paper is mostly of a size of its own, which the printer's
    // page setup does not keep: the setup is the bill's own.
    QPageLayout layout = m_pages->PageLayout();
    // The new pages are built from the old ones' document before setPages releases the old ones.
    // Cancelling leaves pages and search results untouched.
    if (TfrmBillPageSetup::Edit(layout, this))
        setPages(std::make_unique<TBillPages>(m_pages->Document(), layout));
}

// Joins the starting folder, the document's base name and the extension: with a base name of A1
// and kvp, the proposal ends in A1.kvp.
QString TfrmBillPreview::proposedName(const QString& extension) const
{
    return QDir(startFolder())
        .filePath(m_pages->Document().page.FileBaseName() + QLatin1Char('.') + extension);
}

bool TfrmBillPreview::SavePrepared()
{
    QString fileName = proposedName(PreparedExtension());
    if (!chooseFile(this, true, QStringLiteral("保存预览文档"), PreparedFilter(), fileName))
        return false;
    // The extension is settled after the dialog, because the operator may have typed another name;
    // the file is written under the resulting name.
    fileName = TGridExport::WithExtension(fileName, PreparedExtension());
    try {
        // Saved on the paper it is shown on, so that it opens as it prints.
        SheetFile::Write(fileName, m_pages->LaidOutDocument().ToPrepared());
        rememberFolder(fileName);
        return true;
    } catch (const std::exception& e) {
        fail(ErrorText(e));
        return false;
    }
}

bool TfrmBillPreview::LoadPrepared()
{
    QString fileName = startFolder();
    if (!chooseFile(this, false, QStringLiteral("打开预览文档"), PreparedFilter(), fileName))
        return false;
    // Filled apart from the shown document, so returning with a message leaves the current pages
    // in place.
    TBillDocument doc;
    QString why;
    QByteArray bytes;
    // The bytes are parsed only if the read succeeded, and the read is given a size limit. Both
    // steps put their reason in the same string, which becomes the message.
    if (WholeFile::Read(fileName, BillLimits::MaxPreparedBytes, bytes, &why) &&
        TBillDocument::FromPrepared(bytes, doc, &why))
        why.clear();
    if (!why.isEmpty()) {
        fail(QStringLiteral("无法打开预览文档%1: %2").arg(QDir::toNativeSeparators(fileName), why));
        return false;
    }
    rememberFolder(fileName);
    // A prepared document has no source to lay out again.
    setDocument(doc);
    return true;
}

bool TfrmBillPreview::Export(BillExport::Format format)
{
    QString fileName = proposedName(BillExport::Extension(format));
    if (!chooseFile(this, true, QStringLiteral("导出") + BillExport::Caption(format),
                    BillExport::Filter(format), fileName))
        return false;
    fileName = BillExport::WithExtension(format, fileName);
    // ExportTo has already told the user why it failed, so nothing is reported a second time here.
    if (!ExportTo(format, fileName))
        return false;
    rememberFolder(fileName);
    return true;
}

// Writes to exactly the name given, with no dialog, no change of extension and no remembered
// folder. An exception from the writer becomes a warning and false.
bool TfrmBillPreview::ExportTo(BillExport::Format format, const QString& fileName)
{
    try {
        BillExport::Write(*m_pages, format, fileName, ImageDotsPerInch);
        return true;
    } catch (const std::exception& e) {
        fail(ErrorText(e));
        return false;
    }
}

bool TfrmBillPreview::FindNext(const QString& text)
{
    if (text.isEmpty())
        return false;
    // A new text searches the whole document once and keeps all its places; the same text again
    // only steps on through them. The index of -1 makes the first step land on place 0.
    if (text != m_findText) {
        m_findText = text;
        m_places = m_pages->FindAll(text);
        m_placeIndex = -1;
    }
    if (m_places.isEmpty()) {
        Messenger().showMessage(QStringLiteral("没有找到“%1”").arg(text));
        return false;
    }
    // With three places the index runs -1, 0, 1, 2 and then 0 again.
    m_placeIndex = (m_placeIndex + 1) % int(m_places.size());
    // The repaint moves the mark to the new place; the page is chosen after it. PageOf counts from
    // 0, GoToPage from 1.
    view->updatePreview();
    GoToPage(m_pages->PageOf(m_places.at(m_placeIndex)) + 1);
    return true;
}

void TfrmBillPreview::Edit()
{
    // A copy of the shared pointer, not a reference: setDocument below destroys the pages this was
    // read from.
    const std::shared_ptr<const TRenderSource> source = m_pages->Document().source;
    // The editor is the last test, so it opens only when there is a source and a template store. A
    // false from it means nothing was saved, and the preview stays as it is.
    if (!source || !DMBillPrint || !Editor()(source, this))
        return;
    try {
        // The template is loaded again by name, so the new layout uses what the editor saved, over
        // the same bill data.
        const TBillDocument doc = LayOutBill(DMBillPrint->LoadTemplate(source->templateName), source);
        // A bill laid out only in part is not shown as if it were whole.
        if (!doc.problem.isEmpty())
            RaiseError(QStringLiteral("不能预览%1: %2").arg(source->templateName, doc.problem));
        // Reached only when loading and layout both succeeded; otherwise the catch shows the
        // reason and the former pages remain.
        setDocument(doc);
    } catch (const std::exception& e) {
        fail(ErrorText(e));
    }
}
