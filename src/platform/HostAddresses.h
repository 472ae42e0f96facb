// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace vantix {

// This machine's IPv4 addresses and name lookups, straight from the C
// library: the engine and the list importer need nothing more, and keeping
// them off QtNetwork spares the query tool loading it and the dozen
// libraries it pulls in. Addresses are numbers in host byte order.
namespace HostAddresses {

// The IPv4 addresses of every interface that is up, loopback included, in
// the system's interface order (the order the adapter setting counts in).
std::vector<quint32> localIpv4();

// An IPv4 address written as a number in any of the usual forms: dotted
// decimal, fewer parts ("127.1"), octal or hex parts ("0x7f.0.0.1").
// Blanks around it are ignored; blanks inside make it no address.
std::optional<quint32> parseIpv4(QByteArrayView text);

// True for any address literal, IPv6 included: such a text is never a name
// to look up.
bool isAddressLiteral(QByteArrayView text);

// The first IPv4 address the system's resolver gives for a host name
// (hosts file, DNS...); blocks until it answers. Names outside ASCII are
// looked up in their IDNA form.
std::optional<quint32> lookupIpv4(QByteArrayView name);

} // namespace HostAddresses

} // namespace vantix
