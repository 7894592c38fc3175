#pragma once

#include <QString>
#include <optional>

// A Windows-style INI file, UTF-8: "[Section]" header lines and "Key=Value"
// lines. Section and key names compare without regard to letter case; values
// are trimmed. Every call reads or rewrites the file, so several readers and
// writers in the program always see one another's values. Calls are
// serialised by a process-wide lock.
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
    // Throws std::runtime_error when the file cannot be written.
    void setValue(const QString& section, const QString& key, const QString& value);
    // Removes one key; nothing happens when it is absent.
    void removeKey(const QString& section, const QString& key);

private:
    QString m_fileName;
};
