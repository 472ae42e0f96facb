// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeClient.h"

namespace vantix::test {

// Joins a Quake 3 server on loopback the way a game client starts to: it
// gets a challenge and sends the Huffman-coded "connect" with its user info
// (legacy protocol 68). It then stays silent, so the server keeps it in the
// connected state and lists it in its status until the server stops.
class FakeQ3Client : public FakeClient
{
public:
    FakeQ3Client(quint16 serverPort, QByteArray name);
};

} // namespace vantix::test
