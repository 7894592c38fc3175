#pragma once

#include "platform/Mwic32Library.h"
#include "platform/SimSle4442Reader.h"

#include <QMutex>
#include <atomic>
#include <optional>

// MWIC_32 stand-in over a simulated SLE4442 slot. auto_init opens the reader
// on any port from 0 up (handle = port + 1); tests can make the reader
// missing or broken.
class TSimMwic32Library : public IMwic32Library
{
public:
    explicit TSimMwic32Library(TSimSle4442Reader& reader) : m_reader(reader) {}

    qint16 auto_init(int port, int baud) override;
    int get_status(qint16 handle, qint16* status) override;
    int chk_4442(qint16 handle) override;
    int srd_4442(qint16 handle, int address, int count, quint8* buffer) override;
    int swr_4442(qint16 handle, int address, int count, const quint8* data) override;
    int csc_4442(qint16 handle, int length, const quint8* password) override;
    int wsc_4442(qint16 handle, int length, const quint8* password) override;
    int rsct_4442(qint16 handle, qint16* counter) override;
    int turn_on(qint16 handle) override;
    int turn_off(qint16 handle) override;
    int dv_beep(qint16 handle, int time) override;
    int ic_exit(qint16 handle) override;

    // ---- tests ----
    // What auto_init answers instead of a handle (e.g. 0: no reader).
    void SetInitAnswer(std::optional<qint16> answer);
    // get_status answers -1 (the reader does not respond).
    void SetStatusFailure(bool on) { m_statusFailure = on; }
    int OpenCount() const { return m_openCount; }
    qint16 Handle() const { return m_handle; }

    static constexpr int Failed = -1;
    static constexpr int BadHandle = -2;

private:
    bool isOpen(qint16 handle) const;

    TSimSle4442Reader& m_reader;
    mutable QMutex m_mutex;
    qint16 m_handle = 0;
    std::optional<qint16> m_initAnswer;
    std::atomic<bool> m_statusFailure{false};
    std::atomic<int> m_openCount{0};
};
