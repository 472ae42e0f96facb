// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantix {

class Settings;

// Theme files "*.v4t": a registry-export text carrying the colour scheme.
class ThemeFile
{
public:
    struct ImportResult
    {
        bool ok = false;
        QString error;       // why the file was rejected (nothing was changed)
        QStringList applied; // names written
        QStringList refused; // names a theme may not set (programs, paths, network)
    };

    // The lines of the file, each ended by CR LF. Fails (empty result and
    // error) when a value cannot be carried by the format (a double quote or
    // line break in it).
    static QByteArray exportBytes(const Settings &settings, QString *error = nullptr);
    static bool exportTo(const Settings &settings, const QString &path, QString *error = nullptr);

    // Every line holding a double quote gives a name (between the first two
    // quotes) and a value (between the third and fourth), written as text.
    // A malformed file is rejected whole. Keys that start programs, point to
    // folders or change network and security settings are refused, since a
    // theme is a file users download and share.
    static ImportResult importBytes(Settings &settings, const QByteArray &bytes);
    static ImportResult importFrom(Settings &settings, const QString &path);

    // The keys written by an export, in file order.
    static const QStringList &exportedKeys();
    static bool importable(const QString &name);
};

} // namespace vantix
