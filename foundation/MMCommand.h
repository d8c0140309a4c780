#pragma once
// Commands: one packaged call, usually a member function of a scene, molecule
// or tool with its arguments bound, under a short trace name.
//
// An owner keeps its command and posts it; posting queues a clone in the
// stage's scheduler at the command's ordering value. The clone is stepped
// once, executes and deletes itself; the posted command stays with its owner
// and can be posted again. Destroying the owner's command never touches
// clones already queued, so a command may only bind objects that outlive the
// pass in which its clones run.
//
// MMCommandSet keeps commands by key (the address of the object a command
// belongs to) so that an input event or a button can post the command that
// belongs to a given object.
//
// Threads: stage thread only; nothing here locks.
//
// Making commands:
//     UUOwned<MMCommand> c = MakeClassCommand("redraw", stage, this, &Scene::Redraw);
//     UUOwned<MMCommand> d = MakeClassCommand("pick", stage, this, &Scene::Pick, short(3));
// Every maker returns an empty owner when memory runs out.

#include <cstdint>

#include "foundation/ALAllocator.h"
#include "foundation/MMQueuedTask.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"

class MMCommand : public MMQueuedTask {
public:
    // Ordering value -1 (see Post); an empty or null name becomes
    // "some command".
    MMCommand(const char* name, MMStageBase* stage);
    ~MMCommand() override;

    // Executes the command, deletes it and returns false: a queued command
    // runs exactly once.
    bool Step() override;
    // Does nothing: commands are never taken out of the queue before they ran.
    void Cancel() override;

    // A new command of the same kind and content; empty when memory runs out.
    virtual UUOwned<MMCommand> Clone() const = 0;
    // The command's action.
    virtual void Execute() = 0;

    // Queues a clone in the stage's scheduler at this command's ordering
    // value; -1 queues it one below the scheduler's current value, so during
    // a pass it runs later in the same pass and outside a pass at the start of
    // the next one.
    void Post() const;

    // The ordering value is a 16-bit value, stored sign-extended.
    void SetPriority(int16_t value) { fOrder = value; }
    int32_t Priority() const { return fOrder; }

    // Deletes a command through its virtual destructor; null does nothing.
    static void Delete(MMCommand* command);

protected:
    // Copies trace name, stage and ordering value (used by clones that copy
    // their whole content).
    MMCommand(const MMCommand& other) = default;

    // Wraps a freshly made command (or null) in an owner.
    static UUOwned<MMCommand> Own(MMCommand* command);

private:
    int32_t fOrder;
};

// Calls a member function without arguments on an object.
template <class T, class M = void (T::*)()>
class MMClassCommand : public MMCommand {
public:
    MMClassCommand(const char* name, MMStageBase* stage, T* object, M member)
        : MMCommand(name, stage), fObject(object), fMember(member) {}

    // Same trace name, stage, object and member; the clone's ordering value
    // is -1.
    UUOwned<MMCommand> Clone() const override {
        return Own(new (ALObjectAllocator, 1) MMClassCommand(Name().Text(), Stage(), fObject, fMember));
    }
    void Execute() override {
        if (fObject && fMember) (fObject->*fMember)();
    }

private:
    T* fObject;
    M fMember;
};

// Calls a member function with one argument held by value.
template <class T, class M, class A>
class MMClassCommand1Parameter : public MMCommand {
public:
    MMClassCommand1Parameter(const char* name, MMStageBase* stage, T* object, M member, A argument)
        : MMCommand(name, stage), fObject(object), fMember(member), fArgument(argument) {}

    // Copies everything, ordering value included.
    UUOwned<MMCommand> Clone() const override {
        return Own(new (ALObjectAllocator, 1) MMClassCommand1Parameter(*this));
    }
    void Execute() override {
        if (fObject && fMember) (fObject->*fMember)(fArgument);
    }

private:
    MMClassCommand1Parameter(const MMClassCommand1Parameter& other) = default;

    T* fObject;
    M fMember;
    A fArgument;
};

// Calls a member function with two arguments held by value.
template <class T, class M, class A, class B>
class MMClassCommand2Parameters : public MMCommand {
public:
    MMClassCommand2Parameters(const char* name, MMStageBase* stage, T* object, M member, A first,
                              B second)
        : MMCommand(name, stage), fObject(object), fMember(member), fFirst(first), fSecond(second) {}

    // Copies everything, ordering value included.
    UUOwned<MMCommand> Clone() const override {
        return Own(new (ALObjectAllocator, 1) MMClassCommand2Parameters(*this));
    }
    void Execute() override {
        if (fObject && fMember) (fObject->*fMember)(fFirst, fSecond);
    }

private:
    MMClassCommand2Parameters(const MMClassCommand2Parameters& other) = default;

    T* fObject;
    M fMember;
    A fFirst;
    B fSecond;
};

// A command that carries a value (a 16-bit value in this system).
template <class V = short>
class ValuedCommand : public MMCommand {
public:
    ValuedCommand(const char* name, MMStageBase* stage, V value)
        : MMCommand(name, stage), fValue(value) {}

    V Value() const { return fValue; }
    // The value the next post carries (a held command is set, then posted).
    void SetValue(V value) { fValue = value; }

protected:
    // Copies trace name, stage, ordering value and value.
    ValuedCommand(const ValuedCommand& other) = default;

private:
    V fValue;
};

// Calls a member function that takes the command's value.
template <class T, class M, class V = short>
class ValuedClassCommand : public ValuedCommand<V> {
public:
    ValuedClassCommand(const char* name, MMStageBase* stage, T* object, M member, V value)
        : ValuedCommand<V>(name, stage, value), fObject(object), fMember(member) {}

    // A copy.
    UUOwned<MMCommand> Clone() const override {
        return MMCommand::Own(new (ALObjectAllocator, 1) ValuedClassCommand(*this));
    }
    void Execute() override {
        if (fObject && fMember) (fObject->*fMember)(this->Value());
    }

private:
    ValuedClassCommand(const ValuedClassCommand& other) = default;

    T* fObject;
    M fMember;
};

// --- makers --------------------------------------------------------------

template <class T, class M>
UUOwned<MMCommand> MakeClassCommand(const char* name, MMStageBase* stage, T* object, M member) {
    return UUOwned<MMCommand>(new (ALObjectAllocator, 1) MMClassCommand<T, M>(name, stage, object, member));
}

template <class T, class M, class A>
UUOwned<MMCommand> MakeClassCommand(const char* name, MMStageBase* stage, T* object, M member, A argument) {
    return UUOwned<MMCommand>(new (ALObjectAllocator, 1)
                                  MMClassCommand1Parameter<T, M, A>(name, stage, object, member, argument));
}

template <class T, class M, class A, class B>
UUOwned<MMCommand> MakeClassCommand(const char* name, MMStageBase* stage, T* object, M member, A first,
                                    B second) {
    return UUOwned<MMCommand>(new (ALObjectAllocator, 1)
                                  MMClassCommand2Parameters<T, M, A, B>(name, stage, object, member, first, second));
}

template <class T, class M, class V>
UUOwned<MMCommand> MakeValuedClassCommand(const char* name, MMStageBase* stage, T* object, M member, V value) {
    return UUOwned<MMCommand>(new (ALObjectAllocator, 1)
                                  ValuedClassCommand<T, M, V>(name, stage, object, member, value));
}

// --- command set ---------------------------------------------------------

// Commands kept by key, in the order of addition; a key may occur more than
// once and then its first item counts. The set owns its items and their
// commands.
class MMCommandSet {
public:
    // One command and the key it belongs to. The key is the address of an
    // object, used only as an identity.
    class Item {
    public:
        Item(const void* key, UUOwned<MMCommand> command);

        const void* Key() const { return fKey; }
        MMCommand* Command() const { return fCommand.Get(); }
        UUOwned<MMCommand>& CommandOwner() { return fCommand; }

    private:
        const void* fKey;
        UUOwned<MMCommand> fCommand;
    };

    MMCommandSet();
    ~MMCommandSet();
    MMCommandSet(const MMCommandSet&) = delete;
    MMCommandSet& operator=(const MMCommandSet&) = delete;

    // Appends an item; the command's ownership moves into it.
    void Add(const void* key, UUOwned<MMCommand> command);
    // The command of the first item with the key, or null.
    MMCommand* Find(const void* key) const;
    // Posts the command of the first item with the key and returns true;
    // false when no item has the key.
    bool PostFor(const void* key) const;
    // The first item with the key deletes its command and takes the new one.
    // Without such an item nothing changes and the given command is deleted.
    void Replace(const void* key, UUOwned<MMCommand> command);
    // Erases the first item with the key, deleting its command; nothing when
    // no item has the key.
    void Remove(const void* key);
    // Erases every item.
    void RemoveAll();

private:
    using ItemList = UUList<UUOwned<Item>>;

    // The first item with the key, or End.
    ItemList::Iterator FindItem(const void* key) const;

    ItemList fItems;
};
