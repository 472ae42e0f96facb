// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace vantix {

// What the update service offers, and what of it is newer than ours.
struct UpdateReply
{
    std::optional<qint64> menuVersion;      // "MASTERLIST-ID_TAG="
    std::optional<qint64> gameDefinitionId; // "GAMEDEF-ID_TAG="
    std::optional<qint64> programVersion;   // "VANTIXBASE-VERSION=" (191123 for Revision 1.91)

    struct Offer
    {
        bool menu = false;
        bool games = false;
        bool program = false;
        bool any() const { return menu || games || program; }
    };

    // Reads the tagged lines; a tag whose value is not a whole number counts
    // as missing.
    static UpdateReply parse(const QList<QByteArray> &lines);
    // All three tags were found.
    bool complete() const { return menuVersion && gameDefinitionId && programVersion; }
    // What is newer than the local copies (a local value that is not a
    // number is older than anything offered). A newer program offers only
    // itself: it comes with its own menu and game definitions.
    Offer compare(const QString &localGameDefinitionId, const QString &localMenuVersion,
                  const QString &localProgramVersion) const;
};

} // namespace vantix
