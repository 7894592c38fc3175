#pragma once

#include "shell/DeskData.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

// "工作台": the operator's desk modules and the desk background settings.
class TfrmDeskSet : public QDialog
{
    Q_OBJECT
public:
    // mode 1: only the page "我的工作台"; 2: only "工作台背景".
    explicit TfrmDeskSet(int mode, QWidget* parent = nullptr);
    ~TfrmDeskSet() override;

    // Shows the dialog modally; 1 when confirmed.
    static int Execute(int mode);

    QListWidget* LoadedList() const { return m_loaded; }
    QListWidget* UnloadedList() const { return m_unloaded; }
    QListWidget* PictureList() const { return m_pictures; }
    QPushButton* ApplyButton() const { return m_apply; }
    QComboBox* PositionBox() const { return m_position; }
    QCheckBox* ShowBox() const { return m_show; }
    bool BackgroundLoaded() const { return m_bgLoaded; }
    int ColorValue() const { return m_color; }
    void SetColorValue(int rgb);

    void MoveSelected(bool toLoaded);
    void MoveAll(bool toLoaded);
    // "确定" and "应用": stores the desk list and, once the background page
    // was loaded, the background values.
    void Save();

private:
    void loadLists();
    void loadBackground();
    void changed();
    void showPreview();
    static void fill(QListWidget* list, const QList<TDeskData::TModule>& modules);

    int m_mode;
    bool m_bgLoaded = false;
    int m_color = 0xFFFFFF;
    QList<TDeskData::TPicture> m_pictureFiles;
    QTabWidget* m_tabs = nullptr;
    QListWidget* m_loaded = nullptr;
    QListWidget* m_unloaded = nullptr;
    QListWidget* m_pictures = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_colorSample = nullptr;
    QComboBox* m_position = nullptr;
    QCheckBox* m_show = nullptr;
    QPushButton* m_apply = nullptr;
};
