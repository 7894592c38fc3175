#include "core/ui/GridColumnKind.h"

#include "core/ui/GridFigureFit.h"

#include <QAbstractItemView>
#include <QHash>

namespace {

// The kinds ride on the grid as a child of its own, so that they live and
// die with it.
class TColumnKinds : public QObject
{
public:
    using QObject::QObject;
    QHash<int, TColumnKind> Kinds;
};

const QString kKindsName = QStringLiteral("GridColumnKinds");

TColumnKinds* kindsOf(const QAbstractItemView* grid)
{
    return grid ? grid->findChild<TColumnKinds*>(kKindsName, Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

namespace GridColumns {

void SetKind(QAbstractItemView* grid, int column, TColumnKind kind)
{
    if (!grid || column < 0)
        return;
    TColumnKinds* kinds = kindsOf(grid);
    if (!kinds) {
        kinds = new TColumnKinds(grid);
        kinds->setObjectName(kKindsName);
    }
    if (kind == TColumnKind::Unset)
        kinds->Kinds.remove(column);
    else
        kinds->Kinds.insert(column, kind);
    // A grid that says what its columns hold keeps its figures whole.
    if (TGridFigureFit* fit = TGridFigureFit::Of(grid))
        fit->Remeasure();
}

void SetKinds(QAbstractItemView* grid, const QList<TColumnKind>& kinds)
{
    for (qsizetype c = 0; c < kinds.size(); ++c)
        SetKind(grid, int(c), kinds.at(c));
}

void ClearKinds(QAbstractItemView* grid)
{
    if (TColumnKinds* kinds = kindsOf(grid))
        kinds->Kinds.clear();
    if (TGridFigureFit* fit = TGridFigureFit::Of(grid))
        fit->Remeasure();
}

TColumnKind Kind(const QAbstractItemView* grid, int column)
{
    const TColumnKinds* kinds = kindsOf(grid);
    return kinds ? kinds->Kinds.value(column, TColumnKind::Unset) : TColumnKind::Unset;
}

} // namespace GridColumns
