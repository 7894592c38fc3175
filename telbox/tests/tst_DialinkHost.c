/*
 * A host program in C, as a real host uses Dialink: it loads the library by
 * its path, looks every exported function up by name, opens the box, takes the
 * posted messages, and unloads the library. It also checks that the box is in
 * use for another process while it is open, by starting itself as that other
 * process.
 *
 * Usage: tst_DialinkHost <libdialink.so> <libdialusb.so>
 *        tst_DialinkHost --child <libdialink.so>   (exit code: InitVkUsbTelDev's result)
 */
#define _GNU_SOURCE
#include "Dialink.h"

#include <dlfcn.h>
#include <pthread.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static int g_failures = 0;

#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            fprintf(stderr, "%s:%d: FAILED: %s\n", __FILE__, __LINE__, #condition);                          \
            ++g_failures;                                                                                    \
        }                                                                                                    \
    } while (0)

#define REQUIRE(condition)                                                                                   \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            fprintf(stderr, "%s:%d: FAILED (stopping): %s\n", __FILE__, __LINE__, #condition);               \
            return 1;                                                                                        \
        }                                                                                                    \
    } while (0)

/* --- the library, looked up by name ---------------------------------------------- */

struct Dialink
{
    void* handle;
    int (*InitVkUsb)(int, const DialinkWindow*);
    int (*InitVkUsbTelDev)(const DialinkWindow*);
    int (*TestInitVkUsb)(int, const DialinkWindow*, int);
    int (*GetVkUsbDeviceStatus)(void);
    int (*EndVkUsb)(void);
    int (*SendCmd)(int, int, const char*);
    int (*SetDTMFDialTime)(int);
    int (*ReadStatus)(int, unsigned char*);
    int (*ReadCallId)(char*);
    int (*ReadCIDName)(char*);
    int (*StartPlay)(int, const unsigned char*);
    int (*StopPlay)(void);
    int (*StartRecord)(const DialinkSink*);
    int (*StopRecord)(void);
    int (*UsbPnpDector)(int, int);
};

static int lookUp(void* handle, const char* name, void* target)
{
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        fprintf(stderr, "missing export %s\n", name);
        return 0;
    }
    memcpy(target, &symbol, sizeof symbol);
    return 1;
}

#define LOOK_UP(lib, name) lookUp((lib)->handle, #name, &(lib)->name)

static int loadDialink(struct Dialink* lib, const char* path)
{
    memset(lib, 0, sizeof *lib);
    lib->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib->handle) {
        fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 0;
    }
    return LOOK_UP(lib, InitVkUsb) && LOOK_UP(lib, InitVkUsbTelDev) && LOOK_UP(lib, TestInitVkUsb) &&
           LOOK_UP(lib, GetVkUsbDeviceStatus) && LOOK_UP(lib, EndVkUsb) && LOOK_UP(lib, SendCmd) &&
           LOOK_UP(lib, SetDTMFDialTime) && LOOK_UP(lib, ReadStatus) && LOOK_UP(lib, ReadCallId) &&
           LOOK_UP(lib, ReadCIDName) && LOOK_UP(lib, StartPlay) && LOOK_UP(lib, StopPlay) &&
           LOOK_UP(lib, StartRecord) && LOOK_UP(lib, StopRecord) && LOOK_UP(lib, UsbPnpDector);
}

/* --- the simulated box's script functions ----------------------------------------- */

struct Box
{
    void (*reset)(void);
    void (*setWaitScale)(int);
    void (*queueReads)(const unsigned char*, const int*, int);
    int (*waitReadsTaken)(int);
    int (*waitEmptyReads)(int, int);
    int (*written)(int, unsigned char*, int);
    int (*isOpen)(void);
    int (*closeCount)(void);
};

static int loadBox(struct Box* box, void* handle)
{
    return lookUp(handle, "dialusb_sim_reset", &box->reset) &&
           lookUp(handle, "dialusb_sim_set_wait_scale", &box->setWaitScale) &&
           lookUp(handle, "dialusb_sim_queue_reads", &box->queueReads) &&
           lookUp(handle, "dialusb_sim_wait_reads_taken", &box->waitReadsTaken) &&
           lookUp(handle, "dialusb_sim_wait_empty_reads", &box->waitEmptyReads) &&
           lookUp(handle, "dialusb_sim_written", &box->written) &&
           lookUp(handle, "dialusb_sim_is_open", &box->isOpen) &&
           lookUp(handle, "dialusb_sim_close_count", &box->closeCount);
}

/* --- the host window ---------------------------------------------------------------- */

struct Message
{
    unsigned int message;
    uintptr_t code;
    intptr_t value;
};

static pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_arrived = PTHREAD_COND_INITIALIZER;
static struct Message g_messages[64];
static int g_count = 0;

static void receive(void* context, unsigned int message, uintptr_t wparam, intptr_t lparam)
{
    (void)context;
    pthread_mutex_lock(&g_mutex);
    if (g_count < 64) {
        g_messages[g_count].message = message;
        g_messages[g_count].code = wparam;
        g_messages[g_count].value = lparam;
        ++g_count;
    }
    pthread_cond_broadcast(&g_arrived);
    pthread_mutex_unlock(&g_mutex);
}

static int waitForMessages(int count)
{
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 10;
    pthread_mutex_lock(&g_mutex);
    while (g_count < count && pthread_cond_timedwait(&g_arrived, &g_mutex, &until) == 0) {
    }
    const int arrived = g_count >= count;
    pthread_mutex_unlock(&g_mutex);
    return arrived;
}

static int messageIs(int index, uintptr_t code, intptr_t value)
{
    pthread_mutex_lock(&g_mutex);
    const int same = index < g_count && g_messages[index].message == DIALINK_MESSAGE &&
                     g_messages[index].code == code && g_messages[index].value == value;
    pthread_mutex_unlock(&g_mutex);
    return same;
}

static int messageCount(void)
{
    pthread_mutex_lock(&g_mutex);
    const int count = g_count;
    pthread_mutex_unlock(&g_mutex);
    return count;
}

/* --- another process ------------------------------------------------------------------ */

static int childOpens(const char* dialinkPath)
{
    char* const args[] = {"tst_DialinkHost", "--child", (char*)dialinkPath, NULL};
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", NULL, NULL, args, environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

static int runChild(const char* dialinkPath)
{
    struct Dialink lib;
    if (!loadDialink(&lib, dialinkPath))
        return 100;
    const DialinkWindow window = {receive, NULL};
    const int result = lib.InitVkUsbTelDev(&window);
    if (result == 1)
        lib.EndVkUsb();
    dlclose(lib.handle);
    return result;
}

/* --- the host ------------------------------------------------------------------------- */

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--child") == 0)
        return runChild(argv[2]);
    REQUIRE(argc == 3);
    const char* dialinkPath = argv[1];
    const char* boxPath = argv[2];

    void* boxLibrary = dlopen(boxPath, RTLD_NOW | RTLD_LOCAL);
    REQUIRE(boxLibrary != NULL);
    struct Box box;
    REQUIRE(loadBox(&box, boxLibrary));
    box.reset();
    box.setWaitScale(10);

    struct Dialink lib;
    REQUIRE(loadDialink(&lib, dialinkPath));
    CHECK(lib.SendCmd(14, 4, "12*#") == 0);
    CHECK(lib.GetVkUsbDeviceStatus() == 0);

    const DialinkWindow window = {receive, NULL};
    REQUIRE(lib.InitVkUsbTelDev(&window) == 1);
    CHECK(lib.GetVkUsbDeviceStatus() == 1);
    /* While this process has the box open, another process of the user cannot open it. */
    CHECK(childOpens(dialinkPath) == 2);

    /* Line events arrive as message 1803 in the order the box sent them. */
    REQUIRE(box.waitEmptyReads(1, 10000));
    const unsigned char frames[] = {0xFF, 0x0A, 0xD1, 0x00, 0x0B, 0x0C, 0x19, 0x09, 0x1E, 0x13,
                                    0x8F, 0x00, 0xFF, 0x01, 0xE3, 0xFF, 0x02, 0xAB, 0x02};
    const int lengths[] = {12, 7};
    box.queueReads(frames, lengths, 2);
    REQUIRE(box.waitReadsTaken(10000));
    REQUIRE(waitForMessages(3));
    CHECK(messageIs(0, 14, 11));
    CHECK(messageIs(1, 7, 0));
    CHECK(messageIs(2, 13, 1));
    char number[DIALINK_CALLER_NUMBER_SIZE];
    CHECK(lib.ReadCallId(number) == 11);
    CHECK(strcmp(number, "12250930138") == 0);

    /* A dial text in read-only memory. */
    CHECK(lib.SendCmd(14, 4, "12*#") == 1);
    unsigned char packet[16];
    const unsigned char dialled[] = {0xFF, 0x06, 0x11, 0x64, 0x01, 0x02, 0x0A, 0x0B};
    CHECK(box.written(0, packet, sizeof packet) == 8 && memcmp(packet, dialled, 8) == 0);

    const unsigned char audio[] = {0x01, 0x80, 0x0F};
    CHECK(lib.StartPlay(3, audio) == 1);
    REQUIRE(waitForMessages(5));
    CHECK(messageIs(3, 17, 3));
    CHECK(messageIs(4, 18, 3));

    /* Unloading without EndVkUsb closes the device, releases the driver and frees the box. */
    REQUIRE(dlclose(lib.handle) == 0);
    CHECK(box.isOpen() == 0);
    CHECK(box.closeCount() == 1);
    CHECK(messageCount() == 5);
    CHECK(childOpens(dialinkPath) == 1);

    /* Loaded again, the library opens and closes the box as before. */
    REQUIRE(loadDialink(&lib, dialinkPath));
    CHECK(lib.GetVkUsbDeviceStatus() == 0);
    CHECK(lib.InitVkUsbTelDev(&window) == 1);
    CHECK(lib.EndVkUsb() == 1);
    CHECK(box.closeCount() == 2);
    dlclose(lib.handle);
    dlclose(boxLibrary);

    fprintf(stderr, "%s\n", g_failures == 0 ? "host program: all checks passed" : "host program: FAILED");
    return g_failures == 0 ? 0 : 1;
}
