/*
 * Swaps the device's card callback on construction and back on destruction; the QPointer turns
 * null if the device is destroyed first, and the restoring is skipped.
 */
#include "devices/CardEventOwnerGuard.h"

TCardEventOwnerGuard::TCardEventOwnerGuard(std::function<void(QObject*)> handler, Tdm_CardDevice* device)
    : m_device(device)
{
    if (!m_device || !m_device->Attached())
        return; // no machine: the owner callback is left alone
    m_saved = m_device->OnCardChanged;
    m_device->OnCardChanged = std::move(handler);
    m_installed = true;
}

TCardEventOwnerGuard::~TCardEventOwnerGuard()
{
    if (m_installed && m_device)
        m_device->OnCardChanged = std::move(m_saved);
}
