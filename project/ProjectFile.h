#pragma once
// ProjectFile: a project document saved as one file of nested chunks
// (engine/UUChunkStream.h) and read back against the content catalog.
//
// Layout (little-endian; "packed" boxes are two words, left/top and
// right/bottom, 16 bits each, read back sign-extended):
//   chunk 2   the whole file. Header: byte product-name flag, byte version
//             flag, the required-pack table (RequiredResourceManager.h),
//             int32 project type, int32 paper. Body: chunk 6 and chunk 7
//             when flagged, chunk 8, chunk 9 (PhotoTable.h), int32 item
//             count, one chunk 3 per item.
//   chunk 6   header: the product name with its terminating zero.
//   chunk 7   header: int32 version word.
//   chunk 8   header: int16 number of restriction lists; per list int16 M
//             and M records of four int32 (class key, limit, layer, flags).
//   chunk 3   an item. Header: int32 pane count. Body: one chunk 4 per pane.
//   chunk 4   a pane. Header (42 bytes): packed box, int16 rotation, int32
//             print fit, packed inner box, int32 zoom level, packed view
//             box, packed zoomed view box. Body: chunk 10, the asset block.
//   chunk 10  header: int32 count. Body: count 68-byte placement records.
//   asset block: int32 asset count, then one chunk 5 per asset (Asset.h),
//             back list, middle list, front list, each first to last.
//             Depths are not stored: reading adds the assets in this order,
//             which rebuilds the same order with fresh depths.
//
// A project file travels between users, so reading trusts none of it: every
// count is checked against the bytes its chunk holds before anything is
// made for it, and every chunk must end within its parent. A file that is
// no project file, is cut short before its first whole pane or names a
// project type, paper or pack the catalog lacks makes no document. Damage that stays inside a pane (a pane
// chunk whose placements or assets cannot all be read, an asset of a kind
// this program does not know or whose own fields are damaged) or inside the
// photo table keeps what could be read and goes on with the next chunk; a
// file cut short keeps the panes that lie whole before the cut. The load
// then reports the document as damaged, and its caller counts it as
// changed, so that saving it never passes for the file the user had.
//
// Saving refuses a document whose boxes do not fit the file's 16-bit
// coordinates before a byte is written. SaveToFile writes the file beside
// its target and renames it over the target only once it is complete and
// flushed (foundation/UUSafeFile.h): a failed save leaves the old file as it
// was.
//
// Threads: the stage thread only, like the document.
// Ownership: Load answers the new document (and its items, panes and
// assets) owned by the caller; the streams and tables passed in stay the
// caller's.

#include "engine/UUBox.h"

#include <cstdint>
#include <memory>

class ContentCatalog;
class DesignScene;
class PhotoTable;
class ProjectDocument;
class ProjectItem;
class ProjectPane;
class UUChunkReader;
class UUDirectory;
class UURandomAccessStream;
class UUSafeFile;

class ProjectFile {
public:
    static constexpr int32_t kProjectChunkId = 2;
    static constexpr int32_t kItemChunkId = 3;
    static constexpr int32_t kPaneChunkId = 4;
    static constexpr int32_t kProductNameChunkId = 6;
    static constexpr int32_t kVersionChunkId = 7;
    static constexpr int32_t kRestrictionsChunkId = 8;
    static constexpr int32_t kPlacementsChunkId = 10;
    static constexpr const char* kProductName = "Vantor Folivant";
    static constexpr int32_t kVersion = 0x00010002;
    // Header fields of a pane chunk, in bytes.
    static constexpr int32_t kPaneHeaderBytes = 42;

    // What a save came to.
    enum class SaveResult {
        kSaved,            // the file holds the project
        kCoordinatesRange, // a box does not fit the file's 16-bit coordinates: nothing written
        kWriteFailed,      // the file could not be made, written, flushed or put in place
    };

    // What reading found besides the document.
    struct LoadReport {
        // Parts of the file could not be read (a pane, an asset, the photo
        // table, what lies behind the end of a file cut short): the
        // document holds what could be.
        bool fDamaged = false;
    };

    // --- the whole project

    // Writes the project as chunk 2 at the stream's position: its packs
    // (from the catalog it was built with), codes, restrictions, the photo
    // slots of photos that its assets use, and its items. True when every
    // item was written and the stream is good. Nothing is written, and the
    // answer is false, when a box does not fit (FitsFileCoordinates).
    static bool Save(const ProjectDocument& document, const PhotoTable& photos, UURandomAccessStream& stream);
    // Reads chunk 2 at the stream's position against the catalog. Null when
    // the file is no project file, lacks a pack the catalog has (the missing
    // packs are named to the user), names a project type or paper that the
    // catalog lacks, or keeps no pane of its items. A file cut short keeps
    // the items and panes that lie whole before the cut and is reported
    // damaged; one cut before its first whole pane makes no document. The
    // photo table of the file is read into a new table that takes photos'
    // place while the items are read (photo assets look their photos up
    // there) and stays there only when a document is made: otherwise photos
    // keep their groups.
    static std::unique_ptr<ProjectDocument> Load(DesignScene* scene, const ContentCatalog& catalog,
                                                 UURandomAccessStream& stream, PhotoTable& photos,
                                                 LoadReport* report = nullptr);

    // Whether every box the file keeps in 16 bits per coordinate fits: the
    // panes' boxes, inner boxes and view boxes, their placements' boxes and
    // inner boxes, and every asset's own box.
    static bool FitsFileCoordinates(const ProjectDocument& document);

    // Saves through a temporary file beside directory + name that replaces
    // the target only when complete. The target stays as it was unless the
    // result is kSaved.
    static SaveResult SaveToFile(const ProjectDocument& document, const PhotoTable& photos,
                                 const UUDirectory& directory, const char* name);
    // The same through a safe file the caller made (UUSafeFile::Create):
    // committed when the project was written, discarded otherwise.
    static SaveResult SaveToFile(const ProjectDocument& document, const PhotoTable& photos, UUSafeFile& file);

    // --- the parts

    // Chunk 8: the document's restriction lists. False also when there are
    // more lists, or records in a list, than a 16-bit count holds (only
    // those that fit are written).
    static bool SaveItemRecords(const ProjectDocument& document, UURandomAccessStream& stream);
    // Reads chunk 8 into the document's restriction lists (which the caller
    // has left empty) and leaves the stream behind the chunk. False when the
    // lists the chunk claims do not fit it (the lists that fit are kept), and
    // for a chunk of another id, which is left unread.
    static bool LoadItemRecords(ProjectDocument& document, UURandomAccessStream& stream,
                                const UUChunkReader* parent = nullptr);

    // Chunk 3: one item and its panes.
    static bool SaveItem(const ProjectItem& item, UURandomAccessStream& stream);
    // A new item of the document from the chunk 3 at the stream's position;
    // null when the chunk cannot be read. Panes damaged inside their chunk
    // are kept with what was read and counted in report; a pane whose chunk
    // head is broken, or that ends behind wholeEnd (the end of a file cut
    // short), is not kept, nor are the panes behind it.
    static std::unique_ptr<ProjectItem> LoadItem(ProjectDocument& document, UURandomAccessStream& stream,
                                                 const UUChunkReader* parent, LoadReport* report,
                                                 int64_t wholeEnd = INT64_MAX);

    // Chunk 4: one pane, its placements and its assets.
    static bool SavePane(const ProjectPane& pane, UURandomAccessStream& stream);
    // Reads the chunk 4 at the stream's position into the pane, which keeps
    // whatever could be read. False when something inside the chunk was
    // damaged; the stream is then good again and behind the chunk whenever
    // the chunk's own head could be read (else it stays in error).
    static bool LoadPane(ProjectPane& pane, UURandomAccessStream& stream, const UUChunkReader* parent = nullptr);

    // The asset block (also a whole undo snapshot of a pane): true when
    // every asset was written.
    static bool WriteAssets(const ProjectPane& pane, UURandomAccessStream& stream);
    // Reads an asset block into the pane, adding each asset made; parent is
    // the chunk whose body holds the block (null: the stream's top level),
    // which every record must end within. A count that the block cannot
    // hold reads only the records there are; a record of a kind that makes
    // no asset, or whose fields are damaged, is passed over by its chunk
    // lengths. True when every counted asset was made.
    static bool ReadAssets(ProjectPane& pane, UURandomAccessStream& stream, const UUChunkReader* parent = nullptr);
    // Deletes the pane's assets and reads an asset block.
    static bool ReplaceAssets(ProjectPane& pane, UURandomAccessStream& stream,
                              const UUChunkReader* parent = nullptr);
};
