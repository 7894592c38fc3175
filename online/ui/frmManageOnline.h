#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;

// "管理在线" (window 709): the shop's management page of the maker's online
// site. The page opens in the system's browser; the window shows its
// address and opens it again on request.
class TfrmManageOnline : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmManageOnline(QWidget* parent = nullptr);

    // Shows the window modally.
    static void Execute();

    // Opens an address in the system's browser (replaceable by tests).
    static std::function<bool(const QUrl&)> OpenUrl;

    QUrl PageUrl() const { return m_url; }
    // Opens the page; false when the browser could not be started.
    bool OpenPage();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QUrl m_url;
    QLabel* m_state = nullptr;
    bool m_opened = false;
};
