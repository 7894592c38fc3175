#pragma once

#include <QString>
#include <functional>
#include <memory>

// The modeless waiting window as the system data module drives it. The window
// itself belongs to the windows (TfrmWaiting); the start-up sequence installs
// its factory in the system data module. Freeing the object closes the
// window.
class IWaitingWindow
{
public:
    virtual ~IWaitingWindow() = default;

    // The text the information label shows (set before showing).
    virtual void SetInfoText(const QString& text) = 0;
    // Loads the animation file and starts playing it.
    virtual void SetAnimationFile(const QString& fileName) = 0;
    // Shows the window and paints it at once.
    virtual void ShowAndRepaint() = 0;
    virtual bool IsShowing() const = 0;
};

using TWaitingWindowFactory = std::function<std::unique_ptr<IWaitingWindow>()>;
