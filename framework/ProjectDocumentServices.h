#pragma once
// ProjectDocumentServices: what the application framework asks of the
// project being designed (the project layer's ProjectDocument implements
// it): the paper's sheet geometry the print code sets the printer up with,
// and the drawing of one sheet cell onto the printer's page. The design
// scene owns its current project; since the framework cannot build the
// project layer's documents itself, the edition's program tells the scene
// how to make its default project (SetDefaultProjectMaker). Without a maker
// the scene's project is this class itself: a project without a paper,
// which prints nothing.
//
// Threads: the stage thread builds and reads the project; the print code
// reads and draws it while the stage waits for the print to finish.
// Ownership: the maker's result belongs to the design scene.

#include "engine/UUBox.h"

#include <cstdint>

class ContentCatalogServices;
class DesignScene;
class MMSurface;

class ProjectDocumentServices {
public:
    // The paper orientation of a landscape project.
    static constexpr int32_t kLandscape = 2;

    ProjectDocumentServices() = default;
    virtual ~ProjectDocumentServices();
    ProjectDocumentServices(const ProjectDocumentServices&) = delete;
    ProjectDocumentServices& operator=(const ProjectDocumentServices&) = delete;

    // The paper the project was made for (its prompts are the catalog's).
    virtual int32_t PaperID() const;
    // Paper units per inch; 0 without a paper (nothing can be printed).
    virtual int16_t FaceDPI() const;
    // One sheet cell, paper units.
    virtual UUPoint CellSize() const;
    // Sheet cells across and down the printer's sheet; (1, 1) without a paper.
    virtual UUPoint CellsAcrossDown() const;
    // The gap between neighbouring sheet cells, paper units; (0, 0) without a
    // paper.
    virtual UUPoint CellGap() const;
    // The project's kind as the user knows it ("Greeting Card"); empty
    // without one.
    virtual const char* Name() const;
    // The printer paper code of the paper.
    virtual int32_t PaperSize() const;
    // kLandscape for a landscape paper.
    virtual int32_t Orientation() const;

    // Draws everything of the project that falls on the sheet cell into the
    // device surface: printableBox is the part of the page the printer
    // reaches and pageBox the project's whole page, both in the surface's
    // device units. This one draws nothing.
    virtual void PrintSheet(int16_t cellIndex, MMSurface& surface, const UUBox& printableBox, const UUBox& pageBox);
};

// Makes the default project of a design scene from its catalog (which may
// be null); the result is owned by the caller and may be null (the scene
// then has no project).
using DefaultProjectMaker = ProjectDocumentServices* (*)(DesignScene* scene, ContentCatalogServices* catalog);

// The maker every design scene uses for its default project; null: a
// project without a paper. Set by the program before its stage is made.
void SetDefaultProjectMaker(DefaultProjectMaker maker);
DefaultProjectMaker CurrentDefaultProjectMaker();
