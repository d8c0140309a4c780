/*
 * Builds an item's panes in face order and hands them out as borrowed pointers, while the item
 * keeps ownership.
 */
#include "project/ProjectItem.h"

#include "project/PaperDefinition.h"
#include "project/ProjectDocument.h"
#include "project/ProjectPane.h"

ProjectItem::ProjectItem(ProjectDocument* document) : fDocument(document) {}

// Defaulted here because destroying fPanes needs the complete ProjectPane, which the header only
// forward-declares.
ProjectItem::~ProjectItem() = default;

std::unique_ptr<ProjectItem> ProjectItem::BuildFromReadyMade(ProjectDocument& document, int32_t i,
                                                             const ProjectTypeRecord& type,
                                                             const PaperDefinition& paper,
                                                             const ReadyMadeShortFormInfo& readyMade,
                                                             const ContentCatalog& catalog, const UUBox& viewArea) {
    auto item = std::make_unique<ProjectItem>(&document);
    const int32_t panesPerItem = paper.PaneCount();
    // AppendPane skips a null pane, so later ones move up: if face 1 of 3 gives none, face 2
    // becomes pane 1.
    for (int32_t j = 0; j < panesPerItem; ++j)
        item->AppendPane(ProjectPane::BuildFromReadyMade(*item, i, j, type, paper, readyMade, catalog, viewArea));
    return item;
}

ProjectPane* ProjectItem::Pane(int32_t i) const {
    if (i < 0 || i >= fPanes.Count()) return nullptr;
    return fPanes.ItemAt(i)->Get();
}

int32_t ProjectItem::IndexInDocument() const {
    if (fDocument == nullptr) return 0;
    // Searches by address; a result of 0 can also mean the first item, so it doesn't prove
    // membership.
    for (int32_t i = 0; i < fDocument->ItemCount(); ++i)
        if (fDocument->Item(i) == this) return i;
    return 0;
}

void ProjectItem::AppendPane(std::unique_ptr<ProjectPane> pane) {
    if (!pane) return;
    // Inserting at the count keeps earlier indices unchanged.
    fPanes.InsertAt(fPanes.Count(), UUOwned<ProjectPane>(pane.release()));
}
