// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the Qt runtime the way every Qt program must and ends at once: what
// any Qt-based tool pays before it does anything. The qstat comparison runs
// it beside both tools so that its start-up rows have a floor to be read
// against on the machine at hand.
#include <QCoreApplication>

int main(int argc, char *argv[])
{
    const QCoreApplication app(argc, argv);
    return 0;
}
