/*
 * Holds commands until the thread's next step, then posts them in the order they were added and
 * deletes its own objects.
 */
#include "foundation/NextTimeThread.h"

NextTimeThread::NextTimeThread(MMStageBase* stage) : MMLightweightThread("Next time thread", stage) {
    SetOrder(kOrder);
}

NextTimeThread::~NextTimeThread() {
    StopIfScheduled();
    DeleteCommands();
}

void NextTimeThread::DeleteCommands() {
    while (fCommands.Count() > 0) {
        MMCommand* command = fCommands.Front();
        fCommands.PopFront();
        MMCommand::Delete(command);
    }
}

void NextTimeThread::Add(UUOwned<MMCommand> command) {
    if (!command.IsSet()) return;
    // The list stores raw pointers, so ownership passes to it here and Release keeps the wrapper
    // from deleting the command.
    fCommands.PushBack(command.Get());
    command.Release();
}

bool NextTimeThread::StepBody() {
    // Commands still held at termination are not posted; the destructor deletes them.
    if (State() == kTerminating) return false;
    while (fCommands.Count() > 0) {
        MMCommand* command = fCommands.Front();
        command->Post();
        fCommands.PopFront();
        MMCommand::Delete(command);
    }
    SleepFor(0);
    return true;
}
