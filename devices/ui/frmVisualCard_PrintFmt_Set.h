#pragma once

#include <QDialog>

class QAction;
class QCheckBox;
class QMenu;
class QStandardItemModel;
class QTableView;

// "设置可视卡打印格式": the lines of one print format category, edited
// through the visual-card module.
class TfrmVisualCard_PrintFmt_Set : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmVisualCard_PrintFmt_Set(int category, QWidget* parent = nullptr);

    static void ShowFormatEditor(int category);

    void Refresh();
    // Row id of the current grid row; 0 without rows.
    int CurrentRowId() const;
    int CurrentRow() const;
    void SetCurrentRow(int row);

    QTableView* Grid() const { return m_grid; }
    QStandardItemModel* Model() const { return m_model; }
    QCheckBox* C_PrintRowIfFieldNotValue = nullptr;

public slots:
    void mnuNewClick();
    void mnuEditClick();
    void mnuDeleteClick();
    void mnuUpClick();
    void mnuDownClick();
    void mnuDefaultClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Move(int step);

    int m_category;
    QTableView* m_grid = nullptr;
    QStandardItemModel* m_model = nullptr;
    QMenu* m_popup = nullptr;
};
