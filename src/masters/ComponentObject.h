// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <memory>
#include <optional>
#include <vector>

namespace vantix {

// One property line (or lines) of a component stream: a name and its value
// as written in the file.
struct ComponentProperty
{
    QByteArray name;  // may be dotted ("Font.Name")
    QByteArray value; // the value's text, quoting and line breaks included

    // Source bytes of the whole property (leading blank lines included);
    // empty once the property was set, so that the writer composes it anew.
    QByteArray raw;
};

// One "object Name: Class ... end" block of the menu files: its properties
// in file order and its child blocks. Blocks read from a file remember their
// exact source text, so that writing an unchanged tree gives back the same
// bytes.
class ComponentObject
{
public:
    ComponentObject() = default;
    ComponentObject(QByteArray name, QByteArray className);

    const QByteArray &name() const { return m_name; }
    const QByteArray &className() const { return m_className; }
    void setName(const QByteArray &name);
    void setClassName(const QByteArray &className);

    const QList<ComponentProperty> &properties() const { return m_properties; }
    const ComponentProperty *property(const QByteArray &name) const;
    bool hasProperty(const QByteArray &name) const { return property(name) != nullptr; }

    // A string value decoded from its quoted runs and #nnn codes; none when
    // the property is missing or not a string.
    std::optional<QByteArray> string(const QByteArray &name) const;
    // An integer value; none when missing or not an integer.
    std::optional<qint64> integer(const QByteArray &name) const;

    // Setting a property replaces its value in place, or appends it.
    void setString(const QByteArray &name, const QByteArray &bytes);
    void setInteger(const QByteArray &name, qint64 value);
    // The value's text exactly as it is to appear after "name = ".
    void setValueText(const QByteArray &name, const QByteArray &valueText);
    void removeProperty(const QByteArray &name);

    std::vector<std::unique_ptr<ComponentObject>> &children() { return m_children; }
    const std::vector<std::unique_ptr<ComponentObject>> &children() const { return m_children; }
    ComponentObject *addChild(std::unique_ptr<ComponentObject> child);
    // First block of this name at any depth below (this one included).
    const ComponentObject *find(const QByteArray &name) const;

private:
    friend class ComponentStream;
    friend class ComponentStreamReader;

    QByteArray m_name;
    QByteArray m_className;
    QList<ComponentProperty> m_properties;
    std::vector<std::unique_ptr<ComponentObject>> m_children;
    QByteArray m_rawHeader; // "object Name: Class" line with what precedes it; empty = compose
    QByteArray m_rawEnd;    // "end" line with what precedes it; empty = compose
};

} // namespace vantix
