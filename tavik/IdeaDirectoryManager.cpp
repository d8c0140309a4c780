/*
 * Collects the matching file names of a walked folder and deals them out at random, with a used
 * mark per entry that prevents repeats within a round.
 */
#include "tavik/IdeaDirectoryManager.h"

#include "foundation/UURandom.h"

namespace tavik {

IdeaDirectoryManager::~IdeaDirectoryManager() { Clear(); }

bool IdeaDirectoryManager::Scan(const UUDirectory& folder, const char* pattern) {
    fPattern = pattern != nullptr ? pattern : "";
    const bool walked = UUWalkDirectory(folder, *this);
    return walked && !fEntries.empty();
}

bool IdeaDirectoryManager::ProcessEntry(const char* name, bool isFile) {
    if (isFile && name != nullptr && std::string(name).find(fPattern) != std::string::npos)
        fEntries.push_back(Entry{0, 0, name});
    return true;
}

std::string IdeaDirectoryManager::PickRandom() {
    if (fEntries.empty()) return {};
    if (!HasUnused()) ResetUsed();
    // Draws again until an undealt entry comes up. The loop ends because the reset above leaves at
    // least one; with 10 entries and 9 of them dealt, about ten draws are to be expected.
    for (;;) {
        Entry& entry = fEntries[static_cast<size_t>(RandomInRange(0, Count() - 1))];
        if (entry.used == 0) {
            entry.used = 1;
            return entry.name;
        }
    }
}

bool IdeaDirectoryManager::HasUnused() const {
    for (const Entry& entry : fEntries)
        if (entry.used == 0) return true;
    return false;
}

void IdeaDirectoryManager::ResetUsed() {
    for (Entry& entry : fEntries) entry.used = 0;
}

void IdeaDirectoryManager::Clear() { fEntries.clear(); }

} // namespace tavik
