// The stored form of objects, independent of text or binary: a tree of object nodes (class name,
// name, properties by name in declaration order, children) whose property values are typed.
// Writers turn objects into nodes and nodes into a stream; readers do the reverse. Every node
// and property remembers where it was read (line in the text form, byte offset in the binary
// form) so that errors can say where.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>
#include <variant>
#include <vector>

namespace plat {

struct StreamValue;

// An identifier value: enumeration names, True/False, references to other objects by name.
struct StreamIdent {
    QString name;
    bool operator==(const StreamIdent &) const = default;
};
// A set of enumeration names ("[atLeft, atTop]").
struct StreamSet {
    QStringList names;
    bool operator==(const StreamSet &) const = default;
};
// A list of strings ("( 'a' 'b' )").
struct StreamStrings {
    QStringList items;
    bool operator==(const StreamStrings &) const = default;
};
// One named property of an object or a collection item.
struct StreamProperty {
    QString name;
    std::vector<StreamValue> value; // exactly one element (a vector to allow the recursive type)
    int position = 0;               // line (text) or byte offset (binary) where it was read
    const StreamValue &Value() const { return value.front(); }
};
// A collection: items, each a list of properties ("< item ... end >").
struct StreamCollection {
    std::vector<std::vector<StreamProperty>> items;
    bool operator==(const StreamCollection &) const;
};

struct StreamValue {
    std::variant<int64_t, double, bool, QString, StreamIdent, StreamSet, QByteArray, StreamStrings,
                 StreamCollection>
        v;
    bool operator==(const StreamValue &) const = default;
};

inline bool operator==(const StreamProperty &a, const StreamProperty &b)
{
    return a.name == b.name && a.value == b.value;
}
inline bool StreamCollection::operator==(const StreamCollection &other) const
{
    return items == other.items;
}

// One object: "object <Name>: <ClassName>" with its properties and children.
struct StreamNode {
    QString className;
    QString name;
    int position = 0;
    std::vector<StreamProperty> properties;
    std::vector<StreamNode> children;
};

// How deep objects and collections may nest, counted together, in either stored form. Readers
// recurse per level; input deeper than this is refused rather than allowed to exhaust the stack.
constexpr int kMaxStreamNesting = 256;

// A stored definition that cannot be read, with where and why.
class StreamError : public std::runtime_error {
public:
    StreamError(const QString &message, int position)
        : std::runtime_error(message.toStdString()), FMessage(message), FPosition(position) {}
    const QString &Message() const { return FMessage; }
    int Position() const { return FPosition; }

private:
    QString FMessage;
    int FPosition;
};

} // namespace plat
