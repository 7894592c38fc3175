#pragma once

#include <QWidget>

// The splash shown while the program starts.
class TfrmAppStartUp : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmAppStartUp(QWidget* parent = nullptr);
};
