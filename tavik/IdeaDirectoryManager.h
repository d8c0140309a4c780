#pragma once
// IdeaDirectoryManager: the idea files of one folder, dealt out in random
// order. Scan lists the files of a folder whose names contain a text (a
// plain, case-sensitive substring); PickRandom deals a name not dealt yet,
// chosen with the engine's shared random generator, and starts a new round
// once every name has been dealt.
//
// Names are kept whole (no fixed-width field), and the count is not limited
// to int16, so a large folder neither cuts names nor wraps the count.
//
// Threads: the stage thread (the shared generator takes no lock).
// Ownership: the manager owns its entries.

#include "foundation/UUPath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavik {

class IdeaDirectoryManager : public UUDirectoryEntryProcessor {
public:
    IdeaDirectoryManager() = default;
    ~IdeaDirectoryManager() override;
    IdeaDirectoryManager(const IdeaDirectoryManager&) = delete;
    IdeaDirectoryManager& operator=(const IdeaDirectoryManager&) = delete;

    // Keeps the pattern and adds the folder's matching files to the entries
    // of earlier scans; true when the folder was walked and some entry is
    // listed.
    bool Scan(const UUDirectory& folder, const char* pattern);
    // The walk's call per entry: a file whose name contains the pattern is
    // added, undealt. Always continues the walk.
    bool ProcessEntry(const char* name, bool isFile);
    bool Visit(const UUDirectoryEntry& entry) override { return ProcessEntry(entry.fName.Text(), entry.fIsFile); }

    // A name not dealt yet, now dealt; all names become undealt first when
    // every one was dealt. Empty when no entry is listed.
    std::string PickRandom();
    bool HasUnused() const;
    void ResetUsed();
    void Clear();

    int32_t Count() const { return static_cast<int32_t>(fEntries.size()); }
    const std::string& Pattern() const { return fPattern; }

private:
    struct Entry {
        int32_t reserved = 0;
        int32_t used = 0;
        std::string name;
    };

    std::vector<Entry> fEntries;
    std::string fPattern;
};

} // namespace tavik
