#pragma once

#include <QDialog>

class QSpinBox;

// "报表设置": the row height of a report grid.
class TfReprotGridSet : public QDialog
{
    Q_OBJECT
public:
    explicit TfReprotGridSet(QWidget* parent = nullptr);

    // Offers the height; on "确定" writes the entered value back and answers
    // true, otherwise leaves it and answers false.
    static bool Execute(int& height);

    QSpinBox* HeightEdit() const { return m_height; }

private:
    QSpinBox* m_height = nullptr;
};
