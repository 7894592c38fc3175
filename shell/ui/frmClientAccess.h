#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QTextEdit;
class QTimer;

// The small stay-on-top window that fades in near the work desk and pages
// through the messages the server's client-access service delivered.
class TfrmClientAccess : public QWidget
{
    Q_OBJECT
public:
    // The client-access module's messages (none while it holds none).
    static std::function<QStringList()> MessageSource;

    // Creates, places and shows a new pop-up when there are messages.
    static void Popup(int left, int top);
    // Starts the fade-out of the remembered pop-up.
    static void FadeOut();
    // The most recently created pop-up while it exists.
    static TfrmClientAccess* Current();

    int Alpha() const { return m_alpha; }
    int CurrentRecord() const { return m_record + 1; }
    QString InfoText() const;
    bool IsFadingIn() const;
    bool IsFadingOut() const;

    void FadeInTick();
    void FadeOutTick();
    void ShowPrior();
    void ShowNext();

private:
    explicit TfrmClientAccess(const QStringList& messages);
    void showRecord();

    QStringList m_messages;
    int m_record = 0;
    int m_alpha = 0;
    QTextEdit* m_memo = nullptr;
    QLabel* m_info = nullptr;
    QTimer* m_fadeIn = nullptr;
    QTimer* m_fadeOut = nullptr;
    static QPointer<TfrmClientAccess> s_current;
};
