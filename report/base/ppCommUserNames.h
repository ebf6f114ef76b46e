// The user names in use among a group of communicators (an owner's components, or a relative
// tree), so that making a name unique costs the same however many objects share the group: an
// index answers which members hold a name (letter case ignored) and the first number after a
// base name that no member holds, without walking the members for every number tried.
//
// Each thread keeps the index of the last owner and of the last tree asked about. An index is
// built on first use and rebuilt once anything joined, left or moved between groups since
// (Component::OwnershipGeneration, ppUserNameGroupsChanged); a member's change of user name is
// applied to it in place (ppUserNameChanged), so a run of renames in one group reads it once.
// It belongs to report/base and uses platform/ and its own folder only.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TppCommunicator;

namespace plat {
class Component;
}

class TppUserNameIndex {
public:
    void Build(const std::vector<TppCommunicator *> &members);
    // The members whose user name is `name` (letter case ignored), in no particular order.
    const std::vector<TppCommunicator *> &Holders(const QString &name) const;
    // The smallest number n >= 1 such that no member holds `base` followed by n.
    int64_t FirstUnheld(const QString &base);
    bool Contains(TppCommunicator *member) const { return FMembers.contains(member); }
    void Renamed(TppCommunicator *member, const QString &oldName, const QString &newName);

private:
    QHash<QString, std::vector<TppCommunicator *>> FHolders; // case-folded name -> holders
    QSet<TppCommunicator *> FMembers;
    // Case-folded base -> a number below which every number after the base is held. Lowered
    // when a holder lets go of one; dropped all at once beyond a few dozen bases.
    QHash<QString, int64_t> FFirstUnheld;
};

// The index of the TppCommunicator components of `owner`.
TppUserNameIndex &ppOwnerUserNames(plat::Component *owner);
// The index of the tree under `root`; `collect` lists its members when it must be built.
TppUserNameIndex &ppTreeUserNames(TppCommunicator *root,
                                  const std::function<void(std::vector<TppCommunicator *> &)> &collect);
// A communicator's user name changed from `oldName`: the indexes that hold it follow.
void ppUserNameChanged(TppCommunicator *member, const QString &oldName, const QString &newName);
// A communicator was created or is going, or a relative tree changed shape.
void ppUserNameGroupsChanged();
