// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeClient.h"

namespace vantix::test {

// Joins a DarkPlaces server on loopback as far as the status reply needs:
// challenge, "connect" (protocol "darkplaces 3"), then one reliable message
// with the "name" command. It never spawns; the server lists it with its
// name until the server stops. connected(): accepted, and the name message
// acknowledged.
class FakeDpClient : public FakeClient
{
public:
    FakeDpClient(quint16 serverPort, QByteArray name);
};

} // namespace vantix::test
