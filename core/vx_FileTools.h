#pragma once

#include <QString>

// Splitting and joining file paths. Both '/' and '\' count as folder
// separators; joined paths use '/'.
class Tvx_FileTools
{
public:
    Tvx_FileTools() = delete;

    // folder: everything before the last separator (without it; empty when
    // there is none); name: between the last separator and the extension;
    // extension: from the last dot after the last separator, the dot
    // included (empty when there is no such dot).
    static void SplitPath(const QString& path, QString& folder, QString& name, QString& extension);
    // An empty folder gives the name unchanged; an empty name gives an empty
    // text. Otherwise one leading separator is dropped from the name and the
    // two are joined with exactly one separator between them.
    static QString JoinPath(const QString& folder, const QString& fileName);
    // Deletes the file; true on success.
    static bool DeleteFile(const QString& path);
};
