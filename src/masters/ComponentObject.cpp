// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/ComponentObject.h"

#include "masters/ComponentStream.h"

namespace vantix {

namespace {

// Property names are not case-sensitive in this format.
bool sameName(const QByteArray &a, const QByteArray &b)
{
    // Uses Qt's case-insensitive comparison, so looking up "caption" finds a property stored as
    // "Caption".
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

ComponentObject::ComponentObject(QByteArray name, QByteArray className)
    : m_name(std::move(name)), m_className(std::move(className))
{
}

void ComponentObject::setName(const QByteArray &name)
{
    m_name = name;
    // Clearing the saved header makes the writer compose the "object Name: Class" line from the
    // new fields instead of writing back the old source line.
    m_rawHeader.clear();
}

void ComponentObject::setClassName(const QByteArray &className)
{
    m_className = className;
    m_rawHeader.clear();
}

const ComponentProperty *ComponentObject::property(const QByteArray &name) const
{
    // Scans in file order, so when two names differ only by case, the first one wins.
    for (const ComponentProperty &p : m_properties)
        if (sameName(p.name, name))
            return &p;
    return nullptr;
}

std::optional<QByteArray> ComponentObject::string(const QByteArray &name) const
{
    const ComponentProperty *p = property(name);
    // decodeString refuses text that is not made of quoted runs or # codes, so a property holding
    // a number such as 5 reads as none here.
    return p ? ComponentStream::decodeString(p->value) : std::nullopt;
}

std::optional<qint64> ComponentObject::integer(const QByteArray &name) const
{
    const ComponentProperty *p = property(name);
    if (!p)
        return std::nullopt;
    const QByteArray text = p->value.trimmed();
    bool ok = false;
    qint64 value = 0;
    // "$1F" gives 31 and "-$10" gives -16, both read as hexadecimal; any other text is read as
    // decimal. Trailing text or a bare "$" leaves ok false.
    if (text.startsWith('$'))
        value = text.mid(1).toLongLong(&ok, 16);
    else if (text.startsWith("-$"))
        value = -text.mid(2).toLongLong(&ok, 16);
    else
        value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

void ComponentObject::setValueText(const QByteArray &name, const QByteArray &valueText)
{
    for (ComponentProperty &p : m_properties) {
        if (sameName(p.name, name)) {
            // Only the first match changes, and it keeps its stored spelling of the name; clearing
            // raw makes the writer compose "name = value" for it.
            p.value = valueText;
            p.raw.clear();
            return;
        }
    }
    // A new property has no raw text, so it is always composed on write.
    m_properties.append({name, valueText, {}});
}

void ComponentObject::setString(const QByteArray &name, const QByteArray &bytes)
{
    setValueText(name, ComponentStream::encodeString(bytes));
}

void ComponentObject::setInteger(const QByteArray &name, qint64 value)
{
    setValueText(name, QByteArray::number(value));
}

void ComponentObject::removeProperty(const QByteArray &name)
{
    // Removes every property whose name matches, ignoring case.
    m_properties.removeIf([&](const ComponentProperty &p) { return sameName(p.name, name); });
}

ComponentObject *ComponentObject::addChild(std::unique_ptr<ComponentObject> child)
{
    m_children.push_back(std::move(child));
    // The returned pointer stays valid when the vector grows, because only the owning pointers
    // move.
    return m_children.back().get();
}

const ComponentObject *ComponentObject::find(const QByteArray &name) const
{
    // Object names compare exactly, unlike property names. The search is depth-first, in child
    // order.
    if (m_name == name)
        return this;
    for (const auto &child : m_children)
        if (const ComponentObject *found = child->find(name))
            return found;
    return nullptr;
}

} // namespace vantix
