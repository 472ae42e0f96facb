// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/MasterRequest.h"

namespace vantix {

namespace {

const QByteArray kOob4("\xFF\xFF\xFF\xFF", 4);
const QByteArray kOob2("\xFF\xFF", 2);
const QByteArray kFirstSeed("0.0.0.0:0");

char byteOf(int value)
{
    return char(quint8(value));
}

} // namespace

QByteArray MasterRequest::steamPage(int region, const QByteArray &seed, const QByteArray &filter)
{
    // The seed's NUL is what tells a strict master where the address ends;
    // without it the master starts the list over and the client pages forever.
    QByteArray d;
    d.reserve(2 + seed.size() + 1 + filter.size() + 1);
    d.append('1').append(byteOf(region)).append(seed).append('\0').append(filter).append('\0');
    return d;
}

QByteArray MasterRequest::datagram() const
{
    switch (kind) {
    case MasterKind::Quake3: {
        QByteArray d = kOob4 + "getservers " + query;
        // Soldier of Fortune 2 masters take the whole filter in the query.
        if (!query.contains("SOF2FULL"))
            d += " empty full";
        return d;
    }
    case MasterKind::Quake4:
        return kOob2 + "getServers" + QByteArray(9, '\0') + query;
    case MasterKind::Raw:
        return query;
    case MasterKind::Doom3: {
        QByteArray d = kOob2 + "getServers";
        d.append('\0').append(byteOf(version)).append('\0').append('\x01').append('\0').append('\0');
        d.append('\x0A').append(' ').append(game);
        return d;
    }
    case MasterKind::Won: {
        QByteArray d("1\0\0\0\0", 5);
        if (filter)
            d.append(*filter).append('\0');
        return d;
    }
    case MasterKind::OldWon:
        return QByteArray("e\0\0\0\0", 5);
    case MasterKind::Steam:
        if (!filter)
            return steamPage(region, kFirstSeed, {});
        return steamPage(region, kFirstSeed, *filter) + '\0';
    }
    return {};
}

std::optional<QByteArray> MasterRequest::filterQuery() const
{
    switch (kind) {
    case MasterKind::Won:
        return filter.value_or(QByteArray());
    case MasterKind::Steam:
        return filter.value_or(QByteArray()) + ':' + QByteArray::number(region);
    default:
        return std::nullopt;
    }
}

QString MasterRequest::address() const
{
    return QString::fromLatin1(host) + ':' + QString::number(port);
}

} // namespace vantix
