#pragma once

#include "stock/AllotRequest.h"

#include <QDialog>

class QPushButton;
class QStandardItemModel;
class QTabBar;
class QTableView;

// "调拨产品申请": the shop's allot request bills on the server, 20 to a
// page, by status; new bills are made and existing ones opened from here.
class TfrmAllotRequestSheet : public QDialog
{
    Q_OBJECT
public:
    // Creates the list, asks for its first page, shows it modally and frees
    // it.
    static void ShowAllotRequestSheet(Tdm_RemoteSvr* link);

    explicit TfrmAllotRequestSheet(Tdm_RemoteSvr* link, QWidget* parent = nullptr);

    // Asks for the current page; a call that cannot be made is shown.
    void RequestPage();
    // "新增调拨申请单" and "查看调拨申请单".
    void NewBill();
    void ViewBill();

    TAllotRequestSheet& Sheet() { return m_sheet; }
    QTableView* Grid() const { return m_grid; }
    QStandardItemModel* Model() const { return m_model; }
    QTabBar* Tabs() const { return m_tabs; }
    QPushButton* LinkButton(const char* name) const;

private:
    void fillPage();
    void setLinks();
    void runPageCommand(void (TAllotRequestSheet::*command)());
    void openBill(int billId);

    Tdm_RemoteSvr* m_link;
    TAllotRequestSheet m_sheet;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QTabBar* m_tabs = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_view = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_prior = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_last = nullptr;
};
