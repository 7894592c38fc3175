#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QStandardItemModel;

// "顾客提醒信息": one reminder of a customer, new or edited.
class TfrmMemberRemindInfo : public QDialog
{
    Q_OBJECT
public:
    enum Mode
    {
        Edit = 2,
        New = 3
    };

    // The dialog over a copy of the list's row (an empty row for a new one).
    TfrmMemberRemindInfo(const QStandardItemModel* listTable, int row, int mode, QWidget* parent = nullptr);

    // Edits the list's current row (mode 2) or a new one (mode 3); after
    // "确定" the list's table has the saved row. Returns the saved
    // reminder's id, 0 when nothing was saved.
    static int EditReminder(QStandardItemModel* listTable, int row, int mode, QWidget* parent = nullptr);

    // "确定": checks, stores and closes; false (dialog open) on a refusal.
    bool Confirm();
    const QStandardItemModel* Table() const { return m_table; }

    QComboBox* MemberBox() const { return m_member; }
    QButtonGroup* TypeGroup() const { return m_type; }
    QDateEdit* DateEdit() const { return m_date; }
    QLineEdit* DaysEdit() const { return m_days; }
    QPlainTextEdit* ContentEdit() const { return m_content; }

private:
    int m_mode;
    QStandardItemModel* m_table;
    QComboBox* m_member;
    QButtonGroup* m_type;
    QDateEdit* m_date;
    QLineEdit* m_days;
    QPlainTextEdit* m_content;
    QLineEdit* m_created;
};
