/*
 * Keeps each component in its owner's list and, when it has a name, in the owner's lower-cased
 * name index, so name lookups ignore letter case and cost one hash lookup. Every join or leave of
 * an owner's list bumps one process-wide counter, which OwnershipGeneration reports. Class names
 * come from the registry, looked up by the object's dynamic type.
 */
#include "platform/streaming/Component.h"

#include "platform/streaming/ClassRegistry.h"

#include <algorithm>
#include <atomic>

namespace plat {

namespace {

// Relaxed ordering: the counter only marks that something changed and orders no other memory.
std::atomic<uint64_t> ownershipGeneration{0};

void ownershipChanged()
{
    ownershipGeneration.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

uint64_t Component::OwnershipGeneration()
{
    return ownershipGeneration.load(std::memory_order_relaxed);
}

bool IsValidIdent(const QString &name)
{
    if (name.isEmpty())
        return false;
    auto letter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; };
    // ASCII only: "_a1" passes, while "1a" fails here and "é" fails anywhere.
    if (!letter(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(), [&](QChar c) { return letter(c) || (c >= u'0' && c <= u'9'); });
}

const ClassInfo *Persistent::GetClassInfo() const
{
    return ClassRegistry::Instance().Find(std::type_index(typeid(*this)));
}

QString Persistent::ClassName() const
{
    const ClassInfo *info = GetClassInfo();
    return info ? info->Name() : QString();
}

Component::Component(Component *owner) : FOwner(owner)
{
    if (FOwner) {
        FOwner->FComponents.push_back(this);
        ownershipChanged();
    }
}

Component::~Component()
{
    // The counter moves only when an owner list really changes: this component had an owner or
    // owned others.
    if (FOwner || !FComponents.empty())
        ownershipChanged();
    // Owned components live on, so they forget this owner before its lists go away.
    for (Component *owned : FComponents)
        owned->FOwner = nullptr;
    if (FOwner) {
        auto &siblings = FOwner->FComponents;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        if (!FName.isEmpty())
            FOwner->FComponentsByName.remove(FName.toLower());
    }
}

void Component::SetOwner(Component *owner)
{
    if (owner == FOwner)
        return;
    // The clash is checked before anything moves, so a refused move leaves both owners as they
    // were.
    if (owner && !FName.isEmpty() && owner->FindComponent(FName))
        throw ComponentError(QStringLiteral("A component named %1 already exists").arg(FName));
    if (FOwner) {
        auto &siblings = FOwner->FComponents;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        if (!FName.isEmpty())
            FOwner->FComponentsByName.remove(FName.toLower());
    }
    FOwner = owner;
    ownershipChanged();
    if (FOwner) {
        FOwner->FComponents.push_back(this);
        if (!FName.isEmpty())
            FOwner->FComponentsByName.insert(FName.toLower(), this);
    }
}

void Component::SetName(const QString &name)
{
    if (name == FName)
        return;
    if (!name.isEmpty() && !IsValidIdent(name))
        throw ComponentError(QStringLiteral("\"%1\" is not a valid component name").arg(name));
    // A case-only rename such as "label1" to "Label1" finds this very component, which must not
    // count as a clash.
    if (FOwner && !name.isEmpty()) {
        const Component *other = FOwner->FindComponent(name);
        if (other && other != this)
            throw ComponentError(QStringLiteral("A component named %1 already exists").arg(name));
    }
    const QString oldName = FName;
    // The old key is removed before the new one is inserted, so a case-only rename, whose keys
    // match, keeps its entry.
    if (FOwner) {
        if (!oldName.isEmpty())
            FOwner->FComponentsByName.remove(oldName.toLower());
        if (!name.isEmpty())
            FOwner->FComponentsByName.insert(name.toLower(), this);
    }
    FName = name;
    NameChanged(oldName);
}

Component *Component::FindComponent(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    return FComponentsByName.value(name.toLower(), nullptr);
}

void Component::AdoptStreamChild(std::unique_ptr<Component> child)
{
    // The child, held by the parameter, is freed as the exception leaves.
    throw StreamValueError(QStringLiteral("%1 cannot hold a %2").arg(ClassName(), child->ClassName()));
}

} // namespace plat
