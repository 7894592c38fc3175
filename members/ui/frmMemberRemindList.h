#pragma once

#include <QDate>
#include <QDialog>
#include <QHash>

class QComboBox;
class QStandardItemModel;
class QTableView;
class TGridFooter;

// "顾客提醒": the reminders due today or all of them, of one customer or
// all, with their editor and their SMS.
class TfrmMemberRemindList : public QDialog
{
    Q_OBJECT
public:
    // member 0: all members; an invalid date: all dates.
    TfrmMemberRemindList(int memberId, const QDate& date, QWidget* parent = nullptr);

    static void ShowReminders(int memberId, const QDate& date);

    // ---- commands ----
    void LoadToday();
    void LoadAll();
    void ChooseMember(int index);
    void NewReminder();
    void EditReminder();
    void DeleteReminder();
    void SendSms();
    void SendSmsToAll();
    void ShowSaleHistory();

    void Load();
    QStandardItemModel* Table() const { return m_table; }
    QTableView* Grid() const { return m_grid; }
    QComboBox* MemberChooser() const { return m_chooser; }
    TGridFooter* Footer() const { return m_footer; }
    int MemberId() const { return m_memberId; }
    QDate Date() const { return m_date; }

private:
    int CurrentRow() const;

    int m_memberId;
    QDate m_date;
    bool m_chooserReady = false;
    QHash<int, QString> m_displayTexts;
    QStandardItemModel* m_table;
    QTableView* m_grid;
    QComboBox* m_chooser;
    TGridFooter* m_footer;
};
