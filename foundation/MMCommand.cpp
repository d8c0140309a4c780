/*
 * Queues one-shot clones of packaged calls and finds held commands by object address. Post hands a
 * clone to the stage's scheduler, whose later Step executes and frees it. In the set, finding,
 * posting, replacing and removing share one linear first-match lookup.
 */
#include "foundation/MMCommand.h"

#include "foundation/MMStageBase.h"
#include "foundation/MMThreadScheduler.h"

MMCommand::MMCommand(const char* name, MMStageBase* stage)
    : MMQueuedTask(NameOr(name, "some command"), stage), fOrder(-1) {}

MMCommand::~MMCommand() = default;

bool MMCommand::Step() {
    Execute();
    // Must come last: Execute still needs the object, and nothing may touch its members
    // afterwards.
    delete this;
    return false;
}

void MMCommand::Cancel() {}

void MMCommand::Post() const {
    if (!Stage()) return;
    // Insert below gets this command's fOrder, because an MMClassCommand clone resets its own to
    // -1; a command set to 201 still queues at 201.
    UUOwned<MMCommand> clone = Clone();
    if (!clone.IsSet()) return;
    // Once queued, the clone belongs to the queue and deletes itself when it
    // has run; if it cannot be queued the owner here deletes it.
    if (Stage()->Scheduler().Insert(clone.Get(), fOrder)) clone.Release();
}

void MMCommand::Delete(MMCommand* command) {
    delete command;
}

UUOwned<MMCommand> MMCommand::Own(MMCommand* command) {
    return UUOwned<MMCommand>(command);
}

// --- MMCommandSet --------------------------------------------------------

MMCommandSet::Item::Item(const void* key, UUOwned<MMCommand> command) : fKey(key), fCommand(command) {}

MMCommandSet::MMCommandSet() = default;

MMCommandSet::~MMCommandSet() = default;

void MMCommandSet::Add(const void* key, UUOwned<MMCommand> command) {
    // Without memory for the item, the set stays unchanged.
    Item* item = new (ALObjectAllocator, 1) Item(key, command);
    if (item) fItems.PushBack(UUOwned<Item>(item));
}

MMCommandSet::ItemList::Iterator MMCommandSet::FindItem(const void* key) const {
    auto it = fItems.Begin();
    for (; it != fItems.End(); ++it) {
        if ((*it.Value())->Key() == key) break;
    }
    return it;
}

MMCommand* MMCommandSet::Find(const void* key) const {
    auto it = FindItem(key);
    return it != fItems.End() ? (*it.Value())->Command() : nullptr;
}

bool MMCommandSet::PostFor(const void* key) const {
    MMCommand* command = Find(key);
    // Also false for an item whose owner is empty.
    if (!command) return false;
    command->Post();
    // True means a command was found, even if Post could not queue a clone.
    return true;
}

void MMCommandSet::Replace(const void* key, UUOwned<MMCommand> command) {
    auto it = FindItem(key);
    if (it != fItems.End()) (*it.Value())->CommandOwner().Assign(command);
}

void MMCommandSet::Remove(const void* key) {
    auto it = FindItem(key);
    if (it != fItems.End()) fItems.Erase(it);
}

void MMCommandSet::RemoveAll() {
    fItems.Clear();
}
