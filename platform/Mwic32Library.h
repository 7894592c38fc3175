#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

// The calls the program makes to the contact card reader library MWIC_32
// (card device type 3, SLE4442 cards). The reader is opened by auto_init and
// addressed by the handle it answers.
class IMwic32Library
{
public:
    virtual ~IMwic32Library() = default;

    // Opens the reader on a serial port (numbered from 0); the handle, not
    // above 0 when the reader did not open.
    virtual qint16 auto_init(int port, int baud) = 0;
    // status 1 when a card is in; a negative answer when the reader failed.
    virtual int get_status(qint16 handle, qint16* status) = 0;
    // 0 when the card is an SLE4442.
    virtual int chk_4442(qint16 handle) = 0;
    // Card memory; srd_4442 negative and swr_4442 non-zero on failure.
    virtual int srd_4442(qint16 handle, int address, int count, quint8* buffer) = 0;
    virtual int swr_4442(qint16 handle, int address, int count, const quint8* data) = 0;
    // Presents the card password; non-zero when refused.
    virtual int csc_4442(qint16 handle, int length, const quint8* password) = 0;
    // Writes a new card password; non-zero on failure.
    virtual int wsc_4442(qint16 handle, int length, const quint8* password) = 0;
    // The password attempts left; non-zero on failure.
    virtual int rsct_4442(qint16 handle, qint16* counter) = 0;
    virtual int turn_on(qint16 handle) = 0;
    virtual int turn_off(qint16 handle) = 0;
    virtual int dv_beep(qint16 handle, int time) = 0;
    virtual int ic_exit(qint16 handle) = 0;
};

// The library of this workstation. No vendor library exists here: this is
// the simulated reader of TSimSle4442Reader::Shared(), watching the card
// image file in the given program folder.
std::shared_ptr<IMwic32Library> CreateMwic32Library(const QString& programFolder);
