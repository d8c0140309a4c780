#pragma once
// Picture buttons with tool tips: the three-state and six-state buttons
// (ThreeStateButton.h) with a ToolTipInterpreter<ThreeStateInterpreter>,
// which gives the tool-tip manager (or a redirector) the tip text when the
// mouse enters, every event, and asks it to hide when the mouse leaves.
// Most are built from description tables (script tables):
//
// Three-state description, row 0, byte columns: 0, 4, 8 the normal,
// highlighted and pressed picture ids (int32); 12 the number of the tip text
// in the edition text table (int32); 16 the position (two int16); 20 the
// layer (int16); 22, 26, 30, 34 the highlight, leave, press and release
// sounds (int32).
//
// Toggle description, one row per button: 0, 4, 8 the off state's normal,
// highlighted and pressed pictures; 12 its tip text number; 16, 20, 24 the
// on state's pictures; 28 its tip text number; 32 the position; 36 the
// layer; 38, 42, 46, 50 the off state's entered, left, pressed and released
// sounds; 54, 58, 62, 66 the on state's.
//
// Tab button table, one row per button: 0, 4, 8 the off state's pictures,
// 12, 16, 20 the on state's; the rest comes from the caller.
//
// A cell that a table does not have (no such table, a short row, a row
// number out of range) gives no picture, no text, no sound for a state
// block, and leaves the layer, position and the three-state button's
// default sounds as they were.
//
// Threads: the stage thread only.
// Ownership: as ThreeStateButton; the manager is not owned (the design
// scene's, or a child scene's redirector, outlives the button).

#include "design/ThreeStateButton.h"
#include "foundation/UUFixedString.h"
#include "framework/ToolTipManagerBase.h"

#include <cstdint>

class ToolTippedThreeStateButton : public ThreeStateButton {
public:
    // The interpreter with the text, manager, command (ownership passes in)
    // and cursor; a visual of the three pictures at the position and layer;
    // the sounds are the design layout table's defaults.
    ToolTippedThreeStateButton(MMBaseScene* scene, const char* text, ToolTipManagerBase* manager,
                               UUOwned<MMCommand> command, const UUPoint& position, int32_t normalPicture,
                               int32_t highlightedPicture, int32_t pressedPicture, int32_t layer, MMCursor* cursor);
    // From row 0 of the three-state description with that table id: the
    // pictures, the tip text, the layer, the position and the four sounds.
    ToolTippedThreeStateButton(MMBaseScene* scene, ToolTipManagerBase* manager, UUOwned<MMCommand> command,
                               int32_t descriptionTableId, MMCursor* cursor);

    // The interpreter's tip text (a tip already shown keeps its text).
    void SetTipText(const char* text);
    ToolTipInterpreter<ThreeStateInterpreter>* TipInterpreter() const;
};

class ToolTippedSixStateToggleButton : public SixStateToggleButton {
public:
    // The text palettes' form, in toggle mode: from row `row` of the toggle
    // description, the pictures, sounds and tip texts of both states; the
    // two commands (ownership passes in); the layer, then the position;
    // then the pictures of the current state (off).
    ToolTippedSixStateToggleButton(MMBaseScene* scene, ToolTipManagerBase* manager, int32_t descriptionTableId,
                                   UUOwned<MMCommand> offCommand, UUOwned<MMCommand> onCommand, int32_t row,
                                   MMCursor* cursor);
    // The options sub-scene's tabs: the pictures of both states from row
    // `row` of the tab button table; both tip texts are the text; the
    // commands, layer, position and mode given; no sounds are set (the
    // button keeps the design layout table's defaults, the state blocks
    // stay without sounds until the owner sets them).
    ToolTippedSixStateToggleButton(MMBaseScene* scene, ToolTipManagerBase* manager, const char* text,
                                   int32_t tabTableId, const UUPoint& position, UUOwned<MMCommand> offCommand,
                                   UUOwned<MMCommand> onCommand, int32_t layer, Mode mode, int32_t row,
                                   MMCursor* cursor);

    // The tip text of a state.
    void SetTipText(bool on, const char* text);
    const char* TipText(bool on) const { return fTipTexts[on ? 1 : 0].Text(); }

    // The interpreter's tip text becomes the state's, then the state's
    // pictures are shown: the button tips the state it shows.
    void ShowPictures(bool on) override;
    ToolTipInterpreter<ThreeStateInterpreter>* TipInterpreter() const;

private:
    UUFixedString fTipTexts[2]; // off, then on
};
