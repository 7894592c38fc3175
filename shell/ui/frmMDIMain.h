#pragma once

#include <QMainWindow>

class QMdiArea;

// The program's main window.
class TfrmMDIMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMDIMain(QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return m_mdi; }

private:
    QMdiArea* m_mdi = nullptr;
};

extern TfrmMDIMain* frmMDIMain;
