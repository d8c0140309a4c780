/*
 * Drives a native rich-text control from the stage thread on behalf of a scene molecule. Work on
 * the control's content is wrapped in callbacks that RunOnUIThread hands to the stage window, and
 * the stage thread waits for them, so locals can carry arguments and results. Format setters
 * change the control first and then a stage-side copy of its formats, which the style getters read
 * without a callback. While a command is set, a lightweight thread polls the control, refreshes
 * that copy and posts the commands. Construction stops early when no control could be made, and
 * the forwarded operations test fControl before they use it.
 */
#include "framework/MMRichTextProxyMolecule.h"

#include "engine/MMEnclosure.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "engine/MMStageControl.h"
#include "engine/MMSurface.h"
#include "foundation/ALAllocator.h"
#include "foundation/UUStream.h"
#include "foundation/UUText.h"
#include "framework/AFEditRichTextControl.h"
#include "framework/AFWindow.h"
#include "framework/MMStageWindow.h"
#include "platform/DrawContext.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The dots per inch a surface without context is taken to have (that of
// every window and image here).
constexpr int32_t kDefaultDpi = 96;
// A twip is a twentieth of a point, so an inch of 72 points holds 72 x 20 of them.
constexpr int32_t kTwipsPerInch = 1440;

// One transfer of an edit stream: the caller's stream, the byte limit (a
// read) and the running total. It is the stream's cookie, so concurrent
// transfers of several stages never share state.
struct StreamTransfer {
    // WriteRTF sets only fWriter, ReadRTF only fReader and fLimit. Each callback uses its own
    // stream without a null test, so a cookie must go with the callback of the same direction.
    UUWriter* fWriter = nullptr;
    UUReader* fReader = nullptr;
    int32_t fLimit = 0;
    int32_t fTotal = 0;
};

// The error a failed stream reports: its error word, or -1 when that is 0.
int32_t FailureOf(const UUError& stream) { return stream.Error() != 0 ? stream.Error() : -1; }

// Takes one chunk of the control's output. The chunk counts in full or not at all: a failed write
// reports 0 bytes done and leaves the running total as it was.
int32_t WriteToStream(uintptr_t cookie, uint8_t* buffer, int32_t size, int32_t* done) {
    auto* transfer = reinterpret_cast<StreamTransfer*>(cookie);
    if (!transfer->fWriter->Write(buffer, size)) {
        *done = 0;
        // The answer must not be 0 here, since 0 means success to the control; FailureOf sees to
        // that even when the stream's error word is 0.
        return FailureOf(*transfer->fWriter);
    }
    *done = size;
    transfer->fTotal += size;
    return 0;
}

// Fills one buffer of the control's input, never reading past the limit. With a limit of 10000 and
// a buffer of 4096 the calls deliver 4096, 4096, 1808 and then 0 bytes.
int32_t ReadFromStream(uintptr_t cookie, uint8_t* buffer, int32_t size, int32_t* done) {
    auto* transfer = reinterpret_cast<StreamTransfer*>(cookie);
    // The outer max turns a negative limit into 0, so such a transfer ends at its first call
    // instead of passing a negative count to the reader.
    const int32_t count = std::max(0, std::min(size, transfer->fLimit - transfer->fTotal));
    // A count of 0 ends the stream.
    if (count > 0 && !transfer->fReader->Read(buffer, count)) {
        *done = 0;
        return FailureOf(*transfer->fReader);
    }
    *done = count;
    transfer->fTotal += count;
    return 0;
}

// Converts pixels to twips: 800 pixels at 96 dpi give 800 x 1440 / 96 = 12000. The caller must
// pass a dpi above 0, as it is the divisor.
int32_t ToTwips(int32_t value, int32_t dpi) {
    // The product is taken in 64 bits because a 32-bit one would overflow from about 1.49 million
    // pixels; the clamp then brings an oversized result back to the nearest 32-bit limit.
    const int64_t twips = int64_t{value} * kTwipsPerInch / dpi;
    return static_cast<int32_t>(std::clamp<int64_t>(twips, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

// --- The proxy base ------------------------------------------------------------------------

bool MMProxyMolecule::RunOnUIThread(UUOwned<AFCallback> callback) {
    if (!callback.IsSet()) return false;
    MMStage* stage = Stage();
    // The cast also answers null when the stage has no window at all, so one test below covers no
    // stage, no window and a window of another kind.
    auto* window = stage ? dynamic_cast<MMStageWindow*>(stage->Window()) : nullptr;
    // Not a stage window: the owner deletes the callback unrun.
    if (window == nullptr) return false;
    return window->CallInWindowThread(callback);
}

// --- The face callback ---------------------------------------------------------------------

MMRichTextFontCallback::MMRichTextFontCallback(AFEditRichTextControl* control, Member member, const char* face,
                                               uint8_t pitchAndFamily, uint8_t charSet)
    : fControl(control), fMember(member), fPitchAndFamily(pitchAndFamily), fCharSet(charSet) {
    UUCopyString(face, fFace, kFaceCapacity);
}

// Runs on the UI thread with the name copied at construction; without a control or a member there
// is nothing to call.
void MMRichTextFontCallback::Invoke() {
    if (fControl && fMember) (fControl->*fMember)(fFace, fPitchAndFamily, fCharSet);
}

// --- Construction and life -----------------------------------------------------------------

MMRichTextProxyMolecule::MMRichTextProxyMolecule(MMBaseScene* scene, const UUBox& box, bool startHidden)
    : MMProxyMolecule(scene),
      MMLightweightThread(kThreadName, scene ? scene->Stage() : nullptr),
      fEditBox(box),
      fPageBox(box) {
    // The call returns only after CreateControl has run or could not be run, so fControl can be
    // tested on the next line.
    RunOnUIThread(MakeClassCallback(this, &MMRichTextProxyMolecule::CreateControl));
    // Stopping here leaves the proxy without tick registration, format copies or an active thread.
    if (!fControl.IsSet()) return;
    SetVisibility(MMVisual::kHidden);
    Scene()->Register(this, MMBaseScene::kTick);
    // This shows the molecule only. The control's own windows appear later, when Tick finds the
    // molecule shown and the control not visible.
    if (!startHidden) {
        SetVisibility(MMVisual::kShown);
        InvalidateArea();
    }
    // Filled once here because StepProxy refreshes the copies only while a command is set; without
    // this the style getters would have nothing to answer from in a proxy without commands.
    RefreshFormatCache();
    Activate();
}

MMRichTextProxyMolecule::~MMRichTextProxyMolecule() {
    // Must come while the control still exists, as the invalidated area includes the border size
    // asked of it.
    InvalidateArea();
    // The thread's step and the tick both use fControl, so both are taken out of service before
    // the control is deleted.
    StopIfScheduled();
    fCharFormat.reset();
    fParaFormat.reset();
    Scene()->Unregister(this, MMBaseScene::kTick);
    if (fControl.IsSet()) RunOnUIThread(MakeClassCallback(this, &MMRichTextProxyMolecule::DestroyControl));
    fFormatChangeCommand.Reset();
    fTextChangeCommand.Reset();
}

// Runs on the UI thread while the stage thread waits, which is why it may read the stage and write
// fControl. Each early return leaves fControl unset, which the constructor takes as failure.
void MMRichTextProxyMolecule::CreateControl() {
    MMStage* stage = Stage();
    MMStageControl* stageControl = stage ? stage->StageControl() : nullptr;
    if (stageControl == nullptr || stageControl->Handle() == plat::kNoWindow) return;
    // The control becomes a child of the stage control's parent, thus a sibling of the stage
    // control. That is why ToWindow adds the stage control's offset, and why the new control has
    // to be brought to the top.
    AFWindow* parent = AFWindow::FromHandle(plat::WindowParent(stageControl->Handle()));
    if (parent == nullptr) return;
    auto* control = new (ALObjectAllocator, 1) AFEditRichTextControl(parent, ToWindow(fEditBox));
    if (control == nullptr) return;
    // The proxy deletes it (DestroyControl), not the window.
    control->SetDeletedWithWindow(false);
    fControl.Set(control);
    // Without the rich-text facility the control has no windows: no control.
    if (control->RichEditHandle() == plat::kNoWindow) {
        // Dropping the half-made control here deletes it on the UI thread, the same thread that
        // made it.
        fControl.Reset();
        return;
    }
    control->BringToTop();
}

void MMRichTextProxyMolecule::DestroyControl() {
    // The focus moves first, while the control's windows still exist, so the keyboard is not left
    // with a window about to go.
    FocusStageControl();
    fControl.Reset();
}

// --- Molecule operations -------------------------------------------------------------------

void MMRichTextProxyMolecule::ReleaseFocus() {
    MMMolecule::ReleaseFocus();
    StopIfScheduled();
}

// Completes the showing that DoSetVisibility leaves undone: that method hides the control at once
// but never shows it. The visibility test keeps ticks from repeating the show.
void MMRichTextProxyMolecule::Tick() {
    // The window system carries the show to the UI thread's windows.
    if (fControl.IsSet() && !IsHidden() && !fControl->IsVisible()) fControl->Show(true);
}

void MMRichTextProxyMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    if (!fControl.IsSet()) return;
    if (visibility == MMVisual::kShown) {
        // The molecule's own state changes only in the base call at the end, so
        // UpdateThreadForCommands, which asks IsHidden, could still see the old state here; the
        // thread is therefore woken directly.
        if (IsAsleep() && HasCommand()) WakeNow();
    } else {
        // Only a thread that is scheduled and awake is put to sleep. Its commands stay set, so
        // showing the proxy again wakes it.
        if (IsScheduled() && !IsAsleep()) SleepForever();
        fControl->Show(false);
        FocusStageControl();
    }
    MMMolecule::DoSetVisibility(visibility);
}

// --- Thread --------------------------------------------------------------------------------

bool MMRichTextProxyMolecule::StepProxy() {
    // Answering false finishes the thread, whereas a thread without commands answers true and
    // merely sleeps, so that a command set later can wake it.
    if (!fControl.IsSet() || fState == kTerminating) return false;
    if (!HasCommand()) {
        SleepFor(0);
        SleepForever();
        return true;
    }
    // The copies are refreshed even when only the text command is set. The refresh comes before
    // the post, so whoever handles the command reads the new format from the getters.
    if (fControl->FormatChanged()) {
        RefreshFormatCache();
        if (fFormatChangeCommand.IsSet()) fFormatChangeCommand->Post();
    }
    // ClearTextTouched stands left of the && so that it runs even without a text command. With the
    // operands swapped, an old touch would stay pending and fire a command set much later.
    if (fControl->ClearTextTouched() && fTextChangeCommand.IsSet()) fTextChangeCommand->Post();
    SleepFor(0);
    return true;
}

// Called after either command changes. Clearing one command does not stop the thread while the
// other is still set, because HasCommand looks at both.
void MMRichTextProxyMolecule::UpdateThreadForCommands() {
    if (HasCommand()) {
        // A hidden proxy's thread sleeps until the proxy is shown.
        if (IsAsleep() && !IsHidden()) WakeNow();
    } else if (!IsAsleep()) {
        SleepForever();
    }
}

// --- Geometry ------------------------------------------------------------------------------

UUPoint MMRichTextProxyMolecule::StageOffset() const {
    MMStage* stage = Stage();
    MMStageControl* stageControl = stage ? stage->StageControl() : nullptr;
    if (stageControl == nullptr) return UUPoint(0, 0);
    const plat::Box box = plat::WindowBoxInParent(stageControl->Handle());
    return UUPoint(box.left, box.top);
}

// Goes from the enclosure's coordinates to the stage's, then to the stage window's. With a stage
// control at (5, 30), a stage box of (10, 20, 110, 70) becomes (15, 50, 115, 100).
UUBox MMRichTextProxyMolecule::ToWindow(const UUBox& box) const {
    UUBox converted = box;
    if (MMEnclosure* enclosure = Enclosure()) enclosure->BoxToStage(converted);
    const UUPoint offset = StageOffset();
    return converted + UUDelta(offset.fX, offset.fY);
}

void MMRichTextProxyMolecule::InvalidateArea() {
    MMEnclosure* enclosure = Enclosure();
    // A hidden proxy covers nothing on the stage, so there is nothing to repaint.
    if (IsHidden() || enclosure == nullptr) return;
    const UUPoint border = fControl.IsSet() ? fControl->BorderSize() : UUPoint(0, 0);
    // The control's border too, so the stage repaints all it uncovered.
    const UUBox area(fEditBox.fLeft - border.fX, fEditBox.fTop - border.fY, fEditBox.fRight + border.fX,
                     fEditBox.fBottom + border.fY);
    enclosure->InvalidateBox(area);
}

void MMRichTextProxyMolecule::SetBoxes(const UUBox& editBox, const UUBox& pageBox) {
    if (!fControl.IsSet()) return;
    // The old area has to be invalidated before the boxes are overwritten, since InvalidateArea
    // works from fEditBox; the second call below then covers the new place.
    InvalidateArea();
    fEditBox = editBox;
    fPageBox = pageBox;
    const UUBox edit = ToWindow(editBox);
    const UUBox page = ToWindow(pageBox);
    // The clip window covers the page; the rich-text window goes inside it.
    RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::SetBox, page));
    RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::SetEditBox, edit));
    InvalidateArea();
}

void MMRichTextProxyMolecule::MoveTo(const UUPoint& topLeft) {
    // The size comes from the edit box alone, so a page box that was larger or smaller is replaced
    // by one of the edit box's size.
    const UUBox moved = UUBox::UUBoxBaseFromPointAndSize(topLeft, fEditBox.Size());
    SetBoxes(moved, moved);
}

void MMRichTextProxyMolecule::FocusStageControl() const {
    MMStage* stage = Stage();
    MMStageControl* stageControl = stage ? stage->StageControl() : nullptr;
    if (stageControl != nullptr && stageControl->Handle() != plat::kNoWindow) {
        plat::SetFocusWindow(stageControl->Handle());
    }
}

// --- Commands and keys ---------------------------------------------------------------------

void MMRichTextProxyMolecule::SetChangeCommand(UUOwned<MMCommand> command) {
    fFormatChangeCommand = command;
    UpdateThreadForCommands();
}

void MMRichTextProxyMolecule::SetTextChangeCommand(UUOwned<MMCommand> command) {
    fTextChangeCommand = command;
    if (fControl.IsSet()) {
        RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::SetTextChangeEvents,
                                        fTextChangeCommand.IsSet()));
    }
    UpdateThreadForCommands();
}

bool MMRichTextProxyMolecule::ForwardKey(uint32_t key) {
    // The key payload: key code (bits 0-15), character (16-23), lead byte (24-31).
    const auto keyCode = static_cast<uint16_t>(key & 0xFFFFu);
    // A nonzero key code is a key of the key table, not a typed character; answering false leaves
    // it to the caller.
    if (keyCode != 0 || !fControl.IsSet()) return false;
    const auto character = static_cast<uint8_t>((key >> 16) & 0xFFu);
    const auto leadByte = static_cast<uint8_t>(key >> 24);
    const uint32_t message = leadByte != 0 ? plat::kMsgImeChar : plat::kMsgChar;
    // Key 0x00410000 posts kMsgChar with 0x41. Key 0x82A00000 has the lead byte 0x82 and the
    // character 0xA0, and posts kMsgImeChar with 0x82A0.
    const plat::WParam wParam = plat::WParam{character} + plat::WParam{leadByte} * 256;
    // Posted rather than run through RunOnUIThread, so the stage thread does not wait for the
    // character to be handled.
    plat::PostToWindow(fControl->RichEditHandle(), message, wParam, 0);
    return true;
}

// --- Forwarded operations ------------------------------------------------------------------

bool MMRichTextProxyMolecule::IsEmpty() {
    // The callback fills this local while the stage thread waits. If it does not run, the value
    // set here is the answer.
    bool empty = true;
    if (fControl.IsSet()) RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::IsEmpty, empty));
    return empty;
}

bool MMRichTextProxyMolecule::IsModified() {
    bool modified = true;
    if (fControl.IsSet()) {
        RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::IsModified, modified));
    }
    return modified;
}

void MMRichTextProxyMolecule::SetModified(bool modified) {
    if (fControl.IsSet()) {
        RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::SetModified, modified));
    }
}

void MMRichTextProxyMolecule::SetSelection(int32_t start, int32_t end) {
    if (fControl.IsSet()) {
        RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::SetSelection, start, end));
    }
}

// Without control both references keep what the caller put in them, so the caller should set them
// beforehand.
void MMRichTextProxyMolecule::GetSelection(int16_t& start, int16_t& end) {
    if (fControl.IsSet()) {
        RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::GetSelection, start, end));
    }
}

int32_t MMRichTextProxyMolecule::TextLength() {
    int32_t length = 0;
    int16_t unused = 0;
    if (fControl.IsSet()) {
        RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::GetTextLength, length, unused));
    }
    return length;
}

// The buffer is left untouched without control, not even a NUL is stored, so a caller that reads
// it regardless must initialise it.
void MMRichTextProxyMolecule::GetText(char* buffer, int32_t size) {
    if (fControl.IsSet()) {
        RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::GetText, buffer, size));
    }
}

void MMRichTextProxyMolecule::SetText(const char* text, int32_t n) {
    // A negative n has to be stopped here, because converted to size_t below it would become a
    // huge length.
    if (!fControl.IsSet() || text == nullptr || n < 0) return;
    if (n == 0) {
        RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::SetText, text, int16_t{0}));
        return;
    }
    // Exactly n bytes: a zero-filled copy two bytes longer.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[static_cast<size_t>(n) + 2]());
    if (!copy) return;
    std::memcpy(copy.get(), text, static_cast<size_t>(n));
    const char* held = copy.get();
    // The copy may be freed at the end of this method because the call returns only after the
    // control has taken the text. The count of 0 makes the control read up to the NUL, which the
    // zero fill provides.
    RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::SetText, held, int16_t{0}));
}

void MMRichTextProxyMolecule::GetSelectedText(char* buffer, int32_t size) {
    if (fControl.IsSet()) {
        RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::GetSelectedText, buffer, size));
    }
}

// Passes the caller's bytes without a copy; they need to stay valid only until this method
// returns.
void MMRichTextProxyMolecule::SetTextCounted(const char* text, int32_t n) {
    if (fControl.IsSet()) {
        RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::SetTextCounted, text, n));
    }
}

void MMRichTextProxyMolecule::ReplaceSelection(const char* text, int32_t n) {
    if (fControl.IsSet()) {
        RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::ReplaceSelection, text, n));
    }
}

void MMRichTextProxyMolecule::EmptyUndoBuffer() {
    if (fControl.IsSet()) RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::EmptyUndoBuffer));
}

int32_t MMRichTextProxyMolecule::WriteRTF(UUWriter& writer) {
    if (!fControl.IsSet()) return 0;
    StreamTransfer transfer;
    transfer.fWriter = &writer;
    AFEditStream stream;
    // The cookie points at a local, which works because the whole transfer happens inside the
    // RunOnUIThread call below.
    stream.fCookie = reinterpret_cast<uintptr_t>(&transfer);
    stream.fCallback = &WriteToStream;
    RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::StreamOut, stream));
    return transfer.fTotal;
}

int32_t MMRichTextProxyMolecule::ReadRTF(UUReader& reader, int32_t n) {
    if (!fControl.IsSet()) return 0;
    StreamTransfer transfer;
    transfer.fReader = &reader;
    transfer.fLimit = n;
    AFEditStream stream;
    stream.fCookie = reinterpret_cast<uintptr_t>(&transfer);
    stream.fCallback = &ReadFromStream;
    RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::StreamIn, stream));
    // New content brings new formats. Without this the getters would describe the replaced content
    // until a later refresh, which in a proxy without commands might not come.
    RefreshFormatCache();
    return transfer.fTotal;
}

bool MMRichTextProxyMolecule::DrawInto(MMSurface* surface) {
    if (!fControl.IsSet() || surface == nullptr) return false;
    // Stays in scope until the render callback has returned, so the surface remains in use for as
    // long as the control draws into its context.
    MMSurfaceUse use(*surface);
    plat::DrawContext* context = surface->DC();
    if (context == nullptr) return false;
    const plat::DeviceCaps caps = context->Capabilities();
    // Both values are divisors in ToTwips, so a context that reports 0 or less is not drawn into.
    if (caps.dpiX <= 0 || caps.dpiY <= 0) return false;
    const UUBox bounds = surface->Bounds();
    const UUBox twips(ToTwips(bounds.fLeft, caps.dpiX), ToTwips(bounds.fTop, caps.dpiY),
                      ToTwips(bounds.fRight, caps.dpiX), ToTwips(bounds.fBottom, caps.dpiY));
    RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::Render, context, twips));
    return false;
}

bool MMRichTextProxyMolecule::DrawIntoDC(plat::DrawContext* context, const UUBox& twips) {
    if (fControl.IsSet()) {
        RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::Render, context, twips));
    }
    return false;
}

// --- Formats -------------------------------------------------------------------------------

int32_t MMRichTextProxyMolecule::SurfaceDpi() const {
    MMEnclosure* enclosure = Enclosure();
    MMSurface* surface = enclosure ? enclosure->Surface() : nullptr;
    if (surface == nullptr) return kDefaultDpi;
    MMSurfaceUse use(*surface);
    plat::DrawContext* context = surface->DC();
    const int32_t dpi = context ? context->Capabilities().dpiY : 0;
    return dpi > 0 ? dpi : kDefaultDpi;
}

void MMRichTextProxyMolecule::SetColor(const MMColor& colour) {
    if (!fControl.IsSet()) return;
    const plat::ColourValue value = colour.ColorRef();
    RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::SetColor, value));
    // Changing the copy at once lets Color answer the new value without waiting for the next
    // refresh. The other format setters follow the same pattern.
    if (fCharFormat) fCharFormat->textColour = value;
}

void MMRichTextProxyMolecule::SetFace(const char* face, uint8_t pitchAndFamily, uint8_t charSet) {
    if (!fControl.IsSet()) return;
    RunOnUIThread(UUOwned<AFCallback>(new (ALObjectAllocator, 1) MMRichTextFontCallback(
        fControl.Get(), &AFEditRichTextControl::SetFace, face, pitchAndFamily, charSet)));
    if (fCharFormat) plat::SetFaceName(*fCharFormat, face ? face : "");
}

void MMRichTextProxyMolecule::SetPointSize(int16_t size) {
    if (!fControl.IsSet()) return;
    const int32_t dpi = SurfaceDpi();
    // Whole half points, rounded, in twips.
    const int32_t twips = ((int32_t{size} * 144 + dpi / 2) / dpi) * 10;
    RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::SetHeight, twips));
    if (fCharFormat) fCharFormat->height = twips;
}

void MMRichTextProxyMolecule::SetAlignment(int32_t alignment) {
    if (!fControl.IsSet()) return;
    const uint16_t held = alignment == kAlignCentre  ? plat::kAlignCenter
                          : alignment == kAlignRight ? plat::kAlignRight
                                                     : plat::kAlignLeft;
    const auto value = static_cast<int16_t>(held);
    RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::SetAlignment, value));
    if (fParaFormat) fParaFormat->alignment = held;
}

namespace {

// Touches only the bits of the given effect, so switching bold off in the copy leaves italic and
// underline as they were. A missing copy is ignored.
void SetEffect(plat::CharFormat* format, uint32_t effect, bool on) {
    if (format == nullptr) return;
    format->effects = on ? (format->effects | effect) : (format->effects & ~effect);
}

} // namespace

void MMRichTextProxyMolecule::SetBold(bool bold) {
    if (!fControl.IsSet()) return;
    RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::SetBold, bold));
    SetEffect(fCharFormat.get(), plat::kEffectBold, bold);
}

void MMRichTextProxyMolecule::SetItalic(bool italic) {
    if (!fControl.IsSet()) return;
    RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::SetItalic, italic));
    SetEffect(fCharFormat.get(), plat::kEffectItalic, italic);
}

void MMRichTextProxyMolecule::SetUnderline(bool underline) {
    if (!fControl.IsSet()) return;
    RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::SetUnderline, underline));
    SetEffect(fCharFormat.get(), plat::kEffectUnderline, underline);
}

void MMRichTextProxyMolecule::ClearEffects() {
    if (!fControl.IsSet()) return;
    RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::ClearEffects));
    // Drops every effect bit in the copy, not just the three that have setters here.
    if (fCharFormat) fCharFormat->effects = 0;
}

// The format copy is not touched here. If undoing changes the selection's format, StepProxy picks
// that up while a command is set.
void MMRichTextProxyMolecule::Undo() {
    if (fControl.IsSet()) RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::Undo));
}

void MMRichTextProxyMolecule::Clear() {
    if (fControl.IsSet()) RunOnUIThread(MakeClassCallback(fControl.Get(), &AFEditRichTextControl::Clear));
}

void MMRichTextProxyMolecule::SetFormatTarget(bool toDefault) {
    if (fControl.IsSet()) fControl->SetFormatTarget(toDefault);
}

// --- The format copy -----------------------------------------------------------------------

bool MMRichTextProxyMolecule::RefreshFormatCache() {
    if (!fControl.IsSet()) return false;
    if (!fCharFormat) fCharFormat.reset(new (std::nothrow) plat::CharFormat());
    if (!fParaFormat) {
        fParaFormat.reset(new (std::nothrow) plat::ParaFormat());
        if (!fParaFormat) {
            // HasFormatCopy looks at the character format alone, so that one is freed when the
            // paragraph format cannot be made. Otherwise it would report a copy that is only half
            // there.
            fCharFormat.reset();
            return false;
        }
    }
    if (!fCharFormat) return false;
    fControl->CopyFormats(fCharFormat.get(), fParaFormat.get());
    return true;
}

bool MMRichTextProxyMolecule::IsBold() const { return fCharFormat && (fCharFormat->effects & plat::kEffectBold); }

bool MMRichTextProxyMolecule::IsItalic() const {
    return fCharFormat && (fCharFormat->effects & plat::kEffectItalic);
}

bool MMRichTextProxyMolecule::IsUnderline() const {
    return fCharFormat && (fCharFormat->effects & plat::kEffectUnderline);
}

MMColor MMRichTextProxyMolecule::Color() const {
    if (!fCharFormat) return MMColor::MMColorFromRGB(0, 0, 0);
    // The red component is in the lowest byte, then green, then blue: 0x00FF8000 reads as red 0,
    // green 128, blue 255.
    const plat::ColourValue value = fCharFormat->textColour;
    return MMColor::MMColorFromRGB(static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
                                   static_cast<uint8_t>((value >> 16) & 0xFF));
}

const char* MMRichTextProxyMolecule::Face() const { return fCharFormat ? fCharFormat->faceName : nullptr; }

int16_t MMRichTextProxyMolecule::PointSize() const {
    if (!fCharFormat) return 0;
    const int32_t dpi = SurfaceDpi();
    // The inverse of SetPointSize: 200 twips are 20 half points, and at 96 dpi (1920 + 72) / 144
    // gives 13 pixels again. The added 72 is half the divisor, for rounding.
    return static_cast<int16_t>((dpi * (fCharFormat->height / 10) + 72) / 144);
}

int32_t MMRichTextProxyMolecule::Alignment() const {
    if (!fParaFormat) return kAlignLeft;
    switch (fParaFormat->alignment) {
    case plat::kAlignRight: return kAlignRight;
    case plat::kAlignCenter: return kAlignCentre;
    default: return kAlignLeft;
    }
}

void MMRichTextProxyMolecule::GetIndents(int32_t* first, int32_t* second) const {
    int32_t offset = 0;
    int32_t right = 0;
    if (fParaFormat) {
        const int64_t dpi = SurfaceDpi();
        // The 64-bit dpi keeps the product from overflowing. An offset of 720 twips at 96 dpi
        // gives 96 x 720 / 1440 = 48 pixels; fractions are cut off, not rounded.
        offset = static_cast<int32_t>(dpi * fParaFormat->offset / kTwipsPerInch);
        right = static_cast<int32_t>(dpi * fParaFormat->rightIndent / kTwipsPerInch);
    }
    if (first) *first = offset;
    if (second) *second = right;
}

// --- Styled text ---------------------------------------------------------------------------

void MMRichTextProxyMolecule::ApplyStyle(const StyleInfo& style) {
    SetAlignment(style.fJustification);
    SetFace(style.fFace, 0, 1);
    SetPointSize(style.fSize);
    SetBold(style.fBold != 0);
    SetItalic(style.fItalic != 0);
    SetUnderline(style.fUnderline != 0);
    SetColor(style.fColour);
}

void MMRichTextProxyMolecule::CurrentStyle(StyleInfo& style) const {
    const char* face = Face();
    // Face answers null when there is no format copy, so an empty name is stored in its place.
    style.SetFace(face ? face : "");
    style.fSize = PointSize();
    style.fBold = IsBold() ? 1 : 0;
    style.fItalic = IsItalic() ? 1 : 0;
    style.fUnderline = IsUnderline() ? 1 : 0;
    style.fColour = Color();
    style.fJustification = Alignment();
}

void MMRichTextProxyMolecule::WriteStyledText(const TSMStyledText& text) {
    if (text.FirstRun() == nullptr || !fControl.IsSet()) return;
    // Setting the text replaces the whole content, so only an empty control
    // is set; every run is then inserted at the end in its own style.
    SetText("", 0);
    // True from the start, so that the first run inserted supplies the alignment.
    bool paragraphStart = true;
    int32_t justification = StyleInfo::kJustifyLeft;
    char lastByte = '\0';
    int32_t start = 0;
    for (const TSMStyleRun* run = text.FirstRun(); run != nullptr; run = run->fNext) {
        const int32_t runStart = start;
        // Runs carry only lengths, so the offset is summed here, ahead of the test, and a run that
        // is skipped still moves the next one to its proper place.
        start += run->fBytes;
        // Skips a run without bytes or one reaching past the text's end. In a text of 10 bytes
        // with two runs of 6, the second starts at 6, which is more than 10 - 6 = 4.
        if (run->fBytes <= 0 || runStart > text.ByteLength() - run->fBytes) continue;
        const char* bytes = text.Text() + runStart;
        int32_t count = run->fBytes;
        // A CR LF split between two runs is one break, not two.
        if (lastByte == '\r' && bytes[0] == '\n') {
            ++bytes;
            --count;
        }
        // Taken from the whole run, even when its only byte was the dropped LF. For the runs
        // "a\r", "\n" and "\nb" the second is dropped, and the LF of the third is kept as a break
        // of its own.
        lastByte = text.Text()[runStart + run->fBytes - 1];
        // Nothing is left to insert, and paragraphStart keeps its value, so the next run still
        // begins the new paragraph.
        if (count == 0) continue;
        // A paragraph has one alignment: that of the run it starts with.
        StyleInfo style = run->fStyle;
        if (paragraphStart) {
            justification = style.fJustification;
        } else {
            // A style that differed here would realign the text already inserted in the same
            // paragraph; the change is made to a local copy, not to the caller's run.
            style.fJustification = justification;
        }
        ApplyStyle(style);
        ReplaceSelection(bytes, count);
        paragraphStart = lastByte == '\r' || lastByte == '\n';
    }
    // As SetText leaves the control.
    SetSelection(0, 0);
    // The insertions above count as edits, so the modified mark and the undo steps they leave are
    // cleared only after the last run.
    SetModified(false);
    EmptyUndoBuffer();
}
