#pragma once
// UIItemScroll: the tool bar's item scroller, which chooses the current item
// of the project (a card's page, a calendar's month): a previous button, a
// next button and a label button between them that shows the paper's
// picture of the item and tips "n of m". A click steps one item either way,
// wrapping at both ends, and posts the tool bar's value command with the
// new index; the tool bar then shows that item (UISubScene::ItemChosen).
//
// Its buttons come from the item scroller table: the script table whose
// relative reference stands in the design layout table (16), row 0, column
// 18; its row 0 names the previous button's three-state description at
// column 0 and the next button's at column 2 (relative references). A
// missing table gives buttons without pictures.
//
// A paper without a picture for an item shows the label's text there
// instead, so the scroller never shows its arrows around nothing.
//
// A scroller of one item (or none) is hidden; so is it until SetCount.
//
// Threads: the stage thread only.
// Ownership: the tool bar's scene owns the scroller and its three buttons
// (separate molecules of that scene, deleted with it; the scroller never
// deletes them). The scroller owns its value command.

#include "engine/MMMolecule.h"
#include "engine/MMVisual.h"
#include "engine/UUBox.h"
#include "foundation/MMCommand.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUOwned.h"

#include <cstdint>
#include <memory>

class MMPointTextVisual;
class MMSystemFont;
class MMVisualMolecule;
class ToolTippedThreeStateButton;
class UISubScene;

class UIItemScroll : public MMMolecule {
public:
    static constexpr int32_t kLayoutTableColumn = 18;
    static constexpr int32_t kPreviousColumn = 0;
    static constexpr int32_t kNextColumn = 2;
    static constexpr int16_t kPrevious = -1;
    static constexpr int16_t kNext = 1;
    static constexpr int32_t kLabelLayer = 5;
    static constexpr int32_t kButtonHitThreshold = 255;
    // Edition Plinkoro's label pattern in its text table.
    static constexpr uint32_t kPlinkoroLabelText = 201;
    // The label's text: the face (the tool tips' edition text), its size and
    // its gap from the previous button.
    static constexpr uint32_t kLabelFaceText = 102;
    static constexpr int16_t kLabelTextSize = 12;
    static constexpr int32_t kLabelTextGap = 6;

    // Current 0, count 0; the three buttons built; hidden. The command (a
    // ValuedCommand<short>, ownership passes in) carries the chosen index;
    // any other command is dropped.
    UIItemScroll(UISubScene* toolBar, UUOwned<MMCommand> command, const UUPoint& position,
                 int32_t labelLayer = kLabelLayer);
    ~UIItemScroll() override;

    // Keeps the count, current := 0; above 1 the label is laid out, item 0
    // shown and the scroller shown, else it is hidden.
    void SetCount(int16_t count);
    // Shows the item: the label "index + 1 of count" (edition Plinkoro's
    // pattern from its text 201 when it has one), the paper's picture
    // of the item on the label button, the label moved to its place. An
    // index outside 0..count - 1 changes nothing.
    void SetCurrent(int16_t index);
    // A button's click: a value with bit 15 set steps back, any other
    // forward, wrapping at both ends; the value command takes the new
    // index and is posted.
    void Step(short flags);

    int16_t Current() const { return fCurrent; }
    int16_t Count() const { return fCount; }
    const char* Label() const { return fLabel.Text(); }
    const UUPoint& LabelPosition() const { return fLabelPosition; }
    ToolTippedThreeStateButton* PreviousButton() const { return fPrevious; }
    ToolTippedThreeStateButton* NextButton() const { return fNext; }
    ToolTippedThreeStateButton* LabelButton() const { return fLabelButton; }
    // The label's text, shown where the paper has no picture for the item;
    // null when it could not be made.
    MMPointTextVisual* LabelText() const;

protected:
    // The three buttons follow the scroller.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    void BuildButtons(const UUPoint& position, int32_t labelLayer);
    // The label sits right of the previous button, centred on its height
    // for the current item's picture.
    void LayOutLabel();
    // The paper's picture of the item (-1: none).
    int32_t ItemPicture(int16_t index) const;
    // The label's text in place of a missing picture, shown while the
    // scroller shows.
    void ShowLabelText(bool shown);

    UISubScene* fToolBar; // not owned
    UUOwned<MMCommand> fCommand;
    ValuedCommand<short>* fValueCommand = nullptr; // fCommand's, when it carries a value
    int16_t fCurrent = 0;
    int16_t fCount = 0;
    UUPoint fLabelPosition;
    UUFixedString fLabel;
    ToolTippedThreeStateButton* fPrevious = nullptr;    // the scene's
    ToolTippedThreeStateButton* fNext = nullptr;        // the scene's
    ToolTippedThreeStateButton* fLabelButton = nullptr; // the scene's
    std::unique_ptr<MMSystemFont> fLabelFont;
    UUOwned<MMVisualMolecule> fLabelText; // owned here (it uses the font)
    bool fLabelTextWanted = false;
};
