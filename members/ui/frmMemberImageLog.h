/*
 * Declares the window that lists and edits one customer's picture entries. The entries live in
 * m_rows, the model mirrors them by index, and the current row ties grid, form and commands
 * together.
 */
#pragma once

#include "members/MemberImageLog.h"

#include <QDialog>
#include <QList>

class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TFram_MemberPicture;

// "顾客图片记录": a customer's dated photos with a short remark each.
class TfrmMemberImageLog : public QDialog
{
    Q_OBJECT
public:
    TfrmMemberImageLog(int memberId, const QString& memberName, QWidget* parent = nullptr);

    static void ShowImageLog(int memberId, const QString& memberName);

    // ---- commands ----
    void Append();
    void Save();
    void CancelEdit();
    void Delete();
    void Export();

    int RowCount() const { return int(m_rows.size()); }
    int CurrentRow() const { return m_current; }
    // -1 means no row and empties the form. Leaving an unsaved appended row removes it, so
    // RowCount() may shrink.
    void SetCurrentRow(int row);
    // The row must lie between 0 and RowCount() - 1; the reference does not outlast a change to
    // the list.
    const TMemberImageLogEntry& Row(int row) const { return m_rows.at(row); }

    QTableView* List() const { return m_list; }
    QDateTimeEdit* RegDateEdit() const { return m_regDate; }
    QPlainTextEdit* RemarkEdit() const { return m_remark; }
    TFram_MemberPicture* Picture() const { return m_picture; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadEntries();
    void ShowRow();
    void RefreshGridRow(int row);

    int m_memberId;
    QString m_memberName;
    // Index r here is line r of the grid model.
    QList<TMemberImageLogEntry> m_rows;
    // -1 while no row is shown.
    int m_current = -1;
    bool m_appended = false; // the current row was appended and never saved

    QStandardItemModel* m_model;
    QTableView* m_list;
    QLineEdit* m_name;
    QDateTimeEdit* m_regDate;
    QPlainTextEdit* m_remark;
    QLineEdit* m_createMan;
    QLineEdit* m_createTime;
    QLineEdit* m_editMan;
    QLineEdit* m_editTime;
    TFram_MemberPicture* m_picture;
};
