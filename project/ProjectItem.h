#pragma once
// ProjectItem: one printed piece of a project (a card, a label): its panes
// in face order. Items are built once from a ready-made design (or read from
// a project file); afterwards only their panes' assets, zoom levels and
// view boxes change.
//
// Threads: the stage thread only.
// Ownership: the item owns its panes; it does not own its document, which
// owns the item.

#include "engine/UUBox.h"
#include "foundation/UUGrowableArray.h"
#include "foundation/UUOwned.h"

#include <cstdint>
#include <memory>

class ContentCatalog;
class PaperDefinition;
class ProjectDocument;
class ProjectPane;
class ReadyMadeShortFormInfo;
class UUWriter;
struct ProjectTypeRecord;

class ProjectItem {
public:
    explicit ProjectItem(ProjectDocument* document);
    ~ProjectItem();
    ProjectItem(const ProjectItem&) = delete;
    ProjectItem& operator=(const ProjectItem&) = delete;

    // Item i of a document built from the ready-made: one pane per
    // placement of the paper's face layout 0, each built from the
    // ready-made's rows (ProjectPane.h). An item is made also when no pane
    // could be.
    static std::unique_ptr<ProjectItem> BuildFromReadyMade(ProjectDocument& document, int32_t i,
                                                           const ProjectTypeRecord& type, const PaperDefinition& paper,
                                                           const ReadyMadeShortFormInfo& readyMade,
                                                           const ContentCatalog& catalog,
                                                           const UUBox& viewArea);

    ProjectDocument* Document() const { return fDocument; }
    int32_t PaneCount() const { return fPanes.Count(); }
    // Pane i; null outside the panes.
    ProjectPane* Pane(int32_t i) const;
    // The item's place in its document's items; 0 when it is not there.
    int32_t IndexInDocument() const;
    // Takes the pane as the last one (nothing for null).
    void AppendPane(std::unique_ptr<ProjectPane> pane);

    // The ready-made export's two passes over the panes (ReadyMadeExport.h):
    // style declarations (and item 0's restriction tables), then the asset
    // instances and the item list. False when a write failed.
    bool WriteDeclarations(UUWriter& writer, const char* root) const;
    bool WriteInstances(UUWriter& writer, const char* root) const;

private:
    ProjectDocument* fDocument;
    UUGrowableArray<UUOwned<ProjectPane>> fPanes;
};
