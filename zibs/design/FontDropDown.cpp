/*
 * Builds a font menu from stage visuals: a face showing the chosen font and a list that opens
 * below it. Build sorts the faces, measures a row, renders the names onto a tall off-screen
 * surface and adds the parts to the scene as molecules, hiding all but the face. A press on the
 * face opens the list; moving the mouse highlights rows or scrolls through the bands. A release on
 * the list, or a choosing key, redraws the face, closes the list and reports the row to the scene.
 * The entries, row height and scroll offset are shared by these paths.
 */
#include "zibs/design/FontDropDown.h"

#include "engine/MMBitmap.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMFont.h"
#include "engine/MMImageDescription.h"
#include "engine/MMMolecule.h"
#include "engine/MMSurface.h"
#include "platform/Font.h"
#include "zibs/scenes/BaseScene.h"
#include "zibs/scenes/SceneServices.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zibs {

const MMColor FontDropDown::kRowColor = MMColor::MMColorFromRGB(93, 146, 49);
const MMColor FontDropDown::kCurrentRowColor = MMColor::MMColorFromRGB(142, 219, 79);
const MMColor FontDropDown::kTextColor = MMColor::MMColorFromRGB(0, 0, 0);

namespace {

constexpr char kListFace[] = "Arial";
// Serves both the list font and each face's own font. The row height is measured from the list
// font alone and used for the rows of either kind.
constexpr int16_t kFontSize = 14;
constexpr int32_t kTextInset = 3;
constexpr int32_t kFrameWidth = 2;
// Positions in the application's palette for the frame's two tones. PaletteColor does not check
// its index, so they must stay within 0 to 255.
constexpr int16_t kLightFrameIndex = 239;
constexpr int16_t kDarkFrameIndex = 170;

// A colour of the application's palette; the fallback when there is none.
MMColor PaletteColor(int16_t index, const MMColor& fallback) {
    const MMPalette256* palette = CurrentSceneServices().ApplicationPalette();
    if (palette == nullptr) return fallback;
    const MMRGB& e = palette->fEntries[static_cast<size_t>(index)];
    return MMColor::MMColorFromRGB(e.fRed, e.fGreen, e.fBlue);
}

// Draws a line of text with the top of its cell at `top`.
void DrawTopText(MMSurface& surface, const std::string& text, int32_t x, int32_t top, MMTextAttributes attributes) {
    if (attributes.fFont == nullptr || text.empty()) return;
    surface.SetFont(attributes.fFont);
    // The font is selected just to read its ascent, which turns the cell's top into the height
    // passed for drawing: a top of 24 and an ascent of 13 give 37. The attributes are a copy, so
    // the caller's anchor is untouched.
    const int32_t ascent = surface.FontAscent();
    surface.ReleaseFont();
    attributes.fVerticalAnchor = 0;
    surface.DrawStyledText(text.c_str(), x, top + ascent, attributes);
}

// Fills a box opaquely (the surfaces start clear).
void FillOpaque(MMSurface& surface, const UUBox& box, const MMColor& color) {
    // A pixel's fourth byte holds transparency here, 0 being opaque, so the second call is what
    // makes the box solid.
    surface.FillBox(box, color);
    MMFillAlpha(surface, box, 0);
}

// Black text on a clear surface: the text is drawn black on white on a
// scratch surface, and each pixel's grey becomes the transparency of a black
// pixel, so that the edges stay smooth over whatever lies below.
void DrawTopTextOnClear(MMSurface& surface, const std::string& text, int32_t x, int32_t top,
                        const MMTextAttributes& attributes) {
    const UUBox bounds = surface.Bounds();
    ArtistAgent scratch;
    WinMMOffscreenSurface* white =
        scratch.CreateSurfaceFilled(Size(bounds.Width(), bounds.Height()), MMColor::MMColorFromRGB(255, 255, 255));
    if (white == nullptr) return;
    MMTextAttributes black = attributes;
    black.fColor = MMColor::MMColorFromRGB(0, 0, 0);
    // The scratch surface starts at (0,0), so the target's own corner is subtracted.
    DrawTopText(*white, text, x - bounds.fLeft, top - bounds.fTop, black);
    MMBitmap from;
    MMBitmap to;
    if (!white->GetBitmap(from) || !surface.GetBitmap(to) || from.fPixelBase == nullptr || to.fPixelBase == nullptr)
        return;
    MMSurfaceUse use(surface);
    for (int32_t y = 0; y < bounds.Height(); ++y) {
        for (int32_t i = 0; i < bounds.Width(); ++i) {
            const uint8_t* p = from.PixelAddress(from.fBounds.fLeft + i, from.fBounds.fTop + y);
            // Black text on white makes the grey a measure of coverage: the inside of a stroke
            // gives 0, fully opaque, and an edge pixel of 90, 120 and 150 gives a transparency of
            // 120.
            const int grey = (p[0] + p[1] + p[2]) / 3;
            // Untouched white is skipped, which keeps the colour of whatever the target already
            // holds there.
            if (grey >= 255) continue;
            uint8_t* q = to.PixelAddress(to.fBounds.fLeft + i, to.fBounds.fTop + y);
            q[0] = q[1] = q[2] = 0;
            // Taking the smaller value means that a pixel can become more opaque but never
            // clearer.
            q[3] = static_cast<uint8_t>(std::min<int>(q[3], grey));
        }
    }
}

} // namespace

// --- Faces ---------------------------------------------------------------------------------------

int16_t EnumerateFonts(std::vector<FontFaceEntry>& entries, int16_t minimumHeight, int16_t maximumHeight) {
    return EnumerateFonts(entries, minimumHeight, maximumHeight, plat::FontFamilies());
}

// Appends to the entries, sorts the whole vector and returns its full size, so a caller that wants
// just this enumeration clears it first, as Build does. A height of zero or less means no limit
// and is stored as 1 or 32767.
int16_t EnumerateFonts(std::vector<FontFaceEntry>& entries, int16_t minimumHeight, int16_t maximumHeight,
                       const std::vector<plat::FontFamily>& reported) {
    // The first report of a face is the Western one where there is one.
    for (const plat::FontFamily* listed : ListedFaces(reported, minimumHeight, maximumHeight, true)) {
        const plat::FontFamily& family = *listed;
        // Rows are 16-bit numbers throughout, and the returned count must fit one too.
        if (entries.size() >= 32767) break;
        FontFaceEntry entry;
        CopyFaceName(entry.faceName, sizeof entry.faceName, family.face.c_str());
        entry.minimumHeight = minimumHeight > 0 ? minimumHeight : 1;
        entry.maximumHeight = maximumHeight > 0 ? maximumHeight : 32767;
        entry.pitchAndFamily = family.pitchAndFamily;
        entry.charSet = family.charSet;
        entries.push_back(entry);
    }
    SortFaceEntries(entries);
    return static_cast<int16_t>(entries.size());
}

std::string ShortenToFit(MMSurface& surface, const std::string& text, int32_t x,
                         const MMTextAttributes& attributes) {
    const int32_t width = surface.Bounds().Width();
    auto fits = [&](const std::string& t) {
        const UUBox box = surface.MeasureText(t.c_str(), x, 0, attributes);
        // Both sides are tested because x may be the text's centre. On a surface 150 wide, a name
        // of 170 centred at 75 would run from -10 to 160 and fail; one of 140 starting at 3 ends
        // at 143 and fits.
        return box.fLeft >= 0 && box.fRight <= width;
    };
    return ShortenText(text, fits);
}

// --- ListVisual ----------------------------------------------------------------------------------

ListVisual::ListVisual(FontDropDown& owner, WinMMOffscreenSurface* listSurface, const Box& window, int32_t layer)
    : MMBoxBasedVisual(window, layer), fOwner(owner), fListSurface(listSurface) {}

ListVisual::~ListVisual() = default;

// Repaints one row on the off-screen list, not on the stage, so the caller must invalidate. A row
// outside the entries is ignored, which lets SetCurrent pass on whatever it held before.
void ListVisual::DrawRow(int16_t row, bool current) {
    if (fListSurface == nullptr || fOwner.Entry(row) == nullptr) return;
    const UUBox bounds = fListSurface->Bounds();
    // With a row height of 21, row 4 covers 84 up to 105, and its text starts at 87. The fill
    // wipes the old name first.
    const int32_t top = row * fRowHeight;
    FillOpaque(*fListSurface, UUBox(bounds.fLeft, top, bounds.fRight, top + fRowHeight),
               current ? FontDropDown::kCurrentRowColor : FontDropDown::kRowColor);
    // Declared outside the branch because the attributes hold a bare pointer to the font until the
    // name is drawn.
    std::unique_ptr<MMSystemFont> ownFace;
    MMTextAttributes attributes;
    attributes.fColor = FontDropDown::kTextColor;
    if (current) {
        ownFace = FontDropDown::FaceFont(fOwner.FaceName(row));
        attributes.fFont = ownFace.get();
    } else {
        attributes.fFont = fOwner.ListFont();
    }
    if (attributes.fFont == nullptr) return;
    const std::string name = ShortenToFit(*fListSurface, fOwner.FaceName(row), kTextInset, attributes);
    DrawTopText(*fListSurface, name, kTextInset, top + kTextInset, attributes);
}

// Just two rows are repainted: the old one returns to the list font and the plain colour, the new
// one gets its own face and the bright colour. The new row is drawn even when unchanged, since
// ScrollTo may name the row that is already current before it was ever highlighted.
void ListVisual::SetCurrent(int16_t row) {
    if (row != fCurrentRow) {
        DrawRow(fCurrentRow, false);
        fCurrentRow = row;
    }
    DrawRow(row, true);
    Invalidate();
}

void ListVisual::SetOffset(const Pair& offset) {
    Invalidate();
    fOffset = offset;
    Invalidate();
}

void ListVisual::ScrollUp() {
    // The helper returns the new offset and whether it differs, so a list already at its limit is
    // not redrawn.
    const auto [y, moved] = FontListScrolledUp(fOffset.fY, fRowHeight);
    fOffset.fY = static_cast<int16_t>(y);
    if (moved) Invalidate();
}

void ListVisual::ScrollDown() {
    const auto [y, moved] = FontListScrolledDown(fOffset.fY, fRowHeight, fMaximumScroll);
    fOffset.fY = static_cast<int16_t>(y);
    if (moved) Invalidate();
}

void ListVisual::ScrollTo(int16_t row) {
    // The result depends on the owner's visible rows and on this visual's row height and maximum
    // scroll, so BuildParts sets all three before its first call.
    const int32_t y = FontListOffsetFor(row, fOwner.VisibleRows(), fRowHeight, fMaximumScroll);
    SetOffset(Pair(0, static_cast<int16_t>(y)));
    SetCurrent(row);
}

int16_t ListVisual::RowAt(const Pair& point) const {
    return static_cast<int16_t>(FontListRowAt(point.fY, Position().fY, fOffset.fY, fRowHeight, fOwner.Count()));
}

int16_t ListVisual::VisibleRow(int16_t row) const {
    return static_cast<int16_t>(FontListVisibleRow(row, fOffset.fY, fRowHeight));
}

void ListVisual::SetCurrentAt(const Pair& point) { SetCurrent(RowAt(point)); }

// The face shows the row under the point, but the scene is told fCurrentRow. SetCurrentAt must
// therefore have run with the same point, as ListMouseInterpreter does on a release.
void ListVisual::ChooseAt(const Pair& point) {
    const int16_t row = RowAt(point);
    if (StaticHotSpotVisual* face = fOwner.Face()) face->ShowRow(row);
    fOwner.NotifyChoice(fCurrentRow);
}

void ListVisual::ChooseCurrent() {
    if (StaticHotSpotVisual* face = fOwner.Face()) face->ShowRow(fCurrentRow);
    fOwner.NotifyChoice(fCurrentRow);
}

void ListVisual::DrawContent(MMSurface& surface) {
    if (fListSurface == nullptr) return;
    MMBitmap pixels;
    if (!fListSurface->GetBitmap(pixels)) return;
    const UUBox box = Bounds();
    // The whole list is drawn shifted by the offset, so scrolling needs no repainting of rows.
    // Offsets run downwards from zero: at -42 with rows of 21, row 2 stands at the window's top.
    MMBlitBitmapAt(surface, pixels, Pair(box.fLeft + fOffset.fX, box.fTop + fOffset.fY), kMMTransferBlend);
}

// --- StaticHotSpotVisual and HighlightVisual -------------------------------------------------------

StaticHotSpotVisual::StaticHotSpotVisual(FontDropDown& owner, WinMMOffscreenSurface* faceSurface, const Box& box,
                                         int32_t layer)
    : MMBoxVisual(box, layer), fOwner(owner), fFaceSurface(faceSurface) {}

// Closes the list as well, so ChooseAt and ChooseCurrent reach the scene with the list already
// hidden.
void StaticHotSpotVisual::ShowRow(int16_t row) {
    fOwner.DrawFace(row);
    Invalidate();
    fOwner.Close();
}

void StaticHotSpotVisual::OpenList() { fOwner.Open(); }

void StaticHotSpotVisual::DrawContent(MMSurface& surface) {
    MMBitmap pixels;
    if (fFaceSurface == nullptr || !fFaceSurface->GetBitmap(pixels)) return;
    MMBlitBitmapAt(surface, pixels, Position(), kMMTransferBlend);
}

HighlightVisual::HighlightVisual(FontDropDown& owner, WinMMOffscreenSurface* frameSurface, const Box& box,
                                 int32_t layer)
    : MMBoxBasedVisual(box, layer), fOwner(owner), fFrameSurface(frameSurface) {}

void HighlightVisual::DrawContent(MMSurface& surface) {
    MMBitmap pixels;
    if (fFrameSurface == nullptr || !fFrameSurface->GetBitmap(pixels)) return;
    MMBlitBitmapAt(surface, pixels, Position(), kMMTransferBlend);
}

// --- Interpreters --------------------------------------------------------------------------------

namespace {

bool IsRelease(const MMStageEvent& event) { return (event.MouseFlags() & MMStageEvent::kButtonReleased) != 0; }
bool IsPress(const MMStageEvent& event) { return (event.MouseFlags() & MMStageEvent::kButtonPressed) != 0; }
Pair PointOf(const MMStageEvent& event) {
    return Pair(static_cast<int16_t>(event.fPoint.x), static_cast<int16_t>(event.fPoint.y));
}

} // namespace

StaticHotSpotInterpreter::StaticHotSpotInterpreter(MMStage* stage, StaticHotSpotVisual* face)
    : MMStandardMouseInterpreter(stage, UUOwned<MMCommand>(), nullptr), fFace(face) {}

bool StaticHotSpotInterpreter::HandleEvent(const MMStageEvent& event) {
    // Opening happens on the press, so the user can hold the button, slide to a row and let go
    // there.
    if (event.fKind == MMStageEvent::kMouse && IsPress(event) && fFace != nullptr) fFace->OpenList();
    return false;
}

ListMouseInterpreter::ListMouseInterpreter(MMStage* stage, FontDropDown& owner, ListVisual* list)
    : MMStandardMouseInterpreter(stage, UUOwned<MMCommand>(), nullptr), fOwner(owner), fList(list) {}

void ListMouseInterpreter::MouseEntered() {
    MMStandardMouseInterpreter::MouseEntered();
    fTimer.Reset();
    fLastPoint = Pair(0, 0);
    // Arms the scroll bands, which do nothing until the mouse has been in the list.
    fOwner.SetMouseInList(true);
}

bool ListMouseInterpreter::HandleEvent(const MMStageEvent& event) {
    if (event.fKind != MMStageEvent::kMouse || fList == nullptr) return false;
    const Pair point = PointOf(event);
    if (IsRelease(event)) {
        // The release uses its own point, so the choice is right even if the timer had held back
        // the last highlight. The scene's handler runs inside ChooseAt and fOwner is used after
        // it, so that handler must not delete the drop-down.
        fList->SetCurrentAt(point);
        fList->ChooseAt(point);
        fOwner.SetMouseInList(false);
        return false;
    }
    if (!fTimer.Sample(event.fStageTime)) return false;
    if (point == fLastPoint) return false;
    fLastPoint = point;
    // Each new highlight builds a font and repaints rows, so the timer limits how often it follows
    // the mouse.
    if (fTimer.Due()) fList->SetCurrentAt(point);
    return false;
}

ScrollInterpreter::ScrollInterpreter(MMStage* stage, FontDropDown& owner, ListVisual* list, int16_t direction)
    : MMStandardMouseInterpreter(stage, UUOwned<MMCommand>(), nullptr), fList(list), fOwner(owner),
      fDirection(direction) {}

void ScrollInterpreter::MouseEntered() {
    MMStandardMouseInterpreter::MouseEntered();
    fTimer.ForgetLast();
}

bool ScrollInterpreter::HandleEvent(const MMStageEvent& event) {
    if (event.fKind != MMStageEvent::kMouse) return false;
    if (IsRelease(event)) {
        // Letting go over a band closes the list without a choice.
        fOwner.Close();
        fOwner.SetMouseInList(false);
        return false;
    }
    // The upper band also covers the place of the face, where the opening press happens. Without
    // this test the list would scroll before the mouse had reached it.
    if (!fOwner.IsMouseInList() || fList == nullptr) return false;
    if (!fTimer.Sample(event.fStageTime)) return false;
    fLastPoint = PointOf(event);
    // Unlike in the list, a repeated point is not skipped, so a resting mouse goes on scrolling
    // for as long as mouse events arrive.
    if (fTimer.Due()) {
        if (fDirection == kUp) fList->ScrollUp();
        else fList->ScrollDown();
    }
    return false;
}

OutsideInterpreter::OutsideInterpreter(MMStage* stage, FontDropDown& owner)
    : MMStandardMouseInterpreter(stage, UUOwned<MMCommand>(), nullptr), fOwner(owner) {}

bool OutsideInterpreter::HandleEvent(const MMStageEvent& event) {
    // Reacts to the release alone; a press outside the list does nothing by itself.
    if (event.fKind == MMStageEvent::kMouse && IsRelease(event)) fOwner.Close();
    return false;
}

// --- FontDropDown --------------------------------------------------------------------------------

FontDropDown::FontDropDown(const Pair& position, int16_t maximumListHeight, BaseScene* scene)
    : fPosition(position), fMaximumListHeight(maximumListHeight), fScene(scene) {}

FontDropDown::~FontDropDown() { DeleteParts(); }

void FontDropDown::DeleteParts() {
    // Each molecule deletes its interpreter, then takes its visual out of the
    // enclosure and deletes it; the surfaces they draw go afterwards.
    for (auto it = fMolecules.rbegin(); it != fMolecules.rend(); ++it) {
        (*it)->SetOwnedByScene(1);
        delete *it;
    }
    // The pointers cleared below referred to visuals that went with their molecules. Build calls
    // this on a living object, and a part that then fails to be made must read as null.
    fMolecules.clear();
    fFaceMolecule = nullptr;
    fFaceVisual = nullptr;
    fOutsideVisual = nullptr;
    fBandAbove = nullptr;
    fBandBelow = nullptr;
    fListVisual = nullptr;
    fHighlightVisual = nullptr;
    fListArea = nullptr;
    fListSurface.Release();
    fFaceSurface.Release();
    fFrameSurface.Release();
}

// Makes a new font at each call, owned by the caller; it may be null when memory runs out. A null
// name is treated as an empty one.
std::unique_ptr<MMSystemFont> FontDropDown::FaceFont(const char* faceName) {
    return std::unique_ptr<MMSystemFont>(new (std::nothrow) MMSystemFont(
        faceName != nullptr ? faceName : "", kFontSize, MMSystemFont::kWeightBold, false, false));
}

// Null for a row outside the list, including the -1 that CurrentFaceName passes when there is no
// list; FaceName turns that into an empty string. The pointers lead into fEntries, so they last
// only until the next Build.
const FontFaceEntry* FontDropDown::Entry(int32_t row) const {
    if (row < 0 || row >= static_cast<int32_t>(fEntries.size())) return nullptr;
    return &fEntries[static_cast<size_t>(row)];
}

const char* FontDropDown::FaceName(int32_t row) const {
    const FontFaceEntry* entry = Entry(row);
    return entry != nullptr ? entry->faceName : "";
}

const char* FontDropDown::CurrentFaceName() const {
    return FaceName(fListVisual != nullptr ? fListVisual->GetCurrent() : -1);
}

// Returns null without a scene or a visual, or when the molecule cannot be made. Callers store a
// visual's bare pointer only after a non-null result, because nothing else keeps the visual alive.
MMMolecule* FontDropDown::AddPart(UUOwned<MMVisual> visual, UUOwned<MMStandardMouseInterpreter> interpreter) {
    if (!visual.IsSet() || fScene == nullptr) return nullptr;
    MMMolecule* molecule = nullptr;
    if (interpreter.IsSet()) molecule = new (std::nothrow) MMMouseVisualMolecule(fScene, interpreter, visual);
    else molecule = new (std::nothrow) MMVisualMolecule(fScene, visual);
    if (molecule == nullptr) return nullptr;
    // The drop-down keeps the ownership and deletes the molecules itself in DeleteParts.
    molecule->SetOwnedByScene(0);
    fMolecules.push_back(molecule);
    return molecule;
}

bool FontDropDown::Build(const char* faceName) { return Build(faceName, plat::FontFamilies()); }

bool FontDropDown::Build(const char* faceName, const std::vector<plat::FontFamily>& reported) {
    DeleteParts();
    // Stays false if a step below returns early, and Open and HandleKey then do nothing. The
    // return value is true in those cases too, so it does not tell whether the parts exist.
    fBuilt = false;
    // 1.
    fEntries.clear();
    fCount = EnumerateFonts(fEntries, 0, 0, reported);
    CopyFaceName(fRequestedFace, sizeof fRequestedFace, faceName);
    fListFont.reset(new (std::nothrow) MMSystemFont(kListFace, kFontSize, MMSystemFont::kWeightBold, false, false));
    if (fListFont == nullptr) return true;
    // 2. The row height, measured on a scratch surface.
    {
        ArtistAgent scratch;
        WinMMOffscreenSurface* surface = scratch.CreateSurface(Size(10, 10));
        if (surface == nullptr) return true;
        surface->SetFont(fListFont.get());
        // The 5 spare pixels are the inset of 3 above the text and 2 below it: an ascent of 13 and
        // a descent of 3 give a row of 21.
        fRowHeight = static_cast<int16_t>(fListFont->TextAscent() + fListFont->Descent() + 5);
        surface->ReleaseFont();
    }
    // The list's height, its scrolling and its geometry are all worked out from this value, so it
    // must be at least 1.
    if (fRowHeight <= 0) fRowHeight = 1;
    // Scroll offsets are 16-bit stage units: a list taller than that keeps
    // only the rows that fit.
    const int32_t maximumRows = MaximumFontListRows(fRowHeight);
    if (fCount > maximumRows) {
        fCount = static_cast<int16_t>(maximumRows);
        // The entries are already sorted, so the names cut off are the last ones. The count and
        // the vector must stay equal, as Entry checks the vector while the loops run to fCount.
        fEntries.resize(static_cast<size_t>(fCount));
    }
    BuildParts();
    // 12.
    fBuilt = true;
    Close();
    return true;
}

bool FontDropDown::BuildParts() {
    MMStage* stage = fScene != nullptr ? fScene->Stage() : nullptr;
    // 3.
    int16_t requested = 0;
    // The comparison is exact, including case. A face that is not found, or was cut from the list,
    // leaves row 0 selected.
    for (int16_t i = 0; i < fCount; ++i) {
        if (std::strcmp(fEntries[static_cast<size_t>(i)].faceName, fRequestedFace) == 0) {
            requested = i;
            break;
        }
    }
    // 4. The face.
    if (fFaceSurface.CreateSurface(Size(fWidth, fRowHeight)) != nullptr) {
        auto* face = new (std::nothrow) StaticHotSpotVisual(
            *this, fFaceSurface.Surface(), Box(fPosition.fX, fPosition.fY, fPosition.fX + fWidth,
                                               fPosition.fY + fRowHeight),
            kFaceLayer);
        UUOwned<MMVisual> visual(face);
        UUOwned<MMStandardMouseInterpreter> interpreter(new (std::nothrow) StaticHotSpotInterpreter(stage, face));
        fFaceMolecule = AddPart(visual, interpreter);
        if (fFaceMolecule != nullptr) {
            // Stored before DrawFace, which invalidates the face through this pointer.
            fFaceVisual = face;
            DrawFace(requested);
        }
    }
    // 5. The list surface.
    const int32_t listHeight = int32_t{fRowHeight} * fCount;
    // With no rows there is no surface; ListVisual accepts null and draws nothing.
    WinMMOffscreenSurface* list = listHeight > 0 ? fListSurface.CreateSurface(Size(fWidth, listHeight)) : nullptr;
    if (list != nullptr) {
        FillOpaque(*list, list->Bounds(), kRowColor);
        MMTextAttributes attributes;
        attributes.fFont = fListFont.get();
        attributes.fColor = kTextColor;
        // Every name is drawn once in the list font. Later changes go through DrawRow, which
        // touches single rows.
        for (int16_t row = 0; row < fCount; ++row) {
            const std::string name = ShortenToFit(*list, FaceName(row), kTextInset, attributes);
            DrawTopText(*list, name, kTextInset, kTextInset + row * fRowHeight, attributes);
        }
    }
    // 6. The window below the face.
    const FontListGeometry g =
        MakeFontListGeometry(fPosition.fX, fPosition.fY, fWidth, fRowHeight, fCount, fMaximumListHeight);
    const int32_t left = g.left;
    const int32_t top = g.top;
    const int32_t right = g.right;
    const int32_t bottom = g.bottom;
    const Box window(left, top, right, bottom);
    // Must be set before ScrollTo below, which reads it back through VisibleRows.
    fVisibleRows = static_cast<int16_t>(g.visibleRows);
    auto* listVisual = new (std::nothrow) ListVisual(*this, list, window, kListLayer);
    if (listVisual != nullptr) {
        listVisual->SetBands(Box(left, top, right, top + fRowHeight), Box(left, bottom - fRowHeight, right, bottom));
        listVisual->SetRowHeight(fRowHeight);
        listVisual->SetMaximumScroll(static_cast<int16_t>(g.maximumScroll));
        if (AddPart(UUOwned<MMVisual>(listVisual), UUOwned<MMStandardMouseInterpreter>()) != nullptr) {
            fListVisual = listVisual;
            // 7. The requested row in view, never scrolled past the end.
            fListVisual->ScrollTo(requested);
        }
    }
    // 8. The list area.
    {
        // The list visual has no interpreter of its own; this box over the same window takes the
        // mouse for it. fListVisual may be null here, which the interpreters test for.
        auto* area = new (std::nothrow) MMBoxVisual(window, kListAreaLayer);
        UUOwned<MMStandardMouseInterpreter> interpreter(new (std::nothrow)
                                                            ListMouseInterpreter(stage, *this, fListVisual));
        if (AddPart(UUOwned<MMVisual>(area), interpreter) != nullptr) fListArea = area;
    }
    // 9. The bands above and below the list (the lower one to the stage's
    // bottom).
    {
        // For a window from 120 to 246, the upper band covers 0 to 120 and the lower one 246 to
        // the stage's bottom, so the mouse can go well past the list and still scroll it.
        auto* above = new (std::nothrow) MMBoxVisual(Box(left, 0, right, top), kBandLayer);
        UUOwned<MMStandardMouseInterpreter> up(new (std::nothrow) ScrollInterpreter(
            stage, *this, fListVisual, ScrollInterpreter::kUp));
        if (AddPart(UUOwned<MMVisual>(above), up) != nullptr) fBandAbove = above;
        auto* below = new (std::nothrow) MMBoxVisual(Box(left, bottom, right, kStageHeight), kBandLayer);
        UUOwned<MMStandardMouseInterpreter> down(new (std::nothrow) ScrollInterpreter(
            stage, *this, fListVisual, ScrollInterpreter::kDown));
        if (AddPart(UUOwned<MMVisual>(below), down) != nullptr) fBandBelow = below;
    }
    // 10. The catcher.
    {
        // Covers the whole stage, so that a release away from the list and its bands can close it.
        auto* outside = new (std::nothrow) MMBoxVisual(Box(0, 0, kStageWidth, kStageHeight), kOutsideLayer);
        UUOwned<MMStandardMouseInterpreter> interpreter(new (std::nothrow) OutsideInterpreter(stage, *this));
        if (AddPart(UUOwned<MMVisual>(outside), interpreter) != nullptr) fOutsideVisual = outside;
    }
    // 11. The frame.
    if (WinMMOffscreenSurface* frame = fFrameSurface.CreateSurface(window.Size())) {
        const int32_t w = window.Width();
        const int32_t h = window.Height();
        const MMColor light = PaletteColor(kLightFrameIndex, MMColor::MMColorFromRGB(224, 224, 224));
        const MMColor dark = PaletteColor(kDarkFrameIndex, MMColor::MMColorFromRGB(64, 64, 64));
        FillOpaque(*frame, UUBox(0, 0, w, kFrameWidth), light);
        FillOpaque(*frame, UUBox(0, 0, kFrameWidth, h), light);
        // The dark edges come after the light ones and so win the top right and bottom left
        // corners. The middle stays clear and lets the list show through.
        FillOpaque(*frame, UUBox(w - kFrameWidth, 0, w, h), dark);
        FillOpaque(*frame, UUBox(0, h - kFrameWidth, w, h), dark);
        auto* highlight = new (std::nothrow) HighlightVisual(*this, frame, window, kFrameLayer);
        if (AddPart(UUOwned<MMVisual>(highlight), UUOwned<MMStandardMouseInterpreter>()) != nullptr)
            fHighlightVisual = highlight;
    }
    return true;
}

// Redraws the face's surface from scratch in the row's own font. A row outside the entries has an
// empty name and leaves the face blank.
void FontDropDown::DrawFace(int16_t row) {
    WinMMOffscreenSurface* surface = fFaceSurface.Clear();
    if (surface == nullptr) return;
    std::unique_ptr<MMSystemFont> font = FaceFont(FaceName(row));
    if (font != nullptr) {
        MMTextAttributes attributes;
        attributes.fFont = font.get();
        attributes.fColor = kTextColor;
        attributes.fJustification = 1;
        // With justification 1 the x passed on is the text's middle, both for measuring and for
        // drawing: 75 on a face 150 wide.
        const int32_t centre = fWidth / 2;
        DrawTopTextOnClear(*surface, ShortenToFit(*surface, FaceName(row), centre, attributes), centre, kTextInset,
                           attributes);
    }
    if (fFaceVisual != nullptr) fFaceVisual->Invalidate();
}

void FontDropDown::ShowFace() {
    if (fFaceMolecule != nullptr) fFaceMolecule->SetVisibility(MMVisual::kShown);
}

void FontDropDown::Hide() {
    if (fFaceMolecule != nullptr) fFaceMolecule->SetVisibility(MMVisual::kHidden);
    Close();
}

void FontDropDown::SetListPartsVisible(bool visible) {
    const MMVisual::Visibility v = visible ? MMVisual::kShown : MMVisual::kHidden;
    for (MMMolecule* molecule : fMolecules) {
        // The face is left out because it must stay visible while the list is closed; ShowFace and
        // Hide control it.
        if (molecule != fFaceMolecule) molecule->SetVisibility(v);
    }
}

void FontDropDown::Open() {
    if (!fBuilt) return;
    SetListPartsVisible(true);
    fClosed = false;
}

void FontDropDown::Close() {
    SetListPartsVisible(false);
    fClosed = true;
    // Disarms the bands, so the next opening does not scroll until the mouse enters the list
    // again.
    fMouseInList = false;
}

// Selects a face from code: scrolls to it, redraws the face and closes the list, but does not tell
// the scene, unlike a choice by mouse or key. A null or unknown name selects row 0.
void FontDropDown::SelectByName(const char* faceName) {
    int16_t row = 0;
    for (int16_t i = 0; i < fCount && faceName != nullptr; ++i) {
        if (std::strcmp(fEntries[static_cast<size_t>(i)].faceName, faceName) == 0) {
            row = i;
            break;
        }
    }
    if (fListVisual != nullptr) fListVisual->ScrollTo(row);
    if (fFaceVisual != nullptr) fFaceVisual->ShowRow(fListVisual != nullptr ? fListVisual->GetCurrent() : row);
}

// True means the key was used. A closed or unbuilt list takes none, so the caller can use the key
// for something else.
bool FontDropDown::HandleKey(int32_t commandCode) {
    if (!fBuilt || fClosed || fListVisual == nullptr) return false;
    ListVisual& list = *fListVisual;
    switch (commandCode) {
    case kChooseKey:
    case kChooseKey2:
        list.ChooseCurrent();
        return true;
    case kUpKey:
    case kDownKey: {
        // The step is worked out from the row and offset as they stand, before either changes.
        const FontListKeyStep step =
            commandCode == kUpKey
                ? StepFontListUp(list.GetCurrent(), list.Offset().fY, fRowHeight)
                : StepFontListDown(list.GetCurrent(), fCount, fVisibleRows, list.Offset().fY, fRowHeight);
        fKeyRow = static_cast<int16_t>(step.keyRow);
        // A step that cannot move still counts as used while the list is open.
        if (!step.moves) return true;
        if (step.scroll < 0) list.ScrollUp();
        if (step.scroll > 0) list.ScrollDown();
        // Follows the scroll, so the highlighted row is drawn at the offset that shows it.
        list.SetCurrent(fKeyRow);
        return true;
    }
    default:
        return false;
    }
}

void FontDropDown::NotifyChoice(int16_t row) {
    // Calls the scene directly rather than posting, so its handler has finished when this returns.
    // The row is an index into the sorted entries, and CurrentFaceName gives the name of the
    // highlighted one.
    if (fScene != nullptr) fScene->HandleEvent(kFaceChosenEvent, row);
}

} // namespace zibs
