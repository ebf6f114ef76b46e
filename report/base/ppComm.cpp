/*
 * Implements notification links, an ordered event channel and user-name assignment for report
 * objects. Both partner lists are allocated only when first needed, and every change to either
 * bumps FListVersion. deliverOnce watches that counter so it can restart a walk when a callback
 * changed the list. Destruction runs BeforeDestruction, then Destroying, which sends ppopRemove
 * and then unlinks what remains. User-name checks read the owner's cached name index, which is
 * told of creation and destruction through ppUserNameGroupsChanged and of each rename through
 * ppUserNameChanged.
 */
#include "report/base/ppComm.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/base/ppCommUserNames.h"

#include <algorithm>

namespace {

// A null list counts as empty, so the answer is false.
bool contains(const std::vector<TppCommunicator *> *list, const TppCommunicator *c)
{
    return list && std::find(list->begin(), list->end(), c) != list->end();
}

// Removes the entry; discards the list when it becomes empty. True when something was removed.
bool eraseFrom(std::unique_ptr<std::vector<TppCommunicator *>> &list, const TppCommunicator *c)
{
    // A null list means the object never had entries of this kind.
    if (!list)
        return false;
    const auto found = std::find(list->begin(), list->end(), c);
    if (found == list->end())
        return false;
    list->erase(found);
    if (list->empty())
        list.reset();
    return true;
}

} // namespace

TppCommunicator::TppCommunicator(plat::Component *owner) : plat::Component(owner)
{
    // Only now does the owner's list hold a communicator here.
    ppUserNameGroupsChanged();
}

TppCommunicator::~TppCommunicator()
{
    BeforeDestruction();
    // Bumps the group counter once more, so an index built by a call made during Destroying is not
    // reused afterwards.
    ppUserNameGroupsChanged();
}

void TppCommunicator::BeforeDestruction()
{
    // The flag is set before any work, so later destructors in the chain return at once, and so do
    // calls made back into this object while it is dying.
    if (FDestroying)
        return;
    FDestroying = true;
    ppUserNameGroupsChanged();
    Destroying();
}

void TppCommunicator::Destroying()
{
    SendNotify(this, ppopRemove);
    // A partner whose Notify did not forget this object is unlinked here, so no dangling
    // reference to it survives.
    while (FNotifyList) {
        // Each partner is popped before forget is called. forget only edits the partner's own
        // lists, so the loop ends once this list is drained.
        TppCommunicator *partner = FNotifyList->back();
        FNotifyList->pop_back();
        if (FNotifyList->empty())
            FNotifyList.reset();
        partner->forget(this);
    }
    // Listeners need no separate notice: AddEventNotify also links them as partners, so they
    // already heard ppopRemove above.
    FEventNotifyList.reset();
    // Any deliverOnce walk that is still running sees the change, restarts and finds the lists
    // gone.
    ++FListVersion;
}

// One-sided removal: unlike RemoveNotify, it does not call back into the other object. The version
// moves only when something was actually removed.
void TppCommunicator::forget(TppCommunicator *other)
{
    const bool a = eraseFrom(FNotifyList, other);
    const bool b = eraseFrom(FEventNotifyList, other);
    if (a || b)
        ++FListVersion;
}

// The mirrored call stops the recursion. A.AddNotify(B) adds B, then calls B.AddNotify(A), which
// adds A, then calls A.AddNotify(B), which finds B already present and returns.
void TppCommunicator::AddNotify(TppCommunicator *other)
{
    if (!other || other == this || contains(FNotifyList.get(), other))
        return;
    if (!FNotifyList)
        FNotifyList = std::make_unique<std::vector<TppCommunicator *>>();
    FNotifyList->push_back(other);
    ++FListVersion;
    other->AddNotify(this);
}

void TppCommunicator::RemoveNotify(TppCommunicator *other)
{
    // The recursion ends the same way: the mirrored call finds nothing left to erase and returns.
    if (!eraseFrom(FNotifyList, other))
        return;
    // A listener is only safe while linked (its destruction reaches this object through the
    // link), so unlinking also ends its registration.
    eraseFrom(FEventNotifyList, other);
    ++FListVersion;
    other->RemoveNotify(this);
}

TppCommunicator *TppCommunicator::GetNotifyCommunicator(int index) const
{
    // An index out of range gives null rather than failing.
    if (!FNotifyList || index < 0 || index >= static_cast<int>(FNotifyList->size()))
        return nullptr;
    return (*FNotifyList)[static_cast<size_t>(index)];
}

TppCommunicator *TppCommunicator::GetEventNotify(int index) const
{
    if (!FEventNotifyList || index < 0 || index >= static_cast<int>(FEventNotifyList->size()))
        return nullptr;
    return (*FEventNotifyList)[static_cast<size_t>(index)];
}

template <class Fn>
void TppCommunicator::deliverOnce(std::unique_ptr<std::vector<TppCommunicator *>> TppCommunicator::*list, bool backwards,
                                  Fn fn)
{
    // Walk by position while the list stays as it was; once a call changed it, start over and
    // skip everyone already served, so nobody is called twice or passed over.
    QVarLengthArray<TppCommunicator *, 16> served;
    bool changed = false;
    size_t i = 0;
    while ((this->*list) && i < (this->*list)->size()) {
        const std::vector<TppCommunicator *> &entries = *(this->*list);
        // Example: the list is [A,B,C] and calling A removes B. The walk restarts at 0, skips A as
        // already served, and then calls C; B is no longer present, so it is not called.
        TppCommunicator *target = entries[backwards ? entries.size() - 1 - i : i];
        // The served lookup is needed only after a restart; before any change, positions alone
        // guarantee nobody is repeated.
        if (changed && std::find(served.begin(), served.end(), target) != served.end()) {
            ++i;
            continue;
        }
        const uint64_t version = FListVersion;
        // When fn returns false it declined the target, which is then not recorded. After a
        // restart that target is asked again.
        if (fn(target))
            served.push_back(target);
        if (FListVersion != version) {
            changed = true;
            i = 0;
        } else {
            ++i;
        }
    }
}

void TppCommunicator::SendNotify(TppCommunicator *sender, TppOperationType operation)
{
    deliverOnce(&TppCommunicator::FNotifyList, true, [&](TppCommunicator *partner) {
        partner->Notify(sender, operation);
        return true;
    });
}

void TppCommunicator::Notify(TppCommunicator *sender, TppOperationType operation)
{
    // The handler runs after forget, so it already sees the sender unlinked.
    if (operation == ppopRemove)
        forget(sender);
    if (FOnNotify)
        FOnNotify(this, sender, operation);
}

void TppCommunicator::AddEventNotify(TppCommunicator *listener)
{
    if (!listener)
        return;
    if (!contains(FEventNotifyList.get(), listener)) {
        if (!FEventNotifyList)
            FEventNotifyList = std::make_unique<std::vector<TppCommunicator *>>();
        FEventNotifyList->push_back(listener);
        // A newly added listener without a key is only appended; the list is re-sorted only when
        // the new listener has a key.
        if (!listener->EventOrder().isEmpty()) {
            // Keys compared ordinally with letter case folded, never by locale; listeners with
            // equal keys keep their order. Empty keys sort first.
            std::stable_sort(FEventNotifyList->begin(), FEventNotifyList->end(),
                             [](const TppCommunicator *a, const TppCommunicator *b) {
                                 return a->EventOrder().compare(b->EventOrder(), Qt::CaseInsensitive) < 0;
                             });
        }
        ++FListVersion;
    }
    // The link is requested even when the listener was already registered. AddNotify ignores a
    // link that already exists.
    AddNotify(listener);
}

void TppCommunicator::RemoveEventNotify(TppCommunicator *listener)
{
    if (eraseFrom(FEventNotifyList, listener))
        ++FListVersion;
    // Ending a registration therefore also ends the notify link between the two objects.
    RemoveNotify(listener);
}

void TppCommunicator::SendEventNotify(TppCommunicator *sender, int eventID, TppParameterList *params)
{
    // IDs out of range are dropped before any walk starts.
    if (eventID < 0 || eventID > ppev::MaxEvent)
        return;
    deliverOnce(&TppCommunicator::FEventNotifyList, false, [&](TppCommunicator *listener) {
        // A listener without interest in this ID is not marked served, so after a restart its
        // interest is checked again.
        if (!listener->WantsEvent(eventID))
            return false;
        listener->EventNotify(sender, eventID, params);
        return true;
    });
}

void TppCommunicator::EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params)
{
    if (FOnEventNotify)
        FOnEventNotify(this, sender, eventID, params);
}

bool TppCommunicator::IsActiveNotify(int eventID) const
{
    // Checks the partners, not the listener list. Every listener is also a partner, because
    // registering links the two.
    if (!FNotifyList)
        return false;
    return std::any_of(FNotifyList->begin(), FNotifyList->end(),
                       [eventID](const TppCommunicator *c) { return c->WantsEvent(eventID); });
}

void TppCommunicator::AddEvent(int eventID)
{
    // IDs out of range are ignored silently.
    if (eventID >= 0 && eventID <= ppev::MaxEvent)
        FEvents.set(static_cast<size_t>(eventID));
}

void TppCommunicator::RemoveEvent(int eventID)
{
    if (eventID >= 0 && eventID <= ppev::MaxEvent)
        FEvents.reset(static_cast<size_t>(eventID));
}

// --- user names ---

void TppCommunicator::SetUserName(const QString &name)
{
    if (!plat::IsValidIdent(name))
        return;
    QString newName;
    if (IsValidUserName(name)) {
        newName = name;
    } else {
        // A taken name ending in a digit 1..9 is left as it is. Example: "Label" is taken, so
        // Label<n> is tried, but a taken "Label3" changes nothing.
        const QChar last = name.back();
        if (last >= u'1' && last <= u'9')
            return;
        // The first free number: every number below the first worth trying is held by another
        // object, except this object's own one.
        const int64_t first = FirstNumberToTry(name);
        // Example: this object is "Label2" and asks for "Label", and the index says first=5. Own
        // is 2, which is below 5 and still free for this object, so it keeps Label2 rather than
        // moving to Label5.
        const int64_t own = NumberAfterPrefix(FUserName, name);
        if (own > 0 && own < first && FUserName.compare(name + QString::number(own), Qt::CaseInsensitive) == 0
            && IsUserNameFreeFor(this, name + QString::number(own))) {
            newName = name + QString::number(own);
        } else {
            // The loop starts at the hint and lets IsUserNameFreeFor decide each candidate, so a
            // name the hint did not cover is still rejected.
            for (int64_t n = first;; ++n) {
                const QString candidate = name + QString::number(n);
                if (IsUserNameFreeFor(this, candidate)) {
                    newName = candidate;
                    break;
                }
            }
        }
    }
    // Nothing is notified when the name is unchanged.
    if (newName == FUserName)
        return;
    const QString oldName = FUserName;
    FUserName = newName;
    // The index follows the rename before partners hear of it, so any lookups they make see the
    // new name.
    ppUserNameChanged(this, oldName, newName);
    SendNotify(this, ppopUserNameChange);
    PropertyChange();
}

bool TppCommunicator::IsValidUserName(const QString &name)
{
    return plat::IsValidIdent(name) && IsUserNameFreeFor(this, name);
}

bool TppCommunicator::IsUserNameFreeFor(TppCommunicator *asker, const QString &name)
{
    // FindUserObject answers this object first, then the first of the owner's components.
    if (FUserName.compare(name, Qt::CaseInsensitive) == 0)
        return this == asker;
    plat::Component *owner = Owner();
    if (!owner)
        return true;
    const std::vector<TppCommunicator *> &holders = ppOwnerUserNames(owner).Holders(name);
    // With at most one holder the index answers directly. Duplicates (several holders) need the
    // walk below to learn which one FindUserObject reaches first.
    if (holders.size() <= 1)
        return holders.empty() || holders.front() == asker;
    TppCommunicator *holder = FindUserObject(name); // which comes first decides
    return !holder || holder == asker;
}

int64_t TppCommunicator::FirstNumberToTry(const QString &base)
{
    plat::Component *owner = Owner();
    // Without an owner there is no index, so counting starts at 1.
    return owner ? ppOwnerUserNames(owner).FirstUnheld(base) : 1;
}

TppCommunicator *TppCommunicator::FindUserObject(const QString &name)
{
    // Only this object and its owner's direct components are searched.
    if (FUserName.compare(name, Qt::CaseInsensitive) == 0)
        return this;
    if (plat::Component *owner = Owner()) {
        for (int i = 0; i < owner->ComponentCount(); ++i) {
            auto *c = dynamic_cast<TppCommunicator *>(owner->Components(i));
            if (c && c->FUserName.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        }
    }
    return nullptr;
}

int64_t TppCommunicator::NumberAfterPrefix(const QString &name, const QString &prefix)
{
    // The prefix matches with letter case ignored, and the rest must be ASCII digits. "Label01"
    // gives 1, "Label0" gives 0, and an overflowing number fails the conversion and gives 0.
    if (name.size() <= prefix.size() || !name.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    const QStringView digits = QStringView(name).mid(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    bool ok = false;
    const int64_t number = digits.toLongLong(&ok);
    return ok && number > 0 ? number : 0;
}

int64_t TppCommunicator::SmallestMissing(std::vector<int64_t> used)
{
    // Sorted numerically and without repeats: a repeated number (Label1 beside Label01) must not
    // hide the next free one.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    int64_t expected = 1;
    for (const int64_t n : used) {
        if (n != expected)
            break;
        ++expected;
    }
    // Example: used {3,1,1,2,5} becomes {1,2,3,5}. Expected counts 1, 2, 3 and then 4; 5 differs,
    // so the result is 4. An empty list gives 1.
    return expected;
}

QString TppCommunicator::GetUniqueUserName(TppCommunicator *component)
{
    const plat::ClassInfo *info = component->GetClassInfo();
    // "TppLabel" gives "Label". Numbers are gathered from the platform names of same-class
    // siblings, not from their user names.
    const QString prefix = component->ClassName().mid(3);
    std::vector<int64_t> used;
    if (plat::Component *owner = component->Owner()) {
        for (int i = 0; i < owner->ComponentCount(); ++i) {
            plat::Component *other = owner->Components(i);
            if (other != component && info && info->IsInstance(*other))
                if (const int64_t n = NumberAfterPrefix(other->Name(), prefix))
                    used.push_back(n);
        }
    }
    // The first free number is also checked against every user name (other classes, other
    // letter case), so a name is never handed out twice.
    for (int64_t n = SmallestMissing(used);; ++n) {
        const QString candidate = prefix + QString::number(n);
        if (component->IsUserNameFreeFor(component, candidate))
            return candidate;
    }
}

QString TppCommunicator::DefaultUserNameFor(const QString &platformName) const
{
    // Characters 1 and 2 of the class name: "TppLabel" gives "pp". The prefix match is
    // case-sensitive, and a name without the prefix is returned unchanged.
    const QString classPrefix = ClassName().mid(1, 2);
    if (!classPrefix.isEmpty() && platformName.startsWith(classPrefix))
        return platformName.mid(classPrefix.size());
    return platformName;
}

QString TppCommunicator::GetDefaultUserName()
{
    const QString name = DefaultUserNameFor(Name());
    return IsValidUserName(name) ? name : GetUniqueUserName(this);
}

QString TppCommunicator::GetValidName(plat::Component *component)
{
    const plat::ClassInfo *info = component->GetClassInfo();
    // Only the leading character is dropped: "TppLabel" gives "ppLabel". Candidates are checked
    // against platform names through FindComponent.
    const QString prefix = component->ClassName().mid(1);
    plat::Component *owner = component->Owner();
    std::vector<int64_t> used;
    if (owner) {
        for (int i = 0; i < owner->ComponentCount(); ++i) {
            plat::Component *other = owner->Components(i);
            if (other != component && info && info->IsInstance(*other))
                if (const int64_t n = NumberAfterPrefix(other->Name(), prefix))
                    used.push_back(n);
        }
    }
    for (int64_t n = SmallestMissing(used);; ++n) {
        const QString candidate = prefix + QString::number(n);
        plat::Component *holder = owner ? owner->FindComponent(candidate) : nullptr;
        if (!holder || holder == component)
            return candidate;
    }
}

void TppCommunicator::NameChanged(const QString &oldName)
{
    // The user name is re-derived only while it still follows the platform name: it is empty,
    // equals the old name, or equals the old name minus its first two characters. It is never
    // re-derived while loading. The event is sent in every case.
    if (!IsLoading()
        && (FUserName.isEmpty() || FUserName == oldName || FUserName == oldName.mid(2)))
        SetUserName(GetDefaultUserName());
    SendEventNotify(this, ppev::NameChange);
}

void TppCommunicator::Loaded()
{
    plat::Component::Loaded();
    const plat::ClassInfo *info = GetClassInfo();
    // Limited to classes that store UserName and read none while loading.
    if (FUserName.isEmpty() && info && info->FindProperty(QStringLiteral("UserName")))
        SetUserName(GetDefaultUserName());
}
