// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/MenuEntry.h"

#include "masters/ComponentObject.h"

#include <QStringDecoder>

namespace vantix {

// Builds the master-menu tree from parsed component blocks and decides which entries are clickable
// commands. fromObject recurses over children with depth plus one, classifies each class name into
// a Kind, decodes the caption and keeps the Hint bytes unchanged. collectCommands then walks the
// finished tree depth first and gathers the entries that runsCommand accepts. Submenus,
// separators, edits, labels and string lists never run a command.
bool MenuEntry::runsCommand() const
{
    return tag == kCommandTag && depth >= 1 && depth <= kMaxCommandDepth &&
           (kind == Kind::Item || kind == Kind::Other);
}

MenuEntry::Kind MenuEntry::kindOf(const QByteArray &className)
{
    // Both naming families map to the same kind; labels and string lists are recognised only under
    // their TTBX names, and anything else becomes Other.
    if (className == "TTBXSubmenuItem" || className == "TTBSubmenuItem")
        return Kind::Submenu;
    if (className == "TTBXItem" || className == "TTBItem")
        return Kind::Item;
    if (className == "TTBXSeparatorItem" || className == "TTBSeparatorItem")
        return Kind::Separator;
    if (className == "TTBXEditItem" || className == "TTBEditItem")
        return Kind::Edit;
    if (className == "TTBXLabelItem")
        return Kind::Label;
    if (className == "TTBXStringList")
        return Kind::StringList;
    return Kind::Other;
}

QString MenuEntry::textOf(const QByteArray &bytes)
{
    // A stateless decoder reports any invalid sequence through hasError. Latin-1 then maps every
    // byte, so decoding never fails: a lone byte 0xE9 comes out as é.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

MenuEntry MenuEntry::fromObject(const ComponentObject &object, int depth)
{
    MenuEntry e;
    e.name = object.name();
    e.className = object.className();
    e.kind = kindOf(e.className);
    e.depth = depth;
    e.caption = textOf(object.string("Caption").value_or(QByteArray()));
    e.hint = object.string("Hint").value_or(QByteArray());
    // Deeper entries keep -1. Shallower ones are clamped to -1 through 2^20, so a huge or negative
    // stored value cannot become an out-of-range picture index.
    if (depth <= kMaxCommandDepth)
        e.imageIndex = int(qBound(qint64(-1), object.integer("ImageIndex").value_or(-1), qint64(1) << 20));
    e.tag = object.integer("Tag").value_or(0);
    // tagText keeps the raw written value even when it is not an integer, while tag falls back to
    // 0.
    if (const ComponentProperty *tag = object.property("Tag"))
        e.tagText = QString::fromLatin1(tag->value.trimmed());
    e.children.reserve(object.children().size());
    for (const auto &child : object.children())
        e.children.push_back(fromObject(*child, depth + 1));
    return e;
}

void MenuEntry::collectCommands(std::vector<const MenuEntry *> &out) const
{
    for (const MenuEntry &child : children) {
        if (child.runsCommand())
            out.push_back(&child);
        child.collectCommands(out);
    }
}

} // namespace vantix
