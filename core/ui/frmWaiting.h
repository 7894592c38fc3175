#pragma once

#include "core/WaitingWindow.h"

#include <QWidget>

class QLabel;
class QMovie;

// The small borderless waiting window shown, modeless, around long work on
// the UI thread. The system data module creates, shows and frees it (through
// the factory Create); a click on the small picture at the top right closes
// it.
class TfrmWaiting : public QWidget, public IWaitingWindow
{
    Q_OBJECT
public:
    explicit TfrmWaiting(QWidget* parent = nullptr);
    ~TfrmWaiting() override;

    // The factory the start-up installs in the system data module.
    static std::unique_ptr<IWaitingWindow> Create();

    void SetInfoText(const QString& text) override;
    QString InfoText() const { return m_infoText; }
    void SetAnimationFile(const QString& fileName) override;
    void ShowAndRepaint() override;
    bool IsShowing() const override { return isVisible(); }

    // The label's text and whether an animation plays.
    QString LabelText() const;
    bool IsAnimating() const;
    QLabel* ClosePicture() const { return m_closePicture; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_infoText;
    QLabel* m_animation = nullptr;
    QLabel* m_info = nullptr;
    QLabel* m_closePicture = nullptr;
    QMovie* m_movie = nullptr;
};
