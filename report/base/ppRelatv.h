// TppRelative: a communicator with a structural parent and an ordered list of children. A parent
// owns its children (std::unique_ptr); a relative without parent belongs to whoever created it.
// Destroying a relative first frees its children, last to first, with FreeingChildren set, then
// sends the communicator's destruction broadcast. User names are looked up through the parent,
// so the root of a tree answers for all of it.
// It belongs to report/base, the library's lowest layer: it uses platform/ and its own folder only.
#pragma once

#include "report/base/ppComm.h"

#include <memory>
#include <vector>

class TppUserNameIndex;

class TppRelative : public TppCommunicator {
public:
    explicit TppRelative(plat::Component *owner = nullptr);
    ~TppRelative() override;

    TppRelative *GetParent() const { return FParent; }
    // Moves this relative, held by its current parent, to another parent (appended). A relative
    // without parent is given to one with AddChild and taken out with the parent's RemoveChild;
    // EFolvaneError for none, for a relative without parent, or for a move below itself.
    virtual void SetParent(TppRelative *parent);

    // Takes the child (appended, or at the position); a child with a parent is refused.
    TppRelative *AddChild(std::unique_ptr<TppRelative> child);
    virtual TppRelative *InsertChild(int position, std::unique_ptr<TppRelative> child);
    template <class T>
    T *Add(std::unique_ptr<T> child)
    {
        T *raw = child.get();
        AddChild(std::move(child));
        return raw;
    }
    // Hands the child back to the caller; none when it is not a child of this relative.
    virtual std::unique_ptr<TppRelative> RemoveChild(TppRelative *child);
    int IndexOfChild(const TppRelative *child) const;
    void MoveChild(int fromIndex, int toIndex);
    int GetChildCount() const { return static_cast<int>(FChildren.size()); }
    TppRelative *GetChildForIndex(int index) const { return FChildren.at(static_cast<size_t>(index)).get(); }
    // All descendants, depth first, each before its own children.
    int GetAllChildCount() const;
    TppRelative *GetAllChildForIndex(int index) const;
    // Index among the parent's children, -1 without parent.
    int GetIndex() const { return FParent ? FParent->IndexOfChild(this) : -1; }
    // Takes over the source's children (appended in their order).
    void Transfer(TppRelative &source);

    int32_t GetPosition() const { return FPosition; }
    void SetPosition(int32_t position) { FPosition = position; }
    int32_t GetChildType() const { return FChildType; }
    void SetChildType(int32_t childType) { FChildType = childType; }
    bool GetFreeingChildren() const { return FFreeingChildren; }
    const QString &GetKeyPropName() const { return FKeyPropName; }
    bool GetOrderedChildren() const { return FOrderedChildren; }
    void SetOrderedChildren(bool ordered) { FOrderedChildren = ordered; }

    // With a parent, the parent answers; the root searches itself and its descendants, then the
    // owner's components.
    TppCommunicator *FindUserObject(const QString &name) override;
    bool IsUserNameFreeFor(TppCommunicator *asker, const QString &name) override;
    int64_t FirstNumberToTry(const QString &base) override;
    // Over every relative of the component's class in the whole tree.
    QString GetUniqueUserName(TppCommunicator *component) override;

    int StreamChildCount() const override { return GetChildCount(); }
    plat::Component *StreamChild(int index) const override { return GetChildForIndex(index); }
    void AdoptStreamChild(std::unique_ptr<plat::Component> child) override;

    // The root of the tree this relative is in.
    TppRelative *Root();

protected:
    // After a child was added, removed or moved.
    virtual void ChildListChanged() {}
    void Destroying() override;
    void FreeChildren();

private:
    // The names in use in the tree under this root.
    TppUserNameIndex &treeUserNames();

    std::vector<std::unique_ptr<TppRelative>> FChildren;
    int32_t FChildType = 0;
    bool FFreeingChildren = false;
    QString FKeyPropName;
    bool FOrderedChildren = false;
    TppRelative *FParent = nullptr;
    int32_t FPosition = -1;
};

// Registers TppCommunicator and TppRelative with the class registry (once; later calls do nothing).
void ppRegisterRelativeClasses();
