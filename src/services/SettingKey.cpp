// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/SettingKey.h"

#include <QHash>
#include <array>

namespace vantix {

namespace {

// Rows follow the enum order because both expand the same macro; (has) != 0 turns the 0/1 column
// into a bool.
constexpr SettingSpec kSpecs[] = {
#define VANTIX_SETTING_SPEC(name, type, has, idef, sdef)                                                     \
    SettingSpec{SettingKey::name, #name, SettingType::type, (has) != 0, (idef), (sdef)},
    VANTIX_SETTING_KEYS(VANTIX_SETTING_SPEC)
#undef VANTIX_SETTING_SPEC
};

constexpr bool tableInEnumOrder()
{
    for (std::size_t i = 0; i < std::size(kSpecs); ++i) {
        if (static_cast<std::size_t>(kSpecs[i].key) != i)
            return false;
    }
    return true;
}
// Checked at compile time: a row out of place stops the build instead of making settingSpec return
// another key's row.
static_assert(tableInEnumOrder(), "settings table must follow the enum order");

} // namespace

const SettingSpec &settingSpec(SettingKey key)
{
    // Indexes directly by the enum value; the static_assert above guarantees the row matches the
    // key.
    return kSpecs[static_cast<std::size_t>(key)];
}

std::size_t settingCount()
{
    return std::size(kSpecs);
}

const SettingSpec &settingSpecAt(std::size_t index)
{
    // An index past the end returns row 0 rather than reading beyond the table.
    return kSpecs[index < std::size(kSpecs) ? index : 0];
}

QString settingName(SettingKey key)
{
    return QString::fromLatin1(settingSpec(key).name);
}

std::optional<SettingKey> settingKeyFromName(const QString &name)
{
    // Built once on first use; C++ runs a function-local static's initialiser only once, even with
    // concurrent callers.
    static const QHash<QString, SettingKey> byName = [] {
        QHash<QString, SettingKey> map;
        for (const SettingSpec &entry : kSpecs)
            map.insert(QString::fromLatin1(entry.name), entry.key);
        return map;
    }();
    if (auto it = byName.constFind(name); it != byName.constEnd())
        return it.value();
    return std::nullopt;
}

} // namespace vantix
