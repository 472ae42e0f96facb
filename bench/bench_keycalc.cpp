// SPDX-License-Identifier: GPL-3.0-or-later
// How long one GameSpy validation takes: the bare library call, and the way
// the program does it (load libkeycalc.so, call, unload).
#include "keycalc/keycalc.h"
#include "masters/KeycalcLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QStringLiteral(VANTIX_BINARY_DIR);

    QLibrary library(dir + QStringLiteral("/libkeycalc.so"));
    const auto seckey = reinterpret_cast<keycalc_gsseckey_fn>(library.resolve("gsseckey"));
    if (!seckey) {
        std::fprintf(stderr, "cannot load %s/libkeycalc.so\n", qPrintable(dir));
        return 1;
    }

    constexpr int kCalls = 200000;
    char dst[16];
    QElapsedTimer timer;
    timer.start();
    unsigned checksum = 0;
    for (int i = 0; i < kCalls; ++i) {
        char src[] = "wookie";
        seckey(dst, src, "Z5Nfb0", 0);
        checksum += static_cast<unsigned char>(dst[i % 8]);
    }
    const double callUs = double(timer.nsecsElapsed()) / 1000.0 / kCalls;

    // From here on nothing holds the library: every round really loads it,
    // as the program does for each master request.
    library.unload();
    constexpr int kLoads = 2000;
    const vantix::KeycalcLoader loader({dir});
    timer.restart();
    for (int i = 0; i < kLoads; ++i)
        checksum += static_cast<unsigned char>(loader.validate("wookie", "Z5Nfb0").validation.at(i % 8));
    const double loadUs = double(timer.nsecsElapsed()) / 1000.0 / kLoads;

    std::printf("keycalc gsseckey call:            %8.3f us per validation (%d calls)\n", callUs, kCalls);
    std::printf("keycalc load + call + unload:     %8.3f us per validation (%d rounds)\n", loadUs, kLoads);
    std::printf("(checksum %u)\n", checksum);
    return 0;
}
