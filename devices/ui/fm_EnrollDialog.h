#pragma once

#include "devices/EnrollDriver.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QTimer;

// The face both fingerprint dialogs share: the finger's picture in a sunken
// box, the status text in red under it and a green note; a fixed window 200
// pixels wide, centred on the main window. While open it receives the
// facade's status and image, and gives the previous receivers back when it
// closes.
class Tfm_EnrollDialog : public QDialog
{
    Q_OBJECT
public:
    // The text of a status code; empty for codes without one.
    static QString StatusText(int code);

    QLabel* PaintBox_Enroll = nullptr;
    QLabel* Label_Status = nullptr;
    QLabel* Label_Note = nullptr;
    QTimer* Timer_AfterComplete = nullptr;

    void ShowStatus(int code);
    // Paints the picture white.
    void ClearImage();
    const QImage& Bitmap() const { return m_bitmap; }

protected:
    Tfm_EnrollDialog(const QString& caption, int timerMs, QWidget* parent);
    // The image target handed to the facade.
    void ImageTarget(int phase, QPaintDevice*& device, int& width, int& height);
    void showEvent(QShowEvent* event) override;

    QImage m_bitmap;
};
