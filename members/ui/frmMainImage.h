#pragma once

#include <QDialog>

class QLabel;

// A window showing one full photo, captioned with its size.
class TfrmMainImage : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMainImage(QWidget* parent = nullptr);

    // Shows the file modally in a picture area of the given size.
    static void ShowImage(const QString& filePath, int width, int height);
    void Prepare(const QString& filePath, int width, int height);
    QLabel* Image() const { return m_image; }

private:
    QLabel* m_image;
};
