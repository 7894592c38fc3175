/*
 * Declares a modal ranking window in which LoadData reads the rows, LoadFooter adds the head
 * counts beneath them, and the first show event runs both in that order.
 */
#pragma once

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QSqlQueryModel;
class QTableView;
class TGridFooter;

// "本店顾客排行榜": identified customers by the money of their settled
// bills, over all time or a date range.
class TfrmMemberRankinglist : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMemberRankinglist(QWidget* parent = nullptr);

    static void ShowMemberRankingList();

    void LoadData();
    void LoadFooter();
    void Export();

    QDateEdit* BeginEdit() const { return m_begin; }
    QDateEdit* EndEdit() const { return m_end; }
    QCheckBox* AllCheck() const { return m_all; }
    QTableView* Grid() const { return m_grid; }
    TGridFooter* Footer() const { return m_footer; }
    QString DateCaption() const { return m_dateCaption; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DateEdited();

    // Set by the first show event, so later ones don't load again.
    bool m_shownOnce = false;
    // Returned by the last load that succeeded.
    QString m_dateCaption;
    QDateEdit* m_begin;
    QDateEdit* m_end;
    QCheckBox* m_all;
    QSqlQueryModel* m_model;
    QTableView* m_grid;
    TGridFooter* m_footer;
};
