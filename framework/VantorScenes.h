#pragma once
// The edition's scenes around the design scene (DesignSceneServices.h):
//
// - VantorBaseScene: the full scene every scene of the edition derives from;
//   it adds nothing but the edition's type.
// - IntroScene: the opening animation (script 0) over a black stage, which
//   then goes to the design scene.
// - CreditsScene: the closing animation (script 1), which then quits the
//   program.
// Both show the edition's own name (text 1 of the edition text table) over
// their animation, where its pictures leave room for it.
// In both a click anywhere on the stage or the space bar skips to the end at
// once. Both clear the application's unsaved flag when they start, so that
// quitting from the credits asks nothing.
//
// MakeApplicationCommand makes the command that calls a member function of
// the application object (MMClassCommand<AFApplication>); the credits bind
// the application's Quit with it as the command "Quit".
//
// Threads: the stage thread only (scenes are built by Start when the stage
// switches to them and torn down by Stop when it leaves them).
// Ownership: the themed stage (VantorStage.h) makes and deletes the scenes;
// a scene's molecules belong to the scene and go with its Stop.

#include "engine/MMScene.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"

#include "engine/UUBox.h"

#include <cstdint>
#include <memory>

class AFApplication;
class MMSystemFont;
class MMStage;
class MMStageBase;

class VantorBaseScene : public MMScene {
public:
    explicit VantorBaseScene(MMStage* stage);
    ~VantorBaseScene() override;
};

class IntroScene : public VantorBaseScene {
public:
    // The script of the opening animation.
    static constexpr int32_t kScriptId = 0;

    // The scene part and the title's font (made here, on the thread that
    // makes the stage); the molecules are made by Start.
    explicit IntroScene(MMStage* stage);
    ~IntroScene() override;

    // Clears the unsaved flag; a black box over the whole stage; the opening
    // animation, whose end changes to the design scene; a click catcher over
    // the whole stage (layer 10000) that changes to it at once; the
    // animation starts at label 1.
    void Start() override;
    // The space bar (a plain character 32) changes to the design scene at
    // once (true); any other key is not handled (false).
    bool KeyDown(uint32_t key) override;

private:
    // The title: white on a purple outline, centred on this baseline.
    static constexpr int32_t kTitleSize = 64;
    static constexpr int32_t kTitleOutline = 4;
    static constexpr UUPoint kTitleBaseline{400, 322};
    std::unique_ptr<MMSystemFont> fTitleFont;
};

class CreditsScene : public VantorBaseScene {
public:
    // The script of the closing animation.
    static constexpr int32_t kScriptId = 1;

    // The scene part and the name's font; the molecules are made by Start.
    explicit CreditsScene(MMStage* stage);
    ~CreditsScene() override;

    // As the intro with the closing animation, and "Quit" in place of the
    // change to the design scene.
    void Start() override;
    // The space bar quits at once (true); any other key is not handled.
    bool KeyDown(uint32_t key) override;

private:
    // The name above the credits' lines, centred on this baseline.
    static constexpr int32_t kNameSize = 28;
    static constexpr UUPoint kNameBaseline{400, 232};
    std::unique_ptr<MMSystemFont> fNameFont;
};

// A new command that calls `member` on the application under the trace name;
// empty when memory runs out. A virtual member reaches the application
// class's own version (the credits bind Quit this way).
UUOwned<MMCommand> MakeApplicationCommand(const char* name, MMStageBase* stage, AFApplication* application,
                                          void (AFApplication::*member)());

// True when the key payload of a key event (MMStageEvent) is the space bar
// typed as a plain character: no key code, no lead byte, character 32.
bool IsPlainSpace(uint32_t key);
