// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TerminationSignals.h"

#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

using namespace vantix;

TEST(TerminationSignals, SigtermBecomesAQtSignal)
{
    TerminationSignals termination;
    // The assertion stops the test before the raise if no handler is installed, since SIGTERM's
    // default action would end the test program.
    ASSERT_TRUE(termination.installed());
    // The spy is attached before raising so that an emission made as soon as the signal arrives is
    // not missed.
    QSignalSpy spy(&termination, &TerminationSignals::terminationRequested);
    ::raise(SIGTERM);
    // wait() runs the event loop for up to 5000 ms, which lets the signal reach the spy as a Qt
    // signal.
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy[0][0].toInt(), SIGTERM);
}
