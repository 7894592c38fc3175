#pragma once

#include "stock/MaterialCompanies.h"

#include <QDialog>
#include <functional>

class QAction;
class QComboBox;
class QGroupBox;
class QPushButton;
class QSqlQueryModel;
class QTableView;

// The supplier list (供货商管理): the enabled suppliers, or with
// "显示禁用项目" the disabled ones, narrowed by the quick find or the
// condition builder; suppliers are added and edited in the editor, deleted,
// enabled and disabled here. Read only when the operator's right on the
// window is.
class TfrmMaterialCompanyList : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWindowId = 401;

    static void ShowSupplierList(bool readOnly = false);

    // The editor, replaceable by tests: (mode, id, caption, read only,
    // parent).
    using TEditor =
        std::function<void(int mode, int id, const QString& caption, bool readOnly, QWidget* parent)>;
    static TEditor& Editor();

    explicit TfrmMaterialCompanyList(bool readOnly = false, QWidget* parent = nullptr);

    // Reopens the list; keeps the supplier of the id current when listed,
    // else the first row (the last with toLast).
    void Refresh(int keepId = 0, bool toLast = false);
    int CurrentId() const;
    bool ShowsDisabled() const { return m_showDisabled; }

    // The commands.
    void NewSupplier();
    void EditSupplier();
    void DeleteSupplier();
    void ToggleSupplierStatus();
    void SetShowDisabled(bool on);
    void QuickFind();
    void RunQuickFind();
    void HideQuickFind();
    void Filter();

    QTableView* grid = nullptr;
    QSqlQueryModel* model = nullptr;
    QGroupBox* pnlFind = nullptr;
    QComboBox* cbFindCode = nullptr;
    QComboBox* cbFindName = nullptr;
    QPushButton* btnFindRun = nullptr;
    QPushButton* btnFindBack = nullptr;
    QAction* actNew = nullptr;
    QAction* actEdit = nullptr;
    QAction* actDelete = nullptr;
    QAction* actFind = nullptr;
    QAction* actFilter = nullptr;
    QAction* actStatus = nullptr;
    QAction* actShowDisabled = nullptr;
    QAction* actExit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateStatusCaption();
    void remember(QComboBox* box);
    bool run(const std::function<void()>& command);

    bool m_readOnly = false;
    bool m_showDisabled = false;
    TMaterialCompanies::TFilter m_filter;
    TQueryConditionRows m_rows;
    QAction* m_statusButton = nullptr;
};
