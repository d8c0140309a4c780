#pragma once
// Assets: the placed items of a pane (clip art, styled text, calendars,
// photos in shapes, patterns, borders). Asset is the common base of every
// kind: class key, flags, layer, box, rotation and flips; where it lies on
// its pane; its place in the pane's middle list; its project-file record
// (chunk 5) and its lines of the ready-made text.
//
// Kinds (the number is saved in the project file and is the kind of the
// asset's class): 0 clip art, 1 text, 2 calendar, 3 photo in a shape,
// 4 pattern, 5 border, 6 bitmap (a class kind only: no asset is ever made),
// 7 no asset (the kind a chunk header without the field reads as).
//
// The kinds are built elsewhere and register their makers in AssetFactory;
// a kind that nothing registered is unknown: reading or building such an
// asset makes none (it is never guessed as another kind).
//
// Threads: the stage thread only; no locks (the factory's table too).
// Ownership: a pane owns its assets (UUList<UUOwned<Asset>>); an asset never
// owns its pane, item, document, molecule or visual. Makers and readers
// return the new asset owned by the caller, or null.

#include "engine/UUBox.h"

#include <cstdint>
#include <functional>
#include <memory>

class AssetMolecule;
class AssetVisual;
class ContentCatalog;
class MMScriptTable;
class MMSurface;
class ProjectDocument;
class ProjectItem;
class ProjectPane;
class RequiredResourceManager;
class UUChunkReader;
class UURandomAccessStream;
class UUWriter;

// --- Kinds, flags, construction info -------------------------------------------------

inline constexpr int32_t kAssetKindClipArt = 0;
inline constexpr int32_t kAssetKindText = 1;
inline constexpr int32_t kAssetKindCalendar = 2;
inline constexpr int32_t kAssetKindCookie = 3; // photo in a shape
inline constexpr int32_t kAssetKindPattern = 4;
inline constexpr int32_t kAssetKindBorder = 5;
inline constexpr int32_t kAssetKindBitmap = 6; // a class kind; no asset
inline constexpr int32_t kAssetKindNone = 7;   // no asset
inline constexpr int32_t kAssetKindCount = 8;

// The chunk id of an asset's project-file record.
inline constexpr int32_t kAssetChunkId = 5;

// An asset's behaviour bits (saved as "flags").
struct AssetFlags {
    static constexpr uint32_t kStylable = 1u << 0;   // text and calendar palettes offer style controls
    static constexpr uint32_t kMovable = 1u << 1;    // the molecule installs drag handlers
    static constexpr uint32_t kRemovable = 1u << 2;  // deleted when dropped off the page
    static constexpr uint32_t kRotatable = 1u << 3;  // keeps a rotation other than 0
    static constexpr uint32_t kFlippable = 1u << 4;  // the palette offers the flip buttons
    static constexpr uint32_t kResizable = 1u << 5;  // resize handles are shown
    static constexpr uint32_t kKeepsAspect = 1u << 6; // resizing keeps the proportions
    static constexpr uint32_t kSelectableMask = 0x7Fu;

    constexpr AssetFlags() = default;
    constexpr explicit AssetFlags(uint32_t bits) : fBits(bits) {}

    constexpr bool IsStylable() const { return (fBits & kStylable) != 0; }
    constexpr bool IsMovable() const { return (fBits & kMovable) != 0; }
    constexpr bool IsRemovable() const { return (fBits & kRemovable) != 0; }
    constexpr bool IsRotatable() const { return (fBits & kRotatable) != 0; }
    constexpr bool IsFlippable() const { return (fBits & kFlippable) != 0; }
    constexpr bool IsResizable() const { return (fBits & kResizable) != 0; }
    constexpr bool KeepsAspect() const { return (fBits & kKeepsAspect) != 0; }
    // Any of bits 0 to 6.
    constexpr bool IsSelectable() const { return (fBits & kSelectableMask) != 0; }

    friend constexpr bool operator==(AssetFlags a, AssetFlags b) { return a.fBits == b.fBits; }

    uint32_t fBits = 0;
};

// What a picker passes to a class's CreateAsset: a tag and a value.
struct AssetConstructionInfo {
    static constexpr int32_t kCookieIndex = 1; // photo classes
    static constexpr int32_t kBlobID = 2;      // clip art, pattern and border classes
    static constexpr int32_t kZoomLevel = 3;   // text classes

    int32_t fTag = 0;
    int32_t fValue = 0;
};

// The fields every kind is constructed with.
struct AssetFields {
    int32_t fAssetClass = 0;
    AssetFlags fFlags;
    UUBox fLocation = UUBox::UUBoxBaseZero();
    int32_t fRotation = 0;
    bool fHorizFlip = false;
    bool fVertFlip = false;
    int32_t fLayer = 0;
};

// What an asset needs to know of its class: its kind, its location mode and
// the file number of the pack that registered it.
struct AssetClassFacts {
    int32_t fKind = kAssetKindNone;
    int32_t fLocationMode = 0;
    int32_t fPackNumber = 0;
};

// Finds asset classes by key for the assets: the content catalog's classes
// through CatalogAssetClasses, or a test's own.
class AssetClassDirectory {
public:
    virtual ~AssetClassDirectory() = default;
    // False, leaving facts unchanged, when no class has the key.
    virtual bool FindClass(int32_t classKey, AssetClassFacts& facts) const = 0;
};

// The classes of a content catalog (ContentCatalog::FindAssetClass). Keeps
// a reference to the catalog, which must outlive it.
class CatalogAssetClasses : public AssetClassDirectory {
public:
    explicit CatalogAssetClasses(const ContentCatalog& catalog) : fCatalog(catalog) {}
    bool FindClass(int32_t classKey, AssetClassFacts& facts) const override;

private:
    const ContentCatalog& fCatalog;
};

// The rows of one asset of a ready-made design, as BuildAssetsFromRows hands
// them to a kind: Row(0) is the asset's first row (the class key); the
// kind's own rows start at Row(7). Every row of the asset's span lies inside
// the table (BuildAssetsFromRows refuses a cut span before a kind sees it).
struct AssetRows {
    const MMScriptTable& fTable;
    int32_t fFirstRow;
    const AssetClassDirectory& fClasses;
    // The ready-made's text entries by number; may be empty (no texts).
    const std::function<const char*(int32_t number)>& fTexts;

    int32_t Row(int32_t offset) const { return fFirstRow + offset; }
};

// --- The base ------------------------------------------------------------------------

class Asset {
public:
    // Location modes (copied from the asset's class).
    static constexpr int32_t kLocationOwnBox = 0;
    static constexpr int32_t kLocationPaneInnerBox = 1;
    static constexpr int32_t kLocationPaneBox = 2;

    virtual ~Asset();
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    // --- virtual operations
    virtual void SetBox(const UUBox& box);
    // See the rotation rules in Asset.cpp.
    virtual void SetRotation(int32_t degrees);
    // Each inverts its flip and answers the new value.
    virtual bool ToggleHorizFlip();
    virtual bool ToggleVertFlip();
    // Writes the common fields of the record's body; kinds call the base
    // first and append their own. True when every write succeeded.
    virtual bool WriteBinary(UUWriter& stream) const;
    // Adds the pack of the asset's class to the table.
    virtual void AddRequiredPacks(RequiredResourceManager& table) const;
    // Draws the asset into box turned by its rotation plus extraRotation; the
    // base draws nothing.
    virtual void Draw(MMSurface& surface, const UUBox& box, int32_t extraRotation) const;
    // Declarations that precede the asset's lines in the ready-made text; the
    // base writes none. True when every write succeeded.
    virtual bool WriteStyleDeclarations(UUWriter& stream, const char* namePrefix) const;
    // The asset's lines of the ready-made text (see Asset.cpp). True when
    // every write succeeded.
    virtual bool WriteTextDump(UUWriter& stream, const char* namePrefix) const;

    // --- the record
    // One whole chunk 5: the kind in its header, then WriteBinary.
    bool WriteAsset(UURandomAccessStream& stream) const;
    // Reads one chunk 5 at the stream's position (parent: the chunk whose
    // body holds it, null at the top level) and leaves the stream behind the
    // chunk. Null for a chunk of another id, kind 7, 6, a kind outside 0-7 or
    // one that no maker is registered for, and for a failed read (the
    // stream's error word then stays set).
    static std::unique_ptr<Asset> ReadAsset(ProjectPane& pane, UURandomAccessStream& stream,
                                            const UUChunkReader* parent = nullptr);
    // Builds one asset from the rows of a ready-made design starting at
    // *rowCursor and moves the cursor past its rows. Null, still moving the
    // cursor, for rows that make no asset (a bitmap, a kind without a maker,
    // a text without a text number or a style table). Rows whose class is unknown, whose
    // kind has no row layout, or which the table cuts short stop the walk:
    // the cursor moves to the table's row count. The cursor always moves.
    static std::unique_ptr<Asset> BuildAssetsFromRows(ProjectPane& pane, const MMScriptTable& rows,
                                                      int32_t* rowCursor, const ContentCatalog& catalog,
                                                      const std::function<const char*(int32_t)>& texts);
    static std::unique_ptr<Asset> BuildAssetsFromRows(ProjectPane& pane, const MMScriptTable& rows,
                                                      int32_t* rowCursor, const AssetClassDirectory& classes,
                                                      const std::function<const char*(int32_t)>& texts);
    // The rows one asset of the kind takes in a ready-made design; 0 for a
    // kind without a row layout.
    static int32_t RowCountOfKind(int32_t kind);

    // --- where it lies
    // Own location (mode 0), the pane's inner box (1) or the pane's box (2
    // and any other mode).
    UUBox Location() const;
    const UUBox& OwnLocation() const { return fLocation; }

    // --- place in the pane's middle list (the layer-0 assets in depth order)
    void MoveForward();
    void MoveBackward();
    void MoveToFront();
    void MoveToBack();

    // When the asset has a visual: invalidates it and drops its cached
    // drawing.
    void Invalidate();

    // --- accessors
    int32_t Kind() const { return fKind; }
    int32_t AssetClass() const { return fAssetClass; }
    ProjectPane& Pane() const { return fPane; }
    ProjectItem* Item() const { return fItem; }
    // The item's place in its document (0 without an item).
    int32_t ItemIndex() const;
    ProjectDocument* Document() const { return fDocument; }
    AssetFlags Flags() const { return fFlags; }
    int32_t Layer() const { return fLayer; }
    int32_t Depth() const { return fDepth; }
    void SetDepth(int32_t depth) { fDepth = depth; }
    int32_t Rotation() const { return fRotation; }
    bool HorizFlip() const { return fHorizFlip != 0; }
    bool VertFlip() const { return fVertFlip != 0; }
    int32_t LocationMode() const { return fLocationMode; }
    AssetMolecule* Molecule() const { return fMolecule; }
    AssetVisual* Visual() const { return fVisual; }
    void SetMolecule(AssetMolecule* molecule) { fMolecule = molecule; }
    void SetVisual(AssetVisual* visual) { fVisual = visual; }
    // The facts of the asset's class in the pane's classes; false when none
    // has the key.
    bool FindClassFacts(AssetClassFacts& facts) const;

protected:
    // Takes item and document from the pane, depth 1, no molecule or visual,
    // the location mode from the class of assetClass (own box when no class
    // has the key). A rotation survives only on a rotatable asset and when
    // it is a multiple of 90 (after normalising); otherwise it becomes 0.
    Asset(ProjectPane& pane, int32_t kind, int32_t assetClass, AssetFlags flags, const UUBox& location,
          int32_t rotation, bool horizFlip, bool vertFlip, int32_t layer);
    Asset(ProjectPane& pane, int32_t kind, const AssetFields& fields);

    // Writes one line of the ready-made text, cut at 255 characters.
    static bool WriteDumpLine(UUWriter& stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    int32_t fKind;
    int32_t fAssetClass;
    ProjectPane& fPane;
    ProjectItem* fItem;
    ProjectDocument* fDocument;
    AssetFlags fFlags;
    int32_t fLayer;
    int32_t fDepth = 1;
    AssetMolecule* fMolecule = nullptr;
    AssetVisual* fVisual = nullptr;
    UUBox fLocation;
    int32_t fRotation = 0;
    uint8_t fHorizFlip;
    uint8_t fVertFlip;
    int32_t fLocationMode = kLocationOwnBox;
};

// --- The factory ----------------------------------------------------------------------

// The makers a kind registers. Each is optional; a missing one makes no
// asset. Every maker returns the new asset owned by the caller, or null.
struct AssetKindMakers {
    // From a project-file record: the common fields have been read; the
    // stream stands at the kind's own fields, which the maker reads. Null
    // when a read fails.
    std::function<std::unique_ptr<Asset>(ProjectPane&, const AssetFields&, UURandomAccessStream&)> fRead;
    // From the rows of a ready-made design (the kind's own rows from Row(7)).
    std::function<std::unique_ptr<Asset>(ProjectPane&, const AssetFields&, const AssetRows&)> fFromRows;
    // From a picker, through the asset's class.
    std::function<std::unique_ptr<Asset>(ProjectPane&, const AssetFields&, const AssetConstructionInfo&)> fCreate;
};

// The process-wide table of makers by kind (0 to 5; kinds 6 and 7 never
// make an asset and cannot be registered).
class AssetFactory {
public:
    // Registers (or replaces) the kind's makers; false for a kind outside
    // 0 to 5.
    static bool Register(int32_t kind, AssetKindMakers makers);
    // Forgets the kind's makers.
    static void Unregister(int32_t kind);
    // The kind's makers; null when the kind is not registered.
    static const AssetKindMakers* Find(int32_t kind);

    // A new asset of the kind through its fCreate maker; null when the kind
    // is unknown or has no such maker.
    static std::unique_ptr<Asset> Create(int32_t kind, ProjectPane& pane, const AssetFields& fields,
                                         const AssetConstructionInfo& info);
};
