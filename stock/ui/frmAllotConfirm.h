#pragma once

#include "stock/AllotConfirm.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// "调拨产品确认": the allots of the chain's warehouse not yet confirmed, with
// the product lines of the current one, and the command that books the
// current allot into the shop's stock and confirms it on the server.
class TfrmAllotConfirm : public QDialog
{
    Q_OBJECT
public:
    // Creates the window, reads the product names, shows it modally (the
    // allots are fetched as soon as it is up) and frees it.
    static void ShowAllotConfirm(Tdm_RemoteSvr* link, const QSqlDatabase& db, TAllotConfirm::TPostAction post,
                                 TAllotConfirm::TRollbackAction rollback);

    TfrmAllotConfirm(Tdm_RemoteSvr* link, const QSqlDatabase& db, TAllotConfirm::TPostAction post,
                     TAllotConfirm::TRollbackAction rollback, QWidget* parent = nullptr);
    ~TfrmAllotConfirm() override;

    // Fetches the allots; a failure is shown and leaves the lists empty.
    void LoadAllots();
    // The confirm command, after its question.
    void ConfirmCurrent();

    TAllotConfirm& Data() { return m_data; }
    QTableView* RecordGrid() const { return m_records; }
    QTableView* LineGrid() const { return m_lines; }
    QPushButton* ConfirmButton() const { return m_confirm; }
    // The server id of the current record; 0 when none.
    int CurrentRecordId() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillRecords();
    void fillLines();
    void updateButton();

    TAllotConfirm m_data;
    bool m_loadStarted = false;
    QStandardItemModel* m_recordModel = nullptr;
    QStandardItemModel* m_lineModel = nullptr;
    QTableView* m_records = nullptr;
    QTableView* m_lines = nullptr;
    QPushButton* m_confirm = nullptr;
};
