#pragma once
// What the script-built scenes need of edition Zibs' application object,
// which lives in the edition's own program above this layer: the closing
// question, the stage's scenes by number, the palette and the generated
// pictures, the default alignments of text leaves and the effect player.
// The program installs its implementation at start-up (SetSceneServices);
// until then (and in tests that install none) the defaults here answer:
// quitting needs no question, there are no numbered scenes, no palette, no
// generated-picture collection, alignments 0 and 0, and sounds are silent.
//
// Threads: the stage thread calls every operation. Installing happens
// before the stage starts and after it has ended.
// Ownership: the installed object belongs to the program; this layer only
// keeps a pointer to it.

#include "engine/MMColor.h"

#include <cstdint>

class MMBaseScene;
class MMBitmapPictureCollection;

namespace zibs {

class SceneServices {
public:
    SceneServices() = default;
    virtual ~SceneServices() = default;
    SceneServices(const SceneServices&) = delete;
    SceneServices& operator=(const SceneServices&) = delete;

    // Whether the program may quit: asks about a modified project where the
    // current scene shows one. True here.
    virtual bool ConfirmQuit() { return true; }
    // The stage's scene of that number (0 intro, 1 pick-a-project, 2
    // design, 3 preview, 4 credits); null when there is none.
    virtual MMBaseScene* StageScene(int32_t) { return nullptr; }
    // Makes the colour table the palette of the stage's window.
    virtual void SetStagePalette(const MMPalette256&) {}
    // The program's 256-entry palette; null when there is none.
    virtual const MMPalette256* ApplicationPalette() { return nullptr; }
    // The collection of pictures the program draws itself (labelled
    // buttons); null when there is none.
    virtual MMBitmapPictureCollection* GeneratedPictures() { return nullptr; }
    // The alignments of text leaves that give none (horizontal, vertical).
    virtual int32_t DefaultHorizontalAlignment() { return 0; }
    virtual int32_t DefaultVerticalAlignment() { return 0; }
    // Plays the sound once on the effect player; -1 plays nothing.
    virtual void PlayEffect(int32_t) {}
};

// The installed services, or the defaults when none is installed.
SceneServices& CurrentSceneServices();
// Installs the program's services (null: back to the defaults).
void SetSceneServices(SceneServices* services);

} // namespace zibs
