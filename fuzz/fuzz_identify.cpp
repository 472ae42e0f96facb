// SPDX-License-Identifier: GPL-3.0-or-later
// Identification and reassembly on arbitrary datagrams. The identifier lives
// across inputs, so split and GameSpy stores fill, complete, evict and expire
// as they would under a flood. The first input byte picks the sender.
#include "engine/PacketTypeTable.h"
#include "engine/Tparser1.h"

#include <cstddef>
#include <cstdint>

using namespace vantix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Tparser1 parser;
    static qint64 nowMs = 0;
    if (size == 0)
        return 0;
    nowMs += data[0] & 0x0F; // time moves on, so sets expire
    Tpacket packet;
    packet.ip = QByteArray("10.0.0.") + QByteArray::number(data[0] >> 5);
    packet.port = 27015;
    packet.ping = 10;
    packet.data = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QByteArray type = parser.identify(packet, nowMs);
    if (type != Tparser1::kMultipacket)
        (void)packetTypeOf(packet.data, (data[0] & 0x10) != 0);
    return 0;
}
