/*
 * Builds SQLite VFS layers that stand in front of the default VFS. FillLayer fills a VFS that
 * forwards its calls to the default one, except xOpen, which the caller supplies. That xOpen can
 * use OpenBehind to open the real file in the same memory block, right behind the layer's own
 * file. FillPassThrough fills a method table that forwards to the real file, so a layer need
 * replace only the methods it changes. FillLayer and OpenBehind must be given the same fileSize.
 */
#include "core/SqliteFileShim.h"

namespace SqliteFileShim {

// Looked up once and kept, null included. FillLayer asks before it fills a layer, so a layer later
// registered as the default does not end up forwarding to itself.
sqlite3_vfs* Default()
{
    static sqlite3_vfs* const found = sqlite3_vfs_find(nullptr);
    return found;
}

void FillPassThrough(sqlite3_io_methods& m)
{
    m = sqlite3_io_methods{};
    // Version 3 promises SQLite the shared memory and fetch methods whatever the real file offers,
    // so those forwarders check the real version themselves.
    m.iVersion = 3;
    m.xClose = [](sqlite3_file* f) {
        sqlite3_file* real = RealOf(f);
        // A real file without methods was never opened and has nothing to close.
        const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
        f->pMethods = nullptr;
        return rc;
    };
    m.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return RealOf(f)->pMethods->xRead(RealOf(f), b, n, o);
    };
    m.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        return RealOf(f)->pMethods->xWrite(RealOf(f), b, n, o);
    };
    m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        return RealOf(f)->pMethods->xTruncate(RealOf(f), size);
    };
    m.xSync = [](sqlite3_file* f, int flags) { return RealOf(f)->pMethods->xSync(RealOf(f), flags); };
    m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return RealOf(f)->pMethods->xFileSize(RealOf(f), size);
    };
    m.xLock = [](sqlite3_file* f, int lock) { return RealOf(f)->pMethods->xLock(RealOf(f), lock); };
    m.xUnlock = [](sqlite3_file* f, int lock) { return RealOf(f)->pMethods->xUnlock(RealOf(f), lock); };
    m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), out);
    };
    m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return RealOf(f)->pMethods->xFileControl(RealOf(f), op, arg);
    };
    m.xSectorSize = [](sqlite3_file* f) { return RealOf(f)->pMethods->xSectorSize(RealOf(f)); };
    m.xDeviceCharacteristics = [](sqlite3_file* f) {
        return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f));
    };
    m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        sqlite3_file* r = RealOf(f);
        // The version is tested first because a version 1 table need not contain this member at
        // all.
        return r->pMethods->iVersion >= 2 && r->pMethods->xShmMap
                   ? r->pMethods->xShmMap(r, region, size, extend, out)
                   : SQLITE_IOERR;
    };
    m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        sqlite3_file* r = RealOf(f);
        return r->pMethods->iVersion >= 2 && r->pMethods->xShmLock ? r->pMethods->xShmLock(r, offset, n, flags)
                                                                   : SQLITE_IOERR;
    };
    m.xShmBarrier = [](sqlite3_file* f) {
        sqlite3_file* r = RealOf(f);
        if (r->pMethods->iVersion >= 2 && r->pMethods->xShmBarrier)
            r->pMethods->xShmBarrier(r);
    };
    m.xShmUnmap = [](sqlite3_file* f, int remove) {
        sqlite3_file* r = RealOf(f);
        return r->pMethods->iVersion >= 2 && r->pMethods->xShmUnmap ? r->pMethods->xShmUnmap(r, remove)
                                                                    : SQLITE_OK;
    };
    m.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
        sqlite3_file* r = RealOf(f);
        if (r->pMethods->iVersion >= 3 && r->pMethods->xFetch)
            return r->pMethods->xFetch(r, offset, n, out);
        *out = nullptr;
        // A null pointer with SQLITE_OK means the page is not mapped, and SQLite then reads it
        // through xRead.
        return SQLITE_OK;
    };
    m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* p) {
        sqlite3_file* r = RealOf(f);
        return r->pMethods->iVersion >= 3 && r->pMethods->xUnfetch ? r->pMethods->xUnfetch(r, offset, p)
                                                                   : SQLITE_OK;
    };
}

// The block holds fileSize bytes of the layer's file, then the real one: with fileSize 64 the real
// file starts at byte 64. Only the pointer to methods is stored, so the table must outlive the
// open file.
int OpenBehind(const char* name, sqlite3_file* f, int fileSize, int flags, int* outFlags,
               const sqlite3_io_methods* methods)
{
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + fileSize);
    file->real->pMethods = nullptr;
    sqlite3_vfs* real = Default();
    const int rc = real->xOpen(real, name, file->real, flags, outFlags);
    // SQLite calls xClose after a failed open too if pMethods is set, so the layer's file has
    // methods exactly when the real one does.
    f->pMethods = file->real->pMethods ? methods : nullptr;
    return rc;
}

// Returns false and leaves vfs untouched when there is no default VFS. The name is kept by pointer
// and must live as long as the layer.
bool FillLayer(sqlite3_vfs& vfs, const char* name, int fileSize,
               int (*open)(sqlite3_vfs*, const char*, sqlite3_file*, int, int*))
{
    sqlite3_vfs* real = Default();
    if (!real)
        return false;
    vfs = sqlite3_vfs{};
    vfs.iVersion = 1;
    // SQLite allocates this many bytes per file, which makes room for both files: 64 and 120 give
    // 184.
    vfs.szOsFile = fileSize + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = name;
    vfs.xOpen = open;
    // The forwarders pass Default() instead of the VFS they were called with, since the real
    // methods may read their own VFS's fields.
    vfs.xDelete = [](sqlite3_vfs*, const char* file, int sync) { return Default()->xDelete(Default(), file, sync); };
    vfs.xAccess = [](sqlite3_vfs*, const char* file, int flags, int* out) {
        return Default()->xAccess(Default(), file, flags, out);
    };
    vfs.xFullPathname = [](sqlite3_vfs*, const char* file, int n, char* out) {
        return Default()->xFullPathname(Default(), file, n, out);
    };
    vfs.xDlOpen = [](sqlite3_vfs*, const char* file) { return Default()->xDlOpen(Default(), file); };
    vfs.xDlError = [](sqlite3_vfs*, int n, char* out) { Default()->xDlError(Default(), n, out); };
    vfs.xDlSym = [](sqlite3_vfs*, void* h, const char* symbol) { return Default()->xDlSym(Default(), h, symbol); };
    vfs.xDlClose = [](sqlite3_vfs*, void* h) { Default()->xDlClose(Default(), h); };
    vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) { return Default()->xRandomness(Default(), n, out); };
    vfs.xSleep = [](sqlite3_vfs*, int us) { return Default()->xSleep(Default(), us); };
    vfs.xCurrentTime = [](sqlite3_vfs*, double* out) { return Default()->xCurrentTime(Default(), out); };
    vfs.xGetLastError = [](sqlite3_vfs*, int n, char* out) {
        return Default()->xGetLastError ? Default()->xGetLastError(Default(), n, out) : 0;
    };
    return true;
}

} // namespace SqliteFileShim
