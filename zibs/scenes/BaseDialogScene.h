#pragma once
// BaseDialogScene: the dialog scene of edition Zibs, a dialog scene of the
// engine (shown over the stage's current scene with its own enclosure and a
// blocker) whose contents come from a scene leaf. It has no event handler of
// its own: every button, hot spot and animated button it builds sends its
// event and value to the handler of the stage's current full scene, so the
// scene that opened the dialog handles the dialog's buttons.
//
// Its builder differs from BaseScene's: it keeps what it builds in three
// lists instead of returning arrays, it goes on past an item that fails, it
// has no pop-ups and no text molecules of tag 1, and it builds point texts
// from tag 6. It answers whether every item was built.
//
// Threads: the stage thread only.
// Ownership: the host molecule owns the dialog scene; the items belong to
// the scene (its Stop deletes them); the three lists only point at them.

#include "engine/MMMolecule.h"
#include "engine/MMScene.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/scenes/BaseButton.h"

#include <cstdint>
#include <vector>

class MMCursor;

namespace zibs {

class BaseDialogScene : public MMDialogScene {
public:
    BaseDialogScene();
    // Empties the three lists (the items go with the scene's Stop).
    ~BaseDialogScene() override;

    // The engine scene's Stop; the lists are emptied with it, since the
    // items they point at are deleted.
    void Stop() override;

    // Calls the stage's current scene's HandleEvent when it is a BaseScene;
    // otherwise nothing.
    virtual void ForwardEvent(EventEnum event, int32_t value);
    // "event command": ForwardEvent (event, value) when it runs.
    UUOwned<MMCommand> MakeEventCommand(EventEnum event, int32_t value);
    // As BaseScene::CursorById.
    MMCursor* CursorById(int32_t cursorId);

    // Builds the leaf's pictures (tag 0), selected items (tag 2) and point
    // texts (tag 6); an item that fails is skipped and the others are still
    // built. True when every item was built (an identifier of -1 builds
    // nothing and answers true).
    bool BuildFromLeaf(ScriptedLeafID sceneLeaf);
    bool MakePicture(ScriptedLeafID pictureLeaf);
    // Buttons (0), shift hot spots (1), two-picture hot spots (2) and
    // animated buttons (4); anything else (a pop-up too) gives false.
    bool MakeSelected(ScriptedLeafID selectorLeaf);
    bool MakeText(ScriptedLeafID textLeaf);
    BaseButton* MakeButton(ScriptedLeafID leaf);
    BaseButton* MakeShiftHotSpot(ScriptedLeafID leaf);
    BaseButton* MakeTwoPictureHotSpot(ScriptedLeafID leaf);
    BaseButton* MakeAnimatedButton(ScriptedLeafID leaf);

    const std::vector<BaseButton*>& Buttons() const { return fButtons; }
    const std::vector<MMPictureMolecule*>& Pictures() const { return fPictures; }
    const std::vector<MMVisualMolecule*>& Texts() const { return fTexts; }

private:
    BaseButton* Append(BaseButton* button);

    std::vector<BaseButton*> fButtons;         // not owned
    std::vector<MMPictureMolecule*> fPictures; // not owned
    std::vector<MMVisualMolecule*> fTexts;     // not owned
};

} // namespace zibs
