// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HostAddresses.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vantix::HostAddresses {

std::vector<quint32> localIpv4()
{
    std::vector<quint32> out;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    // The unique_ptr frees the list on every return once getifaddrs has succeeded.
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP))
            continue;
        const auto *in = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
        // ntohl gives host byte order, which every function here returns.
        out.push_back(ntohl(in->sin_addr.s_addr));
    }
    return out;
}

std::optional<quint32> parseIpv4(QByteArrayView text)
{
    // Blanks around it are not part of it; inet_aton stops at the first
    // blank and takes the rest for a comment, but an address with anything
    // after it is no address here.
    text = text.trimmed();
    // Over 64 characters is refused before copying, since no IPv4 form needs that many.
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    // Any blank left after trimming lies inside the text, as in "127.1 x", which inet_aton alone
    // would accept.
    const bool blank = std::any_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0';
    });
    if (blank)
        return std::nullopt;
    // inet_aton needs a NUL-terminated string, and a view does not guarantee one.
    const QByteArray terminated = text.toByteArray();
    in_addr address{};
    if (inet_aton(terminated.constData(), &address) == 0)
        return std::nullopt;
    return ntohl(address.s_addr);
}

bool isAddressLiteral(QByteArrayView text)
{
    if (parseIpv4(text))
        return true;
    // IPv6, with or without a zone ("fe80::1%eth0"): no host name has a colon.
    return text.contains(':');
}

std::optional<quint32> lookupIpv4(QByteArrayView name)
{
    // An empty name is never passed to getaddrinfo.
    if (name.isEmpty())
        return std::nullopt;
    QByteArray host = name.toByteArray();
    // Any byte of 0x80 or above sends the name through QUrl::toAce. An empty result means no ACE
    // form, and no lookup is done.
    if (std::any_of(host.begin(), host.end(), [](char c) { return uchar(c) >= 0x80; })) {
        host = QUrl::toAce(QString::fromLatin1(host));
        if (host.isEmpty())
            return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // SOCK_DGRAM gives one entry per address instead of one per socket type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *results = nullptr;
    if (getaddrinfo(host.constData(), nullptr, &hints, &results) != 0 || !results)
        return std::nullopt;
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(results, &freeaddrinfo);
    // The first IPv4 entry wins and the rest are ignored.
    for (const addrinfo *r = results; r; r = r->ai_next) {
        if (r->ai_family == AF_INET && r->ai_addr)
            return ntohl(reinterpret_cast<const sockaddr_in *>(r->ai_addr)->sin_addr.s_addr);
    }
    return std::nullopt;
}

} // namespace vantix::HostAddresses
