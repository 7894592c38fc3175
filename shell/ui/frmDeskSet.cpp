/*
 * Lets the operator choose which modules sit on the desk and how its background looks, on two tabs
 * of which the mode may show only one. The constructor builds the widgets, fills the module and
 * picture lists, and reads the background settings only once their tab is shown. User edits go
 * through changed(), which enables the Apply button, and Save() reads the widgets back and hands
 * the result to TDeskData. Rows of the picture list index m_pictureFiles, so both must keep the
 * same order.
 */
#include "shell/ui/frmDeskSet.h"

#include "core/DMSys.h"
#include "core/Messenger.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The module id is stored on the list item under this role, so it moves between the lists with the
// item and Save() can read it back.
constexpr int kDeskSetIdRole = Qt::UserRole;

// Red sits in the lowest byte and blue in the third, the reverse of the usual #RRGGBB order:
// 0xFF8000 gives red 0, green 128, blue 255.
QColor fromRgbValueDeskSet(int v)
{
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// Inverse of fromRgbValueDeskSet; alpha is dropped. Red 255, green 128, blue 0 gives 0x0080FF.
int toRgbValue(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Gives 0 without DMSys and also when the user id is not a number, because toInt() answers 0 on
// failure.
int currentUserIdDeskSet()
{
    return DMSys ? DMSys->CurrentUser().UserID.trimmed().toInt() : 0;
}

} // namespace

TfrmDeskSet::TfrmDeskSet(int mode, QWidget* parent) : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("frmDeskSet"));
    setWindowTitle(QStringLiteral("工作台"));
    resize(560, 420);
    auto* root = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    root->addWidget(m_tabs, 1);

    // Page "我的工作台".
    auto* deskPage = new QWidget(m_tabs);
    auto* dl = new QGridLayout(deskPage);
    dl->addWidget(new QLabel(QStringLiteral("已加载项"), deskPage), 0, 0);
    dl->addWidget(new QLabel(QStringLiteral("未加载项"), deskPage), 0, 2);
    m_loaded = new QListWidget(deskPage);
    m_loaded->setObjectName(QStringLiteral("lbLoaded"));
    m_loaded->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_unloaded = new QListWidget(deskPage);
    m_unloaded->setObjectName(QStringLiteral("lbUnloaded"));
    m_unloaded->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dl->addWidget(m_loaded, 1, 0);
    dl->addWidget(m_unloaded, 1, 2);
    auto* moves = new QVBoxLayout();
    moves->addStretch();
    auto moveButton = [&](const char* name, const QString& caption, std::function<void()> action) {
        auto* b = new QPushButton(caption, deskPage);
        b->setObjectName(QLatin1String(name));
        b->setFixedWidth(48);
        connect(b, &QPushButton::clicked, this, std::move(action));
        moves->addWidget(b);
    };
    moveButton("btnAdd", QStringLiteral("<"), [this] { MoveSelected(true); });
    moveButton("btnAddAll", QStringLiteral("<<"), [this] { MoveAll(true); });
    moveButton("btnRemove", QStringLiteral(">"), [this] { MoveSelected(false); });
    moveButton("btnRemoveAll", QStringLiteral(">>"), [this] { MoveAll(false); });
    moves->addStretch();
    dl->addLayout(moves, 1, 1);
    connect(m_loaded, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(false); });
    connect(m_unloaded, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(true); });
    auto* explain = new QLabel(
        QStringLiteral("将您最常用的工作放入左边的框中，下次启动程序时，我的工作台中会将你左边的工作项目"
                       "自动加载。"),
        deskPage);
    explain->setWordWrap(true);
    dl->addWidget(explain, 2, 0, 1, 3);
    m_tabs->addTab(deskPage, QStringLiteral("我的工作台"));

    // Page "工作台背景".
    auto* bgPage = new QWidget(m_tabs);
    auto* bl = new QGridLayout(bgPage);
    m_pictures = new QListWidget(bgPage);
    m_pictures->setObjectName(QStringLiteral("lbPictures"));
    bl->addWidget(m_pictures, 0, 0, 4, 1);
    m_preview = new QLabel(bgPage);
    m_preview->setObjectName(QStringLiteral("imgPreview"));
    m_preview->setFixedSize(220, 190);
    m_preview->setFrameShape(QFrame::Box);
    bl->addWidget(m_preview, 0, 1, 1, 2);
    bl->addWidget(new QLabel(QStringLiteral("建议采用715X624大小的图片"), bgPage), 1, 1, 1, 2);
    m_position = new QComboBox(bgPage);
    m_position->setObjectName(QStringLiteral("cbPosition"));
    m_position->addItems({QStringLiteral("居中"), QStringLiteral("平铺"), QStringLiteral("拉伸")});
    // No position is preselected; at index -1 showPreview() draws the picture at the top left
    // corner.
    m_position->setCurrentIndex(-1);
    bl->addWidget(m_position, 2, 1);
    auto* colorButton = new QPushButton(QStringLiteral("颜色(&C) "), bgPage);
    colorButton->setObjectName(QStringLiteral("btnColor"));
    m_colorSample = new QLabel(bgPage);
    m_colorSample->setObjectName(QStringLiteral("shpColor"));
    m_colorSample->setFixedSize(40, 20);
    m_colorSample->setFrameShape(QFrame::Box);
    auto* colorRow = new QHBoxLayout();
    colorRow->addWidget(colorButton);
    colorRow->addWidget(m_colorSample);
    bl->addLayout(colorRow, 2, 2);
    m_show = new QCheckBox(QStringLiteral("显示背景"), bgPage);
    m_show->setObjectName(QStringLiteral("chkShow"));
    bl->addWidget(m_show, 3, 1);
    m_tabs->addTab(bgPage, QStringLiteral("工作台背景"));
    // Has to follow the creation of m_preview and m_colorSample, since SetColorValue() styles
    // both.
    SetColorValue(0xFFFFFF);

    connect(colorButton, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(fromRgbValueDeskSet(m_color), this, QStringLiteral("颜色"));
        if (!c.isValid())
            return;
        SetColorValue(toRgbValue(c));
        changed();
    });
    // activated, itemClicked and clicked come from the user only, so the values loadBackground()
    // sets from code do not enable the Apply button.
    connect(m_position, &QComboBox::activated, this, [this] {
        showPreview();
        changed();
    });
    connect(m_pictures, &QListWidget::itemClicked, this, [this] {
        showPreview();
        changed();
    });
    connect(m_show, &QCheckBox::clicked, this, [this] { changed(); });

    // Buttons.
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    m_apply = new QPushButton(QStringLiteral("应用"), this);
    m_apply->setObjectName(QStringLiteral("btnApply"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(m_apply);
    root->addLayout(buttons);
    // A failed save shows its message and leaves the dialog open with the entries intact; after a
    // good one Execute() returns the 1 given here.
    connect(ok, &QPushButton::clicked, this, [this] {
        try {
            Save();
        } catch (const std::exception& e) {
            Messenger().showMessage(QString::fromUtf8(e.what()));
            return;
        }
        done(1);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        try {
            Save();
        } catch (const std::exception& e) {
            Messenger().showMessage(QString::fromUtf8(e.what()));
            return;
        }
        m_apply->setEnabled(false);
    });

    // Show.
    loadLists();
    // Listed before loadBackground() runs, because that looks up the stored file name in
    // m_pictureFiles.
    m_pictureFiles = TDeskData::ListPictures();
    for (const TDeskData::TPicture& p : m_pictureFiles)
        m_pictures->addItem(p.Caption);
    // Mode 1 hides the background tab and mode 2 the desk tab; another value leaves both visible
    // and starts on the desk tab.
    m_tabs->setTabVisible(0, mode != 2);
    m_tabs->setTabVisible(1, mode != 1);
    m_tabs->setCurrentIndex(mode == 2 ? 1 : 0);
    // The currentChanged handler is not connected yet, so a dialog that opens on the background
    // tab has to load it here.
    if (m_tabs->currentIndex() == 1)
        loadBackground();
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1 && !m_bgLoaded)
            loadBackground();
    });
    m_apply->setEnabled(false);
}

TfrmDeskSet::~TfrmDeskSet() = default;

int TfrmDeskSet::Execute(int mode)
{
    TfrmDeskSet dialog(mode);
    return dialog.exec();
}

void TfrmDeskSet::fill(QListWidget* list, const QList<TDeskData::TModule>& modules)
{
    for (const TDeskData::TModule& m : modules) {
        auto* item = new QListWidgetItem(m.Name, list);
        item->setData(kDeskSetIdRole, m.Id);
    }
}

void TfrmDeskSet::loadLists()
{
    QList<TDeskData::TModule> loaded, unloaded;
    if (DMSys)
        TDeskData::LoadDeskModules(DMSys->Connection(), currentUserIdDeskSet(), loaded, unloaded);
    fill(m_loaded, loaded);
    fill(m_unloaded, unloaded);
}

void TfrmDeskSet::loadBackground()
{
    // Set before the early return: a page with no stored settings still counts as loaded, so
    // Save() may write what the operator picks there.
    m_bgLoaded = true;
    if (!DMSys || DMSys->GetBgPos().isEmpty() || DMSys->GetBgPicFile().isEmpty())
        return;
    m_show->setChecked(DMSys->GetBgShow());
    m_position->setCurrentIndex(DMSys->GetBgPos().toInt());
    SetColorValue(DMSys->GetBgColor());
    // A negative row means that the stored picture is not in the list; then no row is selected and
    // the preview stays empty.
    const int row = TDeskData::FindPicture(m_pictureFiles, DMSys->GetBgPicFile());
    if (row >= 0)
        m_pictures->setCurrentRow(row);
    showPreview();
}

// Updates the value and both coloured labels but does not call changed(), so loading a colour is
// not taken as an edit. A caller acting for the user must call changed() itself.
void TfrmDeskSet::SetColorValue(int rgb)
{
    m_color = rgb;
    const QString style = QStringLiteral("background: %1;").arg(fromRgbValueDeskSet(rgb).name());
    m_colorSample->setStyleSheet(style);
    m_preview->setStyleSheet(style);
}

void TfrmDeskSet::changed()
{
    m_apply->setEnabled(true);
}

// Composes the preview at the size of its label. The label is cleared when no row is selected, the
// type is neither bmp nor jpg, or the file cannot be loaded.
void TfrmDeskSet::showPreview()
{
    const int row = m_pictures->currentRow();
    QPixmap picture;
    if (row >= 0 && row < m_pictureFiles.size()) {
        const QString ext = m_pictureFiles[row].Extension.toLower();
        // Only bmp and jpg pictures are previewed.
        if (ext == QLatin1String(".bmp") || ext == QLatin1String(".jpg"))
            picture.load(TDeskData::BackgroundFolder() + m_pictureFiles[row].FileName);
    }
    if (picture.isNull()) {
        m_preview->clear();
        return;
    }
    const QSize box = m_preview->size();
    QPixmap canvas(box);
    canvas.fill(fromRgbValueDeskSet(m_color));
    QPainter p(&canvas);
    switch (m_position->currentIndex()) {
    case 0: // centred, not stretched
        // A larger picture gets negative offsets and loses equal margins: 320x240 in the 220x190
        // box starts at (-50, -25).
        p.drawPixmap((box.width() - picture.width()) / 2, (box.height() - picture.height()) / 2, picture);
        break;
    case 1: // tiled from the corner
        p.drawTiledPixmap(canvas.rect(), picture);
        break;
    case 2: // stretched over the box
        p.drawPixmap(canvas.rect(), picture);
        break;
    default:
        p.drawPixmap(0, 0, picture);
        break;
    }
    p.end();
    m_preview->setPixmap(canvas);
}

void TfrmDeskSet::MoveSelected(bool toLoaded)
{
    QListWidget* from = toLoaded ? m_unloaded : m_loaded;
    QListWidget* to = toLoaded ? m_loaded : m_unloaded;
    const auto selected = from->selectedItems();
    if (selected.isEmpty())
        return;
    // takeItem() removes without deleting and addItem() takes over ownership. The row is looked up
    // for each item because earlier removals shift it: with rows 1 and 3 selected, once row 1 is
    // gone the other item is at row 2.
    for (QListWidgetItem* item : selected)
        to->addItem(from->takeItem(from->row(item)));
    changed();
}

void TfrmDeskSet::MoveAll(bool toLoaded)
{
    QListWidget* from = toLoaded ? m_unloaded : m_loaded;
    QListWidget* to = toLoaded ? m_loaded : m_unloaded;
    if (from->count() == 0)
        return;
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
    changed();
}

// Exceptions reach the button handlers, which report them; if storing the modules throws, the
// background is not written.
void TfrmDeskSet::Save()
{
    QList<int> ids;
    for (int i = 0; i < m_loaded->count(); ++i)
        ids.append(m_loaded->item(i)->data(kDeskSetIdRole).toInt());
    if (DMSys)
        TDeskData::SaveDeskModules(DMSys->Connection(), currentUserIdDeskSet(), ids);
    // The background values are written only from a loaded background page:
    // the unloaded page would overwrite the stored settings with its blanks.
    if (!m_bgLoaded)
        return;
    TDeskData::TBackground bg;
    bg.Show = m_show->isChecked();
    const int row = m_pictures->currentRow();
    if (row >= 0 && row < m_pictureFiles.size())
        bg.PicFile = m_pictureFiles[row].FileName;
    // The combo index as text: 0 centred, 1 tiled, 2 stretched, -1 when none was chosen.
    bg.Pos = QString::number(m_position->currentIndex());
    bg.Color = m_color;
    TDeskData::WriteBackground(bg);
}
