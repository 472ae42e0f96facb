// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsStore.h"

#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLockFile>
#include <cmath>
#include <limits>

namespace vantix {

namespace {

const QString kFormatTag = QStringLiteral("vantix4-settings");
constexpr int kFormatVersion = 1;
constexpr int kLockTimeoutMs = 10000;

// Builds "<path>.corrupt-<stamp>" from the current time; when that name is taken it adds "-1",
// "-2" and so on until a free name is found, so an earlier set-aside copy is never overwritten.
QString setAsideName(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString candidate = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    return candidate;
}

// Parses one settings file; returns an error text or an empty string.
QString parseSettings(const QByteArray &bytes, std::map<QString, SettingsValue> &out)
{
    QJsonParseError parseError;
    // Any failure returns an error text at once, leaving out partly filled; the caller only uses
    // out when the text is empty.
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("not valid JSON (%1 at offset %2)")
            .arg(parseError.errorString())
            .arg(parseError.offset);
    if (!doc.isObject())
        return QStringLiteral("not a settings object");
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != kFormatTag)
        return QStringLiteral("unknown file format");
    if (root.value(QStringLiteral("version")).toInt(-1) != kFormatVersion)
        return QStringLiteral("unsupported format version");
    const QJsonValue values = root.value(QStringLiteral("values"));
    if (!values.isObject())
        return QStringLiteral("no values object");
    const QJsonObject obj = values.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QJsonValue v = it.value();
        SettingsValue value;
        if (v.isString()) {
            value = v.toString();
        } else if (v.isDouble()) {
            const double d = v.toDouble();
            // Only whole numbers in int range are accepted: 3.0 becomes 3, while 3.5 or 2147483648
            // fail the whole file.
            if (d != std::floor(d) || d < std::numeric_limits<int>::min() ||
                d > std::numeric_limits<int>::max())
                return QStringLiteral("value of \"%1\" is not a 32-bit integer").arg(it.key());
            value = static_cast<int>(d);
        } else {
            return QStringLiteral("value of \"%1\" has an unsupported type").arg(it.key());
        }
        // The object hands its keys over in order: each one goes at the end
        // without a search.
        const QString name = it.key();
        // When a key does not sort after the last one stored, the slower insert_or_assign still
        // puts it in its right place.
        if (!out.empty() && std::prev(out.end())->first < name)
            out.emplace_hint(out.end(), name, std::move(value));
        else
            out.insert_or_assign(name, std::move(value));
    }
    return {};
}

QByteArray serialise(const std::map<QString, SettingsValue> &values)
{
    QJsonObject obj;
    for (const auto &[name, value] : values) {
        // The variant holds either QString or int, so anything that is not text is read as int.
        if (const auto *text = std::get_if<QString>(&value))
            obj.insert(name, *text);
        else
            obj.insert(name, std::get<int>(value));
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormatTag);
    root.insert(QStringLiteral("version"), kFormatVersion);
    root.insert(QStringLiteral("values"), obj);
    // The file always carries the format tag and version that parseSettings checks, so a written
    // file reads back.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace

SettingsStore::SettingsStore(QString directory, Access access)
    : m_directory(std::move(directory)), m_access(access)
{
}

SettingsStore::~SettingsStore()
{
    std::lock_guard lock(m_mutex);
    // Clearing the batch depth makes flushLocked write changes left pending by an unfinished batch
    // instead of dropping them.
    m_batchDepth = 0;
    flushLocked();
}

bool SettingsStore::validSubkey(const QString &subkey)
{
    for (const QChar c : subkey) {
        // Only ASCII letters, digits and underscores pass; "é" fails because its code is 128 or
        // above. An empty subkey passes and means the main key.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

QString SettingsStore::fileNameFor(const QString &subkey)
{
    return subkey.isEmpty() ? QStringLiteral("settings.json")
                            : QStringLiteral("settings.") + subkey + QStringLiteral(".json");
}

bool SettingsStore::readFileLocked(const QString &subkey, std::map<QString, SettingsValue> &out) const
{
    const QString path = m_directory + QLatin1Char('/') + fileNameFor(subkey);
    QFile file(path);
    // A missing file is not an error: out is left as it was and the caller starts from no values.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_errors << QStringLiteral("Settings file %1 could not be read (%2); using defaults")
                        .arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    std::map<QString, SettingsValue> parsed;
    const QString why = parseSettings(bytes, parsed);
    if (why.isEmpty()) {
        out = std::move(parsed);
        return true;
    }
    // Keep the damaged file for the user instead of overwriting it later.
    QString message = QStringLiteral("Settings file %1 is corrupt (%2); ").arg(path, why);
    // A read-only store leaves the corrupt file in place and only reports it; a read-write store
    // renames it so the next write does not replace it.
    if (m_access == Access::ReadWrite) {
        const QString aside = setAsideName(path);
        if (QFile::rename(path, aside))
            message += QStringLiteral("it was kept as %1 and defaults are used").arg(aside);
        else
            message += QStringLiteral("it could not be renamed; defaults are used");
    } else {
        message += QStringLiteral("defaults are used");
    }
    m_errors << message;
    // Callers treat false as "use what we have": keyLocked keeps empty values, and writeKeyLocked
    // starts from its in-memory copy.
    return false;
}

SettingsStore::Key &SettingsStore::keyLocked(const QString &subkey) const
{
    // A const method that still loads lazily, since m_keys is mutable.
    Key &key = m_keys[subkey];
    if (!key.loaded) {
        // Marked loaded before reading, so a failed or corrupt read is not retried on each access.
        key.loaded = true;
        // An invalid subkey never touches the disk and stays an empty key.
        if (validSubkey(subkey))
            readFileLocked(subkey, key.values);
    }
    return key;
}

bool SettingsStore::exists(const QString &name, const QString &subkey) const
{
    return value(name, subkey).has_value();
}

std::optional<SettingsValue> SettingsStore::value(const QString &name, const QString &subkey) const
{
    std::lock_guard lock(m_mutex);
    Key &key = keyLocked(subkey);
    // A pending change hides the file value: a pending removal returns nullopt, so exists() is
    // false before the flush.
    if (auto p = key.pending.find(name); p != key.pending.end())
        return p->second;
    if (auto v = key.values.find(name); v != key.values.end())
        return v->second;
    return std::nullopt;
}

QStringList SettingsStore::names(const QString &subkey) const
{
    std::lock_guard lock(m_mutex);
    Key &key = keyLocked(subkey);
    QStringList result;
    if (key.pending.empty()) {
        // Nothing changed here yet (always so for a read-only store): the
        // file's names, already in order.
        result.reserve(qsizetype(key.values.size()));
        for (const auto &entry : key.values)
            result << entry.first;
        return result;
    }
    // Example: file names {a, b} with pending {b removed, c set} give [a, c]. The map keeps the
    // result sorted.
    std::map<QString, bool> all;
    for (const auto &entry : key.values)
        all[entry.first] = true;
    for (const auto &[name, change] : key.pending)
        all[name] = change.has_value();
    for (const auto &[name, present] : all) {
        if (present)
            result << name;
    }
    return result;
}

bool SettingsStore::setValue(const QString &name, const SettingsValue &value, const QString &subkey)
{
    // Rejected without taking the lock; nothing is queued.
    if (m_access == Access::ReadOnly || !validSubkey(subkey))
        return false;
    std::lock_guard lock(m_mutex);
    keyLocked(subkey).pending[name] = value;
    // Inside a batch the change only waits in memory and true is returned; otherwise the result is
    // that of writing every changed key.
    return m_batchDepth > 0 || flushLocked();
}

bool SettingsStore::remove(const QString &name, const QString &subkey)
{
    if (m_access == Access::ReadOnly || !validSubkey(subkey))
        return false;
    std::lock_guard lock(m_mutex);
    keyLocked(subkey).pending[name] = std::nullopt;
    return m_batchDepth > 0 || flushLocked();
}

void SettingsStore::beginBatch()
{
    std::lock_guard lock(m_mutex);
    ++m_batchDepth;
}

bool SettingsStore::endBatch()
{
    std::lock_guard lock(m_mutex);
    // An unmatched endBatch does not push the depth below zero; it just flushes.
    if (m_batchDepth > 0)
        --m_batchDepth;
    return m_batchDepth > 0 || flushLocked();
}

bool SettingsStore::flush()
{
    std::lock_guard lock(m_mutex);
    return flushLocked();
}

QStringList SettingsStore::takeErrors()
{
    std::lock_guard lock(m_mutex);
    QStringList errors;
    // Swapping hands back the collected messages and leaves the list empty in one step.
    errors.swap(m_errors);
    return errors;
}

bool SettingsStore::flushLocked()
{
    if (m_access == Access::ReadOnly)
        return true;
    bool ok = true;
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
        if (!it.value().pending.empty())
            ok = writeKeyLocked(it.key(), it.value()) && ok;
    }
    return ok;
}

bool SettingsStore::writeKeyLocked(const QString &subkey, Key &key)
{
    QDir dir(m_directory);
    if (!dir.exists()) {
        if (!QDir().mkpath(m_directory)) {
            m_errors << QStringLiteral("Settings folder %1 could not be created").arg(m_directory);
            return false;
        }
        // A folder the store creates is limited to its owner; an existing folder keeps its
        // permissions.
        QFile::setPermissions(m_directory,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QLockFile lockFile(m_directory + QStringLiteral("/.settings.lock"));
    // The lock file serialises writers across processes; it waits up to 10 seconds and is released
    // when lockFile goes out of scope on return.
    if (!lockFile.tryLock(kLockTimeoutMs)) {
        m_errors << QStringLiteral("Settings folder %1 is locked by another process").arg(m_directory);
        return false;
    }
    // Start from what is on disk now, so values another process wrote since
    // we loaded survive; only our own changes are applied on top.
    std::map<QString, SettingsValue> merged;
    if (!readFileLocked(subkey, merged))
        merged = key.values;
    for (const auto &[name, change] : key.pending) {
        if (change)
            merged[name] = *change;
        else
            merged.erase(name);
    }
    QString error;
    // On failure the pending changes and values stay as they were, so a later flush tries again.
    if (!AtomicFile::write(m_directory + QLatin1Char('/') + fileNameFor(subkey), serialise(merged), &error)) {
        m_errors << error;
        return false;
    }
    // Only after a good write does the merged map, including other processes' values, become the
    // loaded state.
    key.values = std::move(merged);
    key.pending.clear();
    return true;
}

} // namespace vantix
