// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace vantix::test {

// Quake 3's adaptive Huffman coding, which the engine applies to the text of
// a "connect" request (and to every in-game message). A client has to speak
// it to join a real server; the output starts with the big-endian length.
QByteArray quake3HuffmanCompress(const QByteArray &plain);
QByteArray quake3HuffmanDecompress(const QByteArray &packed);

} // namespace vantix::test
