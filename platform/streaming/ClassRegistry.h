// The class registry: every streamable class registers its name, its base class and the table of
// its published properties, so objects can be written and read by class name and property name
// with no QObject below the windows.
//
// Registering a class (do it once at start-up, base classes first; registering a type again is a
// no-op):
//
//     plat::ClassBuilder<TppLabel>("TppLabel", "TppCustomText")
//         .Integer("mmLeft", &TppLabel::GetmmLeft, &TppLabel::SetmmLeft, 0)
//         .Boolean("Visible", &TppLabel::GetVisible, &TppLabel::SetVisible, true)
//         .Enum("TextAlignment", {"taLeftJustified", "taRightJustified", "taCentered",
//                                 "taFullJustified"},
//               &TppLabel::GetTextAlignment, &TppLabel::SetTextAlignment, taLeftJustified)
//         .String("Caption", &TppLabel::GetCaption, &TppLabel::SetCaption)
//         .StoredIf([](const TppLabel &l) { return !l.IsDefaultCaption(); })
//         .Nested<plat::Font>("Font", [](TppLabel &l) { return &l.GetFont(); }) // a value class
//                                                                   // registered on its own
//         .Reference<TppDataPipeline>("DataPipeline", &TppLabel::GetDataPipeline,
//                                     &TppLabel::SetDataPipeline)
//         .Legacy("Alignment", [](TppLabel &l, const plat::StreamValue &v) { ... })
//         .Variant("Value", &TppDrawCommand::StoredValue, &TppDrawCommand::SetStoredValue)
//         .Register();
//
// Getters are anything callable with `const T &` (member functions included), setters anything
// callable with `T &` and the value. A default (the last argument; std::nullopt for none) keeps
// a property that holds it out of the stored form; StoredIf adds a condition. Legacy entries are
// read from old definitions (the handler may use or drop the value) and never written. Objects of
// a class with a factory (a Component with a constructor taking its owner) can be created by name.
#pragma once

#include "platform/streaming/Component.h"
#include "platform/streaming/StreamValue.h"
#include "platform/text/StringHash.h"

#include <atomic>
#include <cmath>
#include <concepts>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <typeindex>
#include <type_traits>
#include <unordered_map>

namespace plat {

// Variant: the class chooses the stored value's kind itself (a value whose type varies).
enum class PropertyKind { Integer, Float, String, Boolean, Enum, Set, Binary, Strings, Reference, Nested, Collection, Variant };

// A stored value that does not suit the property it is read into; readers add the position.
class StreamValueError : public std::runtime_error {
public:
    explicit StreamValueError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

class ClassInfo;

// One published property. Accessors receive a pointer to an object of the declaring class.
struct PropertyInfo {
    QString name;
    QByteArray nameUtf8; // the name as the binary form stores it
    PropertyKind kind = PropertyKind::Integer;
    const ClassInfo *declaringClass = nullptr;
    std::function<StreamValue(const void *)> get;         // value kinds
    std::function<void(void *, const StreamValue &)> set; // value kinds and Legacy
    std::optional<StreamValue> defaultValue;
    // Integer and Boolean (0 or 1), String: the value and default without a StreamValue, for
    // writers that walk many objects.
    std::function<int64_t(const void *)> getInteger;
    std::optional<int64_t> defaultInteger;
    std::function<QString(const void *)> getString;
    std::optional<QString> defaultString;
    std::function<bool(const void *)> storedIf;
    QStringList names;                                     // Enum and Set: names by ordinal
    std::function<Component *(const void *)> getRef;       // Reference
    std::function<void(void *, Component *)> setRef;       // Reference
    std::function<bool(const Component *)> refAccepts;     // Reference: the target's class fits
    std::function<void *(void *)> nested;                  // Nested: the sub-object
    std::type_index nestedType = typeid(void);             // Nested: its registered class
    std::function<int(const void *)> itemCount;            // Collection
    std::function<void *(void *, int)> item;               // Collection
    std::function<void *(void *)> addItem;                 // Collection: appends an empty item
    std::function<void(void *)> clearItems;                // Collection
    std::type_index itemType = typeid(void);               // Collection: the items' class
    bool legacy = false;                                   // read, never written
};

class ClassInfo {
public:
    const QString &Name() const { return FName; }
    const ClassInfo *Parent() const { return FParent; }
    // True when `other` is this class or one of its ancestors.
    bool InheritsFrom(const ClassInfo *other) const;
    // Whether an object is of this class or a class derived from it.
    bool IsInstance(const Persistent &object) const { return FIsInstance && FIsInstance(object); }
    // Every property, the ancestors' first, each class's in declaration order.
    const std::vector<const PropertyInfo *> &Properties() const { return FAllProperties; }
    const PropertyInfo *FindProperty(QStringView name) const; // letter case ignored
    bool CanCreate() const { return static_cast<bool>(FCreate); }
    // A new object of this class; StreamValueError when the class cannot be created by name.
    std::unique_ptr<Component> Create(Component *owner) const;
    // The object seen as this class (for the accessors of the properties it declares).
    void *Cast(Persistent &object) const { return FCast(&object); }
    const void *Cast(const Persistent &object) const { return FCast(const_cast<Persistent *>(&object)); }

private:
    friend class ClassRegistry;
    template <class T> friend class ClassBuilder;
    QString FName;
    const ClassInfo *FParent = nullptr;
    std::type_index FType = typeid(void);
    std::vector<PropertyInfo> FOwnProperties;
    std::vector<const PropertyInfo *> FAllProperties;
    std::function<std::unique_ptr<Component>(Component *)> FCreate;
    std::function<void *(Persistent *)> FCast;
    std::function<bool(const Persistent &)> FIsInstance;
};

class ClassRegistry {
public:
    static ClassRegistry &Instance();
    const ClassInfo *Find(const QString &name) const; // letter case ignored
    const ClassInfo *Find(std::type_index type) const;
    // Takes the class; the base must be registered already. Returns the registered class (the
    // earlier one when the type was registered before).
    const ClassInfo *Register(std::unique_ptr<ClassInfo> info, const QString &parentName);
    // How many classes were registered so far: an answer of Find by name that was kept stays
    // true while this is unchanged.
    uint64_t Registrations() const { return FRegistrations.load(std::memory_order_acquire); }

private:
    ClassRegistry() = default;
    mutable std::mutex FLock;
    std::vector<std::unique_ptr<ClassInfo>> FClasses;
    // Class names are looked up for every object read and every page command added.
    std::unordered_map<QString, const ClassInfo *, CaseInsensitiveStringHash, CaseInsensitiveStringEqual> FByName;
    std::unordered_map<std::type_index, const ClassInfo *> FByType;
    std::atomic<uint64_t> FRegistrations{0};
};

namespace detail {
template <class V> int64_t toStreamInt(V value) { return static_cast<int64_t>(value); }
template <class V> V fromStreamInt(const StreamValue &value)
{
    const int64_t *i = std::get_if<int64_t>(&value.v);
    if (!i)
        throw StreamValueError(QStringLiteral("an integer was expected"));
    if constexpr (!std::is_same_v<V, int64_t>) {
        if (*i < static_cast<int64_t>(std::numeric_limits<V>::min()) || *i > static_cast<int64_t>(std::numeric_limits<V>::max()))
            throw StreamValueError(QStringLiteral("%1 is out of range").arg(*i));
    }
    return static_cast<V>(*i);
}
// A finite number (a NaN or an infinity is refused: it could not be written back).
double fromStreamFloat(const StreamValue &value);
// The same, refused when it does not fit V (1e39 is no float).
template <class V> V fromStreamFloatAs(const StreamValue &value)
{
    const double d = fromStreamFloat(value);
    if constexpr (sizeof(V) < sizeof(double)) {
        if (std::fabs(d) > static_cast<double>(std::numeric_limits<V>::max()))
            throw StreamValueError(QStringLiteral("%1 is out of range").arg(d));
    }
    return static_cast<V>(d);
}
// A single-precision value as the double of its shortest decimal form, so it is stored as "0.25"
// and not as the float's binary expansion; it reads back to the same float.
double toStreamFloat(float value);
inline double toStreamFloat(double value) { return value; }
bool fromStreamBool(const StreamValue &value);
const QString &fromStreamString(const StreamValue &value);
int fromStreamEnum(const StreamValue &value, const QStringList &names);
uint64_t fromStreamSet(const StreamValue &value, const QStringList &names);
QStringList fromStreamStrings(const StreamValue &value);
QByteArray fromStreamBinary(const StreamValue &value);
StreamSet toStreamSet(uint64_t bits, const QStringList &names);
} // namespace detail

template <class T>
class ClassBuilder {
public:
    ClassBuilder(const QString &name, const QString &parentName = {}) : FInfo(std::make_unique<ClassInfo>()), FParent(parentName)
    {
        FInfo->FName = name;
        FInfo->FType = typeid(T);
        if constexpr (std::is_base_of_v<Persistent, T>) {
            FInfo->FCast = [](Persistent *object) -> void * { return dynamic_cast<T *>(object); };
            FInfo->FIsInstance = [](const Persistent &object) { return dynamic_cast<const T *>(&object) != nullptr; };
        }
        if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> && std::is_constructible_v<T, Component *>)
            FInfo->FCreate = [](Component *owner) -> std::unique_ptr<Component> { return std::make_unique<T>(owner); };
    }

    template <class G, class S>
    ClassBuilder &Integer(const QString &name, G get, S set, std::optional<int64_t> def = 0)
    {
        using V = std::decay_t<std::invoke_result_t<G, const T &>>;
        PropertyInfo &p = add(name, PropertyKind::Integer);
        p.get = [get](const void *o) { return StreamValue{detail::toStreamInt(std::invoke(get, *static_cast<const T *>(o)))}; };
        p.set = [set](void *o, const StreamValue &v) { std::invoke(set, *static_cast<T *>(o), detail::fromStreamInt<V>(v)); };
        p.getInteger = [get](const void *o) { return detail::toStreamInt(std::invoke(get, *static_cast<const T *>(o))); };
        if (def) {
            p.defaultValue = StreamValue{*def};
            p.defaultInteger = *def;
        }
        return *this;
    }
    template <class G, class S>
    ClassBuilder &Float(const QString &name, G get, S set, std::optional<double> def = 0.0)
    {
        using V = std::decay_t<std::invoke_result_t<G, const T &>>;
        PropertyInfo &p = add(name, PropertyKind::Float);
        p.get = [get](const void *o) { return StreamValue{detail::toStreamFloat(static_cast<V>(std::invoke(get, *static_cast<const T *>(o))))}; };
        p.set = [set](void *o, const StreamValue &v) { std::invoke(set, *static_cast<T *>(o), detail::fromStreamFloatAs<V>(v)); };
        if (def)
            p.defaultValue = StreamValue{detail::toStreamFloat(static_cast<V>(*def))};
        return *this;
    }
    template <class G, class S>
    ClassBuilder &String(const QString &name, G get, S set, std::optional<QString> def = QString())
    {
        PropertyInfo &p = add(name, PropertyKind::String);
        p.get = [get](const void *o) { return StreamValue{QString(std::invoke(get, *static_cast<const T *>(o)))}; };
        p.set = [set](void *o, const StreamValue &v) { std::invoke(set, *static_cast<T *>(o), detail::fromStreamString(v)); };
        p.getString = [get](const void *o) { return QString(std::invoke(get, *static_cast<const T *>(o))); };
        if (def) {
            p.defaultValue = StreamValue{*def};
            p.defaultString = *def;
        }
        return *this;
    }
    template <class G, class S>
    ClassBuilder &Boolean(const QString &name, G get, S set, std::optional<bool> def = false)
    {
        PropertyInfo &p = add(name, PropertyKind::Boolean);
        p.get = [get](const void *o) { return StreamValue{static_cast<bool>(std::invoke(get, *static_cast<const T *>(o)))}; };
        p.set = [set](void *o, const StreamValue &v) { std::invoke(set, *static_cast<T *>(o), detail::fromStreamBool(v)); };
        p.getInteger = [get](const void *o) { return int64_t(static_cast<bool>(std::invoke(get, *static_cast<const T *>(o)))); };
        if (def) {
            p.defaultValue = StreamValue{*def};
            p.defaultInteger = int64_t(*def);
        }
        return *this;
    }
    // An enumeration stored by the name of its value; names are given by ordinal.
    template <class G, class S, class E = std::decay_t<std::invoke_result_t<G, const T &>>>
    ClassBuilder &Enum(const QString &name, const QStringList &names, G get, S set, std::optional<E> def = std::nullopt)
    {
        PropertyInfo &p = add(name, PropertyKind::Enum);
        p.names = names;
        p.get = [get, names](const void *o) {
            const int ordinal = static_cast<int>(std::invoke(get, *static_cast<const T *>(o)));
            return StreamValue{StreamIdent{names.value(ordinal)}};
        };
        p.set = [set, names](void *o, const StreamValue &v) {
            std::invoke(set, *static_cast<T *>(o), static_cast<E>(detail::fromStreamEnum(v, names)));
        };
        if (def)
            p.defaultValue = StreamValue{StreamIdent{names.value(static_cast<int>(*def))}};
        return *this;
    }
    // A set of enumeration values held as bits (bit n for the n-th name).
    template <class G, class S>
    ClassBuilder &Set(const QString &name, const QStringList &names, G get, S set, std::optional<uint64_t> def = 0)
    {
        using V = std::decay_t<std::invoke_result_t<G, const T &>>;
        PropertyInfo &p = add(name, PropertyKind::Set);
        p.names = names;
        p.get = [get, names](const void *o) {
            return StreamValue{detail::toStreamSet(static_cast<uint64_t>(std::invoke(get, *static_cast<const T *>(o))), names)};
        };
        p.set = [set, names](void *o, const StreamValue &v) {
            std::invoke(set, *static_cast<T *>(o), static_cast<V>(detail::fromStreamSet(v, names)));
        };
        if (def)
            p.defaultValue = StreamValue{detail::toStreamSet(*def, names)};
        return *this;
    }
    template <class G, class S>
    ClassBuilder &Binary(const QString &name, G get, S set)
    {
        PropertyInfo &p = add(name, PropertyKind::Binary);
        p.get = [get](const void *o) { return StreamValue{QByteArray(std::invoke(get, *static_cast<const T *>(o)))}; };
        p.set = [set](void *o, const StreamValue &v) { std::invoke(set, *static_cast<T *>(o), detail::fromStreamBinary(v)); };
        p.defaultValue = StreamValue{QByteArray()};
        return *this;
    }
    template <class G, class S>
    ClassBuilder &Strings(const QString &name, G get, S set)
    {
        PropertyInfo &p = add(name, PropertyKind::Strings);
        p.get = [get](const void *o) { return StreamValue{StreamStrings{QStringList(std::invoke(get, *static_cast<const T *>(o)))}}; };
        p.set = [set](void *o, const StreamValue &v) { std::invoke(set, *static_cast<T *>(o), detail::fromStreamStrings(v)); };
        p.defaultValue = StreamValue{StreamStrings{}};
        return *this;
    }
    // A value of varying type: the getter answers the stored value (any value kind), the setter
    // takes one and raises StreamValueError for a value it cannot take.
    template <class G, class S>
    ClassBuilder &Variant(const QString &name, G get, S set, std::optional<StreamValue> def = std::nullopt)
    {
        PropertyInfo &p = add(name, PropertyKind::Variant);
        p.get = [get](const void *o) { return StreamValue(std::invoke(get, *static_cast<const T *>(o))); };
        p.set = [set](void *o, const StreamValue &v) { std::invoke(set, *static_cast<T *>(o), v); };
        p.defaultValue = std::move(def);
        return *this;
    }
    // A reference to another component, stored by its name and resolved once everything is read.
    template <class R, class G, class S>
    ClassBuilder &Reference(const QString &name, G get, S set)
    {
        PropertyInfo &p = add(name, PropertyKind::Reference);
        p.getRef = [get](const void *o) -> Component * { return std::invoke(get, *static_cast<const T *>(o)); };
        p.setRef = [set](void *o, Component *target) { std::invoke(set, *static_cast<T *>(o), dynamic_cast<R *>(target)); };
        p.refAccepts = [](const Component *target) { return dynamic_cast<const R *>(target) != nullptr; };
        return *this;
    }
    // A sub-object of a registered class whose properties are stored as "Name.Property".
    template <class N, class F>
    ClassBuilder &Nested(const QString &name, F subObject)
    {
        PropertyInfo &p = add(name, PropertyKind::Nested);
        p.nested = [subObject](void *o) -> void * { return static_cast<N *>(std::invoke(subObject, *static_cast<T *>(o))); };
        p.nestedType = typeid(N);
        return *this;
    }
    // A collection of items of a registered class, each stored with its own properties.
    template <class I, class Count, class Item, class Add, class Clear>
    ClassBuilder &Collection(const QString &name, Count count, Item item, Add addItem, Clear clear)
    {
        PropertyInfo &p = add(name, PropertyKind::Collection);
        p.itemCount = [count](const void *o) { return static_cast<int>(std::invoke(count, *static_cast<const T *>(o))); };
        p.item = [item](void *o, int i) -> void * { return static_cast<I *>(std::invoke(item, *static_cast<T *>(o), i)); };
        p.addItem = [addItem](void *o) -> void * { return static_cast<I *>(std::invoke(addItem, *static_cast<T *>(o))); };
        p.clearItems = [clear](void *o) { std::invoke(clear, *static_cast<T *>(o)); };
        p.itemType = typeid(I);
        return *this;
    }
    // An entry of old definitions: handed to the handler when read, never written.
    template <class H>
    ClassBuilder &Legacy(const QString &name, H handler)
    {
        PropertyInfo &p = add(name, PropertyKind::Integer);
        p.legacy = true;
        p.set = [handler](void *o, const StreamValue &v) { std::invoke(handler, *static_cast<T *>(o), v); };
        return *this;
    }
    // Store the last property only when the condition holds.
    template <class P>
    ClassBuilder &StoredIf(P predicate)
    {
        FInfo->FOwnProperties.back().storedIf = [predicate](const void *o) { return std::invoke(predicate, *static_cast<const T *>(o)); };
        return *this;
    }

    const ClassInfo *Register() { return ClassRegistry::Instance().Register(std::move(FInfo), FParent); }

private:
    PropertyInfo &add(const QString &name, PropertyKind kind)
    {
        PropertyInfo &p = FInfo->FOwnProperties.emplace_back();
        p.name = name;
        p.nameUtf8 = name.toUtf8();
        p.kind = kind;
        return p;
    }

    std::unique_ptr<ClassInfo> FInfo;
    QString FParent;
};

} // namespace plat
