// SPDX-License-Identifier: GPL-3.0-or-later
// Identification and reassembly throughput on one core, in-process, from the
// fixtures: how many datagrams per second the engine can type and rebuild
// with every rate limit out of the way, and whether memory stays flat under
// a flood of garbage.
#include "BenchSupport.h"
#include "engine/IdentifiedPacket.h"
#include "engine/Tparser1.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <cstdio>
#include <random>

using namespace vantix;
using bench::rssKiB;

namespace {

// A missing file ends the whole program with status 1, so every caller can assume a readable
// fixture.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(VANTIX_TEST_DATA "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing fixture %s\n", name);
        std::exit(1);
    }
    return f.readAll();
}

// Counts each packet the parser hands over and its bytes. main resets packets between phases but
// never resets bytes, so bytes keeps adding up.
class CountingConsumer : public PacketConsumer
{
public:
    void consume(IdentifiedPacket packet) override
    {
        ++packets;
        bytes += packet.packet->data.size();
    }
    qint64 packets = 0;
    qint64 bytes = 0;
};

// Every packet gets a fixed ping of 40, and the caller chooses the address and port, so many
// senders can be simulated from one buffer.
PacketPtr packetOf(const QByteArray &data, const QByteArray &ip, int port)
{
    auto p = std::make_unique<Tpacket>();
    p->data = data;
    p->ip = ip;
    p->port = port;
    p->ping = 40;
    return p;
}

// The rate is datagrams over seconds: 1,000,000 datagrams in 0.5 s print as 2,000,000 per second.
// The replies figure is what the consumer received in this phase.
void report(const char *what, qint64 datagrams, qint64 nsecs, qint64 replies)
{
    const double seconds = double(nsecs) / 1e9;
    std::printf("%-34s %10lld datagrams %8.3f s %12.0f datagrams/s %10lld replies out\n", what,
                static_cast<long long>(datagrams), seconds, double(datagrams) / seconds,
                static_cast<long long>(replies));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The first argument sets the round count; toLongLong gives 0 for text that is not a number.
    const qint64 rounds = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1'000'000;

    CountingConsumer consumer;
    Tparser1 parser;
    parser.setConsumer(&consumer);
    parser.setArms(true);

    // Single-datagram replies of every family.
    const QList<QByteArray> singles{
        fixture("reference/quake3-getstatus-1.bin"),      fixture("reference/source-info-csgo.bin"),
        fixture("reference/source-players-wiki.bin"),     fixture("reference/source-rules-wiki-cs16.bin"),
        fixture("reference/goldsrc-cs16-2-info-m.bin"),   fixture("reference/quake2-status-1.bin"),
        fixture("reference/doom3-getinfo-1.bin"),         fixture("reference/gamespy-ut-3-part1.bin"),
        fixture("reference/gamespy2-halo-1-details.bin"), fixture("captures/oa-getinfo.bin"),
    };
    QElapsedTimer timer;
    timer.start();
    // Cycles the ten fixtures by i % 10 and spreads the senders over 1000 ports, 27000..26999 +
    // 1000.
    for (qint64 i = 0; i < rounds; ++i)
        parser.identifyPacket(packetOf(singles[int(i % singles.size())], "10.1.2.3", 27000 + int(i % 1000)),
                              PacketSource::Queued);
    report("single replies", rounds, timer.nsecsElapsed(), consumer.packets);

    // Source split sets (6 parts each), shuffled, many servers at once.
    QList<QByteArray> tf2;
    for (int i = 0; i < 6; ++i)
        tf2.append(fixture(
            QStringLiteral("reference/source-rules-tf2-split-part%1.bin").arg(i).toLatin1().constData()));
    std::mt19937 random(3);
    // Reset before each phase so every report counts only that phase's replies.
    consumer.packets = 0;
    // One set is six datagrams, so each phase sends about `rounds` datagrams: 1,000,000 rounds
    // give 166,666 sets, or 999,996 datagrams.
    const qint64 sets = rounds / 6;
    std::array<int, 6> order{0, 1, 2, 3, 4, 5};
    timer.restart();
    for (qint64 s = 0; s < sets; ++s) {
        std::shuffle(order.begin(), order.end(), random);
        const QByteArray ip =
            "10.2." + QByteArray::number((s >> 8) & 0xFF) + '.' + QByteArray::number(s & 0xFF);
        for (int part : order) {
            // A copy, so the fixture stays untouched when its id is overwritten.
            QByteArray data = tf2[part];
            // Writes the set number little-endian into bytes 4..7, right after the four-byte split
            // header. This gives every set its own id even when two sets share an address.
            qToLittleEndian<quint32>(quint32(s), data.data() + 4);
            parser.identifyPacket(packetOf(data, ip, 27015), PacketSource::Queued);
        }
    }
    report("Source split (6 parts, any order)", sets * 6, timer.nsecsElapsed(), consumer.packets);

    // GoldSrc splits and GameSpy three-part replies.
    const QByteArray gold0 = fixture("reference/goldsrc-cs16-1-rules-split-part0.bin");
    const QByteArray gold1 = fixture("reference/goldsrc-cs16-1-rules-split-part1.bin");
    const QList<QByteArray> gs{fixture("reference/gamespy-ut-1-part1.bin"),
                               fixture("reference/gamespy-ut-1-part2.bin"),
                               fixture("reference/gamespy-ut-1-part3.bin")};
    consumer.packets = 0;
    timer.restart();
    // Each iteration sends five datagrams, so dividing by 5 keeps this phase near `rounds`
    // datagrams too.
    const qint64 pairs = rounds / 5;
    for (qint64 s = 0; s < pairs; ++s) {
        const QByteArray ip =
            "10.3." + QByteArray::number((s >> 8) & 0xFF) + '.' + QByteArray::number(s & 0xFF);
        // The parts arrive out of order on purpose: GoldSrc part 1 before part 0, and GameSpy
        // parts 3, 1, 2.
        parser.identifyPacket(packetOf(gold1, ip, 27015), PacketSource::Queued);
        parser.identifyPacket(packetOf(gold0, ip, 27015), PacketSource::Queued);
        parser.identifyPacket(packetOf(gs[2], ip, 7778), PacketSource::Queued);
        parser.identifyPacket(packetOf(gs[0], ip, 7778), PacketSource::Queued);
        parser.identifyPacket(packetOf(gs[1], ip, 7778), PacketSource::Queued);
    }
    report("GoldSrc 2 + GameSpy 3 parts", pairs * 5, timer.nsecsElapsed(), consumer.packets);

    // Garbage: random lengths and bytes, a third posing as split parts and a
    // third as GameSpy parts, from many senders. Memory must stay flat.
    QList<QByteArray> garbage;
    // The 65,536 datagrams are built once, before the timer starts. The same generator is used,
    // continuing from the shuffles above.
    for (int i = 0; i < 65536; ++i) {
        const int length = int(random() % 1500);
        QByteArray data(length, '\0');
        for (char &c : data)
            c = char(random());
        // i % 3 == 0 (at least 4 bytes) gets the split header. i % 3 == 1 (over 20 bytes) becomes
        // GameSpy-like text whose payload has every backslash turned into '/', so only the added
        // keys split it. The rest stay raw.
        if (i % 3 == 0 && length >= 4)
            data.replace(0, 4, "\xFE\xFF\xFF\xFF");
        else if (i % 3 == 1 && length > 20)
            data =
                "\\junk\\" + data.mid(20).replace('\\', '/') + "\\queryid\\" + QByteArray::number(i) + ".2";
        garbage.append(data);
    }
    const long rssBefore = rssKiB();
    long rssPeak = rssBefore;
    consumer.packets = 0;
    timer.restart();
    for (qint64 i = 0; i < rounds; ++i) {
        const QByteArray ip = "10.4." + QByteArray::number(i % 200) + ".1";
        parser.identifyPacket(packetOf(garbage[int(i % garbage.size())], ip, 27000 + int(i % 7)),
                              PacketSource::Queued);
        // RSS is sampled every 100,000 datagrams, starting at i = 0, so a short spike between
        // samples can be missed.
        if (i % 100000 == 0)
            rssPeak = std::max(rssPeak, rssKiB());
    }
    report("garbage flood", rounds, timer.nsecsElapsed(), consumer.packets);
    // The pending split and GameSpy counts show what the parser still holds once the flood is
    // over.
    std::printf(
        "memory: RSS %ld KiB before the flood, peak %ld KiB, %ld KiB after; %d split and %d GameSpy sets "
        "waiting\n",
        rssBefore, rssPeak, rssKiB(), parser.pendingSplitSets(), parser.pendingGameSpySets());
    return 0;
}
