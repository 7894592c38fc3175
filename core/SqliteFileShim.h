#pragma once

#include <sqlite3.h>

// Building blocks of a file layer over SQLite's default one: a layer's file
// holds the default layer's file behind it and passes every call on to it
// unless the layer replaces that call.
namespace SqliteFileShim {

// The head of a layer's file; the default layer's file follows the layer's
// own struct in the same allocation (the layer's szOsFile says how big).
struct File
{
    sqlite3_file base;
    sqlite3_file* real;
};

inline sqlite3_file* RealOf(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

// SQLite's default layer; null when there is none.
sqlite3_vfs* Default();

// File methods (version 3) that pass every call on to the file behind.
void FillPassThrough(sqlite3_io_methods& methods);

// Opens the default layer's file behind a layer's file of fileSize bytes
// (which starts with File) and gives it the layer's methods.
int OpenBehind(const char* name, sqlite3_file* f, int fileSize, int flags, int* outFlags,
               const sqlite3_io_methods* methods);

// A layer named name whose files are fileSize bytes (starting with File)
// and open through open; everything but opening passes on to the default
// layer. False when there is no default layer.
bool FillLayer(sqlite3_vfs& vfs, const char* name, int fileSize,
               int (*open)(sqlite3_vfs*, const char*, sqlite3_file*, int, int*));

} // namespace SqliteFileShim
