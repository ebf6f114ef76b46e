#include "platform/streaming/ObjectStream.h"

#include "platform/streaming/ClassRegistry.h"
#include "platform/streaming/ObjectBinary.h"
#include "platform/streaming/ObjectText.h"

#include <QHash>
#include <QVarLengthArray>

#include <deque>
#include <string>
#include <string_view>

namespace plat {
namespace {

// An object seen through the class that declares a property: components are cast to it, nested
// objects and collection items are already of it.
struct Target {
    Persistent *persistent = nullptr;
    void *raw = nullptr;
    // Properties come ancestors first, so one cast per declaring class serves a run of them.
    mutable const ClassInfo *castClass = nullptr;
    mutable void *castSelf = nullptr;
    void *For(const PropertyInfo &p) const
    {
        if (!persistent)
            return raw;
        if (p.declaringClass != castClass) {
            castClass = p.declaringClass;
            castSelf = castClass->Cast(*persistent);
        }
        return castSelf;
    }
};

// `property` answers the name for the message (made only when it is needed).
template <class Name>
const ClassInfo &classOf(std::type_index type, Name &&property)
{
    const ClassInfo *info = ClassRegistry::Instance().Find(type);
    if (!info)
        throw StreamValueError(QStringLiteral("the class of %1 is not registered").arg(property()));
    return *info;
}

// --- writing ---

// Walks the stored properties of an object seen as `info` in stored order and hands each to the
// sink: values that differ from their default, references by name, nested objects between
// BeginNested/EndNested, collections item by item. The text form and the tree of nodes are made
// through NodeSink; the binary form is written straight through BinarySink, with no tree between.
template <class Sink>
void walkStored(Sink &sink, const ClassInfo &info, Target target)
{
    // Properties come ancestors first, so one cast per declaring class serves a run of them.
    const ClassInfo *castClass = nullptr;
    void *castSelf = nullptr;
    for (const PropertyInfo *p : info.Properties()) {
        if (p->legacy)
            continue;
        void *self = target.raw;
        if (target.persistent) {
            if (p->declaringClass != castClass) {
                castClass = p->declaringClass;
                castSelf = castClass->Cast(*target.persistent);
            }
            self = castSelf;
        }
        if (p->storedIf && !p->storedIf(self))
            continue;
        switch (p->kind) {
        case PropertyKind::Nested: {
            const ClassInfo &nestedClass = classOf(p->nestedType, [&] { return sink.FullName(*p); });
            sink.BeginNested(*p);
            walkStored(sink, nestedClass, Target{nullptr, p->nested(self)});
            sink.EndNested();
            continue;
        }
        case PropertyKind::Reference: {
            const Component *referred = p->getRef(self);
            if (!referred)
                continue;
            if (referred->Name().isEmpty())
                throw StreamValueError(QStringLiteral("%1 refers to an object without a name").arg(sink.FullName(*p)));
            sink.Property(*p, StreamValue{StreamIdent{referred->Name()}});
            continue;
        }
        case PropertyKind::Collection: {
            const ClassInfo &itemClass = classOf(p->itemType, [&] { return sink.FullName(*p); });
            const int count = p->itemCount(self);
            if (count <= 0)
                continue;
            sink.BeginCollection(*p, count);
            for (int i = 0; i < count; ++i) {
                sink.BeginItem();
                walkStored(sink, itemClass, Target{nullptr, p->item(self, i)});
                sink.EndItem();
            }
            sink.EndCollection();
            continue;
        }
        default: {
            // Most properties hold their default: nothing is made for those, and the common
            // kinds are compared and handed on as themselves.
            if (p->getInteger) {
                const int64_t value = p->getInteger(self);
                if (!p->defaultInteger || value != *p->defaultInteger)
                    sink.Integer(*p, value);
                continue;
            }
            if (p->getString) {
                QString value = p->getString(self);
                if (!p->defaultString || value != *p->defaultString)
                    sink.String(*p, std::move(value));
                continue;
            }
            StreamValue value = p->get(self);
            if (!p->defaultValue || !(value == *p->defaultValue))
                sink.Property(*p, std::move(value));
        }
        }
    }
}

// Builds the property lists of nodes ("Font.Name" for nested properties).
class NodeSink {
public:
    explicit NodeSink(std::vector<StreamProperty> &out) : FOut{&out} {}

    QString FullName(const PropertyInfo &p) const { return FPrefix + p.name; }
    void Property(const PropertyInfo &p, StreamValue &&value) { FOut.back()->push_back(StreamProperty{FullName(p), {std::move(value)}}); }
    // An Integer property's value, or a Boolean's as 0 or 1.
    void Integer(const PropertyInfo &p, int64_t value)
    {
        Property(p, p.kind == PropertyKind::Boolean ? StreamValue{value != 0} : StreamValue{value});
    }
    void String(const PropertyInfo &p, QString &&value) { Property(p, StreamValue{std::move(value)}); }
    void BeginNested(const PropertyInfo &p) { FPrefix += p.name + QLatin1Char('.'); }
    void EndNested() { FPrefix.chop(FPrefix.size() - FPrefix.lastIndexOf(QLatin1Char('.'), -2) - 1); }
    void BeginCollection(const PropertyInfo &p, int count)
    {
        StreamCollection collection;
        collection.items.reserve(static_cast<size_t>(count));
        Property(p, StreamValue{std::move(collection)});
        FCollections.push_back(&std::get<StreamCollection>(FOut.back()->back().value.front().v));
        FPrefixes.push_back(FPrefix);
    }
    void BeginItem()
    {
        // Items are property lists of their own: their names carry no prefix.
        FCollections.back()->items.emplace_back();
        FOut.push_back(&FCollections.back()->items.back());
        FPrefix.clear();
    }
    void EndItem() { FOut.pop_back(); }
    void EndCollection()
    {
        FCollections.pop_back();
        FPrefix = FPrefixes.back();
        FPrefixes.pop_back();
    }

private:
    std::vector<std::vector<StreamProperty> *> FOut; // where properties go: the node, then items
    std::vector<StreamCollection *> FCollections;
    std::vector<QString> FPrefixes; // the prefix outside each open collection
    QString FPrefix;
};

// Writes properties in the binary layout as they are walked; each property list's count is
// written when the list is complete.
class BinarySink {
public:
    explicit BinarySink(BinaryWriter &w) : FWriter(w) {}

    QString FullName(const PropertyInfo &p) const { return QString::fromUtf8(FPrefix) + p.name; }
    void Property(const PropertyInfo &p, const StreamValue &value)
    {
        name(p);
        FWriter.Value(value);
        ++FCounts.back().second;
    }
    // An Integer property's value, or a Boolean's as 0 or 1.
    void Integer(const PropertyInfo &p, int64_t value)
    {
        name(p);
        if (p.kind == PropertyKind::Boolean)
            FWriter.Boolean(value != 0);
        else
            FWriter.Integer(value);
        ++FCounts.back().second;
    }
    void String(const PropertyInfo &p, const QString &value)
    {
        name(p);
        FWriter.TaggedString(value);
        ++FCounts.back().second;
    }
    void BeginNested(const PropertyInfo &p)
    {
        FPrefix += p.nameUtf8;
        FPrefix += '.';
    }
    void EndNested() { FPrefix.chop(FPrefix.size() - FPrefix.lastIndexOf('.', -2) - 1); }
    void BeginCollection(const PropertyInfo &p, int count)
    {
        name(p);
        FWriter.CollectionHeader(static_cast<uint32_t>(count));
        ++FCounts.back().second;
        FPrefixes.push_back(FPrefix);
        FPrefix.clear();
    }
    void BeginItem() { BeginList(); }
    void EndItem() { EndList(); }
    void EndCollection()
    {
        FPrefix = FPrefixes.back();
        FPrefixes.pop_back();
    }
    // A property list: its count is patched in when the list ends.
    void BeginList() { FCounts.emplace_back(FWriter.CountPlaceholder(), 0); }
    void EndList()
    {
        FWriter.PatchCount(FCounts.back().first, FCounts.back().second);
        FCounts.pop_back();
    }

private:
    void name(const PropertyInfo &p) { FWriter.String(FPrefix, p.nameUtf8); }

    BinaryWriter &FWriter;
    QByteArray FPrefix;
    std::vector<QByteArray> FPrefixes;
    std::vector<std::pair<qsizetype, uint32_t>> FCounts; // where each open list's count goes, and the count
};

const ClassInfo &registeredClassOf(const Component &object)
{
    const ClassInfo *info = object.GetClassInfo();
    if (!info)
        throw StreamError(QStringLiteral("The class of %1 is not registered").arg(object.Name()), 0);
    return *info;
}

// Places a value's fault at the object it belongs to.
template <class F>
void atObject(const ClassInfo &info, const Component &object, F &&walk)
{
    try {
        walk();
    } catch (const StreamValueError &e) {
        throw StreamError(QStringLiteral("%1 %2: %3").arg(info.Name(), object.Name(), e.Message()), 0);
    }
}

void writeBinaryObject(BinaryWriter &w, const Component &object)
{
    const ClassInfo &info = registeredClassOf(object);
    w.String(info.Name());
    w.String(object.Name());
    BinarySink sink(w);
    sink.BeginList();
    atObject(info, object, [&] { walkStored(sink, info, Target{const_cast<Component *>(&object), nullptr}); });
    sink.EndList();
    const int children = object.StreamChildCount();
    w.Count(static_cast<uint32_t>(children));
    for (int i = 0; i < children; ++i)
        writeBinaryObject(w, *object.StreamChild(i));
}

// --- reading ---

struct Fixup {
    void *self;
    const PropertyInfo *property;
    QString target;
    int position;
};

// A stored property name resolved against a class: the nested properties it passes through
// ("Font" of "Font.Name"), then the property it sets, and the class that property was found in.
struct PropertyPath {
    QVarLengthArray<const PropertyInfo *, 4> steps;
    const ClassInfo *owner = nullptr;
    const PropertyInfo &Last() const { return *steps.back(); }
};

class ObjectReader {
public:
    ObjectReader(Component *owner, StreamPositionKind positions) : FOwner(owner), FPositions(positions) {}

    std::unique_ptr<Component> Read(const StreamNode &node) { return Finish(create(node)); }

    // References are resolved, then what an object finds wrong once everything is read (a name
    // that resolves to nothing of the kind it needs) is placed at the object.
    std::unique_ptr<Component> Finish(std::unique_ptr<Component> root)
    {
        resolveReferences();
        for (const auto &[c, position] : FCreated) {
            try {
                c->Loaded();
            } catch (const StreamError &) {
                throw;
            } catch (const std::exception &e) {
                fail(QString::fromStdString(e.what()), position);
            }
        }
        return root;
    }

    // A new object of the class named, loading, with its name set. `info` is the class found
    // under `className`, or null.
    std::unique_ptr<Component> Make(const ClassInfo *info, const QString &className, const QString &name, int position)
    {
        if (!info)
            fail(QStringLiteral("class %1 is not registered").arg(className), position);
        if (!info->CanCreate())
            fail(QStringLiteral("class %1 cannot be created by name").arg(className), position);
        std::unique_ptr<Component> object = info->Create(FOwner);
        FCreated.emplace_back(object.get(), position);
        if (!name.isEmpty())
            FByName.insert(name.toLower(), object.get());
        object->SetLoading(true);
        try {
            object->SetName(name);
        } catch (const ComponentError &e) {
            fail(e.Message(), position);
        } catch (const std::exception &e) {
            fail(QString::fromStdString(e.what()), position);
        }
        return object;
    }

    void Adopt(Component &parent, std::unique_ptr<Component> child, int position)
    {
        try {
            parent.AdoptStreamChild(std::move(child));
        } catch (const StreamValueError &e) {
            fail(e.Message(), position);
        } catch (const std::exception &e) {
            fail(QString::fromStdString(e.what()), position);
        }
    }

    // Resolves `name` (dotted through nested objects) against `info`; an unknown name is a
    // StreamError at `position`.
    void Resolve(const ClassInfo &info, const QString &name, int position, PropertyPath &path) const
    {
        const ClassInfo *level = &info;
        QStringView rest = name;
        for (;;) {
            const qsizetype dot = rest.indexOf(QLatin1Char('.'));
            const QStringView head = dot < 0 ? rest : rest.left(dot);
            const PropertyInfo *p = level->FindProperty(head);
            if (!p || (dot >= 0 && p->kind != PropertyKind::Nested))
                fail(QStringLiteral("unknown property \"%1\" of %2").arg(name, level->Name()), position);
            path.steps.push_back(p);
            if (p->kind != PropertyKind::Nested) {
                path.owner = level;
                return;
            }
            if (dot < 0)
                fail(QStringLiteral("property \"%1\" needs a sub-property").arg(name), position);
            try {
                level = &classOf(p->nestedType, [&] { return head.toString(); });
            } catch (const StreamValueError &e) {
                fail(QStringLiteral("property \"%1\" of %2: %3").arg(name, level->Name(), e.Message()), position);
            }
            rest = rest.mid(dot + 1);
        }
    }

    // Sets a resolved property of `target` to `value`; `name` answers the stored name for a
    // message (made only when one is needed).
    template <class Name>
    void Apply(const PropertyPath &path, const Target &target, const StreamValue &value, Name &&name, int position)
    {
        const PropertyInfo *p = path.steps.front();
        void *self = target.For(*p);
        for (qsizetype i = 1; i < path.steps.size(); ++i) {
            self = p->nested(self);
            p = path.steps[i];
        }
        try {
            switch (p->kind) {
            case PropertyKind::Reference: {
                const StreamIdent *ident = std::get_if<StreamIdent>(&value.v);
                if (!ident)
                    throw StreamValueError(QStringLiteral("the name of an object was expected"));
                if (ident->name.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
                    p->setRef(self, nullptr);
                else
                    FFixups.push_back(Fixup{self, p, ident->name, position});
                return;
            }
            case PropertyKind::Collection: {
                const StreamCollection *collection = std::get_if<StreamCollection>(&value.v);
                if (!collection)
                    throw StreamValueError(QStringLiteral("a collection was expected"));
                const ClassInfo &itemClass = classOf(p->itemType, [&] { return p->name; });
                p->clearItems(self);
                for (const auto &item : collection->items) {
                    const Target added{nullptr, p->addItem(self)};
                    for (const StreamProperty &itemProperty : item)
                        apply(itemClass, added, itemProperty);
                }
                return;
            }
            default: p->set(self, value);
            }
        } catch (const StreamError &) {
            throw; // already placed, from a collection item
        } catch (const StreamValueError &e) {
            fail(QStringLiteral("property \"%1\" of %2: %3").arg(name(), path.owner->Name(), e.Message()), position);
        } catch (const std::exception &e) {
            // A setter's own refusal (a range error, say) is placed like any bad value.
            fail(QStringLiteral("property \"%1\" of %2: %3").arg(name(), path.owner->Name(), QString::fromStdString(e.what())),
                 position);
        }
    }

private:
    QString where(int position) const
    {
        return (FPositions == StreamPositionKind::Line ? QStringLiteral("line %1") : QStringLiteral("offset %1")).arg(position);
    }
    [[noreturn]] void fail(const QString &message, int position) const
    {
        QString text = where(position) + QStringLiteral(": ") + message;
        text[0] = text[0].toUpper();
        throw StreamError(text, position);
    }

    std::unique_ptr<Component> create(const StreamNode &node)
    {
        const ClassInfo *info = ClassRegistry::Instance().Find(node.className);
        std::unique_ptr<Component> object = Make(info, node.className, node.name, node.position);
        const Target target{object.get(), nullptr};
        for (const StreamProperty &p : node.properties)
            apply(*info, target, p);
        for (const StreamNode &childNode : node.children)
            Adopt(*object, create(childNode), childNode.position);
        return object;
    }

    void apply(const ClassInfo &info, const Target &target, const StreamProperty &stored)
    {
        PropertyPath path;
        Resolve(info, stored.name, stored.position, path);
        Apply(path, target, stored.Value(), [&] { return stored.name; }, stored.position);
    }

    Component *findByName(const QString &name) const
    {
        if (Component *read = FByName.value(name.toLower(), nullptr))
            return read;
        return FOwner ? FOwner->FindComponent(name) : nullptr;
    }

    void resolveReferences()
    {
        for (const Fixup &f : FFixups) {
            Component *target = findByName(f.target);
            if (!target)
                fail(QStringLiteral("property \"%1\" refers to \"%2\", which does not exist").arg(f.property->name, f.target),
                     f.position);
            if (!f.property->refAccepts(target))
                fail(QStringLiteral("property \"%1\" cannot refer to %2, a %3")
                         .arg(f.property->name, f.target, target->ClassName()),
                     f.position);
            try {
                f.property->setRef(f.self, target);
            } catch (const std::exception &e) {
                fail(QStringLiteral("property \"%1\" cannot refer to %2: %3")
                         .arg(f.property->name, f.target, QString::fromStdString(e.what())),
                     f.position);
            }
        }
    }

    Component *FOwner;
    StreamPositionKind FPositions;
    std::vector<std::pair<Component *, int>> FCreated; // with the position each was read at
    QHash<QString, Component *> FByName; // lower-case name -> object read
    std::vector<Fixup> FFixups;
};

// What a thread has resolved of stored names, kept from one binary read to the next: pages and
// caches repeat the same few classes and property names many thousands of times. Only names
// that resolved are kept (a class or property, once registered, stays), and only so many, so a
// stream of made-up names costs lookups, not memory.
class ResolvedNames {
public:
    // The class registered under the name (letter case ignored), or null.
    const ClassInfo *Class(std::string_view name, QString &decoded)
    {
        for (const auto &[bytes, info] : FClasses)
            if (bytes == name)
                return info;
        decoded = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        const ClassInfo *info = ClassRegistry::Instance().Find(decoded);
        if (info && FClasses.size() < kMaxClasses)
            FClasses.emplace_back(std::string(name), info);
        return info;
    }

    // The property path of `name` in `info`; `resolve` fills a path for a name not seen before.
    template <class Resolve>
    const PropertyPath &Property(const ClassInfo &info, std::string_view name, Resolve &&resolve)
    {
        Names &names = namesOf(info);
        // Objects of one class store their properties in one order: the next name is usually
        // the one that followed the last.
        const size_t n = names.entries.size();
        for (size_t k = 0; k < n; ++k) {
            const size_t i = (names.next + k) % n;
            if (names.entries[i].bytes == name) {
                names.next = i + 1;
                return names.entries[i].path;
            }
        }
        PropertyPath path;
        resolve(path);
        if (n >= kMaxNamesPerClass) {
            FSpare = std::move(path);
            return FSpare;
        }
        names.entries.push_back({std::string(name), std::move(path)});
        names.next = n + 1;
        return names.entries.back().path;
    }

private:
    static constexpr size_t kMaxClasses = 64;
    static constexpr size_t kMaxNamesPerClass = 128;
    struct Entry {
        std::string bytes;
        PropertyPath path;
    };
    struct Names {
        const ClassInfo *info;
        std::vector<Entry> entries;
        size_t next = 0;
    };
    Names &namesOf(const ClassInfo &info)
    {
        if (FLast && FLast->info == &info)
            return *FLast;
        for (Names &names : FNames)
            if (names.info == &info)
                return *(FLast = &names);
        if (FNames.size() >= kMaxClasses)
            FNames.pop_front();
        FNames.push_back(Names{&info, {}, 0});
        return *(FLast = &FNames.back());
    }

    std::vector<std::pair<std::string, const ClassInfo *>> FClasses;
    std::deque<Names> FNames;
    Names *FLast = nullptr;
    PropertyPath FSpare;
};

// Reads the binary form straight into objects, each property set as it is read, with no tree of
// nodes between.
class BinaryObjectReader {
public:
    BinaryObjectReader(const QByteArray &data, Component *owner) : FIn(data), FObjects(owner, StreamPositionKind::Offset) {}

    std::unique_ptr<Component> Read()
    {
        FIn.Header();
        std::unique_ptr<Component> root = object(0);
        FIn.End();
        return FObjects.Finish(std::move(root));
    }

private:
    std::unique_ptr<Component> object(int depth)
    {
        const int position = FIn.Position();
        FIn.GuardDepth(depth, position, "objects");
        const std::string_view storedClass = FIn.NameBytes();
        QString className; // decoded only when the class is looked up or named in a message
        const ClassInfo *info = FResolved.Class(storedClass, className);
        const QString name = FIn.String();
        if (info && className.isEmpty() && !info->CanCreate())
            className = QString::fromUtf8(storedClass.data(), static_cast<qsizetype>(storedClass.size()));
        std::unique_ptr<Component> object = FObjects.Make(info, className, name, position);
        const Target target{object.get(), nullptr};
        for (uint32_t i = 0, n = FIn.PropertyCount(); i < n; ++i) {
            const int at = FIn.Position();
            const std::string_view stored = FIn.NameBytes();
            const StreamValue value = FIn.Value(depth);
            const auto storedName = [stored] { return QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size())); };
            // A copy: a setter may read another stream on this thread, which adds names.
            const PropertyPath path
                = FResolved.Property(*info, stored, [&](PropertyPath &p) { FObjects.Resolve(*info, storedName(), at, p); });
            FObjects.Apply(path, target, value, storedName, at);
        }
        for (uint32_t i = 0, n = FIn.ChildCount(); i < n; ++i) {
            const int at = FIn.Position();
            FObjects.Adopt(*object, this->object(depth + 1), at);
        }
        return object;
    }

    BinaryReader FIn;
    ObjectReader FObjects;
    static thread_local ResolvedNames FResolved;
};

thread_local ResolvedNames BinaryObjectReader::FResolved;

} // namespace

StreamNode ObjectToNode(const Component &object)
{
    const ClassInfo &info = registeredClassOf(object);
    StreamNode node;
    node.className = info.Name();
    node.name = object.Name();
    NodeSink sink(node.properties);
    atObject(info, object, [&] { walkStored(sink, info, Target{const_cast<Component *>(&object), nullptr}); });
    for (int i = 0; i < object.StreamChildCount(); ++i)
        node.children.push_back(ObjectToNode(*object.StreamChild(i)));
    return node;
}

std::unique_ptr<Component> NodeToObject(const StreamNode &node, Component *owner, StreamPositionKind positions)
{
    return ObjectReader(owner, positions).Read(node);
}

QByteArray WriteObjectText(const Component &object)
{
    return WriteStreamText(ObjectToNode(object));
}

std::unique_ptr<Component> ReadObjectText(const QByteArray &text, Component *owner)
{
    return NodeToObject(ReadStreamText(text), owner, StreamPositionKind::Line);
}

QByteArray WriteObjectBinary(const Component &object)
{
    BinaryWriter w;
    w.Header();
    writeBinaryObject(w, object);
    return w.Take();
}

std::unique_ptr<Component> ReadObjectBinary(const QByteArray &data, Component *owner)
{
    return BinaryObjectReader(data, owner).Read();
}

} // namespace plat
