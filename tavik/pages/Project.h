#pragma once
// Edition Tavik's project document: a kind of the kind table (KindTable.h),
// one page per pane of the kind, the kind's second-side flag and face count,
// the project file's folder and name and a change counter. The pages reach
// it through PaneOwner.
//
// Project-file packet (code 2), header: int32 kind, int32 page count, int32
// second-side flag, int16 face count, the page packets (Pane.h); body: the
// end marker. Read trusts nothing in it: a kind outside -1..31, a page count
// that is negative, above kMostPanes or more than the header's bytes can
// hold, a page packet that is damaged or ends outside the header, a page
// whose link names no page of the list or the page itself, and a missing
// end marker refuse the packet, and the project stays as it was. A packet
// that reads replaces the pages, kind, flag and face count; the page box,
// units per inch and orientation come again from the kind table, and every
// page without link chooses its layout from its content.
//
// Threads: the stage thread. Ownership: the project owns its pages.

#include "tavik/BasePacket.h"
#include "tavik/pages/Pane.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavik {

class Project : public BasePacket, public PaneOwner {
public:
    static constexpr int32_t kNoKind = -1;
    // The most pages a project file may hold (kinds have a few).
    static constexpr int32_t kMostPanes = 256;

    Project();
    ~Project() override;
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // Makes the packet factory read code 2 as a project.
    static void Register();
    static std::unique_ptr<BasePacket> Make();

    // --- Packets ---
    int32_t Write(UURandomAccessStream& stream) override;
    // The viewer file's project part (ViewerFileWriter.h, where it is
    // written): the header's fields, the page box, units per inch and
    // orientation from the kind table, the title bitmap and the pages'
    // viewer packets.
    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) override;
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;

    // --- Kind and pages ---
    // -1 deletes the pages. Otherwise folder, name and changes are
    // forgotten and the kind's pages made from the kind table: centre, size,
    // flag, link and sheet of each pane, then its ready-made content.
    void SetProjectKind(int32_t kind);
    const zibs::Box& PageBox() const { return fPageBox; }
    int32_t UnitsPerInch() const { return fUnitsPerInch; }
    int32_t Orientation() const { return fOrientation; }
    int32_t SecondSideFlag() const { return fSecondSide; }
    int16_t FaceCount() const { return fFaceCount; }
    // Appends a page (owned from now on).
    void AppendPane(std::unique_ptr<Pane> pane);
    int32_t CurrentPaneIndex() const { return fCurrentPane; }
    void SetCurrentPane(int32_t index) { fCurrentPane = index; }
    // Exchanges with other what reading a project file replaces: pages
    // (each follows its new project), kind, flag, face count, current page,
    // page box, units per inch and orientation. Folder, name and changes stay.
    void SwapContents(Project& other);

    // --- PaneOwner ---
    int32_t Kind() const override { return fKind; }
    int32_t PaneCount() const override { return static_cast<int32_t>(fPanes.size()); }
    Pane* PaneAt(int32_t i) const override;
    // 0 becomes 1, 1 becomes 2.
    void MarkChanged() override;
    void MarkSaved() override { fChangeCount = 0; }
    void SetProjectPageBox(const zibs::Box& box) override { fPageBox = box; }

    // --- Changes and file ---
    bool IsChanged() const { return fChangeCount != 0; }
    const std::string& Folder() const { return fFolder; }
    const std::string& FileName() const { return fFileName; }
    void SetFile(const std::string& folder, const std::string& name);

private:
    // Page box, units per inch and orientation from the kind table.
    void ReloadKindValues();

    std::vector<std::unique_ptr<Pane>> fPanes;
    int32_t fKind = kNoKind;
    int32_t fCurrentPane = 0;
    int32_t fSecondSide = 0;
    int16_t fFaceCount = 0;
    zibs::Box fPageBox{0, 0, 0, 0};
    int32_t fUnitsPerInch = 0;
    int32_t fOrientation = 0;
    int32_t fChangeCount = 0;
    std::string fFolder;
    std::string fFileName;
};

} // namespace tavik
