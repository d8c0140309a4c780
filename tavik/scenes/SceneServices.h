#pragma once
// What edition Tavik's script-built scenes need of the edition's
// application object, which lives in the edition's own program above this
// layer: its scenes by number, the credits palette picture, the default
// alignments of text leaves, and the collection its generated pictures go
// to. The program installs its implementation at start-up
// (SetSceneServices); until then (and in tests that install none) the
// defaults here answer: no numbered scenes, the palette picture and the
// alignments read from the application's leaves (441 tag 3, 132 tags 0 and
// 1), and no generated pictures.
//
// Quitting, scene changes and the palette go through the application
// object the services name (the engine's running application unless the
// program or a test names another).
//
// Threads: the main loop's thread. Ownership: the installed object belongs
// to the program; this layer keeps a pointer to it.

#include <cstdint>

namespace tavik {

class MMApplication;
class MMScene;

class SceneServices {
public:
    SceneServices() = default;
    virtual ~SceneServices() = default;
    SceneServices(const SceneServices&) = delete;
    SceneServices& operator=(const SceneServices&) = delete;

    // The application whose quit and change-scene commands the scenes post
    // and whose palette they set; null when none runs.
    virtual MMApplication* Application();
    // The application's scene of that number (0 title, 1 design, 2 preview,
    // 3 credits); null when there is none.
    virtual MMScene* StageScene(int32_t) { return nullptr; }
    // The picture whose colour table the credits show; -1 when none.
    virtual int32_t CreditsPalettePicture();
    // The alignments of text leaves that give none (horizontal, vertical).
    virtual int32_t DefaultHorizontalAlignment();
    virtual int32_t DefaultVerticalAlignment();
    // The path of the preferences file the scenes keep their choices in;
    // null when none is open.
    virtual const char* PreferenceFile() { return nullptr; }
    // Registers a picture the program drew (labelled buttons: width x height
    // pixels, top row first, with the program's colours) and answers its
    // picture id; -1 when the program keeps no generated pictures.
    virtual int32_t AddGeneratedPicture(int16_t /*width*/, int16_t /*height*/, const uint8_t* /*pixels*/) {
        return -1;
    }
};

// The installed services, or the defaults when none is installed.
SceneServices& CurrentSceneServices();
// Installs the program's services (null: back to the defaults).
void SetSceneServices(SceneServices* services);

} // namespace tavik
