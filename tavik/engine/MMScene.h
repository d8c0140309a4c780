#pragma once
// MMScene: a first-generation scene, a set of molecules shown in an enclosure
// while the scene is current. Start builds the molecules into the enclosure
// and ends the wait a previous Stop began; Stop begins a wait (the wait
// cursor shows until the next scene has started), deletes the molecules and
// forgets the enclosure. Characters and key commands go to the focus holder.
//
// Threads: the main loop's thread. Ownership: the scene owns its molecules;
// the application owns the scenes.

#include "tavik/engine/MMMolecule.h"
#include "tavik/engine/MMMouseInterpreter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

class MMVisualEnclosure;

class MMScene {
public:
    MMScene() = default;
    virtual ~MMScene();
    MMScene(const MMScene&) = delete;
    MMScene& operator=(const MMScene&) = delete;

    virtual void Start(MMVisualEnclosure* enclosure);
    virtual void Stop();
    // Makes the scene's molecules (AddMolecule).
    virtual void Build() = 0;
    virtual void DeleteMolecules();
    // The interpreter of the front-most visual under the event's point, or
    // null.
    virtual MMMouseInterpreter* FindInterpreter(const MMMouseEvent& event);
    virtual bool HandleChar(int32_t character);
    virtual bool HandleKeyDown(int32_t key);
    // A menu or key command; false (not taken) here.
    virtual bool HandleCommand(int32_t id);

    void AddMolecule(std::unique_ptr<MMMolecule> molecule);
    void RemoveMolecule(MMMolecule* molecule);
    // Takes the molecule out of its enclosure and the scene and hands it to
    // the caller; null when the scene does not hold it.
    std::unique_ptr<MMMolecule> TakeMolecule(MMMolecule* molecule);

    MMVisualEnclosure* Enclosure() const { return fEnclosure; }
    int32_t MoleculeCount() const { return static_cast<int32_t>(fMolecules.size()); }

protected:
    // Start and Stop without the wait between scenes: a scene shown inside
    // another (a container molecule) builds into an enclosure and deletes its
    // molecules again.
    void Attach(MMVisualEnclosure* enclosure);
    void Detach();

private:
    MMVisualEnclosure* fEnclosure = nullptr;
    std::vector<std::unique_ptr<MMMolecule>> fMolecules;
    bool fWaiting = false;
};

} // namespace tavik
