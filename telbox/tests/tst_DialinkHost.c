/*
 * A host program in C, as a real host uses Dialink: it loads the library by
 * its path, looks every exported function up by name, opens the box, takes the
 * posted messages, and unloads the library. It also checks that the box is in
 * use for another process while it is open, by starting itself as that other
 * process.
 *
 * Usage: tst_DialinkHost <libdialink.so> <libdialusb.so>
 *        tst_DialinkHost --child <libdialink.so>   (exit code: InitVkUsbTelDev's result)
 *        tst_DialinkHost --child-hold <libdialink.so>
 *            opens the box, writes InitVkUsbTelDev's result as one byte to its output and waits
 *            until it is killed
 *        tst_DialinkHost --child-nothreads <libdialink.so> <libdialusb.so>
 *            opens the box in a process that cannot start threads (exit code 0 when the opening
 *            answered 4 and released the device and the latch, 77 when threads cannot be forbidden)
 */
#define _GNU_SOURCE
#include "Dialink.h"

#include <dlfcn.h>
#include <errno.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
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

/* The environment of this process with the given variables replaced (NULL value: removed). */
static char** changedEnvironment(const char* const* names, const char* const* values, int count)
{
    int size = 0;
    while (environ[size])
        ++size;
    char** out = calloc((size_t)(size + count + 1), sizeof(char*));
    int n = 0;
    for (int i = 0; i < size; ++i) {
        int replaced = 0;
        for (int k = 0; k < count; ++k) {
            const size_t length = strlen(names[k]);
            if (strncmp(environ[i], names[k], length) == 0 && environ[i][length] == '=')
                replaced = 1;
        }
        if (!replaced)
            out[n++] = environ[i];
    }
    for (int k = 0; k < count; ++k) {
        if (!values[k])
            continue;
        char* pair = malloc(strlen(names[k]) + strlen(values[k]) + 2);
        sprintf(pair, "%s=%s", names[k], values[k]);
        out[n++] = pair;
    }
    out[n] = NULL;
    return out;
}

static void freeEnvironment(char** env)
{
    for (char** pair = env; *pair; ++pair) {
        int inherited = 0;
        for (char** own = environ; *own && !inherited; ++own)
            inherited = *own == *pair;
        if (!inherited)
            free(*pair);
    }
    free(env);
}

/* Starts a child that opens the box in another environment (another runtime folder, another home)
   and keeps it open; *opened receives its InitVkUsbTelDev result. */
static pid_t childHolds(const char* dialinkPath, int* opened)
{
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const char* names[] = {"XDG_RUNTIME_DIR", "HOME", "ASAN_OPTIONS"};
    const char* values[] = {"/tmp", "/nonexistent", "detect_leaks=0"};
    char** env = changedEnvironment(names, values, 3);
    char* const args[] = {"tst_DialinkHost", "--child-hold", (char*)dialinkPath, NULL};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, NULL, args, env);
    posix_spawn_file_actions_destroy(&actions);
    freeEnvironment(env);
    close(channel[1]);
    char result = 0;
    if (spawned != 0 || read(channel[0], &result, 1) != 1)
        child = -1;
    close(channel[0]);
    *opened = result;
    return child;
}

static int runChildHold(const char* dialinkPath)
{
    struct Dialink lib;
    if (!loadDialink(&lib, dialinkPath))
        return 100;
    const DialinkWindow window = {receive, NULL};
    const char result = (char)lib.InitVkUsbTelDev(&window);
    if (write(1, &result, 1) != 1)
        return 101;
    for (;;)
        pause();
}

/* Makes every later start of a thread (or process) fail with EAGAIN. */
static int forbidThreads(void)
{
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 2, 0),
#ifdef __NR_clone3
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 1, 0),
#else
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 1, 0),
#endif
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA)),
    };
    struct sock_fprog program = {(unsigned short)(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

static int runChildWithoutThreads(const char* dialinkPath, const char* boxPath)
{
    void* boxLibrary = dlopen(boxPath, RTLD_NOW | RTLD_LOCAL);
    struct Box box;
    struct Dialink lib;
    if (!boxLibrary || !loadBox(&box, boxLibrary) || !loadDialink(&lib, dialinkPath))
        return 100;
    if (!forbidThreads())
        return 77;
    const DialinkWindow window = {receive, NULL};
    int failures = 0;
    /* The device opens, the watch thread cannot start: result 4, and the device is closed again. */
    const int first = lib.InitVkUsbTelDev(&window);
    if (first != 4 || lib.GetVkUsbDeviceStatus() != 4 || box.isOpen() != 0 || box.closeCount() != 1) {
        fprintf(stderr, "child: result %d, status %d, open %d, closed %d\n", first,
                lib.GetVkUsbDeviceStatus(), box.isOpen(), box.closeCount());
        ++failures;
    }
    /* The latch was released too: the next opening gets as far again, it is not refused with 2. */
    const int second = lib.InitVkUsbTelDev(&window);
    if (second != 4) {
        fprintf(stderr, "child: second opening answered %d\n", second);
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}

static int childWithoutThreads(const char* dialinkPath, const char* boxPath)
{
    const char* names[] = {"ASAN_OPTIONS"};
    const char* values[] = {"detect_leaks=0"};
    char** env = changedEnvironment(names, values, 1);
    char* const args[] = {"tst_DialinkHost", "--child-nothreads", (char*)dialinkPath, (char*)boxPath, NULL};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", NULL, NULL, args, env);
    freeEnvironment(env);
    if (spawned != 0)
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
    if (argc == 3 && strcmp(argv[1], "--child-hold") == 0)
        return runChildHold(argv[2]);
    if (argc == 4 && strcmp(argv[1], "--child-nothreads") == 0)
        return runChildWithoutThreads(argv[2], argv[3]);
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

    /* The latch holds for a process of the same user in another environment (another runtime folder,
       another home), and a process that is killed frees it. */
    int opened = 0;
    const pid_t holder = childHolds(dialinkPath, &opened);
    REQUIRE(holder > 0);
    CHECK(opened == 1);
    CHECK(lib.InitVkUsbTelDev(&window) == 2);
    CHECK(lib.InitVkUsb(1, &window) == 0);
    kill(holder, SIGKILL);
    int holderStatus = 0;
    CHECK(waitpid(holder, &holderStatus, 0) == holder && WIFSIGNALED(holderStatus));
    CHECK(lib.InitVkUsbTelDev(&window) == 1);
    CHECK(lib.EndVkUsb() == 1);
    dlclose(lib.handle);

    /* An opening whose watch thread cannot start answers 4 and releases the device and the latch. */
    const int withoutThreads = childWithoutThreads(dialinkPath, boxPath);
    if (withoutThreads == 77)
        fprintf(stderr, "threads cannot be forbidden here: opening without threads not tried\n");
    else
        CHECK(withoutThreads == 0);
    dlclose(boxLibrary);

    fprintf(stderr, "%s\n", g_failures == 0 ? "host program: all checks passed" : "host program: FAILED");
    return g_failures == 0 ? 0 : 1;
}
