#pragma once
// The font drop-down of the design screen's text tab, drawn on the stage:
// a face that shows the chosen font's name in that font, and below it, while
// the mouse button is held after a press on the face, the list of the
// installed outline faces, each row in the list font and the row under the
// mouse in its own face on a lighter green. Resting the mouse above or below
// the list scrolls it a row about every 80 ms; releasing the button over a
// row chooses it, anywhere else closes the list. While the list is open the
// scene's keys move through it (1011 up, 1012 down) and choose (1005, 1006).
//
// The parts: StaticHotSpotVisual (the face) with StaticHotSpotInterpreter,
// ListVisual (the rows, scrolled in a window below the face) with the list
// area's ListMouseInterpreter, HighlightVisual (the list's frame), the two
// bands above and below the list with their ScrollInterpreter, and a
// stage-wide OutsideInterpreter.
//
// A choice reaches the scene as its event 24 (kFaceChosenEvent) with the
// chosen row as the value (BaseScene::HandleEvent); the face name is
// FaceName (row) (or CurrentFaceName).
//
// Installed faces (EnumerateFonts): the outline faces the platform reports,
// without vertical variants ('@'), within optional height limits, sorted by
// their first 32 bytes (faces equal there keep the platform's order).
//
// Threads: the stage thread only.
// Ownership: the drop-down owns its entries, surfaces, font and the
// molecules of its parts (each molecule owns its visual and interpreter; the
// molecules are not owned by the scene, so the drop-down must go before the
// scene: the design scene deletes it when it stops). The scene is not owned.

#include "engine/MMStageEvent.h"
#include "engine/MMVisual.h"
#include "engine/MMMouseInterpreter.h"
#include "platform/FontList.h"
#include "zibs/Agent.h"
#include "zibs/Geometry.h"
#include "zibs/design/FontListRules.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MMMolecule;
class MMSurface;
class MMSystemFont;

namespace zibs {

class BaseScene;
class FontDropDown;

// One installed face.
struct FontFaceEntry {
    static constexpr int32_t kNameBytes = kFaceNameBytes;

    char faceName[kNameBytes] = {}; // NUL-terminated, at most 31 bytes
    int16_t minimumHeight = 1;      // the requested minimum (1: none)
    int16_t maximumHeight = 32767;  // the requested maximum (32767: none)
    uint8_t pitchAndFamily = 0;
    uint8_t charSet = 0;
};

// Appends the installed outline faces (the platform's list, or the given
// report) to the list, skipping names that begin with '@' and, with a
// minimum above 0 or a maximum above 0, faces whose ascent at the default
// height lies outside; sorts the list (stable insertion sort by
// CompareFaceNames) and answers its count (at most 32767).
int16_t EnumerateFonts(std::vector<FontFaceEntry>& entries, int16_t minimumHeight, int16_t maximumHeight);
int16_t EnumerateFonts(std::vector<FontFaceEntry>& entries, int16_t minimumHeight, int16_t maximumHeight,
                       const std::vector<plat::FontFamily>& reported);

// The text as it fits the surface's width drawn at x in the attributes' font
// and justification: when it does not fit, characters are dropped from its
// end until it does, then three more, and "..." is appended.
std::string ShortenToFit(MMSurface& surface, const std::string& text, int32_t x,
                         const MMTextAttributes& attributes);

// --- Visuals -----------------------------------------------------------------------------------

// The list's rows in a window: the list surface drawn scrolled by the offset,
// clipped to the visual's box.
class ListVisual : public MMBoxBasedVisual {
public:
    ListVisual(FontDropDown& owner, WinMMOffscreenSurface* listSurface, const Box& window, int32_t layer);
    ~ListVisual() override;

    // Redraws the current row plain and the new one highlighted in its own
    // face; the row becomes current.
    void SetCurrent(int16_t row);
    // One row up (down); at the end the offset stays at its limit.
    void ScrollUp();
    void ScrollDown();
    // The row at the top when it is beyond the visible rows (offset limited
    // to the maximum scroll), else no scroll; then SetCurrent.
    void ScrollTo(int16_t row);
    // The row under a point of the window (held to the list's rows).
    int16_t RowAt(const Pair& point) const;
    // The row's place among the visible rows (negative above them).
    int16_t VisibleRow(int16_t row) const;
    void SetCurrentAt(const Pair& point);
    // The face shows the row under the point (closing the list), and the
    // scene hears the current row.
    void ChooseAt(const Pair& point);
    void ChooseCurrent();
    int16_t GetCurrent() const { return fCurrentRow; }

    void SetOffset(const Pair& offset);
    const Pair& Offset() const { return fOffset; }
    void SetBands(const Box& top, const Box& bottom) {
        fTopBand = top;
        fBottomBand = bottom;
    }
    void SetRowHeight(int16_t height) { fRowHeight = height; }
    void SetMaximumScroll(int16_t maximum) { fMaximumScroll = maximum; }
    int16_t MaximumScroll() const { return fMaximumScroll; }
    int16_t RowHeight() const { return fRowHeight; }

    void DrawContent(MMSurface& surface) override;

private:
    void DrawRow(int16_t row, bool current);

    FontDropDown& fOwner;                 // owns this visual's molecule
    WinMMOffscreenSurface* fListSurface;  // the drop-down's
    Pair fOffset{0, 0};
    Box fTopBand{0, 0, 0, 0};
    Box fBottomBand{0, 0, 0, 0};
    int16_t fRowHeight = 1;
    int16_t fMaximumScroll = 0;
    int16_t fCurrentRow = -1;
};

// The face: the face surface drawn at the visual's box; hit over its box.
class StaticHotSpotVisual : public MMBoxVisual {
public:
    StaticHotSpotVisual(FontDropDown& owner, WinMMOffscreenSurface* faceSurface, const Box& box, int32_t layer);

    // Draws the row's name in its own face and closes the list.
    void ShowRow(int16_t row);
    void OpenList();

    void Invalidate() override { MMVisual::Invalidate(); }
    void DrawContent(MMSurface& surface) override;

private:
    FontDropDown& fOwner;
    WinMMOffscreenSurface* fFaceSurface; // the drop-down's
};

// The list's frame: the frame surface over the window.
class HighlightVisual : public MMBoxBasedVisual {
public:
    HighlightVisual(FontDropDown& owner, WinMMOffscreenSurface* frameSurface, const Box& box, int32_t layer);
    void DrawContent(MMSurface& surface) override;

private:
    FontDropDown& fOwner;
    WinMMOffscreenSurface* fFrameSurface; // the drop-down's
};

// --- Interpreters ------------------------------------------------------------------------------

// A press on the face opens the list.
class StaticHotSpotInterpreter : public MMStandardMouseInterpreter {
public:
    StaticHotSpotInterpreter(MMStage* stage, StaticHotSpotVisual* face);
    bool HandleEvent(const MMStageEvent& event) override;

private:
    StaticHotSpotVisual* fFace; // not owned
};

// The list area: the current row follows the mouse (at most every 80 ms);
// a release chooses the row under it.
class ListMouseInterpreter : public MMStandardMouseInterpreter {
public:
    ListMouseInterpreter(MMStage* stage, FontDropDown& owner, ListVisual* list);
    void MouseEntered() override;
    bool HandleEvent(const MMStageEvent& event) override;

private:
    FontDropDown& fOwner;
    ListVisual* fList; // not owned
    RestTimer fTimer;
    Pair fLastPoint{0, 0};
};

// A band above (direction 0) or below (1) the list: once the list was
// entered, resting on the band scrolls a row about every 80 ms; a release
// closes the list.
class ScrollInterpreter : public MMStandardMouseInterpreter {
public:
    static constexpr int16_t kUp = 0;
    static constexpr int16_t kDown = 1;

    ScrollInterpreter(MMStage* stage, FontDropDown& owner, ListVisual* list, int16_t direction);
    void MouseEntered() override;
    bool HandleEvent(const MMStageEvent& event) override;

private:
    ListVisual* fList; // not owned
    FontDropDown& fOwner;
    RestTimer fTimer;
    Pair fLastPoint{0, 0};
    int16_t fDirection;
};

// Under everything else: a release closes the list.
class OutsideInterpreter : public MMStandardMouseInterpreter {
public:
    OutsideInterpreter(MMStage* stage, FontDropDown& owner);
    bool HandleEvent(const MMStageEvent& event) override;

private:
    FontDropDown& fOwner;
};

// --- The drop-down -----------------------------------------------------------------------------

class FontDropDown {
public:
    // The scene event of a choice; the value is the row.
    static constexpr int32_t kFaceChosenEvent = 24;
    static constexpr int16_t kWidth = 150;
    static constexpr int32_t kRequestedFaceBytes = 82;
    // The stage the catcher and the lower band cover.
    static constexpr int32_t kStageWidth = 640;
    static constexpr int32_t kStageHeight = 480;
    // Layers of the parts.
    static constexpr int32_t kOutsideLayer = 10000;
    static constexpr int32_t kFaceLayer = 10001;
    static constexpr int32_t kListLayer = 10002;
    static constexpr int32_t kListAreaLayer = 10003;
    static constexpr int32_t kBandLayer = 10004;
    static constexpr int32_t kFrameLayer = 10005;
    // Scene command codes the list takes while open.
    static constexpr int32_t kChooseKey = 1005;
    static constexpr int32_t kChooseKey2 = 1006;
    static constexpr int32_t kUpKey = 1011;
    static constexpr int32_t kDownKey = 1012;
    // How long (ms) the mouse rests before the row follows or the list
    // scrolls.
    static constexpr int32_t kTrackInterval = kFontListTrackInterval;
    static const MMColor kRowColor;
    static const MMColor kCurrentRowColor;
    static const MMColor kTextColor;

    // Empty, not built, closed.
    FontDropDown(const Pair& position, int16_t maximumListHeight, BaseScene* scene);
    ~FontDropDown();
    FontDropDown(const FontDropDown&) = delete;
    FontDropDown& operator=(const FontDropDown&) = delete;

    // Enumerates the installed faces (the platform's, or the given report)
    // and builds every part with the face of that name shown (row 0 when no
    // face has it); the list is closed and nothing shown. True.
    bool Build(const char* faceName);
    bool Build(const char* faceName, const std::vector<plat::FontFamily>& reported);

    void ShowFace();
    // Hides the face and closes the list.
    void Hide();
    // When built: shows the list, its area, frame, bands and the catcher.
    void Open();
    void Close();
    // The row of exactly that name (letter case counts), else row 0: the
    // list scrolls to it and the face shows it.
    void SelectByName(const char* faceName);
    // While built and open: 1005, 1006 choose the current row; 1011 and
    // 1012 move up and down, scrolling at the list's ends. True when used.
    bool HandleKey(int32_t commandCode);

    // --- for the parts and the scene
    // The scene hears the row's choice.
    void NotifyChoice(int16_t row);
    // The name of a row ("" outside the list) and of the current row.
    const char* FaceName(int32_t row) const;
    const char* CurrentFaceName() const;
    const FontFaceEntry* Entry(int32_t row) const;
    // Draws the row's name on the face in its own face (no list change).
    void DrawFace(int16_t row);
    // The font of a face at the list's size and weight (null when it
    // cannot be made); the caller owns it.
    static std::unique_ptr<MMSystemFont> FaceFont(const char* faceName);

    bool IsBuilt() const { return fBuilt; }
    bool IsClosed() const { return fClosed; }
    bool IsMouseInList() const { return fMouseInList; }
    void SetMouseInList(bool in) { fMouseInList = in; }
    int16_t Count() const { return fCount; }
    int16_t RowHeight() const { return fRowHeight; }
    int16_t VisibleRows() const { return fVisibleRows; }
    const Pair& Position() const { return fPosition; }
    const char* RequestedFace() const { return fRequestedFace; }
    MMSystemFont* ListFont() const { return fListFont.get(); }
    ListVisual* List() const { return fListVisual; }
    StaticHotSpotVisual* Face() const { return fFaceVisual; }
    HighlightVisual* Frame() const { return fHighlightVisual; }
    MMBoxVisual* ListArea() const { return fListArea; }
    MMBoxVisual* BandAbove() const { return fBandAbove; }
    MMBoxVisual* BandBelow() const { return fBandBelow; }
    MMBoxVisual* OutsideCatcher() const { return fOutsideVisual; }
    WinMMOffscreenSurface* ListSurface() const { return fListSurface.Surface(); }
    WinMMOffscreenSurface* FaceSurface() const { return fFaceSurface.Surface(); }
    BaseScene* Scene() const { return fScene; }

private:
    bool BuildParts();
    // A molecule of the scene (owned here) showing the visual, with the
    // interpreter when given; null when it cannot be made.
    MMMolecule* AddPart(UUOwned<MMVisual> visual, UUOwned<MMStandardMouseInterpreter> interpreter);
    void SetListPartsVisible(bool visible);
    void DeleteParts();

    std::vector<FontFaceEntry> fEntries;
    int16_t fCount = 0;
    StaticHotSpotVisual* fFaceVisual = nullptr; // of its molecule
    MMBoxVisual* fOutsideVisual = nullptr;
    MMBoxVisual* fBandAbove = nullptr;
    MMBoxVisual* fBandBelow = nullptr;
    Pair fPosition;
    int16_t fWidth = kWidth;
    int16_t fRowHeight = 0;
    int16_t fMaximumListHeight;
    int16_t fVisibleRows = 0;
    bool fBuilt = false;
    bool fClosed = true;
    bool fMouseInList = false;
    int16_t fKeyRow = 0;
    char fRequestedFace[kRequestedFaceBytes] = {};
    BaseScene* fScene; // not owned
    ArtistAgent fListSurface;
    ListVisual* fListVisual = nullptr;
    ArtistAgent fFaceSurface;
    ArtistAgent fFrameSurface;
    HighlightVisual* fHighlightVisual = nullptr;
    MMBoxVisual* fListArea = nullptr;
    std::unique_ptr<MMSystemFont> fListFont;
    // The parts' molecules, made in this order and deleted in reverse.
    std::vector<MMMolecule*> fMolecules;
    MMMolecule* fFaceMolecule = nullptr;
};

} // namespace zibs
