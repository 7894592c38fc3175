#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// The in-memory list of instant notices with its read and unread counts. It
// hands the list to the notice window whenever the main window is active.
class TDM_Notify : public QObject
{
    Q_OBJECT
public:
    struct TNotice
    {
        int intID = 0;
        QString vhrMessage; // up to 255 characters
        QDateTime dtmTime;
        QString vhrFrom; // up to 50 characters
        int intSvrCate = 0;
        int intStatus = 0; // 2 = read
    };
    static constexpr int ReadStatus = 2;

    explicit TDM_Notify(QObject* parent = nullptr);
    ~TDM_Notify() override;

    // Appends a notice (its id is given here); the cursor stays.
    int AddNotice(TNotice notice);
    const QList<TNotice>& Notices() const { return m_notices; }
    // The notice under the cursor (-1 for none).
    int CurrentIndex() const { return m_cursor; }

    void SetMainWindowActive(bool active);
    bool IsMainWindowActive() const { return m_active; }

    int GetMessageCount() const { return int(m_notices.size()); }
    int GetReadCount() const { return m_readCount; }
    int GetUnreadCount() const { return GetMessageCount() - m_readCount; }
    // "已读:<read>/<total>条 未读:<unread>条"
    QString GetStatusText() const;

    void MovePrior();
    void MoveNext();
    void MoveFirst();
    // With keep false the first read notice is deleted (one per call).
    void RemoveReadMessage(bool keep);

    int PopupCount() const { return m_popups; }
    // The notice window's show routine.
    std::function<void(TDM_Notify&)> ShowNotices;

private:
    void MoveTo(int index);

    QList<TNotice> m_notices;
    int m_cursor = -1;
    int m_nextId = 1;
    bool m_active = false;
    bool m_guard = false;
    int m_readCount = 0;
    int m_popups = 0;
};

extern TDM_Notify* DM_Notify;
