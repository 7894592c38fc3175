#pragma once
/*
 * Dialink: drives the USB telephone box for a host program.
 *
 * Usage
 * -----
 * Load libdialink.so with dlopen and look the functions below up by name (or
 * link it and include this header). Open the box with one of the three
 * initialisations, giving Dialink a window: a receiver function and its
 * context. Dialink posts its events to that window as message
 * DIALINK_MESSAGE (1803) with the event code as wparam and the event's value as
 * lparam, in the order they happen. Close the box with EndVkUsb.
 *
 *     static void onMessage(void* context, unsigned int message, uintptr_t wparam, intptr_t lparam)
 *     {
 *         // message == DIALINK_MESSAGE; wparam 14: a caller number of lparam characters
 *         if (message == DIALINK_MESSAGE && wparam == 14) {
 *             char number[DIALINK_CALLER_NUMBER_SIZE];
 *             ReadCallId(number);
 *         }
 *     }
 *
 *     DialinkWindow window = {onMessage, myContext};
 *     if (InitVkUsbTelDev(&window) == 1) {
 *         SendCmd(14, 4, "12*#");       // dial 1 2 * #
 *         ...
 *         EndVkUsb();
 *     }
 *
 * The window's receiver is called on Dialink's own message thread, one
 * message at a time; the call is posted, so Dialink never waits for the host.
 * The receiver may call every function of Dialink. When EndVkUsb returns (on
 * any thread but the message thread) every message of that opening has been
 * delivered and no further call reaches the receiver; until then the window's
 * context must stay valid (Dialink keeps its own copy of the window itself).
 *
 * Driver: Dialink loads the box's driver libdialusb.so from its own folder, or
 * from the absolute path in the environment variable DIALINK_DRIVER, and checks
 * that it has every function it needs (DialusbApi.h). A missing driver or
 * function makes the initialisation fail.
 *
 * Only one opening of the box at a time per user: while one process has the
 * box open, the initialisations of every process of the same user are refused
 * (InitVkUsbTelDev answers 2). EndVkUsb, or the end of the process, frees it.
 *
 * Events (wparam → lparam):
 *   5, 6, 7, 8, 9, 10, 11, 15, 22, 27, 29   line and device states → 0
 *   12 key → position in the key table (0 to 27) or 255
 *   13 line state → 0 to 3 or 255          16 digit → 0 to 11 or 255
 *   28 device value → the value            30 device value → 0 to 12 or 255
 *   14, 24, 25, 26 caller number → its length (read it with ReadCallId)
 *   17 replay started → length             18 replay ended → bytes played
 *   19 replay stopped → bytes played       20 recording started → 0
 *   21 recording ended → bytes recorded
 *
 * Audio: StartPlay copies the host's bytes (the host's buffer is neither
 * changed nor kept). StartRecord hands each recorded chunk to the host's sink
 * on Dialink's record thread until StopRecord; the sink must stay valid until
 * event 21. Called from inside the sink, the functions that open, close,
 * start or stop (the initialisations, EndVkUsb, StartPlay, StopPlay,
 * StartRecord, StopRecord) refuse with 0 instead of waiting for themselves.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(DIALINK_BUILDING)
#define DIALINK_API __attribute__((visibility("default")))
#else
#define DIALINK_API
#endif

/* The message number of every event. */
#define DIALINK_MESSAGE 1803
/* Buffer sizes the host gives ReadCallId and ReadCIDName (text and terminating zero). */
#define DIALINK_CALLER_NUMBER_SIZE 256
#define DIALINK_CALLER_NAME_SIZE 32

/* The host window: receives the posted messages. */
typedef void (*DialinkReceiver)(void* context, unsigned int message, uintptr_t wparam, intptr_t lparam);
typedef struct DialinkWindow
{
    DialinkReceiver receiver;
    void* context;
} DialinkWindow;

/* An ordered byte sink of the host that recorded audio is written to. */
typedef void (*DialinkSinkWrite)(void* context, const unsigned char* bytes, int count);
typedef struct DialinkSink
{
    DialinkSinkWrite write;
    void* context;
} DialinkSink;

/* Opens the box in the driver's mode and starts watching it: 1 opened, 0 not. */
DIALINK_API int InitVkUsb(int mode, const DialinkWindow* window);
/* Opens the box for telephony: 1 opened; 2 already in use; 3 not a window;
   0 driver missing or device not opened; 4 watching could not start. */
DIALINK_API int InitVkUsbTelDev(const DialinkWindow* window);
/* As InitVkUsb; watch 0 opens the box without watching it. */
DIALINK_API int TestInitVkUsb(int mode, const DialinkWindow* window, int watch);
/* 0 closed, 1 open, 4 the last InitVkUsbTelDev failed after opening the device. */
DIALINK_API int GetVkUsbDeviceStatus(void);
/* Stops every thread, closes the device and releases the driver: 1 when a driver
   was released, 0 when nothing was open. */
DIALINK_API int EndVkUsb(void);

/* Sends command index (0 to 23) with length bytes of data; for the dial
   command 14 the data is the digit text. 1 when the whole packet was written. */
DIALINK_API int SendCmd(int index, int length, const char* data);
/* Sets the dial-time byte sent before the digits (kept between 80 and 150); returns it. */
DIALINK_API int SetDTMFDialTime(int time);
/* Reads the device once and copies at most count bytes (at most 16); returns the number copied. */
DIALINK_API int ReadStatus(int count, unsigned char* buffer);
/* Copies the last caller number with a terminating zero into a buffer of
   DIALINK_CALLER_NUMBER_SIZE bytes; returns its length. */
DIALINK_API int ReadCallId(char* buffer);
/* Copies the caller name (the box sends none) into a buffer of DIALINK_CALLER_NAME_SIZE bytes; returns 0. */
DIALINK_API int ReadCIDName(char* buffer);

/* Plays length audio bytes: 1 when the replay thread started. */
DIALINK_API int StartPlay(int length, const unsigned char* data);
/* Stops the replay; returns 1. */
DIALINK_API int StopPlay(void);
/* Records into the sink: 1 when the record thread started. */
DIALINK_API int StartRecord(const DialinkSink* sink);
/* Stops the recording; returns 1. */
DIALINK_API int StopRecord(void);

/* The driver's plug-and-play answer for the two values; 0 while the box is not open. */
DIALINK_API int UsbPnpDector(int first, int second);

#ifdef __cplusplus
}
#endif
