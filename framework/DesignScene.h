#pragma once
// DesignScene: the scene in which the user designs a project, as far as the
// application, the themed stage and the animated buttons call it: it is made
// with the themed stage and builds its content catalog then; its Start opens
// the project named on the command line or builds the default project; it
// answers its catalog and its current project and saves the project. The
// catalog and the project are the project layer's, made through the makers
// the program sets (framework/ContentCatalogServices.h,
// framework/ProjectDocumentServices.h).
//
// FIXME: the design scene itself (its pages, tool bar, palettes, editing and
// the project files) is not built yet. This scene shows nothing, a named
// project is not read (there is then no current project), the default
// project is the program's maker's (without one, a project without a
// paper), Save saves nothing and answers false, and it has no tool-tip
// manager (its buttons show no tip). It is replaced as a whole by the design
// scene of the design layer.
//
// Sound effects: the picture buttons and bars of the design layer play their
// sounds through PlaySoundEffect, once each, on the scene's effect channel,
// a channel of the stage's sound manager made with the first sound.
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

class DesignScene : public VantorBaseScene {
public:
    // The scene part on the stage and its content catalog.
    explicit DesignScene(MMStage* stage);
    // Deletes the current project, the catalog and the effect channel
    // (stopped first when playing).
    ~DesignScene() override;

    // With the application's project path set, opens that project;
    // otherwise builds the default project.
    void Start() override;

    // Runs the save dialog and writes the current project; true when it was
    // saved.
    bool Save();

    // The content catalog the scene was built with (null when it could not
    // be made): the program's maker's (SetContentCatalogMaker), else a
    // catalog without papers.
    ContentCatalogServices* Catalog() const { return fCatalog.Get(); }
    // The project being designed; null before Start and when none could be
    // opened.
    ProjectDocumentServices* CurrentProject() const { return fProject.Get(); }
    // The tool-tip manager every tool-tipped button is made with: none
    // here (see the header).
    ToolTipManagerBase* ToolTips() const { return nullptr; }

    // Plays the sound once on the effect channel (nothing for -1 or a
    // sound of no registered collection; nothing without a sound manager).
    virtual void PlaySoundEffect(MMSoundID sound);
    // The effect channel; null before the first sound effect.
    MMGenericSoundChannel* EffectChannel() const { return fEffectChannel.Get(); }

private:
    // Reads the project file; false when it cannot be read (the current
    // project is then none).
    bool OpenProject(const char* path);
    // A new project of the default kind becomes the current project: the
    // program's maker's (SetDefaultProjectMaker), else a project without a
    // paper.
    void BuildDefaultProject();

    UUOwned<ContentCatalogServices> fCatalog;
    UUOwned<ProjectDocumentServices> fProject;
    UUOwned<MMGenericSoundChannel> fEffectChannel;
};
