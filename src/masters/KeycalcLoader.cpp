// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/KeycalcLoader.h"

#include "keycalc/keycalc.h"

#include <QLibrary>

#include <utility>
#include <vector>

namespace vantix {

KeycalcLoader::KeycalcLoader(QStringList directories) : m_directories(std::move(directories)) {}

KeycalcLoader::Answer KeycalcLoader::validate(const QByteArray &challenge, const QByteArray &key,
                                              int mode) const
{
    QLibrary library;
    bool loaded = false;
    for (const QString &dir : m_directories) {
        if (dir.isEmpty())
            continue;
        library.setFileName(dir + QLatin1Char('/') + QLatin1String(kFileName));
        if (library.load()) {
            loaded = true;
            break;
        }
    }
    if (!loaded)
        return {Status::NotLoaded, {}};

    Answer answer{Status::NoEntry, {}};
    if (const auto seckey = reinterpret_cast<keycalc_gsseckey_fn>(library.resolve("gsseckey"))) {
        // The library reads up to the first NUL and writes four characters
        // per three challenge bytes plus a terminator; size for the whole
        // buffer so an embedded NUL can only make the answer shorter.
        std::vector<char> src(challenge.begin(), challenge.end());
        src.push_back('\0');
        std::vector<char> dst(std::size_t(4 * (challenge.size() / 3) + 1), '\0');
        seckey(dst.data(), src.data(), key.constData(), mode);
        dst.back() = '\0';
        answer = {Status::Ok, QByteArray(dst.data())};
    }
    library.unload();
    return answer;
}

QString KeycalcLoader::messageFor(Status status)
{
    switch (status) {
    case Status::Ok:
        return {};
    case Status::NotLoaded:
        return QStringLiteral("unable to load %1").arg(QLatin1String(kFileName));
    case Status::NoEntry:
        return QStringLiteral("unable to find seckey entry in %1").arg(QLatin1String(kFileName));
    }
    return {};
}

} // namespace vantix
