// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "masters/ComponentObject.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace vantix {

// The textual component-stream form the master menu files ("menu.txt",
// "defaultmenu.txt", "menu_fallback.txt", "mru_masters.txt") are kept in:
//
//   object menu_MasterServers: TTBXSubmenuItem
//     Caption = 'Get Servers ...'
//     Hint = 'idmaster-'#13#10'x' +
//       'continued'
//     Tag = 1
//     object menu_Q3: TTBXItem
//       ...
//     end
//   end
//
// Strings are quoted runs ('' is a quote) joined with #nnn character codes;
// a value may continue over several lines ("+" joins string runs, (...) lists,
// <...> collections, {...} binary data). Reading keeps the source text of
// every part, so a file written back without changes is the same bytes.
class ComponentStream
{
public:
    // Reads one root block. None, and error set with a line number, when the
    // text is not a well-formed stream.
    static std::optional<ComponentStream> read(const QByteArray &text, QString *error = nullptr);

    explicit ComponentStream(std::unique_ptr<ComponentObject> root);
    ComponentStream(ComponentStream &&) noexcept = default;
    ComponentStream &operator=(ComponentStream &&) noexcept = default;

    ComponentObject &root() { return *m_root; }
    const ComponentObject &root() const { return *m_root; }

    // The stream as text: parts read from a file and left alone come out as
    // they were read, new or changed parts in the standard layout (two-space
    // indent per level, the file's own line break, CRLF for new streams).
    QByteArray write() const;

    // Value text for a byte string: printable ASCII in quotes, every other
    // byte as #nnn. Empty bytes are ''.
    static QByteArray encodeString(const QByteArray &bytes);
    // The bytes of a string value (quoted runs, #nnn and #$hh codes, "+"
    // joins); none when the text is not a string. Codes above 255 become UTF-8.
    static std::optional<QByteArray> decodeString(const QByteArray &valueText);

private:
    void writeObject(const ComponentObject &object, int depth, QByteArray &out) const;

    std::unique_ptr<ComponentObject> m_root;
    QByteArray m_trailing;         // whatever follows the root's "end" line
    QByteArray m_newline = "\r\n"; // line break of composed lines
};

} // namespace vantix
