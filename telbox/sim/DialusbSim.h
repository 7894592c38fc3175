#pragma once
/*
 * The simulated telephone box behind the simulated driver libdialusb.so: the
 * driver functions of DialusbApi.h work on it, and tests script it through
 * these functions (what the box sends, the audio it records) and read back
 * what reached it (packets written, audio played, opening and closing).
 *
 * A read of the box takes one queued read at a time; with nothing queued it
 * waits its wait value (in milliseconds, scaled by the wait scale) and brings
 * nothing. The record reads work the same way on their own queue.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets every queue, log and setting. */
void dialusb_sim_reset(void);
/* Percentage applied to every wait value of the driver (100 = milliseconds as given). */
void dialusb_sim_set_wait_scale(int percent);
/* 0: the next openings fail; 1: they succeed. */
void dialusb_sim_set_open_result(int succeed);
/* What WriteUSBDev reports; -1 reports the whole packet. */
void dialusb_sim_set_write_result(int result);
/* Time each USBReplay call takes and what it reports (-1: the bytes it was given). */
void dialusb_sim_set_replay(int delay_ms, int result);

/* Queues count reads of the box at once; read i brings lengths[i] bytes taken in turn from bytes
   (a length of 0 is a read that brings nothing, a negative length a read that fails: the driver
   answers that value and takes no bytes). */
void dialusb_sim_queue_reads(const unsigned char* bytes, const int* lengths, int count);
/* Queues count record reads the same way. */
void dialusb_sim_queue_records(const unsigned char* bytes, const int* lengths, int count);

/* 1 when every queued read was taken and a further read has begun (so the reader has dealt with
   the last one), 0 after timeout_ms. */
int dialusb_sim_wait_reads_taken(int timeout_ms);
/* 1 once count reads have brought nothing. */
int dialusb_sim_wait_empty_reads(int count, int timeout_ms);
/* As dialusb_sim_wait_reads_taken for the record reads. */
int dialusb_sim_wait_records_taken(int timeout_ms);
/* 1 once count USBReplay calls have begun. */
int dialusb_sim_wait_replays(int count, int timeout_ms);

int dialusb_sim_read_calls(void);
int dialusb_sim_record_calls(void);
int dialusb_sim_written_count(void);
/* Copies written packet index into out; returns its length, -1 when there is none. */
int dialusb_sim_written(int index, unsigned char* out, int capacity);
int dialusb_sim_replay_count(void);
/* Copies the bytes of USBReplay call index into out and its wait value into *wait; returns its
   length, -1 when there is none. */
int dialusb_sim_replay(int index, int* wait, unsigned char* out, int capacity);

int dialusb_sim_open_count(void);
int dialusb_sim_close_count(void);
int dialusb_sim_is_open(void);
int dialusb_sim_last_mode(void);
void* dialusb_sim_last_window(void);
/* Calls with a handle that is not the open device's, and other misuse. */
int dialusb_sim_bad_calls(void);
/* Calls of the functions Dialink looks up but never calls. */
int dialusb_sim_unused_calls(void);

#ifdef __cplusplus
}
#endif
