#pragma once
// ProjectPane: one face of a project item, which holds its assets. This is
// the least form the assets rely on: the pane's box and inner box, its item
// and project, where its asset classes are found, and its
// middle list (the layer-0 assets in depth order) with its renumbering. The
// full pane (its three lists, restrictions, drawing and saving) replaces it.
//
// Threads: the stage thread only.
// Ownership: the pane owns the assets of its middle list; it does not own
// its item, project or class directory, which must outlive it.

#include "engine/UUBox.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class Asset;
class AssetClassDirectory;
class ProjectDocument;
class ProjectItem;

class ProjectPane {
public:
    // Depths of the middle list: the first asset after a renumbering, and the
    // step between neighbours.
    static constexpr int32_t kMiddleFirstDepth = 1000;
    static constexpr int32_t kMiddleDepthStep = 1;

    ProjectPane(const UUBox& box, const UUBox& innerBox, const AssetClassDirectory* classes,
                ProjectItem* item = nullptr, ProjectDocument* document = nullptr);
    ~ProjectPane();
    ProjectPane(const ProjectPane&) = delete;
    ProjectPane& operator=(const ProjectPane&) = delete;

    const UUBox& Box() const { return fBox; }
    const UUBox& InnerBox() const { return fInnerBox; }
    void SetBox(const UUBox& box) { fBox = box; }
    void SetInnerBox(const UUBox& box) { fInnerBox = box; }
    ProjectItem* Item() const { return fItem; }
    ProjectDocument* Document() const { return fDocument; }
    // Null when the pane has none (no class is then found).
    const AssetClassDirectory* Classes() const { return fClasses; }

    UUList<UUOwned<Asset>>& MiddleList() { return fMiddle; }
    // Appends an owned asset to the middle list with the depth one above the
    // last one's (kMiddleFirstDepth for the first) and answers it.
    Asset* AddToMiddle(Asset* asset);
    // Gives the middle list's assets the depths kMiddleFirstDepth upwards in
    // list order, and their visuals those layers.
    void RenumberMiddle();

private:
    UUBox fBox;
    UUBox fInnerBox;
    const AssetClassDirectory* fClasses;
    ProjectItem* fItem;
    ProjectDocument* fDocument;
    UUList<UUOwned<Asset>> fMiddle;
};
