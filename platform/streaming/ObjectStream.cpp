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

const ClassInfo &classOf(std::type_index type, const QString &property)
{
    const ClassInfo *info = ClassRegistry::Instance().Find(type);
    if (!info)
        throw StreamValueError(QStringLiteral("the class of %1 is not registered").arg(property));
    return *info;
}

// --- writing ---

void collect(std::vector<StreamProperty> &out, const ClassInfo &info, Target target, const QString &prefix)
{
    for (const PropertyInfo *p : info.Properties()) {
        if (p->legacy)
            continue;
        void *self = target.For(*p);
        if (p->storedIf && !p->storedIf(self))
            continue;
        // Most properties hold their default: the stored name is only made for those written.
        if (p->kind != PropertyKind::Nested && p->kind != PropertyKind::Reference && p->kind != PropertyKind::Collection) {
            StreamValue value = p->get(self);
            if (!p->defaultValue || !(value == *p->defaultValue))
                out.push_back(StreamProperty{prefix + p->name, {std::move(value)}});
            continue;
        }
        const QString name = prefix + p->name;
        switch (p->kind) {
        case PropertyKind::Nested:
            collect(out, classOf(p->nestedType, name), Target{nullptr, p->nested(self)}, name + QLatin1Char('.'));
            continue;
        case PropertyKind::Reference: {
            const Component *target = p->getRef(self);
            if (!target)
                continue;
            if (target->Name().isEmpty())
                throw StreamValueError(QStringLiteral("%1 refers to an object without a name").arg(name));
            out.push_back(StreamProperty{name, {StreamValue{StreamIdent{target->Name()}}}});
            continue;
        }
        case PropertyKind::Collection: {
            const ClassInfo &itemClass = classOf(p->itemType, name);
            StreamCollection collection;
            const int count = p->itemCount(self);
            for (int i = 0; i < count; ++i) {
                std::vector<StreamProperty> item;
                collect(item, itemClass, Target{nullptr, p->item(self, i)}, QString());
                collection.items.push_back(std::move(item));
            }
            if (count > 0)
                out.push_back(StreamProperty{name, {StreamValue{collection}}});
            continue;
        }
        default:
            continue;
        }
    }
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
    void apply(const ClassInfo &info, Target target, const StreamProperty &stored, const QString &name)
    {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        const QString head = dot < 0 ? name : name.left(dot);
        const PropertyInfo *p = info.FindProperty(head);
        if (!p || (dot >= 0 && p->kind != PropertyKind::Nested))
            fail(QStringLiteral("unknown property \"%1\" of %2").arg(stored.name, info.Name()), stored.position);
        void *self = target.For(*p);
        try {
            switch (p->kind) {
            case PropertyKind::Nested: {
                if (dot < 0)
                    fail(QStringLiteral("property \"%1\" needs a sub-property").arg(stored.name), stored.position);
                apply(classOf(p->nestedType, head), Target{nullptr, p->nested(self)}, stored, name.mid(dot + 1));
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
                const ClassInfo &itemClass = classOf(p->itemType, head);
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
    const ClassInfo *info = object.GetClassInfo();
    if (!info)
        throw StreamError(QStringLiteral("The class of %1 is not registered").arg(object.Name()), 0);
    StreamNode node;
    node.className = info->Name();
    node.name = object.Name();
    try {
        collect(node.properties, *info, Target{const_cast<Component *>(&object), nullptr}, QString());
    } catch (const StreamValueError &e) {
        throw StreamError(QStringLiteral("%1 %2: %3").arg(info->Name(), object.Name(), e.Message()), 0);
    }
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
    return WriteStreamBinary(ObjectToNode(object));
}

std::unique_ptr<Component> ReadObjectBinary(const QByteArray &data, Component *owner)
{
    return NodeToObject(ReadStreamBinary(data), owner, StreamPositionKind::Offset);
}

} // namespace plat
