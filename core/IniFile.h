#pragma once

#include <QString>
#include <optional>

// A Windows-style INI file: "[Section]" header lines and "Key=Value" lines.
// Section and key names compare without regard to letter case. Every call
// reads or rewrites the file, so several readers and writers in the program
// always see one another's values. Calls are serialised by a process-wide
// lock.
//
// Text: the file is written in UTF-8. A file that is not valid UTF-8 (one
// edited in the Windows code page, GB2312) is read in that code page, and the
// next write stores every character of it in UTF-8.
//
// Values: blanks around a value are not part of it, and when what is left is
// enclosed in a pair of double quotes or a pair of single quotes, one such
// pair is taken away (as Windows reads INI files: Key="a b" reads a b). The
// writer encloses a value in double quotes when it would otherwise not read
// back as it was (blanks at either end, or a quote character at both ends),
// so every value reads back exactly as it was written.
//
// A value, key or section name holding a line break (or another control
// character that would end a line) is refused: it could otherwise add keys
// or sections of its own. So is a key that holds '=' or begins with '[' or
// ';', and a section name that holds ']'.
class IniFile
{
public:
    explicit IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

    const QString& fileName() const { return m_fileName; }

    // The stored value (possibly empty), or nothing when the key is absent.
    std::optional<QString> value(const QString& section, const QString& key) const;
    bool contains(const QString& section, const QString& key) const
    {
        return value(section, key).has_value();
    }
    // Writes one value, creating the file, the section or the key as needed.
    // A new file is readable and writable by its owner only from its first
    // byte on; an existing file keeps its permissions. Throws
    // std::runtime_error when the file cannot be written, and EKorvaneError
    // for a refused value, key or section name (nothing is written then).
    void setValue(const QString& section, const QString& key, const QString& value);
    // Removes one key; nothing happens when it is absent.
    void removeKey(const QString& section, const QString& key);

private:
    QString m_fileName;
};
