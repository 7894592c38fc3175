#pragma once

#include <QDateTime>
#include <QPixmap>
#include <QWidget>
#include <functional>

class QFrame;
class QTimer;
class QVBoxLayout;
class TClickLabel;

// The work desk on the right of the navigation window. "信息台" lists the
// reminder counters the background thread computes and opens the matching
// lists; "我的工作台" holds the operator's own shortcuts to windows.
class TFram_Desk : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_Desk(QWidget* parent = nullptr);
    ~TFram_Desk() override;

    void InitItems();
    void LoadMyDesk();
    void ShowCounter(int kind);
    void ShowCounters();
    void ItemClick(int kind);
    void ShowServerMessages();

    // The first "信息台" item of the kind, or none.
    TClickLabel* FindItem(int kind) const;
    // The "我的工作台" items in order.
    QList<TClickLabel*> MyDeskItems() const;
    bool IsReady() const { return m_ready; }
    QTimer* LoadDataTimer() const { return m_tmrLoadData; }
    // The caption prefix of a counter kind ("" for none).
    static QString CounterPrefix(int kind);

    // What the desk opens or reads in other subsystems; the start-up wires
    // them. An unset one does nothing (counts read 0).
    struct Hooks
    {
        std::function<bool(int id, QString& message)> openWindow; // the dispatcher
        std::function<void(const QDateTime& date)> showReminders;
        std::function<void(int mode)> showBalanceRemind; // 1 money, 2 times
        std::function<void()> showNoSaleRemind;
        std::function<void()> showRankingList;
        std::function<void(double begin, double end)> showCreditList;
        std::function<void()> showServerStatus;
        std::function<void()> showSmsQueue;
        std::function<int()> pendingSmsTotal;
        std::function<void()> startSmsAutoShowTimer;
        std::function<int()> serverMessageCount;
        std::function<int()> deskSettings; // the settings dialog, 1 when confirmed
    };
    Hooks& hooks() { return m_hooks; }

protected:
    // The desk background the desk settings keep (the system data module's
    // values): with "显示背景" on, the colour, and over it the picture of the
    // program folder's "BackGround/" centred ("0"), tiled ("1") or
    // stretched ("2"). Nothing with it off.
    void paintEvent(QPaintEvent* event) override;

private:
    void addItem(int kind, const QString& caption);
    void runSettings();

    Hooks m_hooks;
    bool m_ready = false;
    QTimer* m_tmrLoadData = nullptr;
    QList<TClickLabel*> m_items;
    QWidget* m_myDesk = nullptr;
    QVBoxLayout* m_myDeskLayout = nullptr;
    QVBoxLayout* m_infoLayout = nullptr;
    QFrame* m_myDeskGroup = nullptr;
    // The background picture, read again only when it changed on disk.
    QString m_bgPath;
    QDateTime m_bgTime;
    QPixmap m_bgPicture;
};
