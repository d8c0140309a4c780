#pragma once
// What edition Tavik's pane molecule, its asset visuals and the pane
// handles ask of the design screen. The design scene implements it; tests
// use a recording stand-in.
//
// Threads: the main loop's thread.

#include <cstdint>
#include <string>

namespace zibs {
class CDib;
}

namespace tavik {

class MMArtist;
class MMCursorHandle;

class PaneHost {
public:
    virtual ~PaneHost() = default;

    // --- Tools ---
    // The tool mode now (it decides which slots may be selected).
    virtual int32_t ToolMode() const = 0;
    // The tool group (tab) shown now, and a switch to another.
    virtual int32_t ToolGroup() const = 0;
    virtual void SwitchToolGroup(int32_t group) = 0;

    // --- Look ---
    // The layer of selection frames.
    virtual int16_t FrameLayer() const = 0;
    // The cursor ids of the settings table: over a draggable item and while
    // dragging it; and the design screen's own handles of them (null: the
    // cursor manager's current one).
    virtual int32_t HoverCursorID() const = 0;
    virtual int32_t DragCursorID() const = 0;
    virtual MMCursorHandle* HoverCursor() const = 0;
    virtual MMCursorHandle* DragCursor() const = 0;

    // --- Text ---
    // A text size of a slot converted for the screen.
    virtual int32_t ScreenTextSize(int32_t size, int32_t slot) const = 0;
    // Composes a text drawn at the scale into a text visual's picture.
    virtual void ComposeTextPicture(MMArtist& text, int16_t scale, int32_t slot, MMArtist& picture) = 0;
    // Opens the editor over the slot's text (enableLater: its control one
    // scheduler turn later); true when a text is being edited afterwards.
    virtual bool BeginTextEditing(int32_t slot, bool enableLater) = 0;
    // Stores the edited text and closes the editor; nothing when none.
    virtual void EndTextEditing() = 0;
    virtual bool IsEditingText() const = 0;
    // The mouse state word back to 0.
    virtual void ResetMouseState() = 0;
    // The text style controls follow the selection.
    virtual void UpdateStyleControls() = 0;

    // --- Calendar options (controls: 26 justification 0-4, 28 colour
    // 0-11, 29 the three calendar tools) ---
    // Entry i (0-11) of the 12 text colours (palette indices).
    virtual int16_t ColorEntry(int32_t index) const = 0;
    virtual void SetControlValue(int32_t control, int32_t value, int32_t minimum, int32_t maximum) = 0;
    virtual void EnableControlItem(int32_t control, int32_t item) = 0;
    // Button 1, 2 or 3 shown for bold, italic or underline; 0 for none.
    virtual void ShowStyleButton(int32_t button) = 0;
    // The font list shows the face.
    virtual void SelectFontByName(const std::string& face) = 0;

    // --- Sounds and pictures ---
    // The application's refusal sound (a deletion with nothing selected).
    virtual void PlayRefusalSound() = 0;
    // The looping sound stops (a handle's release).
    virtual void StopLoopingSound() {}
    // The application's current picture (not owned; null when none).
    virtual zibs::CDib* ApplicationPicture() const { return nullptr; }
};

} // namespace tavik
