/*
 * Runs a pop-up font picker drawn from off-screen artists. Build collects the faces, draws every
 * row once onto one tall list artist and places the parts, hidden, in the scene's enclosure;
 * scrolling then just copies that artist at another offset. Mouse events enter through the
 * interpreters, which call the list or face visual or the drop-down itself, while keys enter
 * through HandleKey. Both routes end a choice the same way: the face is redrawn, the list closes,
 * and the scene is told the row. Open and HandleKey do nothing until Build has finished, and the
 * mouse-in-list flag, shared by the list and band interpreters, decides whether the bands may
 * scroll.
 */
#include "tavik/scenes/FontDropDown.h"

#include "platform/MessageBox.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMApplication.h"
#include "tavik/scenes/BaseScene.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tavik {

namespace {

constexpr char kListFace[] = "Arial";
constexpr int16_t kFontSize = 14;
// In the list this is the gap from a row's left edge as well as from its top; the centred face
// text uses it for the top alone.
constexpr int16_t kTextInset = 3;
constexpr int16_t kFrameWidth = 2;

// Takes 32-bit edges so that sums and products such as row times row height are worked out in full
// before they are narrowed to the box's 16-bit fields.
MMShortBox BoxOf(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return {ClampToShort(left), ClampToShort(top), ClampToShort(right), ClampToShort(bottom)};
}

// Draws a line of text with the top of its cell at `top`.
void DrawTopText(MMArtist& artist, const std::string& text, int16_t x, int32_t top, MMTextStyle style) {
    // The font must be tested first, because its ascent is read below. The style is a copy, so
    // changing its alignment does not reach the caller.
    if (style.font == nullptr || text.empty()) return;
    style.verticalAlignment = 0;
    // The y handed over is the cell top plus the ascent: top 3 with an ascent of 13 gives y 16.
    artist.DrawAlignedText(text.c_str(), {x, ClampToShort(top + style.font->Ascent())}, style);
}

bool IsRelease(const MMMouseEvent& event) { return (event.flags & kMouseWentUp) != 0; }
bool IsPress(const MMMouseEvent& event) { return (event.flags & kMouseWentDown) != 0; }

} // namespace

// --- Faces ---------------------------------------------------------------------------------------

int16_t EnumerateFonts(std::vector<FontFaceEntry>& entries, int16_t minimumHeight, int16_t maximumHeight) {
    return EnumerateFonts(entries, minimumHeight, maximumHeight, plat::FontFamilies());
}

int16_t EnumerateFonts(std::vector<FontFaceEntry>& entries, int16_t minimumHeight, int16_t maximumHeight,
                       const std::vector<plat::FontFamily>& reported) {
    for (const plat::FontFamily* family : zibs::ListedFaces(reported, minimumHeight, maximumHeight, false)) {
        // The count is answered as int16_t, so the list stops at 32767 entries. Entries already in
        // the vector count towards this limit.
        if (entries.size() >= 32767) break;
        FontFaceEntry entry;
        zibs::CopyFaceName(entry.faceName, sizeof entry.faceName, family->face.c_str());
        // A limit of zero or less means none and is stored as the widest value, so limits of 0 and
        // 0 give 1 and 32767.
        entry.minimumHeight = minimumHeight > 0 ? minimumHeight : 1;
        entry.maximumHeight = maximumHeight > 0 ? maximumHeight : 32767;
        entries.push_back(entry);
    }
    // The whole vector is sorted, including entries it held before the call, and the answer is its
    // full size rather than the number added.
    zibs::SortFaceEntries(entries);
    return static_cast<int16_t>(entries.size());
}

// Hands the shortening rule a test that measures each candidate as it would be drawn at x. Both
// edges are checked because centred text can overrun on the left too: a 170-wide name centred at
// 82 on a 165-wide artist spans -3 to 167 and is refused.
std::string ShortenToFit(MMArtist& artist, const std::string& text, int16_t x, const MMTextStyle& style) {
    const int32_t width = artist.Bounds().Width();
    return zibs::ShortenText(text, [&](const std::string& t) {
        const MMShortBox box = artist.AlignedTextBox(t.c_str(), {x, 0}, style);
        return box.left >= 0 && box.right <= width;
    });
}

// --- ListVisual ----------------------------------------------------------------------------------

ListVisual::ListVisual(FontDropDown& owner, MMArtist* listSurface, const MMShortBox& window, int32_t layer)
    : MMBoxBasedVisual(window, layer), fOwner(owner), fListSurface(listSurface) {}

// Paints into the list artist, not the screen, so the caller must invalidate. A row without an
// entry is skipped, which is what lets SetCurrent pass the initial current row of -1.
void ListVisual::DrawRow(int16_t row, bool current) {
    if (fListSurface == nullptr || fOwner.Entry(row) == nullptr) return;
    const MMShortBox bounds = fListSurface->Bounds();
    const int32_t top = int32_t{row} * fRowHeight;
    fListSurface->FillBox(BoxOf(bounds.left, top, bounds.right, top + fRowHeight),
                          current ? FontDropDown::kCurrentRowColor : FontDropDown::kRowColor);
    // Declared outside the branch because the style holds just a raw pointer: the font has to live
    // until the text is drawn at the end.
    std::unique_ptr<MMSystemFont> ownFace;
    MMTextStyle style;
    style.color = FontDropDown::kListTextColor;
    if (current) {
        ownFace = FontDropDown::FaceFont(fOwner.FaceName(row));
        style.font = ownFace.get();
    } else {
        style.font = fOwner.ListFont();
    }
    // The background is already filled here, so a font that could not be made leaves the row
    // coloured but without text.
    if (style.font == nullptr) return;
    const std::string name = ShortenToFit(*fListSurface, fOwner.FaceName(row), kTextInset, style);
    DrawTopText(*fListSurface, name, kTextInset, top + kTextInset, style);
}

// Only the old and the new row are repainted; the rest of the list artist stays as it is. The same
// row is drawn again when set twice. A row without an entry paints nothing but still becomes
// current, and CurrentFaceName then answers an empty string.
void ListVisual::SetCurrent(int16_t row) {
    if (row != fCurrentRow) {
        DrawRow(fCurrentRow, false);
        fCurrentRow = row;
    }
    DrawRow(row, true);
    Invalidate();
}

void ListVisual::SetOffset(MMShortPoint offset) {
    fOffset = offset;
    Invalidate();
}

// The offset comes back with a flag telling whether it changed, so a list already at its end is
// not redrawn.
void ListVisual::ScrollUp() {
    const auto [y, moved] = zibs::FontListScrolledUp(fOffset.y, fRowHeight);
    fOffset.y = ClampToShort(y);
    if (moved) Invalidate();
}

void ListVisual::ScrollDown() {
    const auto [y, moved] = zibs::FontListScrolledDown(fOffset.y, fRowHeight, fMaximumScroll);
    fOffset.y = ClampToShort(y);
    if (moved) Invalidate();
}

// Needs the row height, the maximum scroll and the owner's visible row count to be set beforehand;
// BuildParts sets all three before its first call.
void ListVisual::ScrollTo(int16_t row) {
    SetOffset({0, ClampToShort(zibs::FontListOffsetFor(row, fOwner.VisibleRows(), fRowHeight, fMaximumScroll))});
    SetCurrent(row);
}

// Only the point's y matters. It is turned into a row from the window's top and the scroll offset,
// so the answer changes when the list scrolls under a still mouse.
int16_t ListVisual::RowAt(MMShortPoint point) const {
    return static_cast<int16_t>(zibs::FontListRowAt(point.y, Position().y, fOffset.y, fRowHeight, fOwner.Count()));
}

int16_t ListVisual::VisibleRow(int16_t row) const {
    return static_cast<int16_t>(zibs::FontListVisibleRow(row, fOffset.y, fRowHeight));
}

void ListVisual::SetCurrentAt(MMShortPoint point) { SetCurrent(RowAt(point)); }

// The face takes the row under the point while the scene is told the current row. The two agree
// because the release handler calls SetCurrentAt with the same point first; another caller must do
// likewise. ShowRow closes the list, so with a face present the scene hears of the choice after
// the closing.
void ListVisual::ChooseAt(MMShortPoint point) {
    const int16_t row = RowAt(point);
    if (StaticHotSpotVisual* face = fOwner.Face()) face->ShowRow(row);
    fOwner.NotifyChoice(fCurrentRow);
}

void ListVisual::ChooseCurrent() {
    if (StaticHotSpotVisual* face = fOwner.Face()) face->ShowRow(fCurrentRow);
    fOwner.NotifyChoice(fCurrentRow);
}

void ListVisual::DrawContent(MMArtist& artist) {
    if (fListSurface == nullptr) return;
    const MMShortBox box = Bounds();
    // The offset moves the list artist's origin, so scrolling down needs a negative value: with
    // the box top at 100, rows 20 high and an offset of -40, the origin lies at 60 and row 2
    // starts at the window's top.
    artist.CopyArtist(*fListSurface, {box.left, ClampToShort(box.top + fOffset.y)}, false, nullptr);
}

// --- StaticHotSpotVisual and HighlightVisual -------------------------------------------------------

StaticHotSpotVisual::StaticHotSpotVisual(FontDropDown& owner, MMArtist* faceSurface, const MMShortBox& box,
                                         int32_t layer)
    : MMBoxVisual(box, layer), fOwner(owner), fFaceSurface(faceSurface) {}

void StaticHotSpotVisual::ShowRow(int16_t row) {
    fOwner.DrawFace(row);
    Invalidate();
    fOwner.Close();
}

void StaticHotSpotVisual::OpenList() { fOwner.Open(); }

void StaticHotSpotVisual::DrawContent(MMArtist& artist) {
    if (fFaceSurface != nullptr) artist.CopyArtist(*fFaceSurface, Position(), true, nullptr);
}

HighlightVisual::HighlightVisual(MMArtist* frameSurface, const MMShortBox& box, int32_t layer)
    : MMBoxBasedVisual(box, layer), fFrameSurface(frameSurface) {}

void HighlightVisual::DrawContent(MMArtist& artist) {
    if (fFrameSurface != nullptr) artist.CopyArtist(*fFrameSurface, Position(), true, nullptr);
}

// --- Interpreters --------------------------------------------------------------------------------

StaticHotSpotInterpreter::StaticHotSpotInterpreter(StaticHotSpotVisual* face)
    : MMMouseInterpreter(UUOwned<MMCommand>(), nullptr), fFace(face) {}

bool StaticHotSpotInterpreter::HandleEvent(const MMMouseEvent& event) {
    if (IsPress(event) && fFace != nullptr) fFace->OpenList();
    return false;
}

ListMouseInterpreter::ListMouseInterpreter(FontDropDown& owner, ListVisual* list)
    : MMMouseInterpreter(UUOwned<MMCommand>(), nullptr), fOwner(owner), fList(list) {}

// Entering the list sets the flag that lets the bands scroll; until then, a mouse crossing a band
// on its way from the face moves nothing.
void ListMouseInterpreter::ShowCursor() {
    MMMouseInterpreter::ShowCursor();
    fTimer.Reset();
    fLastPoint = {};
    fOwner.SetMouseInList(true);
}

bool ListMouseInterpreter::HandleEvent(const MMMouseEvent& event) {
    if (fList == nullptr) return false;
    const MMShortPoint point{event.x, event.y};
    if (IsRelease(event)) {
        // The current row is set before the choice because ChooseAt reports the current row.
        // ChooseAt calls into the scene, and the owner is used again after it, so the scene's
        // handler must not destroy or rebuild the drop-down there.
        fList->SetCurrentAt(point);
        fList->ChooseAt(point);
        fOwner.SetMouseInList(false);
        return false;
    }
    if (!fTimer.Sample(FontDropDown::Now())) return false;
    // A mouse that has not moved leaves the current row alone, which saves repainting rows for
    // nothing. The timer has been sampled by then, so these events still reach it.
    if (point == fLastPoint) return false;
    fLastPoint = point;
    if (fTimer.Due()) fList->SetCurrentAt(point);
    return false;
}

ScrollInterpreter::ScrollInterpreter(FontDropDown& owner, ListVisual* list, int16_t direction)
    : MMMouseInterpreter(UUOwned<MMCommand>(), nullptr), fList(list), fOwner(owner), fDirection(direction) {}

// Leaves the mouse-in-list flag as it was: a band counts as neither entering nor leaving the list.
void ScrollInterpreter::ShowCursor() {
    MMMouseInterpreter::ShowCursor();
    fTimer.ForgetLast();
}

bool ScrollInterpreter::HandleEvent(const MMMouseEvent& event) {
    // Handled before the flag is tested, so a release on a band closes the list even if the mouse
    // never entered it.
    if (IsRelease(event)) {
        fOwner.Close();
        fOwner.SetMouseInList(false);
        return false;
    }
    if (!fOwner.IsMouseInList() || fList == nullptr) return false;
    // Unlike the list's handler, this one does not compare points, so a mouse resting on the band
    // goes on scrolling with each event for which the timer is due.
    if (!fTimer.Sample(FontDropDown::Now())) return false;
    fLastPoint = {event.x, event.y};
    if (fTimer.Due()) {
        if (fDirection == kUp) fList->ScrollUp();
        else fList->ScrollDown();
    }
    return false;
}

OutsideInterpreter::OutsideInterpreter(FontDropDown& owner)
    : MMMouseInterpreter(UUOwned<MMCommand>(), nullptr), fOwner(owner) {}

bool OutsideInterpreter::HandleEvent(const MMMouseEvent& event) {
    if (IsRelease(event)) fOwner.Close();
    return false;
}

// --- FontDropDown --------------------------------------------------------------------------------

FontDropDown::FontDropDown(MMShortPoint position, int16_t maximumListHeight, BaseScene* scene)
    : fPosition(position), fMaximumListHeight(maximumListHeight), fScene(scene) {}

FontDropDown::~FontDropDown() { DeleteParts(); }

// Undoes BuildParts and may be called when nothing was built. The enclosure holds plain pointers,
// so the visuals are taken out of it before they are destroyed. Entries and list font stay; Build
// replaces those.
void FontDropDown::DeleteParts() {
    if (fEnclosure != nullptr) {
        for (MMVisual* visual : fPlaced) fEnclosure->RemoveVisual(visual);
    }
    fPlaced.clear();
    fEnclosure = nullptr;
    // The interpreters go with their visuals; none may stay the mouse's.
    for (MMVisual* visual : {static_cast<MMVisual*>(fFaceVisual.get()), static_cast<MMVisual*>(fListArea.get()),
                             static_cast<MMVisual*>(fBandAbove.get()), static_cast<MMVisual*>(fBandBelow.get()),
                             static_cast<MMVisual*>(fOutsideVisual.get())}) {
        // The list visual and the frame are absent from this loop because BuildParts gives them no
        // interpreter.
        if (visual != nullptr && visual->MouseInterpreter() != nullptr &&
            MMMouseInterpreter::Current() == visual->MouseInterpreter())
            MMMouseInterpreter::SetCurrent(nullptr);
    }
    // Visuals are destroyed before the artists, since the face, list and frame visuals hold plain
    // pointers to them.
    fFaceVisual.reset();
    fListVisual.reset();
    fListArea.reset();
    fBandAbove.reset();
    fBandBelow.reset();
    fOutsideVisual.reset();
    fHighlightVisual.reset();
    fListSurface.reset();
    fFaceSurface.reset();
    fFrameSurface.reset();
}

int32_t FontDropDown::Now() {
    EngineStage* stage = EngineStage::Current();
    return stage != nullptr ? stage->Now() : 0;
}

// Answers null when the allocation fails, so callers test the result. A null name is passed on as
// an empty one.
std::unique_ptr<MMSystemFont> FontDropDown::FaceFont(const char* faceName) {
    return std::unique_ptr<MMSystemFont>(
        new (std::nothrow) MMSystemFont(faceName != nullptr ? faceName : "", kFontSize, true, false, false));
}

// The pointer reaches into the entry vector and holds until the next Build, which clears it.
// FaceName hands out pointers with the same lifetime.
const FontFaceEntry* FontDropDown::Entry(int32_t row) const {
    if (row < 0 || row >= static_cast<int32_t>(fEntries.size())) return nullptr;
    return &fEntries[static_cast<size_t>(row)];
}

const char* FontDropDown::FaceName(int32_t row) const {
    const FontFaceEntry* entry = Entry(row);
    return entry != nullptr ? entry->faceName : "";
}

// Without a list visual there is no current row: -1 is looked up and the answer is an empty
// string, whatever the face shows.
const char* FontDropDown::CurrentFaceName() const {
    return FaceName(fListVisual != nullptr ? fListVisual->GetCurrent() : -1);
}

std::unique_ptr<MMArtist> FontDropDown::NewArtist(int32_t width, int32_t height) const {
    // The colours of the screen the parts are drawn on (else the
    // application's), so that text drawn in palette indices keeps them.
    const MMColorEntry* colors = nullptr;
    if (fEnclosure != nullptr && fEnclosure->Artist() != nullptr) colors = fEnclosure->Artist()->Colors();
    MMApplication* app = MMApplication::Current();
    if (colors == nullptr && app != nullptr) colors = app->Colors();
    return MMArtist::Create(BoxOf(0, 0, width, height), colors, false);
}

// Accepts null because the parts are allocated without exceptions. Each visual added to the
// enclosure is also recorded, so that DeleteParts removes exactly those.
void FontDropDown::Place(MMVisual* visual) {
    if (visual == nullptr) return;
    visual->SetHidden(true);
    if (fEnclosure == nullptr) return;
    fEnclosure->AddVisual(visual);
    fPlaced.push_back(visual);
}

bool FontDropDown::Build(const char* faceName) { return Build(faceName, plat::FontFamilies()); }

// The name must not point into this object's own entries, as the result of CurrentFaceName does,
// because they are cleared before the name is copied. The answer is true on every path; IsBuilt
// tells whether the parts exist.
bool FontDropDown::Build(const char* faceName, const std::vector<plat::FontFamily>& reported) {
    DeleteParts();
    fBuilt = false;
    fEntries.clear();
    fCount = EnumerateFonts(fEntries, 0, 0, reported);
    zibs::CopyFaceName(fRequestedFace, sizeof fRequestedFace, faceName);
    fListFont.reset(new (std::nothrow) MMSystemFont(kListFace, kFontSize, true, false, false));
    // Without the list font there is no row height to lay out by, so building stops here with the
    // drop-down unbuilt, and Open and HandleKey do nothing.
    if (fListFont == nullptr) return true;
    // With an ascent less leading of 13 and a descent of 3, a row is 21 high.
    fRowHeight = static_cast<int16_t>(fListFont->AscentLessLeading() + fListFont->Descent() + 5);
    if (fRowHeight <= 0) fRowHeight = 1;
    // Scroll offsets are 16-bit: a longer list keeps the rows that fit.
    const int32_t maximumRows = zibs::MaximumFontListRows(fRowHeight);
    // Count and entries are cut together, because later loops index the entries up to the count.
    if (fCount > maximumRows) {
        fCount = static_cast<int16_t>(maximumRows);
        fEntries.resize(static_cast<size_t>(fCount));
    }
    // Must be set before BuildParts: NewArtist takes its colours from the enclosure and Place adds
    // the visuals to it.
    fEnclosure = fScene != nullptr ? fScene->Enclosure() : nullptr;
    BuildParts();
    fBuilt = true;
    Close();
    return true;
}

// Each artist is made before the visual that points to it, and the list visual before the
// interpreters that receive its pointer. Any part may fail to be made; the others go on without
// it.
void FontDropDown::BuildParts() {
    // Stays 0 when no entry matches. Entries hold at most 31 bytes, so a longer requested name
    // matches none and row 0 is taken.
    int16_t requested = 0;
    for (int16_t i = 0; i < fCount; ++i) {
        if (std::strcmp(fEntries[static_cast<size_t>(i)].faceName, fRequestedFace) == 0) {
            requested = i;
            break;
        }
    }
    // The face.
    fFaceSurface = NewArtist(fWidth, fRowHeight);
    if (fFaceSurface != nullptr) {
        fFaceVisual.reset(new (std::nothrow) StaticHotSpotVisual(
            *this, fFaceSurface.get(),
            BoxOf(fPosition.x, fPosition.y, fPosition.x + kFaceBoxWidth, fPosition.y + fRowHeight), kFaceLayer));
        if (fFaceVisual != nullptr) {
            fFaceVisual->SetMouseInterpreter(
                std::unique_ptr<MMMouseInterpreter>(new (std::nothrow) StaticHotSpotInterpreter(fFaceVisual.get())));
            Place(fFaceVisual.get());
            DrawFace(requested);
        }
    }
    // The list artist: every row plain.
    const zibs::FontListGeometry g =
        zibs::MakeFontListGeometry(fPosition.x, fPosition.y, fWidth, fRowHeight, fCount, fMaximumListHeight);
    // An empty list has no height and gets no artist, and does not raise the message below, which
    // is for an artist that was wanted but could not be made.
    fListSurface = g.listHeight > 0 ? NewArtist(fWidth, g.listHeight) : nullptr;
    if (fListSurface != nullptr) {
        fListSurface->FillBox(fListSurface->Bounds(), kRowColor);
        MMTextStyle style;
        style.font = fListFont.get();
        style.color = kListTextColor;
        for (int16_t row = 0; row < fCount; ++row) {
            const std::string name = ShortenToFit(*fListSurface, FaceName(row), kTextInset, style);
            // The same position DrawRow uses, so a row repainted later lands on the same pixels:
            // with rows 21 high, the text of row 3 starts at 3 + 63 = 66.
            DrawTopText(*fListSurface, name, kTextInset, kTextInset + int32_t{row} * fRowHeight, style);
        }
    } else if (g.listHeight > 0) {
        // The answer changes nothing: the drop-down goes on without its
        // list, the face alone.
        (void)plat::ShowMessageBox(plat::kNoWindow, "Can't create preview.", "NOT GOOD",
                                   plat::MessageBoxButtons::kOkCancel, plat::MessageBoxIcon::kNone);
    }
    // The window below the face.
    const MMShortBox window = BoxOf(g.left, g.top, g.right, g.bottom);
    // Set before the list visual is made, because ScrollTo reads it back through the owner.
    fVisibleRows = static_cast<int16_t>(g.visibleRows);
    if (fListSurface != nullptr) {
        fListVisual.reset(new (std::nothrow) ListVisual(*this, fListSurface.get(), window, kListLayer));
        if (fListVisual != nullptr) {
            fListVisual->SetBands(BoxOf(g.left, g.top, g.right, g.top + fRowHeight),
                                  BoxOf(g.left, g.bottom - fRowHeight, g.right, g.bottom));
            fListVisual->SetRowHeight(fRowHeight);
            fListVisual->SetMaximumScroll(ClampToShort(g.maximumScroll));
            Place(fListVisual.get());
            // Comes after the setters above, whose values it uses, and gives the list its first
            // current row.
            fListVisual->ScrollTo(requested);
        }
    }
    // The list area.
    fListArea.reset(new (std::nothrow) MMBoxVisual(window, kListAreaLayer));
    if (fListArea != nullptr) {
        // The list pointer may be null here; the interpreter then ignores its events.
        fListArea->SetMouseInterpreter(
            std::unique_ptr<MMMouseInterpreter>(new (std::nothrow) ListMouseInterpreter(*this, fListVisual.get())));
        Place(fListArea.get());
    }
    // The bands above and below the list.
    fBandAbove.reset(new (std::nothrow) MMBoxVisual(BoxOf(g.left, 0, g.right, g.top), kBandLayer));
    if (fBandAbove != nullptr) {
        fBandAbove->SetMouseInterpreter(std::unique_ptr<MMMouseInterpreter>(
            new (std::nothrow) ScrollInterpreter(*this, fListVisual.get(), ScrollInterpreter::kUp)));
        Place(fBandAbove.get());
    }
    fBandBelow.reset(new (std::nothrow) MMBoxVisual(BoxOf(g.left, g.bottom, g.right, kStageHeight), kBandLayer));
    if (fBandBelow != nullptr) {
        fBandBelow->SetMouseInterpreter(std::unique_ptr<MMMouseInterpreter>(
            new (std::nothrow) ScrollInterpreter(*this, fListVisual.get(), ScrollInterpreter::kDown)));
        Place(fBandBelow.get());
    }
    // The catcher.
    fOutsideVisual.reset(new (std::nothrow) MMBoxVisual(BoxOf(0, 0, kStageWidth, kStageHeight), kOutsideLayer));
    if (fOutsideVisual != nullptr) {
        fOutsideVisual->SetMouseInterpreter(
            std::unique_ptr<MMMouseInterpreter>(new (std::nothrow) OutsideInterpreter(*this)));
        Place(fOutsideVisual.get());
    }
    // The frame: lines of width 2, light at the top and left, dark at the
    // right and bottom, on a clear artist.
    if (window.Height() > 0) fFrameSurface = NewArtist(window.Width(), window.Height());
    if (fFrameSurface != nullptr) {
        const int32_t w = window.Width();
        const int32_t h = window.Height();
        fFrameSurface->FillBox(fFrameSurface->Bounds(), kClearColor);
        fFrameSurface->FillBox(BoxOf(0, 0, w, kFrameWidth), kLightFrameColor);
        fFrameSurface->FillBox(BoxOf(0, 0, kFrameWidth, h), kLightFrameColor);
        // The dark lines are filled last and so own the top right and bottom left corners. In a
        // 165 by 100 window they cover x 163 to 165 and y 98 to 100.
        fFrameSurface->FillBox(BoxOf(w - kFrameWidth, 0, w, h), kDarkFrameColor);
        fFrameSurface->FillBox(BoxOf(0, h - kFrameWidth, w, h), kDarkFrameColor);
        fHighlightVisual.reset(new (std::nothrow) HighlightVisual(fFrameSurface.get(), window, kFrameLayer));
        Place(fHighlightVisual.get());
    }
}

// Clears the whole artist first so that nothing of the previous name remains; if the font cannot
// be made, the face stays blank.
void FontDropDown::DrawFace(int16_t row) {
    if (fFaceSurface == nullptr) return;
    fFaceSurface->FillBox(fFaceSurface->Bounds(), kClearColor);
    std::unique_ptr<MMSystemFont> font = FaceFont(FaceName(row));
    if (font != nullptr) {
        MMTextStyle style;
        style.font = font.get();
        style.color = kFaceTextColor;
        style.horizontalAlignment = 1;
        // Half of 165 is 82 in whole numbers, and ShortenToFit gets the same x and style as the
        // drawing so that its measure holds.
        const auto centre = static_cast<int16_t>(fWidth / 2);
        DrawTopText(*fFaceSurface, ShortenToFit(*fFaceSurface, FaceName(row), centre, style), centre, kTextInset,
                    style);
    }
    if (fFaceVisual != nullptr) fFaceVisual->Invalidate();
}

void FontDropDown::ShowFace() {
    if (fFaceVisual != nullptr) fFaceVisual->SetHidden(false);
}

void FontDropDown::Hide() {
    if (fFaceVisual != nullptr) fFaceVisual->SetHidden(true);
    Close();
}

// The face is left out on purpose of this list: ShowFace and Hide control it, and it stays in view
// while the list opens and closes.
void FontDropDown::SetListPartsVisible(bool visible) {
    for (MMVisual* visual : {static_cast<MMVisual*>(fListVisual.get()), static_cast<MMVisual*>(fListArea.get()),
                             static_cast<MMVisual*>(fHighlightVisual.get()), static_cast<MMVisual*>(fBandAbove.get()),
                             static_cast<MMVisual*>(fBandBelow.get()), static_cast<MMVisual*>(fOutsideVisual.get())}) {
        if (visual != nullptr) visual->SetHidden(!visible);
    }
}

void FontDropDown::Open() {
    if (!fBuilt) return;
    SetListPartsVisible(true);
    fClosed = false;
}

// May be called at any time, even before Build or twice in a row. Clearing the mouse flag means
// that after the next Open the list must be entered again before a band scrolls.
void FontDropDown::Close() {
    SetListPartsVisible(false);
    fClosed = true;
    fMouseInList = false;
}

// A null name ends the loop at once and selects row 0. ShowRow also closes an open list, but the
// scene is not told, unlike with a choice by mouse or key.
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
        const zibs::FontListKeyStep step =
            commandCode == kUpKey
                ? zibs::StepFontListUp(list.GetCurrent(), list.Offset().y, fRowHeight)
                : zibs::StepFontListDown(list.GetCurrent(), fCount, fVisibleRows, list.Offset().y, fRowHeight);
        // The target row is recorded even when the step does not move, and the key still counts as
        // used, so pressing up at the top does not fall through to the caller.
        fKeyRow = static_cast<int16_t>(step.keyRow);
        if (!step.moves) return true;
        // A negative scroll shifts the window one row up, a positive one a row down, and zero
        // leaves it, as when the new row is already in view.
        if (step.scroll < 0) list.ScrollUp();
        if (step.scroll > 0) list.ScrollDown();
        list.SetCurrent(fKeyRow);
        return true;
    }
    default:
        return false;
    }
}

// Calls the scene directly, so its handler runs before the mouse or key handling that led here has
// returned.
void FontDropDown::NotifyChoice(int16_t row) {
    if (fScene != nullptr) fScene->HandleEvent(kFaceChosenEvent, row);
}

} // namespace tavik
