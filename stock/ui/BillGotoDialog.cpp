/*
 * Asks for a bill code, or runs a query list whose buttons call back into the bill window. The
 * list is closed before open or create is called, and its handlers refer to the local list and the
 * caller's search, which both last until ShowBillSearchList returns.
 */
#include "stock/ui/BillGotoDialog.h"

#include "core/ui/fQueryList.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>

QString ShowBillGotoDialog(QWidget* parent)
{
    bool ok = false;
    const QString code = QInputDialog::getText(
        parent, QStringLiteral("转到"), QStringLiteral("请输入单据号："), QLineEdit::Normal, QString(), &ok);
    // Confirming an empty or blank box gives the same empty text as cancelling.
    return ok ? code.trimmed() : QString();
}

void ShowBillSearchList(QWidget* parent, const TBillSearchList& search)
{
    TfQueryList list(parent);
    QAction* view = list.Action(QStringLiteral("查看"));
    QAction* add = list.Action(QStringLiteral("新增"));
    QAction* del = list.Action(QStringLiteral("删除"));
    if (view)
        QObject::connect(view, &QAction::triggered, &list, [&list, &search] {
            const QModelIndex current = list.Grid()->currentIndex();
            if (!current.isValid())
                return;
            // A negative answer from ColumnOf falls back to column 0; a cell that is no number
            // reads as 0 and opens nothing.
            const int column = std::max(0, list.ColumnOf(QStringLiteral("intID")));
            const int id = list.Grid()->model()->index(current.row(), column).data().toInt();
            // askSave comes before accept, so a refusal leaves the list open.
            if (id > 0 && (!search.askSave || search.askSave())) {
                list.accept();
                if (search.open)
                    search.open(id);
            }
        });
    if (add) {
        add->setEnabled(search.canAdd);
        QObject::connect(add, &QAction::triggered, &list, [&list, &search] {
            list.accept();
            if (search.create)
                search.create();
        });
    }
    if (del)
        del->setEnabled(false);
    list.ShowQuery(search.caption, search.source, search.fixedCondition, search.fields, true, false);
}
