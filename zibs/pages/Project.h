#pragma once
// Edition Zibs' project document: the one project being made, edited,
// previewed, printed and saved. A project has a kind (the project type the
// user picked, 0 to 26) whose layout screen fixes the page box, the units
// per inch, the orientation, the print mode and the faces; one page per
// face, in face order; a background picture with the one before it kept for
// undo; the project file's folder and name; and a change counter.
//
// Project-file packet (code 2), header: int32 kind, int32 page count, the
// page packets, int32 background flag and, when set, the background's CDib
// packet; body: the end marker.
//
// Composing printed sheets, drawing a side and fitting to the printer are
// in PrintSheet.cpp.
//
// Threads: the stage thread.
// Ownership: the project owns its pages and holds one use of each
// background. TheProject() lives for the whole run.

#include "zibs/BasePacket.h"
#include "zibs/CDib.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MMSurface;

namespace plat {
class DrawContext;
}

namespace zibs {

class LayoutList;
class LayoutPart;
class LayoutRecordList;
class LayoutScreen;
class Pane;

// One printed sheet asked of the project.
struct PrintSheetRequest {
    // Device dots per inch (x, y).
    Pair dotsPerInch{300, 300};
    // The paper, relative to the printable area's origin, in dots.
    Box paperBox{0, 0, 0, 0};
    Box printableBox{0, 0, 0, 0};
    plat::DrawContext* dc = nullptr;
    // Set when another sheet is to follow (may be null).
    bool* moreSheets = nullptr;
    // The side in print modes 0 and 1; the sheets already printed in mode 2.
    int16_t sheet = 0;
};

class Project : public BasePacket {
public:
    // Named paper boxes, thousandths of an inch.
    static constexpr Box kLetterPortrait{0, 0, 8500, 11000};
    static constexpr Box kLetterLandscape{0, 0, 11000, 8500};
    static constexpr Box kCard{0, 0, 3937, 5846};
    static constexpr Box kCardLandscape{0, 0, 5846, 3937};
    static constexpr Box kA4Portrait{0, 0, 8268, 11693};
    static constexpr Box kA4Landscape{0, 0, 11693, 8268};
    static constexpr Box kEnvelope{0, 0, 9500, 4125};
    static constexpr int32_t kFolderSize = 260;
    static constexpr int32_t kFileNameSize = 64;
    static constexpr int32_t kNoKind = -1;
    static constexpr int32_t kInitialKind = 10;

    // Reads its kinds and layouts from TheLayoutList and TheLayoutRecordList.
    Project();
    // Reads them from the lists given (not owned; they outlive the project).
    Project(const LayoutList& layouts, LayoutRecordList& records);
    ~Project() override;
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // --- Packets ---
    // The project part of the viewer file (ViewerFile.cpp): page box, units
    // per inch and orientation are reloaded from the kind first.
    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) override;
    int32_t Write(UURandomAccessStream& stream) override;
    // Empties the project and reads kind, pages and background; the pages
    // read before a damaged one stay. False for a damaged packet.
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;

    // --- Kind and pages ---
    // Builds the pages of the kind from its faces; -1 empties the project.
    // A kind without a layout screen gives no pages.
    void SetProjectKind(int32_t kind);
    int32_t GetKind() const { return fKind; }
    int32_t UnitsPerInch() const { return fUnitsPerInch; }
    const Box& PageBox() const { return fPageBox; }
    // Fitting a banner or envelope to the paper replaces the page box.
    void SetPageBox(const Box& box) { fPageBox = box; }
    int32_t Orientation() const { return fOrientation; }
    bool KindFlag() const { return fKindFlag != 0; }
    int16_t FaceCount() const { return fFaceCount; }
    // The print mode of the kind's screen; 0 without one.
    int32_t PrintMode() const;
    int16_t PaneCount() const { return static_cast<int16_t>(fPanes.size()); }
    // Null outside the list.
    zibs::Pane* Pane(int32_t index) const;
    // The index of the page; the page count when it is not in the list.
    int32_t IndexOfPane(const zibs::Pane* pane) const;
    // Appends a page read from a file (owned from now on).
    void AppendPane(std::unique_ptr<zibs::Pane> pane);
    // Exchanges with other what reading a project file replaces: the pages
    // (each follows its new project), the kind, the current page, the
    // kind's page box, units per inch, flag and orientation, and both
    // backgrounds. Folder, name, changes and face count stay.
    void SwapContents(Project& other);
    void SetCurrentPane(int32_t index) { fCurrentPane = static_cast<int16_t>(index); }
    int32_t CurrentPaneIndex() const { return fCurrentPane; }
    // Null when the index names no page.
    zibs::Pane* CurrentPane() const { return Pane(fCurrentPane); }
    bool IsPaneBlank(int32_t index) const;

    // The kind's screen and its face at index; null when none.
    const LayoutScreen* KindScreen() const;
    const LayoutPart* FaceTemplate(int32_t index) const;
    const LayoutList& Layouts() const { return *fLayouts; }
    LayoutRecordList& Records() const { return *fRecords; }

    // --- Changes ---
    // 0 becomes 1, 1 becomes 2; returns the old value.
    int32_t MarkChanged();
    void MarkSaved() { fChangeCount = 0; }
    bool IsChanged() const { return fChangeCount != 0; }
    int32_t ChangeCount() const { return fChangeCount; }
    bool IsLayoutDirty() const { return fLayoutDirty != 0; }
    void SetLayoutDirty(bool dirty) { fLayoutDirty = dirty ? 1 : 0; }

    // Every page empties its clearable assets and re-lays out; folder and
    // name are emptied, the changes forgotten. Returns the page count.
    int32_t ClearAllPanes();
    // Copies page index onto the next blank page after it (wrapping); the
    // copy keeps the blank page's centre. False when there is none or the
    // copy fails.
    bool CopyPaneToNextBlank(int32_t index, int32_t& newIndex);

    // --- Background ---
    CDib* Background() const { return fBackground.get(); }
    CDib* PreviousBackground() const { return fPreviousBackground.get(); }
    // Takes one use of the picture (null: none).
    void SetBackground(CDib* picture);
    // The current background becomes the previous one first.
    void SetBackgroundKeepPrevious(CDib* picture);
    void DropPreviousBackground();
    void SwapBackgrounds();

    // --- File ---
    const std::string& Folder() const { return fFolder; }
    const std::string& FileName() const { return fFileName; }
    // Cut to 259 and 63 characters.
    void SetFile(const std::string& folder, const std::string& name);

    // --- Layout helpers ---
    // The current page's frame record: its face value unless -1, else the
    // first layout of its face's first list; -1 none.
    int32_t FrameRecordID() const;
    // The box in dots at the resolution, moved to the origin.
    Box ScaleBoxToResolution(int32_t resolution, const Box& box) const;
    // True for kinds 8-12, 15-18 and 22 (text sized twice over): of this
    // project's kind and of any kind.
    bool KindUsesDoubleScale() const;
    static bool KindUsesDoubleScale(int32_t kind);
    // Banners and envelopes: every page re-lays out and takes its face's
    // item positions again, then page box and units per inch come back
    // from the kind's screen.
    void RestoreFaceLayouts();

    // --- Drawing and printing (PrintSheet.cpp) ---
    // The pages of a side (and those of every side) into a surface.
    void DrawSide(MMSurface& surface, const Box& targetBox, int32_t side);
    // Kind 16 fits page 0 as a banner, kind 18 as an envelope.
    void FitToPrinter(const Pair& dotsPerInch, const Box& paperBox, const Box& printableBox);
    // Composes one printed sheet; true.
    bool PrintSheet(const PrintSheetRequest& request);

protected:
    // The kind and units per inch of a project made without a layout screen
    // (pages given by hand, as tests and tools make them).
    void SetKindValues(int32_t kind, int32_t unitsPerInch);

private:
    void DeletePanes();
    void ReloadKindRecord();

    const LayoutList* fLayouts;
    LayoutRecordList* fRecords;
    uint8_t fLayoutDirty = 0;
    std::vector<std::unique_ptr<zibs::Pane>> fPanes;
    int32_t fKind = kInitialKind;
    int16_t fCurrentPane = 0;
    Box fPageBox{0, 0, 0, 0};
    int32_t fUnitsPerInch = 0;
    uint8_t fKindFlag = 0;
    int32_t fChangeCount = 0;
    std::string fFolder;
    std::string fFileName;
    CDibPtr fBackground;
    CDibPtr fPreviousBackground;
    int32_t fOrientation = 0;
    int16_t fFaceCount = 0;
};

// The application's project.
Project& TheProject();

} // namespace zibs
