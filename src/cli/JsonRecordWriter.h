// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <string>

namespace vantix {

// A server record in the tool's JSON: the very bytes QJsonDocument makes of
// ServerPrinter::toJson() in its indented layout (keys sorted, four spaces a
// level), written straight from the record. Building the document cost a few
// million instructions per server, far more than querying it.
class JsonRecordWriter
{
public:
    // The record as an element of the top-level array: every line indented
    // one level more, and no line break after the closing brace.
    static void append(std::string &out, const Tserverdata &server);
};

} // namespace vantix
