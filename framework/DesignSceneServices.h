#pragma once
// DesignSceneServices: what the framework calls of the design scene, which
// the design layer builds above it. The themed stage makes one design scene
// with the maker the program sets (SetDesignSceneMaker) and switches to it
// after the intro; the application asks it for its content catalog and its
// current project (printing) and to save; the picture buttons play their
// sounds on its effect channel; the animated buttons show their tips through
// its tool-tip manager.
//
// PlainDesignScene: the design scene of a program that sets no maker (the
// framework's own tests and demo): it shows nothing, keeps the catalog of
// the program's catalog maker (framework/ContentCatalogServices.h), starts
// with the default project of the program's project maker
// (framework/ProjectDocumentServices.h), has no tool tips, opens and saves
// nothing. A project named on the command line is not read (there is then
// no current project).
//
// Sound effects (both scenes): PlaySoundEffect plays the sound once on the
// scene's effect channel, a channel of the stage's sound manager.
//
// Threads: the stage thread, like every scene; the constructor and
// destructor run on the UI thread with the themed stage's.
// Ownership: the themed stage owns the scene; the scene owns its catalog,
// its current project and its effect channel.

#include "engine/MMSoundCollection.h"
#include "foundation/UUOwned.h"
#include "framework/ToolTipManagerBase.h"
#include "framework/VantorScenes.h"

class ContentCatalogServices;
class MMGenericSoundChannel;
class MMStage;
class ProjectDocumentServices;

class DesignSceneServices : public VantorBaseScene {
public:
    explicit DesignSceneServices(MMStage* stage) : VantorBaseScene(stage) {}
    ~DesignSceneServices() override = default;

    // The content catalog the scene was built with (null when it could not
    // be made).
    virtual ContentCatalogServices* Catalog() const = 0;
    // The project being designed; null before Start and when there is none.
    virtual ProjectDocumentServices* CurrentProject() const = 0;
    // The tool-tip manager every tool-tipped button is made with; null when
    // the scene shows no tips.
    virtual ToolTipManagerBase* ToolTips() const = 0;
    // Plays the sound once on the effect channel (nothing for -1 or a sound
    // of no registered collection; nothing without a sound manager).
    virtual void PlaySoundEffect(MMSoundID sound) = 0;
    // The effect channel; null while there is none.
    virtual MMGenericSoundChannel* EffectChannel() const = 0;
    // Saves the current project; true when it was saved.
    virtual bool Save() = 0;
};

// Makes the program's design scene on the themed stage (null when it
// cannot). Any thread before the stage is made.
using DesignSceneMaker = DesignSceneServices* (*)(MMStage* stage);
void SetDesignSceneMaker(DesignSceneMaker maker);
DesignSceneMaker CurrentDesignSceneMaker();
// The program's maker's scene, else a PlainDesignScene.
DesignSceneServices* MakeDesignSceneFor(MMStage* stage);

class PlainDesignScene : public DesignSceneServices {
public:
    // The scene part on the stage and its content catalog: the program's
    // maker's, else a catalog without papers.
    explicit PlainDesignScene(MMStage* stage);
    // Deletes the current project, the catalog and the effect channel
    // (stopped first when playing).
    ~PlainDesignScene() override;

    // Without a project named on the command line, the program's default
    // project (else a project without a paper) becomes the current one;
    // with one, there is no current project.
    void Start() override;

    ContentCatalogServices* Catalog() const override { return fCatalog.Get(); }
    ProjectDocumentServices* CurrentProject() const override { return fProject.Get(); }
    ToolTipManagerBase* ToolTips() const override { return nullptr; }
    void PlaySoundEffect(MMSoundID sound) override;
    MMGenericSoundChannel* EffectChannel() const override { return fEffectChannel.Get(); }
    // Nothing is saved: false.
    bool Save() override { return false; }

private:
    UUOwned<ContentCatalogServices> fCatalog;
    UUOwned<ProjectDocumentServices> fProject;
    UUOwned<MMGenericSoundChannel> fEffectChannel;
};

// Plays the sound once on the channel, made first on the stage's sound
// manager when it is not set (nothing without a stage or sound manager).
// The effect channels of the design scenes share it.
void PlayOnEffectChannel(MMStage* stage, UUOwned<MMGenericSoundChannel>& channel, MMSoundID sound);
