#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class TDM_Model_TableUpdateRecord;

// "【表】加入到上传队列" (window 612 for the business figures): puts the
// changed rows of a daily summary table into the upload queue on demand.
class TfrmTableUpDateRecord_Upload : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTableUpDateRecord_Upload(const QString& table, QWidget* parent = nullptr);

    // Shows the window for the table modally.
    static void Execute(const QString& table);

    // The name the window shows for a table: "经营状况" for the business
    // figures, else the table's own name.
    static QString DisplayName(const QString& table);

    QLabel* HeaderLabel() const { return m_header; }
    QPushButton* AddButton() const { return m_add; }

private:
    void addToQueue();

    TDM_Model_TableUpdateRecord* m_model = nullptr;
    QLabel* m_header = nullptr;
    QPushButton* m_add = nullptr;
};
