#pragma once
// MMMolecule: a first-generation molecule, a unit of a scene that places its
// visuals in an enclosure and takes them out again. It has no state of its
// own; the scene owns its molecules.
//
// Threads: the main loop's thread.

namespace tavik {

class MMVisualEnclosure;

class MMMolecule {
public:
    MMMolecule() = default;
    virtual ~MMMolecule() = default;
    MMMolecule(const MMMolecule&) = delete;
    MMMolecule& operator=(const MMMolecule&) = delete;

    // Adds or removes the molecule's visuals.
    virtual void AddToEnclosure(MMVisualEnclosure* enclosure) = 0;
    virtual void RemoveFromEnclosure(MMVisualEnclosure* enclosure) = 0;
};

} // namespace tavik
