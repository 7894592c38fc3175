#include "shell/ui/frmMDIMain.h"

#include <QMdiArea>

TfrmMDIMain* frmMDIMain = nullptr;

TfrmMDIMain::TfrmMDIMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMDIMain"));
    setWindowTitle(QStringLiteral("rereredi"));
    setMinimumSize(1024, 768);
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdi);
}
