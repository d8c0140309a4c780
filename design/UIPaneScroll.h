#pragma once
// UIPaneScroll: the tool bar's pane scroller, one picture button that steps
// through the panes (faces) of the current item. Each pane has its own three
// pictures and tool tip, from the document's pane button table (one row per
// pane: column 0 the normal picture, 8 the highlighted one, 4 the pressed
// one, 24 the number of the tip text in the string table of the document's
// pack). A click shows the next pane's pictures (wrapping) and posts the
// tool bar's value command with its index; the tool bar then shows that
// pane (UISubScene::PaneChosen).
//
// An item of one pane (or a document without pane button table) hides the
// scroller.
//
// Threads: the stage thread only.
// Ownership: the tool bar's scene owns the scroller; the scroller owns its
// value command and its entries (copies of the texts); not the pack.

#include "design/ToolTippedButton.h"

#include <cstdint>
#include <string>
#include <vector>

class ContentPack;
class ToolTipManagerBase;

class UIPaneScroll : public ToolTippedThreeStateButton {
public:
    // The pane button table's columns.
    static constexpr int32_t kNormalColumn = 0;
    static constexpr int32_t kPressedColumn = 4;
    static constexpr int32_t kHighlightedColumn = 8;
    static constexpr int32_t kTipTextColumn = 24;
    // The sounds of the first pane's button and of the others' (the same in
    // every edition).
    static constexpr MMSoundID kFirstReleaseSound = 0x06B00019;
    static constexpr MMSoundID kFirstPressSound = 0x06B00018;
    static constexpr MMSoundID kOtherReleaseSound = 0x06B0001D;
    static constexpr MMSoundID kOtherPressSound = 0x06B0001C;

    struct PaneEntry {
        int32_t fPictures[3]; // normal, highlighted, pressed
        std::string fTipText;
    };

    // A button without pictures whose click ("scrollCmd") runs Next; no
    // entries; no leave sound. The command (a ValuedCommand<short>,
    // ownership passes in) carries the chosen index; any other is dropped.
    UIPaneScroll(MMBaseScene* scene, ToolTipManagerBase* manager, UUOwned<MMCommand> command,
                 const UUPoint& position, int32_t layer);
    ~UIPaneScroll() override;

    // No entries, hidden, count and current 0.
    void Clear();
    // The entries of the table's rows (-1: none); with more than one, the
    // first is shown and so is the button, else it is hidden.
    void SetPanes(int32_t tableId, const ContentPack* pack);
    // Ignored while hidden or for an index without entry: the entry's
    // pictures, tip and the sounds of its place.
    void SetCurrent(int16_t index);
    // The click: the next pane (0 after the last), shown and posted.
    void Next();

    int16_t Current() const { return fCurrent; }
    int16_t Count() const { return fCount; }
    const std::vector<PaneEntry>& Entries() const { return fEntries; }

private:
    UUOwned<MMCommand> fCommand;
    ValuedCommand<short>* fValueCommand = nullptr; // fCommand's, when it carries a value
    std::vector<PaneEntry> fEntries;
    int16_t fCurrent = 0;
    int16_t fCount = 0;
};
