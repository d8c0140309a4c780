#include "foundation/UUList.h"

namespace {

void Unlink(UUUntypedListNode* node) {
    node->fPrevious->fNext = node->fNext;
    node->fNext->fPrevious = node->fPrevious;
}

// Links a node before the position.
void LinkBefore(UUUntypedListNode* node, UUUntypedListNode* position) {
    node->fNext = position;
    node->fPrevious = position->fPrevious;
    position->fPrevious->fNext = node;
    position->fPrevious = node;
}

} // namespace

UUUntypedListNode::~UUUntypedListNode() = default;

void UUUntypedListNode::DestroyValue() {}

UUUntypedList::UUUntypedList() {
    fAnchor = new (ALObjectAllocator, 1) UUUntypedListNodeAnchor;
    if (!fAnchor) {
        ALStopOutOfMemory("list anchor");
    }
}

UUUntypedList::~UUUntypedList() {
    EraseRange(Begin(), End());
    delete fAnchor;
}

void UUUntypedList::InsertBefore(UUUntypedListNode* node, UUListIterator position) {
    LinkBefore(node, position.Node());
    ++fAnchor->fCount;
}

void UUUntypedList::EraseRange(UUListIterator first, UUListIterator last) {
    UUUntypedListNode* node = first.Node();
    UUUntypedListNode* end = last.Node();
    // Each node leaves the list before its value is destroyed, so the list is
    // whole whenever a value's destructor runs.
    while (node != end && node != fAnchor) {
        UUUntypedListNode* next = node->fNext;
        Unlink(node);
        --fAnchor->fCount;
        node->DestroyValue();
        delete node;
        node = next;
    }
}

void UUUntypedList::SpliceRange(UUListIterator position, UUUntypedList& sourceList, UUListIterator first,
                                UUListIterator last) {
    UUUntypedListNode* from = first.Node();
    UUUntypedListNode* to = last.Node();
    UUUntypedListNode* before = position.Node();
    if (from == to) {
        return;
    }
    const bool sameList = &sourceList == this;
    if (sameList && before == to) {
        return;
    }

    UUUntypedListNode* rangeLast = to->fPrevious;
    if (!sameList) {
        int32_t moved;
        if (from == sourceList.fAnchor->fNext && to == sourceList.fAnchor) {
            moved = sourceList.fAnchor->fCount;
        } else {
            moved = 0;
            for (UUUntypedListNode* n = from; n != to; n = n->fNext) {
                ++moved;
            }
        }
        sourceList.fAnchor->fCount -= moved;
        fAnchor->fCount += moved;
    }

    // Cut [from, rangeLast] out of its list ...
    from->fPrevious->fNext = to;
    to->fPrevious = from->fPrevious;
    // ... and link it in before the position.
    from->fPrevious = before->fPrevious;
    rangeLast->fNext = before;
    before->fPrevious->fNext = from;
    before->fPrevious = rangeLast;
}

void UUUntypedList::SpliceAll(UUListIterator position, UUUntypedList& sourceList) {
    if (&sourceList == this || sourceList.fAnchor->fCount == 0) {
        return;
    }
    SpliceRange(position, sourceList, sourceList.Begin(), sourceList.End());
}

void UUUntypedList::Reverse() {
    UUUntypedListNode* node = fAnchor;
    do {
        UUUntypedListNode* next = node->fNext;
        node->fNext = node->fPrevious;
        node->fPrevious = next;
        node = next;
    } while (node != fAnchor);
}

void UUUntypedList::Sort(UUUntypedCompare compare) {
    if (fAnchor->fCount < 2) {
        return;
    }
    UUUntypedListNode* behind = nullptr;
    SortRun(compare, fAnchor->fNext, fAnchor->fCount, &behind);
}

// Sorts the `count` nodes starting at `first` in place within the list; returns
// the run's new first node and stores the node just behind the run.
UUUntypedListNode* UUUntypedList::SortRun(UUUntypedCompare compare, UUUntypedListNode* first, int32_t count,
                                          UUUntypedListNode** behind) {
    if (count < 2) {
        *behind = first->fNext;
        return first;
    }
    const int32_t half = count / 2;
    UUUntypedListNode* secondStart = nullptr;
    UUUntypedListNode* a = SortRun(compare, first, half, &secondStart);
    UUUntypedListNode* end = nullptr;
    UUUntypedListNode* b = SortRun(compare, secondStart, count - half, &end);

    // Merge: only a result above 0 moves a node of the second run forward, so
    // equal values keep their order.
    UUUntypedListNode* newFirst = nullptr;
    for (;;) {
        if (CompareNodes(compare, a, b) > 0) {
            if (!newFirst) {
                newFirst = b;
            }
            UUUntypedListNode* next = b->fNext;
            Unlink(b);
            LinkBefore(b, a);
            b = next;
            if (b == end) {
                break;
            }
        } else {
            if (!newFirst) {
                newFirst = a;
            }
            a = a->fNext;
            if (a == b) {
                break;
            }
        }
    }
    *behind = end;
    return newFirst;
}
