/*
 * Keeps the registrations and settings through which the pages reach the design screen, as
 * file-level variables behind pairs of setters and getters. The page view and the editor start as
 * null and are handed out as they are, so a caller must test them before use.
 */
#include "zibs/pages/PageInterfaces.h"

namespace zibs {

namespace {

PaneView* gDesignPaneMolecule = nullptr;
TextEditorProxy* gDesignTextProxy = nullptr;
MMPalette256 gApplicationPalette{};
AssetTabSwitcher gAssetTabSwitcher = nullptr;
std::string gPhotoFolders[2];

} // namespace

void SetDesignPaneMolecule(PaneView* molecule) {
    gDesignPaneMolecule = molecule;
}

PaneView* DesignPaneMolecule() {
    return gDesignPaneMolecule;
}

void SetDesignTextProxy(TextEditorProxy* proxy) {
    gDesignTextProxy = proxy;
}

TextEditorProxy* DesignTextProxy() {
    return gDesignTextProxy;
}

void SetAssetTabSwitcher(AssetTabSwitcher switcher) {
    gAssetTabSwitcher = switcher;
}

void SwitchAssetTabs(int32_t orientation) {
    if (gAssetTabSwitcher != nullptr) gAssetTabSwitcher(orientation);
}

void SetPhotoFolders(const std::string& first, const std::string& second) {
    gPhotoFolders[0] = first;
    gPhotoFolders[1] = second;
}

const std::string& PhotoFolder(int32_t which) {
    // Any value but 1 selects the first folder, so the index stays inside the array.
    return gPhotoFolders[which == 1 ? 1 : 0];
}

void SetApplicationPalette(const MMPalette256& palette) {
    gApplicationPalette = palette;
}

const MMPalette256& ApplicationPalette() {
    return gApplicationPalette;
}

} // namespace zibs
