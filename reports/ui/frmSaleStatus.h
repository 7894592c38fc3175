#pragma once

#include <QDate>
#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

class QDateEdit;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The shop's takings summary for a range of days, computed from the bills:
// front-desk takings, card deposits and withdrawals, shop income and
// expenses, credit repayments, customer returns and the three totals. The
// summary can be texted to the owner; the menu opens the refresh of the
// stored daily figures.
class TfrmSaleStatus : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSaleStatus(QWidget* parent = nullptr);

    // Opens the window for today, modally.
    static void Execute();

    void SetRange(const QDate& begin, const QDate& end);
    // Rebuilds the six tables and the SMS text (as "提取数据").
    void BuildSummary();
    // Hands the text to the SMS dialog for the numbers and sends it.
    void SendToOwner(QStringList phones, const QString& text);

    // The table of a group: "前台收银", "会员管理", "开支管理", "挂账还款",
    // "库存管理", "合计".
    QStandardItemModel* Table(const QString& group) const { return m_tables.value(group); }
    QTableView* Grid(const QString& group) const { return m_grids.value(group); }
    // The value shown in the row of the group with the code.
    QString ValueOf(const QString& group, int code) const;
    QString SmsText() const { return m_smsText; }
    QLabel* InfoLabel() const { return m_info; }
    QDateEdit* BeginEdit() const { return m_begin; }
    QDateEdit* EndEdit() const { return m_end; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshClicked();
    void exportClicked();
    void smsClicked();
    void openDayRefresh();
    QTableView* addGroup(const QString& title, const QString& typeName,
                         const QList<QPair<int, QString>>& rows, class QBoxLayout* target);

    QMap<QString, QStandardItemModel*> m_tables;
    QMap<QString, QTableView*> m_grids;
    QMap<QString, QString> m_typeNames;
    QLabel* m_info = nullptr;
    QDateEdit* m_begin = nullptr;
    QDateEdit* m_end = nullptr;
    QPushButton* m_btnRef = nullptr;
    QString m_smsText;
    bool m_shown = false;
};

// Recomputes the stored daily figures of a range of days.
class TfrmBusiness_Day_Ref : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBusiness_Day_Ref(QWidget* parent = nullptr);

    static void Execute(const QDate& begin, const QDate& end);

    QDateEdit* BeginEdit() const { return m_begin; }
    QDateEdit* EndEdit() const { return m_end; }
    QPushButton* StartButton() const { return m_start; }

private:
    void startClicked();

    QDateEdit* m_begin = nullptr;
    QDateEdit* m_end = nullptr;
    QPushButton* m_start = nullptr;
};
