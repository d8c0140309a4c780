#pragma once
// Edition Tavik's font drop-down on the first-generation engine (the twin of
// zibs/design/FontDropDown.h; names, sorting, shortening, the window's
// geometry, scrolling, keys and the rest timer follow
// zibs/design/FontListRules.h): a face that shows the chosen font's name in
// that font, and below it, after a press on the face, the list of the
// installed outline faces, each row in the list font and the current row in
// its own face. Resting the mouse above or below the list scrolls it a row
// about every 80 ms; releasing the button over a row chooses it, anywhere
// else closes the list. While the list is open the scene's keys move
// through it (1009 up, 1010 down) and choose (1011, 1012).
//
// Drawn on 8-bit artists in palette indices: the list's rows on 172, the
// current row on 158, the list's text in 10, the face's text in 2, the face
// and the frame on index 0 (transparent), the frame's lines in 239 and 170.
// Every part is 165 wide.
//
// A choice reaches the scene as its event 25 (kFaceChosenEvent) with the
// chosen row as the value (BaseScene::HandleEvent); the face name is
// FaceName (row) (or CurrentFaceName).
//
// Installed faces (EnumerateFonts): the outline faces the platform reports,
// '@' names included, within optional height limits, sorted by their first
// 32 bytes (faces equal there keep the platform's order).
//
// Threads: the main loop's thread. Ownership: the drop-down owns its
// entries, artists, font and visuals (each visual its interpreter); the
// visuals stand in the scene's enclosure while the drop-down lives, so the
// drop-down must go before the scene stops. The scene is not owned.

#include "platform/FontList.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMBoxVisuals.h"
#include "tavik/engine/MMFont.h"
#include "tavik/engine/MMMouseInterpreter.h"
#include "zibs/design/FontListRules.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavik {

class BaseScene;
class FontDropDown;

// One installed face.
struct FontFaceEntry {
    char faceName[zibs::kFaceNameBytes] = {}; // NUL-terminated, at most 31 bytes
    int16_t minimumHeight = 1;                // the requested minimum (1: none)
    int16_t maximumHeight = 32767;            // the requested maximum (32767: none)
};

// Appends the installed outline faces (the platform's list, or the given
// report) within the limits (zibs::ListedFaces, '@' names kept), sorts the
// list and answers its count.
int16_t EnumerateFonts(std::vector<FontFaceEntry>& entries, int16_t minimumHeight, int16_t maximumHeight);
int16_t EnumerateFonts(std::vector<FontFaceEntry>& entries, int16_t minimumHeight, int16_t maximumHeight,
                       const std::vector<plat::FontFamily>& reported);

// The text as it fits the artist's width drawn at x in the style's font and
// alignment (zibs::ShortenText).
std::string ShortenToFit(MMArtist& artist, const std::string& text, int16_t x, const MMTextStyle& style);

// --- Visuals -----------------------------------------------------------------------------------

// The list's rows in a window: the list artist copied scrolled by the
// offset, clipped to the window.
class ListVisual : public MMBoxBasedVisual {
public:
    ListVisual(FontDropDown& owner, MMArtist* listSurface, const MMShortBox& window, int32_t layer);

    // Redraws the current row plain and the new one on the current row's
    // colour in its own face; the row becomes current.
    void SetCurrent(int16_t row);
    void ScrollUp();
    void ScrollDown();
    void ScrollTo(int16_t row);
    int16_t RowAt(MMShortPoint point) const;
    int16_t VisibleRow(int16_t row) const;
    void SetCurrentAt(MMShortPoint point);
    // The face shows the row under the point (closing the list), and the
    // scene hears the current row.
    void ChooseAt(MMShortPoint point);
    void ChooseCurrent();
    int16_t GetCurrent() const { return fCurrentRow; }

    void SetOffset(MMShortPoint offset);
    MMShortPoint Offset() const { return fOffset; }
    void SetBands(const MMShortBox& top, const MMShortBox& bottom) {
        fTopBand = top;
        fBottomBand = bottom;
    }
    void SetRowHeight(int16_t height) { fRowHeight = height; }
    void SetMaximumScroll(int16_t maximum) { fMaximumScroll = maximum; }
    int16_t MaximumScroll() const { return fMaximumScroll; }
    int16_t RowHeight() const { return fRowHeight; }

protected:
    void DrawContent(MMArtist& artist) override;

private:
    void DrawRow(int16_t row, bool current);

    FontDropDown& fOwner;
    MMArtist* fListSurface; // the drop-down's
    MMShortPoint fOffset{};
    MMShortBox fTopBand{};
    MMShortBox fBottomBand{};
    int16_t fRowHeight = 1;
    int16_t fMaximumScroll = 0;
    int16_t fCurrentRow = -1;
};

// The face: the face artist drawn over its box (index 0 transparent).
class StaticHotSpotVisual : public MMBoxVisual {
public:
    StaticHotSpotVisual(FontDropDown& owner, MMArtist* faceSurface, const MMShortBox& box, int32_t layer);

    // Draws the row's name in its own face and closes the list.
    void ShowRow(int16_t row);
    void OpenList();

protected:
    void DrawContent(MMArtist& artist) override;

private:
    FontDropDown& fOwner;
    MMArtist* fFaceSurface; // the drop-down's
};

// The list's frame: the frame artist over the window (index 0 transparent).
class HighlightVisual : public MMBoxBasedVisual {
public:
    HighlightVisual(MMArtist* frameSurface, const MMShortBox& box, int32_t layer);

protected:
    void DrawContent(MMArtist& artist) override;

private:
    MMArtist* fFrameSurface; // the drop-down's
};

// --- Interpreters ------------------------------------------------------------------------------

// A press on the face opens the list.
class StaticHotSpotInterpreter : public MMMouseInterpreter {
public:
    explicit StaticHotSpotInterpreter(StaticHotSpotVisual* face);
    bool HandleEvent(const MMMouseEvent& event) override;

private:
    StaticHotSpotVisual* fFace; // not owned
};

// The list area: the current row follows the mouse (at most every 80 ms);
// a release chooses the row under it.
class ListMouseInterpreter : public MMMouseInterpreter {
public:
    ListMouseInterpreter(FontDropDown& owner, ListVisual* list);
    // The mouse entered: the clock starts again.
    void ShowCursor() override;
    bool HandleEvent(const MMMouseEvent& event) override;

private:
    FontDropDown& fOwner;
    ListVisual* fList; // not owned
    zibs::RestTimer fTimer;
    MMShortPoint fLastPoint{};
};

// A band above (direction 0) or below (1) the list: once the list was
// entered, resting on the band scrolls a row about every 80 ms; a release
// closes the list.
class ScrollInterpreter : public MMMouseInterpreter {
public:
    static constexpr int16_t kUp = 0;
    static constexpr int16_t kDown = 1;

    ScrollInterpreter(FontDropDown& owner, ListVisual* list, int16_t direction);
    void ShowCursor() override;
    bool HandleEvent(const MMMouseEvent& event) override;

private:
    ListVisual* fList; // not owned
    FontDropDown& fOwner;
    zibs::RestTimer fTimer;
    MMShortPoint fLastPoint{};
    int16_t fDirection;
};

// Under everything else: a release closes the list.
class OutsideInterpreter : public MMMouseInterpreter {
public:
    explicit OutsideInterpreter(FontDropDown& owner);
    bool HandleEvent(const MMMouseEvent& event) override;

private:
    FontDropDown& fOwner;
};

// --- The drop-down -----------------------------------------------------------------------------

class FontDropDown {
public:
    static constexpr int32_t kFaceChosenEvent = 25;
    static constexpr int16_t kWidth = 165;
    // The face visual's box is narrower than its artist.
    static constexpr int16_t kFaceBoxWidth = 155;
    static constexpr int32_t kRequestedFaceBytes = 82;
    static constexpr int32_t kStageWidth = 640;
    static constexpr int32_t kStageHeight = 480;
    // Layers of the parts.
    static constexpr int32_t kFaceLayer = 10000;
    static constexpr int32_t kListLayer = 10000;
    static constexpr int32_t kListAreaLayer = 10001;
    static constexpr int32_t kBandLayer = 10005;
    static constexpr int32_t kOutsideLayer = 10000;
    static constexpr int32_t kFrameLayer = 10006;
    // Palette indices.
    static constexpr uint8_t kRowColor = 172;
    static constexpr uint8_t kCurrentRowColor = 158;
    static constexpr uint8_t kListTextColor = 10;
    static constexpr uint8_t kFaceTextColor = 2;
    static constexpr uint8_t kClearColor = 0;
    static constexpr uint8_t kLightFrameColor = 239;
    static constexpr uint8_t kDarkFrameColor = 170;
    // Scene command codes the list takes while open.
    static constexpr int32_t kUpKey = 1009;
    static constexpr int32_t kDownKey = 1010;
    static constexpr int32_t kChooseKey = 1011;
    static constexpr int32_t kChooseKey2 = 1012;

    // Empty, not built, closed.
    FontDropDown(MMShortPoint position, int16_t maximumListHeight, BaseScene* scene);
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
    // While built and open: 1009 and 1010 move up and down, scrolling at the
    // list's ends; 1011 and 1012 choose the current row. True when used.
    bool HandleKey(int32_t commandCode);

    // --- for the parts and the scene
    void NotifyChoice(int16_t row);
    const char* FaceName(int32_t row) const;
    const char* CurrentFaceName() const;
    const FontFaceEntry* Entry(int32_t row) const;
    // Draws the row's name on the face in its own face (no list change).
    void DrawFace(int16_t row);
    // The font of a face at the list's size and weight.
    static std::unique_ptr<MMSystemFont> FaceFont(const char* faceName);
    // The stage clock the interpreters time rests by (ms).
    static int32_t Now();

    bool IsBuilt() const { return fBuilt; }
    bool IsClosed() const { return fClosed; }
    bool IsMouseInList() const { return fMouseInList; }
    void SetMouseInList(bool in) { fMouseInList = in; }
    int16_t Count() const { return fCount; }
    int16_t RowHeight() const { return fRowHeight; }
    int16_t VisibleRows() const { return fVisibleRows; }
    MMShortPoint Position() const { return fPosition; }
    const char* RequestedFace() const { return fRequestedFace; }
    MMSystemFont* ListFont() const { return fListFont.get(); }
    ListVisual* List() const { return fListVisual.get(); }
    StaticHotSpotVisual* Face() const { return fFaceVisual.get(); }
    HighlightVisual* Frame() const { return fHighlightVisual.get(); }
    MMBoxVisual* ListArea() const { return fListArea.get(); }
    MMBoxVisual* BandAbove() const { return fBandAbove.get(); }
    MMBoxVisual* BandBelow() const { return fBandBelow.get(); }
    MMBoxVisual* OutsideCatcher() const { return fOutsideVisual.get(); }
    MMArtist* ListSurface() const { return fListSurface.get(); }
    MMArtist* FaceSurface() const { return fFaceSurface.get(); }

private:
    void BuildParts();
    // Places the visual in the scene's enclosure, hidden.
    void Place(MMVisual* visual);
    void SetListPartsVisible(bool visible);
    void DeleteParts();
    std::unique_ptr<MMArtist> NewArtist(int32_t width, int32_t height) const;

    std::vector<FontFaceEntry> fEntries;
    int16_t fCount = 0;
    std::unique_ptr<StaticHotSpotVisual> fFaceVisual;
    std::unique_ptr<MMBoxVisual> fOutsideVisual;
    std::unique_ptr<MMBoxVisual> fBandAbove;
    std::unique_ptr<MMBoxVisual> fBandBelow;
    MMShortPoint fPosition;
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
    std::unique_ptr<MMArtist> fListSurface;
    std::unique_ptr<ListVisual> fListVisual;
    std::unique_ptr<MMArtist> fFaceSurface;
    std::unique_ptr<MMArtist> fFrameSurface;
    std::unique_ptr<HighlightVisual> fHighlightVisual;
    std::unique_ptr<MMBoxVisual> fListArea;
    std::unique_ptr<MMSystemFont> fListFont;
    // The enclosure the parts stand in (the scene's at Build).
    MMVisualEnclosure* fEnclosure = nullptr;
    std::vector<MMVisual*> fPlaced;
};

} // namespace tavik
