/*
 * Answers a molecule's questions from plain public fields and keeps its requests in counters,
 * lists and maps, so a test sets state before an event and reads what was asked for after it. The
 * editing flag links three calls: BeginTextEditing raises it, IsEditingText reports it and
 * EndTextEditing lowers it, and a test may also set it directly. Nothing here resets the records,
 * so counts run on for the life of the object.
 */
#pragma once
// A recording design screen for the pane molecule and pane handle tests:
// a settable tool mode and group, the calls the molecule makes, and a text
// composition that copies (scale 1) or reduces the drawn text. Test thread
// only.

#include "tavik/design/PaneHost.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMVisual.h"
#include "tavik/pages/PageAssetSupport.h"

#include <map>
#include <string>
#include <vector>

namespace tavik {

class RecordingPaneHost : public PaneHost {
public:
    int32_t ToolMode() const override { return mode; }
    int32_t ToolGroup() const override { return group; }
    void SwitchToolGroup(int32_t g) override {
        group = g;
        switches.push_back(g);
    }
    int16_t FrameLayer() const override { return 50; }
    int32_t HoverCursorID() const override { return 800; }
    int32_t DragCursorID() const override { return 801; }
    MMCursorHandle* HoverCursor() const override { return nullptr; }
    MMCursorHandle* DragCursor() const override { return nullptr; }
    int32_t ScreenTextSize(int32_t size, int32_t) const override { return 10 + 2 * size; }
    void ComposeTextPicture(MMArtist& text, int16_t scale, int32_t, MMArtist& picture) override {
        if (scale > 1) {
            ReducePicture(text, picture, MMShortPoint{0, 0}, scale);
        } else {
            picture.CopyArtist(text, MMShortPoint{0, 0}, true, nullptr);
        }
    }
    bool BeginTextEditing(int32_t slot, bool) override {
        editing = true;
        editedSlots.push_back(slot);
        return true;
    }
    void EndTextEditing() override {
        // Only an end that closes an open edit is counted; a second call in a row leaves the count
        // as it was.
        if (editing) ++calls["end editing"];
        editing = false;
    }
    bool IsEditingText() const override { return editing; }
    void ResetMouseState() override { ++calls["mouse state"]; }
    void UpdateStyleControls() override { ++calls["style controls"]; }
    // Entries repeat every six indexes: index 8 gives 100 + 2 = 102.
    int16_t ColorEntry(int32_t index) const override { return static_cast<int16_t>(100 + index % 6); }
    void SetControlValue(int32_t control, int32_t value, int32_t, int32_t) override { controls[control] = value; }
    // Control and item share one number: control 7 with item 2 is stored as 72, which stays
    // unambiguous for items 0 to 9.
    void EnableControlItem(int32_t control, int32_t item) override { enabled.push_back(control * 10 + item); }
    void ShowStyleButton(int32_t button) override { styleButtons.push_back(button); }
    void SelectFontByName(const std::string& face) override { fontShown = face; }
    void PlayRefusalSound() override { ++calls["refusal"]; }
    void StopLoopingSound() override { ++calls["stop sound"]; }

    int32_t mode = 99;
    int32_t group = 0;
    bool editing = false;
    std::vector<int32_t> switches;
    std::vector<int32_t> editedSlots;
    // Looking up a missing key with [] adds it at 0, so a test can expect 0 for a call that never
    // came.
    std::map<std::string, int> calls;
    std::map<int32_t, int32_t> controls;
    std::vector<int32_t> enabled;
    std::vector<int32_t> styleButtons;
    std::string fontShown;
};

// An enclosure that draws into nothing; the tests draw it themselves.
class PlainEnclosure : public MMVisualEnclosure {
public:
    void InvalidateBox(const MMShortBox&) override {}
};

} // namespace tavik
