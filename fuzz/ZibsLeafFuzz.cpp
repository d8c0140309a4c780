// Fuzz target: edition Zibs' script files and their leaves.
//
// Each input is written to a file and opened as a Zibs script file (version
// 7). A file that opens is registered, and each of its entries (the first
// kMaxLeaves) is loaded as a leaf of every row width the readers use, then
// read through every getter at every tag from -1 to kTags, every occurrence
// up to its count and one past, and every string row: the sanitizers see any
// byte read outside an entry. Promises checked: counts never exceed the row
// count, a found row lies inside the rows and holds the tag, a missing row
// reads as the neutral values, and a leaf reference names an entry of the
// same file or none.
//
// Seeds (corpus/zibs-leaf/): `sample.mms` is written by tools/zibs-script-pack
// from seeds/zibs-leaf/sample.mms.manifest (the test
// zibs-script-pack_remakes_zibs-leaf_seeds makes it again), `sample-mm.mms`
// is the same source written with --big-endian; `damaged-*.mms` are
// `sample.mms` with one fault each: version 9, an index table naming entries
// beyond the file, a row count beyond its entry, string offsets beyond the
// pool, a file cut inside the index table.

#include "fuzz/ContainerFuzzSupport.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/ScriptText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int32_t kMaxLeaves = 64;
constexpr int16_t kTags = 32;

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "leaf reader broke its promise: %s\n", promise);
        std::abort();
    }
}

const containerfuzz::WorkFolder& Work() {
    static const containerfuzz::WorkFolder sWork("zibs-leaf-fuzz");
    return sWork;
}

void Walk(const zibs::LeafTable& leaf, uint16_t fileNumber, int32_t entries) {
    for (int16_t tag = -1; tag <= kTags; ++tag) {
        const int32_t count = leaf.CountRows(tag, 0);
        Check(count >= 0 && count <= leaf.RowCount(), "a count within the rows");
        for (int32_t n = -1; n <= count; ++n) {
            const int32_t row = leaf.FindRow(tag, 0, n);
            Check(row < leaf.RowCount(), "a found row inside the rows");
            if (row >= 0 && n >= 0) Check(leaf.ShortAt(row, 0) == tag, "a found row holds its tag");
            if (n == count) Check(row == -1, "no row past the count");
            (void)leaf.FindRowShort(tag, 0, n);
            (void)leaf.FindRowByte(tag, 0, n);
            (void)leaf.FindRowInt(tag, 0, n);
            (void)leaf.FindRowPoint(tag, 0, n);
            const zibs::Box box = leaf.FindRowBox(tag, 0, n);
            const std::string text = leaf.FindRowString(tag, 0, n);
            const zibs::ScriptedLeafID id = leaf.FindRowResourceID(tag, 0, n);
            if (row < 0) {
                Check(box == zibs::Box(0, 0, 0, 0) && text.empty() && id == zibs::kNoLeaf, "neutral missing rows");
            }
            if (id != zibs::kNoLeaf) {
                Check(static_cast<uint32_t>(id) >> 16 == fileNumber, "a reference in the same file");
                Check(static_cast<int32_t>(id & 0xFFFF) < entries, "a reference to an entry of the file");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Work().WriteInput("input.mms", data, size);
    std::unique_ptr<zibs::ScriptLoader> loader = zibs::ScriptLoader::Open(Work().fDirectory, "input.mms");
    if (!loader) return 0;
    const uint16_t number = loader->FileNumber();
    const int32_t entries = loader->File().EntryCount();
    for (int32_t i = 0; i < entries && i < kMaxLeaves; ++i) {
        const zibs::ScriptedLeafID id = zibs::MakeLeafID(number, static_cast<uint16_t>(i));
        for (int32_t width : {2, 4, 8, 10, 14}) {
            const zibs::LeafTable leaf(id, width);
            Walk(leaf, number, entries);
        }
        const zibs::StringListLeaf strings(id);
        for (int32_t row = -1; row <= strings.RowCount(); ++row) (void)strings.StringAt(row);
        (void)zibs::LoadScriptText(id);
        const zibs::SelectorLeaf selector(id);
        (void)selector.ChoiceLeaf();
    }
    return 0;
}
