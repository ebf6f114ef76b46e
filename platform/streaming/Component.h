// The named, owned objects that the streaming system writes and reads. A Persistent is anything
// with a registered property table (fonts, printer setups, collection items); a Component adds a
// platform name, a tag, an owner and the loading state.
//
// Ownership: the owner is a naming scope, not the holder of memory. A component registers in its
// owner's list when created and leaves it when destroyed (an owner that goes first clears the
// owner of what is left). Memory belongs to whoever holds the std::unique_ptr: a structural
// parent for objects in a tree, the creator for the roots.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace plat {

class ClassInfo;

// A component name that is not an identifier or is already taken within the owner.
class ComponentError : public std::runtime_error {
public:
    explicit ComponentError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// Copying values into an object from one whose class it cannot take them from; the message names
// both classes ("Cannot assign a TppPage to a TppDrawText").
class AssignError : public std::runtime_error {
public:
    AssignError(const QString &sourceClass, const QString &targetClass)
        : std::runtime_error(QStringLiteral("Cannot assign a %1 to a %2").arg(sourceClass, targetClass).toStdString()) {}
};

// Letter or underscore first, then letters, digits and underscores (ASCII).
bool IsValidIdent(const QString &name);

class Persistent {
public:
    virtual ~Persistent() = default;
    // The registered class of the object's dynamic type, or none when it was never registered.
    const ClassInfo *GetClassInfo() const;
    // The registered class name, empty when unregistered.
    QString ClassName() const;
};

class Component : public Persistent {
public:
    explicit Component(Component *owner = nullptr);
    ~Component() override;
    Component(const Component &) = delete;
    Component &operator=(const Component &) = delete;

    const QString &Name() const { return FName; }
    // Empty, or an identifier no other component of the owner has (letter case ignored);
    // ComponentError otherwise.
    void SetName(const QString &name);
    int64_t Tag() const { return FTag; }
    void SetTag(int64_t tag) { FTag = tag; }

    Component *Owner() const { return FOwner; }
    // Moves the component (with its name) from its owner's list to that of `owner` (none: no
    // owner). ComponentError, with nothing moved, when the new owner already has a component
    // of the same name.
    void SetOwner(Component *owner);
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    Component *Components(int index) const { return FComponents.at(static_cast<size_t>(index)); }
    // The owned component of that name (letter case ignored), or none; a hash lookup.
    Component *FindComponent(const QString &name) const;
    // Changes whenever a component anywhere joins or leaves an owner's list (created, freed or
    // moved), so that what is kept about an owner's components knows when to look again.
    static uint64_t OwnershipGeneration();

    // True from creation by a reader until Loaded() ran.
    bool IsLoading() const { return FLoading; }
    void SetLoading(bool loading) { FLoading = loading; }
    // Runs once the whole definition is read and every reference is resolved.
    virtual void Loaded() { FLoading = false; }

    // The children written inside this object's entry, in order, and taking over one that was read.
    virtual int StreamChildCount() const { return 0; }
    virtual Component *StreamChild(int) const { return nullptr; }
    // Takes ownership of a child read from a stream; the default refuses children.
    virtual void AdoptStreamChild(std::unique_ptr<Component> child);

protected:
    // Called after the name changed (not while loading is set or not).
    virtual void NameChanged(const QString &oldName) { (void)oldName; }

private:
    QString FName;
    int64_t FTag = 0;
    Component *FOwner;
    std::vector<Component *> FComponents;            // owned by name only (see above)
    QHash<QString, Component *> FComponentsByName;   // lower-case name -> component, named ones only
    bool FLoading = false;
};

} // namespace plat
