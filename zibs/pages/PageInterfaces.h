#pragma once
// What the pages and assets ask of the design screen: its view of the page
// being edited and its rich-text editor; and the application palette. The
// design scene implements these.
//
// Threads: the stage thread.
// Ownership: the page view and the editor belong to the design scene.

#include "engine/MMBitmap.h"
#include "engine/MMColor.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <string>

namespace zibs {

// The design screen's rich-text editor as the page fills a text box from
// ready-made content or takes the text the user typed.
class TextEditorProxy {
public:
    virtual ~TextEditorProxy() = default;
    // The box being edited, project units.
    virtual Box EditBox() const = 0;
    virtual void SetEditBox(const Box& box) = 0;
    // The whole text (empty when there is none) and the selection.
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual int32_t SelectionStart() const = 0;
    virtual int32_t SelectionEnd() const = 0;
    // The style of the text that follows: face, size in project units,
    // bold, italic, underline, justification; always black.
    virtual void SetStyle(const std::string& face, int32_t size, bool bold, bool italic, bool underline,
                          int32_t justification) = 0;
    virtual bool IsModified() const = 0;
    virtual void SetModified(bool modified) = 0;
};

// The design scene's editor while it has one (not owned; null otherwise).
void SetDesignTextProxy(TextEditorProxy* proxy);
TextEditorProxy* DesignTextProxy();

// What the pages ask of the design screen's view of the page being edited
// (the page molecule implements it).
class PaneView {
public:
    virtual ~PaneView() = default;
    // The pixels of the slot's asset visual as the screen shows them; false
    // when the slot has no visual or it has no pixels.
    virtual bool AssetVisualOfKind(int32_t slot, MMBitmap& bitmap) const = 0;
};

// The page view of the design scene while it shows a page (not owned; null
// when no page is shown).
void SetDesignPaneMolecule(PaneView* molecule);
PaneView* DesignPaneMolecule();

// The design scene's asset tabs follow the orientation of a kind-20 page
// when its layout is applied. Nothing happens until the scene registers.
using AssetTabSwitcher = void (*)(int32_t orientation);
void SetAssetTabSwitcher(AssetTabSwitcher switcher);
void SwitchAssetTabs(int32_t orientation);

// The application's first and second photo folders, where the ready-made
// photos of the faces are found (each empty or ending in a separator).
void SetPhotoFolders(const std::string& first, const std::string& second);
// which: 0 the first, 1 the second.
const std::string& PhotoFolder(int32_t which);

// The application window's current palette (every entry black until set);
// the colour table of the bitmaps the viewer file embeds.
void SetApplicationPalette(const MMPalette256& palette);
const MMPalette256& ApplicationPalette();

} // namespace zibs
