#pragma once
// RequiredPackTable: the content packs a project needs, by file number, each
// once in the order first added. This is the least form the assets rely on;
// the project file's required-pack table replaces it.
//
// Threads: the stage thread only. Ownership: a plain value.

#include <algorithm>
#include <cstdint>
#include <vector>

class RequiredPackTable {
public:
    // Adds the pack unless it is already there.
    void Add(int32_t packNumber) {
        if (!Contains(packNumber)) fPacks.push_back(packNumber);
    }
    bool Contains(int32_t packNumber) const {
        return std::find(fPacks.begin(), fPacks.end(), packNumber) != fPacks.end();
    }
    const std::vector<int32_t>& Packs() const { return fPacks; }

private:
    std::vector<int32_t> fPacks;
};
