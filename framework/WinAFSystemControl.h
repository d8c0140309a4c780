#pragma once
// WinAFSystemControl: edition Plinkoro's wrapped system control, whose
// visibility is an integer state: 1 shown, any other value hidden. Show and
// hide are SetStateIfChanged with 1 and 0, and a state that does not change
// runs no visibility change. The state starts unset (-1), so the first Show
// or hide always reaches the window, whatever style it was made with.
//
// The rich-text host control is one: in edition Plinkoro its show and hide
// go through the state; the other editions run every show and hide.
//
// Threads: like every control, the thread of its parent window. Ownership:
// as AFControl (deleted with its window unless told otherwise).

#include "framework/AFControl.h"

#include <cstdint>

class WinAFSystemControl : public AFWindowsSystemControl {
public:
    static constexpr int32_t kStateUnset = -1;
    static constexpr int32_t kStateShown = 1;
    static constexpr int32_t kStateHidden = 0;

    WinAFSystemControl(AFWindow* parent, const UUBox& box);

    // Runs the visibility change with the state when it differs from the
    // current one; otherwise nothing.
    void SetStateIfChanged(int32_t state);
    // True when the visibility state is 1.
    bool IsStateOne() const { return fVisibilityState == kStateShown; }
    int32_t VisibilityState() const { return fVisibilityState; }

    // SetStateIfChanged (1 or 0).
    void Show(bool show) override;
    // IsStateOne.
    bool IsVisible() override;

protected:
    // Records the state and shows the window for state 1, hides it for any
    // other.
    virtual void ChangeVisibility(int32_t state);

private:
    int32_t fVisibilityState = kStateUnset;
};
