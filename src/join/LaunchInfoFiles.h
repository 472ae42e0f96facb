// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "join/PercentVariables.h"

#include <QString>

namespace vantix {

// "vantix_connect.txt" and "Launchinfo.txt": the user's
// "launchinfo_template.txt" with the joined server's variables, for tools
// that want to know where the user went. The join password is never put in
// (a "%password%" in the template becomes empty).
class LaunchInfoFiles
{
public:
    // Reads the template from installDir and writes both files to folder
    // (one trailing "/" or "\" removed). False with the reason on failure.
    // The readers of these files are Windows tools running under Wine, and
    // the folder setting is often a drive path ("c:", its default): such a
    // folder is found inside winePrefix, the way those tools see it.
    static bool write(const QString &installDir, const QString &folder, const Tserverdata &server,
                      PercentVariables::PipeEncoding encoding, QString *error = nullptr,
                      const QString &winePrefix = {});
    // The Wine prefix the user's Windows tools run in: $WINEPREFIX, else ~/.wine.
    static QString defaultWinePrefix();
};

} // namespace vantix
