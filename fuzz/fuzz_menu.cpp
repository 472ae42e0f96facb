// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry: any bytes read as a master menu file and as a recent-masters
// file. A stream that reads must write back to the same bytes, and what the
// recent list writes must read back to the same entries.
#include "masters/ComponentStream.h"
#include "masters/MasterCommand.h"
#include "masters/MasterMenu.h"
#include "masters/MenuCommandText.h"
#include "masters/RecentMasters.h"

#include <cstddef>
#include <cstdint>

namespace {

void walk(const vantix::MenuEntry &entry)
{
    QByteArray command = entry.hint;
    (void)vantix::MasterCommand::takeMasterHint(command);
    (void)vantix::MasterCommand::parse(command, "custom");
    (void)vantix::MenuCommandText::parseTcpMaster(command);
    (void)vantix::MenuCommandText::parseGslist(command);
    (void)vantix::MenuCommandText::webUrl(command);
    for (const vantix::MenuEntry &child : entry.children)
        walk(child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto stream = vantix::ComponentStream::read(bytes)) {
        if (stream->write() != bytes)
            __builtin_trap();
    }
    if (const auto root = vantix::MasterMenu::parse(bytes))
        walk(*root);

    vantix::RecentMasters recent;
    if (recent.fromText(bytes)) {
        vantix::RecentMasters again;
        if (!again.fromText(recent.toText()) || again.entries().size() != recent.entries().size())
            __builtin_trap();
        for (size_t i = 0; i < recent.entries().size(); ++i)
            if (again.entries()[i].hint != recent.entries()[i].hint)
                __builtin_trap();
    }
    return 0;
}
