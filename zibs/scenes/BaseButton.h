#pragma once
// The button part that every interactive item of a script-built scene
// carries (push buttons, hot spots, pop-ups, animated buttons): the item's
// kind, the event code and value it sends to its scene, and an optional set
// of caption visuals of which one is shown at a time. Scenes keep their
// items as BaseButton pointers and find them by event and value
// (BaseScene::FindMolecule).
//
// An item derives from its molecule class first and from BaseButton second.
//
// Threads: the stage thread only.
// Ownership: the button part owns its captions; while it lives they sit in
// the enclosure of its scene. The scene is not owned.

#include "engine/MMVisual.h"
#include "engine/UUBox.h"

#include <cstdint>
#include <memory>
#include <vector>

class MMBaseScene;

namespace zibs {

// The event code of scene commands. Codes with a fixed meaning in every
// script-built scene; scenes define their own beside them.
using EventEnum = int32_t;
inline constexpr EventEnum kNoEvent = 0;
inline constexpr EventEnum kQuitEvent = 6;
inline constexpr EventEnum kPushInputBlockerEvent = 61;

// The caption visuals of an item, in caption order.
using CaptionList = std::vector<std::unique_ptr<MMVisual>>;

class BaseButton {
public:
    enum Kind : int32_t {
        kPushButton = 0,        // StubButton
        kShiftHotSpot = 1,      // ShiftHotSpotMolecule
        kAnimatedButton = 2,    // AnimatedButtonMolecule
        kTwoPictureHotSpot = 3, // TwoPictureHotSpotMolecule
        kIntegerPopUp = 4,      // IntegerPopUpMolecule
        kAnimatedScrollBar = 5, // the other edition's animated scroll bar part
    };

    // Stores them; with captions, adds every caption to the scene's
    // enclosure and hides all of them except caption 0. Captions past the
    // 16-bit count are dropped.
    BaseButton(MMBaseScene* scene, int32_t kind, EventEnum event, int32_t value, CaptionList captions = {});
    // Removes each caption from the enclosure it is in, then deletes it.
    virtual ~BaseButton();
    BaseButton(const BaseButton&) = delete;
    BaseButton& operator=(const BaseButton&) = delete;

    // True when the item's part is hidden; here: the current caption's
    // hidden flag, false without captions.
    virtual bool IsPartHidden() const;
    // Hides (true) or shows the item's part; here: the current caption.
    virtual void HidePart(bool hide);

    // Without captions answers the current index unchanged. Otherwise
    // brings the index into 0 .. count - 1 (modulo the count), hides the
    // current caption, shows the new one and answers it.
    int16_t SetCurrent(int32_t index);
    // SetCurrent (current + 1): the captions cycle.
    int16_t Next();
    // The caption visual; null outside 0 .. count - 1.
    MMVisual* Caption(int32_t index) const;
    // Moves every caption by the delta.
    void MoveCaptions(const UUDelta& delta);
    // Raises every caption's layer by the amount.
    void RaiseCaptionLayers(int32_t amount);

    MMBaseScene* Scene() const { return fScene; }
    int32_t Kind() const { return fKind; }
    EventEnum Event() const { return fEvent; }
    int32_t Value() const { return fValue; }
    int16_t CaptionCount() const { return static_cast<int16_t>(fCaptions.size()); }
    int16_t Current() const { return fCurrent; }

private:
    MMBaseScene* fScene; // not owned
    int32_t fKind;
    EventEnum fEvent;
    int32_t fValue;
    CaptionList fCaptions;
    int16_t fCurrent = 0;
};

} // namespace zibs
