/*
 * Declares the modal window for looking up consumption records. Filters are set through Prepare or
 * the widgets, Query applies them, and the footer and status text show the outcome of the last
 * search.
 */
#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class TGridFooter;

// "顾客消费历史记录": the entries of a customer's settled sale bills, by
// card number or name, optionally one item and a date range.
class TfrmMemberCardSaleLog : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMemberCardSaleLog(QWidget* parent = nullptr);

    // A given card number (name) ticks its filter and fills it; shows the
    // window modally.
    static void ShowSaleLog(const QString& cardNo, const QString& memberName);

    // Meant to be called before the first show; an empty argument changes nothing.
    void Prepare(const QString& cardNo, const QString& memberName);
    void Query();
    void Export();

    QCheckBox* CardCheck() const { return m_byCard; }
    QLineEdit* CardEdit() const { return m_card; }
    QCheckBox* NameCheck() const { return m_byName; }
    QLineEdit* NameEdit() const { return m_name; }
    QButtonGroup* TypeGroup() const { return m_type; }
    QComboBox* CategoryBox() const { return m_category; }
    QCheckBox* ItemCheck() const { return m_byItem; }
    QComboBox* ItemBox() const { return m_item; }
    QCheckBox* DateCheck() const { return m_byDate; }
    QDateEdit* StartDate() const { return m_start; }
    QDateEdit* EndDate() const { return m_end; }
    QTableView* Grid() const { return m_grid; }
    TGridFooter* Footer() const { return m_footer; }
    QLabel* StatusText() const { return m_status; }

protected:
    // The first call completes the default filters and runs the first search; later calls only do
    // the base class work.
    void showEvent(QShowEvent* event) override;

private:
    // Ends by calling FillItems, since the item list depends on the selected category.
    void FillCategories();
    void FillItems();
    void EnableByChecks();

    // Set by the first show event, so showing the window again keeps the user's filters.
    bool m_shownOnce = false;
    QCheckBox* m_byCard;
    QLineEdit* m_card;
    QCheckBox* m_byName;
    QLineEdit* m_name;
    // Button ids: 0 services, 1 products, 2 both.
    QButtonGroup* m_type;
    QComboBox* m_category;
    QCheckBox* m_byItem;
    QComboBox* m_item;
    QCheckBox* m_byDate;
    QDateEdit* m_start;
    QDateEdit* m_end;
    QPushButton* m_query;
    // Created with the dialog as parent, so it is freed together with it.
    QSqlQueryModel* m_model;
    QTableView* m_grid;
    TGridFooter* m_footer;
    QLabel* m_status;
};
