#pragma once

#include "commission/ItemOperateKinds.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;

// The operation kinds of items: kinds with their operations on the left,
// the default kind of each item category and each item on the right.
class Tfm_ItemOperateKindSetting : public QDialog
{
    Q_OBJECT
public:
    Tfm_ItemOperateKindSetting(const QSqlDatabase& db, bool viewOnly, int fallbackKind,
                               QWidget* parent = nullptr);
    ~Tfm_ItemOperateKindSetting() override;

    // Shows the window modally. resetItems: the state of the box that makes
    // a category change reset its items, in and out.
    static void ShowSettings(const QSqlDatabase& db, bool viewOnly, bool& resetItems, int fallbackKind,
                             QWidget* parent = nullptr);

    TItemOperateKinds& Kinds() { return *m_kinds; }
    void SetResetItems(bool on);
    bool ResetItems() const;

    // The commands.
    void AddKind();
    void DeleteKind();
    void AddOrSaveOperation();
    void EditOrCancelOperation();
    void DeleteOperation();
    void Initialise();
    // Sets the default of the defaults grid's row (-1 none of its own).
    void SetDefaultOfRow(int row, int kindId);

    int CurrentKindId() const;
    bool IsEditingOperation() const { return m_editing; }

    QLineEdit* KindNameBox() const { return m_kindName; }
    QLineEdit* KindCodeBox() const { return m_kindCode; }
    QComboBox* KindBox() const { return m_kindBox; }
    QTableWidget* OperationGrid() const { return m_operations; }
    QLineEdit* OperationNameBox() const { return m_opName; }
    QLineEdit* OperationRateBox() const { return m_opRate; }
    QTabWidget* Tabs() const { return m_tabs; }
    QTableWidget* DefaultsGrid() const { return m_defaults; }
    QRadioButton* ProductsButton() const { return m_products; }
    QLabel* CountLabel() const { return m_count; }

protected:
    void done(int result) override;

private:
    void refillKinds(int selectId);
    void showOperations();
    void showOperation();
    void setEditing(bool editing);
    void refillDefaults();
    void refillCategoryFilter();
    bool run(const std::function<void()>& command);

    std::unique_ptr<TItemOperateKinds> m_kinds;
    QList<TItemOperateKinds::Operation> m_shownOperations;
    TItemOperateKinds::Operation m_pending;
    QList<TItemOperateKinds::DefaultRow> m_rows;
    bool m_editing = false;
    bool m_filling = false;

    QLineEdit* m_kindCode;
    QLineEdit* m_kindName;
    QPushButton* m_addKind;
    QPushButton* m_deleteKind;
    QComboBox* m_kindBox;
    QTableWidget* m_operations;
    QLineEdit* m_opCode;
    QLineEdit* m_opName;
    QLineEdit* m_opRate;
    QCheckBox* m_opBefore;
    QPushButton* m_addOp;
    QPushButton* m_editOp;
    QPushButton* m_deleteOp;
    QTabWidget* m_tabs;
    QRadioButton* m_services;
    QRadioButton* m_products;
    QComboBox* m_categoryFilter;
    QCheckBox* m_resetItems;
    QLabel* m_heading;
    QTableWidget* m_defaults;
    QLabel* m_count;
};
