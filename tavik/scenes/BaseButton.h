#pragma once
// The button part of edition Tavik's scene items (push buttons, hot spots,
// the integer pop-up, animated buttons): the item's kind, the event code and
// value it sends to its scene, and an optional set of caption visuals of
// which one is shown at a time (all others hidden; caption 0 at start).
//
// The part keeps no scene: an item places its captions in the enclosure its
// molecule is added to (AddCaptions) and takes them out again
// (RemoveCaptions). It has no virtual destructor: each item destroys its
// button part itself (the destructor is protected, so no one deletes an item
// through this part).
//
// Threads: the main loop's thread. Ownership: the part owns its captions.

#include "tavik/engine/MMShortBox.h"
#include "zibs/scenes/BaseButton.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

class MMVisual;
class MMVisualEnclosure;

// The caption visuals of an item, in caption order.
using CaptionList = std::vector<std::unique_ptr<MMVisual>>;

class BaseButton {
public:
    // The kinds are those of edition Zibs (kind 5: the animated scroll bar).
    static constexpr int32_t kPushButton = zibs::BaseButton::kPushButton;
    static constexpr int32_t kShiftHotSpot = zibs::BaseButton::kShiftHotSpot;
    static constexpr int32_t kAnimatedButton = zibs::BaseButton::kAnimatedButton;
    static constexpr int32_t kTwoPictureHotSpot = zibs::BaseButton::kTwoPictureHotSpot;
    static constexpr int32_t kIntegerPopUp = zibs::BaseButton::kIntegerPopUp;
    static constexpr int32_t kAnimatedScrollBar = zibs::BaseButton::kAnimatedScrollBar;

    BaseButton(const BaseButton&) = delete;
    BaseButton& operator=(const BaseButton&) = delete;

    // Places every caption in the enclosure / takes each out of the
    // enclosure it is in.
    virtual void AddCaptions(MMVisualEnclosure* enclosure);
    virtual void RemoveCaptions(MMVisualEnclosure* enclosure);
    // True when the item's part is hidden; here: the current caption's
    // hidden flag, false without captions.
    virtual bool IsPartHidden() const;
    // Hides (true) or shows the item's part; here: the current caption.
    virtual void HidePart(bool hide);

    // Without captions answers the current index unchanged. Otherwise brings
    // the index into 0 .. count - 1 (modulo the count), hides the current
    // caption, shows the new one and answers it.
    int16_t SetCurrent(int32_t index);
    // SetCurrent (current + 1): the captions cycle.
    int16_t Next();
    // The caption visual; null outside 0 .. count - 1.
    MMVisual* Caption(int32_t index) const;
    // Moves every caption by (dx, dy).
    void MoveCaptions(int32_t dx, int32_t dy);
    // Raises every caption's layer by the amount.
    void RaiseCaptionLayers(int32_t amount);

    int32_t Kind() const { return fKind; }
    int32_t Event() const { return fEvent; }
    int32_t Value() const { return fValue; }
    int16_t CaptionCount() const { return static_cast<int16_t>(fCaptions.size()); }
    int16_t Current() const { return fCurrent; }

protected:
    // Stores them and hides every caption but caption 0. Captions past the
    // 16-bit count are dropped.
    BaseButton(int32_t kind, int32_t event, int32_t value, CaptionList captions);
    // Takes each caption out of its enclosure and deletes it.
    ~BaseButton();

private:
    int32_t fKind;
    int32_t fEvent;
    int32_t fValue;
    CaptionList fCaptions;
    int16_t fCurrent = 0;
};

} // namespace tavik
