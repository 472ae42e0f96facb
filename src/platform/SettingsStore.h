// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

namespace vantix {

// One stored value: text or a 32-bit number (booleans are numbers 0/1).
using SettingsValue = std::variant<QString, int>;

// A typed key/value store kept as files in one directory: the main key in
// "settings.json" and every subkey in "settings.<subkey>.json". Values are loaded on
// first use and kept in memory; writes go to disk at once, or at the end of a
// batch. Each write re-reads the file under a lock file and applies only this
// process's changes, so two processes never lose or tear each other's data.
// Thread-safe.
class SettingsStore
{
public:
    enum class Access { ReadWrite, ReadOnly };

    explicit SettingsStore(QString directory, Access access = Access::ReadWrite);
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;
    ~SettingsStore();

    const QString &directory() const { return m_directory; }
    bool readOnly() const { return m_access == Access::ReadOnly; }

    // Empty subkey = the main key. Subkey names are plain words ([A-Za-z0-9_]).
    bool exists(const QString &name, const QString &subkey = {}) const;
    std::optional<SettingsValue> value(const QString &name, const QString &subkey = {}) const;
    QStringList names(const QString &subkey = {}) const;

    bool setValue(const QString &name, const SettingsValue &value, const QString &subkey = {});
    bool remove(const QString &name, const QString &subkey = {});

    // Between begin and end, writes stay in memory; end writes every changed
    // file once. Batches nest.
    void beginBatch();
    bool endBatch();

    // Writes every pending change now; false when a file could not be written
    // (the changes stay pending and the old file stays intact).
    bool flush();

    // Errors met while reading (a corrupt file that was set aside) and
    // writing. Each call returns and clears the collected messages.
    QStringList takeErrors();

    static QString fileNameFor(const QString &subkey);
    static bool validSubkey(const QString &subkey);

private:
    struct Key
    {
        bool loaded = false;
        std::map<QString, SettingsValue> values;
        // name -> new value, or nullopt for a removal; not yet on disk.
        std::map<QString, std::optional<SettingsValue>> pending;
    };

    Key &keyLocked(const QString &subkey) const;
    bool readFileLocked(const QString &subkey, std::map<QString, SettingsValue> &out) const;
    bool writeKeyLocked(const QString &subkey, Key &key);
    bool flushLocked();

    QString m_directory;
    Access m_access;
    mutable std::recursive_mutex m_mutex;
    mutable QHash<QString, Key> m_keys;
    mutable QStringList m_errors;
    int m_batchDepth = 0;
};

} // namespace vantix
