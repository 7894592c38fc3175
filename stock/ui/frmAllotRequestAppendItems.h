#pragma once

#include "stock/AllotRequest.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class TGridFooter;

// "添加产品项目到调拨请求单": the warehouse's available products of one
// category, with the amount the shop asks for; the amounts set go into the
// request bill.
class TfrmAllotRequestAppendItems : public QDialog
{
    Q_OBJECT
public:
    // Shows the picker modally over the bill.
    static void ShowAllotRequestAppendItems(TAllotRequestBill& bill, QWidget* parent);

    explicit TfrmAllotRequestAppendItems(TAllotRequestBill& bill, QWidget* parent = nullptr);

    // Chooses the category at the index of the drop-down.
    void ChooseCategory(int index);
    // "添加产品项目", after its question.
    void AppendItems();

    QComboBox* CategoryBox() const { return m_category; }
    QTableView* Grid() const { return m_grid; }
    QStandardItemModel* Model() const { return m_model; }
    QPushButton* AppendButton() const { return m_append; }
    TGridFooter* Footer() const { return m_footer; }
    const QList<TAllotRequestBill::TPickerRow>& Rows() const { return m_rows; }

private:
    void fillRows();
    void amountEdited(QStandardItem* item);
    void updateFooter();

    TAllotRequestBill& m_bill;
    bool m_settingUp = true;
    bool m_updating = false; // the rows are being written, not edited
    QList<TAllotRequestBill::TPickerRow> m_rows;
    QComboBox* m_category = nullptr;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    TGridFooter* m_footer = nullptr;
    QPushButton* m_append = nullptr;
};
