#include "stock/ui/BillGotoDialog.h"

#include <QInputDialog>
#include <QLineEdit>

QString ShowBillGotoDialog(QWidget* parent)
{
    bool ok = false;
    const QString code = QInputDialog::getText(
        parent, QStringLiteral("转到"), QStringLiteral("请输入单据号："), QLineEdit::Normal, QString(), &ok);
    return ok ? code.trimmed() : QString();
}
