// TppCommunicator, the base of every report object: a user-visible name unique within a report,
// symmetric notification links between objects that must forget each other when one goes, and a
// numbered event channel from an object to the listeners registered with it.
//
// Destruction: partners must hear ppopRemove while the dying object is still whole, so a class
// whose objects are created calls BeforeDestruction() as the first statement of its destructor
// (every class in the chain may do so; only the first call acts). It runs the virtual
// Destroying() of the most derived class, whose overrides release their own links and then call
// their base's Destroying(); the communicator's sends ppopRemove to all partners and frees its
// lists. The base destructor calls BeforeDestruction() too, as a backstop.
//
// The tree is used by one thread at a time; nothing here locks.
// It belongs to report/base, the library's lowest layer: it uses platform/ and its own folder only.
#pragma once

#include "platform/streaming/Component.h"
#include "report/base/ppTypes.h"

#include <QString>
#include <QVarLengthArray>
#include <bitset>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

class TppCommunicator;

// The parameters of one event: named pointers to variables of the sender. A listener reads and
// may write them; the sender reads its variables again after delivery. The sender builds the
// list for one event.
class TppParameterList {
public:
    using Target = std::variant<int32_t *, bool *, QString *, double *, TppCommunicator *>;

    TppParameterList &Add(const QString &name, Target target)
    {
        FItems.push_back({name, target});
        return *this;
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    const QString &Name(int index) const { return FItems.at(static_cast<size_t>(index)).name; }
    // The variable of the named parameter when it has that type, else none.
    int32_t *Integer(const QString &name) const { return find<int32_t *>(name); }
    bool *Boolean(const QString &name) const { return find<bool *>(name); }
    QString *String(const QString &name) const { return find<QString *>(name); }
    double *Float(const QString &name) const { return find<double *>(name); }
    TppCommunicator *Object(const QString &name) const { return find<TppCommunicator *>(name); }

private:
    template <class P>
    P find(const QString &name) const
    {
        for (const Item &item : FItems)
            if (item.name == name)
                if (const P *p = std::get_if<P>(&item.target))
                    return *p;
        return nullptr;
    }
    struct Item {
        QString name;
        Target target;
    };
    std::vector<Item> FItems;
};

class TppCommunicator : public plat::Component {
public:
    using TNotifyEvent = std::function<void(TppCommunicator *receiver, TppCommunicator *sender, TppOperationType operation)>;
    using TEventNotifyEvent =
        std::function<void(TppCommunicator *receiver, TppCommunicator *sender, int eventID, TppParameterList *params)>;

    explicit TppCommunicator(plat::Component *owner = nullptr);
    ~TppCommunicator() override;

    // Notification links (symmetric; adding twice or removing an absent partner does nothing).
    // Removing a link also ends an event registration between the two, in either direction.
    void AddNotify(TppCommunicator *other);
    void RemoveNotify(TppCommunicator *other);
    // Notify() on every partner, last to first, each partner still linked when its turn comes
    // exactly once.
    void SendNotify(TppCommunicator *sender, TppOperationType operation);
    // ppopRemove: forget the sender in every list; then the handler, for every operation.
    virtual void Notify(TppCommunicator *sender, TppOperationType operation);
    int GetNotifyCommunicatorCount() const { return FNotifyList ? static_cast<int>(FNotifyList->size()) : 0; }
    TppCommunicator *GetNotifyCommunicator(int index) const;

    // Event channel; this object is the source and keeps the listeners.
    void AddEventNotify(TppCommunicator *listener);
    void RemoveEventNotify(TppCommunicator *listener);
    // Delivers to the listeners interested in the number, first to last; every listener still
    // registered when its turn comes gets the event exactly once, whoever registers or unregisters
    // during the walk. Numbers above 255 are never delivered.
    void SendEventNotify(TppCommunicator *sender, int eventID, TppParameterList *params = nullptr);
    virtual void EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params);
    // True when a notify partner wants the number (to skip building parameters nobody reads).
    bool IsActiveNotify(int eventID) const;
    int GetEventNotifyCount() const { return FEventNotifyList ? static_cast<int>(FEventNotifyList->size()) : 0; }
    TppCommunicator *GetEventNotify(int index) const;
    // The interest set: numbers 0..255 this object wants to receive.
    void AddEvent(int eventID);
    void RemoveEvent(int eventID);
    bool WantsEvent(int eventID) const { return eventID >= 0 && eventID <= ppev::MaxEvent && FEvents.test(static_cast<size_t>(eventID)); }
    // Listeners with a non-empty key are kept sorted by it (letter case ignored, ordinal).
    virtual QString EventOrder() const { return {}; }

    const TNotifyEvent &OnNotify() const { return FOnNotify; }
    void SetOnNotify(TNotifyEvent handler) { FOnNotify = std::move(handler); }
    const TEventNotifyEvent &OnEventNotify() const { return FOnEventNotify; }
    void SetOnEventNotify(TEventNotifyEvent handler) { FOnEventNotify = std::move(handler); }

    // User names.
    const QString &GetUserName() const { return FUserName; }
    // Invalid identifiers are ignored; a taken name gets the first free number appended, unless
    // it already ends in a digit 1..9 (then nothing changes).
    virtual void SetUserName(const QString &name);
    // Platform name without the class prefix ("ppLabel1" -> "Label1"), or a unique one.
    virtual QString GetDefaultUserName();
    // A valid identifier that names no other object.
    virtual bool IsValidUserName(const QString &name);
    // The object that answers to the user name (letter case ignored), or none.
    virtual TppCommunicator *FindUserObject(const QString &name);
    // Whether FindUserObject(name) finds none or `asker`, answered from the index of the names
    // in use (ppCommUserNames.h) instead of a walk; a class that overrides FindUserObject
    // overrides this too.
    virtual bool IsUserNameFreeFor(TppCommunicator *asker, const QString &name);
    // The first number after `base` worth trying for a name FindUserObject does not find: every
    // smaller one is held by an object it searches (1 when that is not known).
    virtual int64_t FirstNumberToTry(const QString &base);
    // "<class name without its first three characters><smallest free number>", never a name
    // FindUserObject finds for another object.
    virtual QString GetUniqueUserName(TppCommunicator *component);
    // A platform name "<class name without T><smallest free number>" free within the owner.
    virtual QString GetValidName(plat::Component *component);
    // Runs after a stored property changed; descendants reset their report here.
    virtual void PropertyChange() {}

    // The loaded hook: a class that stores UserName and read none gets its default user name.
    void Loaded() override;

protected:
    // Run at the start of each destructor (see the unit's comment); only the first call acts.
    void BeforeDestruction();
    // The destruction steps of the most derived class; overrides call their base's at the end.
    virtual void Destroying();
    bool IsDestroying() const { return FDestroying; }
    // User-name helpers for descendants: the number after a prefix (0 when there is none).
    static int64_t NumberAfterPrefix(const QString &name, const QString &prefix);
    // The smallest positive number missing from the used ones.
    static int64_t SmallestMissing(std::vector<int64_t> used);
    // The user name the platform name implies, before validity checks.
    QString DefaultUserNameFor(const QString &platformName) const;
    void NameChanged(const QString &oldName) override;

private:
    // Calls fn on each entry of the list (in the order given), each entry still present when its
    // turn comes exactly once, whatever the calls do to the list.
    template <class Fn>
    void deliverOnce(std::unique_ptr<std::vector<TppCommunicator *>> TppCommunicator::*list, bool backwards, Fn fn);
    void forget(TppCommunicator *other);

    std::unique_ptr<std::vector<TppCommunicator *>> FNotifyList;
    std::unique_ptr<std::vector<TppCommunicator *>> FEventNotifyList;
    std::bitset<256> FEvents;
    QString FUserName;
    TNotifyEvent FOnNotify;
    TEventNotifyEvent FOnEventNotify;
    uint64_t FListVersion = 0; // bumped on every change of either list
    bool FDestroying = false;
};
