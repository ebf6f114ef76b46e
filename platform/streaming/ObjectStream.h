// Objects to stored form and back, through the class registry. An object is written as its class
// name, its name, its stored properties by name in declaration order (defaults, legacy entries and
// properties whose StoredIf fails left out; nested objects as "Font.Name") and its children. A
// reader creates each object by class name, sets its properties, hands it to its parent, resolves
// references by name once all is read (the objects read first, then the owner's components) and
// finally calls Loaded() on every object in creation order.
//
// Any fault is a StreamError naming what and where: an unknown class, an unknown property (with
// its class), a value that does not suit its property, a reference that names nothing. Nothing
// read so far survives an error.
#pragma once

#include "platform/streaming/Component.h"
#include "platform/streaming/StreamValue.h"

#include <QByteArray>
#include <memory>

namespace plat {

// Whether positions are text lines or binary offsets, for messages.
enum class StreamPositionKind { Line, Offset };

StreamNode ObjectToNode(const Component &object);
// The objects are created with `owner` as their owner.
std::unique_ptr<Component> NodeToObject(const StreamNode &node, Component *owner,
                                        StreamPositionKind positions = StreamPositionKind::Line);

QByteArray WriteObjectText(const Component &object);
std::unique_ptr<Component> ReadObjectText(const QByteArray &text, Component *owner);
QByteArray WriteObjectBinary(const Component &object);
std::unique_ptr<Component> ReadObjectBinary(const QByteArray &data, Component *owner);

// Typed convenience: StreamError when the stored root is not a T.
template <class T>
std::unique_ptr<T> ReadObjectTextAs(const QByteArray &text, Component *owner)
{
    std::unique_ptr<Component> object = ReadObjectText(text, owner);
    if (!dynamic_cast<T *>(object.get()))
        throw StreamError(QStringLiteral("Line 1: the stored object is a %1").arg(object->ClassName()), 1);
    return std::unique_ptr<T>(static_cast<T *>(object.release()));
}

} // namespace plat
