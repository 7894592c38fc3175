#pragma once

#include "devices/dm_CardDevice.h"

#include <QPointer>
#include <functional>

// Makes a window the owner of the card events for as long as the guard
// lives: when the facade is attached it saves the current OnCardChanged and
// installs the window's handler; the destructor puts the saved one back, so
// the previous owner gets the events again also when the window ends through
// an error. Keep it as a member of the window (or a local of the function that
// shows the window modally).
class TCardEventOwnerGuard
{
public:
    explicit TCardEventOwnerGuard(std::function<void(QObject*)> handler,
                                  Tdm_CardDevice* device = dm_CardDevice);
    ~TCardEventOwnerGuard();
    TCardEventOwnerGuard(const TCardEventOwnerGuard&) = delete;
    TCardEventOwnerGuard& operator=(const TCardEventOwnerGuard&) = delete;

    bool Installed() const { return m_installed; }

private:
    QPointer<Tdm_CardDevice> m_device;
    std::function<void(QObject*)> m_saved;
    bool m_installed = false;
};
