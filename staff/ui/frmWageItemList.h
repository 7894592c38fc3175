#pragma once

#include "staff/WageItems.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

// One wage item ("工资项目"): a new one or an existing one.
class TfrmWageItemEdit : public QDialog
{
    Q_OBJECT
public:
    enum Mode
    {
        NewMode = 1,
        EditMode = 2,
        SavedMode = 3
    };
    TfrmWageItemEdit(Mode mode, int id, const QString& caption, QWidget* parent = nullptr);
    // Shows the form modally; true when something was saved.
    static bool Execute(Mode mode, int id, const QString& caption, QWidget* parent = nullptr);

    void NewItem();
    bool SaveItem();
    void OkClick();
    void ApplyClick();
    Mode mode() const { return m_mode; }
    bool Saved() const { return m_saved; }

    QLineEdit* edtCode = nullptr;
    QLineEdit* edtName = nullptr;
    QComboBox* cbIsAdd = nullptr;
    QLineEdit* edtMoney = nullptr;
    QLineEdit* edtShowNO = nullptr;
    QLabel* lblNote = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void showItem(const TWageItems::TWageItem& item);

    Mode m_mode;
    bool m_saved = false;
    TWageItems::TWageItem m_item;
};

// The wage items ("工资项目设置"): the active ones, or with 显示禁用项目 only
// the stopped ones. Opened read only (right 2) it changes nothing.
class TfrmWageItemList : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmWageItemList(bool readOnly = false, QWidget* parent = nullptr);
    static void ShowWageItems(bool readOnly);

    void Reload(int keepId = 0);
    int CurrentId() const;
    void NewClick();
    void EditClick();
    void StopClick();

    QTableView* grid = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuEdit = nullptr;
    QAction* mnuStop = nullptr;
    QAction* mnuShowStopped = nullptr;
    QAction* mnuExit = nullptr;
    QAction* tbStop = nullptr;

private:
    void updateStopCaption();
    void run(const std::function<void()>& action);

    QSqlQueryModel* m_model = nullptr;
    bool m_readOnly = false;
};
