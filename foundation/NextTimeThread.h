#pragma once
// NextTimeThread: defers commands to the scheduler's next turn. A command
// handed to it is not run at once but posted when the thread next gets its
// slice, which comes early in every pass because of its high ordering value
// (30000). Each posted command keeps its own ordering value.
//
// Threads: stage thread only (Add included).
// Ownership: the owner creates, activates and deletes the thread; the thread
// owns the commands waiting in its list.

#include <cstdint>

#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"

class MMStageBase;

class NextTimeThread : public MMLightweightThread {
public:
    static constexpr int32_t kOrder = 30000;

    // Named "Next time thread", empty list, ordering value 30000; inactive
    // until its owner activates it.
    explicit NextTimeThread(MMStageBase* stage);
    // Terminates the thread when it is scheduled (so the scheduler keeps no
    // pointer to it), then deletes the commands still waiting, unposted.
    ~NextTimeThread() override;

    // Appends the command to be posted at the thread's next slice; an empty
    // command is ignored.
    void Add(UUOwned<MMCommand> command);

    // Terminating: finished. Otherwise posts every waiting command in the
    // order added, then sleeps 0 ms so that it is ready again next pass.
    bool StepBody() override;

    int32_t WaitingCount() const { return fCommands.Count(); }

private:
    void DeleteCommands();

    UUList<MMCommand*> fCommands;
};
