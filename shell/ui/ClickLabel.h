#pragma once

#include <QLabel>

// A label (text or picture) that can be clicked like a button.
class TClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TClickLabel(QWidget* parent = nullptr) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }
    explicit TClickLabel(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent)
    {
        setCursor(Qt::PointingHandCursor);
    }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// A square picture for a window entry: a coloured tile with the caption's
// first character, so every entry is recognisable without picture files.
QPixmap EntryPicture(const QString& caption, int size, int colourIndex);
