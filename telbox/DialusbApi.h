#pragma once
/*
 * The functions of the telephone box's USB driver library as Dialink calls
 * them. Dialink looks each one up by name when it binds the driver; the
 * simulated driver in sim/ implements them with exactly these types.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Device handle returned by InitUsbDev; 0 means the device did not open. */
typedef intptr_t DialusbHandle;

/* Opens the box. mode: the driver's opening mode; window: the host window Dialink was given. */
typedef DialusbHandle (*DialusbInitUsbDevProc)(int mode, void* window);
/* Writes length bytes; returns the number of bytes written. */
typedef int (*DialusbWriteUSBDevProc)(DialusbHandle handle, const unsigned char* bytes, int length,
                                      void* reserved);
/* Reads at most size bytes, waiting up to wait for them; returns the number read, 0 when nothing came. */
typedef int (*DialusbReadUSBDevProc)(DialusbHandle handle, unsigned char* buffer, int size, int wait,
                                     void* reserved);
/* Reads at most size audio bytes from the line; returns the number read. */
typedef int (*DialusbUSBRecordProc)(DialusbHandle handle, unsigned char* buffer, int size, int wait,
                                    void* reserved);
/* Plays length audio bytes to the line; returns the number played. */
typedef int (*DialusbUSBReplayProc)(DialusbHandle handle, const unsigned char* bytes, int length, int wait,
                                    void* reserved);
/* Closes the device. */
typedef int (*DialusbUnInitUsbDevProc)(DialusbHandle handle);
/* Plug-and-play query; the result is handed back to the host unchanged. */
typedef int (*DialusbUsbPnpDevDetectProc)(int first, int second);
/* Looked up when the driver is bound, never called by Dialink. */
typedef int (*DialusbPrintDeviceConfigurationsProc)(DialusbHandle handle);
typedef const char* (*DialusbGetStatusStringProc)(int status);
typedef int (*DialusbUSBHaltTransferProc)(DialusbHandle handle);

#ifdef __cplusplus
}
#endif
