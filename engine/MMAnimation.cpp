/*
 * Plays scripted animations: a table of tagged rows places picture layers, starts sounds and posts
 * commands. The molecule reads the header rows, builds the layers, channels and optional
 * enclosure, then binds a thread to itself; the thread reads the same table and reaches those
 * objects through the molecule by index. A slice runs rows up to the next frame marker and sleeps
 * until the frame is over; in real-time mode it runs on through frames that are already late. The
 * anchored thread adds a hotspot and mirroring by changing the positions it hands to the base
 * thread. Layers and channels must exist before Bind and outlive the thread.
 */
#include "engine/MMAnimation.h"

#include "engine/MMEnclosure.h"
#include "engine/MMLogicalSoundChannel.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMPictureCollection.h"
#include "engine/MMScene.h"
#include "engine/MMSoundCollection.h"
#include "engine/MMSoundHandle.h"
#include "engine/MMStage.h"
#include "engine/MMVisual.h"
#include "foundation/ALAllocator.h"
#include "foundation/MMResourceCollection.h"
#include "foundation/MMStageBase.h"

#include <utility>

namespace {

constexpr int32_t kAllocationFlag = 1;
constexpr const char* kDefaultThreadName = "some animation thread";

// The result may be null when memory runs out, so callers put it in an owner and test that before
// use.
template <class T, class... A>
T* New(A&&... arguments) {
    return new (ALObjectAllocator.load(), kAllocationFlag) T(std::forward<A>(arguments)...);
}

// The table hands out unsigned values; the cast brings back the sign that depths and repeat counts
// depend on, so 0xFFFF reads as -1.
int16_t ShortAt(const MMScriptTable& table, int32_t row, int32_t column) {
    return static_cast<int16_t>(table.UShortAt(row, column));
}

int16_t TagOf(const MMScriptTable& table, int32_t row) {
    return ShortAt(table, row, MMScriptedAnimationContext::kTagColumn);
}

// The first row with the tag, or -1.
int32_t FindTag(const MMScriptTable& table, int16_t tag) {
    return table.FindRow(0, MMScriptedAnimationContext::kTagColumn, 0, tag);
}

// The 16-bit value of the first row with the tag; 0 when there is none.
int16_t HeaderValue(const MMScriptTable& table, int16_t tag) {
    const int32_t row = FindTag(table, tag);
    return row >= 0 ? ShortAt(table, row, MMScriptedAnimationContext::kValueColumn) : 0;
}

// Takes 64 bits so that callers can do their sums without overflow and narrow only the result.
// Serves positions as well as times.
int32_t Clamp32(int64_t value) {
    // The largest value stays below kHold, which means "never".
    constexpr int64_t kHigh = MMAnimationThread::kHold - 1;
    constexpr int64_t kLow = INT32_MIN;
    return static_cast<int32_t>(value > kHigh ? kHigh : (value < kLow ? kLow : value));
}

} // namespace

// ============================================================================
// MMAnimationThread

MMAnimationThread::MMAnimationThread(MMStageBase* stage)
    : MMLightweightThread(kDefaultThreadName, stage) {
    SetOrder(kOrder);
}

MMAnimationThread::~MMAnimationThread() {
    // Modes 1 and 2 hold the resources for the molecule's whole life; mode 3
    // has released them when the thread ended, unless it was deleted while
    // running without its final slice.
    ReleaseResources();
}

// Stopping the timing makes the next RunFrame start it afresh, so the time spent suspended does
// not count as lateness. fPC and the layers stay as they are, and the script goes on from the same
// row.
void MMAnimationThread::Suspended() {
    StopTiming();
    StopAllChannels();
    if (fMolecule && fMolecule->ResourceUsage() == kHoldWhileRunning) {
        ReleaseResources();
    }
}

void MMAnimationThread::Resumed() {
    if (fMolecule && fMolecule->ResourceUsage() == kHoldWhileRunning) {
        HoldResources(true);
    }
}

// One slice of the thread; false takes it out of the scheduler. The first slice after activation
// clears what an earlier run left behind but keeps fPC, because Goto has set the starting row
// before the activation.
bool MMAnimationThread::StepBody() {
    if (!fMolecule) {
        // Nothing to play: an unbound thread leaves the scheduler.
        return false;
    }
    if (fState == kActivated) {
        ClearRepeat();
        if (fMolecule->ResourceUsage() == kHoldWhileRunning) {
            HoldResources(true);
        }
        HideAllLayers();
        StopAllChannels();
    }
    if (fState == kTerminating) {
        return End(false);
    }
    // Reached one slice after the last frame ran: that frame leaves fPC at the row count, the
    // thread sleeps out its duration, and only then does the script end and hide the layers.
    if (fPC < 0 || fPC >= RowCount()) {
        return End(true);
    }
    // RunFrame answers true while the frame it ran is already too late to be seen, so late frames
    // run one after another within this slice and their sounds and placements still take effect.
    while (RunFrame()) {
    }
    SleepUntil(fNextDue);
    return true;
}

// Needs a bound molecule, which StepBody has checked. The done command is posted only when the
// script ran to its end, not when the thread was terminated.
bool MMAnimationThread::End(bool scriptEnded) {
    StopTiming();
    HideAllLayers();
    StopAllChannels();
    if (scriptEnded) {
        PostDoneCommand();
    }
    if (fMolecule->ResourceUsage() == kHoldWhileRunning) {
        ReleaseResources();
    }
    return false;
}

// Points the thread at the molecule's own script table, so the table must outlive the thread. The
// script is set before HoldResources, which walks its rows. Usage kHoldWhileRunning acquires
// nothing here; StepBody does that at activation.
void MMAnimationThread::Bind(MMAnimationMolecule* molecule) {
    fMolecule = molecule;
    fScript = molecule ? &molecule->Script() : nullptr;
    if (!fScript) {
        fPC = -1;
        return;
    }
    fRealtime = HeaderValue(*fScript, kTagRealtime) != 0;
    const int32_t nameRow = FindTag(*fScript, kTagName);
    if (nameRow >= 0) {
        const char* name = fScript->StringAt(nameRow, kValueColumn);
        if (name[0] != '\0') {
            Rename(name);
        }
    }
    // A script without frame marker starts (and ends) at its end.
    const int32_t first = FindTag(*fScript, kTagFrame);
    fPC = first >= 0 ? first : RowCount();
    ClearRepeat();
    if (molecule->ResourceUsage() == kHoldAndLoadForLife) {
        HoldResources(true);
    } else if (molecule->ResourceUsage() == kHoldForLife) {
        HoldResources(false);
    }
}

// Called by the molecule's constructor before Bind, so an override cannot count on fMolecule being
// set.
UUOwned<MMPictureVisual> MMAnimationThread::MakeLayerVisual(int32_t, int32_t depth) {
    return UUOwned<MMPictureVisual>(New<MMPictureVisual>(UUPoint(0, 0), depth));
}

// Sets only the row to run next; waking or activating the thread is the caller's part. The row
// count is stored first, so the end label and a label that no frame carries both end the script.
// With duplicate labels the first row wins.
void MMAnimationThread::Goto(int32_t label) {
    ClearRepeat();
    const int32_t rows = RowCount();
    fPC = rows;
    if (label == kEndLabel) {
        return;
    }
    for (int32_t row = 0; row < rows; ++row) {
        if (TagAt(row) == kTagFrame && ShortAt(*fScript, row, kValueColumn) == label) {
            fPC = row;
            return;
        }
    }
}

// Shifts the first due time by what the starting tick itself took, so slow work in that tick does
// not make the next frame late. Started at 1000 with a duration of 50, the frame is due at 1050;
// if the clock reads 1030 here, that becomes 1080. The state change makes this happen once per
// start.
void MMAnimationThread::SyncAfterTick() {
    if (fTimingState != kTimingStarted) {
        return;
    }
    fTimingState = kTimingRunning;
    if (fNextDue != kHold) {
        fNextDue = Clamp32(int64_t{fNextDue} + (int64_t{Now()} - fTimingStart));
    }
}

// Moves everything by the difference, hidden layers included, so offsets the script has set are
// kept. Rows run later add the new fAnchor themselves.
void MMAnimationThread::SetAnchor(const UUPoint& point) {
    const UUDelta delta = point - fAnchor;
    if (fMolecule) {
        for (int32_t i = 0; i < fMolecule->LayerCount(); ++i) {
            if (MMPictureVisual* visual = Layer(i)) {
                visual->SetPosition(visual->Position() + delta);
            }
        }
        if (MMEnclosureVisual* enclosure = fMolecule->EnclosureVisual()) {
            enclosure->SetBox(enclosure->Bounds() + delta);
        }
    }
    fAnchor = point;
}

// Works like SetAnchor, for depth: layers keep their order among themselves, and later PlaceLayer
// rows add the new base.
void MMAnimationThread::SetBaseLayer(int32_t n) {
    const int32_t delta = n - fBaseLayer;
    if (fMolecule) {
        for (int32_t i = 0; i < fMolecule->LayerCount(); ++i) {
            if (MMPictureVisual* visual = Layer(i)) {
                visual->SetLayer(visual->Depth() + delta);
            }
        }
        if (MMEnclosureVisual* enclosure = fMolecule->EnclosureVisual()) {
            enclosure->SetLayer(enclosure->Depth() + delta);
        }
    }
    fBaseLayer = n;
}

// Runs one frame, from its marker to the row before the next marker, then works out when it ends.
// True means the caller should run the next frame at once.
bool MMAnimationThread::RunFrame() {
    const int32_t rows = RowCount();
    if (fPC < 0 || fPC >= rows) {
        return false;
    }
    // A frame after a hold frame that was reached in the thread's first slice
    // (so no suspension stopped the timing) starts the timing afresh too.
    if (fTimingState == kTimingStopped || fNextDue == kHold) {
        StartTiming();
    }
    // Selections do not carry over between frames: a picture or sound row before any select row in
    // its frame finds index -1 and does nothing.
    fCurrentLayer = -1;
    fCurrentChannel = -1;
    fLoopSound = false;
    fNoCatchUp = false;

    // The first row runs unconditionally because it is normally the frame marker itself, which
    // would otherwise end the loop at once. A goto that lands on a marker also ends the loop, so
    // the target frame gets its own RunFrame call and its own duration.
    do {
        ExecuteRow();
    } while (fPC >= 0 && fPC < rows && TagAt(fPC) != kTagFrame);

    // With 2 frames and 3 times: after the second frame the counter reaches 2, the times drop from
    // 3 to 2 and fPC returns to the start; the next pass drops them to 1; the third finds 1 and
    // ends the repeat. The block thus plays 3 times in all. A goto inside the block has already
    // cleared the repeat, so nothing is counted then.
    if (fRepeating) {
        ++fRepeatCounter;
        if (fRepeatCounter >= fRepeatFrames) {
            bool over;
            if (fRepeatTimes > 0) {
                over = fRepeatTimes == 1;
                --fRepeatTimes;
            } else {
                // -1 repeats while channel 0 plays, -2 while channel 1 plays...
                over = !IsChannelPlaying(-fRepeatTimes - 1);
            }
            if (over) {
                ClearRepeat();
            } else {
                fPC = fRepeatStart;
                fRepeatCounter = 0;
            }
        }
    }

    const int64_t duration = fFrameDuration;
    const int64_t now = Now();
    // A hold frame has no end of its own: StepBody sleeps until kHold, and the thread stays there
    // until something such as the molecule's Goto or WakeUp wakes it.
    if (fFrameDuration == kHold) {
        fNextDue = kHold;
        fLateness = 0;
        return false;
    }
    // Outside real time each frame lasts its full duration from the moment it ran, so delays add
    // up and no frame is skipped.
    if (!fRealtime) {
        fNextDue = Clamp32(now + duration);
        fLateness = 0;
        return false;
    }
    // The time the frame should have begun, without the delay an earlier no-catch-up frame added.
    // With due 100 and duration 10, the next due time is 110: at 103 the thread sleeps until then,
    // but at 106, past 105, the next frame runs at once and is due to end at 120.
    const int64_t due = int64_t{fNextDue} - fLateness;
    const int64_t ideal = due + duration;
    // The frame gets its full duration even when late, and the delay is remembered. With due 100,
    // duration 10 and the clock at 130, the next due time is 140 and the lateness 30; the next
    // frame takes 140 - 30 = 110 as its due time, so the frames after it can catch up.
    if (fNoCatchUp) {
        fNextDue = Clamp32(now + duration);
        fLateness = Clamp32(int64_t{fNextDue} - ideal);
        return false;
    }
    fNextDue = Clamp32(ideal);
    fLateness = 0;
    // Past the middle of this frame's interval: it is not shown at all.
    return now > due + duration / 2;
}

// Runs the row at fPC and moves on. Short operands sit two columns apart from the value column;
// picture and sound ids are one long read from that column.
void MMAnimationThread::ExecuteRow() {
    const MMScriptTable& s = *fScript;
    const int32_t row = fPC;
    const int32_t c = kValueColumn;
    switch (TagAt(row)) {
    case kTagGoto:
        // Set before the jump, since Goto overwrites fPC; a conditional goto that does not jump
        // simply goes on with the next row.
        fPC = row + 1;
        GotoLabel(ShortAt(s, row, c));
        return;
    case kTagGotoIfIdle:
        fPC = row + 1;
        GotoIfIdle(ShortAt(s, row, c), ShortAt(s, row, c + 2));
        return;
    case kTagFrame:
        FrameMarker(ShortAt(s, row, c), ShortAt(s, row, c + 2), ShortAt(s, row, c + 4), ShortAt(s, row, c + 6));
        break;
    case kTagPlaceLayer:
        PlaceLayer(ShortAt(s, row, c), ShortAt(s, row, c + 2), UUPoint(ShortAt(s, row, c + 4), ShortAt(s, row, c + 6)));
        break;
    case kTagPicture:
        SetLayerPicture(MMPictureHandle::MMPictureHandleFromID(s.LongAt(row, c)));
        break;
    case kTagSelectChannel:
        SelectChannel(ShortAt(s, row, c), ShortAt(s, row, c + 2) != 0, ShortAt(s, row, c + 4) != 0,
                      ShortAt(s, row, c + 6));
        break;
    case kTagSound:
        PlaySound(s.LongAt(row, c));
        break;
    case kTagPostCommand:
        PostCommand(ShortAt(s, row, c));
        break;
    case kTagNoCatchUp:
        SetNoCatchUp(ShortAt(s, row, c) != 0);
        break;
    case kTagReserved:
        Reserved(ShortAt(s, row, c), ShortAt(s, row, c + 2), ShortAt(s, row, c + 4), ShortAt(s, row, c + 6));
        break;
    case kTagEnclosureBox:
        SetEnclosureBox(UUBox(ShortAt(s, row, c), ShortAt(s, row, c + 2), ShortAt(s, row, c + 4),
                              ShortAt(s, row, c + 6)));
        break;
    default:
        // Header rows (tags 0 to 4) among the frames, and unknown tags, do
        // nothing.
        break;
    }
    fPC = row + 1;
}

// A duration below 1 makes a hold frame. The duration stays in fFrameDuration until another marker
// changes it.
void MMAnimationThread::FrameMarker(int32_t, int32_t duration, int32_t repeatFrames, int32_t repeatTimes) {
    if (duration < 1) {
        fFrameDuration = kHold;
        fNoCatchUp = true;
    } else {
        fFrameDuration = duration;
    }
    // While a repeat is under way further repeat markers are ignored. This keeps the block's own
    // first marker from restarting the count on each pass, and it means repeats do not nest.
    if (repeatTimes != 0 && !fRepeating) {
        fRepeating = true;
        fRepeatStart = fPC;
        fRepeatFrames = repeatFrames;
        fRepeatCounter = 0;
        fRepeatTimes = repeatTimes;
    }
}

// Depth -1 hides the layer, 0 and above shows it at that depth over the base layer, and any other
// negative value only moves it. The layer becomes the current one for the picture rows that
// follow, even when it has no visual.
void MMAnimationThread::PlaceLayer(int32_t layer, int32_t depth, const UUPoint& point) {
    fCurrentLayer = layer;
    MMPictureVisual* visual = Layer(layer);
    if (!visual) {
        return;
    }
    if (depth == -1) {
        visual->Hide();
    }
    visual->SetPosition(point + UUDelta::UUDeltaBaseFromPoint(fAnchor));
    if (depth >= 0) {
        visual->Show();
        visual->SetLayer(static_cast<int16_t>(fBaseLayer + depth));
    }
}

void MMAnimationThread::SetLayerPicture(const MMPictureHandle& picture) {
    if (MMPictureVisual* visual = Layer(fCurrentLayer)) {
        visual->SetPicture(picture);
    }
}

// Silences the channel before a sound row uses it. With onlyIfPlaying an idle channel is not sent
// a Stop; the channel becomes the current one either way.
void MMAnimationThread::SelectChannel(int32_t channel, bool onlyIfPlaying, bool loop, int32_t) {
    if (MMGenericSoundChannel* target = Channel(channel)) {
        if (!onlyIfPlaying || target->IsPlaying()) {
            target->Stop();
        }
    }
    fCurrentChannel = channel;
    fLoopSound = loop;
}

void MMAnimationThread::PlaySound(int32_t soundId) {
    if (MMGenericSoundChannel* channel = Channel(fCurrentChannel)) {
        channel->Play(MMSoundHandle(soundId), fLoopSound);
    }
    // The frames that follow are timed from the sound's start (also when
    // the stage has no sound channel, so that timing does not depend on it).
    if (fRealtime && fCurrentChannel == 0 && fTimingState == kTimingRunning) {
        // Makes the present moment this frame's due time and drops any lateness. While the timing
        // is still in its started state this is not needed, because SyncAfterTick will adjust it.
        StopTiming();
        StartTiming();
    }
}

void MMAnimationThread::PostCommand(int32_t key) {
    if (fMolecule) {
        if (MMCommand* command = fMolecule->FindCommand(key)) {
            command->Post();
        }
    }
    // A frame that posts a command counts as no-catch-up, found or not, so it stays up for its
    // full duration instead of being passed over when late.
    fNoCatchUp = true;
}

void MMAnimationThread::PostDoneCommand() {
    if (fMolecule) {
        if (MMCommand* command = fMolecule->DoneCommand()) {
            command->Post();
        }
    }
}

// The flag can only be raised within a frame: a row with 0 does not undo what a command row has
// set. RunFrame clears it for the next frame.
void MMAnimationThread::SetNoCatchUp(bool flag) {
    fNoCatchUp = fNoCatchUp || flag;
}

void MMAnimationThread::GotoLabel(int32_t label) {
    Goto(label);
}

void MMAnimationThread::GotoIfIdle(int32_t channel, int32_t label) {
    if (!IsChannelPlaying(channel)) {
        Goto(label);
    }
}

bool MMAnimationThread::Reserved(int32_t, int32_t, int32_t, int32_t) {
    return false;
}

void MMAnimationThread::SetEnclosureBox(const UUBox& box) {
    if (!fMolecule) {
        return;
    }
    if (MMEnclosureVisual* enclosure = fMolecule->EnclosureVisual()) {
        enclosure->SetBox(box + UUDelta::UUDeltaBaseFromPoint(fAnchor));
    }
}

// The state stays at started until SyncAfterTick has corrected the first due time and set it to
// running.
void MMAnimationThread::StartTiming() {
    fTimingState = kTimingStarted;
    fTimingStart = Now();
    fNextDue = fTimingStart;
    fLateness = 0;
}

int32_t MMAnimationThread::StopTiming() {
    const int32_t old = fTimingState;
    fTimingState = kTimingStopped;
    return old;
}

// Acquires once per row, so an id used in three rows is acquired three times, and ReleaseResources
// walks the same rows to match. fResourcesHeld keeps repeated calls from acquiring twice; a call
// with load set still prepares the resources when they are already held.
bool MMAnimationThread::HoldResources(bool load) {
    if (!fResourcesHeld && fScript) {
        const int32_t rows = RowCount();
        for (int32_t row = 0; row < rows; ++row) {
            const int16_t tag = TagAt(row);
            if (tag == kTagPicture) {
                MMAcquirePicture(fScript->LongAt(row, kValueColumn));
            } else if (tag == kTagSound) {
                MMAcquireSound(fScript->LongAt(row, kValueColumn));
            }
        }
        fResourcesHeld = true;
    }
    return load ? MMResourceCollection::PrepareAll() : true;
}

// Reads the ids from the script again, so the molecule's table must still exist, also when this is
// called from the destructor.
void MMAnimationThread::ReleaseResources() {
    if (!fResourcesHeld || !fScript) {
        return;
    }
    const int32_t rows = RowCount();
    for (int32_t row = 0; row < rows; ++row) {
        const int16_t tag = TagAt(row);
        if (tag == kTagPicture) {
            MMReleasePicture(fScript->LongAt(row, kValueColumn));
        } else if (tag == kTagSound) {
            MMReleaseSound(fScript->LongAt(row, kValueColumn));
        }
    }
    fResourcesHeld = false;
}

int32_t MMAnimationThread::Now() const {
    return Stage() ? Stage()->Now() : 0;
}

// Needs a script. Callers compare the row with RowCount first, which is 0 without one.
int16_t MMAnimationThread::TagAt(int32_t row) const {
    return TagOf(*fScript, row);
}

int32_t MMAnimationThread::RowCount() const {
    // The table's getters answer 0 outside its rows, so a damaged script
    // reads as zeros, never beyond its bytes.
    return fScript && fScript->RowCount() > 0 ? fScript->RowCount() : 0;
}

MMPictureVisual* MMAnimationThread::Layer(int32_t i) const {
    return fMolecule ? fMolecule->Visual(i) : nullptr;
}

MMGenericSoundChannel* MMAnimationThread::Channel(int32_t i) const {
    return fMolecule ? fMolecule->Channel(i) : nullptr;
}

// A missing channel counts as idle. On a stage without sound a conditional goto therefore jumps,
// and a repeat tied to a channel ends after one pass rather than running forever.
bool MMAnimationThread::IsChannelPlaying(int32_t i) const {
    const MMGenericSoundChannel* channel = Channel(i);
    return channel && channel->IsPlaying();
}

void MMAnimationThread::HideAllLayers() {
    if (!fMolecule) {
        return;
    }
    for (int32_t i = 0; i < fMolecule->LayerCount(); ++i) {
        if (MMPictureVisual* visual = Layer(i)) {
            visual->Hide();
        }
    }
}

void MMAnimationThread::StopAllChannels() {
    if (!fMolecule) {
        return;
    }
    for (int32_t i = 0; i < fMolecule->ChannelCount(); ++i) {
        if (MMGenericSoundChannel* channel = Channel(i)) {
            channel->Stop();
        }
    }
}

void MMAnimationThread::ClearRepeat() {
    fRepeating = false;
    fRepeatStart = -1;
    fRepeatFrames = 0;
    fRepeatCounter = 0;
    fRepeatTimes = 0;
}

// ============================================================================
// MMAnchoredAnimationThread

MMAnchoredAnimationThread::MMAnchoredAnimationThread(MMStageBase* stage) : MMAnimationThread(stage) {}

MMAnchoredAnimationThread::~MMAnchoredAnimationThread() = default;

// Keeps one entry per layer, with (0, 0) for a missing visual, so that an entry's index is the
// layer's number. The entries hold script positions before mirroring.
void MMAnchoredAnimationThread::Bind(MMAnimationMolecule* molecule) {
    MMAnimationThread::Bind(molecule);
    fBasePositions.RemoveAll();
    if (!molecule) {
        return;
    }
    for (int32_t i = 0; i < molecule->LayerCount(); ++i) {
        const MMPictureVisual* visual = Layer(i);
        fBasePositions.InsertAt(i, visual ? visual->Position() : UUPoint(0, 0));
    }
}

// The hotspot's offset changes sign with the flip. Position 110 and hotspot 10 give the anchor 100
// unflipped and 120 flipped.
UUPoint MMAnchoredAnimationThread::AnchorFromPosition() const {
    return fPosition + UUDelta(fFlipHorizontal ? fHotspot.fX : -fHotspot.fX,
                               fFlipVertical ? fHotspot.fY : -fHotspot.fY);
}

// Turns a script point into an offset from fPosition, reflected about the hotspot on each flipped
// axis. With hotspot 10, point 4 and width 20 the offset is -6 and the picture spans -6 to 14;
// flipped it is 6 - 20 = -14, spanning -14 to 6. The size is that of the picture the layer holds
// now.
UUPoint MMAnchoredAnimationThread::Mirrored(int32_t layer, const UUPoint& point) const {
    const UUDelta d = point - fHotspot;
    UUPoint q(d.fDx, d.fDy);
    if (fFlipHorizontal || fFlipVertical) {
        const MMPictureVisual* visual = Layer(layer);
        const UUDelta size = visual ? visual->Picture().Size() : UUDelta(0, 0);
        if (fFlipHorizontal) {
            q.fX = Clamp32(-int64_t{q.fX} - size.fDx);
        }
        if (fFlipVertical) {
            q.fY = Clamp32(-int64_t{q.fY} - size.fDy);
        }
    }
    return q;
}

// Remembers the unmirrored point so that SetFlip can place the layer again without running the
// row.
void MMAnchoredAnimationThread::PlaceLayer(int32_t layer, int32_t depth, const UUPoint& point) {
    if (layer >= 0 && layer < fBasePositions.Count()) {
        *fBasePositions.ItemAt(layer) = point;
    }
    // The base adds the anchor back: the layer lands at position + q.
    const UUPoint q = Mirrored(layer, point) + (fPosition - Anchor());
    MMAnimationThread::PlaceLayer(layer, depth, q);
}

// Must run before the base call, while the visual still has the old picture to measure. Flipped at
// x 86 with width 20, the far edge is 106; a new width of 30 moves x to 76 and keeps that edge at
// 106.
void MMAnchoredAnimationThread::SetLayerPicture(const MMPictureHandle& picture) {
    MMPictureVisual* visual = Layer(fCurrentLayer);
    if (visual && (fFlipHorizontal || fFlipVertical)) {
        // A mirrored picture is anchored at its far edge: a picture of
        // another size moves its near edge.
        const UUDelta oldSize = visual->Picture().Size();
        const UUDelta newSize = picture.Size();
        UUPoint position = visual->Position();
        if (fFlipHorizontal) {
            position.fX = Clamp32(int64_t{position.fX} + oldSize.fDx - newSize.fDx);
        }
        if (fFlipVertical) {
            position.fY = Clamp32(int64_t{position.fY} + oldSize.fDy - newSize.fDy);
        }
        visual->SetPosition(position);
    }
    MMAnimationThread::SetLayerPicture(picture);
}

// Moving the layers by the anchor's change is enough, because their places depend on hotspot and
// position only through the anchor: anchor + point when unflipped, anchor - point - size when
// flipped. If the anchor stays the same, nothing has to move.
void MMAnchoredAnimationThread::SetHotspotAndPosition(const UUPoint& hotspot, const UUPoint& position) {
    fHotspot = hotspot;
    fPosition = position;
    const UUPoint anchor = AnchorFromPosition();
    if (!(anchor == Anchor())) {
        SetAnchor(anchor);
    }
}

void MMAnchoredAnimationThread::SetFlip(bool horizontal, bool vertical) {
    if (horizontal == fFlipHorizontal && vertical == fFlipVertical) {
        return;
    }
    // The flags change first because both AnchorFromPosition and Mirrored read them.
    fFlipHorizontal = horizontal;
    fFlipVertical = vertical;
    const UUPoint anchor = AnchorFromPosition();
    if (!(anchor == Anchor())) {
        SetAnchor(anchor);
    }
    if (!fMolecule) {
        return;
    }
    // Places each layer from its stored script point, replacing the shift SetAnchor has just given
    // it. The enclosure box keeps that shift.
    for (int32_t i = 0; i < fMolecule->LayerCount(); ++i) {
        MMPictureVisual* visual = Layer(i);
        if (!visual) {
            continue;
        }
        const UUPoint base = i < fBasePositions.Count() ? *fBasePositions.ItemAt(i) : UUPoint(0, 0);
        visual->SetPosition(fPosition + UUDelta::UUDeltaBaseFromPoint(Mirrored(i, base)));
        visual->SetHorizontalFlip(horizontal);
        visual->SetVerticalFlip(vertical);
    }
}

// The point is the new anchor, not the hotspot's place; fPosition is derived from it as the
// inverse of AnchorFromPosition. With hotspot 10 and point 100, fPosition becomes 110 unflipped
// and 90 flipped.
void MMAnchoredAnimationThread::SetPosition(const UUPoint& point) {
    if (!(point == Anchor())) {
        SetAnchor(point);
    }
    fPosition = point + UUDelta(fFlipHorizontal ? -fHotspot.fX : fHotspot.fX,
                                fFlipVertical ? -fHotspot.fY : fHotspot.fY);
}

// ============================================================================
// MMAnimationMolecule

MMAnimationMolecule::MMAnimationMolecule(MMBaseScene* scene, int32_t scriptId, int32_t resourceUsage,
                                         UUOwned<MMAnimationThread> thread)
    : MMMolecule(scene), fThread(thread), fScript(scriptId), fResourceUsage(resourceUsage) {
    // The order below matters: the thread makes the layer visuals, Bind reads the finished layers,
    // and the layers join their enclosure last.
    MMStage* stage = Stage();
    if (!fThread.IsSet()) {
        fThread.Set(New<MMAnimationThread>(stage));
    }

    // One enclosure row anywhere in the script is enough to give the layers a child enclosure of
    // their own. The box itself is set when such a row runs.
    if (FindTag(fScript, kTagEnclosureBox) >= 0) {
        UUOwned<MMChildEnclosure> child(New<MMChildEnclosure>());
        if (child.IsSet()) {
            fEnclosureVisual.Set(New<MMEnclosureVisual>(child));
        }
        if (fEnclosureVisual.IsSet()) {
            fEnclosureVisual->SetLayer(HeaderValue(fScript, kTagEnclosureLayer));
            if (MMEnclosure* enclosure = Enclosure()) {
                enclosure->AddVisual(fEnclosureVisual.Get());
            }
        }
    }

    const int32_t layerCount = HeaderValue(fScript, kTagLayerCount);
    for (int32_t i = 0; i < layerCount; ++i) {
        UUOwned<MMPictureVisual> layer;
        if (fThread.IsSet()) {
            layer = fThread->MakeLayerVisual(i, i + 1);
        }
        // An empty entry is stored too, so that the index still matches the layer number in the
        // script.
        fLayers.InsertAt(fLayers.Count(), layer);
    }

    MMSoundManager* manager = stage ? stage->SoundManager() : nullptr;
    const int32_t channelCount = HeaderValue(fScript, kTagChannelCount);
    for (int32_t i = 0; i < channelCount; ++i) {
        // Without a sound manager the channel stays null: its rows play nothing.
        UUOwned<MMGenericSoundChannel> channel(manager ? New<MMGenericSoundChannel>(manager) : nullptr);
        fChannels.InsertAt(fChannels.Count(), channel);
    }

    if (fThread.IsSet()) {
        fThread->Bind(this);
    }

    MMEnclosure* layerEnclosure = LayerEnclosure();
    for (int32_t i = 0; i < fLayers.Count(); ++i) {
        if (MMPictureVisual* layer = Visual(i)) {
            // Layers start hidden; they appear when a placing row of the running script shows
            // them.
            layer->Hide();
            if (layerEnclosure) {
                layerEnclosure->AddVisual(layer);
            }
        }
    }

    if (scene) {
        scene->Register(this, MMBaseScene::kAfterTick);
    }
}

// Tears down in order of use. Unregistering first stops AfterTick calls, and the thread goes while
// the script, layers and channels it reaches through this molecule still exist.
MMAnimationMolecule::~MMAnimationMolecule() {
    if (Scene()) {
        Scene()->Unregister(this, MMBaseScene::kAfterTick);
    }
    Stop();
    fThread.Reset();
    // The visuals leave their enclosures before they are deleted, so no enclosure keeps a pointer
    // to a deleted visual.
    for (int32_t i = 0; i < fLayers.Count(); ++i) {
        MMPictureVisual* layer = Visual(i);
        if (layer && layer->Enclosure()) {
            layer->Enclosure()->RemoveVisual(layer);
        }
    }
    if (fEnclosureVisual.IsSet() && fEnclosureVisual->Enclosure()) {
        fEnclosureVisual->Enclosure()->RemoveVisual(fEnclosureVisual.Get());
    }
    // An interpreter deleted while it is the stage's current one gives the
    // mouse back itself.
    fClickInterpreter.Reset();
    fDoneCommand.Reset();
    fCommands.RemoveAll();
    fAdoptedCommand.Reset();
    fChannels.RemoveAll();
    fLayers.RemoveAll();
    fEnclosureVisual.Reset();
}

void MMAnimationMolecule::AfterTick() {
    if (fThread.IsSet()) {
        fThread->SyncAfterTick();
    }
}

// Showing the molecule plays the script from the start label unless it is already running, in
// which case it carries on undisturbed. Hiding stops the thread and gives back a mouse the click
// interpreter may hold.
void MMAnimationMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    MMMolecule::DoSetVisibility(visibility);
    if (visibility == MMVisual::kShown) {
        if (!IsRunning()) {
            Goto(kStartLabel);
        }
        return;
    }
    if (IsRunning()) {
        Stop();
    }
    if (fClickInterpreter.IsSet()) {
        fClickInterpreter->ReleaseMouse();
    }
}

void MMAnimationMolecule::SetLayerVisibility(int32_t layer, MMVisual::Visibility visibility) {
    if (MMPictureVisual* visual = Visual(layer)) {
        visual->SetVisibility(visibility);
    }
}

// On a scheduled thread the jump keeps the layers and sounds as they are, since StepBody clears
// them only on activation. The row is set before the thread is woken or activated, so the next
// slice starts there.
void MMAnimationMolecule::Goto(int32_t label) {
    if (!fThread.IsSet()) {
        return;
    }
    fThread->Goto(label);
    if (fThread->IsScheduled()) {
        fThread->WakeNow();
    } else {
        fThread->Activate();
    }
}

// Ends the present run and begins a new one, so the new run starts with layers hidden and channels
// stopped. Goto comes after Terminate so that the new label is the one the next run uses.
void MMAnimationMolecule::InterruptGoto(int32_t label) {
    if (!fThread.IsSet()) {
        return;
    }
    if (fThread->IsScheduled()) {
        fThread->Terminate();
    }
    fThread->Goto(label);
    fThread->Activate();
}

void MMAnimationMolecule::Stop() {
    if (fThread.IsSet()) {
        fThread->StopIfScheduled();
    }
}

void MMAnimationMolecule::Sleep() {
    if (fThread.IsSet()) {
        fThread->SleepForever();
    }
}

// Also gets a thread past a hold frame: fPC already stands at the row to run next.
void MMAnimationMolecule::WakeUp() {
    if (fThread.IsSet()) {
        fThread->WakeNow();
    }
}

bool MMAnimationMolecule::IsRunning() const {
    return fThread.IsSet() && fThread->IsScheduled();
}

bool MMAnimationMolecule::IsAsleep() const {
    return fThread.IsSet() && fThread->IsAsleep();
}

void MMAnimationMolecule::SetOffset(const UUDelta& delta) {
    const UUPoint anchor(delta.fDx, delta.fDy);
    if (fThread.IsSet() && !(anchor == fThread->Anchor())) {
        fThread->SetAnchor(anchor);
    }
}

UUPoint MMAnimationMolecule::Anchor() const {
    return fThread.IsSet() ? fThread->Anchor() : UUPoint(0, 0);
}

void MMAnimationMolecule::SetLayerOffset(int32_t n) {
    if (fThread.IsSet() && n != fThread->BaseLayer()) {
        fThread->SetBaseLayer(n);
    }
}

int32_t MMAnimationMolecule::LayerOffset() const {
    return fThread.IsSet() ? fThread->BaseLayer() : 0;
}

MMPictureVisual* MMAnimationMolecule::Visual(int32_t i) const {
    return i >= 0 && i < fLayers.Count() ? fLayers.ItemAt(i)->Get() : nullptr;
}

void MMAnimationMolecule::ShowLayer(int32_t i) {
    if (LayerVisibility(i) != MMVisual::kShown) {
        SetLayerVisibility(i, MMVisual::kShown);
    }
}

void MMAnimationMolecule::HideLayer(int32_t i) {
    if (LayerVisibility(i) != MMVisual::kHidden) {
        SetLayerVisibility(i, MMVisual::kHidden);
    }
}

MMVisual::Visibility MMAnimationMolecule::LayerVisibility(int32_t i) const {
    const MMPictureVisual* visual = Visual(i);
    return visual && visual->IsShown() ? MMVisual::kShown : MMVisual::kHidden;
}

MMGenericSoundChannel* MMAnimationMolecule::Channel(int32_t i) const {
    return i >= 0 && i < fChannels.Count() ? fChannels.ItemAt(i)->Get() : nullptr;
}

// Narrowing to 16 bits makes keys agree with the signed values PostCommand reads from the script:
// 65535 and -1 name the same command.
const void* MMAnimationMolecule::CommandKey(int32_t key) {
    // Keys are 16-bit values; the set keys by address-sized identity.
    return reinterpret_cast<const void*>(static_cast<intptr_t>(static_cast<int16_t>(key)));
}

// An empty command removes the entry for the key; a set one replaces or adds it.
void MMAnimationMolecule::SetCommand(int32_t key, UUOwned<MMCommand> command) {
    const void* k = CommandKey(key);
    if (!command.IsSet()) {
        fCommands.Remove(k);
    } else if (fCommands.Find(k)) {
        fCommands.Replace(k, command);
    } else {
        fCommands.Add(k, command);
    }
}

MMCommand* MMAnimationMolecule::FindCommand(int32_t key) const {
    return fCommands.Find(CommandKey(key));
}

void MMAnimationMolecule::SetDoneCommand(UUOwned<MMCommand> command) {
    fDoneCommand = command;
}

// One interpreter serves all layers. They are pointed at the new one, or at null for an empty
// command, before the assignment deletes the old, so no layer is left with a pointer to a deleted
// interpreter. A click cursor set earlier goes with the old interpreter, so SetClickCursor has to
// follow this call.
void MMAnimationMolecule::SetClickCommand(UUOwned<MMCommand> command) {
    UUOwned<MMSingleEventInterpreter> interpreter;
    if (command.IsSet()) {
        interpreter.Set(New<MMSingleEventInterpreter>(Stage(), command, nullptr));
    }
    for (int32_t i = 0; i < fLayers.Count(); ++i) {
        if (MMPictureVisual* layer = Visual(i)) {
            layer->SetMouseInterpreter(interpreter.Get());
        }
    }
    fClickInterpreter = interpreter;
}

void MMAnimationMolecule::SetClickCursor(MMCursor* cursor) {
    if (fClickInterpreter.IsSet()) {
        fClickInterpreter->SetCursor(cursor);
    }
}

const char* MMAnimationMolecule::ThreadName() const {
    return fThread.IsSet() ? fThread->ThreadName() : kDefaultThreadName;
}

// The child enclosure when the script has an enclosure row, otherwise the molecule's own. Either
// can be null, and the constructor then leaves the layers unattached.
MMEnclosure* MMAnimationMolecule::LayerEnclosure() const {
    if (fEnclosureVisual.IsSet()) {
        return fEnclosureVisual->ChildEnclosure();
    }
    return Enclosure();
}

// One more than the thread's priority, read when the command is made; a later change of the
// thread's priority does not reach commands already made.
int16_t MMAnimationMolecule::CommandOrder() const {
    const int32_t order = fThread.IsSet() ? fThread->Priority() : MMAnimationThread::kOrder;
    return static_cast<int16_t>(order + 1);
}

UUOwned<MMCommand> MMAnimationMolecule::BeforeThread(UUOwned<MMCommand> command) const {
    if (command.IsSet()) {
        command->SetPriority(CommandOrder());
    }
    return command;
}

// The command calls back into this molecule, so the molecule must still exist when it runs. The
// same holds for the other Make functions below.
UUOwned<MMCommand> MMAnimationMolecule::MakeGotoCommand(int32_t label) {
    MMTaskName name;
    name.Format("Goto(%d) %s", static_cast<int>(label), ThreadName());
    return BeforeThread(MakeClassCommand(name.Text(), Stage(), this, &MMAnimationMolecule::Goto, label));
}

UUOwned<MMCommand> MMAnimationMolecule::MakeInterruptGotoCommand(int32_t label) {
    MMTaskName name;
    name.Format("Interrupt & goto(%d) %s", static_cast<int>(label), ThreadName());
    return BeforeThread(MakeClassCommand(name.Text(), Stage(), this, &MMAnimationMolecule::InterruptGoto, label));
}

UUOwned<MMCommand> MMAnimationMolecule::MakeStopCommand() {
    MMTaskName name;
    name.Format("Stop %s", ThreadName());
    return BeforeThread(MakeClassCommand(name.Text(), Stage(), this, &MMAnimationMolecule::Stop));
}

UUOwned<MMCommand> MMAnimationMolecule::MakeSleepCommand() {
    MMTaskName name;
    name.Format("Sleep %s", ThreadName());
    return BeforeThread(MakeClassCommand(name.Text(), Stage(), this, &MMAnimationMolecule::Sleep));
}

UUOwned<MMCommand> MMAnimationMolecule::MakeWakeUpCommand() {
    MMTaskName name;
    name.Format("WakeUp %s", ThreadName());
    return BeforeThread(MakeClassCommand(name.Text(), Stage(), this, &MMAnimationMolecule::WakeUp));
}

// These two keep the ordering value commands are made with (-1).
UUOwned<MMCommand> MMAnimationMolecule::MakeSetOffsetCommand(int32_t dx, int32_t dy) {
    MMTaskName name;
    name.Format("SetOffset(%d,%d) %s", static_cast<int>(dx), static_cast<int>(dy), ThreadName());
    return MakeClassCommand(name.Text(), Stage(), this, &MMAnimationMolecule::SetOffset, UUDelta(dx, dy));
}

UUOwned<MMCommand> MMAnimationMolecule::MakeSetLayerOffsetCommand(int32_t n) {
    MMTaskName name;
    name.Format("SetLayerOffset(%d) %s", static_cast<int>(n), ThreadName());
    return MakeClassCommand(name.Text(), Stage(), this, &MMAnimationMolecule::SetLayerOffset, n);
}
