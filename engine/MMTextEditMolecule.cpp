/*
 * Keeps a bounded, zero-terminated line of text that is edited at its end, and shows it with a
 * blinking cursor. The molecule owns the buffer, both visuals, the click interpreter and the blink
 * thread; the text visual holds no text of its own and reads the buffer back through its molecule.
 * A key or SetText changes the buffer first, then UpdateCursor repaints the text and moves the
 * cursor to the new end. Gaining focus wakes the thread, losing it puts the thread to sleep.
 * Measuring borrows the enclosure's surface, so visuals must be in an enclosure before boxes and
 * cursor points mean anything.
 */
#include "engine/MMTextEditMolecule.h"

#include "engine/MMEnclosure.h"
#include "engine/MMFont.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "foundation/ALAllocator.h"
#include "foundation/UUText.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace {

constexpr int32_t kAllocationFlag = 1;

// The surface of the enclosure that holds the visual, or null.
MMSurface* SurfaceOf(const MMVisual& visual) {
    MMEnclosure* enclosure = visual.Enclosure();
    return enclosure ? enclosure->Surface() : nullptr;
}

int32_t SaturatedSum(int32_t a, int32_t b) {
    // The sum is formed in 64 bits, so two large coordinates cannot overflow before they are
    // saturated.
    return UUDefaultGeometryTraits::Saturate(int64_t{a} + b);
}

// The offset of the character before the end of the length bytes of text,
// never inside a double-byte character.
int32_t PreviousCharacterOffset(const char* text, int32_t length) {
    // Must come before the casts below, where a negative length would turn into a huge size.
    if (length <= 0) return 0;
    return static_cast<int32_t>(plat::CharPrev(std::string_view(text, static_cast<size_t>(length)),
                                               static_cast<size_t>(length)));
}

} // namespace

// --- MMTEditTextVisual -------------------------------------------------------------------

const char* MMTEditTextVisual::Text() const {
    // A visual not yet tied to a molecule reads as empty text, so measuring and drawing never see
    // a null.
    const char* text = fMolecule ? fMolecule->Text() : nullptr;
    return text ? text : "";
}

bool MMTEditTextVisual::HitTest(int32_t x, int32_t y) const {
    // The whole field width takes the mouse, including the empty part to the right of the text.
    return Bounds().Contains(UUPoint(x, y));
}

// --- MMStandardTEditTextVisual -----------------------------------------------------------

MMStandardTEditTextVisual::MMStandardTEditTextVisual(int32_t width, int32_t verticalAnchor, const MMColor& colour,
                                                     MMSystemFont* font, const UUPoint& point, int32_t layer)
    : MMTEditTextVisual(point, layer), fVerticalAnchor(verticalAnchor), fColour(colour), fFont(font),
      fWidth(width) {}

void MMStandardTEditTextVisual::SetColour(const MMColor& colour) {
    // Colour does not affect the box, so the cached bounds stay valid.
    fColour = colour;
    Invalidate();
}

void MMStandardTEditTextVisual::SetFont(MMSystemFont* font) {
    // Invalidated twice because the box depends on the font: once while the old font and box still
    // stand, once after the cache is marked stale.
    Invalidate();
    fFont = font;
    fBoundsStale = 1;
    Invalidate();
}

// The box is measured once and cached until the font or position changes. Its width is the
// field's, not the text's, so typing never makes it stale. For example, position (10, 50), width
// 100, anchor 0, ascent 12 and descent 3 give (10, 38, 110, 53).
UUBox MMStandardTEditTextVisual::Bounds() const {
    if (!fBoundsStale) return fBounds;
    MMSurface* surface = SurfaceOf(*this);
    // Only the enclosure's surface can measure the font: until the visual
    // is placed it covers nothing and is measured again next time.
    if (surface == nullptr) return UUBox::UUBoxBaseZero();
    const UUPoint point = Position();
    // SetFont also begins a use of the surface, so every path from here must reach ReleaseFont.
    surface->SetFont(fFont);
    const int32_t baseline = surface->AnchorY(point.fY, fVerticalAnchor, 0);
    fBounds = UUBox(point.fX, SaturatedSum(baseline, -surface->FontAscent()), SaturatedSum(point.fX, fWidth),
                    SaturatedSum(baseline, surface->FontDescent()));
    surface->ReleaseFont();
    fBoundsStale = 0;
    return fBounds;
}

void MMStandardTEditTextVisual::DoSetPosition(const UUPoint& position) {
    MMTEditTextVisual::DoSetPosition(position);
    fBoundsStale = 1;
}

void MMStandardTEditTextVisual::DrawContent(MMSurface& surface) {
    MMTextAttributes attributes;
    attributes.fFont = fFont;
    attributes.fColor = fColour;
    // Justification 0 puts the text's left end at the position, which Bounds and CursorPoint also
    // take as the left edge.
    attributes.fJustification = 0;
    attributes.fVerticalAnchor = fVerticalAnchor;
    const UUPoint point = Position();
    surface.DrawStyledText(Text(), point.fX, point.fY, attributes);
}

// Finds where the cursor stands: the end of the text on the baseline, held within the field. With
// x 10 and text 40 wide the end is 50; a field width of 30 limits it to 40. Without a surface
// nothing can be measured, and the bare position is returned.
UUPoint MMStandardTEditTextVisual::CursorPoint() {
    const UUPoint point = Position();
    MMSurface* surface = SurfaceOf(*this);
    if (surface == nullptr) return point;
    surface->SetFont(fFont);
    // Right-justifying from the text's left end gives the text's right end.
    const int32_t end = surface->JustifyX(point.fX, 0, 2, Text(), 0);
    const int32_t baseline = surface->AnchorY(point.fY, fVerticalAnchor, 0);
    surface->ReleaseFont();
    return UUPoint(std::min(end, SaturatedSum(point.fX, fWidth)), baseline);
}

// --- MMStandardTEditCursorVisual ---------------------------------------------------------

MMStandardTEditCursorVisual::MMStandardTEditCursorVisual(const MMColor& colour, MMSystemFont* font, int32_t layer)
    : MMTEditCursorVisual(layer), fColour(colour), fFont(font) {}

void MMStandardTEditCursorVisual::SetColour(const MMColor& colour) {
    fColour = colour;
    Invalidate();
}

void MMStandardTEditCursorVisual::SetFont(MMSystemFont* font) {
    Invalidate();
    fFont = font;
    Invalidate();
}

// The position is already a baseline point, as CursorPoint returns it, so no anchor is applied.
// The box is two units wide: position (50, 50) with ascent 12 and descent 3 gives (50, 38, 52,
// 53). It is measured on each call, so SetFont has no cache to mark stale.
UUBox MMStandardTEditCursorVisual::Bounds() const {
    MMSurface* surface = SurfaceOf(*this);
    if (surface == nullptr) return UUBox::UUBoxBaseZero();
    const UUPoint point = Position();
    surface->SetFont(fFont);
    const UUBox bounds(point.fX, SaturatedSum(point.fY, -surface->FontAscent()), SaturatedSum(point.fX, 2),
                       SaturatedSum(point.fY, surface->FontDescent()));
    surface->ReleaseFont();
    return bounds;
}

void MMStandardTEditCursorVisual::DrawContent(MMSurface& surface) {
    surface.FillBox(Bounds(), fColour);
}

void MMStandardTEditCursorVisual::Blink() {
    // Toggles from the current state, so a cursor hidden beforehand appears on the first blink.
    SetVisibility(IsShown() ? kHidden : kShown);
}

// --- MMTEditCursorThread -----------------------------------------------------------------

MMTEditCursorThread::MMTEditCursorThread(MMStageBase* stage, MMTEditCursorVisual* cursor)
    : MMLightweightThread("cursor thread", stage), fCursor(cursor) {}

bool MMTEditCursorThread::StepBody() {
    // The final slice of a terminated thread comes while its owner is being
    // deleted: the cursor may be gone already.
    if (State() == kTerminating) return false;
    if (fCursor) fCursor->Blink();
    // One toggle per run followed by a fixed sleep makes the shown and hidden phases equally long.
    SleepFor(kBlinkMs);
    return true;
}

// --- MMTextEditMolecule ------------------------------------------------------------------

MMTextEditMolecule::MMTextEditMolecule(MMBaseScene* scene, int32_t capacity, const UUPoint& textPoint,
                                       int32_t width, int32_t verticalAnchor, const MMColor& textColour,
                                       MMSystemFont* font, const MMColor& cursorColour, int32_t layer)
    : MMTextEditMolecule(scene, capacity,
                         UUOwned<MMTEditTextVisual>(new (ALObjectAllocator.load(), kAllocationFlag)
                                                        MMStandardTEditTextVisual(width, verticalAnchor, textColour,
                                                                                  font, textPoint, layer)),
                         UUOwned<MMTEditCursorVisual>(new (ALObjectAllocator.load(), kAllocationFlag)
                                                          MMStandardTEditCursorVisual(cursorColour, font,
                                                                                      SaturatedSum(layer, 1)))) {}

// A negative capacity becomes 0. Either visual may be empty, which is why the methods test them
// before use.
MMTextEditMolecule::MMTextEditMolecule(MMBaseScene* scene, int32_t capacity, UUOwned<MMTEditTextVisual> textVisual,
                                       UUOwned<MMTEditCursorVisual> cursorVisual)
    : MMMolecule(scene), fCapacity(capacity > 0 ? capacity : 0), fTextVisual(textVisual),
      fCursorVisual(cursorVisual) {
    SetUp();
}

void MMTextEditMolecule::SetUp() {
    // The buffer always holds capacity + 1 bytes, so the text and its
    // terminating zero fit whatever is typed. A capacity that cannot be had
    // leaves a field that takes nothing.
    fText.reset(new (std::nothrow) char[static_cast<size_t>(fCapacity) + 1]);
    if (!fText) {
        // Capacity has to drop with the one-byte buffer, since KeyDown and SetText take their
        // limits from it.
        fCapacity = 0;
        fText.reset(new char[1]);
    }
    fText[0] = '\0';
    fLength = 0;

    MMStage* stage = Stage();
    // Without this thread nothing here shows the cursor again after it is hidden below.
    if (stage != nullptr && stage->HasOffscreen() && fCursorVisual.IsSet()) {
        fCursorThread.Set(new (ALObjectAllocator.load(), kAllocationFlag)
                              MMTEditCursorThread(stage, fCursorVisual.Get()));
        if (fCursorThread.IsSet()) {
            // Activated but put to sleep at once, so no blinking starts until FocusGained wakes
            // it.
            fCursorThread->Activate();
            fCursorThread->SleepForever();
        }
    }
    if (stage != nullptr) {
        fInterpreter.Set(new (ALObjectAllocator.load(), kAllocationFlag) MMSingleEventInterpreter(stage));
        if (fInterpreter.IsSet()) fInterpreter->SetClickCommand(MakeFocusCommand());
    }
    if (fTextVisual.IsSet()) {
        // The visual needs its molecule before CursorPoint below measures the text.
        fTextVisual->SetMolecule(this);
        fTextVisual->SetMouseInterpreter(fInterpreter.Get());
    }
    // The visuals join the enclosure before the cursor is placed, because CursorPoint gets its
    // surface from there.
    if (MMEnclosure* enclosure = Enclosure()) {
        if (fTextVisual.IsSet()) enclosure->AddVisual(fTextVisual.Get());
        if (fCursorVisual.IsSet()) enclosure->AddVisual(fCursorVisual.Get());
    }
    // The cursor goes one layer in front of the text, at the text's layer.
    SetLayer(Layer());
    if (fCursorVisual.IsSet()) {
        fCursorVisual->Hide();
        if (fTextVisual.IsSet()) fCursorVisual->SetPosition(fTextVisual->CursorPoint());
    }
}

MMTextEditMolecule::~MMTextEditMolecule() {
    for (MMVisual* visual : {static_cast<MMVisual*>(fTextVisual.Get()), static_cast<MMVisual*>(fCursorVisual.Get())}) {
        // The enclosure must let go of both visuals before they are released below.
        if (visual != nullptr && visual->Enclosure() != nullptr) visual->Enclosure()->RemoveVisual(visual);
    }
    // Clears the visual's pointer before the interpreter it refers to is released.
    if (fTextVisual.IsSet()) fTextVisual->SetMouseInterpreter(nullptr);
    // An interpreter deleted while it is the stage's current one gives the
    // mouse back itself.
    fInterpreter.Reset();
    // Taken out of the scheduler before it goes: its final slice leaves the
    // cursor alone.
    if (fCursorThread.IsSet()) fCursorThread->StopIfScheduled();
    // The thread holds a plain pointer to the cursor, so it goes before the cursor visual. The
    // buffer goes last, after the text visual that reads it.
    fCursorThread.Reset();
    fCursorVisual.Reset();
    fTextVisual.Reset();
    fText.reset();
}

// Returns true for a key the field handles, even if the text stays the same, as with backspace in
// an empty field or a character that does not fit. Other key codes and control characters return
// false.
bool MMTextEditMolecule::KeyDown(uint32_t key) {
    MMStageEvent event;
    event.fKind = MMStageEvent::kKey;
    event.fPayload = key;
    if (event.KeyCode() != 0) {
        if (event.KeyCode() != kBackspaceKey) return false;
        if (fLength > 0) {
            // Steps back a whole character: a single byte followed by a double-byte character has
            // length 3, and backspace leaves 1.
            fLength = PreviousCharacterOffset(fText.get(), fLength);
            fText[fLength] = '\0';
            UpdateCursor();
        }
        return true;
    }
    const uint8_t character = event.CharacterByte();
    // Control characters (0 to 31); bytes from 128 on are characters of the
    // code page.
    if (character < 32) return false;
    const uint8_t leadByte = event.LeadByte();
    const int32_t need = leadByte != 0 ? 2 : 1;
    // A character is stored whole or not at all. With capacity 5 and length 4, a single byte fits,
    // but a double-byte character would need 6 and is dropped.
    if (int64_t{fLength} + need > fCapacity) return true;
    // A double-byte character is stored in text order: its lead byte first.
    if (leadByte != 0) fText[fLength++] = static_cast<char>(leadByte);
    fText[fLength++] = static_cast<char>(character);
    // The index is at most the capacity, which the extra byte of the buffer covers.
    fText[fLength] = '\0';
    UpdateCursor();
    return true;
}

void MMTextEditMolecule::FocusGained() {
    MMMolecule::FocusGained();
    // The cursor is hidden while unfocused, so the first step after waking shows it.
    if (fCursorThread.IsSet()) fCursorThread->WakeNow();
}

void MMTextEditMolecule::FocusLost() {
    // The thread sleeps before the cursor is hidden; a later blink would otherwise show it again.
    if (fCursorThread.IsSet()) fCursorThread->SleepForever();
    if (fCursorVisual.IsSet()) fCursorVisual->Hide();
    MMMolecule::FocusLost();
}

void MMTextEditMolecule::UpdateCursor() {
    if (!fTextVisual.IsSet()) return;
    // The text visual's whole box is invalidated, which also covers characters just removed.
    fTextVisual->Invalidate();
    if (fCursorVisual.IsSet()) fCursorVisual->SetPosition(fTextVisual->CursorPoint());
}

void MMTextEditMolecule::SetText(const char* text) {
    UUCopyString(text, fText.get(), static_cast<uint32_t>(fCapacity) + 1);
    // Measured from the buffer, since the bounded copy can be shorter than the text passed in.
    fLength = static_cast<int32_t>(std::strlen(fText.get()));
    UpdateCursor();
}

void MMTextEditMolecule::SetLayer(int32_t layer) {
    if (fTextVisual.IsSet()) fTextVisual->SetLayer(layer);
    // One layer above the text keeps the cursor in front of it; saturation guards the largest
    // layer number.
    if (fCursorVisual.IsSet()) fCursorVisual->SetLayer(SaturatedSum(layer, 1));
}

int32_t MMTextEditMolecule::Layer() const {
    // The text visual's depth is the only record of the layer; without that visual it reads as 0.
    return fTextVisual.IsSet() ? fTextVisual->Depth() : 0;
}

void MMTextEditMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    // Hiding first gives up the mouse, and the focus if this molecule holds it, so a hidden field
    // takes no further typing through the focus.
    if (visibility == MMVisual::kHidden) {
        if (fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
        if (Scene() != nullptr && Scene()->Focus() == this) Scene()->SetFocus(nullptr);
    }
    MMMolecule::DoSetVisibility(visibility);
    // Only the text visual follows here; the cursor's visibility is left to blinking and focus.
    if (fTextVisual.IsSet()) fTextVisual->SetVisibility(visibility);
}
