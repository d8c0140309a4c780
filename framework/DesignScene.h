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
// paper), Save saves nothing and answers false, and its tool-tip manager
// shows no tip. It is replaced as a whole by the design scene of the design
// layer.
//
// ToolTipManager: the design scene's tool tips, handed to every animated
// button of its tool bar, which tells it when the mouse enters a button, each
// mouse event, and when the mouse leaves.
//
// Threads: the stage thread, like every scene; the constructor and
// destructor run on the UI thread with the themed stage's.
// Ownership: the themed stage owns the scene; the scene owns its catalog,
// its current project and its tool-tip manager.

#include "engine/MMStageEvent.h"
#include "foundation/UUOwned.h"
#include "framework/VantorScenes.h"

class ContentCatalogServices;
class MMStage;
class ProjectDocumentServices;

class ToolTipManager {
public:
    ToolTipManager() = default;
    virtual ~ToolTipManager();
    ToolTipManager(const ToolTipManager&) = delete;
    ToolTipManager& operator=(const ToolTipManager&) = delete;

    // The mouse entered a button: the tip with the text is to show.
    virtual void ShowToolTip(const char* text);
    // One mouse event, before the button handles it.
    virtual void TakeMouseEvent(const MMStageEvent& event);
    // The mouse left the button: the tip goes.
    virtual void HideToolTip();
};

class DesignScene : public VantorBaseScene {
public:
    // The scene part on the stage and its content catalog.
    explicit DesignScene(MMStage* stage);
    // Deletes the current project, the tool-tip manager and the catalog.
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
    ToolTipManager* ToolTips() const { return fToolTips.Get(); }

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
    UUOwned<ToolTipManager> fToolTips;
};
