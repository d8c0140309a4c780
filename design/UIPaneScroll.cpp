/*
 * Steps one button through the panes of an item. SetPanes reads a script table into the entry
 * list, SetCurrent puts one entry on the button, and Next, run by the button's own click command,
 * advances the index and posts it. The button must be shown before SetCurrent has any effect.
 */
#include "design/UIPaneScroll.h"

#include "engine/MMScriptFile.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "project/ContentCatalog.h"

UIPaneScroll::UIPaneScroll(MMBaseScene* scene, ToolTipManagerBase* manager, UUOwned<MMCommand> command,
                           const UUPoint& position, int32_t layer)
    : ToolTippedThreeStateButton(scene, "", manager,
                                 MakeClassCommand("scrollCmd", scene->Stage(), this, &UIPaneScroll::Next), position,
                                 -1, -1, -1, layer, nullptr),
      fCommand(command) {
    // The typed pointer borrows the object fCommand holds. A command of another type leaves it
    // null and is released, and Next then changes the button but posts nothing.
    fValueCommand = dynamic_cast<ValuedCommand<short>*>(fCommand.Get());
    if (!fValueCommand) fCommand.Reset();
    SetLeaveSound(-1);
}

UIPaneScroll::~UIPaneScroll() = default;

void UIPaneScroll::Clear() {
    fEntries.clear();
    SetVisibility(MMVisual::kHidden);
    fCount = 0;
    fCurrent = 0;
}

void UIPaneScroll::SetPanes(int32_t tableId, const ContentPack* pack) {
    Clear();
    if (tableId == -1) return;
    const MMScriptTable table(tableId);
    const int32_t rows = table.RowCount();
    // A count beyond what the 16-bit index can step through is not a pane
    // table of this program.
    if (rows <= 0 || rows > INT16_MAX) return;
    fEntries.reserve(static_cast<size_t>(rows));
    for (int32_t row = 0; row < rows; ++row) {
        PaneEntry entry{{table.LongAt(row, kNormalColumn), table.LongAt(row, kHighlightedColumn),
                         table.LongAt(row, kPressedColumn)},
                        {}};
        // Without a pack, or without a text for the number, the entry's tip stays empty.
        const char* text = pack ? pack->Text(table.LongAt(row, kTipTextColumn)) : nullptr;
        if (text) entry.fTipText = text;
        fEntries.push_back(entry);
    }
    fCount = static_cast<int16_t>(rows);
    fCurrent = 0;
    if (fCount > 1) {
        // Clear hid the button and SetCurrent returns early while it is hidden, so showing it has
        // to come first.
        SetVisibility(MMVisual::kShown);
        SetCurrent(0);
    } else {
        SetVisibility(MMVisual::kHidden);
    }
}

void UIPaneScroll::SetCurrent(int16_t index) {
    if (IsHidden() || index < 0 || index >= fCount || static_cast<size_t>(index) >= fEntries.size()) return;
    fCurrent = index;
    const PaneEntry& entry = fEntries[static_cast<size_t>(index)];
    if (ThreeStateVisual* visual = Visual()) {
        visual->SetNormalPicture(entry.fPictures[0]);
        visual->SetHighlightedPicture(entry.fPictures[1]);
        visual->SetPressedPicture(entry.fPictures[2]);
    }
    SetReleaseSound(index == 0 ? kFirstReleaseSound : kOtherReleaseSound);
    SetPressSound(index == 0 ? kFirstPressSound : kOtherPressSound);
    SetTipText(entry.fTipText.c_str());
}

void UIPaneScroll::Next() {
    if (fCount <= 0) return;
    // With three panes index 2 becomes 3 and wraps to 0. SetPanes caps the count at INT16_MAX, so
    // the sum fits 16 bits.
    int16_t index = static_cast<int16_t>(fCurrent + 1);
    if (index >= fCount) index = 0;
    SetCurrent(index);
    if (fValueCommand) {
        fValueCommand->SetValue(index);
        fValueCommand->Post();
    }
}
