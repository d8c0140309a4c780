#include "tavik/pages/Project.h"

#include "tavik/KindTable.h"

#include <utility>

namespace tavik {

Project::Project() : BasePacket(kProjectClass) {}

Project::~Project() = default;

void Project::Register() { BasePacket::RegisterMaker(zibs::kProjectCode, &Project::Make); }

std::unique_ptr<BasePacket> Project::Make() { return std::make_unique<Project>(); }

// --- Kind and pages ------------------------------------------------------------------------

void Project::ReloadKindValues() {
    const KindTable& kinds = TheKindTable();
    fPageBox = kinds.PageBox(fKind, nullptr);
    fUnitsPerInch = kinds.UnitsPerInch(fKind);
    fOrientation = kinds.Orientation(fKind);
}

void Project::SetProjectKind(int32_t kind) {
    fCurrentPane = 0;
    if (kind == kNoKind) {
        fPanes.clear();
        fKind = kNoKind;
        return;
    }
    fFolder.clear();
    fFileName.clear();
    fChangeCount = 0;
    fPanes.clear();
    fKind = kind;
    const KindTable& kinds = TheKindTable();
    ReloadKindValues();
    fSecondSide = kinds.Flag5(kind) ? 1 : 0;
    fFaceCount = kinds.Value6(kind);
    const zibs::Size size = kinds.PaneSize(kind, nullptr);
    for (int32_t i = 0; i < kinds.PaneCount(kind); ++i) {
        auto pane = std::make_unique<Pane>();
        pane->SetCentre(kinds.PaneCentre(kind, i, nullptr));
        pane->SetSize(zibs::Pair(size.fDx, size.fDy));
        pane->SetFlag(kinds.PanesFlagged(kind) ? 1 : 0);
        // A pane that names itself shows its own content, which is what no
        // link says; the file keeps links to other pages only.
        const int16_t link = kinds.PaneValueB(kind, i);
        pane->SetLink(link == i ? int16_t{-1} : link);
        pane->SetSheet(kinds.PaneValueA(kind, i));
        pane->SetOwner(this);
        fPanes.push_back(std::move(pane));
    }
    for (int32_t i = 0; i < PaneCount(); ++i) {
        const int32_t reference = kinds.PaneLayout(kind, i);
        if (reference != -1) fPanes[static_cast<size_t>(i)]->FillFromLeaf(reference);
    }
}

Pane* Project::PaneAt(int32_t i) const {
    return i >= 0 && i < PaneCount() ? fPanes[static_cast<size_t>(i)].get() : nullptr;
}

void Project::AppendPane(std::unique_ptr<Pane> pane) {
    if (pane == nullptr) return;
    pane->SetOwner(this);
    fPanes.push_back(std::move(pane));
}

void Project::SwapContents(Project& other) {
    std::swap(fPanes, other.fPanes);
    for (const auto& pane : fPanes) pane->SetOwner(this);
    for (const auto& pane : other.fPanes) pane->SetOwner(&other);
    std::swap(fKind, other.fKind);
    std::swap(fCurrentPane, other.fCurrentPane);
    std::swap(fSecondSide, other.fSecondSide);
    std::swap(fFaceCount, other.fFaceCount);
    std::swap(fPageBox, other.fPageBox);
    std::swap(fUnitsPerInch, other.fUnitsPerInch);
    std::swap(fOrientation, other.fOrientation);
}

// --- Changes and file ----------------------------------------------------------------------

void Project::MarkChanged() {
    if (fChangeCount < 2) ++fChangeCount;
}

void Project::SetFile(const std::string& folder, const std::string& name) {
    fFolder = folder;
    fFileName = name;
}

// --- Packets -------------------------------------------------------------------------------

int32_t Project::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, zibs::kProjectCode);
    const int32_t head[3] = {fKind, PaneCount(), fSecondSide};
    stream.WriteLongs(head, 3);
    stream.WriteShorts(&fFaceCount, 1);
    for (const auto& pane : fPanes) pane->Write(stream);
    writer.EndHeader();
    WriteEndMarker(stream);
    return writer.End();
}

bool Project::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    if (!chunk.Begin(stream, zibs::kProjectCode, parent)) {
        chunk.Skip();
        return false;
    }
    // The page packets lie in the project packet's header, where the chunk
    // reader takes no parent: each must be seen to end inside the header.
    const int64_t headerEnd = int64_t{chunk.Start()} + chunk.HeaderLength();
    int32_t head[3] = {kNoKind, 0, 0};
    int16_t faceCount = 0;
    bool ok = chunk.ReadHeaderLongs(head, 3, 0) && chunk.ReadHeaderShorts(&faceCount, 1, 0) && stream.IsGood();
    const int32_t kind = head[0];
    const int32_t count = head[1];
    // Every page packet takes at least its 12-byte frame.
    ok = ok && kind >= kNoKind && kind < kKindCount && count >= 0 && count <= kMostPanes &&
         int64_t{count} * 12 <= headerEnd - stream.Tell();
    std::vector<std::unique_ptr<Pane>> panes;
    for (int32_t i = 0; ok && i < count; ++i) {
        std::unique_ptr<BasePacket> packet = Create(stream, nullptr);
        auto* pane = dynamic_cast<Pane*>(packet.get());
        ok = pane != nullptr && stream.IsGood() && stream.Tell() <= headerEnd;
        if (!ok) break;
        packet.release();
        panes.emplace_back(pane);
    }
    // A link names another page of the list: links are followed when pages
    // are drawn, printed and asked whether they are blank.
    for (int32_t i = 0; ok && i < count; ++i) {
        const int16_t link = panes[static_cast<size_t>(i)]->Link();
        ok = link >= -1 && link < count && link != i;
    }
    ok = ok && chunk.SeekData() && ReadEndMarker(stream, &chunk) && chunk.IsValid();
    chunk.Skip();
    if (!ok || !stream.IsGood()) return false;

    fPanes = std::move(panes);
    for (const auto& pane : fPanes) pane->SetOwner(this);
    fKind = kind;
    fCurrentPane = 0;
    fSecondSide = head[2];
    fFaceCount = faceCount;
    ReloadKindValues();
    // The layouts are not stored: each page without link takes the one its
    // content chooses (no asset moves).
    for (const auto& pane : fPanes) {
        if (pane->Link() == -1) pane->RecomputeLayoutID();
    }
    return true;
}

} // namespace tavik
