/*
 * Keeps a tree of relatives in which each parent owns its children as unique_ptrs in an ordered
 * vector and keeps each child's FParent pointing back at it. InsertChild and RemoveChild are the
 * only places that link or unlink a child: both mark the user-name groups changed and call
 * ChildListChanged. SetParent and Transfer are built from a RemoveChild followed by an AddChild,
 * so ownership passes through the caller in between. Name lookups climb to the root, which
 * searches the whole tree depth first before deferring to the communicator base. Destruction frees
 * children before the base's own teardown.
 */
#include "report/base/ppRelatv.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/base/ppCommUserNames.h"

#include <algorithm>
#include <mutex>

TppRelative::TppRelative(plat::Component *owner) : TppCommunicator(owner) {}

TppRelative::~TppRelative()
{
    BeforeDestruction();
}

// Children are freed before the base's Destroying runs, so the base's destruction step comes after
// every descendant is gone.
void TppRelative::Destroying()
{
    FreeChildren();
    TppCommunicator::Destroying();
}

void TppRelative::FreeChildren()
{
    // GetFreeingChildren reads true for the whole loop, including inside each child's destruction
    // and each ChildListChanged call.
    FFreeingChildren = true;
    while (!FChildren.empty())
        RemoveChild(FChildren.back().get()).reset();
    FFreeingChildren = false;
}

void TppRelative::SetParent(TppRelative *parent)
{
    // This also covers a relative without parent given nullptr: it returns without throwing.
    if (parent == FParent)
        return;
    if (!FParent)
        throw EFolvaneError(QStringLiteral("%1 has no parent to move from").arg(Name()));
    // Taking a relative out of its parent hands it to the caller (RemoveChild); a move to no
    // parent here would free it behind the caller's back.
    if (!parent)
        throw EFolvaneError(QStringLiteral("%1 can only be taken from its parent with RemoveChild").arg(Name()));
    // Walks up from the new parent. For example, moving A below its grandchild C visits C, B, then
    // A and throws.
    for (const TppRelative *p = parent; p; p = p->FParent)
        if (p == this)
            throw EFolvaneError(QStringLiteral("%1 cannot become its own descendant").arg(Name()));
    // The child must be detached first, because InsertChild refuses a child that still has a
    // parent. Between the two calls, self is its only owner.
    std::unique_ptr<TppRelative> self = FParent->RemoveChild(this);
    if (parent)
        parent->AddChild(std::move(self));
}

TppRelative *TppRelative::AddChild(std::unique_ptr<TppRelative> child)
{
    return InsertChild(GetChildCount(), std::move(child));
}

TppRelative *TppRelative::InsertChild(int position, std::unique_ptr<TppRelative> child)
{
    // A null child is ignored: no notification is sent.
    if (!child)
        return nullptr;
    if (child->FParent)
        throw EFolvaneError(QStringLiteral("%1 already has a parent").arg(child->Name()));
    for (const TppRelative *p = this; p; p = p->FParent)
        if (p == child.get())
            throw EFolvaneError(QStringLiteral("%1 cannot become its own descendant").arg(child->Name()));
    // An out-of-range position is pulled into range: -5 becomes 0, and 9 with three children
    // becomes 3, an append.
    position = std::clamp(position, 0, GetChildCount());
    // The raw pointer is taken before the move, which leaves child empty.
    TppRelative *raw = child.get();
    // The link is set before the insert and the notifications, so handlers see the child fully
    // attached.
    raw->FParent = this;
    FChildren.insert(FChildren.begin() + position, std::move(child));
    ppUserNameGroupsChanged();
    ChildListChanged();
    return raw;
}

std::unique_ptr<TppRelative> TppRelative::RemoveChild(TppRelative *child)
{
    // Searched from the end: children are mostly taken last first (freeing a page's commands).
    const auto last = std::find_if(FChildren.rbegin(), FChildren.rend(),
                                   [child](const std::unique_ptr<TppRelative> &c) { return c.get() == child; });
    if (last == FChildren.rend())
        return nullptr;
    // Turns the reverse iterator into a forward one at the same element: base() alone would point
    // one past it.
    const auto found = std::next(last).base();
    std::unique_ptr<TppRelative> taken = std::move(*found);
    FChildren.erase(found);
    // Clearing the link lets the returned child be added elsewhere, since InsertChild refuses
    // children with a parent.
    taken->FParent = nullptr;
    ppUserNameGroupsChanged();
    ChildListChanged();
    return taken;
}

int TppRelative::IndexOfChild(const TppRelative *child) const
{
    // Linear scan that compares pointers only; null or a stranger gives -1.
    for (size_t i = 0; i < FChildren.size(); ++i)
        if (FChildren[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

void TppRelative::MoveChild(int fromIndex, int toIndex)
{
    const int count = GetChildCount();
    // Bad or equal indexes are ignored silently.
    if (fromIndex < 0 || fromIndex >= count || toIndex < 0 || toIndex >= count || fromIndex == toIndex)
        return;
    // toIndex counts positions after the removal: [A,B,C] with MoveChild(0,2) becomes [B,C] and
    // then [B,C,A]. Only ChildListChanged is called here: the user-name groups are not marked
    // changed.
    std::unique_ptr<TppRelative> moved = std::move(FChildren[static_cast<size_t>(fromIndex)]);
    FChildren.erase(FChildren.begin() + fromIndex);
    FChildren.insert(FChildren.begin() + toIndex, std::move(moved));
    ChildListChanged();
}

int TppRelative::GetAllChildCount() const
{
    int count = 0;
    for (const auto &child : FChildren)
        count += 1 + child->GetAllChildCount();
    return count;
}

// Uses the same depth-first numbering as GetAllChildCount. With children A (holding A1 and A2) and
// B: 0 is A, 1 is A1, 2 is A2 and 3 is B. For index 3, A takes 1 and its two descendants take 2,
// which leaves 0 at B.
TppRelative *TppRelative::GetAllChildForIndex(int index) const
{
    for (const auto &child : FChildren) {
        if (index == 0)
            return child.get();
        --index;
        const int below = child->GetAllChildCount();
        if (index < below)
            return child->GetAllChildForIndex(index);
        index -= below;
    }
    return nullptr;
}

void TppRelative::Transfer(TppRelative &source)
{
    // Transferring to itself would re-add each removed child to the same list, and the loop would
    // never end.
    if (&source == this)
        return;
    // Always takes the first child, so the children keep their order when appended here.
    while (source.GetChildCount() > 0)
        AddChild(source.RemoveChild(source.GetChildForIndex(0)));
}

TppRelative *TppRelative::Root()
{
    TppRelative *root = this;
    while (root->FParent)
        root = root->FParent;
    return root;
}

namespace {

// Every relative of the tree below (and including) the root, depth first.
template <class Fn>
TppRelative *findInTree(TppRelative *root, Fn match)
{
    // Visits the root first, then each child's subtree in order, and stops at the first match. A
    // match that always returns false visits every relative.
    if (match(root))
        return root;
    for (int i = 0; i < root->GetChildCount(); ++i)
        if (TppRelative *found = findInTree(root->GetChildForIndex(i), match))
            return found;
    return nullptr;
}

} // namespace

TppCommunicator *TppRelative::FindUserObject(const QString &name)
{
    // Only the root answers, so every relative of one tree gets the same result.
    if (FParent)
        return FParent->FindUserObject(name);
    // The first relative in depth-first order whose user name matches, ignoring case, wins over
    // the owner's components.
    if (TppRelative *found = findInTree(this, [&](TppRelative *r) {
            return r->GetUserName().compare(name, Qt::CaseInsensitive) == 0;
        }))
        return found;
    return TppCommunicator::FindUserObject(name);
}

bool TppRelative::IsUserNameFreeFor(TppCommunicator *asker, const QString &name)
{
    if (FParent)
        return FParent->IsUserNameFreeFor(asker, name);
    // The tree is searched first, depth first; then the owner's components.
    const std::vector<TppCommunicator *> &holders = treeUserNames().Holders(name);
    // No relative in the tree holds the name, so the base decides for the owner's components.
    if (holders.empty())
        return TppCommunicator::IsUserNameFreeFor(asker, name);
    // A single holder: the name is free only for that holder.
    if (holders.size() == 1)
        return holders.front() == asker;
    // Several holders share the name: the one FindUserObject reaches first in depth-first order is
    // treated as its owner.
    TppCommunicator *holder = FindUserObject(name); // which comes first decides
    return !holder || holder == asker;
}

int64_t TppRelative::FirstNumberToTry(const QString &base)
{
    if (FParent)
        return FParent->FirstNumberToTry(base);
    // A number held in either group is taken.
    return std::max(treeUserNames().FirstUnheld(base), TppCommunicator::FirstNumberToTry(base));
}

TppUserNameIndex &TppRelative::treeUserNames()
{
    // Reached only from the root, so the callback lists every relative of the tree, the root
    // included, in depth-first order.
    return ppTreeUserNames(this, [this](std::vector<TppCommunicator *> &members) {
        findInTree(this, [&](TppRelative *r) {
            members.push_back(r);
            return false;
        });
    });
}

QString TppRelative::GetUniqueUserName(TppCommunicator *component)
{
    // Components that are not relatives are named by the base.
    auto *relative = dynamic_cast<TppRelative *>(component);
    if (!relative)
        return TppCommunicator::GetUniqueUserName(component);
    const plat::ClassInfo *info = component->GetClassInfo();
    // The prefix is the class name without its first three characters.
    const QString prefix = component->ClassName().mid(3);
    std::vector<int64_t> used;
    // Collects the numbers already used after the prefix by other relatives in the whole tree that
    // the class info accepts as instances; a zero result is skipped.
    findInTree(relative->Root(), [&](TppRelative *r) {
        if (r != component && info && info->IsInstance(*r))
            if (const int64_t n = NumberAfterPrefix(r->GetUserName(), prefix))
                used.push_back(n);
        return false;
    });
    // Counts up from SmallestMissing's answer until IsUserNameFreeFor accepts a candidate, which
    // also rejects names held outside this class or by the owner's components.
    for (int64_t n = SmallestMissing(used);; ++n) {
        const QString candidate = prefix + QString::number(n);
        if (component->IsUserNameFreeFor(component, candidate))
            return candidate;
    }
}

void TppRelative::AdoptStreamChild(std::unique_ptr<plat::Component> child)
{
    auto *relative = dynamic_cast<TppRelative *>(child.get());
    if (!relative) {
        // Anything that is not a relative goes to the base unchanged.
        plat::Component::AdoptStreamChild(std::move(child)); // refuses it
        return;
    }
    // Ownership moves into a unique_ptr of the derived type: release comes first so the same
    // object is not owned twice.
    child.release();
    AddChild(std::unique_ptr<TppRelative>(relative));
}

void ppRegisterRelativeClasses()
{
    static std::once_flag once;
    // call_once also keeps concurrent first calls from registering twice.
    std::call_once(once, [] {
        plat::ClassBuilder<TppCommunicator>(QStringLiteral("TppCommunicator")).Register();
        // TppRelative is registered under TppCommunicator by name. The legacy "ChildType" entry is
        // read as an int32 into SetChildType.
        plat::ClassBuilder<TppRelative>(QStringLiteral("TppRelative"), QStringLiteral("TppCommunicator"))
            .Legacy(QStringLiteral("ChildType"), [](TppRelative &r, const plat::StreamValue &value) {
                r.SetChildType(plat::detail::fromStreamInt<int32_t>(value));
            })
            .Register();
    });
}
