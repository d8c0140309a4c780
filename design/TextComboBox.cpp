/*
 * Draws combo rows in advance into two pictures, shows windows of them, and runs the mouse's way
 * through an open list. The initializers fill the row pictures and metrics first, since the
 * combo's constructor takes its boxes from them. Mouse events go from the interpreter to
 * HandleMouse, whose state decides between Opened, Track, Closed and Cancelled. These share the
 * selection: tracking changes it at once, so a cancel has to restore the one saved at opening. The
 * pick list at the end is separate and leaves its drawing to the platform's dialog.
 */
#include "design/TextComboBox.h"

#include "design/NewObject.h"
#include "design/ThreeDBoxVisual.h"
#include "design/ThreeStateButton.h"
#include "engine/MMBitmap.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMEnclosure.h"
#include "engine/MMFont.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMScene.h"
#include "foundation/ALThread.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUStrings.h"
#include "foundation/UUText.h"
#include "framework/AFApplication.h"
#include "framework/Application.h"
#include "framework/Edition.h"
#include "framework/EnumFont.h"
#include "platform/CodePage.h"
#include "platform/FileDialog.h"
#include "platform/TextCompare.h"
#include "engine/MMMouseInterpreter.h"
#include "project/TextAsset.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The alpha byte counts transparency here, not opacity, so the highest value is the clear one.
constexpr uint8_t kClear = 255;
constexpr char kEllipsis[] = "...";

// The bytes of the longest prefix of the text (length bytes) that, with
// "..." after it, is no wider than the limit; whole characters only.
int32_t FittingPrefix(const MMSurface& surface, const char* text, int32_t length, int32_t limit) {
    // Stays 0 when even the first character with the dots is too wide; the caller then draws the
    // dots alone.
    int32_t best = 0;
    std::string candidate;
    for (int32_t i = 0; i < length;) {
        // A lead byte takes its trail byte along, so a cut never falls between them. A lead byte
        // that ends the text counts as one byte, which keeps the step inside the text.
        const int32_t step = plat::IsLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < length ? 2 : 1;
        candidate.assign(text, static_cast<size_t>(i + step));
        candidate += kEllipsis;
        if (surface.TextWidth(candidate.c_str(), static_cast<int32_t>(candidate.size())) > limit) break;
        i += step;
        best = i;
    }
    return best;
}

} // namespace

// --- Drawing helpers --------------------------------------------------------------------------

void ClearSurfaceToTransparent(MMSurface& surface, const UUBox& box) {
    if (surface.PixelFormat() != 1) return;
    const bool whole = box.fLeft == -1 && box.fTop == -1 && box.fRight == -1 && box.fBottom == -1;
    MMFillAlpha(surface, whole ? surface.Bounds() : box, kClear);
}

void DrawFittedRowText(MMSurface& surface, const MMColor& colour, const char* text, int32_t x, int32_t y,
                       int32_t rowWidth) {
    if (text == nullptr) return;
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    if (length == 0) return;
    // Only the left margin is taken off: a row 110 wide leaves 105 for the text, which may reach
    // the right edge.
    const int32_t limit = rowWidth - TextComboBoxInitializer::kTextLeft;
    surface.MoveTo(x, y);
    if (surface.TextWidth(text, length) <= limit) {
        surface.DrawText(colour, text, length);
        return;
    }
    std::string cut(text, static_cast<size_t>(FittingPrefix(surface, text, length, limit)));
    cut += kEllipsis;
    surface.DrawText(colour, cut.c_str(), static_cast<int32_t>(cut.size()));
}

// --- Initializers -----------------------------------------------------------------------------

void TextComboBoxInitializer::RowFace(char (&face)[32]) {
    UUFixedString text;
    // Set before the lookup, so that a missing text leaves an empty, terminated name.
    face[0] = '\0';
    if (!UUGetString(kRowFaceText, text)) return;
    (void)UUCopyString(text.Text(), face, sizeof face);
}

void TextComboBoxInitializer::PrepareRows(int32_t count, int32_t rowFontSize,
                                          const std::function<void(int32_t, MMSurface&, bool)>& draw) {
    fRowWidth = fListSize.fDx;
    char face[32];
    RowFace(face);
    fRowFont = std::make_unique<MMSystemFont>(face, rowFontSize, MMSystemFont::kWeightNormal, false, false);

    // A small surface that serves only to measure the font. If it cannot be made, the row height
    // stays 0 and the list ends up with no height and no row pictures.
    UUOwned<WinMMOffscreenSurface> scratch = MakeOffscreenSurface(32, UUBox(0, 0, 30, 30), MMPalette256{});
    if (scratch.IsSet()) {
        scratch->SetFont(fRowFont.get());
        fRowHeight = scratch->FontLineHeight();
        fAscent = scratch->FontAscent();
        scratch->ReleaseFont();
    }
    count = std::max(count, 0);
    if (fRowHeight <= 0 || fRowWidth <= 0) {
        fListSize.fDy = 0;
        return;
    }
    // Whole rows only, and no more than there are. With a list height of 115 and rows of 16, 115 /
    // 16 gives 7 rows and a height of 112; with only 3 entries it becomes 48.
    fListSize.fDy = std::min(fListSize.fDy / fRowHeight, count) * fRowHeight;
    if (count == 0) return;

    // The pictures hold all rows, not just those that fit the list, so scrolling only changes
    // which part is copied.
    const UUBox box(0, 0, fRowWidth, count * fRowHeight);
    fNormalRows = MakeOffscreenSurface(32, box, MMPalette256{});
    fHighlightedRows = MakeOffscreenSurface(32, box, MMPalette256{});
    for (WinMMOffscreenSurface* rows : {fNormalRows.Get(), fHighlightedRows.Get()}) {
        if (rows == nullptr) continue;
        ClearSurfaceToTransparent(*rows);
        const bool highlighted = rows == fHighlightedRows.Get();
        for (int32_t i = 0; i < count; ++i) {
            // Selected anew for each row, because draw may change the surface's font; it must
            // leave a font selected that outlives the call, as the release comes after it.
            rows->SetFont(fRowFont.get());
            draw(i, *rows, highlighted);
            rows->ReleaseFont();
        }
    }
}

FontListComboBoxInitializer::FontListComboBoxInitializer()
    : FontListComboBoxInitializer([]() -> const UUList<EnumFont>& {
          // Static because the lambda returns a reference, which must stay valid while the other
          // constructor reads the list.
          static const UUList<EnumFont> kNone;
          auto* application = Application::Current();
          return application != nullptr ? application->FontList() : kNone;
      }()) {}

FontListComboBoxInitializer::FontListComboBoxInitializer(const UUList<EnumFont>& fonts) {
    fListSize = UUDelta(110, 115);
    fAreaAbove = UUDelta(110, 30);
    fAreaBelow = UUDelta(110, 30);
    fNormalPicture = 0xC80039;
    fPressedPicture = 0xC8003A;
    for (auto it = fonts.Begin(); it != fonts.End(); ++it) {
        std::array<char, kLongestText + 1> face{};
        // At most 32 bytes, never half a double-byte character.
        (void)UUCopyString(it.Value()->fFaceName, face.data(), static_cast<uint32_t>(face.size()));
        fFaces.push_back(face);
    }
    // Comes after the loop because both the count and the drawing read the copied faces. Both
    // pictures use the row font's ascent for the baseline, so a name keeps its height on the row
    // when it becomes highlighted.
    PrepareRows(FontCount(), kRowFontSize, [this](int32_t i, MMSurface& surface, bool highlighted) {
        const char* name = fFaces[static_cast<size_t>(i)].data();
        const int32_t y = fAscent + i * fRowHeight;
        if (!highlighted) {
            DrawFittedRowText(surface, MMColor::MMColorFromRGB(0, 0, 0), name, kTextLeft, y, fRowWidth);
            return;
        }
        // The name in its own face.
        MMSystemFont own(name, kRowFontSize, MMSystemFont::kWeightNormal, false, false);
        // The face's font lives only until the end of this call, so it is taken off the surface
        // before it goes, and the row font is put back for the release in PrepareRows.
        surface.ReleaseFont();
        surface.SetFont(&own);
        DrawFittedRowText(surface, kHighlightColour, name, kTextLeft, y, fRowWidth);
        surface.ReleaseFont();
        surface.SetFont(RowFont());
    });
}

const char* FontListComboBoxInitializer::FaceAt(int32_t row) const {
    if (row < 0 || row >= FontCount()) return nullptr;
    return fFaces[static_cast<size_t>(row)].data();
}

// The first match wins. A miss gives the same 0 as the first face, also for an empty list, where
// FaceAt(0) is null.
int32_t FontListComboBoxInitializer::IndexOfFace(const char* face) const {
    if (face == nullptr) return 0;
    for (int32_t row = 0; row < FontCount(); ++row) {
        if (plat::EqualsIgnoringAsciiCase(fFaces[static_cast<size_t>(row)].data(), face)) return row;
    }
    return 0;
}

FontSizeComboBoxInitializer::FontSizeComboBoxInitializer(const Sizes& displaySizes, const Sizes& pointSizes)
    : fDisplaySizes(displaySizes), fPointSizes(pointSizes) {
    fListSize = UUDelta(40, 200);
    fAreaAbove = UUDelta(40, 30);
    fAreaBelow = UUDelta(40, 30);
    fNormalPicture = 0xC8003C;
    fPressedPicture = 0xC8003D;
    // The rows show point sizes, while SizeAt and IndexOfSize work in display sizes. The two
    // arrays are tied by the row index alone, so they must keep the same order.
    PrepareRows(kSizeCount, kRowFontSize, [this](int32_t i, MMSurface& surface, bool highlighted) {
        const std::string text = std::to_string(fPointSizes[static_cast<size_t>(i)]);
        DrawFittedRowText(surface, highlighted ? kHighlightColour : MMColor::MMColorFromRGB(0, 0, 0), text.c_str(),
                          kTextLeft, fAscent + i * fRowHeight, fRowWidth);
    });
}

namespace {

using Sizes = FontSizeComboBoxInitializer::Sizes;

Sizes SizesOf(const TextAsset& text, bool display) {
    Sizes sizes{};
    for (int32_t i = 0; i < FontSizeComboBoxInitializer::kSizeCount; ++i) {
        const int32_t size = display ? text.SizeToDisplay(i) : text.PointsForSizeIndex(i);
        // Clamped before the cast, so that a size beyond 16 bits becomes the nearest limit and
        // does not wrap.
        sizes[static_cast<size_t>(i)] = static_cast<int16_t>(std::clamp<int32_t>(size, INT16_MIN, INT16_MAX));
    }
    return sizes;
}

} // namespace

FontSizeComboBoxInitializer::FontSizeComboBoxInitializer(const TextAsset& text)
    : FontSizeComboBoxInitializer(SizesOf(text, true), SizesOf(text, false)) {}

int16_t FontSizeComboBoxInitializer::SizeAt(int32_t row) const {
    if (row < 0 || row >= kSizeCount) row = 0;
    return fDisplaySizes[static_cast<size_t>(row)];
}

// Finds the first row whose size is not below the given one and compares it with the row before,
// which relies on ascending sizes. Between 12 and 16, a 13 is 1 from the lower and 3 from the
// upper and gives the lower row; 14 is 2 from both and gives the upper.
int32_t FontSizeComboBoxInitializer::IndexOfSize(int32_t size) const {
    if (size <= fDisplaySizes[0]) return 0;
    for (int32_t i = 1; i < kSizeCount; ++i) {
        const int32_t upper = fDisplaySizes[static_cast<size_t>(i)];
        if (size > upper) continue;
        const int32_t lower = fDisplaySizes[static_cast<size_t>(i - 1)];
        // Nearer to the lower one: that row; a tie goes to the larger.
        return size - lower < upper - size ? i - 1 : i;
    }
    return kSizeCount - 1;
}

// --- ListVisual -------------------------------------------------------------------------------

ListVisual::ListVisual(WinMMOffscreenSurface* normalRows, WinMMOffscreenSurface* highlightedRows, const UUBox& box,
                       int32_t rowWidth, int32_t rowHeight, int16_t top, int16_t highlight, int32_t layer)
    : MMBoxBasedVisual(box, layer), fTop(top), fHighlight(highlight), fNormalRows(normalRows),
      fHighlightedRows(highlightedRows), fRowWidth(rowWidth), fRowHeight(rowHeight) {
    // Without a normal picture or a row height both counts stay 0: no row is valid then, and
    // nothing is drawn.
    if (fRowHeight > 0 && fNormalRows != nullptr) {
        fTotalRows = static_cast<int16_t>(fNormalRows->Bounds().Height() / fRowHeight);
        fVisibleRows = static_cast<int16_t>(std::min<int32_t>(box.Height() / fRowHeight, fTotalRows));
    }
}

void ListVisual::SetTop(int32_t top) {
    if (!IsValidTop(top) || top == fTop) return;
    fTop = static_cast<int16_t>(top);
    Invalidate();
}

// Moves the window as little as it can for near rows and centres far ones. With 7 of 20 rows
// showing from row 4, rows 5 to 10 change nothing, row 3 becomes the top, row 11 becomes the last
// with top 5, and row 15 is centred with top 12.
void ListVisual::ScrollToShow(int32_t row) {
    if (!IsValidRow(row)) return;
    if (fVisibleRows == 1) {
        SetTop(row);
        return;
    }
    const int32_t last = fTop + fVisibleRows - 1;
    if (row > fTop && row <= last) return;
    if (row >= fTop - 2 && row < fTop) {
        SetTop(row);
    } else if (row > last && row <= last + 2) {
        SetTop(row - fVisibleRows + 1);
    } else {
        // Farther away (or the top itself): centred.
        int32_t top = row - fVisibleRows / 2;
        // Centring near an end would leave empty rows, so the top is held within the list: with 7
        // of 20 rows showing, row 19 asks for top 16 and gets 13.
        if (top < 0) {
            top = 0;
        } else if (top + fVisibleRows >= fTotalRows) {
            top = fTotalRows - fVisibleRows;
        }
        SetTop(top);
    }
}

// The row is not checked; one outside the window just shows no highlight, since
// HighlightVisibleIndex then gives -1.
void ListVisual::SetHighlight(int32_t row) {
    if (row == fHighlight) return;
    fHighlight = static_cast<int16_t>(row);
    Invalidate();
}

int32_t ListVisual::HighlightVisibleIndex() const {
    if (fHighlight < fTop || fHighlight >= fTop + fVisibleRows) return -1;
    return fHighlight - fTop;
}

bool ListVisual::HitTest(int32_t x, int32_t y) const { return Bounds().Contains(UUPoint(x, y)); }

void ListVisual::CopyRows(MMSurface& surface, WinMMOffscreenSurface* rows, int32_t firstVisible, int32_t count) {
    MMBitmap pixels;
    if (rows == nullptr || count <= 0 || !rows->GetBitmap(pixels)) return;
    // Blending lets the clear parts of the row pictures show what lies beneath, which for the list
    // is its frame and the highlight bar.
    pixels.fTransferMode = kMMTransferBlend;
    const UUBox box = Bounds();
    // The source counts from the first row of the picture, the destination from the first visible
    // one. With top 4 and rows of 16, visible row 2 is read at 96 and drawn 32 below the box's
    // top.
    const int32_t sourceTop = (fTop + firstVisible) * fRowHeight;
    const UUBox source(0, sourceTop, fRowWidth, sourceTop + count * fRowHeight);
    const int32_t top = box.fTop + firstVisible * fRowHeight;
    const UUBox destination(box.fLeft, top, box.fLeft + fRowWidth, top + count * fRowHeight);
    MMDrawingSurfaceBlitRequest request;
    if (request.SetUpBoxToBox(pixels, surface, source, destination)) request.Execute();
}

void ListVisual::DrawContent(MMSurface& surface) {
    const int32_t highlighted = HighlightVisibleIndex();
    if (highlighted < 0) {
        CopyRows(surface, fNormalRows, 0, fVisibleRows);
        return;
    }
    // The highlighted row comes from the other picture, so rows are copied one by one; without a
    // highlight one copy does for all.
    for (int32_t i = 0; i < fVisibleRows; ++i)
        CopyRows(surface, i == highlighted ? fHighlightedRows : fNormalRows, i, 1);
}

// --- TextComboBox -----------------------------------------------------------------------------

// The display's and the picture's interpreter: hands every event to the
// combo, which keeps the mouse while its list is open.
class TextComboBox::Interpreter : public MMStandardMouseInterpreter {
public:
    Interpreter(MMStage* stage, TextComboBox& combo)
        : MMStandardMouseInterpreter(stage, UUOwned<MMCommand>(), nullptr), fCombo(combo) {}

    bool HandleEvent(const MMStageEvent& event) override { return fCombo.HandleMouse(event); }
    // The mouse taken away (the combo hidden, another interpreter set): an
    // open list closes without a pick.
    void MouseLeft() override {
        // Does nothing to the selection after a pick, because Closed has hidden the list by then.
        fCombo.Cancelled();
        MMStandardMouseInterpreter::MouseLeft();
    }
    // Lets the combo put a press to the base class's own test before it opens.
    bool TakesPress(const MMStageEvent& event) const { return Accepts(event); }

private:
    TextComboBox& fCombo;
};

// With a null initializer no visual or interpreter is made, which is why the other methods check
// their visuals before use.
TextComboBox::TextComboBox(MMBaseScene* scene, UUOwned<TextComboBoxInitializer> initializer, int32_t layer)
    : MMMolecule(scene), fInitializer(initializer) {
    TextComboBoxInitializer* init = fInitializer.Get();
    if (init == nullptr) return;
    const UUPoint p = init->fPosition;
    const int32_t w = init->fRowWidth;
    const int32_t h = init->fRowHeight;
    // One row high, so this list visual shows a single row, and scrolling it chooses which. At
    // position (30, 10) with rows of 16 it spans 10 to 26, and the list starts at 28.
    const UUBox display(p.fX, p.fY, p.fX + w, p.fY + h);
    fDisplay.Set(NewObject<ListVisual>(init->fNormalRows.Get(), init->fHighlightedRows.Get(), display, w, h,
                                       int16_t{0}, int16_t{0}, layer + 1));
    fPicture.Set(NewObject<MMPictureVisual>(p + init->fPictureOffset,
                                            MMPictureHandle::MMPictureHandleFromID(init->fNormalPicture), layer));
    const UUPoint listTopLeft(display.fLeft, display.fBottom + kListGap);
    fListBox = UUBox(listTopLeft.fX, listTopLeft.fY, listTopLeft.fX + init->fListSize.fDx,
                     listTopLeft.fY + init->fListSize.fDy);
    fList.Set(NewObject<ListVisual>(init->fNormalRows.Get(), init->fHighlightedRows.Get(), fListBox, w, h,
                                    int16_t{0}, int16_t{-1}, layer + 4));
    UUBox frame = fListBox;
    frame.Inflate(kFrameMargin);
    fListFrame.Set(NewObject<ThreeDBoxVisual>(init->fListFace, init->fListEdge, init->fListEdge, frame, layer + 2));
    // These two areas touch the list's edges. With the list at 28 to 140 and heights of 30, they
    // span -2 to 28 and 140 to 170, so the upper one also covers the display.
    fAreaAbove = UUBox(fListBox.fLeft, fListBox.fTop - init->fAreaAbove.fDy, fListBox.fLeft + init->fAreaAbove.fDx,
                       fListBox.fTop);
    fAreaBelow = UUBox(fListBox.fLeft, fListBox.fBottom, fListBox.fLeft + init->fAreaBelow.fDx,
                       fListBox.fBottom + init->fAreaBelow.fDy);
    // One pixel larger than a row on each side; MoveBarTo gives it its place and keeps this size.
    fHighlightBar.Set(NewObject<ThreeDBoxVisual>(init->fBarFace, init->fBarEdges[0], init->fBarEdges[1],
                                                 UUBox(0, 0, w + 2, h + 2), layer + 3));

    fInterpreter.Set(NewObject<Interpreter>(Stage(), *this));
    for (MMVisual* hidden : {static_cast<MMVisual*>(fList.Get()), static_cast<MMVisual*>(fListFrame.Get()),
                             static_cast<MMVisual*>(fHighlightBar.Get())}) {
        if (hidden != nullptr) hidden->Hide();
    }
    // The list gets no interpreter of its own: events over its rows arrive because the combo keeps
    // the mouse while HandleMouse returns true.
    for (MMVisual* hit : {static_cast<MMVisual*>(fDisplay.Get()), static_cast<MMVisual*>(fPicture.Get())}) {
        if (hit != nullptr) hit->SetMouseInterpreter(fInterpreter.Get());
    }
    if (MMEnclosure* enclosure = Enclosure()) {
        for (MMVisual* visual : {static_cast<MMVisual*>(fPicture.Get()), static_cast<MMVisual*>(fDisplay.Get()),
                                 static_cast<MMVisual*>(fListFrame.Get()), static_cast<MMVisual*>(fHighlightBar.Get()),
                                 static_cast<MMVisual*>(fList.Get())}) {
            if (visual != nullptr) enclosure->AddVisual(visual);
        }
    }
}

TextComboBox::~TextComboBox() {
    // The release comes first because losing the mouse may lead through MouseLeft to Cancelled and
    // HideList, which still use the visuals and the initializer.
    if (fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    for (MMVisual* visual : {static_cast<MMVisual*>(fPicture.Get()), static_cast<MMVisual*>(fDisplay.Get()),
                             static_cast<MMVisual*>(fListFrame.Get()), static_cast<MMVisual*>(fHighlightBar.Get()),
                             static_cast<MMVisual*>(fList.Get())}) {
        if (visual == nullptr) continue;
        visual->SetMouseInterpreter(nullptr);
        if (MMEnclosure* enclosure = visual->Enclosure()) enclosure->RemoveVisual(visual);
    }
    // Goes only after the visuals have let go of it. The initializer is reset last, since the list
    // visuals borrow its row pictures.
    fInterpreter.Reset();
    fList.Reset();
    fHighlightBar.Reset();
    fListFrame.Reset();
    fDisplay.Reset();
    fPicture.Reset();
    fInitializer.Reset();
}

void TextComboBox::Show(MMVisual* visual, bool shown) {
    if (visual != nullptr) visual->SetVisibility(shown ? MMVisual::kShown : MMVisual::kHidden);
}

void TextComboBox::DoSetVisibility(MMVisual::Visibility visibility) {
    MMMolecule::DoSetVisibility(visibility);
    const bool shown = visibility == MMVisual::kShown;
    // Giving up the mouse lets an open list close as cancelled before the visuals are hidden.
    // Showing the combo again brings back the display and the picture only; the list waits for a
    // press.
    if (!shown && fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    Show(fDisplay.Get(), shown);
    Show(fPicture.Get(), shown);
    if (!shown) {
        Show(fList.Get(), false);
        Show(fListFrame.Get(), false);
        Show(fHighlightBar.Get(), false);
    }
}

// Expects the list to be scrolled already, as the row counts from its top. With the list at 28 and
// rows of 16, visible row 2 spans 60 to 76 and the 18 high bar 59 to 77.
void TextComboBox::MoveBarTo(int32_t visibleRow) {
    fBarRow = static_cast<int16_t>(visibleRow);
    if (!fHighlightBar.IsSet() || !fList.IsSet()) return;
    if (visibleRow < 0 || !fList->IsShown()) {
        fHighlightBar->Hide();
        return;
    }
    const int32_t h = fList->RowHeight();
    const int32_t top = fListBox.fTop + visibleRow * h - 1;
    fHighlightBar->SetBox(UUBox(fListBox.fLeft - 1, top, fListBox.fLeft - 1 + fHighlightBar->Bounds().Width(),
                                top + fHighlightBar->Bounds().Height()));
    fHighlightBar->Show();
}

// Posts no command; only Closed does. An open list is not scrolled, so the bar hides when the new
// row lies outside its window.
void TextComboBox::SetSelection(int32_t row) {
    fSelection = static_cast<int16_t>(row);
    if (fList.IsSet() && fList->IsShown()) {
        fList->SetHighlight(row);
        MoveBarTo(fList->HighlightVisibleIndex());
    }
    if (fDisplay.IsSet() && fDisplay->IsShown()) fDisplay->ScrollToShow(row);
}

// Each event moves the state one step at most. The return value tells the interpreter whether to
// keep the mouse, so every way out of an open list ends in kIdle with false, or in kHeldClosing
// until the button is up.
bool TextComboBox::HandleMouse(const MMStageEvent& event) {
    const int32_t flags = event.MouseFlags();
    const bool pressed = (flags & MMStageEvent::kButtonPressed) != 0;
    const bool held = (flags & MMStageEvent::kButtonHeld) != 0;
    const bool overRows = fListBox.Contains(UUPoint::UUPointBaseFromPOINT(event.fPoint));
    switch (fMouse) {
    case MouseState::kIdle:
        if (!pressed || !fInterpreter.IsSet() || !fInterpreter->TakesPress(event)) return false;
        fWentOverRows = false;
        fMouse = MouseState::kHeldOpening;
        Opened(event);
        // Opened shows nothing when the list or the initializer is missing; the combo then goes
        // back to idle and does not keep the mouse.
        if (!IsOpen()) fMouse = MouseState::kIdle;
        fWentOverRows = overRows;
        return IsOpen();
    case MouseState::kOpenAfterClick:
        if (pressed && overRows) {
            // From this state the release always picks, even after a drag off the rows, because
            // the test for a plain click asks for kHeldOpening.
            fMouse = MouseState::kHeldOnRows;
            Track(event);
        } else if (pressed) {
            Cancelled();
            // Set after Cancelled, which resets the state to idle. The rest of this press is then
            // swallowed and cannot open the list again.
            fMouse = MouseState::kHeldClosing;
        } else {
            // Moves over the rows highlight them.
            Track(event);
        }
        return true;
    case MouseState::kHeldOpening:
    case MouseState::kHeldOnRows:
        if (held) {
            Track(event);
            fWentOverRows = fWentOverRows || overRows;
            return true;
        }
        // The release: it picks unless the list was only clicked open.
        if (fMouse == MouseState::kHeldOpening && !fWentOverRows && !overRows) {
            fMouse = MouseState::kOpenAfterClick;
            return true;
        }
        fMouse = MouseState::kIdle;
        Closed(event);
        return false;
    case MouseState::kHeldClosing:
        if (held) return true;
        fMouse = MouseState::kIdle;
        return false;
    }
    return false;
}

void TextComboBox::Cancelled() {
    // Read before anything changes: with no open list there is no saved selection to go back to,
    // and the current one must stay.
    const bool open = IsOpen();
    fMouse = MouseState::kIdle;
    if (!open) return;
    // Restored before HideList, which scrolls the display to the selection.
    fSelection = fSelectionAtOpening;
    HideList();
}

void TextComboBox::Opened(const MMStageEvent& event) {
    if (!fList.IsSet() || fInitializer.Get() == nullptr) return;
    fSelectionAtOpening = fSelection;
    // The display lies in the upper scroll area, so holding the opening press there would scroll
    // at once. Scrolling waits until Track has seen the mouse over the rows.
    fAutoScroll = false;
    fLastScroll = 0;
    fBarRow = -1;
    // Shown before the calls below, as MoveBarTo and Track do nothing useful with a hidden list.
    // The scroll precedes the highlight's index, which depends on the top.
    fList->Show();
    Show(fListFrame.Get(), true);
    if (fPicture.IsSet()) fPicture->SetPicture(MMPictureHandle::MMPictureHandleFromID(fInitializer->fPressedPicture));
    fList->ScrollToShow(fSelection);
    fList->SetHighlight(fSelection);
    MoveBarTo(fList->HighlightVisibleIndex());
    Track(event);
    // Edition Korvad's combo box opens without a sound.
    if (CurrentEditionKind() != EditionKind::kKorvad) PlayDesignSoundEffect(Stage(), EditionSoundID(kOpenSound));
}

// Turns a point into a visible row and makes it the selection. With rows of 16, an offset of 33
// gives row 2, while 32 lies on the border and gives row 1; the clamp covers the box's outer
// edges.
void TextComboBox::HighlightAt(const UUPoint& point) {
    const int32_t h = fList->RowHeight();
    if (h <= 0 || fList->VisibleRows() <= 0) return;
    const int32_t offset = point.fY - fListBox.fTop;
    int32_t row = offset / h;
    // A point on the border between two rows belongs to the upper one.
    if (row > 0 && offset % h == 0) --row;
    row = std::clamp(row, 0, fList->VisibleRows() - 1);
    fSelection = static_cast<int16_t>(fList->Top() + row);
    fList->SetHighlight(fSelection);
    MoveBarTo(row);
}

// Moves the window but neither the selection nor the highlighted row; the bar follows that row and
// hides once it leaves the window. At either end it returns before the time is stored.
void TextComboBox::ScrollBy(int32_t step) {
    const int32_t now = ALMilliseconds();
    // Wrap-safe: the clock may wrap between two steps.
    if (fLastScroll != 0 && static_cast<uint32_t>(now - fLastScroll) < static_cast<uint32_t>(kScrollPeriodMs)) return;
    const int32_t top = fList->Top() + step;
    if (!fList->IsValidTop(top)) return;
    fList->SetTop(top);
    fLastScroll = now;
    MoveBarTo(fList->HighlightVisibleIndex());
}

void TextComboBox::Track(const MMStageEvent& event) {
    if (!fList.IsSet() || !fList->IsShown()) return;
    // The stage hands the event in the combo's enclosure's coordinates.
    const UUPoint point = UUPoint::UUPointBaseFromPOINT(event.fPoint);
    if (fListBox.Contains(point)) {
        HighlightAt(point);
        // Stays set until the next opening, so the mouse may leave the rows and scroll from the
        // areas beside them.
        if (fList->CanScroll()) fAutoScroll = true;
    } else if (fAutoScroll) {
        if (fAreaAbove.Contains(point)) {
            ScrollBy(-1);
        } else if (fAreaBelow.Contains(point)) {
            ScrollBy(1);
        }
    }
}

void TextComboBox::Closed(const MMStageEvent& event) {
    // The release point counts too, so the selection is final before the list hides and the
    // display scrolls to it; the command is posted after both.
    Track(event);
    HideList();
    if (fInitializer.Get() != nullptr && fInitializer->fCommand.IsSet()) fInitializer->fCommand->Post();
}

// Leaves the mouse state to its callers, and needs the final selection in place for the display.
void TextComboBox::HideList() {
    Show(fList.Get(), false);
    Show(fListFrame.Get(), false);
    Show(fHighlightBar.Get(), false);
    fBarRow = -1;
    if (fPicture.IsSet() && fInitializer.Get() != nullptr)
        fPicture->SetPicture(MMPictureHandle::MMPictureHandleFromID(fInitializer->fNormalPicture));
    if (fDisplay.IsSet()) fDisplay->ScrollToShow(fSelection);
}

// --- PickListDialog ---------------------------------------------------------------------------

void PickListDialog::AddEntry(const char* name, int32_t value) {
    Entry entry;
    (void)entry.fName.Set(name);
    entry.fValue = value;
    // Appended without a check for equal names, so an entry's index is its line in the dialog,
    // which Run relies on to find the value.
    fEntries.InsertAt(fEntries.Count(), entry);
}

bool PickListDialog::Run(plat::WindowHandle owner) {
    plat::ChoiceDialogRequest request;
    request.owner = owner;
    request.caption = fTitle;
    // 226 x 95 units: the list at the left, OK and Cancel at the right.
    request.box = plat::Box{0, 0, 226, 95};
    // The sums are left plus width and top plus height.
    request.listBox = plat::Box{7, 7, 7 + 154, 7 + 81};
    request.okBox = plat::Box{169, 7, 169 + 50, 7 + 14};
    request.cancelBox = plat::Box{169, 24, 169 + 50, 24 + 14};
    for (int32_t i = 0; i < fEntries.Count(); ++i) request.items.emplace_back(fEntries.ItemAt(i)->fName.Text());
    // An empty list starts with no line selected.
    request.selected = fEntries.Count() > 0 ? 0 : -1;
    const int32_t chosen = plat::RunChoiceDialog(request);
    // Anything that is not the index of an entry counts as no choice, so an empty list gives false
    // however the dialog ends.
    if (chosen < 0 || chosen >= fEntries.Count()) return false;
    fResult = fEntries.ItemAt(chosen)->fValue;
    return true;
}

