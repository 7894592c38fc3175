#pragma once

#include <QDialog>
#include <QHash>

class QLineEdit;
class QListWidget;
class QPushButton;

// "减肥美体顾客档案": the slimming file of one customer.
class TfrmMember_Info_WeightLoss : public QDialog
{
    Q_OBJECT
public:
    TfrmMember_Info_WeightLoss(int memberId, const QString& memberName, QWidget* parent = nullptr);

    // Opens the file modally; nothing while the display flag
    // MemberWeightLossVisible is off.
    static void ShowWeightLossFile(int memberId, const QString& memberName);

    void Save();
    void Delete();

    QLineEdit* Edit(const QString& column) const { return m_edits.value(column); }
    QListWidget* Methods() const { return m_methods; }

private:
    int m_memberId;
    QHash<QString, QLineEdit*> m_edits;
    QListWidget* m_methods;
    QPushButton* m_btnSave;
    QPushButton* m_btnDelete;
};
