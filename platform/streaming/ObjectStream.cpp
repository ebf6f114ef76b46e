#include "platform/streaming/ObjectStream.h"

#include "platform/streaming/ClassRegistry.h"
#include "platform/streaming/ObjectBinary.h"
#include "platform/streaming/ObjectText.h"

#include <QHash>

namespace plat {
namespace {

// An object seen through the class that declares a property: components are cast to it, nested
// objects and collection items are already of it.
struct Target {
    Persistent *persistent = nullptr;
    void *raw = nullptr;
    void *For(const PropertyInfo &p) const { return persistent ? p.declaringClass->Cast(*persistent) : raw; }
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
            // Most properties hold their default: nothing is made for those.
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

class ObjectReader {
public:
    ObjectReader(Component *owner, StreamPositionKind positions) : FOwner(owner), FPositions(positions) {}

    std::unique_ptr<Component> Read(const StreamNode &node)
    {
        std::unique_ptr<Component> root = create(node);
        resolveReferences();
        // What an object finds wrong once everything is read (a name that resolves to nothing
        // of the kind it needs) is placed at the object.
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
        if (!info)
            fail(QStringLiteral("class %1 is not registered").arg(node.className), node.position);
        if (!info->CanCreate())
            fail(QStringLiteral("class %1 cannot be created by name").arg(node.className), node.position);
        std::unique_ptr<Component> object = info->Create(FOwner);
        FCreated.emplace_back(object.get(), node.position);
        if (!node.name.isEmpty())
            FByName.insert(node.name.toLower(), object.get());
        object->SetLoading(true);
        try {
            object->SetName(node.name);
        } catch (const ComponentError &e) {
            fail(e.Message(), node.position);
        } catch (const std::exception &e) {
            fail(QString::fromStdString(e.what()), node.position);
        }
        for (const StreamProperty &p : node.properties)
            apply(*info, Target{object.get(), nullptr}, p, p.name);
        for (const StreamNode &childNode : node.children) {
            std::unique_ptr<Component> child = create(childNode);
            try {
                object->AdoptStreamChild(std::move(child));
            } catch (const StreamValueError &e) {
                fail(e.Message(), childNode.position);
            } catch (const std::exception &e) {
                fail(QString::fromStdString(e.what()), childNode.position);
            }
        }
        return object;
    }

    // `name` is what is left of a dotted property name below the object given.
    void apply(const ClassInfo &info, Target target, const StreamProperty &stored, QStringView name)
    {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        const QStringView head = dot < 0 ? name : name.left(dot);
        const PropertyInfo *p = info.FindProperty(head);
        if (!p || (dot >= 0 && p->kind != PropertyKind::Nested))
            fail(QStringLiteral("unknown property \"%1\" of %2").arg(stored.name, info.Name()), stored.position);
        void *self = target.For(*p);
        try {
            switch (p->kind) {
            case PropertyKind::Nested: {
                if (dot < 0)
                    fail(QStringLiteral("property \"%1\" needs a sub-property").arg(stored.name), stored.position);
                apply(classOf(p->nestedType, [&] { return head.toString(); }), Target{nullptr, p->nested(self)}, stored, name.mid(dot + 1));
                return;
            }
            case PropertyKind::Reference: {
                const StreamIdent *ident = std::get_if<StreamIdent>(&stored.Value().v);
                if (!ident)
                    throw StreamValueError(QStringLiteral("the name of an object was expected"));
                if (ident->name.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
                    p->setRef(self, nullptr);
                else
                    FFixups.push_back(Fixup{self, p, ident->name, stored.position});
                return;
            }
            case PropertyKind::Collection: {
                const StreamCollection *collection = std::get_if<StreamCollection>(&stored.Value().v);
                if (!collection)
                    throw StreamValueError(QStringLiteral("a collection was expected"));
                const ClassInfo &itemClass = classOf(p->itemType, [&] { return head.toString(); });
                p->clearItems(self);
                for (const auto &item : collection->items) {
                    void *added = p->addItem(self);
                    for (const StreamProperty &itemProperty : item)
                        apply(itemClass, Target{nullptr, added}, itemProperty, itemProperty.name);
                }
                return;
            }
            default: p->set(self, stored.Value());
            }
        } catch (const StreamError &) {
            throw; // already placed, from a nested property or collection item
        } catch (const StreamValueError &e) {
            fail(QStringLiteral("property \"%1\" of %2: %3").arg(stored.name, info.Name(), e.Message()), stored.position);
        } catch (const std::exception &e) {
            // A setter's own refusal (a range error, say) is placed like any bad value.
            fail(QStringLiteral("property \"%1\" of %2: %3").arg(stored.name, info.Name(), QString::fromStdString(e.what())),
                 stored.position);
        }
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
    return NodeToObject(ReadStreamBinary(data), owner, StreamPositionKind::Offset);
}

} // namespace plat
