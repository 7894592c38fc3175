#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

// The photo box of a member record or an image-log entry: shows the
// record's thumbnail, lets the operator choose an image file, take a webcam
// still or clear the photo, shows the stored full photo enlarged, and tells
// its owner through Changed whether the picture changed so that the owner
// stores it through the image store.
class TFram_MemberPicture : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_MemberPicture(QWidget* parent = nullptr);

    // Called once by the owner: remembers the folder and the server, clears
    // the names, marks unchanged and becomes ready.
    void Setup(const QString& imageFolder, const QString& imageServer);
    void SetCaption(const QString& caption);

    // The record's names, set by the owner before LoadThumbnail.
    QString ThumbnailName;
    QString MainImageName;
    // True once the operator selected, captured or cleared a picture since
    // the last store.
    bool Changed = false;

    void LoadThumbnail(const QString& thumbnailName);
    void ShowImageFile(const QString& path);
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }
    // With a picture: stores it (thumbnail and full photo under new names)
    // and marks unchanged; without one nothing.
    void StorePicture(QString& thumbnailName, QString& mainName);
    void DeleteStoredImage(const QString& fileName);
    QImage GetPicture() const { return m_picture; }
    void SetPicture(const QImage& picture);
    QString GetShownFileName() const { return m_shownFile; }
    bool IsReady() const { return m_ready; }

    // ---- operator commands ----
    void SelectFile(const QString& fileName); // the chosen file of "选择"
    void Select();
    void Capture();
    void Clear();
    void Enlarge();

    // The file dialog of "选择" (replaceable by tests): the chosen file or
    // empty.
    static QString (*ChooseFile)(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Redraw();

    bool m_ready = false;
    bool m_readOnly = false;
    QImage m_picture;
    QString m_shownPath;
    QString m_shownFile;
    QString m_folder;
    QString m_server;

    QGroupBox* m_box;
    QLabel* m_image;
    QPushButton* m_btnCapture;
    QPushButton* m_btnSelect;
    QPushButton* m_btnClear;
    QMenu* m_menu;
    QAction* m_actEnlarge;
    QAction* m_actCapture;
    QAction* m_actSelect;
    QAction* m_actClear;
};
