#pragma once
// UUList<T>: the engine's circular doubly linked list, built as a thin typed
// layer over one untyped core so that the linking code exists once.
//
// A list owns its nodes and each node owns its value: erasing a node destroys
// the value (for a UUOwned<T> value, the owned object). Every node lives in its
// own engine block from UUListNodeAllocator; the list's anchor (the sentinel
// that holds the count) in one from ALObjectAllocator. A node or anchor that
// cannot be allocated stops the program (out of memory).
//
// Threads: no locking. A list is used by one thread at a time, or under the
// lock of the object that holds it. Lists are not copyable.

#include "foundation/ALAllocator.h"

#include <cstdint>

// ----------------------------------------------------------------------------
// Untyped core

// A node: two links, a new node is linked to itself.
class UUUntypedListNode {
public:
    UUUntypedListNode() : fNext(this), fPrevious(this) {}
    virtual ~UUUntypedListNode();
    UUUntypedListNode(const UUUntypedListNode&) = delete;
    UUUntypedListNode& operator=(const UUUntypedListNode&) = delete;

    // Called just before the node is deleted by an erase; nothing here.
    virtual void DestroyValue();

    UUUntypedListNode* fNext;
    UUUntypedListNode* fPrevious;
};

// The sentinel of one list: next is the first element, previous the last; an
// empty list's anchor points to itself.
class UUUntypedListNodeAnchor : public UUUntypedListNode {
public:
    int32_t fCount = 0;
};

// A position in a list: one node; the anchor is the position behind the last
// element.
class UUListIterator {
public:
    UUListIterator() = default;
    explicit UUListIterator(UUUntypedListNode* node) : fNode(node) {}

    UUListIterator& operator++() {
        fNode = fNode->fNext;
        return *this;
    }
    UUListIterator operator++(int) {
        UUListIterator old = *this;
        fNode = fNode->fNext;
        return old;
    }
    UUListIterator& operator--() {
        fNode = fNode->fPrevious;
        return *this;
    }
    UUListIterator operator--(int) {
        UUListIterator old = *this;
        fNode = fNode->fPrevious;
        return old;
    }
    bool operator==(const UUListIterator& other) const { return fNode == other.fNode; }
    bool operator!=(const UUListIterator& other) const { return fNode != other.fNode; }

    UUUntypedListNode* Node() const { return fNode; }

protected:
    UUUntypedListNode* fNode = nullptr;
};

// The comparison that the untyped core passes through to CompareNodes: the
// typed list stores its own comparison function in it and casts it back.
using UUUntypedCompare = int (*)(const void*, const void*);

class UUUntypedList {
public:
    // Creates the anchor.
    UUUntypedList();
    // Erases every node, then deletes the anchor.
    virtual ~UUUntypedList();
    UUUntypedList(const UUUntypedList&) = delete;
    UUUntypedList& operator=(const UUUntypedList&) = delete;

    // Compares the values of two nodes: < 0, 0, > 0.
    virtual int CompareNodes(UUUntypedCompare compare, const UUUntypedListNode* nodeA,
                             const UUUntypedListNode* nodeB) const = 0;

    int32_t Count() const { return fAnchor->fCount; }
    UUListIterator Begin() const { return UUListIterator(fAnchor->fNext); }
    UUListIterator End() const { return UUListIterator(fAnchor); }

    // Links one unlinked node before the position and counts it.
    void InsertBefore(UUUntypedListNode* node, UUListIterator position);
    // Unlinks and deletes the nodes of [first, last) in order from first; each
    // gets DestroyValue and is then deleted. first == last does nothing.
    void EraseRange(UUListIterator first, UUListIterator last);
    // Moves [first, last) of the source list (which may be this list) before
    // the position. Nothing happens when first == last, or within one list
    // when the position is last.
    void SpliceRange(UUListIterator position, UUUntypedList& sourceList, UUListIterator first,
                     UUListIterator last);
    // Moves every node of the other list before the position.
    void SpliceAll(UUListIterator position, UUUntypedList& sourceList);
    // Reverses the order of the nodes.
    void Reverse();
    // Stable ascending sort through CompareNodes; merge sort on the links,
    // allocates nothing.
    void Sort(UUUntypedCompare compare);

protected:
    UUUntypedListNodeAnchor* fAnchor;

private:
    UUUntypedListNode* SortRun(UUUntypedCompare compare, UUUntypedListNode* first, int32_t count,
                               UUUntypedListNode** behind);
};

// ----------------------------------------------------------------------------
// Typed list

// A node holding one value behind the two links; its destructor destroys the
// value.
template <class T>
class UUListNode : public UUUntypedListNode {
public:
    explicit UUListNode(const T& value) : fValue(value) {}

    // Marks the value as about to be destroyed; no effect.
    void DestroyValue() override {}

    T fValue;
};

template <class T>
class UUList : public UUUntypedList {
public:
    // Orders two values: < 0 when a comes first, 0 when equal, > 0 otherwise.
    using CompareFunction = int (*)(const T*, const T*);

    // A position with typed access to the value.
    class Iterator : public UUListIterator {
    public:
        Iterator() = default;
        explicit Iterator(UUUntypedListNode* node) : UUListIterator(node) {}

        Iterator& operator++() {
            fNode = fNode->fNext;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            fNode = fNode->fNext;
            return old;
        }
        Iterator& operator--() {
            fNode = fNode->fPrevious;
            return *this;
        }
        Iterator operator--(int) {
            Iterator old = *this;
            fNode = fNode->fPrevious;
            return old;
        }

        // The address of the node's value (not valid at End).
        T* Value() const { return &static_cast<UUListNode<T>*>(fNode)->fValue; }
    };

    UUList() = default;
    ~UUList() override = default;

    int CompareNodes(UUUntypedCompare compare, const UUUntypedListNode* nodeA,
                     const UUUntypedListNode* nodeB) const override {
        CompareFunction typed = reinterpret_cast<CompareFunction>(compare);
        return typed(&static_cast<const UUListNode<T>*>(nodeA)->fValue,
                     &static_cast<const UUListNode<T>*>(nodeB)->fValue);
    }

    Iterator Begin() const { return Iterator(fAnchor->fNext); }
    Iterator End() const { return Iterator(fAnchor); }
    // The first value; the list must not be empty.
    T& Front() const { return static_cast<UUListNode<T>*>(fAnchor->fNext)->fValue; }

    // Links a new node holding a copy of the value before the position and
    // returns a position at it.
    Iterator Insert(UUListIterator position, const T& value) {
        UUListNode<T>* node = new (UUListNodeAllocator, 1) UUListNode<T>(value);
        if (!node) {
            ALStopOutOfMemory("list node");
        }
        InsertBefore(node, position);
        return Iterator(node);
    }
    Iterator PushBack(const T& value) { return Insert(End(), value); }

    // Erases one node and returns the position behind it. Erasing at End
    // changes nothing and returns End.
    Iterator Erase(UUListIterator position) {
        if (position.Node() == fAnchor) {
            return End();
        }
        Iterator next(position.Node()->fNext);
        EraseRange(position, next);
        return next;
    }
    void PopFront() { Erase(Begin()); }
    void Clear() { EraseRange(Begin(), End()); }

    void Sort(CompareFunction compare) { UUUntypedList::Sort(reinterpret_cast<UUUntypedCompare>(compare)); }
};
