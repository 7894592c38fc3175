/*
 * Keeps one member photo in memory as m_picture, draws it in a fixed-size label and offers buttons
 * and a context menu to replace, clear or enlarge it. Until Setup has set m_ready, loading,
 * storing and the operator commands return without effect. Stored photos come in by name through
 * LoadThumbnail, which resolves a local path and hands it to ShowImageFile. Operator changes come
 * through SelectFile, Capture or Clear and set Changed; StorePicture passes the picture to
 * dm_ImageOperate and resets that flag.
 */
#include "members/ui/fram_MemberPicture.h"

#include "core/Messenger.h"
#include "core/vx_ImageTools.h"
#include "members/dmImageOperate.h"
#include "members/ui/fm_VideoCaptureImage.h"
#include "members/ui/frmMainImage.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// getOpenFileName returns an empty string on cancel and SelectFile ignores an empty name, so a
// replacement for this function has to report a cancel the same way.
QString DefaultChooseFile(QWidget* parent)
{
    return QFileDialog::getOpenFileName(
        parent, QString(), QString(), QStringLiteral("图像文件 (*.jpg *.jpeg *.bmp *.png);;所有文件 (*.*)"));
}

} // namespace

QString (*TFram_MemberPicture::ChooseFile)(QWidget*) = &DefaultChooseFile;

TFram_MemberPicture::TFram_MemberPicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fram_MemberPicture"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_box = new QGroupBox(QStringLiteral("照片"), this);
    outer->addWidget(m_box);
    auto* column = new QVBoxLayout(m_box);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    m_image = new QLabel(m_box);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setFixedSize(150, 200);
    // Stretches the pixmap to the label without keeping its proportions. ShowImageFile and
    // SelectFile request 300 by 400, the same 3:4 shape as 150 by 200.
    m_image->setScaledContents(true);
    m_image->setToolTip(QStringLiteral("双击放大"));
    m_image->setFrameShape(QFrame::StyledPanel);
    // QLabel has no signals for a double click or a context menu request, so eventFilter catches
    // both.
    m_image->installEventFilter(this);
    column->addWidget(m_image, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(1);
    auto button = [&](const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, m_box);
        b->setToolTip(hint);
        b->setFixedWidth(48);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_btnCapture = button(QStringLiteral("视频"), QStringLiteral("视频抓图"));
    m_btnSelect = button(QStringLiteral("选择"), QStringLiteral("选择图像文件"));
    m_btnClear = button(QStringLiteral("清除"), QString());
    column->addLayout(buttons);

    m_menu = new QMenu(this);
    m_actEnlarge = m_menu->addAction(QStringLiteral("放大(&M)"));
    m_menu->addSeparator();
    m_actCapture = m_menu->addAction(QStringLiteral("视频抓图(&V)"));
    m_actSelect = m_menu->addAction(QStringLiteral("选择图像文件(&S)"));
    m_menu->addSeparator();
    m_actClear = m_menu->addAction(QStringLiteral("清除(&C)"));

    connect(m_btnCapture, &QPushButton::clicked, this, &TFram_MemberPicture::Capture);
    connect(m_actCapture, &QAction::triggered, this, &TFram_MemberPicture::Capture);
    connect(m_btnSelect, &QPushButton::clicked, this, &TFram_MemberPicture::Select);
    connect(m_actSelect, &QAction::triggered, this, &TFram_MemberPicture::Select);
    connect(m_btnClear, &QPushButton::clicked, this, &TFram_MemberPicture::Clear);
    connect(m_actClear, &QAction::triggered, this, &TFram_MemberPicture::Clear);
    connect(m_actEnlarge, &QAction::triggered, this, &TFram_MemberPicture::Enlarge);
}

// Ends with SetReadOnly(false), so an owner that wants a read-only box must call SetReadOnly(true)
// after this, and must set the two names afterwards too because they are cleared here.
void TFram_MemberPicture::Setup(const QString& imageFolder, const QString& imageServer)
{
    m_folder = imageFolder;
    m_server = imageServer;
    ThumbnailName.clear();
    MainImageName.clear();
    Changed = false;
    m_ready = true;
    SetReadOnly(false);
}

void TFram_MemberPicture::SetCaption(const QString& caption)
{
    m_box->setTitle(caption);
}

bool TFram_MemberPicture::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_image) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            Enlarge();
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            m_menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFram_MemberPicture::Redraw()
{
    m_image->setPixmap(m_picture.isNull() ? QPixmap() : QPixmap::fromImage(m_picture));
}

// Works from the name passed in, not from ThumbnailName. A blank name or a missing dm_ImageOperate
// leaves path empty, and ShowImageFile then empties the box. Changed is not touched, since loading
// is no edit.
void TFram_MemberPicture::LoadThumbnail(const QString& thumbnailName)
{
    if (!m_ready)
        return;
    QString path;
    if (!thumbnailName.trimmed().isEmpty() && dm_ImageOperate) {
        try {
            dm_ImageOperate->GetLocalImage(thumbnailName.trimmed(), path);
        } catch (const std::exception&) {
            path.clear(); // a thumbnail that cannot be found leaves the box empty
        }
    }
    ShowImageFile(path);
}

void TFram_MemberPicture::ShowImageFile(const QString& path)
{
    if (!m_ready)
        return;
    m_shownPath = path;
    if (path.isEmpty()) {
        m_shownFile.clear();
        m_picture = QImage();
    } else {
        // Set before decoding, so GetShownFileName still reports the name when the file turns out
        // to be unreadable and the box stays empty.
        m_shownFile = QFileInfo(path).fileName();
        try {
            m_picture = Tvx_ImageTools::LoadImageAsPng(path, 300, 400);
        } catch (const std::exception&) {
            m_picture = QImage();
        }
    }
    Redraw();
}

// Hides the buttons and menu entries that alter the photo; enlarging stays available. Select,
// SelectFile, Capture and Clear also test m_readOnly themselves, so a direct call is blocked as
// well.
void TFram_MemberPicture::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (QPushButton* b : {m_btnCapture, m_btnSelect, m_btnClear})
        b->setVisible(!readOnly);
    for (QAction* a : {m_actCapture, m_actSelect, m_actClear})
        a->setVisible(!readOnly);
}

// Does nothing for an empty picture, so after Clear both names and Changed stay as they were; the
// owner recognises a cleared photo by Changed together with a null GetPicture.
void TFram_MemberPicture::StorePicture(QString& thumbnailName, QString& mainName)
{
    if (!m_ready || m_picture.isNull() || !dm_ImageOperate)
        return;
    dm_ImageOperate->SaveMemberImages(m_picture, thumbnailName, mainName);
    // Reached only when SaveMemberImages did not throw, so a failed store leaves the picture
    // marked as changed.
    Changed = false;
}

void TFram_MemberPicture::DeleteStoredImage(const QString& fileName)
{
    if (!m_ready || fileName.trimmed().isEmpty() || !dm_ImageOperate)
        return;
    dm_ImageOperate->DeleteImage(fileName.trimmed());
}

// Meant for the owner rather than the operator: it replaces the picture without setting Changed
// and without testing m_ready or m_readOnly.
void TFram_MemberPicture::SetPicture(const QImage& picture)
{
    m_picture = picture;
    Redraw();
}

void TFram_MemberPicture::SelectFile(const QString& fileName)
{
    if (!m_ready || m_readOnly || fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    // Loaded into a local first, so a file that throws or gives no picture leaves m_picture and
    // Changed untouched.
    QImage picture;
    try {
        picture = Tvx_ImageTools::LoadImageAsPng(fileName, 300, 400);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Critical);
        return;
    }
    // A file that gives no picture (not .bmp, .jpg or .png) keeps the photo
    // as it was: choosing it must not delete the stored one.
    if (picture.isNull())
        return;
    m_picture = picture;
    Changed = true;
    Redraw();
}

void TFram_MemberPicture::Select()
{
    if (!m_ready || m_readOnly)
        return;
    SelectFile(ChooseFile(this));
}

void TFram_MemberPicture::Capture()
{
    if (!m_ready || m_readOnly)
        return;
    const QImage still = Tfm_VideoCaptureImage::CaptureImage();
    // A cancelled capture leaves the photo unchanged.
    if (still.isNull())
        return;
    m_picture = still;
    Changed = true;
    Redraw();
}

// ShowImageFile with an empty path drops the picture and the shown file name but does not set
// Changed, so that is done here.
void TFram_MemberPicture::Clear()
{
    if (!m_ready || m_readOnly)
        return;
    ShowImageFile(QString());
    Changed = true;
}

// Shows the stored photo named by MainImageName, not m_picture, so a picture just selected or
// captured cannot be enlarged until it is stored and the owner has set its name. Unlike
// LoadThumbnail it reports a failed fetch, because the operator asked for it.
void TFram_MemberPicture::Enlarge()
{
    if (!m_ready || MainImageName.trimmed().isEmpty() || !dm_ImageOperate)
        return;
    QString path;
    try {
        dm_ImageOperate->GetLocalImage(MainImageName.trimmed(), path);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Critical);
        return;
    }
    if (!path.isEmpty())
        TfrmMainImage::ShowImage(path, 300, 400);
}
