/*
 * Keeps per-thread cached user-name indexes. Each cache records its key plus three counters:
 * platform ownership, groups (ppUserNameGroupsChanged) and renames (ppUserNameChanged). Any
 * mismatch makes ppOwnerUserNames or ppTreeUserNames rebuild the index on its next call. A rename
 * on the calling thread is applied in place to that thread's current caches, which then stay
 * valid. FirstUnheld keeps per-base hints so that it skips numbers already known to be held.
 */
#include "report/base/ppCommUserNames.h"

#include "report/base/ppComm.h"

#include <algorithm>
#include <atomic>

namespace {

// The cap on the number of base hints kept.
constexpr int kMaxBases = 64;

std::atomic<uint64_t> groupsGeneration{0};
// Every change of a user name, on any thread: an index kept by another thread is then rebuilt.
std::atomic<uint64_t> renamesGeneration{0};

QString folded(const QString &name)
{
    // Every key goes through folding, so lookups ignore letter case.
    return name.toCaseFolded();
}

// The number n >= 1 that `name` is `base` followed by (as QString::number writes it), or 0.
int64_t numberAfter(const QString &name, const QString &base)
{
    // A leading zero is rejected because QString::number never writes one. "label02" therefore
    // does not count as number 2.
    if (name.size() <= base.size() || !name.startsWith(base) || name.at(base.size()) == u'0')
        return 0;
    const QStringView digits = QStringView(name).mid(base.size());
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    bool ok = false;
    const int64_t n = digits.toLongLong(&ok);
    return ok ? n : 0;
}

// One cached index, valid while nothing joined, left or moved since it was built.
struct CachedIndex {
    const void *key = nullptr;
    uint64_t ownership = 0;
    uint64_t groups = 0;
    uint64_t renames = 0;
    TppUserNameIndex index;

    // Takes the renames value as a parameter, so ppUserNameChanged can test against the value
    // before its own increment.
    bool Current(uint64_t renamesNow) const
    {
        return key && ownership == plat::Component::OwnershipGeneration()
            && groups == groupsGeneration.load(std::memory_order_relaxed) && renames == renamesNow;
    }
    bool Valid(const void *wanted) const
    {
        return key == wanted && Current(renamesGeneration.load(std::memory_order_relaxed));
    }
    void Stamp(const void *wanted)
    {
        key = wanted;
        ownership = plat::Component::OwnershipGeneration();
        groups = groupsGeneration.load(std::memory_order_relaxed);
        renames = renamesGeneration.load(std::memory_order_relaxed);
    }
};

// Thread-local, so there is no locking; each thread remembers one owner and one tree.
thread_local CachedIndex ownerCache;
thread_local CachedIndex treeCache;

} // namespace

void TppUserNameIndex::Build(const std::vector<TppCommunicator *> &members)
{
    FHolders.clear();
    FMembers.clear();
    FFirstUnheld.clear();
    for (TppCommunicator *member : members) {
        // A member listed twice is indexed only once.
        if (FMembers.contains(member))
            continue;
        FMembers.insert(member);
        FHolders[folded(member->GetUserName())].push_back(member);
    }
}

const std::vector<TppCommunicator *> &TppUserNameIndex::Holders(const QString &name) const
{
    // A static empty vector, so the returned reference outlives the call.
    static const std::vector<TppCommunicator *> none;
    const auto it = FHolders.constFind(folded(name));
    return it == FHolders.constEnd() ? none : *it;
}

int64_t TppUserNameIndex::FirstUnheld(const QString &base)
{
    const QString key = folded(base);
    // Starts at the cached hint. Example: holders label1 and label2 with no hint gives n = 3.
    int64_t n = FFirstUnheld.value(key, 1);
    while (FHolders.contains(key + QString::number(n)))
        ++n;
    // When the cap is reached and the base is new, every hint is dropped; dropped bases start
    // again from 1.
    if (FFirstUnheld.size() >= kMaxBases && !FFirstUnheld.contains(key))
        FFirstUnheld.clear();
    FFirstUnheld.insert(key, n);
    return n;
}

void TppUserNameIndex::Renamed(TppCommunicator *member, const QString &oldName, const QString &newName)
{
    const QString oldKey = folded(oldName);
    const auto it = FHolders.find(oldKey);
    if (it != FHolders.end()) {
        // Only this member is removed; other holders of the same name stay.
        it->erase(std::remove(it->begin(), it->end(), member), it->end());
        if (it->empty())
            FHolders.erase(it);
    }
    FHolders[folded(newName)].push_back(member);
    // The number let go of may now be the first free one after its base.
    for (auto hint = FFirstUnheld.begin(); hint != FFirstUnheld.end(); ++hint) {
        // Example: the hint for "label" is 5 and "Label2" is let go. oldKey "label2" gives 2, so
        // the hint becomes 2.
        const int64_t n = numberAfter(oldKey, hint.key());
        if (n > 0 && n < hint.value())
            hint.value() = n;
    }
}

TppUserNameIndex &ppOwnerUserNames(plat::Component *owner)
{
    if (!ownerCache.Valid(owner)) {
        std::vector<TppCommunicator *> members;
        members.reserve(static_cast<size_t>(owner->ComponentCount()));
        for (int i = 0; i < owner->ComponentCount(); ++i)
            if (auto *c = dynamic_cast<TppCommunicator *>(owner->Components(i)))
                members.push_back(c);
        ownerCache.index.Build(members);
        ownerCache.Stamp(owner);
    }
    return ownerCache.index;
}

TppUserNameIndex &ppTreeUserNames(TppCommunicator *root,
                                  const std::function<void(std::vector<TppCommunicator *> &)> &collect)
{
    if (!treeCache.Valid(root)) {
        std::vector<TppCommunicator *> members;
        // collect runs only when a rebuild is needed.
        collect(members);
        treeCache.index.Build(members);
        treeCache.Stamp(root);
    }
    return treeCache.index;
}

void ppUserNameChanged(TppCommunicator *member, const QString &oldName, const QString &newName)
{
    // This thread's indexes that were current follow the change and stay current; any other
    // index (another thread's, or one already out of date) is rebuilt when next asked.
    const uint64_t before = renamesGeneration.fetch_add(1, std::memory_order_relaxed);
    for (CachedIndex *cache : {&ownerCache, &treeCache}) {
        if (!cache->Current(before))
            continue;
        if (cache->index.Contains(member))
            cache->index.Renamed(member, oldName, newName);
        // A member outside the index leaves its contents unaffected, so its stamp still advances.
        cache->renames = before + 1;
    }
}

void ppUserNameGroupsChanged()
{
    groupsGeneration.fetch_add(1, std::memory_order_relaxed);
}
