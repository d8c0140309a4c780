/*
 * Keeps the document in memory: builds its pages from the layout screen of its kind, tracks
 * changes and backgrounds, and turns the whole into a packet and back. The kind is the key to the
 * rest, since page box, scale, flag and orientation are copied from its screen and are not stored
 * in the packet. Pages point back at their project, so code that puts a page into fPanes or moves
 * it also sets its owner. Read fills the project in place; a caller that must keep the old
 * contents reads into another project and then calls SwapContents.
 */
#include "zibs/pages/Project.h"

#include "foundation/UUMemory.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/Pane.h"

namespace zibs {

namespace {

// A project holds one page per face; a larger stored count is damage.
constexpr int32_t kMostPanes = 1024;

// MulDiv: value x numerator / denominator, rounded half away from zero.
int32_t MulDiv(int32_t value, int32_t numerator, int32_t denominator) {
    // The 64-bit product of two 32-bit values cannot overflow. Half the denominator is then added
    // away from zero before the truncating division: 5 x 300 / 1000 gives (1500 + 500) / 1000 = 2,
    // and -5 gives -2. The denominator must not be 0.
    const int64_t product = int64_t{value} * numerator;
    const int64_t half = (denominator < 0 ? -int64_t{denominator} : int64_t{denominator}) / 2;
    const int64_t rounded = (product < 0) != (denominator < 0) ? (product - half) / denominator
                                                                 : (product + half) / denominator;
    return UUDefaultGeometryTraits::Saturate(rounded);
}

} // namespace

Project::Project() : Project(TheLayoutList(), TheLayoutRecordList()) {}

// The project starts with kind 10 but without pages or page box; SetProjectKind or Read supplies
// them.
Project::Project(const LayoutList& layouts, LayoutRecordList& records)
    : BasePacket(kProjectClass), fLayouts(&layouts), fRecords(&records) {}

// Defined here because the header only forward-declares Pane, and destroying the page pointers
// needs the complete type.
Project::~Project() = default;

void Project::SetKindValues(int32_t kind, int32_t unitsPerInch) {
    fKind = kind;
    fUnitsPerInch = unitsPerInch;
}

void Project::DeletePanes() {
    fPanes.clear();
}

// --- Kind and pages -----------------------------------------------------------

const LayoutScreen* Project::KindScreen() const {
    // The screen is looked up afresh on each call, so it follows fKind at once, even where Read
    // sets the field directly.
    return fLayouts->FindByKind(fKind);
}

const LayoutPart* Project::FaceTemplate(int32_t index) const {
    const LayoutScreen* screen = KindScreen();
    return screen != nullptr ? screen->GetPart(index) : nullptr;
}

int32_t Project::PrintMode() const {
    const LayoutScreen* screen = KindScreen();
    return screen != nullptr ? screen->PrintMode() : 0;
}

void Project::ReloadKindRecord() {
    const LayoutScreen* screen = KindScreen();
    // A kind without a screen keeps the page box, scale, flag and orientation it had before.
    if (screen == nullptr) return;
    fPageBox = screen->PageBox();
    fUnitsPerInch = screen->Scale();
    fKindFlag = screen->KindFlag() != 0 ? 1 : 0;
    fOrientation = screen->Orientation();
}

void Project::SetProjectKind(int32_t kind) {
    fCurrentPane = 0;
    // Emptying drops both backgrounds but leaves folder, name and change count alone. Choosing a
    // real kind does the reverse: it resets those three and keeps the backgrounds.
    if (kind == kNoKind) {
        DeletePanes();
        fKind = kNoKind;
        fBackground.reset();
        fPreviousBackground.reset();
        return;
    }
    fFolder.clear();
    fFileName.clear();
    fChangeCount = 0;
    DeletePanes();
    fKind = kind;
    const LayoutScreen* screen = KindScreen();
    if (screen == nullptr) {
        fFaceCount = 0;
        return;
    }
    fFaceCount = static_cast<int16_t>(screen->GetPartCount());
    ReloadKindRecord();
    for (int32_t i = 0; i < fFaceCount; ++i) {
        const LayoutPart* face = screen->GetPart(i);
        if (face == nullptr) continue;
        auto pane = std::make_unique<zibs::Pane>();
        pane->SetPageBox(Box(0, 0, face->FaceSize().fX, face->FaceSize().fY));
        pane->SetFaceValue(face->FaceValue());
        pane->SetOwner(this);
        pane->SetSide(face->Side());
        for (int32_t p = 0; p < face->GetPointCount(); ++p) pane->AddItemPosition(face->GetPoint(p));
        // The raw pointer is taken first because the move empties pane. By the time FillFromLeaf
        // runs, the page has its owner, side and item positions and is already in the project's
        // list.
        zibs::Pane* added = pane.get();
        fPanes.push_back(std::move(pane));
        if (face->ContentLeaf() != kNoLeaf) added->FillFromLeaf(face->ContentLeaf());
    }
}

zibs::Pane* Project::Pane(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(fPanes.size()) ? fPanes[static_cast<size_t>(index)].get()
                                                                      : nullptr;
}

// Compares addresses only, so a null or foreign pointer is harmless and gives the count, an index
// for which Pane returns null.
int32_t Project::IndexOfPane(const zibs::Pane* pane) const {
    const auto count = static_cast<int32_t>(fPanes.size());
    for (int32_t i = 0; i < count; ++i) {
        if (fPanes[static_cast<size_t>(i)].get() == pane) return i;
    }
    return count;
}

void Project::AppendPane(std::unique_ptr<zibs::Pane> pane) {
    if (pane == nullptr) return;
    pane->SetOwner(this);
    fPanes.push_back(std::move(pane));
}

void Project::SwapContents(Project& other) {
    std::swap(fPanes, other.fPanes);
    // The swap moves pointers, not pages, so page addresses stay valid, but each page still names
    // its former project until its owner is set again. The layout lists are not exchanged, so both
    // projects should use the same ones, as LoadProjectFile arranges.
    for (const auto& pane : fPanes) pane->SetOwner(this);
    for (const auto& pane : other.fPanes) pane->SetOwner(&other);
    std::swap(fKind, other.fKind);
    std::swap(fCurrentPane, other.fCurrentPane);
    std::swap(fPageBox, other.fPageBox);
    std::swap(fUnitsPerInch, other.fUnitsPerInch);
    std::swap(fKindFlag, other.fKindFlag);
    std::swap(fOrientation, other.fOrientation);
    std::swap(fBackground, other.fBackground);
    std::swap(fPreviousBackground, other.fPreviousBackground);
}

bool Project::IsPaneBlank(int32_t index) const {
    const zibs::Pane* pane = Pane(index);
    // An index without a page counts as blank.
    return pane == nullptr || pane->IsBlank();
}

// --- Changes ------------------------------------------------------------------

int32_t Project::MarkChanged() {
    const int32_t old = fChangeCount;
    // The counter stops at 2, so the returned old value tells the first change (0) and the second
    // (1) from all later ones (2).
    if (old == 0 || old == 1) fChangeCount = old + 1;
    return old;
}

int32_t Project::ClearAllPanes() {
    // The pages themselves stay, as do the kind and the backgrounds.
    for (const auto& pane : fPanes) pane->ClearPane();
    fFolder.clear();
    fFileName.clear();
    fChangeCount = 0;
    return PaneCount();
}

bool Project::CopyPaneToNextBlank(int32_t index, int32_t& newIndex) {
    const auto count = static_cast<int32_t>(fPanes.size());
    zibs::Pane* source = Pane(index);
    if (source == nullptr) return false;
    int32_t target = -1;
    // Steps run from 1 to count - 1, so the source is never its own target. With 4 pages and index
    // 2 the order tried is 3, 0, 1.
    for (int32_t step = 1; step < count; ++step) {
        const int32_t j = (index + step) % count;
        if (fPanes[static_cast<size_t>(j)]->IsBlank()) {
            target = j;
            break;
        }
    }
    if (target < 0) return false;
    FSGrowableMemory stream(1024, 512);
    // The copy goes through the page's own packet, so it carries what Write stores and Read
    // restores.
    source->Write(stream);
    if (stream.Size() <= 0 || !stream.IsGood()) return false;
    zibs::Pane* blank = Pane(target);
    // Taken before Read, which replaces the blank page's contents; afterwards its old place could
    // no longer be asked for.
    const Pair centre = blank->GetBox().Center();
    stream.Seek(0, kUUSeekBegin);
    if (!blank->Read(stream, nullptr)) return false;
    blank->SetOwner(this);
    // Set only once the copy has been read; on every false return the caller's value is unchanged.
    newIndex = target;
    blank->MoveCentreTo(centre);
    return true;
}

// --- Background ---------------------------------------------------------------

void Project::SetBackground(CDib* picture) {
    // The new use is taken before reset gives up the old one, so setting the picture that is
    // already the background cannot free it in between.
    if (picture != nullptr) picture->AddUse();
    fBackground.reset(picture);
}

void Project::SetBackgroundKeepPrevious(CDib* picture) {
    CDib* current = fBackground.get();
    // For a moment both pointers hold the same picture, so it needs a second use; SetBackground
    // then gives up the first. The older previous background is released by the reset.
    if (current != nullptr) current->AddUse();
    fPreviousBackground.reset(current);
    SetBackground(picture);
}

void Project::DropPreviousBackground() {
    fPreviousBackground.reset();
}

void Project::SwapBackgrounds() {
    // Each pointer carries its use along, so no counts change and a second call restores the first
    // state.
    std::swap(fBackground, fPreviousBackground);
}

void Project::SetFile(const std::string& folder, const std::string& name) {
    fFolder = folder.substr(0, kFolderSize - 1);
    fFileName = name.substr(0, kFileNameSize - 1);
}

// --- Layout helpers -----------------------------------------------------------

int32_t Project::FrameRecordID() const {
    const zibs::Pane* pane = CurrentPane();
    if (pane == nullptr) return -1;
    if (pane->FaceValue() != -1) return pane->FaceValue();
    const LayoutPart* face = FaceTemplate(fCurrentPane);
    return face != nullptr && face->GetWordCount() > 0 ? face->GetWord(0) : -1;
}

Box Project::ScaleBoxToResolution(int32_t resolution, const Box& box) const {
    // Without a scale there are no dots to give.
    if (fUnitsPerInch == 0) return Box(0, 0, 0, 0);
    // Each edge is rounded by itself, so a width is the difference of two rounded edges. At 1000
    // units per inch and resolution 300, edges 5 and 10 become 2 and 3, a width of 1, although 5
    // units alone would round to 2.
    Box scaled(MulDiv(box.fLeft, resolution, fUnitsPerInch), MulDiv(box.fTop, resolution, fUnitsPerInch),
               MulDiv(box.fRight, resolution, fUnitsPerInch), MulDiv(box.fBottom, resolution, fUnitsPerInch));
    const Pair corner = CornerForAngle(scaled, 0);
    scaled -= Size(corner.fX, corner.fY);
    return scaled;
}

bool Project::KindUsesDoubleScale() const { return KindUsesDoubleScale(fKind); }

bool Project::KindUsesDoubleScale(int32_t kind) {
    switch (kind) {
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 15:
    case 16:
    case 17:
    case 18:
    case 22:
        return true;
    default:
        return false;
    }
}

void Project::RestoreFaceLayouts() {
    // Only these two kinds are altered by FitToPrinter, whose effect on the page box is undone
    // here.
    if (fKind != 16 && fKind != 18) return;
    for (size_t i = 0; i < fPanes.size(); ++i) {
        zibs::Pane& pane = *fPanes[i];
        pane.ApplyLayout();
        const LayoutPart* face = FaceTemplate(static_cast<int32_t>(i));
        if (face == nullptr) continue;
        // Cleared first, so repeated calls do not pile up positions. A page without a face keeps
        // the ones it has.
        pane.ClearItemPositions();
        for (int32_t p = 0; p < face->GetPointCount(); ++p) pane.AddItemPosition(face->GetPoint(p));
    }
    const LayoutScreen* screen = KindScreen();
    if (screen != nullptr) {
        fPageBox = screen->PageBox();
        fUnitsPerInch = screen->Scale();
    }
}

// --- Packets ------------------------------------------------------------------

int32_t Project::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, kProjectCode);
    stream.WriteLongs(&fKind, 1);
    const auto count = static_cast<int32_t>(fPanes.size());
    stream.WriteLongs(&count, 1);
    // Pages and background are written before EndHeader and so count as header bytes; Read relies
    // on this when it checks them against the header's end.
    for (const auto& pane : fPanes) pane->Write(stream);
    const int32_t hasBackground = fBackground != nullptr ? 1 : 0;
    stream.WriteLongs(&hasBackground, 1);
    if (fBackground != nullptr) fBackground->Write(stream);
    writer.EndHeader();
    WriteEndMarker(stream);
    return writer.End();
}

bool Project::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    if (!chunk.Begin(stream, kProjectCode, parent)) {
        chunk.Skip();
        return false;
    }
    // From here on the old pages and backgrounds are gone, whatever the result. A packet that
    // fails Begin above leaves the project untouched.
    SetProjectKind(kNoKind);
    int32_t kind = kNoKind;
    chunk.ReadHeaderLongs(&kind, 1, kNoKind);
    // Set directly, because SetProjectKind would build pages from the faces, ahead of those about
    // to be read.
    fKind = kind;
    fCurrentPane = 0;
    int32_t count = 0;
    chunk.ReadHeaderLongs(&count, 1, 0);
    // Checked before the loop, so a damaged count cannot drive it.
    if (count < 0 || count > kMostPanes) {
        chunk.Skip();
        return false;
    }
    // The page and background packets lie in the project packet's header,
    // where the chunk reader takes no parent: each must be seen to end
    // inside the header.
    const int64_t headerEnd = int64_t{chunk.Start()} + chunk.HeaderLength();
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<BasePacket> packet = Create(stream, nullptr);
        // Create may return a packet of another class or null; the cast gives null for both, and
        // packet still frees the object on that path.
        auto* pane = dynamic_cast<zibs::Pane*>(packet.get());
        if (pane == nullptr || stream.Tell() > headerEnd) {
            chunk.Skip();
            return false;
        }
        // Ownership passes from the base-class pointer to a page pointer, so the page is not
        // deleted twice.
        packet.release();
        AppendPane(std::unique_ptr<zibs::Pane>(pane));
    }
    int32_t hasBackground = 0;
    chunk.ReadHeaderLongs(&hasBackground, 1, 0);
    if (hasBackground != 0) {
        CDibPtr background(new CDib());
        // A background that does not read or runs past the header is dropped without failing the
        // project by itself; SeekData below finds the body wherever this read stopped.
        if (background->Read(stream, nullptr) && stream.Tell() <= headerEnd) fBackground = std::move(background);
    }
    bool ok = chunk.SeekData();
    // Runs even when the seek failed, so the kind's values match the kind just read.
    ReloadKindRecord();
    ok = ok && ReadEndMarker(stream, &chunk) && chunk.IsValid();
    chunk.Skip();
    return ok && stream.IsGood();
}

Project& TheProject() {
    // Built on the first call, so the layout lists are not asked for during program start-up.
    static Project project;
    return project;
}

} // namespace zibs
