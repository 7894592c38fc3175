#pragma once

#include "stock/ui/frmMaterialListReport.h"

class QComboBox;
class QDateEdit;
class QPushButton;
class QSpinBox;

// "库存统计表": per active product the stock before the month, the month's
// in- and out-quantities and the stock at its end, for the year and month
// chosen in the filter panel.
class TfrmMaterialAmtTotal : public TfrmMaterialListReport
{
    Q_OBJECT
public:
    explicit TfrmMaterialAmtTotal(QWidget* parent = nullptr);

    // Shows the window modally and frees it.
    static void ShowStockStatistics(TfrmMaterialAmtTotal* window, bool openFind, bool runAtActivate);

    QSpinBox* YearBox() const { return m_year; }
    QComboBox* MonthBox() const { return m_month; }
    QPushButton* SearchButton() const { return m_search; }
    // "查询": the report without condition first when the list is closed.
    void Find() override;

protected:
    TMaterialReports::TSql BuildSql(const QString& condition,
                                    const TMaterialReports::TParams& params) override;
    // The figures of the month last shown, read again.
    TMaterialReports::TSql RefreshSql(const TMaterialReports::TSql& last, const QString& condition,
                                      const TMaterialReports::TParams& params) override;
    QString ConditionText(const QString& conditionText) const override;

private:
    int m_shownYear = 0;
    int m_shownMonth = 0;
    QSpinBox* m_year;
    QComboBox* m_month;
    QPushButton* m_search;
};

// "产品汇总": per product the quantities and money taken in and issued over
// the dates, of one bill type or of all, and the cost of what was issued.
class TfrmMaterialTotal : public TfrmMaterialListReport
{
    Q_OBJECT
public:
    explicit TfrmMaterialTotal(QWidget* parent = nullptr);

    static void ShowProductTotals(bool runAtActivate);

    QDateEdit* FromBox() const { return m_from; }
    QDateEdit* ToBox() const { return m_to; }
    QComboBox* TypeBox() const { return m_type; }
    QPushButton* SearchButton() const { return m_search; }
    // "查找": the report of the filter's conditions.
    void Search();

protected:
    TMaterialReports::TSql BuildSql(const QString& condition,
                                    const TMaterialReports::TParams& params) override;
    // The figures of the type and dates last shown, read again.
    TMaterialReports::TSql RefreshSql(const TMaterialReports::TSql& last, const QString& condition,
                                      const TMaterialReports::TParams& params) override;
    QString ConditionText(const QString& conditionText) const override;

private:
    int m_shownType = 0;
    QString m_shownTypeName;
    QDate m_shownFrom;
    QDate m_shownTo;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QComboBox* m_type;
    QPushButton* m_search;
};

// "库存表": the active products with their stock, cost price and money.
class TfrmMaterialAmt : public TfrmMaterialListReport
{
    Q_OBJECT
public:
    explicit TfrmMaterialAmt(QWidget* parent = nullptr);

    static void ShowStockList(bool openFind, bool runAtActivate);

protected:
    TMaterialReports::TSql BuildSql(const QString& condition,
                                    const TMaterialReports::TParams& params) override;
    bool ReportsOrganiseError() const override { return false; }
};

// "库存报警": the products under their lower limit, and their alert by SMS
// to the stock-alert number (setting 407) through the system's SMS sender.
class TfrmMaterialAmtAlert : public TfrmMaterialListReport
{
    Q_OBJECT
public:
    explicit TfrmMaterialAmtAlert(QWidget* parent = nullptr);

    static void ShowStockAlert(bool openFind, bool runAtActivate);

    // The alert text of the current row, or of every row; empty for an
    // empty list.
    QString OneProductText() const;
    QString AllProductsText() const;
    // "单一产品发短信" and "报警产品发短信": nothing for an empty list.
    void SendOneProduct();
    void SendAllProducts();

protected:
    TMaterialReports::TSql BuildSql(const QString& condition,
                                    const TMaterialReports::TParams& params) override;
    bool ReportsOrganiseError() const override { return false; }

private:
    QString productText(int row) const;
    void send(const QString& text);
};
