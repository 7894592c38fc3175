#pragma once

#include "cards/MultiPersGainRows.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QTableWidget;

// The commission roles of a card issue or top-up: for each role the
// employee who earns it and his commission rate or fixed amount. The frame
// keeps no data of its own: the owner installs the default lookup and the
// receiver of the results, loads the roles, and emits them once its own
// operation is stored.
class Tfrm_MultiPersGain : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_MultiPersGain(QWidget* parent = nullptr);

    // Settings the owner sets before loading.
    void SetEditable(bool on) { m_editable = on; }
    bool Editable() const { return m_editable; }
    void SetShowValues(bool on) { m_showValues = on; }
    bool ShowValues() const { return m_showValues; }
    void SetViewMode(int mode) { m_viewMode = mode; }
    int ViewMode() const { return m_viewMode; }
    void SetShowViewSwitch(bool on) { m_showViewSwitch = on; }
    void SetContextID(int id) { m_rows.ContextID = id; }
    int ContextID() const { return m_rows.ContextID; }
    void SetOnGetEmployeeGain(TMultiPersGainRows::GetEmployeeGain callback);
    void SetOnGetEmployeeGainFull(TMultiPersGainRows::GetEmployeeGainFull callback);
    void SetOnEmitGain(TMultiPersGainRows::EmitGain callback);

    void LoadRoles(const QStringList* lines = nullptr);
    void ApplyLines(const QStringList& lines);
    void EmitEmployeeGains();
    void FillEmployeePickList();
    void ShowValueColumns();

    // As the operator does: choose a row's employee (0: none) and type into
    // a value cell (empty: cleared); false when the edit is refused.
    void ChooseEmployee(int row, int employeeId);
    bool EditCell(int row, TMultiPersGainRows::Value which, const QString& text);
    QString CellText(int row, TMultiPersGainRows::Value which) const;
    bool CellMarked(int row, TMultiPersGainRows::Value which) const;
    static int ColumnOf(TMultiPersGainRows::Value which) { return 2 + int(which); }

    const TMultiPersGainRows& Rows() const { return m_rows; }
    QTableWidget* Grid() const { return m_grid; }
    QComboBox* EmployeeBox(int row) const;

private:
    void showRows();
    void showRow(int row);

    TMultiPersGainRows m_rows;
    QList<QPair<QString, int>> m_employees;
    bool m_editable = true;
    bool m_showValues = true;
    int m_viewMode = 1;
    bool m_showViewSwitch = false;
    bool m_filling = false;
    QTableWidget* m_grid;
    QWidget* m_switchBar;
    QButtonGroup* m_switch;
};
